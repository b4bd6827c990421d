#pragma once

#include <QImage>

namespace qx::capture {

// Keeps an alpha channel (as premultiplied ARGB32) only for a picture that
// has both a pixel below full alpha and one above zero; every other picture,
// fully opaque or fully clear, becomes RGB32. An empty picture stays empty.
QImage dropOpaqueAlpha(const QImage& picture);

} // namespace qx::capture
