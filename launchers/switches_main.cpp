/*
 * Prepares the process before the launcher loads any library.
 */
#include "launchers/switches_launcher.h"
#include "qx/platform/startup.h"

int main()
{
    qx::platform::prepareProcess();
    return qx::launcher::switchesLauncherMain();
}
