#pragma once

#include "cli/outcome.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Opening or revealing one path with the desktop, and the check that the
// program at the other end of the pipe is the host.
namespace qx::cli {

struct HostConnection;

// Opens `path` with the desktop's default program (xdg-open, else gio open),
// or shows it in its folder: through the file manager's ShowItems when one
// answers on the session bus, else by opening the folder. A path found by a
// search is never opened from an elevated qx.
std::optional<Error> openPath(const std::string& path, bool reveal, bool fromSearch);
bool runsElevated();
std::string parentPath(std::string_view path);
std::string installLocation();
// Whether the program at `image` (links resolved) is the host: a "Quillet"
// in the folder above qx's own, in the install location, or one of the
// programs qx's start rule names (`startPrograms`, compared with their links
// resolved).
bool isHostPipePeer(std::string_view image, std::string_view ownPath, std::string_view install,
    const std::vector<std::string>& startPrograms);
std::optional<Error> verifyPipePeer(HostConnection& connection);

} // namespace qx::cli
