/*
 * Checks how an icon gets from its reference to pixels. The layout and colouring arithmetic is
 * called directly with worked numbers, while font choice, mask sharing and the final picture are
 * read from Glyph items loaded through QuickFixture. The mask cache is shared by the whole
 * process, so a test that counts masks has to empty it before loading its items.
 */
#include "quick_fixture.h"

#include "capture/uikit/phosphor_glyph.h"
#include "capture/uikit/phosphor_icons.h"

#include <gtest/gtest.h>

using qx::PhosphorGlyph;

TEST(PhosphorGlyph, LayoutOnWholeDevicePixels)
{
    struct Case {
        qreal ratio, size, ink, width;
        // side counts whole device pixels; the two 64 fields count 64ths of one. In the first case
        // 1024 / 64 gives 16 pixels of ink and 96 / 64 a margin of 1.5, so the side is 16 + 2 *
        // 1.5 = 19.
        int side, inkSize64, offset64;
        // The expected x is in item units, not device pixels: at ratio 1.5 one device pixel to the
        // left is -1 / 1.5.
        qreal x;
    };
    const Case cases[] = {
        {1, 16, 1, 16, 19, 1024, 96, -1 + 1.0 / 64}, // odd c/16: half-pixel shift
        {1, 24, 1, 24, 26, 1536, 64, -1 + 1.0 / 64}, // even: the ink starts on a pixel edge
        {1.5, 16, 1, 16, 26, 1536, 64, -1 / 1.5 + 1.0 / 64}, // 24 device pixels: no shift
        {1, 16, 0.84, 16, 15, 832, 64, 1 + 1.0 / 64}, // ink of round(13.44) = 13 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " " << c.size << " " << c.ink);
        // The same length goes in twice, a square item, so one expected offset serves both axes.
        const PhosphorGlyph::Layout layout = PhosphorGlyph::layoutFor(c.ratio, c.size, c.ink, c.width, c.width);
        EXPECT_EQ(layout.side, c.side);
        EXPECT_EQ(layout.inkSize64, c.inkSize64);
        EXPECT_EQ(layout.offsetX64, c.offset64);
        EXPECT_EQ(layout.offsetY64, c.offset64);
        EXPECT_DOUBLE_EQ(layout.x, c.x);
    }
}

TEST(PhosphorGlyph, ColouringRoundsExactly)
{
    QImage mask(3, 1, QImage::Format_Alpha8);
    // The three pixels stand for no cover, half cover and full cover.
    mask.scanLine(0)[0] = 0;
    mask.scanLine(0)[1] = 128;
    mask.scanLine(0)[2] = 255;
    const QImage red = PhosphorGlyph::colorize(mask, QColor(255, 0, 0, 128));
    const auto* line = reinterpret_cast<const QRgb*>(red.constScanLine(0));
    EXPECT_EQ(line[0], 0u);
    // The red channel equals the alpha because the colours are premultiplied: 255 * 64 / 255 = 64.
    EXPECT_EQ(line[1], qRgba(64, 0, 0, 64)); // a = (128·128)/255 rounded = 64
    EXPECT_EQ(line[2], qRgba(128, 0, 0, 128));
    const QImage clear = PhosphorGlyph::colorize(mask, QColor(255, 0, 0, 0));
    // A fully clear colour must give plain zero even under full cover; red left behind with alpha
    // 0 would not be premultiplied.
    EXPECT_EQ(reinterpret_cast<const QRgb*>(clear.constScanLine(0))[2], 0u);
}

