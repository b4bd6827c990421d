// The library's exported entry points.
#include "launchers/entry_points.h"
#include "switches/plugin_entry.h"

#include <unistd.h>

// Starts the switch service on the process's standard streams or on three descriptors the caller
// passes; both entry points return serve()'s exit code.
QUILLET_EXPORT int quilletSwitchesMain()
{
    return qx::switchplugin::serve(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
}

QUILLET_EXPORT int quilletSwitchesServe(int inputFd, int outputFd, int errorFd)
{
    return qx::switchplugin::serve(inputFd, outputFd, errorFd);
}
