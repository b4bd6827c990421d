/*
 * Loads the host's Qt, then the switches library, and runs its entry, which takes no arguments.
 * The host folder comes from the environment alone. Stages fail with exit codes 2 to 6; a missing
 * folder and a library that does not load are also explained on standard error, the others by the
 * code alone.
 */
#include "launchers/switches_launcher.h"

#include "launchers/entry_points.h"
#include "launchers/launcher.h"
#include "qx/platform/module.h"

#include <cstdio>

namespace qx::launcher {

int switchesLauncherMain()
{
    const std::optional<std::string> hostFolder = hostFolderFromEnvironment();
    if (!hostFolder) {
        std::fputs("QuilletSwitches: QX_APP_DIR is required\n", stderr);
        return 2;
    }
    platform::ErrorCode error = platform::error::success;
    const std::string self = ownPath(&error);
    if (self.empty())
        return 3;
    std::string loaderMessage;
    if (useHostQt(*hostFolder, &loaderMessage) != platform::error::success)
        return 4;
    // Static, so the library stays loaded until the process ends.
    static platform::Module library;
    library = platform::Module::load(libraryBeside(folderOf(self), "QuilletSwitchesApp.dll"), &error);
    if (!library.isLoaded()) {
        std::fprintf(stderr, "QuilletSwitches: %s\n", library.loaderMessage().c_str());
        std::fprintf(stderr, "QuilletSwitches: cannot load provider, error %lu\n", static_cast<unsigned long>(error));
        return 5;
    }
    const auto entry = library.function<SwitchesEntry>("quilletSwitchesMain");
    if (!entry)
        return 6;
    return entry();
}

} // namespace qx::launcher
