#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qx::kill {

// The processes a desktop session cannot go on without: its display server,
// its window manager and compositor, the leaders of their sessions, the
// session manager, the session bus and the user's service manager. They are
// told by facts where Linux gives them (who holds the display's and the
// bus's sockets, who owns the window manager's selections); by name where a
// fact cannot be had.
class SessionProcesses {
public:
    // A fresh look at the session.
    static SessionProcesses find();

    // `name` is the process's name as the process list gives it.
    bool contains(std::uint32_t id, std::wstring_view name) const;

private:
    std::unordered_set<std::uint32_t> ids_;
    std::vector<std::wstring> names_; // lower case
};

// Every name such a process may go by.
std::vector<std::wstring> sessionProcessNames();

} // namespace qx::kill
