// openbox's Print binding: the <keybind key="Print"> of the rc.xml it loads,
// taken out of the user's file (made from the loaded one when the user has
// none) and put back byte for byte, each change followed by
// `openbox --reconfigure`.
#include "platform/linux/desktop/print_key_holders.h"
#include "platform/linux/desktop/print_key_store.h"
#include "platform/linux/x11/display_connection.h"
#include "qx/platform/desktop_print_key.h"
#include "qx/platform/files.h"
#include "qx/platform/spawn.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace qx::platform::detail {

namespace {

constexpr char recordName[] = "openbox";
// Applies twice in reconfigure(), to the command's run and then to the wait for openbox's sign, so
// the two together may take about ten seconds.
constexpr auto reconfigureLimit = std::chrono::seconds(5);

// A connection to the display and its default screen's root; null without one.
struct Display {
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection{nullptr, &xcb_disconnect};
    xcb_window_t root = 0;
    xcb_connection_t* get() const { return connection.get(); }
    explicit operator bool() const { return connection != nullptr; }
};

Display connectDisplay()
{
    Display display;
    xcb_connection_t* c = nullptr;
    const bool usable = x11::connectToDisplay(&c, &display.root);
    // Owned before `usable` is looked at, so that a connection that came back unusable is
    // disconnected too. The Display is then null, which is what callers test.
    display.connection.reset(c);
    if (!usable)
        display.connection.reset();
    return display;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    return x11::internAtom(c, name, false);
}

// Takes properties of 8-bit items, up to 4096 units of four bytes, which is 16384 bytes. A
// property that does not exist has the type None and gives no value; one that exists but is empty
// gives an empty string. The length is passed on because the value has no terminator.
std::optional<std::string> textProperty(xcb_connection_t* c, xcb_window_t window, const char* name)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    std::optional<std::string> value;
    if (reply && reply->format == 8 && reply->type != XCB_ATOM_NONE)
        value.emplace(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

std::optional<xcb_window_t> windowProperty(xcb_connection_t* c, xcb_window_t window, const char* name)
{
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(c, name), XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::optional<xcb_window_t> value;
    // A property of another type comes back without its value, so the length check refuses it
    // before the read.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

// The file openbox was told to load (--config-file), which it names on the root.
std::optional<std::string> namedConfigFile(const Display& display)
{
    return textProperty(display.get(), display.root, "_OB_CONFIG_FILE");
}

// A variable set to nothing counts as unset.
std::string environmentOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && value[0] ? value : fallback;
}

// With HOME at /home/u and no XDG_CONFIG_HOME this is /home/u/.config/openbox/rc.xml. A missing or
// relative HOME is replaced by /tmp.
std::string userConfigFile()
{
    const char* home = std::getenv("HOME");
    const std::string config
        = environmentOr("XDG_CONFIG_HOME", std::string(home && home[0] == '/' ? home : "/tmp") + "/.config");
    return config + "/openbox/rc.xml";
}

// Keeps the variable's order, which loadedConfigFile takes as the order of preference. Empty and
// relative entries are skipped: "/a::b:/c" gives the files under /a and /c.
std::vector<std::string> systemConfigFiles()
{
    std::vector<std::string> files;
    std::istringstream folders(environmentOr("XDG_CONFIG_DIRS", "/etc/xdg"));
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && folder[0] == '/')
            files.push_back(folder + "/openbox/rc.xml");
    }
    return files;
}

// Follows symlinks, so a link whose target is missing counts as absent here, although
// takeOpenboxPrintKey still sees and records the link itself.
bool exists(const std::string& path)
{
    struct stat facts { };
    return ::stat(path.c_str(), &facts) == 0;
}

// The rc.xml openbox loads: the named one, else the user's, else the first of the system's.
std::string loadedConfigFile(const Display& display)
{
    if (std::optional<std::string> named = display ? namedConfigFile(display) : std::nullopt)
        return *named;
    const std::string user = userConfigFile();
    if (exists(user))
        return user;
    for (const std::string& file : systemConfigFiles()) {
        if (exists(file))
            return file;
    }
    // Nothing exists: the user's path is still returned, and the caller's read of it then reports
    // the failure.
    return user;
}

