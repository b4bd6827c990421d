// The kit's shadows under the software renderer, which draws no graphical
// effect: they match the effects' picture under OpenGL, kept beside the test
// (shadows-effects.png, the review picture of ShadowPatch's OpenGL case).
#include "quick_fixture.h"
#include "shadow_scene.h"

#include <QtGui/QColor>
#include <QtGui/QScreen>
#include <QtQuick/QSGRendererInterface>

#include <gtest/gtest.h>

TEST(ShadowPatchSoftware, TheSoftwareRendererDrawsTheShadowsAsOpenGlDrewTheEffects)
{
    const QImage expected(QStringLiteral(QUILLET_SHADOW_REFERENCE));
    ASSERT_FALSE(expected.isNull());
    QuickFixture patches;
    ASSERT_TRUE(patches.load(shadowScene(false), expected.size())) << patches.errors().toStdString();
    ASSERT_EQ(patches.view().rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    const QImage drawn = patches.saveReview(QStringLiteral("shadows-software"));
    EXPECT_TRUE(looksAsExpected(drawn, expected))
        << largestChannelDifference(drawn, expected) << " levels at most, "
        << pixelsDifferingBeyond(drawn, expected, 2) << " pixels past two";

    // The effects themselves draw nothing here: the picture tells them apart.
    QuickFixture effects;
    ASSERT_TRUE(effects.load(shadowScene(true), expected.size())) << effects.errors().toStdString();
    EXPECT_FALSE(looksAsExpected(effects.view().grabWindow(), expected));
}

// A shadow that grows after its first frame stays at its place on the
// screen: nothing of it shows at the window's origin, where the pieces made
// anew would fall without the place of the item they belong to.
TEST(ShadowPatchSoftware, AShadowRemadeAfterItsFirstFrameStaysAtItsPlace)
{
    QuickFixture scene;
    ASSERT_TRUE(scene.load(R"(
        import QtQuick
        import Quillet
        Rectangle {
            color: "white"
            BoxGlow {
                objectName: "glow"
                x: 200; y: 140; width: 80; height: 40
                glowRadius: 12; cornerRadius: 6; color: "black"
            }
        })",
        QSize(400, 260)))
        << scene.errors().toStdString();
    QQuickItem* glow = scene.find("glow");
    ASSERT_TRUE(glow);
    glow->setWidth(140);
    ASSERT_TRUE(scene.waitForFrame());
    // What the X server shows of the window, as a person sees it.
    const QImage shown = scene.view().screen()->grabWindow(scene.view().winId()).toImage();
    ASSERT_EQ(shown.size(), QSize(400, 260));
    const QRect origin(0, 0, 180, 70);
    int marked = 0;
    for (int y = origin.top(); y <= origin.bottom(); ++y)
        for (int x = origin.left(); x <= origin.right(); ++x)
            marked += QColor(shown.pixel(x, y)).lightness() < 251;
    EXPECT_EQ(marked, 0) << "pixels of the shadow at the origin";
    EXPECT_LT(QColor(shown.pixel(200 + 140 + 3, 160)).lightness(), 250) << "the shadow beside the grown box";
}
