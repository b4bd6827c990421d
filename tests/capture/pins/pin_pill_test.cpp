// The pin pill: its size for a text and where it goes beside the pin.

#include "capture/pins/pin_pill.h"

#include <gtest/gtest.h>

using namespace qx::capture;

TEST(PinPill, SizeAndShadowFollowTheScale)
{
    // No text means no pill, told by an invalid size.
    EXPECT_FALSE(PinPill::size(QString(), 1.0).isValid());
    const QSize one = PinPill::size(QStringLiteral("已复制全部文字"), 1.0);
    const QSize two = PinPill::size(QStringLiteral("已复制全部文字"), 2.0);
    EXPECT_GT(one.width(), 20);
    EXPECT_GT(two.width(), one.width());
    // 6 pixels times the scale, with a lower limit: 0.25 would give 1.5, yet 3 is expected.
    EXPECT_EQ(PinPill::shadowMargin(1.0), 6);
    EXPECT_EQ(PinPill::shadowMargin(1.5), 9);
    EXPECT_EQ(PinPill::shadowMargin(0.25), 3);
}

TEST(PinPill, PlacementTriesAboveBelowRightLeftThenInside)
{
    const QRect bounds(0, 0, 1000, 800);
    const QSize pill(100, 24);
    struct Case {
        const char* name;
        QRect anchor;
        bool preferBelow;
        QRect avoidA, avoidB;
        // The call passes a border of 2 around the anchor, a gap of 6 outside and an inset of 8
        // inside. Above: x = 300 - 2 = 298, y = 298 - 6 - 24 = 268. Beside the buttons: their area
        // ends at 290 + 30 = 320, plus 6 is 326. To the right of the tall pin: 100 + 200 + 2 + 6 =
        // 308. Inside, clear of B: 40 + 8 = 48.
        QRect expected;
    } cases[] = {
        {"room above", QRect(300, 300, 200, 200), false, {}, {}, QRect(298, 298 - 6 - 24, 100, 24)},
        {"prefer below", QRect(300, 300, 200, 200), true, {}, {}, QRect(298, 502 + 6, 100, 24)},
        {"top edge goes below", QRect(300, 0, 200, 200), false, {}, {}, QRect(298, 208, 100, 24)},
        {"clamped to the right edge", QRect(950, 300, 40, 40), false, {}, {}, QRect(900, 268, 100, 24)},
        {"beside the buttons", QRect(300, 300, 200, 200), false, QRect(290, 260, 30, 30), {}, QRect(326, 268, 100, 24)},
        {"tall pin goes to the right", QRect(100, 0, 200, 800), false, {}, {}, QRect(308, 0, 100, 24)},
        {"full pin: inside, clear of B", QRect(0, 0, 1000, 800), false, {}, QRect(0, 0, 40, 40), QRect(48, 8, 100, 24)},
        {"full pin below: bottom-left inside", QRect(0, 0, 1000, 800), true, {}, {}, QRect(8, 800 - 8 - 24, 100, 24)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinPill::place(c.anchor, 2, pill, bounds, c.preferBelow, 6, 8, c.avoidA, c.avoidB), c.expected)
            << c.name;
    // An empty anchor has no place at all, not even the one inside.
    EXPECT_FALSE(PinPill::place(QRect(), 2, pill, bounds, false, 6, 8, {}, {}));
}
