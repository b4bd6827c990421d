#include "launchers/capture_launcher.h"
#include "launchers/entry_points.h"
#include "launchers/launcher.h"

#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace qx::testhost;
using qx::launcher::parseCaptureArguments;

namespace {

// Puts the program name in front, so the cases list just the arguments that follow argv[0].
qx::launcher::CaptureArguments parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "QuilletCapture");
    return parseCaptureArguments(static_cast<int>(arguments.size()), arguments.data());
}

// A launcher copy beside a stand-in capture library, the way the host's folder holds them.
struct LauncherFolder : TempFolder {
    explicit LauncherFolder(const char* library)
        : TempFolder("quillet-launcher")
    {
        // The program is copied so that each folder can hold a different library beside it: the
        // full one, one with the main export alone, or none when library is null.
        std::filesystem::copy_file(binPath("QuilletCapture"), *this / "QuilletCapture");
        if (library)
            std::filesystem::copy_file(library, *this / "libQuilletCaptureApp.so");
    }

    // Runs the copy; the result is {exit code, standard output, standard error}.
    std::tuple<int, std::string, std::string> run(
        std::vector<std::string> arguments, std::optional<std::string> appDir = std::nullopt)
    {
        PluginProcess::Options options;
        options.program = *this / "QuilletCapture";
        options.arguments = std::move(arguments);
        // Keeps a value in the test's own environment from reaching the launcher. An appDir of ""
        // still sets the variable, but empty, which is a different case from nullopt.
        options.unset = {"QX_APP_DIR"};
        if (appDir)
            options.environment["QX_APP_DIR"] = *appDir;
        PluginProcess process(options);
        process.closeInput();
        // -1 is none of the expected codes, so a launcher that does not exit fails its case.
        const int code = process.waitExit().value_or(-1);
        std::string out;
        while (auto line = process.nextLine(1s))
            out += *line + "\n";
        return {code, out, process.fullLog()};
    }
};

} // namespace

TEST(CaptureLauncherArguments, ChooseTheModeAndTheHostFolder)
{
    // A preview needs the prefix "--preview-" with its hyphen, while the worker option must match
    // whole. The last --app-dir wins and one without a value is ignored. The value after --app-dir
    // is also looked at as an option itself: {"--app-dir", "--preview-y"} gives both the folder
    // "--preview-y" and preview mode.
    struct Case {
        std::vector<const char*> arguments;
        bool preview, worker;
        std::string appDir;
    } cases[] = {
        {{}, false, false, ""},
        {{"--preview-x", "--app-dir", "/q"}, true, false, "/q"},
        {{"--recording-worker", "--preview-x"}, true, true, ""},
        {{"--preview"}, false, false, ""},
        {{"--recording-worker2"}, false, false, ""},
        {{"--preview-x", "--app-dir"}, true, false, ""},
        {{"--app-dir", "/a", "--app-dir", "/b"}, false, false, "/b"},
        {{"--app-dir", "--preview-y"}, true, false, "--preview-y"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.arguments);
        EXPECT_EQ(parsed.preview, c.preview) << c.arguments.size();
        EXPECT_EQ(parsed.worker, c.worker) << c.arguments.size();
        EXPECT_EQ(parsed.appDir, c.appDir) << c.arguments.size();
    }
}

TEST(CaptureLauncherArguments, FolderOfAPath)
{
    EXPECT_EQ(qx::launcher::folderOf("/opt/q/QuilletCapture"), "/opt/q");
    EXPECT_EQ(qx::launcher::folderOf("C:\\q\\QuilletCapture.exe"), "C:\\q");
    EXPECT_EQ(qx::launcher::folderOf("QuilletCapture"), "");
}

TEST(CaptureLauncherArguments, HostFolderCrossesAsUtf16)
{
    EXPECT_EQ(qx::launcher::toEntryString("/q/\xE6\x88\xAA\xF0\x9F\x93\xB7"), u"/q/\u622A\U0001F4F7");
    // The literal is split because "\xFFb" would read b as a third hex digit. C0 AF is an overlong
    // form, and each of its two bytes becomes its own U+FFFD.
    EXPECT_EQ(qx::launcher::toEntryString("a\xFF"
                                          "b\xC0\xAF"),
        u"a\uFFFDb\uFFFD\uFFFD");
}

