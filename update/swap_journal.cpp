/*
 * Turns the state of a swap into a text file of one value per line and reads it back strictly.
 * JournalFile holds the record and rewrites the whole file before each move and at each change of
 * phase, while readJournal gives a later run the same record or refuses it. The writer and the
 * parser share one fixed line order, the escaping and the phase names, so they must change
 * together.
 */
#include "update/swap_journal.h"

#include "qx/platform/files.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::update {

namespace {

// The first line must equal this exactly, so a journal with any other heading is refused as a
// whole.
constexpr const char* magic = "Quillet swap journal 1";
// Far above any program folder's entries, small enough to read at once.
constexpr std::uint64_t journalLimit = 16 << 20;
constexpr auto readLimit = std::chrono::seconds(5);

// These words are the on-disk form, and phaseNamed finds a phase by comparing with them. A new
// phase needs a name here and a place in that loop, or its journals cannot be read back.
const char* phaseName(SwapPhase phase)
{
    switch (phase) {
    case SwapPhase::swapping:
        return "swapping";
    case SwapPhase::rollingBack:
        return "rolling back";
    case SwapPhase::cleaning:
        return "cleaning";
    case SwapPhase::discarding:
        return "discarding";
    }
    return "";
}

std::optional<SwapPhase> phaseNamed(const std::string& name)
{
    for (SwapPhase phase : {SwapPhase::swapping, SwapPhase::rollingBack, SwapPhase::cleaning, SwapPhase::discarding}) {
        if (name == phaseName(phase))
            return phase;
    }
    return std::nullopt;
}

// One value a line: '%', control characters and DEL as %XX, so that any path
// or name fits on one line.
std::string escaped(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // As unsigned char, bytes from 0x80 up pass through unchanged and c >> 4 stays within 0 to 15.
    // "50%" followed by a newline becomes "50%25%0A".
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> unescaped(const std::string& text)
{
    // Only upper-case digits are accepted, since escaped writes no others.
    const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "a%25" gives 2 * 16 + 5 = 37, which is '%', while "a%2" is
        // refused.
        if (i + 2 >= text.size() || digit(text[i + 1]) < 0 || digit(text[i + 2]) < 0)
            return std::nullopt;
        out += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
        i += 2;
    }
    return out;
}

// A name the swap may move: one entry directly inside a folder, never "data".
bool isEntryName(const std::string& name)
{
    // Names read from a journal are joined to folder paths, so one such as "../x" would point
    // outside the folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos && !isDataName(name);
}

std::string serialized(const SwapRecord& record)
{
    std::string text = std::string(magic) + "\n";
    text += "app " + escaped(record.paths.app) + "\n";
    text += "stage " + escaped(record.paths.stage) + "\n";
    text += "backup " + escaped(record.paths.backup) + "\n";
    text += record.backupMade ? "backup made\n" : "backup existed\n";
    text += std::string("phase ") + phaseName(record.phase) + "\n";
    for (const std::string& name : record.moved.movedOut)
        text += "out " + escaped(name) + "\n";
    for (const std::string& name : record.moved.movedIn)
        text += "in " + escaped(name) + "\n";
    if (record.next)
        text += std::string("next ") + (record.next->kind == SwapMove::out ? "out " : "in ")
            + escaped(record.next->name) + "\n";
    // The closing line shows that the text is whole; parsed refuses a record without it.
    return text + "end\n";
}

// The record in `text`, or nothing when any line is out of its place.
std::optional<SwapRecord> parsed(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // Each line ends in a newline when written, so a last line without one means the text was
        // cut off.
        if (end == std::string::npos)
            return std::nullopt;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::size_t line = 0;
    bool damaged = false;
    // The value of the next line when it has `key`; a bad value damages the record.
    const auto take = [&](const std::string& key, bool entryName = false) -> std::optional<std::string> {
        // The position moves on only when the key matches, so an absent key can be followed by a
        // try for the next one.
        if (line >= lines.size() || lines[line].compare(0, key.size() + 1, key + " ") != 0)
            return std::nullopt;
        std::optional<std::string> value = unescaped(lines[line++].substr(key.size() + 1));
        if (!value || (entryName && !isEntryName(*value))) {
            // An absent key and a bad value both return nothing and end the loops below. This flag
            // tells them apart, so that a bad name is not mistaken for the end of a list.
            damaged = true;
            return std::nullopt;
        }
        return value;
    };
    const auto takeName = [&](const std::string& key) { return take(key, true); };
    if (lines.empty() || lines[line++] != magic)
        return std::nullopt;
    SwapRecord record;
    // The declarations are evaluated from left to right, which matches the order of the lines. The
    // key "backup" occurs twice: first with the folder, then with "made" or "existed".
    const auto app = take("app"), stage = take("stage"), backup = take("backup"), made = take("backup"),
               phase = take("phase");
    if (!app || !stage || !backup || !made || (*made != "made" && *made != "existed") || !phase || !phaseNamed(*phase))
        return std::nullopt;
    record.paths = {*app, *stage, *backup};
    record.backupMade = *made == "made";
    record.phase = *phaseNamed(*phase);
    while (auto name = takeName("out"))
        record.moved.movedOut.push_back(*name);
    while (auto name = takeName("in"))
        record.moved.movedIn.push_back(*name);
    // The key itself contains a space: "next in lib" has the key "next in" and the name "lib".
    if (auto name = takeName("next out"))
        record.next = SwapMove{SwapMove::out, *name};
    else if (auto name = takeName("next in"))
        record.next = SwapMove{SwapMove::in, *name};
    // The size is tested before lines[line] is read, which keeps the index in range. It also
    // refuses anything after "end".
    if (damaged || line + 1 != lines.size() || lines[line] != "end")
        return std::nullopt;
    return record;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "a" gives ".", "/a" gives "/" and "/x/a" gives "/x".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    // Without a slash, rfind returns npos and adding 1 wraps to 0, so the whole path is the name.
    return path.substr(path.rfind('/') + 1);
}

// A kill during a journal write leaves its temporary file beside the journal.
void removeStaleWrites(const std::string& journal)
{
    const std::string folder = folderOf(journal), name = nameOf(journal);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // The names are collected first and removed after the folder is closed, so it does not change
    // while it is being read.
    std::vector<std::string> stale;
    while (dirent* entry = ::readdir(dir)) {
        if (platform::atomicWriteTarget(entry->d_name) == name)
            stale.push_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& entry : stale)
        platform::removeFileIn(folder, entry);
}

} // namespace

