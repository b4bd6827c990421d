/*
 * Checks the arithmetic of a screen selection, and of what is placed around it, on plain
 * rectangles and points. The cases run from dragging, locked ratios and keyboard steps through
 * recalled and hovered rectangles to labels, toolbars, panels and scaling. Many results rest on
 * how QRect counts: right() is x + width - 1, and x + width is the first column past the
 * rectangle. Empty rectangles, zero scales and oversized input are mixed in with ordinary values.
 * The tests share no state, so their order does not matter.
 */
#include "capture/util/capture_geometry.h"

#include <gtest/gtest.h>

using namespace qx::capture;
using H = SelectionHandle;

TEST(Handles, HandleUnderThePoint)
{
    // The last column is 109 and the last row 59. With a margin of 4, (8, 8) is two pixels outside
    // both edges and still takes the corner, while (5, 30) is five pixels from the left edge and
    // takes nothing.
    const QRect r(10, 10, 100, 50);
    const struct {
        QPoint point;
        H handle;
    } cases[] = {{{8, 8}, H::TopLeft}, {{109, 30}, H::Right}, {{60, 35}, H::Inside}, {{200, 200}, H::None},
        {{60, 9}, H::Top}, {{60, 59}, H::Bottom}, {{9, 59}, H::BottomLeft}, {{109, 9}, H::TopRight},
        {{109, 59}, H::BottomRight}, {{5, 30}, H::None}};
    for (const auto& c : cases)
        EXPECT_EQ(handleAt(r, c.point, 4), c.handle) << c.point.x() << "," << c.point.y();
    // Narrower than twice the margin: the left edge wins a tie.
    EXPECT_EQ(handleAt(QRect(0, 0, 6, 40), QPoint(2, 20), 4), H::Left);
    EXPECT_EQ(handleAt(QRect(), QPoint(0, 0), 4), H::None);
    EXPECT_EQ(handleCursor(H::Inside), Qt::SizeAllCursor);
    EXPECT_EQ(handleCursor(H::Right), Qt::SizeHorCursor);
    EXPECT_EQ(handleCursor(H::Bottom), Qt::SizeVerCursor);
    EXPECT_EQ(handleCursor(H::BottomRight), Qt::SizeFDiagCursor);
    EXPECT_EQ(handleCursor(H::BottomLeft), Qt::SizeBDiagCursor);
    EXPECT_EQ(handleCursor(H::None), Qt::CrossCursor);
}

TEST(Resizing, DragFlipsClampsAndKeepsOnePixel)
{
    const QRect bounds(0, 0, 1000, 1000);
    const QRect r(10, 10, 100, 50);
    // The left edge moves from 10 to 160, past the fixed edge at 110, so the result spans the 50
    // columns 110 to 159. Moved by 100 it lands on 110 itself, and one pixel is kept.
    EXPECT_EQ(dragRect(r, H::Left, QPoint(150, 0), bounds), QRect(110, 10, 50, 50));
    EXPECT_EQ(dragRect(r, H::Left, QPoint(100, 0), bounds).width(), 1);
    EXPECT_EQ(dragRect(r, H::Right, QPoint(5000, 0), bounds).right(), 999);
    EXPECT_EQ(dragRect(QRect(0, 0, 2000, 50), H::Inside, QPoint(5, 5), bounds), QRect(0, 5, 1000, 50));
    EXPECT_EQ(dragRect(r, H::None, QPoint(5, 5), bounds), r);
    // Flipped, it would span 1000 to 1039, wholly outside the bounds, so it comes back as their
    // last column.
    EXPECT_EQ(dragRect(QRect(990, 0, 10, 10), H::Left, QPoint(50, 0), bounds), QRect(999, 0, 1, 10));
    EXPECT_EQ(dragRect(r, H::BottomRight, QPoint(10, 20), bounds), QRect(10, 10, 110, 70));
}

