/*
 * Checks the capture's geometry and colour helpers with plain values, without a window. The handle
 * numbers tie the tests together: handleAt finds one, handleCursor gives its cursor and dragRect
 * moves what it stands for.
 */
#include "capture/screen/capture_util.h"

#include <gtest/gtest.h>

using namespace qx::capture;

TEST(CaptureUtil, HexColorText)
{
    EXPECT_EQ(hexColorText(0xFFE53935), QStringLiteral("#E53935"));
    EXPECT_EQ(hexColorText(0x001A2B3C), QStringLiteral("#1A2B3C"));
    EXPECT_EQ(hexColorText(0xFF000102), QStringLiteral("#000102"));
}

TEST(CaptureUtil, HandleAt)
{
    // 0 is a miss, 1 the inside, 2 to 5 left, top, right and bottom, 6 to 9 the corners. With
    // tolerance 4, x = 5 is a miss for an edge at 10.
    const QRect r(10, 10, 100, 50);
    const struct {
        QPoint point;
        int handle;
    } cases[] = {{{8, 8}, 6}, {{109, 30}, 4}, {{60, 35}, 1}, {{200, 200}, 0}, {{60, 9}, 3}, {{60, 59}, 5}, {{9, 59}, 8},
        {{109, 9}, 7}, {{109, 59}, 9}, {{5, 30}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(handleAt(r, c.point, 4), c.handle) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(handleAt(QRect(0, 0, 6, 40), QPoint(2, 20), 4), 2);
    EXPECT_EQ(handleAt(QRect(), QPoint(0, 0), 4), 0);
}

TEST(CaptureUtil, HandleCursor)
{
    EXPECT_EQ(handleCursor(1), Qt::SizeAllCursor);
    EXPECT_EQ(handleCursor(4), Qt::SizeHorCursor);
    EXPECT_EQ(handleCursor(5), Qt::SizeVerCursor);
    EXPECT_EQ(handleCursor(9), Qt::SizeFDiagCursor);
    EXPECT_EQ(handleCursor(8), Qt::SizeBDiagCursor);
    EXPECT_EQ(handleCursor(0), Qt::CrossCursor);
}

TEST(CaptureUtil, DragRect)
{
    const QRect bounds(0, 0, 1000, 1000);
    const QRect r(10, 10, 100, 50);
    // The left edge moves from 10 to 160, past the right end at 110, so the rectangle flips to 110
    // with width 50. Moving by 100 would leave no width, so 1 is kept.
    EXPECT_EQ(dragRect(r, 2, QPoint(150, 0), bounds), QRect(110, 10, 50, 50));
    EXPECT_EQ(dragRect(r, 2, QPoint(100, 0), bounds).width(), 1);
    EXPECT_EQ(dragRect(r, 4, QPoint(5000, 0), bounds).right(), 999);
    EXPECT_EQ(dragRect(QRect(0, 0, 2000, 50), 1, QPoint(5, 5), bounds), QRect(0, 5, 1000, 50));
    EXPECT_EQ(dragRect(r, 0, QPoint(5, 5), bounds), r);
    // A zero size at the far edge of the bounds grows inward.
    EXPECT_EQ(dragRect(QRect(990, 0, 10, 10), 2, QPoint(50, 0), bounds), QRect(999, 0, 1, 10));
}

TEST(CaptureUtil, RectFromPoints)
{
    EXPECT_EQ(rectFromPoints(QPoint(5, 9), QPoint(2, 3)), QRect(2, 3, 4, 7));
    EXPECT_EQ(rectFromPoints(QPoint(1, 1), QPoint(1, 1)), QRect(1, 1, 1, 1));
}