TEST(PhosphorGlyph, ResolvesReferencesNamesAndDrawnIcons)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Item {
    Glyph { objectName: "named"; iconName: "x"; filled: true; size: 16 }
    Glyph { objectName: "system"; glyph: "\ue718"; filled: true; size: 16 }
    Glyph { objectName: "caption"; glyph: "\ue8bb"; caption: true; size: 10 }
    Glyph { objectName: "drawn"; glyph: "copyPath"; size: 16 }
    Glyph { objectName: "unknown"; glyph: "\ue000"; size: 16 }
    Glyph { objectName: "missing"; iconName: "no-such-icon"; size: 16 }
}
)"));
    const auto glyph = [&](const char* name) { return qobject_cast<PhosphorGlyph*>(fixture.find(name)); };
    ASSERT_TRUE(glyph("named"));
    EXPECT_EQ(glyph("named")->resolvedFamily(), qx::icons::fillFamily());
    // filled has no effect without iconName: the native row's weight holds.
    EXPECT_EQ(glyph("system")->resolvedFamily(), qx::icons::regularFamily());
    // No system icon font here: a caption glyph is drawn from the native table.
    EXPECT_EQ(glyph("caption")->resolvedFamily(), qx::icons::regularFamily());
    EXPECT_FALSE(glyph("caption")->fontDrawn());
    EXPECT_EQ(glyph("drawn")->resolvedFamily(), QStringLiteral("qx-drawn"));
    // A drawn icon has no real font behind its family name, yet it ends in a mask like the others.
    EXPECT_FALSE(glyph("drawn")->mask().isNull());
    // A size-16 icon at ratio 1: a 19-pixel mask with one free pixel each side.
    EXPECT_EQ(glyph("named")->mask().size(), QSize(19, 19));
    // A code point without an icon of its own is left to a font, through the child object in
    // fontPart.
    EXPECT_TRUE(glyph("unknown")->fontDrawn());
    EXPECT_TRUE(glyph("unknown")->property("fontPart").value<QObject*>());
    // An icon name that does not exist draws nothing at all: neither a mask nor a font child.
    EXPECT_FALSE(glyph("missing")->fontDrawn());
    EXPECT_TRUE(glyph("missing")->mask().isNull());
    EXPECT_FALSE(glyph("missing")->property("fontPart").value<QObject*>());
}

TEST(PhosphorGlyph, MasksAreSharedAndTheCacheStaysBounded)
{
    PhosphorGlyph::clearCache();
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Item {
    Glyph { objectName: "a"; glyph: "ph:gear"; size: 16; color: "red" }
    Glyph { objectName: "b"; glyph: "ph:gear"; size: 16; color: "blue" }
}
)"));
    // The two items differ in colour alone, and colour is no part of what tells masks apart.
    EXPECT_EQ(PhosphorGlyph::cachedMaskCount(), 1);
    auto* a = qobject_cast<PhosphorGlyph*>(fixture.find("a"));
    const QImage before = a->mask();
    a->setColor(Qt::green); // the mask stays; only the texture changes
    // Equal addresses prove that the very same pixels are in use; equal contents would also pass
    // for a mask made again.
    EXPECT_EQ(a->mask().constBits(), before.constBits());
    // The sizes run from 8.0625 to 45.5 in steps of 1/16, so the size is a new one at each step.
    for (int i = 1; i <= 600; ++i) {
        a->setSize(8 + i / 16.0);
        ASSERT_LE(PhosphorGlyph::cachedMaskCount(), 512);
    }
    // 600 - 511 is 89, so the cache has to end far below its limit; one that filled up to 512 and
    // stayed there would fail.
    EXPECT_LT(PhosphorGlyph::cachedMaskCount(), 600 - 511);
    EXPECT_FALSE(a->mask().isNull());
    PhosphorGlyph::clearCache();
    EXPECT_EQ(PhosphorGlyph::cachedMaskCount(), 0);
    // Emptying the cache must not take the mask away from an item that is using it.
    EXPECT_FALSE(a->mask().isNull());
}

TEST(PhosphorGlyph, DrawsItsInkInTheWindow)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    color: "white"
    Glyph { x: 10; y: 10; glyph: "ph:square"; size: 32; color: "black" }
}
)",
        QSize(64, 64)));
    const QImage picture = fixture.view().grabWindow();
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y) {
        // Only pixels well towards black count, so the pale edges of smoothed lines do not help to
        // reach the total.
        for (int x = 0; x < picture.width(); ++x)
            dark += qGray(picture.pixel(x, y)) < 64 ? 1 : 0;
    }
    EXPECT_GT(dark, 50);
}
