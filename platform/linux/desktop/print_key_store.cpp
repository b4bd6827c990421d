/*
 * Keeps one record file per holder in the state folder and reads files by path under limits of
 * kind, size and time. Writing a record makes the folder first, then replaces the file in one
 * atomic step; reading one goes through the same limited read as any configuration file. No state
 * is held in memory, so a record outlives the program.
 */
#include "platform/linux/desktop/print_key_store.h"

#include "qx/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace qx::platform::detail {

namespace {

constexpr std::uint64_t configLimit = 4u << 20;

// A relative XDG_STATE_HOME is ignored, and a missing or relative HOME becomes /tmp.
std::string stateFolder()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/quillet";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "/tmp") + "/.local/state/quillet";
}

} // namespace

std::string printKeyRecordPath(std::string_view holder)
{
    return stateFolder() + "/print-key-" + std::string(holder);
}

std::optional<std::string> readPrintKeyRecord(std::string_view holder)
{
    return readConfigFile(printKeyRecordPath(holder));
}

ErrorCode writePrintKeyRecord(std::string_view holder, std::string_view bytes)
{
    const ErrorCode made = makeFolders(stateFolder());
    if (made != error::success)
        return made;
    return writeFileAtomically(printKeyRecordPath(holder), bytes, true);
}

void removePrintKeyRecord(std::string_view holder)
{
    removeFileIn(stateFolder(), "print-key-" + std::string(holder));
}

std::optional<std::string> readConfigFile(const std::string& path, ErrorCode* errorOut)
{
    const auto fail = [&](ErrorCode code) {
        if (errorOut)
            *errorOut = code;
        return std::nullopt;
    };
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer. The kind and size are
    // then checked on the open descriptor, so they belong to the file that is read.
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isValid())
        return fail(fromErrno(errno));
    struct stat facts { };
    if (::fstat(file.get(), &facts) != 0)
        return fail(fromErrno(errno));
    if (!S_ISREG(facts.st_mode))
        return fail(error::accessDenied);
    if (std::uint64_t(facts.st_size) > configLimit)
        return fail(error::fileTooLarge);
    std::string bytes(std::size_t(facts.st_size), '\0');
    std::uint64_t read = 0;
    const ErrorCode code = readUpTo(file.get(), bytes.data(), bytes.size(), &read, std::chrono::seconds(2));
    if (code != error::success)
        return fail(code);
    // The file may have shrunk since its size was taken; the unread rest is cut off.
    bytes.resize(read);
    if (errorOut)
        *errorOut = error::success;
    return bytes;
}

} // namespace qx::platform::detail