TEST(CaptureLauncher, CallsTheExportItsArgumentsChoose)
{
    LauncherFolder launcher(QUILLET_FAKE_FULL);
    HostFolder host, other;
    // --app-dir counts in preview mode alone: the second row keeps the host folder, the third
    // takes the other one and also passes it on in QX_APP_DIR. When worker and preview are both
    // given, the worker export is called.
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
        int code;
    } cases[] = {
        {{}, "main folder=" + host.path() + " env=" + host.path(), 10},
        {{"--app-dir", other.path()}, "main folder=" + host.path() + " env=" + host.path(), 10},
        {{"--preview-x", "--app-dir", other.path()}, "preview folder=" + other.path() + " env=" + other.path(), 11},
        {{"--preview-x", "--app-dir"}, "preview folder=" + host.path() + " env=" + host.path(), 11},
        {{"--recording-worker", "--preview-x"}, "worker folder=" + host.path() + " env=" + host.path(), 12},
        {{"--preview", "--recording-worker2"}, "main folder=" + host.path() + " env=" + host.path(), 10},
    };
    for (const auto& c : cases) {
        const auto [code, out, err] = launcher.run(c.arguments, host.path());
        EXPECT_EQ(code, c.code) << err;
        EXPECT_EQ(out, c.expected + "\n");
    }
}

TEST(CaptureLauncher, FailsWithItsOwnCodesAndTexts)
{
    LauncherFolder launcher(QUILLET_FAKE_FULL);
    LauncherFolder withoutLibrary(nullptr);
    LauncherFolder mainOnly(QUILLET_FAKE_MAIN_ONLY);
    HostFolder host;
    TempFolder noQt;
    TempFolder qtFolder; // an entry of another file type passes the check
    ::mkdir((qtFolder / "libQt6Core.so.6").c_str(), 0700);
    TempFolder brokenQt;
    // The file has the right name, so the launcher gets past the check that ends with 3 and fails
    // with 5 when it loads it.
    writeFile(brokenQt / "libQt6Core.so.6", "not a library");

    const std::string noHost
        = "QuilletCapture: QX_APP_DIR is not set: Quillet starts this plugin (a preview takes --app-dir)\n";
    // Unset, empty and 40000 characters long all count as no host folder, and --app-dir does not
    // replace it outside a preview.
    struct Case {
        LauncherFolder* launcher;
        std::vector<std::string> arguments;
        std::optional<std::string> appDir;
        int code;
        std::string error;
    } cases[] = {
        {&launcher, {}, std::nullopt, 2, noHost},
        {&launcher, {}, "", 2, noHost},
        {&launcher, {"--app-dir", host.path()}, std::nullopt, 2, noHost},
        {&launcher, {}, noQt.path(), 3,
            "QuilletCapture: no libQt6Core.so in QX_APP_DIR: this Quillet cannot run the plugin\n"},
        {&launcher, {}, std::string(40000, 'a'), 2, noHost},
        {&withoutLibrary, {}, host.path(), 6,
            "QuilletCapture: libQuilletCaptureApp.so not loaded (a Quillet with another Qt?) (error 126)\n"},
        {&mainOnly, {"--preview-x"}, host.path(), 7,
            "QuilletCapture: libQuilletCaptureApp.so has no quilletCapturePreview\n"},
        {&mainOnly, {"--recording-worker"}, host.path(), 7,
            "QuilletCapture: libQuilletCaptureApp.so has no quilletCaptureWorker\n"},
        {&launcher, {}, brokenQt.path(), 5, "QuilletCapture: the Qt of QX_APP_DIR not loaded (error 193)\n"},
    };
    for (const auto& c : cases) {
        const auto [code, out, err] = c.launcher->run(c.arguments, c.appDir);
        EXPECT_EQ(code, c.code) << err;
        // Just the end is compared, so lines logged before the launcher's own message do not
        // matter.
        EXPECT_TRUE(err.ends_with(c.error)) << err;
        EXPECT_EQ(out, "");
    }
    // A directory named like the Qt library does not stop the launcher: it goes on to the main
    // export, which returns 10.
    const auto [code, out, err] = launcher.run({}, qtFolder.path());
    EXPECT_EQ(code, 10) << err;
}