bool isSystemFile(const std::string& path)
{
    for (const std::string& file : systemConfigFiles()) {
        if (path == file)
            return true;
    }
    return false;
}

// The spans must be in ascending order and apart, since each piece runs from the last span's end
// to the next one's begin. "abcdef" without [1, 2) and [4, 5) gives "acdf".
std::string without(std::string_view text, const std::vector<TextSpan>& spans)
{
    std::string result;
    std::size_t at = 0;
    for (const TextSpan& span : spans) {
        result.append(text.substr(at, span.begin - at));
        at = span.end;
    }
    result.append(text.substr(at));
    return result;
}

// Looks in absolute folders only, so the program found does not depend on the current folder. An
// empty string means none was found.
std::string programOnPath(const char* name)
{
    std::istringstream folders(environmentOr("PATH", "/usr/local/bin:/usr/bin:/bin"));
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && folder[0] == '/' && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs `openbox --reconfigure` and waits until openbox has read its files
// again: it names its theme on the root anew (and its file, when told one)
// once it has let go of the old bindings and before it takes the new ones.
ErrorCode reconfigure()
{
    const Display c = connectDisplay();
    if (!c)
        return error::invalidHandle;
    const xcb_window_t root = c.root;
    const xcb_atom_t theme = atom(c.get(), "_OB_THEME");
    const xcb_atom_t file = atom(c.get(), "_OB_CONFIG_FILE");
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Property changes are asked for before the command starts, and the round trip makes the
    // server take the request first. Otherwise openbox could set the property before anyone
    // listened, and the wait would run out.
    xcb_change_window_attributes(c.get(), root, XCB_CW_EVENT_MASK, &mask);
    x11::roundTrip(c.get());

    const std::string openbox = programOnPath("openbox");
    if (openbox.empty())
        return error::fileNotFound;
    ErrorCode code = error::success;
    Process run = spawn(SpawnRequest(openbox, {"--reconfigure"}), &code);
    if (!run.isOpen())
        return code;
    // The command has to end in time with 0; an unknown exit code counts as 1. Its end alone does
    // not show that the running openbox has read its files, hence the wait below.
    if (!run.wait(int(std::chrono::milliseconds(reconfigureLimit).count())) || run.exitCode().value_or(1) != 0)
        return error::notSupported;

    const auto until = std::chrono::steady_clock::now() + reconfigureLimit;
    pollfd wait{xcb_get_file_descriptor(c.get()), POLLIN, 0};
    for (;;) {
        // Empties xcb's own queue before each poll: an event already read from the socket would
        // not wake the poll. The mask 0x7F drops the bit that marks events sent by another client.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c.get())) {
            const bool seen = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY
                && (reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == theme
                    || reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == file);
            std::free(event);
            if (seen)
                return error::success;
        }
        // Counted anew on each round, so that other property changes on the root cannot stretch
        // the wait past `until`. A poll that times out or is interrupted comes back here as well.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(c.get()))
            return error::waitTimeout;
        if (::poll(&wait, 1, int(left.count())) < 0 && errno != EINTR)
            return fromErrno(errno);
    }
}

// `original` may come from another file than `path`: with no rc.xml of the user's, it holds the
// system's text while `path` names the user's file and `was` is "none". It is kept whole, so that
// an untouched file can be restored byte for byte and the bindings can be cut out again.
struct Record {
    std::string path; // the file written
    std::string was; // "file", "none" or "link" + its target
    std::string original; // the rc.xml as it was read, the bindings in it
};

// The rc.xml comes last, where its own line breaks do no harm. `path` and `was` have a line each,
// which is why takeOpenboxPrintKey refuses a path or link target with a line break.
std::string recordText(const Record& record)
{
    return "path " + record.path + "\nwas " + record.was + "\n\n" + record.original;
}

// For "path /r", "was none", a blank line and "X", `first` is 7 and `second` is 16. The path is
// then the 2 characters from 5, `was` the 4 from 12, and the original starts at 18.
std::optional<Record> parseRecord(const std::string& text)
{
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos || text.compare(0, 5, "path ") != 0 || text.compare(first + 1, 4, "was ") != 0
        || text.size() < second + 2 || text[second + 1] != '\n')
        return std::nullopt;
    Record record;
    record.path = text.substr(5, first - 5);
    record.was = text.substr(first + 5, second - first - 5);
    record.original = text.substr(second + 2);
    // A relative path would be written wherever the program happens to run, so it is refused.
    if (record.path.empty() || record.path[0] != '/')
        return std::nullopt;
    return record;
}

