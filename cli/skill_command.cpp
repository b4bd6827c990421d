/*
 * Prints the built-in skill text, or with the install option writes it into Claude Code's folder.
 * For that, cmdSkill resolves the target, makes its folders, adds a note to the text and replaces
 * the file by way of a temporary one, so a reader meets either the old file or the complete new
 * one. The two file helpers leave the reason for a failure in errno, so no other system call
 * should come between their return and the error message.
 */
#include "cli/skill_command.h"

#include "cli/commands.h"
#include "cli/context.h"
#include "cli/environment.h"
#include "cli/notes.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::cli {

namespace {

constexpr Phrase notAFullPath{"CLAUDE_CONFIG_DIR 要写完整路径（从 / 开始），现在是：{}；没有装 Skill",
    "CLAUDE_CONFIG_DIR must be a full path (starting with /), it is: {}; the Skill was not "
    "installed"};
constexpr Phrase noProfile{
    "找不到你的主文件夹（HOME），没有装 Skill（可以设 CLAUDE_CONFIG_DIR 指定 Claude Code 的文件夹）",
    "Cannot find your home folder (HOME), so the Skill was not installed (set "
    "CLAUDE_CONFIG_DIR to name Claude Code's folder)"};
constexpr Phrase cannotWrite{"写不进 {}：{}", "Could not write {}: {}"};
constexpr Phrase installed{
    "装好了：Claude Code 从下一个对话起就会用它", "Installed: Claude Code uses it from its next conversation"};

constexpr std::string_view clients[] = {"claude"};

// Part of each temporary name, so two writes in one process differ even within the same clock
// tick.
std::atomic<unsigned> temporaryCounter{0};

} // namespace

Result<std::string> skillTarget()
{
    std::string base = envValue("CLAUDE_CONFIG_DIR");
    if (!base.empty()) {
        if (base[0] != '/')
            return Error{Exit::Failed, formatText(notAFullPath, base)};
    } else {
        const std::string home = envValue("HOME");
        if (home.empty() || home[0] != '/')
            return Error{Exit::Failed, std::string(text(noProfile))};
        base = home + "/.claude";
    }
    // Trailing slashes go, so that the join has just one. A base of "/" becomes empty and gives
    // "/skills/quillet/SKILL.md".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return (base == "/" ? "" : base) + "/skills/quillet/SKILL.md";
}

std::string skillFileText(std::string_view resource)
{
    // The note follows the line ends of the resource: a single CRLF anywhere selects CRLF.
    const std::string nl = resource.size() >= 2 && resource.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const std::string program = modulePath();
    const std::string note = "If `qx` is not recognized (the PATH of this terminal was not updated yet), run the same "
                             "command again by its full path, as a separate command and not chained after the failed "
                             "one with `||`: `\""
        + program + "\"`." + nl + nl;
    // The match needs a line break before the heading, so a heading on the very first line does
    // not count. With no match the note goes at the end.
    const std::size_t heading = resource.find(nl + "## ");
    if (heading == std::string_view::npos)
        return std::string(resource) + nl + note;
    std::string text(resource);
    text.insert(heading + nl.size(), note);
    return text;
}

bool makeFolders(const std::string& folder)
{
    // Creates the parents from the top down, starting after the root slash. Their results are
    // ignored because an existing parent fails as well; a real obstacle shows in the mkdir of the
    // last folder.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0755);
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    // EEXIST is also the answer when a plain file has that name, so the kind is checked and errno
    // set by hand.
    if (pathKind(folder) != PathKind::Folder) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::string& target, std::string_view bytes)
{
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        temporary = target + "." + std::to_string(::getpid()) + "." + std::to_string(ticks) + "."
            + std::to_string(temporaryCounter.fetch_add(1)) + ".new";
        // O_EXCL refuses a name that exists. Only that case is tried again, under a new name and
        // at most 16 times.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One write may take only part of the bytes, so the loop goes on from the count reached.
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<std::size_t>(wrote);
    }
    // The data is flushed before the rename gives it the final name.
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    // Kept now, because close may change errno.
    const int writeErrno = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        // A failed rename reports its own errno, a failed write the kept one, or EIO if none was
        // set. It is saved again across unlink.
        const int saved = written ? errno : (writeErrno ? writeErrno : EIO);
        ::unlink(temporary.c_str());
        errno = saved;
        return false;
    }
    return true;
}

Outcome cmdSkill(Context& ctx)
{
    if (!ctx.args.has(OptionId::Install)) {
        ctx.out.writeExact(skillText());
        return Exit::Ok;
    }
    auto client = readEnum(ctx.args, OptionId::Install, "", clients);
    if (!client)
        return client.error();
    auto target = skillTarget();
    if (!target)
        return target.error();
    const std::string full = fullPath(target.value());
    const std::string folder = full.substr(0, full.rfind('/'));
    // The folder must exist first, as the temporary file is opened inside it.
    if (!makeFolders(folder) || !writeFileAtomically(full, skillFileText(skillText())))
        return Error{Exit::Failed, formatText(cannotWrite, full, win32ErrorText(platform::lastError()))};
    ctx.out.write(full);
    ctx.out.newline();
    printNote(ctx, text(installed));
    return Exit::Ok;
}

} // namespace qx::cli