TEST(Resizing, LockedRatio)
{
    const QSize ratio(16, 9);
    // The width leads here: 300 * 9 / 16 is 168.75, rounded to 169. A limit beats the lead: with
    // 100 rows at most, the width becomes 177.8, rounded to 178.
    EXPECT_EQ(fitAspect(QSize(300, 100), ratio, 1, QSize(10000, 10000)), QSize(300, 169));
    EXPECT_EQ(fitAspect(QSize(300, 100), ratio, 1, QSize(200, 1000)), QSize(200, 113));
    EXPECT_EQ(fitAspect(QSize(300, 100), ratio, 1, QSize(1000, 100)), QSize(178, 100));
    EXPECT_EQ(fitAspect(QSize(0, 0), QSize(), 1, QSize(0, 0)), QSize(1, 1));
    EXPECT_EQ(aspectLead(QSize(100, 300), QSize(1, 1)), 2);
    EXPECT_EQ(aspectLead(QSize(300, 100), QSize(1, 1)), 1);

    const QRect bounds(0, 0, 1000, 1000);
    const QRect start(100, 100, 100, 100);
    // A corner drag keeps the opposite corner and the ratio.
    EXPECT_EQ(
        keepAspect(QRect(100, 100, 200, 150), start, H::BottomRight, QSize(1, 1), bounds), QRect(100, 100, 200, 200));
    // The right edge of the start, at 200, stays put. The larger side, 150, sets both, and 200 -
    // 150 gives x 50.
    EXPECT_EQ(keepAspect(QRect(50, 100, 150, 40), start, H::BottomLeft, QSize(1, 1), bounds), QRect(50, 100, 150, 150));
    // Dragged past the anchor, the rectangle grows the other way from it.
    EXPECT_EQ(keepAspect(QRect(200, 100, 30, 40), start, H::BottomLeft, QSize(1, 1), bounds), QRect(200, 100, 40, 40));
    // An edge drag centres the other axis on the start.
    EXPECT_EQ(keepAspect(QRect(100, 100, 200, 100), start, H::Right, QSize(1, 1), bounds), QRect(100, 50, 200, 200));
    EXPECT_EQ(keepAspect(QRect(1, 2, 3, 4), start, H::Inside, QSize(1, 1), bounds), QRect(1, 2, 3, 4));
    EXPECT_EQ(keepAspect(QRect(1, 2, 3, 4), start, H::Right, QSize(), bounds), QRect(1, 2, 3, 4));

    // Drawn from (100, 100) up-left to (50, 50): the anchor pixel stays inside.
    const QRect drawn = rectFromPointsAspect(QPoint(100, 100), QPoint(50, 50), QSize(1, 1), bounds);
    EXPECT_EQ(drawn.width(), drawn.height());
    EXPECT_EQ(drawn.bottomRight(), QPoint(100, 100));
    // Both points belong to the rectangle: columns 2 to 5 are four and rows 3 to 9 are seven, so
    // two equal points still give one pixel.
    EXPECT_EQ(rectFromPoints(QPoint(5, 9), QPoint(2, 3)), QRect(2, 3, 4, 7));
    EXPECT_EQ(rectFromPoints(QPoint(1, 1), QPoint(1, 1)), QRect(1, 1, 1, 1));
    EXPECT_EQ(anchoredRect(50, 50, QSize(10, 20), false, false), QRect(40, 30, 10, 20));
}

TEST(Resizing, ExtendAndKeyboardSteps)
{
    const QRect bounds(0, 0, 1000, 1000);
    const QRect r(100, 100, 100, 100);
    EXPECT_EQ(extendToPoint(r, QPoint(300, 150), QSize(), bounds), QRect(100, 100, 201, 100));
    EXPECT_EQ(extendToPoint(r, QPoint(50, 50), QSize(), bounds), QRect(50, 50, 150, 150));
    EXPECT_EQ(extendToPoint(r, QPoint(150, 150), QSize(), bounds), r);
    EXPECT_EQ(nudgeRect(r, 5, -3, false, bounds), QRect(105, 97, 100, 100));
    // With the flag true the steps change the size and leave the top-left corner in place. The
    // width stops at the bounds, 1000 - 100, and the height, 100 - 500, at one pixel.
    EXPECT_EQ(nudgeRect(r, 2000, -500, true, bounds), QRect(100, 100, 900, 1));
    EXPECT_EQ(nudgeRect(QRect(), 1, 1, false, bounds), QRect());
    EXPECT_EQ(nudgeRect(QRect(990, 0, 10, 10), 5, 0, false, bounds), QRect(990, 0, 10, 10));
    EXPECT_EQ(nudgeRectAspect(r, 10, 0, QSize(2, 1), bounds), QRect(100, 100, 110, 55));
    EXPECT_EQ(nudgeRectAspect(r, 0, 10, QSize(2, 1), bounds), QRect(100, 100, 220, 110));
    EXPECT_EQ(nudgeRectAspect(r, 10, 0, QSize(), bounds), QRect(100, 100, 110, 100));
}

