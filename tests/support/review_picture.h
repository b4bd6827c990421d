#pragma once

// Review pictures a fit run keeps in its desktop's review folder, for a
// person to look at; nothing is kept when the run names no folder.

#include "tests/support/fit_desktop.h"

#include <QImage>
#include <QRect>

#include <string>

namespace qx::testsupport {

// Saves `picture` as NAME.png.
void keepForReview(const FitDesktop& desktop, const QImage& picture, const std::string& name);
// Saves what the screen shows in `area`, in the screen's pixels, as NAME.png.
void keepScreenForReview(const FitDesktop& desktop, const QRect& area, const std::string& name);

} // namespace qx::testsupport
