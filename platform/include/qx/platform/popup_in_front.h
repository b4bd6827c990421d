#pragma once

// Whether a pop-up stands in front: the topmost shown window that the
// application's own connection did not make is no window the window manager
// manages, as an open menu is while it holds the keyboard (a program's
// override-redirect menu, the manager's own root menu). A program that holds
// the keyboard for a window the manager manages (a virtual machine's or a
// remote desktop's viewer, a game) has none in front.
namespace qx::platform {

bool popupInFront();

} // namespace qx::platform
