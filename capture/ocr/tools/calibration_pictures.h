#pragma once

#include <QImage>

#include <vector>

// Pictures the install step runs the reading model over to learn the range
// of every convolution's values: text as programs draw it, in Chinese
// and Latin letters, digits and marks, several typefaces and sizes, dark on
// light and light on dark. The same pictures every time (a fixed seed).
// Needs a QGuiApplication, for the fonts.
namespace qx::capture::ocr::calibration {

// Lines of text, each cut with room around it as a read cuts its lines.
std::vector<QImage> lines();

} // namespace qx::capture::ocr::calibration
