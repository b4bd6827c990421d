/*
 * Turns the arguments into a host folder and an export name, then runs that export of the plug-in
 * library. The folder is checked for the Qt core library and put into the environment, and its Qt
 * is loaded before the plug-in. A failing stage writes to standard error and ends with an exit
 * code from 2 to 7, rising with the stage; otherwise the export's result is the exit code.
 */
#include "launchers/capture_launcher.h"

#include "launchers/entry_points.h"
#include "launchers/launcher.h"
#include "qx/platform/module.h"

#include <cstdlib>
#include <string_view>

namespace qx::launcher {

namespace {

constexpr std::string_view program = "QuilletCapture";
constexpr std::string_view libraryName = "QuilletCaptureApp.dll";

} // namespace

CaptureArguments parseCaptureArguments(int argc, const char* const* argv)
{
    CaptureArguments parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // The prefix is 10 characters long, so "--preview-" alone counts and "--preview" does not.
        if (argument.size() >= 10 && argument.starts_with("--preview-"))
            parsed.preview = true;
        if (argument == "--recording-worker")
            parsed.worker = true;
        // The value is not skipped: the next turn tests it as an argument too. A trailing
        // "--app-dir" without a value is ignored.
        if (argument == "--app-dir" && i + 1 < argc)
            parsed.appDir = argv[i + 1];
    }
    return parsed;
}

int captureLauncherMain(int argc, const char* const* argv)
{
    const CaptureArguments arguments = parseCaptureArguments(argc, argv);

    std::string hostFolder;
    // --app-dir counts only along with a preview or worker argument; a plain start takes the
    // folder from the environment.
    if ((arguments.preview || arguments.worker) && !arguments.appDir.empty())
        hostFolder = arguments.appDir;
    else if (auto fromEnvironment = hostFolderFromEnvironment())
        hostFolder = *fromEnvironment;
    else
        return launcherFail(
            program, 2, "QX_APP_DIR is not set: Quillet starts this plugin (a preview takes --app-dir)");

    if (!holdsQtRuntime(hostFolder))
        return launcherFail(program, 3,
            "no " + platform::nativeModuleName(qtCoreName) + " in QX_APP_DIR: this Quillet cannot run the plugin");

    // Replaces an existing value, so child processes inherit the folder really used, also when it
    // came from --app-dir.
    if (::setenv("QX_APP_DIR", hostFolder.c_str(), 1) != 0)
        return launcherFail(program, 3, "QX_APP_DIR could not be passed to child workers", platform::lastError());

    platform::ErrorCode error = platform::error::success;
    const std::string self = ownPath(&error);
    if (self.empty())
        return launcherFail(program, 4, "own path unknown", error);

    std::string loaderMessage;
    if ((error = useHostQt(hostFolder, &loaderMessage)) != platform::error::success) {
        launcherFail(program, 5, loaderMessage);
        return launcherFail(program, 5, "the Qt of QX_APP_DIR not loaded", error);
    }

    // Loaded for the life of the process: the export runs the whole plug-in.
    static platform::Module library;
    // Looked for beside the launcher, not in the host folder.
    library = platform::Module::load(libraryBeside(folderOf(self), libraryName), &error);
    const std::string libraryFile = platform::nativeModuleName(libraryName);
    if (!library.isLoaded()) {
        launcherFail(program, 6, library.loaderMessage());
        return launcherFail(program, 6, libraryFile + " not loaded (a Quillet with another Qt?)", error);
    }

    // With both "--preview-x" and "--recording-worker" given, the worker export is chosen.
    const char* exportName = arguments.worker ? "quilletCaptureWorker"
        : arguments.preview                   ? "quilletCapturePreview"
                                              : "quilletCaptureMain";
    const auto entry = library.function<CaptureEntry>(exportName);
    if (!entry)
        return launcherFail(program, 7, libraryFile + " has no " + exportName);

    // Held in a local so the pointer stays valid until the entry returns.
    const std::u16string folder = toEntryString(hostFolder);
    return entry(folder.c_str());
}

} // namespace qx::launcher
