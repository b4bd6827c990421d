// The kit's shadows under the software renderer, which draws no graphical
// effect: they match the effects' picture under OpenGL, kept beside the test
// (shadows-effects.png, the review picture of ShadowPatch's OpenGL case).
#include "quick_fixture.h"
#include "shadow_scene.h"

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
