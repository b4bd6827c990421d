#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The host's XDG autostart entry: how the desktop starts it at log-in.
namespace qx::cli {

// The host's executable.
inline constexpr std::string_view hostProgramName = "Quillet";

struct HostCommand {
    std::string program; // absolute
    std::vector<std::string> arguments;
    std::string workingFolder;
};

// Where autostart entries are, the more important first: $XDG_CONFIG_HOME/autostart
// (default ~/.config/autostart), then each folder of $XDG_CONFIG_DIRS (default
// /etc/xdg) with /autostart. Relative folders are left out.
std::vector<std::string> autostartFolders();

// The command of the first entry, by folder and then by file name, that starts
// an application named "Quillet" (an absolute path, or a name found in PATH) and
// is turned on for this desktop: not Hidden, not X-GNOME-Autostart-enabled=false,
// its TryExec present, OnlyShowIn and NotShowIn met by XDG_CURRENT_DESKTOP. An
// entry stands for the entries of its file name in the folders after its own.
// Files that are no regular file or are too large are passed over unread.
std::optional<HostCommand> findAutostartCommand();

} // namespace qx::cli
