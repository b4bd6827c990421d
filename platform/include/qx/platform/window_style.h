#pragma once

#include "qx/platform/errors.h"

#include <cstdint>
#include <memory>
#include <optional>

// The desktop's window styling and look settings. The system materials
// (backdrops), corner preferences and dark title bars are accepted and have no
// effect on this platform: the window manager draws the frame. The look
// settings (built in QuilletPlatformDesktop) come from the freedesktop
// portal's appearance settings where a portal runs on the session bus, else
// from GNOME's settings; with the registry stand-in (desktopSettingsStandIn,
// for tests) from its Personalize and DWM values.
namespace qx::platform {

using WindowHandle = std::uintptr_t; // an X window id

enum class Backdrop { None = 1, MainWindow = 2, TransientWindow = 3 };
enum class CornerPreference { DoNotRound = 1, Round = 2, RoundSmall = 3 };

// Whether the system offers backdrop materials behind windows (never here).
bool systemBackdropAvailable();
// Whether the system rounds and borders top-level windows itself (never here).
bool systemRoundsWindows();

void setWindowBackdrop(WindowHandle window, Backdrop backdrop);
void setWindowCornerPreference(WindowHandle window, CornerPreference preference);
void setWindowDarkTitleBar(WindowHandle window, bool dark);
void setDarkMenus(bool dark);

// GNOME's high contrast (org.gnome.desktop.a11y.interface high-contrast);
// with the registry stand-in, its Accessibility\HighContrast "Flags" bit 0.
// Built in QuilletPlatformDesktop.
bool highContrast();
// The colours windows take with high contrast on, as 0xAARRGGBB: the
// desktop's high-contrast style has no colour settings, so these are its two
// schemes, black on white and, when the desktop prefers dark, white on black.
struct HighContrastColors {
    std::uint32_t window;
    std::uint32_t windowText;
    std::uint32_t highlight;
    std::uint32_t highlightText;
    std::uint32_t grayText;
};
HighContrastColors highContrastColors();
// Whether translucent materials may be drawn: the desktop has no such
// setting, so on; with the stand-in, Personalize "EnableTransparency" non-zero
// (on when missing).
bool transparencyEffects();
// Whether the desktop prefers dark: the portal's color-scheme is 1, else
// GNOME's color-scheme is "prefer-dark"; none when neither is there. With the
// stand-in, Personalize "AppsUseLightTheme" is 0 (none when missing).
std::optional<bool> appsUseDarkTheme();
// The accent as 0xAARRGGBB: the portal's accent-color; none when it has
// none. With the stand-in, "Software\Microsoft\Windows\DWM" "AccentColor"
// (stored as 0xAABBGGRR).
std::optional<std::uint32_t> accentColor();
// The mouse hover time in ms; none: the desktop has no such setting.
std::optional<int> mouseHoverTime();
// Whether animations are on: the portal's reduced-motion is not 1, else
// GNOME's enable-animations; none when neither is there, and with the stand-in.
std::optional<bool> clientAreaAnimations();

// Changes of the desktop's look (colour scheme, accent, animations, high
// contrast), made by anyone while it runs, also by a portal that starts
// later: the descriptor turns readable after one; takeChange clears it. Not
// for the registry stand-in, whose keys are watched as keys.
class DesktopLookWatch {
public:
    ~DesktopLookWatch();
    DesktopLookWatch(const DesktopLookWatch&) = delete;
    DesktopLookWatch& operator=(const DesktopLookWatch&) = delete;

    // None with fileNotFound when neither a setting nor a session bus is
    // there to watch, or with the error of a descriptor that cannot be made.
    static std::unique_ptr<DesktopLookWatch> open(ErrorCode* error = nullptr);
    int descriptor() const;
    // True when something changed since the last call.
    bool takeChange();

private:
    DesktopLookWatch();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform
