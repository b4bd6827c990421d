#include "cli/open_path.h"

#include "cli/environment.h"
#include "cli/phrase.h"

#include "qx/platform/files.h"
#include "qx/platform/identity.h"
#include "qx/platform/spawn.h"

#include <unistd.h>

namespace qx::cli {

namespace {

constexpr Phrase cannotOpen{"打不开 {}：{}", "Could not open {}: {}"};
constexpr Phrase elevatedHandOff{
    "qx 以 root 身份运行，没能交给桌面打开 {}（搜到的文件不会用 root 权限打开，所以没有直接打开）",
    "qx runs as root and could not hand {} to the desktop to open (a file found by a search is not opened "
    "with root rights, so it was not opened directly)"};

constexpr Phrase noOpener{"打不开 {}：没有装打开文件用的程序 xdg-open 或 gio（软件包 xdg-utils 或 libglib2.0-bin）",
    "Could not open {}: neither xdg-open nor gio, the programs that open files, is installed (package xdg-utils "
    "or libglib2.0-bin)"};

constexpr int desktopWaitMs = 5000;

std::string findProgram(std::string_view name)
{
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        std::string path = folder + std::string(name);
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

std::string fileUri(std::string_view path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-'
            || c == '_' || c == '.' || c == '~') {
            uri += ch;
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Runs a desktop helper with an argument list and waits for it; "" when it
// ended with exit code 0, else why not.
std::string runHelper(const std::string& program, std::vector<std::string> arguments)
{
    platform::ErrorCode error = platform::error::success;
    platform::Process process = platform::spawn({program, std::move(arguments)}, &error);
    if (!process.isOpen())
        return win32ErrorText(error);
    if (!process.wait(desktopWaitMs))
        return {}; // still running: it has the file open in its own window
    auto code = process.exitCode();
    if (code && *code == 0)
        return {};
    return program.substr(program.rfind('/') + 1) + " ended with exit code " + std::to_string(code.value_or(0));
}

// Opens a file or a folder with the desktop's opener: xdg-open, else gio open.
std::optional<Error> openWithDesktop(const std::string& target, const std::string& path)
{
    std::string outcome;
    if (const std::string xdgOpen = findProgram("xdg-open"); !xdgOpen.empty())
        outcome = runHelper(xdgOpen, {target});
    else if (const std::string gio = findProgram("gio"); !gio.empty())
        outcome = runHelper(gio, {"open", target});
    else
        return Error{Exit::Failed, formatText(noOpener, path)};
    if (!outcome.empty())
        return Error{Exit::Failed, formatText(cannotOpen, path, outcome)};
    return std::nullopt;
}

std::optional<Error> logOpen(const std::string& log, std::string_view verb, const std::string& path)
{
    // A regular file only: a FIFO or a device there never holds qx up.
    const platform::ErrorCode error = platform::appendToRegularFile(log, std::string(verb) + " " + path + "\n");
    if (error != platform::error::success)
        return Error{Exit::Failed, formatText(cannotOpen, path, win32ErrorText(error))};
    return std::nullopt;
}

} // namespace

bool runsElevated()
{
    const std::string hook = envValue("QX_TEST_ELEVATED");
    if (!hook.empty() && !envValue("QX_TEST_OPEN").empty())
        return hook != "0";
    return platform::isElevated();
}

std::optional<Error> openPath(const std::string& path, bool reveal, bool fromSearch)
{
    const bool viaDesktop = fromSearch && !reveal && runsElevated();
    const std::string log = envValue("QX_TEST_OPEN");
    if (!log.empty())
        return logOpen(log, reveal ? "reveal" : viaDesktop ? "user-open" : "open", path);
    // No desktop here takes a file from a raised process to open it with the
    // user's own rights, so a searched file is not opened at all.
    if (viaDesktop)
        return Error{Exit::Failed, formatText(elevatedHandOff, path)};
    if (reveal) {
        const std::string dbusSend = findProgram("dbus-send");
        if (!dbusSend.empty()
            && runHelper(dbusSend,
                {"--session", "--print-reply", "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                    "org.freedesktop.FileManager1.ShowItems", "array:string:" + fileUri(path), "string:"})
                   .empty())
            return std::nullopt;
        return openWithDesktop(parentPath(path).empty() ? path : parentPath(path), path);
    }
    return openWithDesktop(path, path);
}

} // namespace qx::cli
