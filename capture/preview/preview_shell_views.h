#pragma once

#include <QtCore/QStringList>
#include <QtGui/QImage>

namespace qx::captureplugin::preview {

// The shell pop-up checks. On X11 the desktop shell's Start menu is a search
// menu of another client that holds the keyboard and the pointer, and Task
// View a full-screen view of that kind; the checks open them themselves.
// "--start-search": the capture comes to the front over the menu with words
// typed, the menu closes, and bringToFront does the same for a window.
int runStartSearch(const QStringList& arguments);
// "--task-view": the capture comes to the front over the view while the
// hotkey's Ctrl is still held, closes it only once Ctrl is up, and freezes it
// as it was. 0 when every sub-check passed, else 4.
int runTaskView(const QStringList& arguments);

// The share of pixels whose largest channel difference exceeds 24; 1 for
// pictures of different sizes or an empty one.
double pictureDifference(const QImage& a, const QImage& b);

} // namespace qx::captureplugin::preview
