/*
 * Reads desktop entry text into a map of keys and turns its Exec value into an argument list that
 * can be run. Values pass through layers whose order matters: string escapes are undone while
 * parsing, then Exec quoting is resolved, and field codes are expanded last, within words already
 * split. Malformed input gives no result rather than a partial one. Separate lookups pick the
 * value that best fits a locale and find the program's path.
 */
#include "cli/desktop_entry.h"

#include "qx/platform/data_files.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::cli {

namespace {

// Any of these outside quotes makes the whole Exec line invalid. The blank is not among them
// because it separates arguments.
constexpr std::string_view reservedOutsideQuotes = "\t\n\"'\\><~|&;$*?#()`";

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The escapes of the format's string values; any other backslash is kept for
// the Exec quoting below it.
std::string unescaped(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (const char next = value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // Both characters stay for splitExec. In the file, \\$ within quotes becomes \$ here
            // and then a plain $ there.
            out += '\\';
            out += next;
        }
    }
    return out;
}

// quoted tells an argument written as "" from one that merely ended up empty, so execCommand can
// keep it.
struct Word {
    std::string text;
    bool quoted = false;
};

// The Exec line split at blanks, each argument either quoted whole or free of
// reserved characters.
std::optional<std::vector<Word>> splitExec(std::string_view line)
{
    std::vector<Word> words;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i == line.size())
            return words;
        Word word;
        if (line[i] == '"') {
            word.quoted = true;
            bool closed = false;
            for (++i; i < line.size() && !closed;) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                } else if (c == '\\') {
                    // Inside quotes a backslash may only stand before a double quote, backtick,
                    // dollar sign or another backslash; the latter two layers of escaping are
                    // separate, so this sees the value after unescaped has run.
                    if (i == line.size() || std::string_view("\"`$\\").find(line[i]) == std::string_view::npos)
                        return std::nullopt;
                    word.text += line[i++];
                } else if (c == '`' || c == '$') {
                    return std::nullopt;
                } else {
                    word.text += c;
                }
            }
            // Rejects an open quote and text glued to a closing one: "a"b is invalid.
            if (!closed || (i < line.size() && line[i] != ' '))
                return std::nullopt;
        } else {
            for (; i < line.size() && line[i] != ' '; ++i) {
                if (reservedOutsideQuotes.find(line[i]) != std::string_view::npos)
                    return std::nullopt;
                word.text += line[i];
            }
        }
        words.push_back(std::move(word));
    }
}

// A missing key and an empty value look the same to callers.
std::string valueOf(const DesktopKeys& entry, std::string_view key)
{
    const auto found = entry.find(key);
    return found == entry.end() ? std::string() : found->second;
}

// Directories usually carry execute permission too, so the regular file test is needed beside
// access. stat follows symbolic links, so a link to a program counts.
bool isExecutableFile(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

// No [Desktop Entry] group gives nullopt, while a group without keys gives an empty map. Keys of
// other groups are skipped.
std::optional<DesktopKeys> parseDesktopEntry(std::string_view text)
{
    DesktopKeys keys;
    bool inGroup = false;
    bool seen = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            seen = seen || inGroup;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos)
            continue;
        // Splits at the first equals sign, so a value may contain more of them. Trimming comes
        // before unescaping, so a blank written as \s at either end survives. A localized key
        // keeps its brackets, as in Name[de], which is the form localizedValue looks up.
        keys.emplace(std::string(trimmed(line.substr(0, equals))), unescaped(trimmed(line.substr(equals + 1))));
    }
    if (!seen)
        return std::nullopt;
    return keys;
}

std::optional<DesktopKeys> readDesktopEntry(const std::string& path, std::uint64_t limit)
{
    const std::optional<std::string> bytes = platform::readDataFile(path, limit);
    if (!bytes)
        return std::nullopt;
    return parseDesktopEntry(*bytes);
}

