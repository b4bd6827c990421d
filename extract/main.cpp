/*
 * Prepares the process, then joins the arguments with single spaces for extractMain, whose result
 * is the exit code.
 */
#include "extract/extract_main.h"

#include "qx/platform/startup.h"

#include <string>

int main(int argc, char** argv)
{
    qx::platform::prepareProcess();
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i)
            commandLine.push_back(' ');
        commandLine += argv[i];
    }
    return qx::extract::extractMain(commandLine);
}
