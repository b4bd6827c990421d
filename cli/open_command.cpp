/*
 * Opens or reveals one file and prints its path. A typed path that exists goes straight to
 * openPath without any contact with the host; everything else becomes a name search, and the first
 * item of the answer is opened. Because that answer decides what gets opened, verifyPipePeer
 * compares the program behind the pipe with the places where the host is expected before the query
 * is sent. Each step hands back an Error, and cmdOpen stops at the first one.
 */
#include "cli/commands.h"
#include "cli/context.h"
#include "cli/environment.h"
#include "cli/host_connection.h"
#include "cli/host_tool.h"
#include "cli/launcher.h"
#include "cli/name_search.h"
#include "cli/notes.h"
#include "cli/open_path.h"
#include "cli/result_output.h"

#include "qx/platform/process.h"
#include "qx/platform/registry.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace qx::cli {

namespace json = plugin::json;
using enum OptionId;

namespace {

constexpr Phrase nothingFound{"没找到", "Nothing found"};
constexpr Phrase peerUnknown{"看不出和 qx 连着的是哪个程序，没有打开任何东西",
    "Cannot tell which program is at the other end of the pipe: nothing was opened"};
constexpr Phrase peerNotHost{"管道那头不是 Quillet（是 {}），没有打开任何东西",
    "The program at the other end of the pipe is not Quillet ({}): nothing was opened"};

constexpr std::string_view uninstallKey
    = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{D7A31E42-5B0C-4E19-8A6F-2C94B1E07D35}_is1";

// A lone "/" is kept, so the root never turns into an empty path: "/opt/q//" gives "/opt/q" and
// "/" stays "/".
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Returns "" when the path cannot be resolved, such as a program that is not installed. An empty
// result cannot equal a peer's image path, so such a candidate just does not match.
std::string resolvedPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

} // namespace

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives "",
// which callers have to handle.
std::string parentPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// The current user's entry wins over the machine's. A value that is empty or not a string is
// passed over, so the second hive still gets its turn; "" means neither had one.
std::string installLocation()
{
    for (auto hive : {platform::RegistryHive::CurrentUser, platform::RegistryHive::LocalMachine}) {
        auto value = platform::readRegistryValue(hive, uninstallKey, "InstallLocation");
        if (value && value->kind == platform::RegistryKind::String && !value->data.empty())
            return value->data;
    }
    return {};
}

// The file name has to match first, whichever of the three places then accepts it. Folders are
// compared as text with trailing slashes ignored. With qx at "/opt/q/bin/qx", its folder is
// "/opt/q/bin" and the folder above is "/opt/q", so "/opt/q/Quillet" is accepted.
bool isHostPipePeer(std::string_view image, std::string_view ownPath, std::string_view install,
    const std::vector<std::string>& startPrograms)
{
    const std::size_t slash = image.rfind('/');
    if (slash == std::string_view::npos || image.substr(slash + 1) != hostProgramName)
        return false;
    const std::string imageFolder = withoutTrailingSlashes(parentPath(image));
    const std::string ownFolder = parentPath(ownPath);
    if (!ownFolder.empty() && withoutTrailingSlashes(parentPath(ownFolder)) == imageFolder)
        return true;
    if (!install.empty() && withoutTrailingSlashes(std::string(install)) == imageFolder)
        return true;
    // Here the whole resolved path has to be equal, not just the folder, so a start program that
    // is a link matches the file it leads to.
    return std::any_of(startPrograms.begin(), startPrograms.end(),
        [&](const std::string& program) { return resolvedPath(program) == image; });
}

// An empty optional means the peer was accepted. A pid of 0 or an unreadable image path is a
// refusal too, so a peer that cannot be identified stops the command just as a wrong one does.
std::optional<Error> verifyPipePeer(HostConnection& connection)
{
    // The pid the socket's peer credentials name, and the program it runs, links resolved.
    const std::uint32_t pid = connection.client.serverProcessId();
    const std::string image = pid ? platform::processImagePath(pid) : std::string();
    if (image.empty())
        return Error{Exit::Failed, std::string(text(peerUnknown))};
    std::vector<std::string> startPrograms;
    for (const HostCandidate& candidate : hostCandidates(systemStartSteps()))
        startPrograms.push_back(candidate.command.program);
    if (!isHostPipePeer(image, modulePath(), installLocation(), startPrograms))
        return Error{Exit::Failed, formatText(peerNotHost, image)};
    return std::nullopt;
}

Outcome cmdOpen(Context& ctx)
{
    const bool reveal = ctx.args.has(Reveal);
    const std::string typed = joinArguments(ctx.args);
    // Any of these options turns the words into a query, even when a file of that name exists.
    const bool narrowed
        = ctx.args.has(Files) || ctx.args.has(Folders) || ctx.args.has(Ext) || ctx.args.has(In) || ctx.args.has(Sort);
    if (!typed.empty() && !narrowed) {
        const std::string full = fullPath(typed);
        if (pathExists(full)) {
            // The last argument says that the path was typed, not found, so openPath's refusal for
            // searched files under root does not apply here.
            if (auto error = openPath(full, reveal, false))
                return *error;
            ctx.out.write(full);
            ctx.out.newline();
            return Exit::Ok;
        }
    }
    auto search = buildNameSearch(ctx.args, "open", 1);
    if (!search)
        return search.error();
    json::Object arguments = search->toolArguments.asObject();
    arguments["size"] = Value(false);
    auto connection = openSession(ctx);
    if (!connection)
        return connection.error();
    // This has to come before runTool: a refused peer then neither sees the query nor supplies a
    // path. With the Pipe option the check runs only if QX_TEST_VERIFY is present.
    if (!ctx.args.has(Pipe) || envPresent("QX_TEST_VERIFY")) {
        if (auto error = verifyPipePeer(**connection))
            return *error;
    }
    if (!search->inFolders.empty()) {
        if (auto error = requireCliFeature(**connection, "--in"))
            return *error;
    }
    auto answer = runTool(ctx, **connection, "search_files", Value(std::move(arguments)), true, "");
    if (!answer)
        return answer.error();
    const auto& items = answerItems(answer.value());
    // Leaving here keeps front() below from being called on an empty array, which is undefined.
    if (items.empty()) {
        printNote(ctx, text(nothingFound));
        return Exit::NothingFound;
    }
    const std::string& path = items.front().get("path").asString();
    if (auto error = openPath(path, reveal, true))
        return *error;
    // Written only after the open succeeded, so a failed open leaves no path on the output.
    ctx.out.write(path);
    ctx.out.newline();
    return Exit::Ok;
}

} // namespace qx::cli
