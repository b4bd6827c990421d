#pragma once

// Reading the QR codes of a picture; safe on any thread.

#include <QImage>
#include <QStringList>

namespace qx::capture {

// The text of every QR code found in the picture, in the order found; empty
// when there is none.
QStringList readQrTexts(const QImage& picture);

} // namespace qx::capture
