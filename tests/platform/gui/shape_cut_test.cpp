#include "qx/platform/shape_cut.h"

#include <gtest/gtest.h>

#include <vector>

namespace qx::platform {
namespace {

// A 12 × 8 picture: a bar of half alpha over rows 1–3 (columns 2–9) with a
// gap at column 5, a pixel just below half alpha at (10, 6) and a drawn one
// beside it at the row's end.
QImage fixture(QImage::Format format)
{
    QImage picture(12, 8, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 1; y <= 3; ++y)
        for (int x = 2; x <= 9; ++x)
            if (x != 5)
                picture.setPixel(x, y, qRgba(200, 40, 40, 128));
    picture.setPixel(10, 6, qRgba(200, 40, 40, 127));
    picture.setPixel(11, 6, qRgba(200, 40, 40, 255));
    return picture.convertToFormat(format);
}

TEST(DrawnShape, IsTheSameForEveryPictureFormatWithAlpha)
{
    const std::vector<QRect> expected{QRect(2, 1, 3, 3), QRect(6, 1, 4, 3), QRect(11, 6, 1, 1)};
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
             QImage::Format_RGBA8888, QImage::Format_RGBA8888_Premultiplied, QImage::Format_RGBA64}) {
        SCOPED_TRACE(int(format));
        EXPECT_EQ(drawnShape(fixture(format)), expected);
    }
}

TEST(DrawnShape, AnOpaquePictureIsWholeAndAnEmptyOneHasNoShape)
{
    QImage opaque(5, 4, QImage::Format_RGB32);
    opaque.fill(Qt::white);
    EXPECT_EQ(drawnShape(opaque), std::vector<QRect>{QRect(0, 0, 5, 4)});
    QImage empty(5, 4, QImage::Format_RGBA8888_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_TRUE(drawnShape(empty).empty());
}

} // namespace
} // namespace qx::platform
