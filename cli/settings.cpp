/*
 * Finds the host's ini file, reads it whole and picks two values out of it. hostSettings feeds
 * settingsPath into loadSettings, which passes the bytes to readSettings, a parser that touches no
 * files itself. A file that cannot be read is no error: the defaults of Settings come back with
 * loaded false and the path that was tried.
 */
#include "cli/settings.h"

#include "cli/command_table.h"
#include "cli/environment.h"

namespace qx::cli {

namespace {

constexpr std::uint64_t settingsLimit = 16777216;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string_view unquoted(std::string_view value)
{
    value = trimmed(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = trimmed(value.substr(1, value.size() - 2));
    return value;
}

} // namespace

std::string settingsPath()
{
    std::string variable = envValue("QX_SETTINGS");
    if (!variable.empty())
        return variable;
    std::string folder = programFolder();
    if (!folder.empty()) {
        // With the program in /opt/qx/bin the folder becomes /opt/qx. For /bin it becomes "/",
        // which is dropped below so that the result is "/data" and not "//data".
        auto slash = folder.rfind('/');
        if (slash != std::string::npos && equalsFolded(std::string_view(folder).substr(slash + 1), "bin"))
            folder = slash == 0 ? "/" : folder.substr(0, slash);
        std::string data = (folder == "/" ? "" : folder) + "/data";
        if (pathKind(data) == PathKind::Folder)
            return data + "/Quillet/Quillet.ini";
    }
    std::string config = envValue("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset.
    if (config.empty() || config[0] != '/') {
        std::string home = envValue("HOME");
        if (home.empty())
            return {};
        config = home + "/.config";
    }
    return config + "/Quillet/Quillet.ini";
}

Settings loadSettings(const std::string& path)
{
    Settings settings;
    std::string bytes;
    if (!path.empty() && readFileBytes(path, bytes, settingsLimit)) {
        settings = readSettings(bytes);
        settings.loaded = true;
    }
    // Set after the parse, because the object from readSettings replaces the whole of settings.
    settings.path = path;
    return settings;
}

Settings hostSettings()
{
    return loadSettings(settingsPath());
}

Settings readSettings(std::string_view text)
{
    Settings settings;
    // A byte order mark left in place would hide a section header on the first line.
    if (text.size() > 2 && text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::string_view section;
    bool inSection = false;
    while (!text.empty()) {
        std::size_t feed = text.find('\n');
        std::string_view line = trimmed(text.substr(0, feed));
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // In "[Mcp]" the bracket is at 4, so 3 characters are taken. Without a closing bracket
            // the rest of the line is the name.
            section = line.substr(
                1, line.find(']') == std::string_view::npos ? std::string_view::npos : line.find(']') - 1);
            inSection = true;
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || !inSection)
            continue;
        std::string_view key = trimmed(line.substr(0, equals));
        std::string_view value = trimmed(line.substr(equals + 1));
        if (equalsFolded(section, "Mcp") && equalsFolded(key, "Enabled")) {
            std::string_view flag = unquoted(value);
            // Everything except an empty value, 0 and false turns it on, so "yes" does too. The
            // last line for a key wins.
            settings.mcpEnabled = !(flag.empty() || flag == "0" || equalsFolded(flag, "false"));
        } else if (equalsFolded(section, "Appearance") && equalsFolded(key, "Language")) {
            settings.language = std::string(unquoted(value));
        }
    }
    return settings;
}

} // namespace qx::cli
