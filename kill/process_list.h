#pragma once

#include "kill/session_processes.h"
#include "qx/platform/errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the end-process plug-in shows about processes and needs before ending
// one. Nothing here throws; a failed look-up gives an empty result or 0.
namespace qx::kill {

struct ProcessEntry {
    std::uint32_t id = 0;
    std::wstring name; // without a final ".exe"
    std::uint64_t workingSet = 0;
    bool kernelThread = false;
    bool sessionCritical = false; // one the desktop session cannot go on without
};

// What keeps us from ending a process.
enum class Blocker { none = 0, needsAdmin = 1, protectedProcess = 2, critical = 3 };

struct ProcessState {
    std::wstring path;
    std::uint64_t creationTime = 0; // FILETIME ticks, 0 when not readable
    Blocker blocker = Blocker::none;
};

using WindowTitles = std::unordered_map<std::uint32_t, std::wstring>;

// The system's processes, those of `session` marked.
std::vector<ProcessEntry> listProcesses(const SessionProcesses& session);
// Process id to the title of its first shown, unowned, uncloaked top-level
// window; a minimised window is shown (only unmapped as X minimises).
WindowTitles windowTitles();
std::wstring titleOf(const WindowTitles& titles, std::uint32_t id);
std::wstring imagePath(std::uint32_t id);
// Ending it stops the system (init) or the desktop session.
bool isCritical(std::uint32_t id, const SessionProcesses& session);
ProcessState processState(std::uint32_t id, const SessionProcesses& session);
std::wstring lowerCase(std::wstring_view text);
// The system's text for a code in the language asked for, without its final
// period, else "error <code>".
std::wstring errorText(std::uint32_t code, platform::TextLanguage language = platform::TextLanguage::english);

} // namespace qx::kill
