/*
 * Drives the laser trail with times passed in by hand, so fading is checked exactly and without
 * waiting. Points are added with a time and a flag that joins them to the one before; their
 * diameter, the outline and the removal of old points then follow from the time asked about. The
 * item tests cover the same trail behind press, move and clear, and the last test loads the types
 * through a QML engine.
 */
#include "capture/presenter/laser_trail.h"
#include "capture/presenter/laser_trail_item.h"
#include "capture/presenter/presenter_qml.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

using namespace qx::capture;

TEST(LaserTrail, ASinglePointShrinksToNothingInItsLife)
{
    LaserTrail trail;
    trail.setWidth(8);
    trail.add(QPointF(10, 10), 1000, false);
    struct Case {
        std::int64_t at;
        double diameter;
    };
    // The diameter falls in a straight line over 600 ms: at 1150 the age is 150, so 8 * (1 - 150 /
    // 600) = 6. One millisecond before the end 8 / 600 is left.
    for (const Case& c : {Case{1000, 8}, Case{1150, 6}, Case{1300, 4}, Case{1599, 8.0 / 600}, Case{1600, 0}})
        EXPECT_NEAR(trail.diameter(trail.points().first(), c.at), c.diameter, 1e-9) << c.at;
    EXPECT_TRUE(trail.showing(1599));
    // Reaches 7 from the point on each side: the radius of 4 and 3 more.
    EXPECT_EQ(trail.bounds(1000), QRectF(3, 3, 14, 14));
    EXPECT_FALSE(trail.showing(1600));
    trail.update(1600, false);
    EXPECT_TRUE(trail.points().isEmpty());
}

TEST(LaserTrail, AHeldPointerKeepsItsHeadWhileTheTailFades)
{
    LaserTrail trail;
    trail.add(QPointF(0, 0), 0, false);
    trail.add(QPointF(50, 0), 100, true);
    trail.add(QPointF(50.5, 0), 300, true); // closer than a pixel: only refreshes the head
    ASSERT_EQ(trail.points().size(), 2);
    EXPECT_EQ(trail.points().last().time, 300);
    // At 700 the first point is past its 600 ms and goes. The head was last refreshed at 300 and
    // would have faded partly, but a held pointer keeps it at full width.
    trail.update(700, true);
    ASSERT_EQ(trail.points().size(), 1) << "the tail faded";
    EXPECT_FALSE(trail.points().first().joined);
    EXPECT_DOUBLE_EQ(trail.diameter(trail.points().first(), 700), trail.width());
}

TEST(LaserTrail, KeepsOnlyTheNewestPoints)
{
    LaserTrail trail;
    for (int i = 0; i < 2000; ++i)
        trail.add(QPointF(i * 2, 0), 0, i > 0);
    ASSERT_EQ(trail.points().size(), LaserTrail::maxPoints);
    // Of 2000 points the last 512 stay, so the first one left is number 1488 at x = 2976. Its
    // predecessor is gone, so it must no longer be joined.
    EXPECT_EQ(trail.points().first().point, QPointF((2000 - 512) * 2, 0));
    EXPECT_FALSE(trail.points().first().joined);
    EXPECT_TRUE(trail.points().last().joined);
}

TEST(LaserTrail, PathJoinsPointsWithTaperedBands)
{
    LaserTrail trail;
    trail.setWidth(10);
    trail.add(QPointF(0, 0), 0, false);
    trail.add(QPointF(100, 0), 300, true);
    // At 300 the older point is half faded, with a radius of 2.5 against 5 at the newer one. In
    // between, the half width is about 2.6 at x = 5 and 4.9 at x = 95, so a point 3 off the line
    // is inside only near the new end.
    const QPainterPath path = trail.path(300);
    EXPECT_TRUE(path.contains(QPointF(50, 0)));
    EXPECT_TRUE(path.contains(QPointF(95, 3)));
    EXPECT_FALSE(path.contains(QPointF(5, 3))) << "the older end is thinner";
}

TEST(LaserTrailItem, PropertiesAndClear)
{
    LaserTrailItem item;
    EXPECT_FALSE(item.isVisible());
    EXPECT_EQ(item.color(), QColor(255, 45, 45));
    int widths = 0;
    QObject::connect(&item, &LaserTrailItem::lineWidthChanged, [&] { ++widths; });
    // 8 is already the width, so no signal comes.
    item.setLineWidth(8.0);
    EXPECT_EQ(widths, 0);
    item.setLineWidth(0);
    EXPECT_EQ(item.lineWidth(), 1.0);
    item.setLineWidth(-3);
    EXPECT_EQ(widths, 2) << "a new value is announced even when it is stored as 1";

    item.press(10, 10);
    EXPECT_TRUE(item.showing());
    EXPECT_TRUE(item.isVisible());
    item.move(30, 10);
    EXPECT_EQ(item.trail().points().size(), 2);
    item.clear();
    EXPECT_FALSE(item.showing());
    item.move(50, 10);
    EXPECT_TRUE(item.trail().points().isEmpty()) << "nothing is added until the next press";
}

TEST(PresenterQml, TypesAreRegisteredWithTheirReasons)
{
    registerPresenterQmlTypes();
    QQmlEngine engine;
    QQmlComponent trail(&engine);
    trail.setData("import Quillet 1.0\nLaserTrail { lineWidth: 12 }", QUrl());
    std::unique_ptr<QObject> made(trail.create());
    ASSERT_TRUE(made) << trail.errorString().toStdString();
    EXPECT_EQ(made->property("lineWidth").toDouble(), 12.0);

    struct Case {
        const char* type;
        const char* reason;
    };
    // These types are registered only for use by name: creating one from QML gives null, and the
    // error text carries the reason.
    for (const Case& c : {Case{"Presenter", "Made by the app"}, Case{"AnnotationModel", "Made by the capture"},
             Case{"PresenterScreen", "Made by the presenter"}}) {
        QQmlComponent component(&engine);
        component.setData(QByteArray("import Quillet 1.0\n") + c.type + " {}", QUrl());
        std::unique_ptr<QObject> none(component.create());
        EXPECT_FALSE(none) << c.type;
        EXPECT_TRUE(component.errorString().contains(QLatin1String(c.reason))) << component.errorString().toStdString();
    }
}