// A regular file keeps its permission bits when it is rewritten. A missing file or a symlink gets
// 0644, since the link's own mode says nothing about the file that replaces it.
unsigned modeOf(const std::string& path)
{
    struct stat facts { };
    return ::lstat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) ? facts.st_mode & 07777 : 0644;
}

std::string folderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// Puts a symlink back in place of the file, by a rename over it.
ErrorCode restoreLink(const std::string& path, const std::string& target)
{
    // In the same folder as the file, so that the rename stays within one file system. A leftover
    // of an earlier run goes first, because symlink() fails on a name that exists.
    const std::string temporary = path + ".quillet-link";
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0)
        return fromErrno(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Kept aside, since the unlink may overwrite errno.
        const int e = errno;
        ::unlink(temporary.c_str());
        return fromErrno(e);
    }
    return syncPath(folderOf(path));
}

// Undoes the write according to `was`. "none" means the take made the file, so it is removed, and
// one already gone is a success; a link is put back as a link; anything else gets the original
// text.
ErrorCode restoreFile(const Record& record)
{
    if (record.was == "none")
        return ::unlink(record.path.c_str()) == 0 || errno == ENOENT ? error::success : fromErrno(errno);
    if (record.was.starts_with("link "))
        return restoreLink(record.path, record.was.substr(5));
    return writeFileAtomically(record.path, record.original, true, modeOf(record.path));
}

} // namespace

bool openboxRuns()
{
    const Display c = connectDisplay();
    if (!c)
        return false;
    // The window manager puts its name on a window of its own that this root property points to,
    // so the name is read there. A missing name compares unequal to "Openbox".
    const std::optional<xcb_window_t> check = windowProperty(c.get(), c.root, "_NET_SUPPORTING_WM_CHECK");
    return check && textProperty(c.get(), *check, "_NET_WM_NAME") == "Openbox";
}

std::vector<std::string> openboxConfigFolders()
{
    const Display c = connectDisplay();
    std::vector<std::string> folders;
    if (const std::optional<std::string> named = c ? namedConfigFile(c) : std::nullopt) {
        folders.push_back(folderOf(*named));
        return folders;
    }
    // The user's folder counts even while the loaded file is the system's, because an rc.xml that
    // appears there would be loaded instead. When both files share a folder it is listed once.
    for (const std::string& file : {userConfigFile(), loadedConfigFile(c)}) {
        const std::string folder = folderOf(file);
        if (exists(folder) && (folders.empty() || folders.front() != folder))
            folders.push_back(folder);
    }
    return folders;
}

std::optional<bool> openboxHoldsPrint()
{
    const Display c = connectDisplay();
    const std::optional<std::string> text = readConfigFile(loadedConfigFile(c));
    const std::optional<std::vector<TextSpan>> bindings = text ? openboxPrintBindings(*text) : std::nullopt;
    if (!bindings)
        return std::nullopt;
    return !bindings->empty();
}

