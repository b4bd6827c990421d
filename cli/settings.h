#pragma once

#include <string>
#include <string_view>

// The two host settings qx reads from the host's own settings file, read-only.
namespace qx::cli {

struct Settings {
    std::string path;
    bool loaded = false;
    bool mcpEnabled = false;
    std::string language = "system";
};

// QX_SETTINGS; else a portable installation's data folder; else the user's
// config folder ("$XDG_CONFIG_HOME/Quillet/Quillet.ini"). Empty when none can be had.
std::string settingsPath();
Settings loadSettings(const std::string& path);
Settings hostSettings();
Settings readSettings(std::string_view text);

} // namespace qx::cli
