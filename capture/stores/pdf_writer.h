#pragma once

// One picture as a PDF 1.4 file: tiles of at most 16000 x 16000 pixels, one
// page each, every tile one RGB image deflated with the PNG "Up" predictor,
// 96 pixels per inch, transparency composited over white. Streams row by row.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>

namespace qx::capture {

inline constexpr int pdfTileSide = 16000;

bool writePdf(const QImage& picture, const QString& path);

// RGB of count pixels of row y from x, over white, into out (3 x count bytes).
void pdfRgbRow(const QImage& picture, int x, int y, int count, std::uint8_t* out);

QByteArray pdfDate(const QDateTime& time);
QByteArray pdfNumber(double value);

} // namespace qx::capture
