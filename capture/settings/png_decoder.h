#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace qx::png {

// Decodes the common PNG (8-bit RGB or RGBA, not interlaced; besides IHDR,
// IDAT, pHYs and IEND only colour-space, background, text and time chunks,
// the colour and background ones before the data) with a whole-buffer inflate and row
// reconstruction on this thread, then the pixel conversion in parallel
// bands, into the image libpng yields through Qt's reader: the same pixels,
// colour space, texts and dots per metre. Null when the
// declared size exceeds `pixelCap` or the reader's allocation limit, or
// when the compressed data cannot hold the declared rows; nullopt for any
// other PNG, also a damaged one, which is left to libpng.
std::optional<QImage> decodePlainPng(const QByteArray& bytes, qint64 pixelCap);

} // namespace qx::png
