#pragma once

#include "qx/platform/errors.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The desktop's own settings the system switches and the capture windows
// follow, read, written and watched through GSettings (GIO). Every call runs
// on one thread of this layer that owns the settings objects and their change
// signals. A setting whose schema or key is not installed reads as none and
// is not watched. (window_style.h holds the look the capture windows read.)
namespace qx::platform {

enum class DesktopSetting {
    ColorScheme, // org.gnome.desktop.interface color-scheme: "default", "prefer-dark", "prefer-light"
    EnableAnimations, // org.gnome.desktop.interface enable-animations (bool)
    HighContrast, // org.gnome.desktop.a11y.interface high-contrast (bool)
    ShowHiddenFiles, // GTK 3's file chooser: org.gtk.Settings.FileChooser show-hidden (bool)
    ShowHiddenFilesGtk4, // GTK 4's, which GNOME Files reads: org.gtk.gtk4.Settings.FileChooser show-hidden
    NemoShowHiddenFiles, // org.nemo.preferences show-hidden-files (bool)
    CajaShowHiddenFiles, // org.mate.caja.preferences show-hidden-files (bool)
    ScreenshotUiKeys, // org.gnome.shell.keybindings show-screenshot-ui (list of key texts)
    MediaKeysScreenshot, // org.gnome.settings-daemon.plugins.media-keys screenshot (older desktops)
};

// Whether the switches use the registry stand-in (QX_PLATFORM_ROOT is set)
// rather than these settings.
bool desktopSettingsStandIn();

std::optional<std::string> readDesktopString(DesktopSetting setting);
std::optional<bool> readDesktopBool(DesktopSetting setting);

// Writes the value and waits until the settings store has committed it.
// fileNotFound when the schema or key is not installed; invalidParameter for
// a value of the wrong type or outside the key's choices; accessDenied when
// the key is not writable; writeFault when the store could not keep the value
// (its database or file could not be written), which then reads as before.
ErrorCode writeDesktopString(DesktopSetting setting, const std::string& value);
ErrorCode writeDesktopBool(DesktopSetting setting, bool value);
// Writes the value to the settings in order, in one step no reader sees half
// done; the first that fails ends it with its error, and those before it
// (`written` of them) keep the value.
ErrorCode writeDesktopBools(const std::vector<DesktopSetting>& settings, bool value, std::size_t* written = nullptr);

// A key binding: a list of key texts, or one text where the key holds one
// (an empty text is no key); written in the key's own form.
std::optional<std::vector<std::string>> readDesktopKeys(DesktopSetting setting);
ErrorCode writeDesktopKeys(DesktopSetting setting, const std::vector<std::string>& keys);

// Changes of a few settings, made by anyone: the descriptor turns readable
// after one changed; takeChange then clears it. A value put back before the
// change is taken (a write that failed and was undone) is no change.
class DesktopSettingsWatch {
public:
    ~DesktopSettingsWatch();
    DesktopSettingsWatch(const DesktopSettingsWatch&) = delete;
    DesktopSettingsWatch& operator=(const DesktopSettingsWatch&) = delete;

    // Watches those of `settings` that are installed; none with fileNotFound
    // when none is, or with the error of a descriptor that cannot be made.
    static std::unique_ptr<DesktopSettingsWatch> open(
        const std::vector<DesktopSetting>& settings, ErrorCode* error = nullptr);
    int descriptor() const;
    // True when a watched setting's value differs from the one it had at the last call.
    bool takeChange();

private:
    DesktopSettingsWatch();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform
