/*
 * Paints 3 x 2 pictures in one colour, gives the corner pixel its own, and compares the format
 * dropOpaqueAlpha returns with the one in the table.
 */
#include "capture/stores/picture_alpha.h"

#include <gtest/gtest.h>

using qx::capture::dropOpaqueAlpha;

TEST(PictureAlpha, KeepsAlphaOnlyForPartlyClearPictures)
{
    const struct {
        const char* what;
        QImage::Format format;
        QRgb fill;
        QRgb corner;
        QImage::Format result;
    } cases[] = {
        {"opaque ARGB", QImage::Format_ARGB32, qRgba(1, 2, 3, 255), qRgba(1, 2, 3, 255), QImage::Format_RGB32},
        {"fully clear", QImage::Format_ARGB32, qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0), QImage::Format_RGB32},
        {"partly clear", QImage::Format_ARGB32, qRgba(9, 9, 9, 255), qRgba(0, 0, 0, 0),
            QImage::Format_ARGB32_Premultiplied},
        {"half alpha", QImage::Format_ARGB32, qRgba(9, 9, 9, 128), qRgba(9, 9, 9, 128),
            QImage::Format_ARGB32_Premultiplied},
        {"no alpha channel", QImage::Format_RGB888, qRgb(4, 5, 6), qRgb(4, 5, 6), QImage::Format_RGB32},
    };
    for (const auto& c : cases) {
        QImage picture(3, 2, c.format);
        picture.fill(QColor::fromRgba(c.fill));
        // Just the partly clear row differs here: five opaque pixels and one clear one keep the
        // alpha, while six clear ones lose it like six opaque ones.
        picture.setPixelColor(0, 0, QColor::fromRgba(c.corner));
        EXPECT_EQ(dropOpaqueAlpha(picture).format(), c.result) << c.what;
    }
    // An empty picture stays null instead of gaining a format.
    EXPECT_TRUE(dropOpaqueAlpha(QImage()).isNull());
}