std::string journalPath(const std::string& backup)
{
    return backup + ".journal";
}

JournalRead readJournal(const std::string& backup, SwapRecord& record, platform::ErrorCode* errorOut)
{
    const std::string path = journalPath(backup);
    removeStaleWrites(path);
    const auto fail = [errorOut](platform::ErrorCode code) {
        if (errorOut)
            *errorOut = code;
        return JournalRead::unreadable;
    };
    platform::FileAttributes attributes = platform::fileAttributes(path);
    if (!attributes.exists || attributes.symlink)
        return JournalRead::none;
    platform::ErrorCode code = platform::error::success;
    std::uint64_t size = 0;
    platform::FileHandle file = platform::openRegularFile(path, journalLimit, &size, &code);
    if (!file.isValid()) {
        // Our journal is always a regular file; anything else there is not one.
        return code == platform::error::accessDenied && !attributes.directory ? JournalRead::none : fail(code);
    }
    // The owner is read from the open descriptor, so it belongs to the very file whose bytes are
    // read next.
    struct stat st { };
    if (::fstat(file.get(), &st) != 0 || st.st_uid != ::getuid())
        return fail(platform::error::accessDenied);
    std::string text(size, '\0');
    std::uint64_t read = 0;
    if ((code = platform::readUpTo(file.get(), text.data(), size, &read, readLimit)) != platform::error::success)
        return fail(code);
    // The file may have become shorter since its size was taken; the unread rest would otherwise
    // stay as zero bytes.
    text.resize(read);
    std::optional<SwapRecord> found = parsed(text);
    if (!found)
        return fail(platform::error::invalidData);
    record = std::move(*found);
    return JournalRead::found;
}

// path_ is built from paths.backup in the initializer list, before the body moves paths away.
JournalFile::JournalFile(Paths paths, bool backupMade, LogCallback log, bool onDisk)
    : path_(journalPath(paths.backup))
    , log_(std::move(log))
    , onDisk_(onDisk)
{
    record_.paths = std::move(paths);
    record_.backupMade = backupMade;
}

// The moves made and the pending one are kept apart because after a kill the pending one may or
// may not have happened. The last move of a swap stays listed as next until enterPhase rewrites
// the file.
platform::ErrorCode JournalFile::recordMove(const Journal& moved, SwapMove next)
{
    record_.phase = SwapPhase::swapping;
    record_.moved = moved;
    record_.next = std::move(next);
    return write();
}

void JournalFile::enterPhase(SwapPhase phase, const Journal& moved)
{
    if (!onDisk_)
        return;
    record_.phase = phase;
    record_.moved = moved;
    record_.next.reset();
    // A journal that cannot be rewritten keeps its last state, which the next
    // run reads against the folders themselves.
    write();
}

platform::ErrorCode JournalFile::write()
{
    const std::string text = serialized(record_);
    const platform::ErrorCode code = text.size() > journalLimit
        ? platform::error::fileTooLarge
        : platform::writeFileAtomically(path_, text, true, 0600);
    // The failure is returned each time but logged once, as later writes of the same swap may fail
    // in the same way.
    if (code != platform::error::success) {
        if (log_ && !reported_)
            log_("cannot write the swap journal " + path_ + " (" + std::to_string(code) + ")");
        reported_ = true;
        return code;
    }
    // Set only after a successful write; enterPhase and remove do nothing until then.
    onDisk_ = true;
    swapStepDone();
    return code;
}

void JournalFile::moveMade()
{
    swapStepDone();
}

void JournalFile::remove()
{
    if (!onDisk_)
        return;
    const std::string folder = folderOf(path_);
    // The folder is synced so that the removal itself survives a power loss.
    if (platform::removeFileIn(folder, nameOf(path_)) == platform::error::success)
        platform::syncPath(folder);
    onDisk_ = false;
    swapStepDone();
}

void swapStepDone()
{
    // The variable is read once, at the first step; an unset, zero or non-numeric value disables
    // the kill. In a fresh swap the steps are write, move, write, so 3 stops the process with the
    // second move recorded but not made.
    static const long killAfter = [] {
        const char* value = std::getenv("QUILLET_TEST_SWAP_KILL_STEP");
        return value ? std::strtol(value, nullptr, 10) : 0L;
    }();
    static long steps = 0;
    if (killAfter > 0 && ++steps == killAfter)
        ::raise(SIGKILL);
}

} // namespace qx::update
