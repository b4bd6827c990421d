#pragma once

#include "qx/platform/errors.h"
#include "qx/platform/process.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Starting programs: posix_spawn with an argument list, never a shell.
namespace qx::platform {

struct SpawnRequest {
    SpawnRequest(std::string program, std::vector<std::string> arguments = {})
        : program(std::move(program))
        , arguments(std::move(arguments))
    {
    }

    // Absolute path of the executable.
    std::string program;
    // The arguments after argv[0]; argv[0] is `program`.
    std::vector<std::string> arguments;
    // Descriptors the child gets: {child number, our descriptor}. Standard
    // input, output and error that are not listed are /dev/null; every other
    // descriptor of ours is closed in the child.
    std::vector<std::pair<int, int>> descriptors;
    // Empty: our working folder.
    std::string workingFolder;
    // "NAME=value" entries; none: our environment.
    std::optional<std::vector<std::string>> environment;
    // A new session, so the child outlives us and our terminal's signals.
    bool detached = false;
    // A new process group led by the child (a job its starter can end whole).
    bool newProcessGroup = false;
};

// Starts the program. Signal dispositions and the signal mask are reset to
// the defaults in the child (SIGPIPE included). Errors: invalidParameter for
// a program path that is not absolute or a bad descriptor; fileNotFound,
// accessDenied, badExeFormat as the system reports.
Process spawn(const SpawnRequest& request, ErrorCode* errorOut = nullptr);

// Called early by a program that `starter` started, to end with it: this
// process gets SIGKILL when the starter's thread that started it ends, however
// it ends. False when the starter is no longer our parent (it has ended
// already, and this process should end too) or the tie cannot be made.
bool endWithStarter(ProcessId starter);

// Our environment as "NAME=value" entries with each {name, value} of
// `changes` added or replaced; a base for SpawnRequest::environment.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes);

} // namespace qx::platform
