/*
 * Chooses which processes a query shows, and in what order. filterProcesses() cleans up the query,
 * reads it as a process id, a text or an empty query, keeps the matching entries, then sorts them
 * and cuts the list. The hidden names matter only for an empty query, so typing "sshd" finds it
 * even when system processes are not shown.
 */
#include "kill/process_filter.h"

#include <algorithm>
#include <cwctype>

namespace qx::kill {

// The session's own processes, and the services of the system and the
// session that a person does not start and rarely means to end.
const std::vector<std::wstring> hiddenNames = [] {
    // Filled during static initialisation. sessionProcessNames() reads only constexpr arrays, so
    // the order in which source files are initialised does not matter; a helper with dynamic state
    // would change that.
    std::vector<std::wstring> names = sessionProcessNames();
    for (const wchar_t* name : {L"systemd-journald", L"systemd-logind", L"systemd-udevd", L"systemd-resolved",
             L"systemd-timesyncd", L"systemd-oomd", L"systemd-networkd", L"polkitd", L"udisksd", L"upowerd",
             L"accounts-daemon", L"rtkit-daemon", L"colord", L"NetworkManager", L"wpa_supplicant", L"ModemManager",
             L"cupsd", L"cups-browsed", L"avahi-daemon", L"cron", L"rsyslogd", L"agetty", L"sshd", L"pipewire",
             L"pipewire-pulse", L"wireplumber", L"pulseaudio", L"at-spi-bus-launcher", L"at-spi2-registryd",
             L"xdg-desktop-portal", L"xdg-desktop-portal-gtk", L"xdg-desktop-portal-gnome", L"xdg-document-portal",
             L"xdg-permission-store", L"gnome-keyring-daemon", L"dconf-service", L"gvfsd", L"ibus-daemon"})
        names.emplace_back(name);
    return names;
}();

namespace {

// The whole name has to be equal, apart from case: "xorg" is hidden through "Xorg", but
// "cron-helper" is not hidden through "cron".
bool isHidden(const std::wstring& name)
{
    std::wstring lower = lowerCase(name);
    return std::any_of(
        hiddenNames.begin(), hiddenNames.end(), [&](const std::wstring& h) { return lowerCase(h) == lower; });
}

std::wstring trimmed(const std::wstring& text)
{
    size_t start = 0, end = text.size();
    while (start < end && std::iswspace(text[start]))
        ++start;
    while (end > start && std::iswspace(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

} // namespace

std::vector<ProcessEntry> filterProcesses(const std::vector<ProcessEntry>& entries, const std::wstring& rawQuery,
    bool showSystem, int maxRows, std::uint32_t ownId, const RowText& rowText)
{
    const std::wstring query = lowerCase(trimmed(rawQuery));
    const bool isId
        = !query.empty() && std::all_of(query.begin(), query.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    // Stays 0 for a number no id can have, and 0 matches nothing because the loop skips id 0. The
    // length check keeps std::stoull within its range; 4294967296 has 10 digits but exceeds 32
    // bits, so it becomes 0 too.
    std::uint32_t wanted = 0;
    if (isId && query.size() <= 10) {
        unsigned long long value = std::stoull(query);
        wanted = value > UINT32_MAX ? 0 : static_cast<std::uint32_t>(value);
    }

    std::vector<ProcessEntry> kept;
    for (const auto& entry : entries) {
        if (entry.id == 0 || entry.id == ownId)
            continue;
        // The name is tried first, so the costlier row text is fetched only when the name does not
        // match.
        bool keep;
        if (isId)
            keep = entry.id == wanted;
        else if (!query.empty())
            keep = lowerCase(entry.name).find(query) != std::wstring::npos
                || (rowText && lowerCase(rowText(entry.id)).find(query) != std::wstring::npos);
        else
            keep = showSystem || (!isHidden(entry.name) && !entry.kernelThread && !entry.sessionCritical);
        if (keep)
            kept.push_back(entry);
    }
    // Stable, so processes of equal size keep the order of the input. Sorting comes before the cut
    // so that the largest ones remain.
    std::stable_sort(kept.begin(), kept.end(),
        [](const ProcessEntry& a, const ProcessEntry& b) { return a.workingSet > b.workingSet; });
    // A negative maxRows counts as 0; converted directly to size_t it would become a huge limit.
    if (kept.size() > static_cast<size_t>(std::max(maxRows, 0)))
        kept.resize(static_cast<size_t>(std::max(maxRows, 0)));
    return kept;
}

} // namespace qx::kill
