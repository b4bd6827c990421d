/*
 * Prepares the process before the launcher reads arguments or loads libraries.
 */
#include "launchers/capture_launcher.h"
#include "qx/platform/startup.h"

int main(int argc, char** argv)
{
    qx::platform::prepareProcess();
    return qx::launcher::captureLauncherMain(argc, argv);
}