// Reads the loaded file but writes the named or the user's one, and the two may differ. The order
// is record, file, reconfigure, so each step can be undone from the one before it. With no Print
// binding it succeeds and writes nothing.
ErrorCode takeOpenboxPrintKey()
{
    const Display c = connectDisplay();
    if (!c)
        return error::invalidHandle;
    const std::optional<std::string> named = namedConfigFile(c);
    const std::string loaded = loadedConfigFile(c);
    const std::string target = named ? *named : userConfigFile();
    // A system file is not written, even when openbox was told to load it.
    if (isSystemFile(target) || target.find('\n') != std::string::npos)
        return error::accessDenied;
    ErrorCode code = error::success;
    const std::optional<std::string> text = readConfigFile(loaded, &code);
    if (!text)
        return code;
    const std::optional<std::vector<TextSpan>> bindings = openboxPrintBindings(*text);
    if (!bindings)
        return error::invalidData;
    if (bindings->empty())
        return error::success;

    Record record{target, "file", *text};
    struct stat facts { };
    // lstat, since the link itself is what the write replaces. A user's rc.xml that links into
    // another folder is recorded as "link " and its target, and the give-back makes the link
    // again.
    if (::lstat(target.c_str(), &facts) != 0) {
        record.was = "none";
    } else if (S_ISLNK(facts.st_mode)) {
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length <= 0 || std::memchr(link.data(), '\n', std::size_t(length)))
            return error::accessDenied;
        // readlink() adds no terminator; the length it returns cuts the buffer down to the target.
        link.resize(std::size_t(length));
        record.was = "link " + link;
    } else if (!S_ISREG(facts.st_mode)) {
        return error::accessDenied;
    }
    // The record first: a take cut short leaves the binding or what gives it back.
    if ((code = writePrintKeyRecord(recordName, recordText(record))) != error::success)
        return code;
    if ((code = makeFolders(folderOf(target))) != error::success
        || (code = writeFileAtomically(target, without(*text, *bindings), true, modeOf(target))) != error::success) {
        removePrintKeyRecord(recordName);
        return code;
    }
    code = reconfigure();
    // openbox told to load another file than the one written keeps its binding.
    const std::optional<std::string> loadedNow = namedConfigFile(c);
    if (code == error::success && loadedNow && *loadedNow != target)
        code = error::notSupported;
    // The file is restored first and the record goes only if that worked; otherwise it stays for a
    // later give-back. openbox then reads the restored file. The second reconfigure's result is
    // dropped, so that the caller gets the first failure.
    if (code != error::success) {
        if (restoreFile(record) == error::success)
            removePrintKeyRecord(recordName);
        reconfigure();
    }
    return code;
}

// Goes by what the file holds now: bound again, unchanged since the take, changed, or gone. A
// failure to read or write it leaves the record for another try.
ErrorCode giveBackOpenboxPrintKey()
{
    const std::optional<std::string> stored = readPrintKeyRecord(recordName);
    if (!stored)
        return error::success;
    const std::optional<Record> record = parseRecord(*stored);
    // The record holds no positions, so they are found again in `original` and are valid for that
    // text only, not for `current`.
    const std::optional<std::vector<TextSpan>> bindings
        = record ? openboxPrintBindings(record->original) : std::nullopt;
    if (!bindings) {
        removePrintKeyRecord(recordName);
        return error::invalidData;
    }
    ErrorCode code = error::success;
    const std::optional<std::string> current = readConfigFile(record->path, &code);
    // A missing file is a case of its own further down. With any other failure its content is
    // unknown, and it is left alone.
    if (!current && code != error::fileNotFound)
        return code;
    const std::optional<std::vector<TextSpan>> now
        = current ? openboxPrintBindings(*current) : std::optional<std::vector<TextSpan>>();
    if (now && !now->empty()) {
        // Bound again by other means: nothing of ours to put back.
        removePrintKeyRecord(recordName);
        return error::success;
    }
    code = error::success;
    // Equal to exactly what the take wrote, so nobody has edited it and the whole original, or the
    // link or the absence of a file, can come back without losing a change.
    if (current && *current == without(record->original, *bindings)) {
        code = restoreFile(*record);
    } else if (current) {
        // Changed since: the bindings go back at the end of <keyboard>, the rest stays as it is now.
        const std::optional<std::size_t> end = openboxKeyboardEnd(*current);
        if (!end)
            return error::invalidData;
        // With "abcd" now, an end of 2 and one binding "X", the result is "abXcd". Several
        // bindings keep the order they had in the original.
        std::string restored = current->substr(0, *end);
        for (const TextSpan& span : *bindings)
            restored.append(record->original, span.begin, span.end - span.begin);
        restored.append(*current, *end);
        code = writeFileAtomically(record->path, restored, true, modeOf(record->path));
    }
    // A file gone since leaves openbox the system's own, binding included.
    if (code != error::success)
        return code;
    removePrintKeyRecord(recordName);
    // Without openbox running there is no one to tell: it reads the restored file when it starts.
    // A failed reconfigure does not undo the give-back, since the file is already right.
    if (openboxRuns())
        reconfigure();
    return error::success;
}

} // namespace qx::platform::detail
