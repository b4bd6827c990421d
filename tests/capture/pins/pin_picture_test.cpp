/*
 * Feeds tables of inputs to two helpers that need no open pin window. One lays a see-through
 * picture on a dark or a white backdrop chosen by the picture's colours; the other turns a
 * setting's text into an action number.
 */
#include "capture/pins/pin_window.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace qx::capture;

TEST(PinPicture, FlattenOnContrastPicksABackdropByTheColours)
{
    // The logo covers 16 to 47 in both directions, so pixel (0, 0) shows the backdrop and (32, 32)
    // the logo. A transparent colour paints nothing and leaves the picture fully clear.
    const auto logo = [](QColor colour) {
        QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter(&picture).fillRect(16, 16, 32, 32, colour);
        return picture;
    };
    const struct {
        const char* what;
        QImage picture;
        QRgb corner; // what the clear corner becomes
        QRgb centre;
    } cases[] = {
        {"light grey logo", logo(QColor(220, 220, 220)), qRgb(32, 32, 32), qRgb(220, 220, 220)},
        {"black logo", logo(Qt::black), qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {"fully clear", logo(Qt::transparent), qRgb(255, 255, 255), qRgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        const QImage flat = flattenOnContrast(c.picture);
        EXPECT_EQ(flat.format(), QImage::Format_RGB32) << c.what;
        EXPECT_EQ(flat.pixel(0, 0), c.corner) << c.what;
        EXPECT_EQ(flat.pixel(32, 32), c.centre) << c.what;
    }
    QImage opaque(8, 8, QImage::Format_RGB32);
    opaque.fill(Qt::red);
    EXPECT_EQ(flattenOnContrast(opaque), opaque);
    EXPECT_TRUE(flattenOnContrast(QImage()).isNull());
}

TEST(PinPicture, DoubleClickActionFromItsSettingText)
{
    const struct {
        const char* text;
        int action;
    } cases[] = {{"close", 1}, {"collapse", 2}, {"none", 3}, {"reset", 0}, {"", 0}, {"Close", 0}, {"zoom", 0}};
    // The match is exact: "Close" with a capital, an unknown word and an empty text give 0, just
    // as "reset" does.
    for (const auto& c : cases)
        EXPECT_EQ(pinDoubleClickAction(QString::fromLatin1(c.text)), c.action) << c.text;
}
