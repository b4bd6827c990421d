/*
 * Checks what is drawn over recorded frames: the pointer's trail, the click rings, the key caps
 * and the pointer itself. The trail and ring tests hand in made-up times, so nothing waits on a
 * clock. The compositor tests lay these things over a mostly white frame and read single pixels of
 * the result, copied out through asImage. The last test runs PointerOverlay on its synthetic path,
 * where the positions can be worked out beforehand.
 */
#include "capture/recording/cursor_trail.h"
#include "capture/recording/overlay_compositor.h"
#include "capture/recording/pointer_overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace qx::capture::recording;

namespace {

// Times count in steps of 100 ns, 10,000 to the millisecond.
constexpr std::int64_t ms = 10'000;

QImage whiteFrame(QSize size)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(Qt::white);
    return frame;
}

QImage asImage(const std::uint8_t* bits, QSize size)
{
    // The constructor only wraps the bits, with rows of width x 4 bytes and no padding; copy()
    // gives the picture its own pixels, so it does not depend on the compositor's buffer.
    return QImage(bits, size.width(), size.height(), size.width() * 4, QImage::Format_RGB32).copy();
}

} // namespace

TEST(CursorTrail, PointsComeAndGo)
{
    TrailRing ring;
    addTrailPoint(ring, 10, 10, 0);
    // 0.3 each way is a distance of 0.42, so the point is not added.
    addTrailPoint(ring, 10.3, 10.3, 10 * ms); // under half a pixel away
    EXPECT_EQ(ring.size(), 1u);
    addTrailPoint(ring, 20, 10, 100 * ms);
    ASSERT_EQ(ring.size(), 2u);

    // Two points: the straight line between them, along 0 to 1.
    const std::vector<TrailVertex> line = trailVertices(ring, 100 * ms);
    ASSERT_GE(line.size(), 2u);
    EXPECT_DOUBLE_EQ(line.front().x, 10);
    EXPECT_DOUBLE_EQ(line.back().x, 20);
    EXPECT_FLOAT_EQ(line.front().along, 0);
    EXPECT_FLOAT_EQ(line.back().along, 1);
    for (const TrailVertex& v : line)
        EXPECT_DOUBLE_EQ(v.y, 10);
    EXPECT_FLOAT_EQ(line.back().fade, 1);
    // The first point is 100 ms into its 500 ms: 1 - 100 / 500 = 0.8.
    EXPECT_FLOAT_EQ(line.front().fade, 0.8f);

    // A still pointer's trail is gone half a second after its last point.
    EXPECT_FALSE(trailVertices(ring, 499 * ms).empty());
    // The newer point, from 100 ms, is now exactly 500 ms old, which already counts as gone.
    EXPECT_TRUE(trailVertices(ring, 600 * ms).empty());
    addTrailPoint(ring, 40, 40, 600 * ms);
    EXPECT_EQ(ring.size(), 1u); // both old points dropped

    // The points are a whole pixel and one tick apart, so neither nearness nor age thins them out,
    // only the limit of 256.
    for (int i = 0; i < 300; ++i)
        addTrailPoint(ring, i, 0, 700 * ms + i);
    EXPECT_EQ(ring.size(), 256u);
    // At most 8 segments a piece.
    EXPECT_LE(trailVertices(ring, 700 * ms + 300).size(), 256u * 8 + 1);
}

TEST(CursorTrail, PaletteFromThePointer)
{
    QImage grey(16, 16, QImage::Format_ARGB32_Premultiplied);
    grey.fill(qRgb(128, 128, 128));
    // Grey has no hue to take and a null picture no pixels; both fall back to the default colours.
    EXPECT_EQ(trailPalette(grey), defaultTrailPalette());
    EXPECT_EQ(trailPalette(QImage()), defaultTrailPalette());

    // One strong hue gives one colour, brought into the luminance range 0.11..0.29.
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto luminance
        = [&](QRgb c) { return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c)); };
    struct Case {
        QRgb colour;
        double luminance;
    };
    // Blue has a luminance of about 0.07 and is raised to 0.11, yellow about 0.89 and is lowered
    // to 0.29; red, at about 0.206, is in the range already and stays.
    for (const Case& c :
        {Case{qRgb(10, 10, 250), 0.11}, Case{qRgb(250, 250, 10), 0.29}, Case{qRgb(250, 10, 10), 0.2}}) {
        QImage strong(16, 16, QImage::Format_ARGB32_Premultiplied);
        strong.fill(Qt::transparent);
        // Only the upper half is opaque; the transparent rest must not add a second colour.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                strong.setPixel(x, y, c.colour);
        const std::vector<QRgb> one = trailPalette(strong);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_NEAR(luminance(one[0]), c.luminance, 0.01) << std::hex << c.colour;
    }

    const std::vector<QRgb> palette = defaultTrailPalette();
    EXPECT_EQ(samplePalette(palette, 0), palette.front());
    EXPECT_EQ(samplePalette(palette, 1), palette.back());
    // Positions outside 0 to 1 are held to the ends.
    EXPECT_EQ(samplePalette(palette, -3), palette.front());
    EXPECT_EQ(samplePalette(palette, 7), palette.back());
    EXPECT_EQ(samplePalette(palette, 0.5), palette[1]);
    // An empty palette has no ends to hold to and gives a fixed colour.
    EXPECT_EQ(samplePalette({}, 0.5), 0xFF858F9Du);
}

