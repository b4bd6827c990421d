/*
 * Finds the command with which the desktop starts the host at log-in, by searching the XDG
 * autostart folders. findAutostartCommand goes through autostartFolders in order of importance and
 * through the sorted entryNames of each, and hands every file name it has not met before to
 * hostCommandOf. That reads the entry, drops it if turnedOn says no, and checks the program behind
 * it. The first entry that passes ends the search; the environment is read anew on each call.
 */
#include "cli/autostart_entry.h"

#include "cli/desktop_entry.h"
#include "cli/environment.h"

#include <algorithm>
#include <dirent.h>
#include <set>

namespace qx::cli {

namespace {

// Drops empty parts, so ":a::b" gives "a" and "b", and the closing ';' usual in desktop entries
// adds nothing.
std::vector<std::string> splitList(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= text.size();) {
        // find gives npos after the last separator; min turns that into the end of the text, and
        // the next start then lies past it and ends the loop.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool shares(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return std::any_of(
        a.begin(), a.end(), [&](const std::string& x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

// A missing key reads as an empty string, so an entry without Type is off, while one without
// Hidden or TryExec is not held back by them.
bool turnedOn(const DesktopKeys& entry)
{
    const auto value = [&](std::string_view key) {
        const auto found = entry.find(key);
        return found == entry.end() ? std::string() : found->second;
    };
    if (value("Type") != "Application" || value("Hidden") == "true" || value("X-GNOME-Autostart-enabled") == "false")
        return false;
    if (const std::string tryExec = value("TryExec"); !tryExec.empty() && findEntryProgram(tryExec).empty())
        return false;
    const std::vector<std::string> desktops = splitList(envValue("XDG_CURRENT_DESKTOP"), ':');
    // With "OnlyShowIn=GNOME;KDE;" and the desktop "ubuntu:GNOME" the lists share GNOME and the
    // entry stays on. If no desktop is named, such an entry is off, but NotShowIn cannot exclude
    // anything.
    if (const std::string only = value("OnlyShowIn"); !only.empty() && !shares(splitList(only, ';'), desktops))
        return false;
    return !shares(splitList(value("NotShowIn"), ';'), desktops);
}

std::optional<HostCommand> hostCommandOf(const std::string& path)
{
    const std::optional<DesktopKeys> entry = readDesktopEntry(path);
    if (!entry || !turnedOn(*entry))
        return std::nullopt;
    std::optional<std::vector<std::string>> command = execCommand(*entry, path);
    if (!command)
        return std::nullopt;
    const std::string program = findEntryProgram(command->front());
    // Compares the last part of the resolved program path, so arguments or the entry's own file
    // name do not matter. The case must match.
    if (program.empty() || std::string_view(program).substr(program.rfind('/') + 1) != hostProgramName)
        return std::nullopt;
    HostCommand host{program, {command->begin() + 1, command->end()}, {}};
    const auto folder = entry->find("Path");
    // Path counts only if it is absolute and an existing folder; otherwise the working folder
    // comes from the program's path.
    if (folder != entry->end() && !folder->second.empty() && folder->second.front() == '/'
        && pathKind(folder->second) == PathKind::Folder)
        host.workingFolder = folder->second;
    else
        host.workingFolder = folderOf(program);
    return host;
}

// The file names of the entries in a folder, in byte order.
std::vector<std::string> entryNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name = item->d_name;
        // ".desktop" is 8 characters long, so a file with nothing before the ending is left out.
        if (name.size() > 8 && name.ends_with(".desktop"))
            names.emplace_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the choice among several entries repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<std::string> autostartFolders()
{
    std::vector<std::string> folders;
    std::string config = envValue("XDG_CONFIG_HOME");
    // An unset and a relative XDG_CONFIG_HOME are treated alike and fall back to HOME. If HOME is
    // no absolute path either, the user's folder is left out and the system folders remain.
    if (config.empty() || config.front() != '/') {
        const std::string home = envValue("HOME");
        config = home.empty() || home.front() != '/' ? std::string() : home + "/.config";
    }
    if (!config.empty())
        folders.push_back(config + "/autostart");
    std::string systemFolders = envValue("XDG_CONFIG_DIRS");
    if (systemFolders.empty())
        systemFolders = "/etc/xdg";
    for (const std::string& folder : splitList(systemFolders, ':'))
        if (folder.front() == '/')
            folders.push_back(folder + "/autostart");
    return folders;
}

std::optional<HostCommand> findAutostartCommand()
{
    std::set<std::string> seen;
    for (const std::string& folder : autostartFolders()) {
        for (const std::string& name : entryNames(folder)) {
            // The name is recorded before the entry is judged, so an entry that is turned off
            // still hides the same name in later folders. That is how a user's copy with
            // Hidden=true switches off the system's entry.
            if (!seen.insert(name).second)
                continue;
            if (auto command = hostCommandOf(folder + "/" + name))
                return command;
        }
    }
    return std::nullopt;
}

} // namespace qx::cli