// Tries the most specific key first. For Name and sr_RS.UTF-8@latin the order is
// Name[sr_RS@latin], Name[sr_RS], Name[sr@latin], Name[sr], Name. An empty locale leaves just the
// plain key.
std::string localizedValue(const DesktopKeys& entry, std::string_view key, std::string_view locale)
{
    // lang_COUNTRY.ENCODING@MODIFIER: the encoding plays no part.
    const std::size_t at = locale.find('@');
    const std::string_view modifier = at == std::string_view::npos ? std::string_view() : locale.substr(at + 1);
    std::string_view name = locale.substr(0, at);
    name = name.substr(0, name.find('.'));
    const std::size_t underscore = name.find('_');
    const std::string_view lang = name.substr(0, underscore);
    const std::string_view country
        = underscore == std::string_view::npos ? std::string_view() : name.substr(underscore + 1);
    const auto variant = [&](std::string_view country, std::string_view modifier) {
        std::string tag(lang);
        if (!country.empty())
            tag.append("_").append(country);
        if (!modifier.empty())
            tag.append("@").append(modifier);
        return std::string(key) + "[" + tag + "]";
    };
    std::vector<std::string> candidates;
    if (!lang.empty()) {
        if (!country.empty() && !modifier.empty())
            candidates.push_back(variant(country, modifier));
        if (!country.empty())
            candidates.push_back(variant(country, {}));
        if (!modifier.empty())
            candidates.push_back(variant({}, modifier));
        candidates.push_back(variant({}, {}));
    }
    candidates.emplace_back(key);
    for (const std::string& candidate : candidates) {
        // The first key present wins even if its value is empty; no match at all gives an empty
        // string.
        if (const auto found = entry.find(candidate); found != entry.end())
            return found->second;
    }
    return {};
}

// With Name=Photo Viewer, the Exec value "viewer --title %c %U" gives viewer, --title and Photo
// Viewer. The name stays one argument because words are split before codes are expanded.
std::optional<std::vector<std::string>> execCommand(const DesktopKeys& entry, const std::string& entryPath)
{
    const auto words = splitExec(valueOf(entry, "Exec"));
    if (!words)
        return std::nullopt;
    std::vector<std::string> command;
    for (const Word& word : *words) {
        // Expands to two arguments, so it is accepted only as a word of its own; without an icon
        // it adds none.
        if (word.text == "%i") {
            if (const std::string icon = valueOf(entry, "Icon"); !icon.empty())
                command.insert(command.end(), {"--icon", icon});
            continue;
        }
        std::string argument;
        // An argument that only held codes for files is left out with them.
        bool kept = word.quoted;
        for (std::size_t i = 0; i < word.text.size(); ++i) {
            if (word.text[i] != '%') {
                argument += word.text[i];
                kept = true;
                continue;
            }
            // A lone % at the end of an argument is malformed.
            if (++i == word.text.size())
                return std::nullopt;
            switch (word.text[i]) {
            case '%':
                argument += '%';
                kept = true;
                break;
            // Codes for files and the like expand to nothing. A bare %U therefore vanishes, while
            // --file=%f stays as "--file=".
            case 'f':
            case 'F':
            case 'u':
            case 'U':
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm':
                break;
            case 'c':
                argument += valueOf(entry, "Name");
                kept = true;
                break;
            case 'k':
                argument += entryPath;
                kept = true;
                break;
            default: // %i inside an argument included
                return std::nullopt;
            }
        }
        if (kept)
            command.push_back(std::move(argument));
    }
    // A missing or blank Exec ends here as well, since it yields no words. The program name must
    // be non-empty and hold no equals sign.
    if (command.empty() || command.front().empty() || command.front().find('=') != std::string::npos)
        return std::nullopt;
    return command;
}

// An absolute path is only checked, a relative one containing a slash is refused, and a bare name
// is looked up in PATH. An empty result means not found.
std::string findEntryProgram(const std::string& program)
{
    if (program.empty())
        return {};
    if (program.front() == '/')
        return isExecutableFile(program) ? program : std::string();
    if (program.find('/') != std::string::npos)
        return {};
    const char* variable = std::getenv("PATH");
    const std::string path = variable ? variable : "";
    for (std::size_t start = 0; start <= path.size();) {
        // Without a further colon find gives npos, and min cuts it to the end of the string; start
        // then passes the size and the loop stops.
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string folder = path.substr(start, end - start);
        // Empty and relative PATH folders are skipped, as they would make the result depend on the
        // current directory.
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = (folder.back() == '/' ? folder : folder + "/") + program;
            if (isExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace qx::cli
