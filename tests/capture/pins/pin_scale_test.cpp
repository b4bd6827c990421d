// A pin on a desktop drawn at 144 DPI (the display's Xft.dpi, here through
// QT_FONT_DPI): its frame, shadow and buttons scale by 1.5, its picture does not.

#include "capture/pins/pin_manager.h"
#include "tests/capture/pins/x_window_facts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace qx::capture;

TEST(PinOnAScaledDesktop, FrameAndShadowFollowTheMonitorsScale)
{
    PinManager manager({});
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    PinWindow* pin = manager.pin(picture, QPoint(600, 300), true, {});
    ASSERT_TRUE(pin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->isVisible(); }, 5000));
    EXPECT_EQ(pin->dpi(), 144);
    // Border max(1, round(1.5)) = 2 and shadow round(8 x 1.5) = 12 on every side.
    EXPECT_EQ(pin->pictureRect(), QRect(600, 300, 300, 200));
    EXPECT_EQ(pin->windowRect(), QRect(586, 286, 328, 228));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootGeometryOf(pin->nativeId()) == pin->windowRect(); }, 5000))
        << rootGeometryOf(pin->nativeId()).x() << "," << rootGeometryOf(pin->nativeId()).y() << " "
        << rootGeometryOf(pin->nativeId()).width() << "x" << rootGeometryOf(pin->nativeId()).height();
    // Drawn pixel for pixel: the picture's last pixel, then the 2-pixel frame.
    const auto seen
        = [](QPoint p) { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(p) & 0xffffffu; };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return seen({899, 499}) == (qRgb(0, 128, 128) & 0xffffffu);
        },
        5000))
        << std::hex << seen({899, 499});
    EXPECT_EQ(seen({600, 300}), qRgb(0, 128, 128) & 0xffffffu);
    EXPECT_EQ(seen({900, 499}), qRgb(180, 180, 180) & 0xffffffu);
    EXPECT_EQ(seen({901, 499}), qRgb(180, 180, 180) & 0xffffffu);
    EXPECT_EQ(seen({598, 300}), qRgb(180, 180, 180) & 0xffffffu);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
