#pragma once

// Font families named by the system that this platform lacks, mapped to the
// installed families that stand in for them.

namespace qx::platform {

// Registers the substitutions with Qt's font database; safe to call often.
// Needs a QGuiApplication.
void installFontSubstitutes();

} // namespace qx::platform
