/*
 * Maps programs to the names in the desktop entries that start them, and answers look-ups by
 * executable path. refresh() compares new folder stamps with the stored ones and rebuilds the
 * whole map when they differ; of() searches that map and picks the name for the caller's locale.
 * of() never reads the folders itself, so refresh() has to run first or every look-up comes back
 * empty. The map's keys are resolved paths, which lets an entry and a running process meet through
 * symbolic links.
 */
#include "kill/file_descriptions.h"

#include "cli/desktop_entry.h"
#include "plugin-sdk/quillet.h"
#include "qx/platform/data_files.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <time.h>

namespace qx::kill {

namespace {

namespace platform = qx::platform;

// Entries with every translation of their names stay far below this.
constexpr std::uint64_t entryLimit = 1 << 20;
// File times move in ticks of a few milliseconds: two changes this close may
// carry one time.
constexpr std::int64_t racyWindowNs = 100'000'000;

// A path that cannot be resolved, such as one that does not exist, gives an empty text; both
// callers take that as no program.
std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

std::vector<std::string> applicationFolders()
{
    std::vector<std::string> folders;
    for (const std::string& folder : platform::dataFolders())
        folders.push_back(folder + "/applications");
    return folders;
}

// The program an entry starts, resolved: TryExec, else the program of Exec.
std::string programOf(const cli::DesktopKeys& entry, const std::string& file)
{
    // A TryExec that is present but empty counts as absent, so Exec decides.
    std::string program;
    if (const auto tryExec = entry.find("TryExec"); tryExec != entry.end() && !tryExec->second.empty())
        program = tryExec->second;
    else if (const auto command = cli::execCommand(entry, file))
        program = command->front();
    const std::string found = cli::findEntryProgram(program);
    return found.empty() ? std::string() : resolved(found);
}

// The entry's Name keys, untranslated and translated.
cli::DesktopKeys namesOf(const cli::DesktopKeys& entry)
{
    cli::DesktopKeys names;
    // The keys are ordered, so those beginning with "Name" sit together and the walk ends at the
    // first other key.
    for (auto key = entry.lower_bound("Name"); key != entry.end() && key->first.starts_with("Name"); ++key) {
        // A key such as "NameSuffix" shares the prefix but is no name or translation; it is
        // skipped without ending the walk.
        if (key->first == "Name" || key->first.starts_with("Name["))
            names.emplace(key->first, quillet::trim(key->second));
    }
    return names;
}

} // namespace

std::vector<FileDescriptions::FolderStamp> FileDescriptions::stamps()
{
    std::vector<FolderStamp> stamps;
    for (const std::string& folder : applicationFolders()) {
        FolderStamp stamp;
        stamp.path = folder;
        // A folder that cannot be read keeps exists == false and zeros but still takes its place
        // in the list, so creating it later makes the lists differ.
        struct stat st { };
        if (::stat(folder.c_str(), &st) == 0) {
            stamp.exists = true;
            stamp.device = st.st_dev;
            stamp.inode = st.st_ino;
            stamp.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            stamp.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        }
        stamps.push_back(std::move(stamp));
    }
    return stamps;
}

bool FileDescriptions::refresh()
{
    std::vector<FolderStamp> now = stamps();
    if (read_ && !racy_ && now == stamps_)
        return false;
    // Stamped before reading: a change during the read is seen at the next look.
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const std::int64_t readNs = std::int64_t(clock.tv_sec) * 1000000000 + clock.tv_nsec;
    // With the 100 ms window, a folder changed 40 ms before this read is racy and one changed 300
    // ms before is not. A time stamp in the future counts as racy too.
    racy_ = std::any_of(now.begin(), now.end(), [&](const FolderStamp& folder) {
        return folder.exists && std::max(folder.modifiedNs, folder.changedNs) > readNs - racyWindowNs;
    });
    stamps_ = std::move(now);
    read_ = true;
    names_.clear();
    for (const FolderStamp& folder : stamps_) {
        DIR* dir = folder.exists ? ::opendir(folder.path.c_str()) : nullptr;
        if (!dir)
            continue;
        std::vector<std::string> files;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            // ".desktop" has 8 characters, so a file with nothing before the suffix is left out.
            if (name.size() > 8 && name.ends_with(".desktop"))
                files.emplace_back(name);
        }
        ::closedir(dir);
        for (const std::string& name : files) {
            const std::string file = folder.path + "/" + name;
            const std::optional<cli::DesktopKeys> entry = cli::readDesktopEntry(file, entryLimit);
            if (!entry)
                continue;
            cli::DesktopKeys names = namesOf(*entry);
            const auto plain = names.find("Name");
            // An entry with translated names only is skipped: the plain Name must exist and not be
            // blank after trimming.
            if (plain == names.end() || plain->second.empty())
                continue;
            const std::string program = programOf(*entry, file);
            // The user's folder comes first and keeps its entry.
            if (!program.empty())
                names_.emplace(program, std::move(names));
        }
    }
    return true;
}

std::wstring FileDescriptions::of(const std::wstring& path, std::string_view locale) const
{
    if (path.empty())
        return {};
    const std::string file = quillet::toUtf8(path);
    // The path is tried as given first, which spares the file system call when it is already
    // resolved.
    auto found = names_.find(file);
    if (found == names_.end()) {
        const std::string real = resolved(file);
        found = real.empty() ? names_.end() : names_.find(real);
    }
    if (found == names_.end())
        return {};
    return quillet::fromUtf8(cli::localizedValue(found->second, "Name", entryLocale(locale)));
}

std::string entryLocale(std::string_view pluginLocale)
{
    std::string locale(pluginLocale);
    std::replace(locale.begin(), locale.end(), '-', '_');
    if (locale.empty() || locale.find('_') != std::string::npos)
        return locale;
    // Only the first variable that is set counts. For "zh", LANG=zh_TW.UTF-8 gives "zh_TW.UTF-8";
    // for "en" the same setting does not match "en_", so the result stays "en".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value)
            continue;
        // The first of them that is set is the session's messages locale.
        const std::string_view session = value;
        if (session.starts_with(locale + "_"))
            return std::string(session);
        break;
    }
    return locale == "zh" ? "zh_CN" : locale;
}

} // namespace qx::kill
