/*
 * Finds the display name of the application that a program file belongs to, using desktop entries.
 * launcherNames() reads the .desktop files of the data folders once and maps resolved program
 * paths to names; fileDescription() looks a path up there, first as given and then with links
 * resolved. The map is not refreshed, so entries added later stay unseen while the process runs.
 */
#include "kill/file_description.h"

#include "plugin-sdk/quillet.h"
#include "qx/platform/data_files.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace qx::kill {

namespace {

namespace platform = qx::platform;

// Entries with every translation of their names stay far below this.
constexpr std::uint64_t entryLimit = 1 << 20;

std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> parts;
    std::stringstream stream(list);
    for (std::string part; std::getline(stream, part, ':');) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    // realpath() fails on a path that does not exist, so the empty result doubles as the existence
    // test for the PATH search in programOf().
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The program an entry starts: TryExec, else the first word of Exec.
std::string programOf(const std::string& tryExec, const std::string& exec)
{
    std::string program = tryExec;
    if (program.empty()) {
        // A quoted program may contain spaces: "/opt/a b/run" %f gives /opt/a b/run. Without a
        // closing quote the rest of the line is taken.
        if (!exec.empty() && exec.front() == '"')
            program = exec.substr(1, exec.find('"', 1) - 1);
        else
            program = exec.substr(0, exec.find(' '));
    }
    if (program.empty())
        return {};
    if (program.front() == '/')
        return resolved(program);
    const char* path = std::getenv("PATH");
    for (const auto& folder : split(path ? path : "/usr/local/bin:/usr/bin:/bin")) {
        std::string found = resolved(folder + "/" + program);
        if (!found.empty())
            return found;
    }
    return {};
}

void readEntry(const std::string& file, std::unordered_map<std::string, std::string>& names)
{
    const std::optional<std::string> text = platform::readDataFile(file, entryLimit);
    if (!text)
        return;
    std::istringstream in(*text);
    std::string name, exec, tryExec;
    bool inMain = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[') {
            // Other groups, such as those for actions, have their own Name and Exec lines, which
            // would overwrite the main ones.
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain)
            continue;
        // The '=' in the prefix keeps translated keys such as Name[de]= out.
        if (line.rfind("Name=", 0) == 0)
            name = quillet::trim(line.substr(5));
        else if (line.rfind("Exec=", 0) == 0)
            exec = quillet::trim(line.substr(5));
        else if (line.rfind("TryExec=", 0) == 0)
            tryExec = quillet::trim(line.substr(8));
    }
    if (name.empty())
        return;
    std::string program = programOf(tryExec, exec);
    // emplace() keeps the first name found for a program, so folders that come earlier in
    // dataFolders() win.
    if (!program.empty())
        names.emplace(program, name);
}

const std::unordered_map<std::string, std::string>& launcherNames()
{
    // Built on the first call; C++ makes threads that arrive meanwhile wait for it.
    static const auto names = [] {
        std::unordered_map<std::string, std::string> map;
        for (const auto& folder : platform::dataFolders()) {
            std::string applications = folder + "/applications";
            DIR* dir = ::opendir(applications.c_str());
            if (!dir)
                continue;
            while (dirent* entry = ::readdir(dir)) {
                std::string file = entry->d_name;
                if (file.size() > 8 && file.ends_with(".desktop"))
                    readEntry(applications + "/" + file, map);
            }
            ::closedir(dir);
        }
        return map;
    }();
    return names;
}

} // namespace

std::wstring fileDescription(const std::wstring& path)
{
    if (path.empty())
        return {};
    const auto& names = launcherNames();
    std::string file = quillet::toUtf8(path);
    auto found = names.find(file);
    if (found == names.end()) {
        // The keys are resolved paths, so a link is found only by its target. This comes second
        // because it has to touch the file system.
        std::string real = resolved(file);
        found = real.empty() ? names.end() : names.find(real);
    }
    return found == names.end() ? std::wstring() : quillet::fromUtf8(found->second);
}

} // namespace qx::kill
