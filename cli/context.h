#pragma once

#include "cli/argument_parser.h"
#include "cli/command_table.h"
#include "cli/console_writer.h"
#include "cli/launcher.h"
#include "cli/settings.h"

#include <cstdint>
#include <string>

// What every command handler receives: one a run.
namespace qx::cli {

struct Context {
    const CommandSpec& command;
    const ParsedArgs& args;
    ConsoleWriter& out;
    ConsoleWriter& err;
    const Settings& settings;
    std::string pipeName;
    std::string instanceName;
    Launcher launcher;
    std::int64_t waitMs = 10000;
    bool mayStartHost = true;
    // Standard error is a terminal that erases to the end of a line.
    bool liveProgress = false;
    // Columns of the longest progress text since the line was last cleared.
    std::size_t progressWidth = 0;
};

} // namespace qx::cli