TEST(Resizing, FitSizedAndCentred)
{
    const QRect bounds(0, 0, 100, 100);
    // Moving is enough here: 90 + 20 passes 100, so x falls back to 80 and the size is kept. The
    // next rectangle is wider than the bounds and has to be cut.
    EXPECT_EQ(fitRect(QRect(90, -5, 20, 20), bounds), QRect(80, 0, 20, 20));
    EXPECT_EQ(fitRect(QRect(10, 10, 500, 20), bounds), QRect(0, 10, 100, 20));
    EXPECT_EQ(resizedFitted(QRect(90, 90, 5, 5), QSize(30, 0), bounds), QRect(70, 90, 30, 1));
    EXPECT_EQ(rectCenteredOn(QPoint(50, 50), QSize(11, 10), bounds), QRect(45, 45, 11, 10));
    EXPECT_EQ(rectCenteredOn(QPoint(0, 0), QSize(20, 20), bounds), QRect(0, 0, 20, 20));
}

TEST(Recall, SelectionOnTheScreenHoldingMore)
{
    const QList<QRect> screens{QRect(0, 0, 1000, 800), QRect(1000, 0, 1000, 800)};
    // 100 columns lie on the first screen and 200 on the second, so the second wins. The result is
    // relative to that screen, where x 1000 reads 0.
    const RecalledSelection more = selectionOnScreen(QRect(900, 100, 300, 100), screens);
    EXPECT_TRUE(more.valid);
    EXPECT_EQ(more.screen, 1);
    EXPECT_EQ(more.rect, QRect(0, 100, 300, 100)); // moved inside and fitted
    EXPECT_EQ(selectionOnScreen(QRect(900, 100, 200, 100), screens).screen, 0); // a tie keeps the first
    EXPECT_FALSE(selectionOnScreen(QRect(5000, 0, 10, 10), screens).valid);
    EXPECT_FALSE(selectionOnScreen(QRect(), screens).valid);
}

TEST(Hover, CandidatesSmallestFirst)
{
    const QRect screen(0, 0, 1000, 800);
    const QList<QRect> windows{QRect(100, 100, 300, 200), QRect(50, 50, 600, 600), QRect(0, 0, 1000, 800)};
    const auto children = [](int index) {
        if (index != 0)
            return QList<QRect>();
        // Children are clipped to their window, whose last row is 299: the one of 10 by 250 keeps
        // 180 rows, an area of 1800, and comes first. The two with an area of 2500 follow in the
        // order given here.
        return QList<QRect>{QRect(100, 100, 300, 200), QRect(110, 110, 50, 50), QRect(120, 120, 10, 250),
            QRect(120, 120, 250, 10), QRect(105, 105, 100, 100)};
    };
    int window = -2;
    const QList<QRect> list = hoverCandidates(windows, children, QPoint(125, 125), screen, &window);
    EXPECT_EQ(window, 0);
    // Equal areas keep the children's order; the clipped child equal to the window is left out.
    const QList<QRect> expected{QRect(120, 120, 10, 180), QRect(110, 110, 50, 50), QRect(120, 120, 250, 10),
        QRect(105, 105, 100, 100), QRect(100, 100, 300, 200), screen};
    EXPECT_EQ(list, expected);
    // The window filling the screen is not listed twice; the desktop gives the screen alone.
    EXPECT_EQ(hoverCandidates({screen}, {}, QPoint(5, 5), screen), QList<QRect>{screen});
    // A point off the screen gives an empty list, and the index is set to -1 instead of keeping
    // the 0 from the first call.
    EXPECT_EQ(hoverCandidates(windows, children, QPoint(2000, 5), screen, &window), QList<QRect>());
    EXPECT_EQ(window, -1);
    EXPECT_EQ(hoverCandidates({}, {}, QPoint(5, 5), screen), QList<QRect>{screen});
}

