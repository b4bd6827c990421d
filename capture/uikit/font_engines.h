#pragma once

namespace qx::uikit {

// Lets go of the GUI thread's cached font engines that no text in use holds,
// with their glyphs and the font tables they copied; text loads them again on
// its next draw. Qt has no public call for it: this goes through its private
// font cache, and only with the Qt release it was built against (false, and
// nothing done, with any other).
bool releaseFontEngines();

} // namespace qx::uikit
