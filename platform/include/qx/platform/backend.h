#pragma once

// The back end of the areas that need a display: windows and the window list,
// screens, input, hotkeys and grabs, grabbing pictures, surfaces, window
// shapes and stacking, the clipboard's change count and the accessibility
// tree (QuilletPlatformX11, QuilletPlatformGui, QuilletPlatformAutomation).
//
// The X server DISPLAY names serves them, unless QX_PLATFORM_BACKEND=null,
// read once at the first question, chooses the Null back end: the platform
// layer's own test double for tests that run under Qt's offscreen platform,
// a desktop without any display. None of these areas connects to an X server
// then, whatever DISPLAY says; each answers as it does when no display
// answers (no windows, no idle time, grabs and registrations fail), and the
// clipboard's change count follows the application's own clipboard, so that
// pictures and files put on it are read back as the latest change.
namespace qx::platform {

bool nullBackend();

} // namespace qx::platform
