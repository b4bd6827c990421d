/*
 * Prepares the process, then runs the arguments after the program name; run's result is the exit
 * code.
 */
#include "cli/run.h"

#include "qx/platform/startup.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    qx::platform::prepareProcess();
    std::vector<std::string> args(argv + 1, argv + argc);
    return qx::cli::run(args);
}