TEST(ClickRings, KeepEightForHalfASecond)
{
    ClickRings rings;
    // Clicks at 0 to 900 ms. The limit of eight drops those at 0 and 100; at 900 ms those from
    // 200, 300 and 400 are 700, 600 and 500 ms old and go too, which leaves x 5 to 9.
    for (int i = 0; i < 10; ++i)
        rings.push({i, 0, i * 100 * ms, false});
    std::span<const Click> live = rings.prune(900 * ms);
    ASSERT_EQ(live.size(), 5u); // 8 kept, those of 500 ms or older pruned
    EXPECT_EQ(live.front().x, 5);
    EXPECT_EQ(live.back().x, 9);
}

TEST(OverlayCompositor, NothingToDrawPassesTheFrameThrough)
{
    const QImage frame = whiteFrame({64, 48});
    OverlayCompositor compositor(frame.size(), 1.0);
    // Pointers are compared, not pixels: the frame's own buffer comes back, not a copy.
    EXPECT_EQ(compositor.compose(frame.constBits(), {}, 0, {}, {}, {}), frame.constBits());
    compositor.setKeyCaps(QImage(8, 8, QImage::Format_ARGB32_Premultiplied));
    // The last value is the opacity; at 0 the cap counts as nothing to draw, even with a caps
    // picture set.
    const CapItem hidden{QRect(0, 0, 8, 8), 0, 0, 0};
    EXPECT_EQ(compositor.compose(frame.constBits(), {}, 0, {&hidden, 1}, {}, {}), frame.constBits());
}

TEST(OverlayCompositor, ClickRingsGrowAndFade)
{
    const QImage frame = whiteFrame({200, 200});
    struct Case {
        double scale;
        double ageMs;
        double radius;
    };
    // A 250 ms old ring has radius 17 x scale; the scale is held to 0.75..4.
    const Case cases[] = {{1, 250, 17}, {0.5, 250, 12.75}, {6, 250, 68}, {1, 0, 10}};
    // The click is at time 0, so the time handed to compose is the ring's age. Scale 0.5 counts as
    // 0.75: 17 x 0.75 = 12.75, read at pixel 13. Scale 6 counts as 4: 17 x 4 = 68.
    for (const Case& c : cases) {
        OverlayCompositor compositor(frame.size(), c.scale);
        const Click click{100, 100, 0, false};
        const QImage out = asImage(
            compositor.compose(frame.constBits(), {&click, 1}, static_cast<std::int64_t>(c.ageMs * ms), {}, {}, {}),
            frame.size());
        const int r = static_cast<int>(std::lround(c.radius));
        const QRgb onRing = out.pixel(100 + r, 100);
        EXPECT_LT(qBlue(onRing), 240) << c.scale << " " << c.ageMs;
        EXPECT_GT(qRed(onRing), qBlue(onRing)) << c.scale; // the primary button's orange
        // Halfway to the centre there is more white than on the stroke: a ring, not an evenly
        // filled disc.
        const QRgb inside = out.pixel(100 + r / 2, 100);
        EXPECT_GT(qBlue(inside), qBlue(onRing)) << c.scale;
        EXPECT_EQ(out.pixel(100 + r + 6, 100), 0xFFFFFFFFu) << c.scale;
    }
    // At 250 ms the stroke opacity is 0.2375: orange over white.
    OverlayCompositor compositor(frame.size(), 1.0);
    const Click click{100, 100, 0, false};
    const QImage out = asImage(compositor.compose(frame.constBits(), {&click, 1}, 250 * ms, {}, {}, {}), frame.size());
    // 255 - 0.2375 x 217 is about 203.
    EXPECT_NEAR(qBlue(out.pixel(117, 100)), 255 - 0.2375 * (255 - 38), 20);
    const Click secondary{100, 100, 0, true};
    // At age 0 the radius is 10, so the stroke is read at 110.
    const QImage purple = asImage(compositor.compose(frame.constBits(), {&secondary, 1}, 0, {}, {}, {}), frame.size());
    EXPECT_GT(qBlue(purple.pixel(110, 100)), qGreen(purple.pixel(110, 100)));
}

