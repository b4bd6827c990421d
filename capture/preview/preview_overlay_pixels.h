#pragma once

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <cstdint>

namespace qx::captureplugin::preview {

// The overlay pixel check: every monitor covered with known noise, then one
// plain capture per round with a selection on one monitor, and the screen
// read back: the frozen picture is the noise, the selection shows it as it
// is and the rest dimmed, the overlay covers its monitor exactly, and with
// "--redact" each redaction shows what a copy delivers. 0 when every
// sub-check passed, else 4.
int runOverlayPixels(const QStringList& arguments);

// A rectangle of the desktop in physical pixels as a 32-bit RGB picture;
// null when the display gives none.
QImage grabScreen(const QRect& rect);

// Opaque xorshift32 noise, the same for the same size and index.
QImage noisePicture(QSize size, int index);

struct Difference {
    std::int64_t count = 0;
    QRect bounds; // of the differing pixels; empty when none differ
};

// Pixels of `rect` outside every excluded rectangle where a channel of `a`
// is more than `tolerance` off the same channel of `b` times `factor`.
Difference countDifferences(
    const QImage& a, const QImage& b, const QRect& rect, double factor, int tolerance, const QList<QRect>& excluded);

} // namespace qx::captureplugin::preview
