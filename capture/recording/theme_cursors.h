#pragma once

#include "capture/recording/cursor_pictures.h"

#include <QByteArray>
#include <QByteArrayView>

#include <string>

// Pointers of the X cursor theme: the server shows an animated theme pointer
// but reports only one of its pictures, so the recording reads the theme's
// file for the rest.
namespace qx::capture::recording {

// The frames of an X cursor file at the nominal size nearest to `size`, with
// their delays; no frames when the file is unusable.
CursorAnimation readXcursorFile(QByteArrayView data, int size);

// The theme's file of the named pointer (XCURSOR_THEME, else "default", and
// the themes it inherits, along XCURSOR_PATH), read whole; empty when none.
QByteArray themeCursorFile(const std::string& name);

// The theme's animation of the pointer whose picture the server shows: only
// when one of the theme's frames is that very picture; else no frames.
CursorAnimation themeAnimation(const platform::cursor::CursorImage& cursor);

} // namespace qx::capture::recording
