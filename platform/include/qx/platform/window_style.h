#pragma once

#include <cstdint>
#include <optional>

// The desktop's window styling and look settings. The system materials
// (backdrops), corner preferences and dark title bars are accepted and have no
// effect on this platform: the window manager draws the frame. The look
// settings come from the registry stand-in's Personalize values.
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
// Personalize "EnableTransparency" non-zero; on when the value is missing.
bool transparencyEffects();
// Personalize "AppsUseLightTheme" is 0; none when the value is missing.
std::optional<bool> appsUseDarkTheme();
// The accent as 0xAARRGGBB from "Software\Microsoft\Windows\DWM" "AccentColor"
// (stored as 0xAABBGGRR); none when missing.
std::optional<std::uint32_t> accentColor();
// The mouse hover time in ms; none: the desktop has no such setting.
std::optional<int> mouseHoverTime();
// Whether client-area animations are on; none: the desktop has no such setting.
std::optional<bool> clientAreaAnimations();

} // namespace qx::platform
