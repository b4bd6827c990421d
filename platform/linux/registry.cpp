/*
 * Keeps a registry in text files, one per hive, with keys and value names compared without regard
 * to ASCII case. The public functions take a lock, load and parse the whole file, and work on that
 * copy in memory; nothing is cached between calls. Changes are then serialised and written back as
 * a whole while the exclusive lock is still held, so two writers can't lose each other's work. A
 * key lasts only through its values: one without any is not written out.
 */
#include "qx/platform/registry.h"

#include "qx/platform/files.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::platform {

// A hive file is text: "[Key\Path]" opens a key, then one value a line:
//   "name"=<kind number>:<data>
// Strings are escaped (\\ \" \n \r \t \0 \xHH), binary data is hex, numbers decimal.
namespace {

// 64 * 1048576 = 67108864 bytes, the limit load passes when it opens a hive.
constexpr std::uint64_t hiveLimit = 64ull << 20;
constexpr std::chrono::milliseconds hiveReadLimit{5000};

struct Entry {
    std::string name;
    RegistryValue value;
};

struct Key {
    std::string path;
    std::vector<Entry> values;
};

struct Hive {
    std::vector<Key> keys;
};

// Changes A to Z only and ignores the locale; bytes of multi-byte characters stay as they are, so
// accented letters still differ by case.
char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i]))
            return false;
    }
    return true;
}

std::string normalKey(std::string_view key)
{
    std::string result;
    for (char c : key) {
        if (c == '\\' && (result.empty() || result.back() == '\\'))
            continue;
        result += c;
    }
    while (!result.empty() && result.back() == '\\')
        result.pop_back();
    return result;
}

std::string escaped(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (char ch : text) {
        // Unsigned, because a negative char would pass for a control character below and give a
        // negative index into the hex digits. Bytes from 0x80 up are thus written unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case 0:
            out += "\\0";
            break;
        default:
            // Remaining control characters become two hex digits, 0x1B giving \x1b. With line
            // feeds escaped too, a key or value always stays on one line, which parse relies on.
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reverses escaped. A backslash at the very end, an unknown escape or a \x without two hex digits
// gives none, which makes parse refuse the hive.
std::optional<std::string> unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case '0':
            out += '\0';
            break;
        case 'x': {
            // Here i stands on the x, so both i + 1 and i + 2 must lie inside the text. For \x1b
            // the digits give 1 * 16 + 11 = 27.
            if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0)
                return std::nullopt;
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The closing quote of a quoted text starting after `start`; npos when none.
std::size_t closingQuote(std::string_view line, std::size_t start)
{
    for (std::size_t i = start; i < line.size(); ++i) {
        // Steps over the character after a backslash, so an escaped quote doesn't end the text: in
        // "a\"b" the result is the last quote, not the one after a.
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '"')
            return i;
    }
    return std::string_view::npos;
}

std::string serialise(const Hive& hive)
{
    std::string out;
    for (const Key& key : hive.keys) {
        // A key left without values disappears from the file here; this is how deleting the last
        // value removes its key.
        if (key.values.empty())
            continue;
        out += "[" + escaped(key.path) + "]\n";
        for (const Entry& entry : key.values) {
            const RegistryValue& v = entry.value;
            // The kind is stored as its number, so changing the enumerators' values would alter
            // the meaning of hives already written.
            out += "\"" + escaped(entry.name) + "\"=" + std::to_string(static_cast<std::uint32_t>(v.kind)) + ":";
            if (v.kind == RegistryKind::Dword || v.kind == RegistryKind::Qword) {
                out += std::to_string(v.number);
            } else if (v.kind == RegistryKind::Binary) {
                static constexpr char hex[] = "0123456789abcdef";
                // Two digits a byte, high half first: the bytes 0A FF become 0aff.
                for (unsigned char c : v.data) {
                    out += hex[c >> 4];
                    out += hex[c & 15];
                }
            } else {
                out += "\"" + escaped(v.data) + "\"";
            }
            out += "\n";
        }
    }
    return out;
}

// Returns none at the first malformed line instead of skipping it. A partial hive would be
// dangerous, as the next write would store it and drop the values that were not understood.
std::optional<Hive> parse(std::string_view text)
{
    Hive hive;
    Key* current = nullptr;
    while (!text.empty()) {
        std::size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        // Without a final line feed the rest of the text is the last line, and emptying the text
        // ends the loop.
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
        if (line.empty())
            continue;
        // Value lines start with a quote, so they can't be taken for a key. Only the last
        // character closes the header, so a path may contain brackets.
        if (line.front() == '[' && line.back() == ']') {
            auto path = unescaped(line.substr(1, line.size() - 2));
            if (!path)
                return std::nullopt;
            // Adding a key may move the vector's elements and leave older pointers dangling;
            // current is replaced in the same step, and no key is added while it is in use.
            current = &hive.keys.emplace_back(Key{*path, {}});
            continue;
        }
        std::size_t close = line.front() == '"' ? closingQuote(line, 1) : std::string_view::npos;
        // A value needs a key opened before it, a quoted name and an equals sign right after the
        // closing quote. That check also keeps the substr at close + 2 within the line.
        if (!current || close == std::string_view::npos || line.substr(close + 1, 1) != "=")
            return std::nullopt;
        auto name = unescaped(line.substr(1, close - 1));
        std::string_view rest = line.substr(close + 2);
        // The first colon ends the kind number; later ones belong to the data.
        std::size_t colon = rest.find(':');
        if (!name || colon == std::string_view::npos)
            return std::nullopt;
        RegistryValue value;
        value.kind = static_cast<RegistryKind>(std::strtoul(std::string(rest.substr(0, colon)).c_str(), nullptr, 10));
        std::string_view data = rest.substr(colon + 1);
        switch (value.kind) {
        case RegistryKind::Dword:
        case RegistryKind::Qword:
            value.number = std::strtoull(std::string(data).c_str(), nullptr, 10);
            break;
        case RegistryKind::Binary:
            if (data.size() % 2)
                return std::nullopt;
            for (std::size_t i = 0; i < data.size(); i += 2) {
                if (hexDigit(data[i]) < 0 || hexDigit(data[i + 1]) < 0)
                    return std::nullopt;
                value.data += static_cast<char>(hexDigit(data[i]) * 16 + hexDigit(data[i + 1]));
            }
            break;
        case RegistryKind::String:
        case RegistryKind::ExpandString:
        case RegistryKind::MultiString: {
            // The length check stops a single quote character from counting as both the opening
            // and the closing one.
            if (data.size() < 2 || data.front() != '"' || data.back() != '"')
                return std::nullopt;
            auto textValue = unescaped(data.substr(1, data.size() - 2));
            if (!textValue)
                return std::nullopt;
            value.data = std::move(*textValue);
            break;
        }
        default:
            return std::nullopt;
        }
        current->values.push_back({std::move(*name), std::move(value)});
    }
    return hive;
}

// The first variable that holds an absolute path decides; relative ones are passed over, as they
// would make the place depend on the working directory.
std::string registryFolder()
{
    if (const char* root = std::getenv("QX_PLATFORM_ROOT"); root && root[0] == '/')
        return std::string(root) + "/registry";
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/quillet/registry";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "/tmp") + "/.config/quillet/registry";
}

// Holds the hive's lock file while a change is read, made and written.
class HiveLock {
public:
    // The lock is on a file of its own because store replaces the hive: a lock on the hive would
    // stay with the old file, and the next process would lock the new one. O_CREAT makes the file
    // but not its folder.
    explicit HiveLock(const std::string& hivePath, int operation)
        : fd_(::open((hivePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        // Waits until the lock is granted. LOCK_SH lets readers in together, LOCK_EX admits one
        // holder alone.
        if (fd_ >= 0)
            ::flock(fd_, operation);
    }
    ~HiveLock()
    {
        // Closing the descriptor releases the lock. The lock file stays behind for the next user.
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

std::optional<Hive> load(const std::string& path, ErrorCode* errorOut)
{
    // Never a FIFO, a device or a link in the hive's place, nor more than a hive holds.
    std::uint64_t size = 0;
    ErrorCode code = error::success;
    const FileHandle file = openRegularFile(path, hiveLimit, &size, &code);
    if (!file.isValid()) {
        // A hive that was never written counts as empty, so the first write can start from it.
        // Other failures give none, so that a hive which can't be read is not overwritten by an
        // empty one.
        if (code == error::fileNotFound)
            return Hive{};
        if (errorOut)
            *errorOut = code;
        return std::nullopt;
    }
    std::string text(size, '\0');
    std::uint64_t read = 0;
    if ((code = readUpTo(file.get(), text.data(), size, &read, hiveReadLimit)) != error::success) {
        if (errorOut)
            *errorOut = code;
        return std::nullopt;
    }
    // Cuts the text to what was really read, as zero bytes left at the end would be parsed as a
    // malformed line.
    text.resize(read);
    auto hive = parse(text);
    if (!hive && errorOut)
        *errorOut = error::invalidData;
    return hive;
}

// Call it with the exclusive lock held since before the load; otherwise a change stored by another
// process in between would be overwritten.
ErrorCode store(const std::string& path, const Hive& hive)
{
    return writeFileAtomically(path, serialise(hive), true);
}

// The pointer refers into hive.keys and is valid only until a key is added or removed. The path
// has to be normal already.
Key* findKey(Hive& hive, std::string_view path)
{
    for (Key& key : hive.keys) {
        if (sameName(key.path, path))
            return &key;
    }
    return nullptr;
}

// The names of the direct subkeys of `parent` (a normal key path).
std::vector<std::string> subkeysOf(const Hive& hive, const std::string& parent)
{
    std::vector<std::string> names;
    for (const Key& entry : hive.keys) {
        // The length test asks for at least one character after the separator, and the separator
        // test keeps Software2\App from counting as being below Software.
        if (entry.values.empty() || entry.path.size() <= parent.size() + 1
            || !sameName(std::string_view(entry.path).substr(0, parent.size()), parent)
            || entry.path[parent.size()] != '\\')
            continue;
        std::string_view rest = std::string_view(entry.path).substr(parent.size() + 1);
        // Cuts at the next separator: below Software, the path Software\App\Views gives App, even
        // if App has no values of its own.
        std::string child(rest.substr(0, rest.find('\\')));
        bool seen = false;
        for (const std::string& name : names)
            seen = seen || sameName(name, child);
        // Several keys can share a child; it is listed once, in the spelling met first.
        if (!seen)
            names.push_back(child);
    }
    return names;
}

} // namespace

std::string registryHivePath(RegistryHive hive)
{
    return registryFolder() + (hive == RegistryHive::CurrentUser ? "/HKEY_CURRENT_USER" : "/HKEY_LOCAL_MACHINE");
}

std::optional<RegistryValue> readRegistryValue(
    RegistryHive hiveId, std::string_view key, std::string_view name, ErrorCode* errorOut)
{
    const std::string path = registryHivePath(hiveId);
    // Held until the function returns, so it covers the whole load.
    HiveLock lock(path, LOCK_SH);
    auto hive = load(path, errorOut);
    if (!hive)
        return std::nullopt;
    if (Key* found = findKey(*hive, normalKey(key))) {
        for (const Entry& entry : found->values) {
            if (sameName(entry.name, name))
                return entry.value;
        }
    }
    if (errorOut)
        *errorOut = error::fileNotFound;
    return std::nullopt;
}

ErrorCode writeRegistryValue(
    RegistryHive hiveId, std::string_view key, std::string_view name, const RegistryValue& value)
{
    const std::string path = registryHivePath(hiveId);
    // Comes before the lock, whose file is in this folder and could not be created without it.
    if (const ErrorCode code = makeFolders(registryFolder()); code != error::success)
        return code;
    HiveLock lock(path, LOCK_EX);
    // A read, change and write without the lock could lose another writer's change, so the write
    // is refused.
    if (!lock.held())
        return lastError();
    ErrorCode loadError = error::success;
    auto hive = load(path, &loadError);
    if (!hive)
        return loadError;
    const std::string keyPath = normalKey(key);
    Key* target = findKey(*hive, keyPath);
    if (!target)
        target = &hive->keys.emplace_back(Key{keyPath, {}});
    for (Entry& entry : target->values) {
        if (sameName(entry.name, name)) {
            // Kind and data are replaced together, while the name keeps the spelling it was first
            // written with.
            entry.value = value;
            return store(path, *hive);
        }
    }
    target->values.push_back({std::string(name), value});
    return store(path, *hive);
}

ErrorCode deleteRegistryValue(RegistryHive hiveId, std::string_view key, std::string_view name)
{
    const std::string path = registryHivePath(hiveId);
    HiveLock lock(path, LOCK_EX);
    ErrorCode loadError = error::success;
    auto hive = load(path, &loadError);
    if (!hive)
        return loadError;
    Key* target = findKey(*hive, normalKey(key));
    if (!target)
        return error::fileNotFound;
    // The erase makes the iterator invalid, so the loop is left at once through the return. When
    // no name matches, the file is not rewritten.
    for (auto it = target->values.begin(); it != target->values.end(); ++it) {
        if (sameName(it->name, name)) {
            target->values.erase(it);
            return store(path, *hive);
        }
    }
    return error::fileNotFound;
}

std::optional<std::vector<RegistryNamedValue>> registryValues(
    RegistryHive hiveId, std::string_view key, ErrorCode* errorOut)
{
    const std::string path = registryHivePath(hiveId);
    HiveLock lock(path, LOCK_SH);
    auto hive = load(path, errorOut);
    if (!hive)
        return std::nullopt;
    Key* found = findKey(*hive, normalKey(key));
    if (!found || found->values.empty()) {
        // A key without values still exists if there are keys below it, and then gives an empty
        // list. Only when it has neither is it reported as not found.
        if (subkeysOf(*hive, normalKey(key)).empty()) {
            if (errorOut)
                *errorOut = error::fileNotFound;
            return std::nullopt;
        }
        return std::vector<RegistryNamedValue>();
    }
    std::vector<RegistryNamedValue> values;
    // The entries can be moved out because the loaded hive is a local copy that ends with this
    // call.
    for (Entry& entry : found->values)
        values.push_back({std::move(entry.name), std::move(entry.value)});
    return values;
}

std::vector<std::string> registrySubkeys(RegistryHive hiveId, std::string_view key)
{
    const std::string path = registryHivePath(hiveId);
    HiveLock lock(path, LOCK_SH);
    auto hive = load(path, nullptr);
    // A hive that can't be read looks the same to the caller as a key without subkeys: both give
    // an empty list.
    if (!hive)
        return {};
    return subkeysOf(*hive, normalKey(key));
}

} // namespace qx::platform
