/*
 * Tests the preview modes at two depths. The first tests call the argument, environment, look and
 * exit code functions inside the test process; the PreviewRun tests start the whole program
 * through the launcher and judge it by its exit code, its log and the pictures in its folder. The
 * in-process functions work on state of the whole process, such as environment variables, the
 * theme and the warning count, so those tests set that state up before the calls or put it back
 * afterwards. The launched runs each get a host folder and a temporary output folder.
 */
#include "capture/preview/capture_tools.h"
#include "capture/preview/preview_entry.h"
#include "capture/preview/preview_harness.h"

#include "capture/uikit/system_theme.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/small_disk.h"

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

using namespace qx::captureplugin::preview;
using namespace qx::testhost;

// The mode comes from a fixed priority, not from the order of the words: in the first row
// --preview-ocr stands first, yet --preview-formula wins and the folder is the word after it, /b.
// Names must match in full and in case; otherwise the mode falls back to --preview-capture-tools
// with no folder, and hasPreviewFlag is what tells that fallback from a real request.
TEST(PreviewEntry, ChoosesTheModeByPriorityAndTheFolderAfterIt)
{
    struct Case {
        QStringList arguments;
        bool flag;
        QString mode, folder;
    } cases[] = {
        {{"--preview-ocr", "/a", "--preview-formula", "/b"}, true, "--preview-formula", "/b"},
        {{"--preview-capture-tools"}, true, "--preview-capture-tools", ""},
        {{"--Preview-ocr", "/a"}, false, "--preview-capture-tools", ""},
        {{"--preview-over", "/a"}, false, "--preview-capture-tools", ""},
        {{"--preview-recording", "/r", "--auto"}, true, "--preview-recording", "/r"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasPreviewFlag(c.arguments), c.flag) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(chosenMode(c.arguments), c.mode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(outputFolder(c.arguments), c.folder) << c.arguments.join(' ').toStdString();
    }
}

TEST(PreviewEntry, PrepareSetsTheScalingAndTheRenderer)
{
    // The order here must match expected[] below, which pairs with it by index.
    const char* names[] = {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR", "QT_QUICK_BACKEND", "QSG_RHI_BACKEND"};
    std::map<std::string, std::optional<QByteArray>> kept;
    // An absent value is kept as nullopt, apart from one that is set but empty, so that the
    // restore can unset it again.
    for (const char* name : names)
        kept[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    // The values are what prepare must leave behind. --span leaves the scaling alone even with
    // --scale 2, while --overlay-pixels takes a scale when one is given. The renderer is matched
    // by case: "d3d11" leaves the Qt Quick backend unset and asks for opengl, "D3D11" gets the
    // software one.
    struct Case {
        QStringList arguments;
        const char* asked; // QT_SCALE_FACTOR before, null for none
        const char* scaling; // null: left unset, the screens' own scaling
        const char* factor;
        const char* quick;
        const char* rhi;
    } cases[] = {
        {{"--span", "--scale", "2"}, nullptr, nullptr, nullptr, "software", nullptr},
        {{"--overlay-pixels", "--scale", "1.5"}, nullptr, "0", "1.5", "software", nullptr},
        {{"--overlay-pixels"}, nullptr, nullptr, nullptr, "software", nullptr},
        {{"--line"}, nullptr, nullptr, nullptr, "software", nullptr},
        {{"--scale", "2", "--renderer", "d3d11"}, nullptr, "0", "2", nullptr, "opengl"},
        {{"--renderer", "D3D11"}, nullptr, "0", "1", "software", nullptr},
        // A scale the environment asks for holds unless "--scale" names another;
        // one no screen can have gives 1.
        {{"--preview-ocr", "/o"}, "1.25", "0", "1.25", "software", nullptr},
        {{"--preview-ocr", "/o", "--scale", "1.5"}, "1.25", "0", "1.5", "software", nullptr},
        {{"--preview-ocr", "/o"}, "0.3", "0", "1", "software", nullptr},
        {{"--preview-ocr", "/o"}, "", "0", "1", "software", nullptr},
    };
    for (const auto& c : cases) {
        // prepare reads QT_SCALE_FACTOR as well as writing it, so a "2" left by one row would
        // count as the scale the environment asks for in the next.
        for (const char* name : names)
            qunsetenv(name);
        if (c.asked)
            qputenv("QT_SCALE_FACTOR", c.asked);
        prepare(c.arguments);
        const char* expected[] = {c.scaling, c.factor, c.quick, c.rhi};
        SCOPED_TRACE(c.asked ? c.asked : "no scale asked");
        for (int i = 0; i < 4; ++i) {
            // Checked apart from the value because qgetenv gives an empty array for an unset
            // variable and for an empty one.
            EXPECT_EQ(qEnvironmentVariableIsSet(names[i]), expected[i] != nullptr)
                << names[i] << " " << c.arguments.join(' ').toStdString();
            if (expected[i]) {
                EXPECT_EQ(qgetenv(names[i]), expected[i]) << names[i] << " " << c.arguments.join(' ').toStdString();
            }
        }
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb");
    }
    // The checks above are EXPECTs, so a failed row still gets here and later tests see the
    // environment as it was.
    for (const auto& [name, value] : kept)
        value ? qputenv(name.c_str(), *value) : qunsetenv(name.c_str());
}

// An unknown style such as "Brand" falls back to fluent, but an unknown size such as "huge" is
// passed through as it stands. A --style with no word after it counts as not given.
TEST(PreviewEntry, AppliesTheLookEveryCheckShares)
{
    struct Case {
        QStringList arguments;
        bool dark;
        QString style, size;
    } cases[] = {
        {{"--dark", "--style", "brand", "--size", "dense"}, true, "brand", "dense"},
        {{}, false, "fluent", "standard"},
        {{"--style", "tactile", "--size", "roomy", "--dark"}, true, "tactile", "roomy"},
        {{"--style", "Brand", "--size", "huge"}, false, "fluent", "huge"},
        {{"--style"}, false, "fluent", "standard"},
    };
    // One object serves the whole table although applyLook is never handed it: the look is shared
    // state. So the empty second row also shows that the dark look of the first is taken back.
    qx::SystemTheme theme;
    for (const auto& c : cases) {
        // Turned on before each row, so that the false read at the end can only come from
        // applyLook.
        qx::SystemTheme::setBackdropAvailable(true);
        applyLook(c.arguments);
        EXPECT_EQ(theme.dark(), c.dark) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(theme.uiStyle(), c.style) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(theme.uiSize(), c.size) << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(theme.backdropAvailable());
    }
}

// The order of the arguments does not matter. The first two rows together put --elements before
// --span and --span before --selection-keys. "--pin" picks a check only together with
// "--edit-window", and an empty answer means that no flag picked one.
TEST(PreviewCaptureTools, TheFirstFlagOfTheTableChoosesTheCheck)
{
    struct Case {
        QStringList arguments;
        QString check;
    } cases[] = {
        {{"--selection-keys", "--span"}, "runSpan"},
        {{"--span", "--elements"}, "runElements"},
        {{"--pin", "--edit-window"}, "runEditPin"},
        {{"--edit-window", "--pin-keys"}, "runPinKeys"},
        {{"--edit-window"}, "runEditWindow"},
        {{"--pin"}, ""},
        {{"--line", "--save-options"}, "runCaptureSave"},
        {{"--start-search", "--task-view"}, "runTaskView"},
        {{"--rounded-corners", "--start-search"}, "runStartSearch"},
        {{"--arrow-performance"}, "runToolbarDrag"},
        {{"--brush", "--size-label"}, "runSizeLabel"},
        {{"--Span", "--preview-capture-tools", "/out"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captureToolsCheck(c.arguments), c.check) << c.arguments.join(' ').toStdString();
}

TEST(PreviewHarness, ExitCodesNeverWrapAndCapTheWarnings)
{
    bool passed = true;
    report(passed, true, "fine");
    EXPECT_TRUE(passed);
    report(passed, false, "broken");
    // A later pass must not hide an earlier failure: report can clear the flag but does not set it
    // again.
    report(passed, true, "fine again");
    EXPECT_FALSE(passed);
    EXPECT_EQ(finish(nullptr, false), 4);
    // An exit status on Linux holds eight bits, so 256 warnings given as they are would read as 0,
    // a pass. The count itself runs on to 250, but the code stops at 100.
    for (int i = 0; i < 250; ++i)
        messageHandler(QtWarningMsg, QMessageLogContext(), "w");
    messageHandler(QtInfoMsg, QMessageLogContext(), "not counted");
    EXPECT_EQ(warningCount(), 250);
    EXPECT_EQ(finish(nullptr, true), 100);
    // A failure keeps its own code however many warnings there were; withWarnings is the one that
    // adds them, 4 + 100 = 104.
    EXPECT_EQ(finish(nullptr, false), 4);
    EXPECT_EQ(withWarnings(4), 104);
}

TEST(PreviewRun, ThroughTheLauncher)
{
    HostFolder host;
    TempFolder out;
    // All of these are refusals. The usage text comes only when the mode is right and its folder
    // is missing; a misspelt or unknown mode also ends with 2 but without it.
    struct Case {
        std::vector<std::string> arguments;
        int code;
        bool usage;
    } cases[] = {
        {{"--preview-capture-tools"}, 2, true},
        {{"--preview-over", out.path()}, 2, false},
        {{"--Preview-formula", out.path()}, 2, false},
        // The span check comes first; on one monitor it refuses to run.
        {{"--preview-capture-tools", out / "log", "--span", "--selection-keys"}, 5, false},
    };
    const std::string usage
        = "usage: QuilletCapture --preview-capture-tools <folder> [--toolbar-drag] [--scale 1.5] [--dark] [--renderer "
          "d3d11]\n"
          "       QuilletCapture --preview-recording <folder> --renderer d3d11 --auto [--gif] [--clicks] "
          "[--start-by-key]\n"
          "       QuilletCapture --preview-long-capture <folder> --renderer d3d11 [--auto | --preview-over]\n"
          "       QuilletCapture --preview-presenter <folder> [--laser] [--scale 2] [--renderer d3d11]\n"
          "       QuilletCapture --preview-formula <folder> [--components <dir>] [--english] [--dark] [--scale 1.5]\n"
          "       (with --app-dir <Quillet's folder>, or QX_APP_DIR)\n";
    for (const auto& c : cases) {
        PluginProcess process(StandInHost::launcher("QuilletCapture", host.path(), c.arguments));
        process.closeInput();
        EXPECT_EQ(process.waitExit(), c.code);
        EXPECT_FALSE(process.nextLine(1s));
        const std::string log = process.fullLog();
        // Only the end of the log is compared, so other lines may come before the usage. The size
        // is tested first because the unsigned subtraction would wrap on a shorter log.
        EXPECT_EQ(
            log.size() >= usage.size() && log.compare(log.size() - usage.size(), usage.size(), usage) == 0, c.usage)
            << log;
    }
    // The whole log is compared, so this also shows that nothing ran after the refusal,
    // --selection-keys included.
    EXPECT_EQ(readFile(out / "log/preview.log"), "preparing\nloading the font\nFAIL: two monitors are needed\n");
}

TEST(PreviewRun, APictureTheDiskCannotHoldWholeFailsItsCheckAndLeavesNoPartOfItBehind)
{
    HostFolder host;
    TempFolder out;
    // Mounted over the output folder, and declared after it so that it is destroyed first.
    qx::testsupport::SmallDisk disk(out.path(), "1m");
    ASSERT_TRUE(disk.mounted());
    // Both runs go through here with the same arguments, so the free space is the one thing that
    // differs between them.
    const auto run = [&] {
        PluginProcess process(StandInHost::launcher(
            "QuilletCapture", host.path(), {"--preview-capture-tools", out.path(), "--pin-keys"}));
        process.closeInput();
        return process.waitExit(60s);
    };
    // With room the check passes; its picture tells how much it needs.
    ASSERT_EQ(run(), 0) << readFile(out / "preview.log");
    // The size sets the room left for the second run, rounded down to whole 4096-byte pages. The -
    // 1 keeps an exact multiple short too: a picture of 10000 bytes gets 8192, one of 8192 gets
    // 4096.
    const std::uintmax_t size = std::filesystem::file_size(out / "pin-keys.png");
    std::filesystem::remove(out / "pin-keys.png");
    std::filesystem::remove(out / "preview.log");
    // Room for a new log's page and all of the picture but its last bytes:
    // the write that fails is the last one.
    ASSERT_TRUE(disk.fill(4096 + (size - 1) / 4096 * 4096));
    EXPECT_EQ(run(), 1);
    const std::string log = readFile(out / "preview.log");
    EXPECT_NE(log.find("pin keys: failed"), std::string::npos) << log;
    // Going through the folder, rather than asking for the picture by name, also finds a partial
    // file left under a temporary name.
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        EXPECT_TRUE(entry.path().filename() == "preview.log" || entry.path().filename() == ".filler") << entry.path();
}

TEST(PreviewRun, ScalesNoScreenCanHaveAreRefusedBeforeAnythingRuns)
{
    HostFolder host;
    TempFolder out;
    // "nan" compares false with both bounds, so a plain "below 1 or above 5" would let it through.
    // A --scale with no word after it is refused as well, not taken as 1.
    const std::vector<std::string> cases[] = {
        {"--preview-capture-tools", out / "a", "--size-label", "--scale", "0"},
        {"--preview-capture-tools", out / "b", "--pin-keys", "--scale", "400"},
        {"--preview-capture-tools", out / "c", "--pin-keys", "--scale", "-2"},
        {"--preview-capture-tools", out / "d", "--pin-keys", "--scale", "nan"},
        {"--preview-capture-tools", out / "e", "--pin-keys", "--scale"},
    };
    for (const auto& arguments : cases) {
        PluginProcess process(StandInHost::launcher("QuilletCapture", host.path(), arguments));
        process.closeInput();
        EXPECT_EQ(process.waitExit(), 2) << arguments[4];
        EXPECT_NE(process.fullLog().find("is not a screen scale (1 to 5); nothing was run"), std::string::npos)
            << process.fullLog();
        // Each case has a folder of its own, so its absence shows that the refusal came before the
        // run created anything.
        EXPECT_FALSE(std::filesystem::exists(arguments[1])) << arguments[1];
    }
}

namespace {

// The annotation preview's pictures, in the order it saves them.
const char* const annotationPictures[] = {"rect-selected", "bezier", "polyline", "arrow-polyline", "dimension-line",
    "marker-rectangle", "marker-rounded", "marker-line", "spotlight", "spotlight-freehand"};

// The folder must follow the mode directly, so the extra flags go after both. A run that gives no
// exit code within 120 seconds returns -1, which no caller takes for a pass.
int runCaptureToolsInto(const HostFolder& host, const std::string& folder, std::vector<std::string> extra = {})
{
    std::vector<std::string> arguments = {"--preview-capture-tools", folder};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    PluginProcess process(StandInHost::launcher("QuilletCapture", host.path(), arguments));
    process.closeInput();
    return process.waitExit(120s).value_or(-1);
}

// Reads a point close to the top left corner, where the window background shows, as a lightness
// from 0 to 255.
int cornerLightness(const std::string& picture)
{
    return QColor(QImage(QString::fromStdString(picture)).pixel(5, 5)).lightness();
}

} // namespace

TEST(PreviewRun, TheAnnotationPreviewDrawsEachToolFamilyAndPasses)
{
    HostFolder host;
    TempFolder out;
    // "--pin" alone is no check of its own.
    EXPECT_EQ(runCaptureToolsInto(host, out / "tools", {"--pin"}), 0);
    const std::string log = readFile(out / "tools/preview.log");
    // The position stays at the start of each match, not behind it, so the newline that ends one
    // expected line can also be the one that begins the next. The lines must still come in this
    // order.
    std::size_t at = 0;
    for (const char* line : {"preparing\nloading the font\n", "\nselected rectangle: the picture inside it is shown (#",
             "), selection 1\n", "\npolyline arrow: ok (4 points)\n", "\ndimension line: ok\n",
             "\nfreehand spotlight: ok (", "\npointing number: ok\n", "\n0 warning(s)\n"}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    for (const char* name : annotationPictures) {
        const std::string picture = out / "tools/" + name + ".png";
        EXPECT_EQ(QImage(QString::fromStdString(picture)).size(), QSize(940, 530)) << name;
        EXPECT_NE(log.find("saved " + picture + " 940x530\n"), std::string::npos) << name;
    }
    // Read now because the dark run below overwrites the same file.
    const int light = cornerLightness(out / "tools/bezier.png");

    // A second run into the folder, dark: a fresh log, the pictures overwritten
    // and the kit's window background dark.
    EXPECT_EQ(runCaptureToolsInto(host, out / "tools", {"--dark"}), 0);
    // A fresh log has its one "preparing" at position 0; searching from 1 finds a second one if
    // the run had appended to the old log.
    EXPECT_EQ(readFile(out / "tools/preview.log").find("preparing", 1), std::string::npos);
    EXPECT_GT(light, 160);
    EXPECT_LT(cornerLightness(out / "tools/bezier.png"), 96);
}

// A host folder without an icon is how Linux installs a program: the title
// bar falls back to the plug-in's own icon and nothing warns.
TEST(PreviewRun, TheEditWindowCheckPassesWithoutAnIconInTheHostFolder)
{
    HostFolder host;
    TempFolder out;
    // Guards the premise: with an icon in the folder the run would pass without trying the
    // fallback.
    ASSERT_FALSE(std::filesystem::exists(host.path() + "/Quillet.png"));
    EXPECT_EQ(runCaptureToolsInto(host, out / "edit", {"--edit-window"}), 0);
    const std::string log = readFile(out / "edit/preview.log");
    EXPECT_NE(log.find("\nedit window: passed\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\n0 warning(s)\n"), std::string::npos) << log;
}

// A scaled desktop runs programs with QT_SCALE_FACTOR: the check sees what a
// person there sees, its picture as high as the window is at that scale.
TEST(PreviewRun, TheScaleTheEnvironmentAsksForScalesTheRun)
{
    HostFolder host;
    TempFolder out;
    // A null scale means that the variable is taken out of the child's environment, so that a
    // scale set on the tester's own desktop does not leak into the plain picture.
    const auto pictureAt = [&](const char* scale) {
        const std::string folder = out / (scale ? scale : "1");
        auto options = StandInHost::launcher("QuilletCapture", host.path(), {"--preview-ocr", folder});
        if (scale)
            options.environment["QT_SCALE_FACTOR"] = scale;
        else
            options.unset.push_back("QT_SCALE_FACTOR");
        PluginProcess process(options);
        process.closeInput();
        EXPECT_EQ(process.waitExit(120s), 0) << process.fullLog();
        return QImage(QString::fromStdString(folder + "/ocr-missing.png")).size();
    };
    const QSize plain = pictureAt(nullptr);
    // A picture that failed to load has size 0 by 0, and zero times any scale would match another
    // missing one.
    ASSERT_FALSE(plain.isEmpty());
    for (const char* scale : {"1.25", "1.5"}) {
        const QSize scaled = pictureAt(scale);
        // One pixel is allowed for rounding. The width is only asked to grow, not to follow the
        // scale exactly.
        EXPECT_NEAR(scaled.height(), plain.height() * std::stod(scale), 1) << scale;
        EXPECT_GT(scaled.width(), plain.width()) << scale;
    }
}
