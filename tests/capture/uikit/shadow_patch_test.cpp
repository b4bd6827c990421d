// The kit's shadows against the graphical effects they replace, under OpenGL.
#include "quick_fixture.h"
#include "shadow_scene.h"

#include <QtQuick/QSGRendererInterface>

#include <gtest/gtest.h>

// Draws one scene twice at one size, first with the effects and then with the kit's items, and
// compares the pictures. The API is asserted first, since the software renderer draws no effects
// and the expected picture would lack its shadows.
TEST(ShadowPatch, UnderOpenGlTheShadowsLookAsTheEffectsTheyReplace)
{
    const QSize size(480, 260);
    QuickFixture effects;
    ASSERT_TRUE(effects.load(shadowScene(true), size)) << effects.errors().toStdString();
    ASSERT_EQ(effects.view().rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    const QImage expected = effects.saveReview(QStringLiteral("shadows-effects"));
    QuickFixture patches;
    ASSERT_TRUE(patches.load(shadowScene(false), size)) << patches.errors().toStdString();
    const QImage drawn = patches.saveReview(QStringLiteral("shadows-patches"));
    EXPECT_TRUE(looksAsExpected(drawn, expected))
        << largestChannelDifference(drawn, expected) << " levels at most, "
        << pixelsDifferingBeyond(drawn, expected, 2) << " pixels past two";

    // Without its shadows the scene differs: the comparison sees them.
    QuickFixture bare;
    // The replaced strings must match the text of shadowScene exactly; otherwise replace changes
    // nothing, the shadows stay and the last check fails.
    QByteArray noShadows = shadowScene(false);
    noShadows.replace("color: menu.shade", "color: \"transparent\"").replace("color: pill.shade", "color: \"transparent\"");
    ASSERT_TRUE(bare.load(noShadows, size)) << bare.errors().toStdString();
    EXPECT_FALSE(looksAsExpected(bare.view().grabWindow(), expected));
}
