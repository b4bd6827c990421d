/*
 * Checks ContentMap, which tells where a picture holds something to read. One picture carries a
 * shaded background, a framed white window and a single digit. blank() answers whether a rectangle
 * can be passed over, and bounds() narrows a rectangle to the cells that hold content, or gives an
 * empty one.
 */
#include "capture/ocr/content_map.h"

#include "ocr_fixture.h"

#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

TEST(ContentMap, TextIsContentButShadingAndStraightFramesAreNot)
{
    test::ensureApplication();
    QImage picture(800, 600, QImage::Format_RGB888);
    QPainter painter(&picture);
    // Each channel rises by 40 over 600 rows, about one level in 15 rows, far too little between
    // neighbours to look like an edge.
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(30, 60, 100));
    sky.setColorAt(1, QColor(70, 110, 150));
    painter.fillRect(picture.rect(), sky);
    painter.fillRect(QRect(100, 100, 500, 400), Qt::white); // a window
    painter.setPen(QColor(90, 90, 90));
    painter.drawRect(QRect(100, 100, 500, 400));
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(130, 130, 300, 30), Qt::AlignLeft | Qt::AlignVCenter, "1");
    painter.end();

    const ContentMap map(picture);
    EXPECT_FALSE(map.blank(QRect(120, 120, 40, 40))); // a lone digit
    EXPECT_FALSE(map.blank(picture.rect()));
    EXPECT_TRUE(map.blank(QRect(0, 0, 800, 90))); // the shaded background
    // Crosses the frame's left side at x 100 and starts well below the digit.
    EXPECT_TRUE(map.blank(QRect(90, 200, 500, 250))); // the window's frame and its blank inside
    EXPECT_TRUE(map.blank(QRect(2000, 0, 10, 10))); // outside

    // Bounds: the whole cells of 8 pixels about the digit's ink, within the rectangle asked.
    const QRect inside(112, 112, 480, 380);
    QRect ink;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (qGray(picture.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    const QRect digit = map.bounds(inside);
    EXPECT_TRUE(digit.contains(ink));
    EXPECT_EQ(digit.x() % 8, 0);
    EXPECT_EQ(digit.y() % 8, 0);
    // Rounding out to whole cells adds at most 7 pixels at each end, 14 in all.
    EXPECT_LE(digit.width(), ink.width() + 16);
    EXPECT_LE(digit.height(), ink.height() + 16);
    // Asks up to the middle of the ink, so the result must end before that of the whole digit.
    const QRect leftHalf = map.bounds(QRect(inside.topLeft(), QPoint(ink.center().x(), inside.bottom())));
    EXPECT_FALSE(leftHalf.isEmpty());
    EXPECT_LT(leftHalf.right(), digit.right());
    EXPECT_EQ(map.bounds(QRect(0, 0, 800, 90)), QRect());
}

} // namespace
} // namespace qx::capture::ocr
