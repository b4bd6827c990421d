#pragma once

// Whether another client holds the keyboard: an open menu or a panel pop-up
// grabs it (and mostly the pointer too) until it closes.
namespace qx::platform {

// Another client holds an active keyboard grab. Found by trying a grab on the
// root window, which is released at once.
bool keyboardGrabbedElsewhere();

} // namespace qx::platform
