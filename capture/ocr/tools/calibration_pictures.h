#pragma once

#include <QImage>

#include <vector>

// Pictures the install step runs the recognition models over to learn the
// range of every convolution's values: text as programs draw it, in Chinese
// and Latin letters, digits and marks, several typefaces and sizes, dark on
// light and light on dark. The same pictures every time (a fixed seed).
// Needs a QGuiApplication, for the fonts.
namespace qx::capture::ocr::calibration {

// Screens of windows, menus, lists, tables, buttons and a terminal, in the
// shapes detection's bands have.
std::vector<QImage> screens();
// Lines of text, each cut with room around it as a read cuts its lines.
std::vector<QImage> lines();

} // namespace qx::capture::ocr::calibration
