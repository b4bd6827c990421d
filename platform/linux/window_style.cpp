/*
 * Linux has no styling to offer here: both queries answer false, and the setters accept their
 * arguments and do nothing.
 */
#include "qx/platform/window_style.h"

namespace qx::platform {

bool systemBackdropAvailable()
{
    return false;
}

bool systemRoundsWindows()
{
    return false;
}

void setWindowBackdrop(WindowHandle, Backdrop)
{
}

void setWindowCornerPreference(WindowHandle, CornerPreference)
{
}

void setWindowDarkTitleBar(WindowHandle, bool)
{
}

void setDarkMenus(bool)
{
}

} // namespace qx::platform
