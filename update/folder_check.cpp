/*
 * Turns folder names into absolute, link-free paths and decides whether three of them may be used
 * for a swap. Paths are compared as lists of components, so `resolvedPath` has to come first:
 * `isWithin` neither follows links nor applies "..". An empty path stands for a failed resolution,
 * which `folderProblem` rejects before it looks at the disk.
 */
#include "update/folder_check.h"

#include "update/portable_swap.h"
#include "update/swap_journal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace qx::update {

namespace {

std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        // After the last slash `find` gives npos; capping it at the size makes the final part end
        // there and the loop stop. Empty parts are skipped, so "/a//b/" gives "a" and "b".
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at)
            parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

std::string realPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// A swap of `app` killed after it moved the host out, before the new one came in.
bool interruptedSwapOf(const std::string& app, const std::string& backup)
{
    SwapRecord record;
    return readJournal(backup, record) == JournalRead::found && record.paths.app == app;
}

} // namespace

std::string resolvedPath(const std::string& path)
{
    if (path.empty())
        return {};
    // The longest leading part that exists, then the rest by name.
    std::vector<std::string> rest;
    std::string existing = path;
    std::string resolved;
    // With only "/opt" on disk, "/opt/new/x" is cut twice, `rest` becomes "new", "x", and the
    // result is "/opt/new/x" again.
    while ((resolved = realPath(existing)).empty()) {
        // Cutting a name off helps only when something is missing; other errors end the search.
        // "." and "/" cannot get shorter, so without this test the loop would not end.
        if (errno != ENOENT || existing == "." || existing == "/")
            return {};
        const std::size_t slash = existing.rfind('/');
        rest.insert(rest.begin(), slash == std::string::npos ? existing : existing.substr(slash + 1));
        existing = slash == std::string::npos ? "." : slash == 0 ? "/" : existing.substr(0, slash);
    }
    std::vector<std::string> parts = components(resolved);
    for (const std::string& name : rest) {
        for (const std::string& part : components(name)) {
            if (part == "..") {
                // A ".." at the root stays at the root.
                if (!parts.empty())
                    parts.pop_back();
            } else if (part != ".") {
                parts.push_back(part);
            }
        }
    }
    std::string joined;
    for (const std::string& part : parts)
        joined += "/" + part;
    return joined.empty() ? "/" : joined;
}

bool isWithin(const std::string& path, const std::string& folder)
{
    const std::vector<std::string> inner = components(path), outer = components(folder);
    // The size test comes first because `std::equal` reads as many parts of `inner` as `outer`
    // has. "/a/bc" is not within "/a/b", while "/" has no parts and so holds every absolute path.
    return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

std::string folderProblem(const std::string& appPath, const std::string& stagePath, const std::string& backupPath)
{
    if (appPath.empty() || stagePath.empty() || backupPath.empty())
        return "a folder cannot be resolved";
    if (appPath == "/")
        return "the program folder is a root folder";
    struct stat host { };
    // The journal is read only when the host is missing or is no regular file.
    if ((::stat(hostExecutable(appPath).c_str(), &host) != 0 || !S_ISREG(host.st_mode))
        && !interruptedSwapOf(appPath, backupPath))
        return "the program folder does not hold Quillet";
    const struct {
        const char* names;
        const std::string& one;
        const std::string& other;
    } pairs[] = {
        {"the program and stage folders", appPath, stagePath},
        {"the program and backup folders", appPath, backupPath},
        {"the stage and backup folders", stagePath, backupPath},
    };
    for (const auto& pair : pairs) {
        if (isWithin(pair.one, pair.other) || isWithin(pair.other, pair.one))
            return std::string(pair.names) + " are one folder or one holds the other";
    }
    return {};
}

} // namespace qx::update
