/*
 * Gathers what the plug-in shows about processes and judges whether one may be ended. It wraps the
 * platform's look-ups, turns their UTF-8 texts into wide ones and adds the session's view through
 * SessionProcesses. The list and the per-process state strip and compare names in the same way, so
 * a process marked in one is critical in the other.
 */
#include "kill/process_list.h"

#include "plugin-sdk/quillet.h"
#include "qx/platform/errors.h"
#include "qx/platform/process.h"
#include "qx/platform/window_list.h"

#include <cwctype>
#include <locale>
#include <stdexcept>

namespace qx::kill {

namespace platform = qx::platform;

namespace {

// Counted in wide characters; a longer title is cut, not dropped.
constexpr size_t titleLimit = 511;

// "Tool.EXE" becomes "Tool", while a name that is just ".exe" stays, so the result is never
// emptied.
std::wstring withoutExe(std::wstring name)
{
    if (name.size() > 4 && lowerCase(std::wstring_view(name).substr(name.size() - 4)) == L".exe")
        name.resize(name.size() - 4);
    return name;
}

} // namespace

std::vector<ProcessEntry> listProcesses(const SessionProcesses& session)
{
    std::vector<ProcessEntry> entries;
    for (const auto& info : platform::listProcesses()) {
        std::wstring name = withoutExe(quillet::fromUtf8(info.name));
        // Has to come before the push_back below, which moves `name` away.
        const bool sessionCritical = session.contains(info.id, name);
        entries.push_back({info.id, std::move(name), info.workingSet, info.kernelThread, sessionCritical});
    }
    return entries;
}

WindowTitles windowTitles()
{
    WindowTitles titles;
    for (const auto& window : platform::listTopLevelWindows(true)) {
        // Unmapped and not minimised is withdrawn or on another desktop; an
        // opacity of 0 is how windows are cloaked here.
        const bool shown = window.mapped || window.hidden;
        // The first window with a title wins for each process. One with an empty title is not
        // stored, so a later window of the same process can still supply it.
        if (!shown || window.transparent || window.owned || window.processId == 0 || titles.count(window.processId))
            continue;
        std::wstring title = quillet::fromUtf8(window.title);
        if (title.size() > titleLimit)
            title.resize(titleLimit);
        if (!title.empty())
            titles.emplace(window.processId, std::move(title));
    }
    return titles;
}

std::wstring titleOf(const WindowTitles& titles, std::uint32_t id)
{
    auto found = titles.find(id);
    return found == titles.end() ? std::wstring() : found->second;
}

std::wstring imagePath(std::uint32_t id)
{
    return quillet::fromUtf8(platform::processImagePath(id));
}

// Uses the stripped name, as listProcesses() does, because session.contains() may decide by name.
bool isCritical(std::uint32_t id, const SessionProcesses& session)
{
    return platform::isCriticalProcess(id)
        || session.contains(id, withoutExe(quillet::fromUtf8(platform::processName(id))));
}

ProcessState processState(std::uint32_t id, const SessionProcesses& session)
{
    ProcessState state;
    state.path = imagePath(id);
    state.creationTime = platform::Process::open(id).startTime();
    // Permission is asked first. A process we may signal can still be critical or a kernel thread;
    // one we may not signal needs an administrator, unless we already have those rights, in which
    // case the system protects it. Any other code, such as one for a process that has exited,
    // leaves the blocker at none.
    switch (platform::signalPermission(id)) {
    case platform::error::success:
        if (isCritical(id, session))
            state.blocker = Blocker::critical;
        else if (platform::isKernelThread(id))
            state.blocker = Blocker::protectedProcess;
        break;
    case platform::error::accessDenied:
        state.blocker = platform::callerIsPrivileged() ? Blocker::protectedProcess : Blocker::needsAdmin;
        break;
    default:
        break;
    }
    return state;
}

std::wstring lowerCase(std::wstring_view text)
{
    // Built once, on first use. std::locale throws when the system has no C.UTF-8, and the classic
    // locale then takes its place.
    static const std::locale unicode = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    std::wstring lower(text);
    // Maps character by character, so the length stays the same.
    std::use_facet<std::ctype<wchar_t>>(unicode).tolower(lower.data(), lower.data() + lower.size());
    return lower;
}

std::wstring errorText(std::uint32_t code, platform::TextLanguage language)
{
    std::wstring text = quillet::fromUtf8(platform::errorText(code, language));
    // Repeats because spaces and periods can be mixed: "Not permitted. " loses the space, then the
    // period.
    while (!text.empty() && (std::iswspace(text.back()) || text.back() == L'.' || text.back() == L'\u3002'))
        text.pop_back();
    return text.empty() ? L"error " + std::to_wstring(code) : text;
}

} // namespace qx::kill
