// The editor's view arithmetic: fit, pan limits, the pin-mode window and
// what Enter does for each kind of session.
#include "capture/pins/editor_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qx::capture::editorview {
namespace {

TEST(EditorView, FitZoomFollowsTheView)
{
    struct Case {
        QSize picture, view;
        double fit;
    } cases[] = {
        {{4000, 100}, {1000, 544}, 0.25}, // not below a quarter: the whole picture shows
        {{5000, 100}, {1000, 544}, 1.0}, // a sliver: fills the shorter way at most 100 %
        {{100, 6000}, {1000, 544}, 1.0}, {{2000, 1088}, {1000, 544}, 0.5},
        {{300, 200}, {1000, 544}, 1.0}, // small pictures stay at 100 %
        {{0, 0}, {1000, 544}, 1.0}, {{300, 200}, {0, 0}, 1.0},
        {{100000, 100000}, {1000, 544}, 0.1}, // never below the smallest zoom
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(fitZoomFor(c.picture, c.view), c.fit) << c.picture.width() << "x" << c.picture.height();
}

TEST(EditorView, ZoomIsClampedAndFiniteAlways)
{
    EXPECT_DOUBLE_EQ(clampZoom(0.01), 0.1);
    EXPECT_DOUBLE_EQ(clampZoom(20), 8.0);
    EXPECT_DOUBLE_EQ(clampZoom(std::nan("")), 1.0);
    EXPECT_DOUBLE_EQ(clampZoom(INFINITY), 1.0);
    EXPECT_EQ(zoomedSize(QSize(3, 3), 0.1), QSize(1, 1));
}

TEST(EditorView, PanCentresSmallContentAndKeepsLargeContentCovering)
{
    EXPECT_EQ(clampPan(QPoint(50, -70), QSize(300, 200), QSize(1000, 544)), QPoint(350, 172));
    EXPECT_EQ(clampPan(QPoint(50, -70), QSize(2000, 1000), QSize(1000, 544)), QPoint(0, -70));
    EXPECT_EQ(clampPan(QPoint(-5000, -5000), QSize(2000, 1000), QSize(1000, 544)), QPoint(-1000, -456));
}

TEST(EditorView, DevicePointsMapToPicturePixelsByFloor)
{
    EXPECT_EQ(toImagePoint(QPoint(10, 10), QPoint(-20, 0), 2.0), QPoint(15, 5));
    EXPECT_EQ(toImagePoint(QPoint(-1, 0), QPoint(0, 0), 2.0), QPoint(-1, 0));
    EXPECT_EQ(toImagePoint(QPoint(7, 7), QPoint(0, 0), 0), QPoint(7, 7));
    EXPECT_EQ(visibleRect(QPoint(-100, -50), 2.0, QSize(400, 200)), QRectF(50, 25, 200, 100));
}

// Logical sizes are whole device pixels at every scale.
TEST(EditorView, PinWindowSizesAreWholeDevicePixels)
{
    const QRect area(0, 0, 2400, 1500);
    struct Case {
        double dpr;
        int unit;
    } cases[] = {{1.0, 1}, {1.25, 4}, {1.5, 2}, {2.0, 1}};
    for (const Case& c : cases) {
        const PinWindowGeometry g = pinWindowGeometry(QRect(600, 500, 733, 411), c.dpr, pinBand, 0, area);
        EXPECT_EQ(g.size.width() % c.unit, 0) << c.dpr;
        EXPECT_EQ(g.size.height() % c.unit, 0) << c.dpr;
        const int m = deviceMargin(c.dpr);
        EXPECT_GE(std::lround(g.size.width() * c.dpr), 733 + 2 * m) << c.dpr;
        EXPECT_GE(std::lround((g.size.height() - pinBand) * c.dpr), 411 + m) << c.dpr;
    }
}

TEST(EditorView, PinBandGoesWhereThereIsRoom)
{
    const QRect area(0, 0, 1920, 1040);
    struct Case {
        QRect pin;
        bool below;
    } cases[] = {
        {{480, 346, 1200, 560}, false}, {{480, 8, 900, 420}, true}, // near the top
        {{480, 900, 300, 130}, false}, // near the bottom
        {{480, 0, 300, 1040}, true}, // as tall as the screen, at its top
        {{480, 60, 300, 1000}, false}, // fits neither way: the side with more room
    };
    for (const Case& c : cases)
        EXPECT_EQ(pinWindowGeometry(c.pin, 1.0, pinBand, 0, area).below, c.below) << c.pin.y();
}

// A window wider than a narrow pin keeps the picture on the pin and the window on the screen.
TEST(EditorView, NarrowPinAtTheEdgeKeepsItsPictureInPlace)
{
    const QRect area(0, 0, 1920, 1040);
    const QRect pin(8, 346, 300, 200);
    const PinWindowGeometry g = pinWindowGeometry(pin, 1.0, pinBand, 640, area);
    EXPECT_EQ(g.size.width(), 640);
    const int windowX = pin.x() - g.pictureOffsetX;
    EXPECT_GE(windowX, area.left() - 1);
    const QRect viewport = pinViewport(g.size, pin.size(), pinBand, g.pictureOffsetX, 1, g.below);
    EXPECT_EQ(windowX + viewport.x(), pin.x());
    EXPECT_EQ(viewport.size(), pin.size());
}

TEST(EditorView, EnterOutcomeTable)
{
    struct Case {
        EditOrigin origin;
        bool modified, there;
        EnterExit exit;
        bool remember;
    } cases[] = {
        {EditOrigin::Entry, false, true, EnterExit::CopyEntry, false},
        {EditOrigin::Entry, true, true, EnterExit::CopyEdited, false},
        {EditOrigin::Entry, false, false, EnterExit::CopyEdited, false},
        {EditOrigin::Pin, true, true, EnterExit::ApplyToPin, true},
        {EditOrigin::Pin, false, true, EnterExit::Nothing, false},
        {EditOrigin::Pin, true, false, EnterExit::CopyEdited, false},
        {EditOrigin::Lent, false, false, EnterExit::ReturnLent, false},
        {EditOrigin::Picture, true, false, EnterExit::CopyEdited, false},
    };
    for (const Case& c : cases) {
        const EnterOutcome outcome = enterOutcome(c.origin, c.modified, c.there);
        EXPECT_EQ(outcome.exit, c.exit) << int(c.origin) << c.modified << c.there;
        EXPECT_EQ(outcome.alsoRemember, c.remember) << int(c.origin) << c.modified << c.there;
    }
}

} // namespace
} // namespace qx::capture::editorview
