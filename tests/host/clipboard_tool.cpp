/*
 * Puts a picture on the clipboard by starting a separate keeper program and waiting for it to
 * report that it is ready. The keeper has to outlive the call, because an X clipboard is served by
 * the program that owns it.
 */
#include "tests/host/clipboard_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <thread>

extern char** environ;

namespace qx::testhost {

namespace {

// Looks for the keeper beside the running executable. If the link cannot be read the result is
// empty, and the spawn below then fails and is reported.
std::string keeperProgram()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + "quillet-host-clipboard";
}

} // namespace

ToolAnswer putPictureOnClipboard(const json::Value& arguments)
{
    const std::string file = arguments.get("file").asString();
    const std::string program = keeperProgram();
    if (file.empty() || file.front() != '/')
        return ToolAnswer::error(-32602, "file must be an absolute path");
    int out[2];
    // With O_CLOEXEC the keeper inherits neither end of the pipe, only the copy made on its
    // standard output, which does not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return ToolAnswer::error(-32603, "no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed) {
        ::close(out[0]);
        return ToolAnswer::error(-32603, "cannot start " + program);
    }
    std::string said;
    char buffer[64];
    // Stops at the first newline, or at the end of the stream if the keeper exits early. The
    // latter is seen only because our own write end was closed above.
    for (ssize_t n; said.find('\n') == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    // The keeper lives on while it owns the clipboard; its end is collected apart.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    if (said.rfind("ready\n", 0) != 0)
        return ToolAnswer::error(-32603, "the picture could not be put on the clipboard");
    return ToolAnswer::ok(json::Object{});
}

} // namespace qx::testhost