TEST(Placement, MagnifierLabelAndToolbar)
{
    const QRect area(0, 0, 1920, 1080);
    // The magnifier goes below and right of the point, at 100 + 20 + 1. Near the bottom-right
    // corner there is no room, so it flips on both axes, to 1900 - 20 - 120 and 1070 - 20 - 120.
    EXPECT_EQ(magnifierPosition(QPoint(100, 100), QSize(120, 120), area, 20), QPoint(121, 121));
    EXPECT_EQ(magnifierPosition(QPoint(1900, 1070), QSize(120, 120), area, 20), QPoint(1760, 930));

    const QRect sel(100, 100, 400, 300);
    EXPECT_EQ(sizeLabelPosition(sel, QSize(80, 20), area, 6, QRect()), QPoint(100, 74));
    EXPECT_EQ(sizeLabelPosition(QRect(100, 0, 400, 300), QSize(80, 20), area, 6, QRect()), QPoint(100, 306));
    // Nothing fits around a selection filling the area: inside at its top-left.
    EXPECT_EQ(sizeLabelPosition(area, QSize(80, 20), area, 6, QRect()), QPoint(0, 6));

    // Side 0 is below, 1 above and 2 inside. Below, the right edges line up: 500 - 300 gives x
    // 200.
    EXPECT_EQ(toolbarPosition(sel, QSize(300, 40), area, 8).side, 0);
    EXPECT_EQ(toolbarPosition(sel, QSize(300, 40), area, 8).position, QPoint(200, 408));
    EXPECT_EQ(toolbarPosition(QRect(100, 100, 400, 970), QSize(300, 40), area, 8).side, 1);
    const ToolbarPlacement inside = toolbarPosition(area, QSize(300, 40), area, 8);
    EXPECT_EQ(inside.side, 2);
    EXPECT_EQ(inside.position, QPoint(1620, 1032));
}

TEST(Placement, PanelsAndEdgeStrips)
{
    const QRect screen(0, 0, 1920, 1080);
    EXPECT_EQ(placeBeside(QRect(100, 100, 400, 300), QSize(200, 100), screen, 12), QPoint(512, 100));
    EXPECT_EQ(placeBeside(QRect(1500, 100, 400, 300), QSize(200, 100), screen, 12), QPoint(1288, 100));
    EXPECT_EQ(placeBeside(screen, QSize(200, 100), screen, 12), QPoint(860, 490));
    EXPECT_EQ(placeBesideAligned(QRect(100, 100, 400, 300), QSize(200, 50), screen, 8), QPoint(300, 408));
    EXPECT_EQ(placeBesideAligned(QRect(100, 0, 400, 1080), QSize(200, 50), screen, 8), QPoint(300, 8));

    // The strips lie just outside the region and are one pixel thick here. The top one would run
    // from column -1 to 200, and losing the column off the screen leaves 201.
    const EdgeStrips strips = edgeRects(QRect(0, 100, 200, 100), screen, 0);
    EXPECT_EQ(strips.top, QRect(0, 99, 201, 1));
    EXPECT_EQ(strips.bottom, QRect(0, 200, 201, 1));
    EXPECT_EQ(strips.left, QRect(0, 100, 1, 100)); // over the region's first column
    EXPECT_EQ(strips.right, QRect(200, 100, 1, 100));
    EXPECT_TRUE(edgeRects(QRect(), screen, 4).top.isNull());
}

