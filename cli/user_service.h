#pragma once

#include <string>
#include <vector>

// The host's systemd user service: the unit qx asks the user's service
// manager to start, and the program that unit runs.
namespace qx::cli {

// The folders systemd reads user units from, the more important first:
// $XDG_CONFIG_HOME/systemd/user (default ~/.config), each $XDG_CONFIG_DIRS
// folder's systemd/user (default /etc/xdg), /etc/systemd/user, the runtime
// ones, $XDG_DATA_HOME/systemd/user (default ~/.local/share), each
// $XDG_DATA_DIRS folder's (default /usr/local/share and /usr/share), then
// /usr/local/lib/systemd/user and /usr/lib/systemd/user. Relative folders
// are left out.
std::vector<std::string> userUnitFolders();

// The program quillet.service starts, as systemd reads the unit: the first
// folder's unit file (a link to one is followed; a masked unit names none),
// then the drop-ins of every folder's quillet.service.d/*.conf in the order of
// their names (of one name, the more important folder's), each ExecStart=
// adding a command and an empty one clearing them. The first command's
// program, without its prefixes (@ - : + !), "%h" and "%%" filled in, a bare
// name found in systemd's own program folders. Empty when no unit names an
// executable regular file.
std::string userServiceProgram();

} // namespace qx::cli
