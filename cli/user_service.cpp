/*
 * Works out which program the user's systemd service runs by reading unit files straight from
 * disk. userServiceProgram takes the folders from userUnitFolders, stops at the first one holding
 * the unit, and folds that file and then the drop-ins into one list of commands. The first command
 * left is turned into a path by programOf. Folder order is precedence both for the unit and for
 * drop-ins of the same name, so it must not be rearranged. Failures end in an empty string, and
 * nothing is kept between calls.
 */
#include "cli/user_service.h"

#include "cli/environment.h"

#include "qx/platform/data_files.h"

#include <algorithm>
#include <dirent.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::cli {

namespace {

constexpr std::string_view unitName = "quillet.service";
// Unit files are small; a larger file is no unit of ours.
constexpr std::uint64_t unitLimit = 64 * 1024;
// Where systemd looks for a program an ExecStart names without a folder.
constexpr const char* programFolders[] = {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin"};

// The fallback stands in only for an empty list; a list of nothing but relative folders gives no
// folders. "/a::b:/c" gives "/a" and "/c".
std::vector<std::string> absoluteFolders(const std::string& list, const std::string& fallback)
{
    std::vector<std::string> folders;
    const std::string text = list.empty() ? fallback : list;
    // After the last piece start becomes size + 1, which ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(':', start), text.size());
        if (end > start && text[start] == '/')
            folders.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// A relative value counts as unset, so HOME is tried next. The empty result when HOME is no help
// either is skipped by the caller's add.
std::string userFolder(const char* variable, const char* belowHome)
{
    const std::string value = envValue(variable);
    if (!value.empty() && value.front() == '/')
        return value;
    const std::string home = envValue("HOME");
    return home.empty() || home.front() != '/' ? std::string() : home + belowHome;
}

bool isExecutableFile(const std::string& path)
{
    struct stat info { };
    // stat follows links, so a link to a program counts. The regular file test keeps out folders,
    // for which X_OK only means they may be searched.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    // The second search cannot fail, as a non-blank character was found above. The result points
    // into the caller's text.
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// Applies the ExecStart= lines of one file's [Service] section to the unit's
// commands: each adds one, an empty one clears them.
void applyExecStart(const std::string& text, std::vector<std::string>& commands)
{
    // Starts false for each file, so a drop-in needs its own [Service] header before its lines
    // count.
    bool inService = false;
    std::string line;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view piece(text.data() + at, end - at);
        at = end + 1;
        if (!piece.empty() && piece.back() == '\r')
            piece.remove_suffix(1);
        // A line that ends in a backslash goes on in the next one.
        if (!piece.empty() && piece.back() == '\\') {
            // The backslash becomes a space: "ExecStart=/bin/a\" followed by "-x" is read as
            // "ExecStart=/bin/a -x".
            line.append(piece.substr(0, piece.size() - 1)).append(" ");
            // When the text itself ends in a backslash there is no next line, so what was gathered
            // is applied now instead of being lost.
            if (at <= text.size())
                continue;
        } else {
            line.append(piece);
        }
        const std::string_view whole = trimmed(line);
        if (!whole.empty() && whole.front() == '[') {
            inService = whole == "[Service]";
        } else if (inService && !whole.empty() && whole.front() != '#' && whole.front() != ';') {
            const std::size_t equals = whole.find('=');
            // The whole key is compared, so ExecStartPre does not match. Only the first '='
            // splits, which keeps "--x=1" intact in a value.
            if (equals != std::string_view::npos && trimmed(whole.substr(0, equals)) == "ExecStart") {
                const std::string_view value = trimmed(whole.substr(equals + 1));
                // The list carries over from file to file, so a drop-in with "ExecStart=" and then
                // "ExecStart=/bin/b" leaves just "/bin/b".
                if (value.empty())
                    commands.clear();
                else
                    commands.emplace_back(value);
            }
        }
        line.clear();
    }
}

// The program of an ExecStart value, "" when it cannot be known.
std::string programOf(std::string_view value)
{
    // A value made only of prefix characters gives npos here; the min turns that into an empty
    // view where substr would throw.
    value = value.substr(std::min(value.find_first_not_of("@-:+!"), value.size()));
    std::string word;
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
        // Only the same kind of quote closes the word, so a quoted path may hold blanks or the
        // other quote.
        const std::size_t close = value.find(value.front(), 1);
        if (close == std::string_view::npos)
            return {};
        word = value.substr(1, close - 1);
    } else {
        word = value.substr(0, value.find_first_of(" \t"));
    }
    std::string program;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // With HOME=/home/u, "%h/bin/x" becomes "/home/u/bin/x". Other specifiers are not worked
        // out here, so the program counts as unknown.
        if (word[i] != '%') {
            program += word[i];
        } else if (i + 1 < word.size() && word[i + 1] == '%') {
            program += '%';
            ++i;
        } else if (i + 1 < word.size() && word[i + 1] == 'h') {
            program += envValue("HOME");
            ++i;
        } else {
            return {};
        }
    }
    // A slash makes it a path, which must be absolute: "bin/x" gives nothing. Only a bare name
    // goes on to the folder search.
    if (program.empty() || program.find('/') != std::string::npos)
        return !program.empty() && program.front() == '/' && isExecutableFile(program) ? program : std::string();
    for (const char* folder : programFolders) {
        if (const std::string candidate = std::string(folder) + "/" + program; isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

bool entryExists(const std::string& path)
{
    struct stat info { };
    // lstat looks at the link itself, so a dangling or masking link still counts and stops the
    // search at its folder.
    return ::lstat(path.c_str(), &info) == 0;
}

// The drop-in files of the unit in every folder, by name; the more important folder's file of a name wins.
std::map<std::string, std::string> dropIns(const std::vector<std::string>& folders)
{
    // The map sorts by name, which is the order the drop-ins are applied in. emplace leaves an
    // existing entry alone, so the folder visited first wins.
    std::map<std::string, std::string> files;
    for (const std::string& folder : folders) {
        const std::string dropInFolder = folder + "/" + std::string(unitName) + ".d";
        DIR* dir = ::opendir(dropInFolder.c_str());
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name.size() > 5 && name.ends_with(".conf"))
                files.emplace(std::string(name), dropInFolder + "/" + std::string(name));
        }
        ::closedir(dir);
    }
    return files;
}

} // namespace

std::vector<std::string> userUnitFolders()
{
    std::vector<std::string> folders;
    const auto add = [&](const std::string& base) {
        if (!base.empty())
            folders.push_back(base + "/systemd/user");
    };
    add(userFolder("XDG_CONFIG_HOME", "/.config"));
    for (const std::string& folder : absoluteFolders(envValue("XDG_CONFIG_DIRS"), "/etc/xdg"))
        add(folder);
    folders.push_back("/etc/systemd/user");
    // The runtime folder has no default below HOME; unset or relative, it is left out.
    if (const std::string runtime = envValue("XDG_RUNTIME_DIR"); !runtime.empty() && runtime.front() == '/')
        add(runtime);
    folders.push_back("/run/systemd/user");
    add(userFolder("XDG_DATA_HOME", "/.local/share"));
    for (const std::string& folder : absoluteFolders(envValue("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
        add(folder);
    folders.push_back("/usr/local/lib/systemd/user");
    folders.push_back("/usr/lib/systemd/user");
    return folders;
}

std::string userServiceProgram()
{
    const std::vector<std::string> folders = userUnitFolders();
    const auto unit = std::find_if(folders.begin(), folders.end(),
        [](const std::string& folder) { return entryExists(folder + "/" + std::string(unitName)); });
    if (unit == folders.end())
        return {};
    // A masked unit is a link to /dev/null, which is no regular file.
    const std::optional<std::string> text = platform::readDataFile(*unit + "/" + std::string(unitName), unitLimit);
    // Giving up here instead of trying the next folder keeps a masked unit masked, even when
    // drop-ins name a command.
    if (!text)
        return {};
    std::vector<std::string> commands;
    applyExecStart(*text, commands);
    for (const auto& [name, path] : dropIns(folders)) {
        // A drop-in that cannot be read is passed over and the others still apply.
        if (const std::optional<std::string> dropIn = platform::readDataFile(path, unitLimit))
            applyExecStart(*dropIn, commands);
    }
    return commands.empty() ? std::string() : programOf(commands.front());
}

} // namespace qx::cli