TEST(OverlayCompositor, TrailPictureGrowsInStepsOf256)
{
    const QImage frame = whiteFrame({1920, 200});
    OverlayCompositor compositor(frame.size(), 1.0);
    const std::vector<QRgb> palette{0xFFDC28DCu};
    const auto draw = [&](double fromX, double toX) {
        const std::vector<TrailVertex> v{{fromX, 100, 1, 0}, {toX, 100, 1, 1}};
        return asImage(compositor.compose(frame.constBits(), {}, 0, {}, {v, 10, palette}, {}), frame.size());
    };
    QImage out = draw(100, 380);
    // 280 across is over 256, so the width goes up to 512; the 580 of the next trail needs 768.
    EXPECT_EQ(compositor.trailAllocation().width(), 512);
    EXPECT_EQ(out.pixel(200, 100), 0xFFDC28DCu);
    // 10 below the centre line is outside a trail 10 wide, which reaches 5 to each side.
    EXPECT_EQ(out.pixel(200, 110), 0xFFFFFFFFu);
    draw(100, 680);
    EXPECT_EQ(compositor.trailAllocation().width(), 768);
    draw(100, 200);
    EXPECT_EQ(compositor.trailAllocation().width(), 768); // never shrinks

    OverlayCompositor outside(frame.size(), 1.0);
    // The nearest end is 50 left of the frame, too far for a trail 10 wide to reach in, so no
    // picture is allocated and the frame comes out unchanged.
    const std::vector<TrailVertex> gone{{-100, -100, 1, 0}, {-50, -80, 1, 1}};
    out = asImage(outside.compose(frame.constBits(), {}, 0, {}, {gone, 10, palette}, {}), frame.size());
    EXPECT_TRUE(outside.trailAllocation().isEmpty());
    EXPECT_EQ(out, frame);
}

TEST(OverlayCompositor, PointerAndKeyCaps)
{
    QImage frame = whiteFrame({100, 100});
    // Three different channel values show that each is inverted by itself: 255 - 10, 255 - 200 and
    // 255 - 30.
    frame.setPixel(50, 50, qRgb(10, 200, 30));
    CursorPicture beam;
    beam.image = QImage(3, 3, QImage::Format_ARGB32_Premultiplied);
    beam.image.fill(Qt::transparent);
    beam.image.setPixel(0, 0, 0xFF0000FFu);
    beam.invertMask = QImage(3, 3, QImage::Format_Alpha8);
    beam.invertMask.fill(0);
    beam.invertMask.setPixelColor(1, 1, QColor(0, 0, 0, 255));
    beam.hotSpot = QPoint(1, 1);
    beam.serial = 1;
    OverlayCompositor compositor(frame.size(), 1.0);
    QImage caps(10, 20, QImage::Format_ARGB32_Premultiplied);
    caps.fill(0xFFFF0000u);
    compositor.setKeyCaps(caps);
    // Each item names a part of the caps picture, its place in the frame and its opacity. The
    // first covers 5 to 14 across and 80 to 89 down, so (9, 89) is inside and (15, 85) just beside
    // it.
    const CapItem items[] = {{QRect(0, 10, 10, 10), 5, 80, 1.0f}, {QRect(0, 0, 10, 10), 30, 80, 0.5f}};
    const QImage out
        = asImage(compositor.compose(frame.constBits(), {}, 0, items, {}, {&beam, QPoint(50, 50)}), frame.size());
    EXPECT_EQ(out.pixel(49, 49), 0xFF0000FFu); // the picture at position - hot spot
    EXPECT_EQ(out.pixel(50, 50), qRgb(245, 55, 225)); // inverted under the mask
    EXPECT_EQ(out.pixel(51, 51), 0xFFFFFFFFu);
    EXPECT_EQ(out.pixel(9, 89), 0xFFFF0000u);
    EXPECT_EQ(out.pixel(15, 85), 0xFFFFFFFFu);
    EXPECT_NEAR(qGreen(out.pixel(35, 85)), 128, 2); // half opaque
}

TEST(PointerOverlay, SyntheticPathHasAMagentaTrailAndNoPointer)
{
    PointerOverlay overlay(QRect(0, 0, 800, 400), 1.0, true, true);
    EXPECT_EQ(overlay.trailColours(), std::vector<QRgb>{0xFFDC28DCu});
    EXPECT_FLOAT_EQ(overlay.trailWidth(), 10);
    // Eleven samples 20 ms apart; at 200 ms even the first is young enough to be in the trail.
    for (std::int64_t t = 0; t <= 200 * ms; t += 20 * ms)
        overlay.track(t);
    EXPECT_EQ(overlay.pointerPicture(200 * ms).picture, nullptr);
    const TrailSnapshot trail = overlay.trailSnapshot(200 * ms);
    ASSERT_GE(trail.vertices.size(), 2u);
    EXPECT_NEAR(trail.vertices.front().x, 160, 0.01);
    EXPECT_NEAR(trail.vertices.front().y, 100, 0.01);
    // The path sets out at a fifth of the width, 160, and after 200 ms has reached 800 x 0.68 =
    // 544.
    EXPECT_NEAR(trail.vertices.back().x, 800 * (0.2 + 0.6 * 0.8), 0.01);
    // Asking again for the same time shows that the points were forgotten, not that they grew too
    // old.
    overlay.reset();
    EXPECT_TRUE(overlay.trailSnapshot(200 * ms).vertices.empty());
}
