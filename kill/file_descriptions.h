#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qx::kill {

// What programs call themselves: the names of the desktop entries in the
// applications folders, by the program each entry starts. The folders are
// read again when one of them changed, so a program installed later gets its
// name at the next look.
class FileDescriptions {
public:
    // Reads the folders when they were added, removed or changed since the
    // last read (the first call always reads); true when it read them.
    bool refresh();

    // The name of the entry that starts the executable at `path`, in the
    // language of `locale` (the plug-in's locale: "zh", "en", "zh-TW", ...),
    // or an empty text.
    std::wstring of(const std::wstring& path, std::string_view locale) const;

private:
    struct FolderStamp {
        std::string path;
        bool exists = false;
        std::uint64_t device = 0, inode = 0;
        std::int64_t modifiedNs = 0, changedNs = 0;
        bool operator==(const FolderStamp&) const = default;
    };
    static std::vector<FolderStamp> stamps();

    bool read_ = false;
    std::vector<FolderStamp> stamps_;
    // A folder changed so shortly before the read that a change after it may
    // carry the same time stamp: the next look reads again.
    bool racy_ = false;
    // The resolved program path to its entry's Name keys ("Name", "Name[zh_CN]", ...).
    std::unordered_map<std::string, std::map<std::string, std::string, std::less<>>> names_;
};

// The desktop-entry locale for a plug-in locale: "zh" is the plug-in's
// Simplified Chinese, zh_CN, unless the session's messages locale names
// another country for the same language; "pt-BR" is pt_BR.
std::string entryLocale(std::string_view pluginLocale);

} // namespace qx::kill