TEST(PictureZoom, FitZoomAndScaledSize)
{
    // The picture gets at most nine tenths of the area: 0.9 * 1920 / 4000 is 0.432. A small
    // picture is not enlarged, and the scale does not fall below 0.01.
    EXPECT_DOUBLE_EQ(fitScale(QSize(4000, 1000), QSize(1920, 1080)), 0.432);
    EXPECT_DOUBLE_EQ(fitScale(QSize(), QSize(1920, 1080)), 1.0);
    EXPECT_DOUBLE_EQ(fitScale(QSize(100, 100), QSize(1920, 1080)), 1.0);
    EXPECT_DOUBLE_EQ(fitScale(QSize(1000000, 10), QSize(1920, 1080)), 0.01);
    // The picture point under (150, 150) stays there: it was 50 pixels from the corner and is 100
    // from it at twice the scale, so the corner moves to 50.
    EXPECT_EQ(
        zoomAbout(QPoint(100, 100), QSize(200, 100), 2.0, QPoint(150, 150), QRect(0, 0, 1920, 1080)), QPoint(50, 50));
    EXPECT_EQ(
        zoomAbout(QPoint(100, 100), QSize(200, 100), 0, QPoint(150, 150), QRect(0, 0, 1920, 1080)), QPoint(100, 100));
    EXPECT_EQ(zoomAbout(QPoint(1800, 100), QSize(200, 100), 1.0, QPoint(1800, 150), QRect(0, 0, 1920, 1080)),
        QPoint(1720, 100));
    EXPECT_EQ(zoomPoint(QPoint(10, 10), QPoint(0, 0), 1.0, 2.0), QPoint(20, 20));
    EXPECT_EQ(zoomPoint(QPoint(10, 10), QPoint(0, 0), 0, 2.0), QPoint(10, 10));
    EXPECT_EQ(scaledSize(QSize(100, 50), 1.0 + 1e-12), QSize(100, 50));
    EXPECT_EQ(scaledSize(QSize(100, 1), 0.25), QSize(25, 1));
}

TEST(DevicePixels, RoundingAndSnapping)
{
    EXPECT_EQ(roundScaled(10.5, 1.5), 16);
    EXPECT_EQ(roundScaled(-0.5, 1.0), 0);
    EXPECT_EQ(snappedLength(1001, 1.5), 1001);
    EXPECT_EQ(snappedLength(1000, 1.25), 1000);
    // At 1.5, 666 logical pixels cover 999 device pixels and 667 cover 1000.5, rounded to 1001. A
    // length of 1000 cannot be met, so it becomes 1001.
    EXPECT_EQ(snappedLength(1000, 1.5), 1001);
    EXPECT_EQ(snappedLength(0, 1.5), 0);
    EXPECT_EQ(snappedSize(QSize(1000, 1001), 1.5), QSize(1001, 1001));
    // 1707 * 1.5 is 2560.5, so the scale is adjusted until the length comes to exactly 2561 device
    // pixels.
    EXPECT_DOUBLE_EQ(snapScale(1707, 1.5), 2561.0 / 1707);
    EXPECT_DOUBLE_EQ(snapScale(0.5, 1.5), 1.5);
    EXPECT_DOUBLE_EQ(snapScale(10, 0), 1.0);
}

TEST(CaptureGeometry, PlaceOffRegionTakesTheRegionsScreenThenTheNearestOther)
{
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1920, 1080), far(-3840, 0, 1920, 1080);
    const QSize panel(640, 56);
    struct Case {
        const char* name;
        QRect region;
        std::vector<QRect> areas;
        std::optional<QPoint> at;
    };
    // Beside the region the gap is 12: 100 + 400 + 12 is 512. On another screen the panel sits 12
    // inside the edge facing the region, at 1920 + 12 or 1920 - 12 - 640. In the second case the
    // farther screen is listed first, so distance decides and not order.
    const Case cases[] = {
        {"beside on its own screen", QRect(100, 100, 400, 300), {left, right}, QPoint(512, 100)},
        {"the whole screen: the nearest other screen, beside its edge", left, {left, far, right}, QPoint(1932, 0)},
        {"the whole screen: the next screen, beside its edge", right, {right, left}, QPoint(1268, 0)},
        {"the whole screen, no other screen", left, {left}, std::nullopt},
        {"the other screen too small", left, {left, QRect(1920, 0, 320, 240)}, std::nullopt},
        {"no screen", left, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeOffRegion(c.region, panel, c.areas, 12), c.at) << c.name;
}
