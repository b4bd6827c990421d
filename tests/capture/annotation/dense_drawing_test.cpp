// Drawing that costs more than a document's size suggests: strokes of many
// points, strokes piled thousands deep, and drawing in steps. The pictures
// stay those the compositor drew whole before, and a step never shows what
// a redaction hides.
#include "capture/annotation/compositor.h"
#include "capture/annotation/coverage_raster.h"
#include "capture/annotation/drawing_recipe.h"
#include "capture/annotation/glyph_layers.h"
#include "capture/annotation/hit_testing.h"
#include "capture/annotation/text_layout.h"
#include "seeded_items.h"

#include <QPainter>
#include <QRandomGenerator>
#include <array>
#include <gtest/gtest.h>

using namespace qx::capture::annot;
using namespace qx::capture::test;

namespace {

Document documentOf(QSize canvas, QList<Item> items)
{
    Document d;
    d.canvas = canvas;
    d.crop = QRect(QPoint(0, 0), canvas);
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i].id = items[i].seq = std::uint32_t(i + 1);
    d.items = std::move(items);
    d.nextId = d.nextSeq = std::uint32_t(d.items.size() + 1);
    return d;
}

// The picture put together from its 256-pixel tiles, each composed alone.
QImage composedInTiles(Compositor& compositor, const Document& d, const QImage& base)
{
    QImage whole(base.size(), QImage::Format_RGB32);
    QImage tile;
    for (int y = 0; y < base.height(); y += 256) {
        for (int x = 0; x < base.width(); x += 256) {
            const QRect r = QRect(x, y, 256, 256).intersected(base.rect());
            compositor.compose(d, base, base.rect(), r, &tile);
            for (int row = 0; row < r.height(); ++row)
                std::copy_n(reinterpret_cast<const QRgb*>(tile.constScanLine(row)), r.width(),
                    reinterpret_cast<QRgb*>(whole.scanLine(r.y() + row)) + r.x());
        }
    }
    return whole;
}

int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

} // namespace

// Pictures drawn by the compositor when every stroke was stroked whole.
TEST(TiledStrokes, LongStrokesDrawAsTheyDidWholeTileByTileAndAtOnce)
{
    const QImage base = checkerPicture(QSize(600, 400));
    const QList<Item> strokes = longStrokes();
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(strokes[i].points.size(), tiledStrokePoints);
        const QImage before = QImage(qEnvironmentVariable("QUILLET_SOURCE_DIR")
            + QStringLiteral("/tests/capture/annotation/pictures/long-stroke-%1.png").arg(i + 1))
                                  .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(before.isNull());
        const Document d = documentOf(base.size(), {strokes[i]});
        EXPECT_EQ(Compositor().render(d, base, base.rect()), before);
        Compositor compositor;
        EXPECT_EQ(composedInTiles(compositor, d, base), before);
    }
}

// Scribbles of a few hundred points whose edges cross each row by the
// hundred, below where they are filled by accumulated coverage: each tile
// holds the pixels of the picture drawn whole, however far past the tile
// the scribble reaches.
TEST(TiledStrokes, DenseScribblesDrawTheSameInTilesAsWhole)
{
    const QImage base = checkerPicture(QSize(1000, 700));
    struct Scribble {
        Kind kind;
        MarkerMode mode;
        int width;
        QList<QPointF> points;
    };
    const std::vector<Scribble> scribbles = {
        {Kind::Marker, MarkerMode::Line, 30, zigzag(200, 20.5, 960.5, 60.5, 500)},
        {Kind::Marker, MarkerMode::Freehand, 24, zigzag(120, 100.5, 900.5, 30.5, 640)},
        {Kind::Marker, MarkerMode::Line, 18, wander(5, 3000, QRectF(10, 10, 980, 680))},
    };
    for (std::size_t i = 0; i < scribbles.size(); ++i) {
        SCOPED_TRACE(i);
        Item item;
        item.kind = scribbles[i].kind;
        item.style.markerMode = scribbles[i].mode;
        item.style.width = scribbles[i].width;
        item.style.markerOpacity = 70;
        item.style.color = qRgb(230, 120, 20);
        item.points = scribbles[i].points;
        const Document d = documentOf(base.size(), {item});
        Compositor compositor;
        EXPECT_EQ(
            largestDifference(composedInTiles(compositor, d, base), Compositor().render(d, base, base.rect())), 0);
    }
}

// A half-opaque highlighter zigzag whose legs lie a tenth of a pixel apart:
// as a shape of a few thousand points, and as a stroke of a quarter million
// drawn by cells, it darkens what it covers once, however often it passes.
TEST(TiledStrokes, StrokesPiledThousandsDeepCoverTheirOverlapsOnce)
{
    const QRgb under = qRgb(180, 200, 220);
    const QImage base = uniformPicture(QSize(512, 384), under);
    Item marker;
    marker.kind = Kind::Marker;
    marker.style.markerMode = MarkerMode::Line;
    marker.style.width = 24;
    marker.style.markerOpacity = 50;
    marker.style.color = qRgb(240, 200, 0);
    QImage once = uniformPicture(QSize(1, 1), under);
    {
        QPainter painter(&once);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        QColor colour = QColor::fromRgb(marker.style.color);
        colour.setAlpha(int(std::lround(50 * 2.55)));
        painter.fillRect(once.rect(), colour);
    }
    for (const int count : {4000, 250000}) {
        SCOPED_TRACE(count);
        marker.points = zigzag(count, 40, 472, 60, 260);
        const Document d = documentOf(base.size(), {marker});
        const QImage image = Compositor().render(d, base, base.rect());
        for (int x = 60; x < 450; x += 7)
            EXPECT_LE(largestDifference(image.copy(x, 190, 1, 1), once), 1) << x;
        EXPECT_EQ(image.pixel(256, 30), under);
        EXPECT_EQ(image.pixel(10, 190), under);
        // Where the wide picture is filled a column at a time, the cut's
        // vertices move an edge by less than a hundredth of a pixel.
        Compositor compositor;
        EXPECT_LE(largestDifference(composedInTiles(compositor, d, base), image), 2);
    }
}

// Polygons filled by accumulated coverage look as Qt fills them: the same
// pixels but for a few levels on some edge pixels, by either rule, where
// they overlap too.
TEST(DenseFill, AccumulatedCoverageIsQtsFill)
{
    QRandomGenerator random(7);
    for (int round = 0; round < 12; ++round) {
        const Qt::FillRule rule = round % 2 ? Qt::OddEvenFill : Qt::WindingFill;
        QList<QPolygonF> polygons;
        for (int k = 0; k < 6; ++k) {
            QPolygonF polygon;
            for (int v = 0; v < 3 + int(random.bounded(6)); ++v)
                polygon << QPointF(random.bounded(180.0) - 30, random.bounded(180.0) - 30);
            polygons.append(polygon);
        }
        QImage qt(128, 128, QImage::Format_ARGB32_Premultiplied);
        qt.fill(Qt::transparent);
        {
            QPainter painter(&qt);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(0.25, -0.5);
            QPainterPath path;
            path.setFillRule(rule);
            for (const QPolygonF& polygon : polygons) {
                path.addPolygon(polygon);
                path.closeSubpath();
            }
            painter.fillPath(path, Qt::black);
        }
        const QImage ours = coverageMask(polygons, QPointF(0.25, -0.5), rule, qt.size());
        ASSERT_EQ(ours.format(), QImage::Format_Alpha8);
        int largest = 0;
        double total = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const int d = std::abs(qAlpha(qt.pixel(x, y)) - ours.constScanLine(y)[x]);
                largest = std::max(largest, d);
                total += d;
            }
        EXPECT_LE(largest, 6) << "round " << round;
        EXPECT_LT(total / (128 * 128), 0.3) << "round " << round;
    }
}

// Drawing in steps that each stop at once gives the picture drawn at once;
// a step that has passed the redactions has drawn them all, so a picture
// shown then hides what they hide.
TEST(DrawingInSteps, StepsGiveThePictureDrawnAtOnceAndPassTheRedactionsWhole)
{
    const QSize size(700, 500);
    QImage base(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            base.setPixel(x, y, qRgb(x * 3 % 256, y * 7 % 256, (x + y) % 256));
    for (quint32 seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        Document d = seededDocument(seed, size, 60);
        // And a stroke drawn by cells, piled deep enough to come in parts.
        Item pen;
        pen.kind = Kind::Pen;
        pen.style.width = 3;
        pen.points = zigzag(20000, 100, 500, 80, 300);
        pen.id = pen.seq = d.nextId++;
        d.items.append(pen);
        const QList<QRect> regions{QRect(QPoint(0, 0), size), QRect(256, 0, 256, 256), QRect(100, 300, 300, 200)};
        for (const QRect& region : regions) {
            SCOPED_TRACE(region.x());
            // Qt draws a size's first glyphs a little otherwise than it draws
            // them from its glyph cache later: both compare once it is warm.
            QImage atOnce;
            Compositor().compose(d, base, d.crop, region, &atOnce);
            Compositor().compose(d, base, d.crop, region, &atOnce);
            Compositor compositor;
            QImage stepped;
            ComposeProgress progress;
            int steps = 0;
            bool redactionsSeen = false;
            while (!compositor.composeWithin(d, base, d.crop, region, &stepped, {}, progress, QDeadlineTimer(0))) {
                ++steps;
                if (progress.spotlights && !redactionsSeen) {
                    redactionsSeen = true;
                    Document under = d;
                    under.items.removeIf(
                        [](const Item& i) { return i.kind != Kind::Redact && i.kind != Kind::Spotlight; });
                    QImage redacted;
                    Compositor().compose(under, base, d.crop, region, &redacted);
                    EXPECT_EQ(stepped, redacted) << "after step " << steps;
                }
            }
            EXPECT_GT(steps, 10);
            EXPECT_EQ(stepped, atOnce);
        }
    }
}

// Thousands of badges of mixed looks, numbers and formats, many of equal
// look and number width, drawn tile by tile through a cache far smaller than
// what they hold: each tile, drawn again once the cache has turned over,
// shows what the picture drawn at once shows.
TEST(ManyBadges, TilesThroughASmallCacheDrawThePictureDrawnAtOnce)
{
    const QSize size(700, 500);
    QImage base(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            base.setPixel(x, y, qRgb(x * 5 % 256, y * 3 % 256, (x ^ y) % 256));
    const QRgb colors[] = {qRgb(230, 40, 40), qRgb(255, 255, 255), qRgb(30, 30, 30), qRgb(40, 120, 230)};
    for (quint32 seed = 1; seed <= 2; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        const auto some = [&](int low, int high) { return low + int(random.bounded(high - low + 1)); };
        QList<Item> badges;
        for (int i = 0; i < 3000; ++i) {
            Item badge;
            badge.kind = Kind::Number;
            badge.points = {QPointF(some(-20, size.width() + 20) + some(0, 3) / 4.0, some(-20, size.height() + 20))};
            if (some(0, 9) == 0)
                badge.points << QPointF(some(0, size.width()), some(0, size.height()));
            badge.style.color = colors[some(0, 3)];
            badge.style.fontPx = std::array{12, 16, 27, some(6, 60)}[some(0, 3)];
            badge.style.bold = some(0, 1);
            badge.series = std::uint32_t(some(1, 4));
            if (some(0, 19) == 0)
                badge.text = QStringLiteral("说明 note");
            if (some(0, 3) == 0)
                badge.pinned = some(0, 2) ? some(1, 12) : some(-5, 100000);
            badges.append(badge);
        }
        Document d = documentOf(size, badges);
        d.series = {Series{1, 1, NumberFormat::Arabic}, Series{2, 9, NumberFormat::Roman},
            Series{3, 1, NumberFormat::Circled}, Series{4, 3, NumberFormat::Upper}};
        // Qt draws a size's first glyphs a little otherwise than from its
        // glyph cache later: the picture compares once that is warm.
        Compositor().render(d, base, base.rect());
        const QImage atOnce = Compositor().render(d, base, base.rect());
        Compositor small(1 << 20);
        EXPECT_EQ(largestDifference(composedInTiles(small, d, base), atOnce), 0);
        EXPECT_LE(small.cacheBytes(), 1 << 20);
        EXPECT_EQ(largestDifference(composedInTiles(small, d, base), atOnce), 0);
    }
}

// What an item's reach holds, found without laying out a badge's number:
// every pixel its recipe draws and every point near enough to hit it.
TEST(ItemReach, HoldsWhatEachItemDrawsAndItsBounds)
{
    QRandomGenerator random(23);
    const QSize picture(900, 700);
    for (int i = 0; i < 3000; ++i) {
        Item item = seededItem(random, picture);
        item.id = std::uint32_t(i + 1);
        const double dpr = std::array{1.0, 1.25, 2.0}[i % 3];
        const int number = std::array{1, 9, 58, 4321, 100000, -7}[i % 6];
        const NumberFormat format = NumberFormat(i % 5);
        const QRect reach = itemReach(item, dpr, number, format);
        const auto recipe = buildRecipe(item, dpr, number, format, renderTextLayer);
        if (!recipe->bounds.isEmpty()) {
            EXPECT_TRUE(reach.contains(recipe->bounds)) << i << " kind " << int(item.kind);
        }
        if (const QRect bounds = itemBoundsFor(item, dpr, number, format).toAlignedRect(); !bounds.isEmpty()) {
            EXPECT_TRUE(reach.contains(bounds)) << i << " kind " << int(item.kind);
        }
    }
}

// Labels of every size, weight, colour and width (numbers as badges show
// them, kerned words, ligatures, CJK, cut by clips), made of their glyphs'
// images where they can be: pixel for pixel what the painter draws of them
// at once from Qt's glyph cache.
TEST(ManyBadges, LabelsMadeOfGlyphsShowWhatThePainterDraws)
{
    const QRgb colors[] = {qRgb(230, 40, 40), qRgb(255, 255, 255), qRgb(33, 33, 33), qRgb(40, 120, 230)};
    const QString words[]
        = {QStringLiteral("AVATAR Tw"), QStringLiteral("注释 7"), QStringLiteral("fi ffl"), QStringLiteral("0.5%"),
            QStringLiteral("x"), QStringLiteral("XLVIII"), QStringLiteral("①"), QStringLiteral("To, Ye. 11")};
    QRandomGenerator random(11);
    const auto some = [&](int low, int high) { return low + int(random.bounded(high - low + 1)); };
    int composed = 0;
    for (int i = 0; i < 3000; ++i) {
        const int px = std::array{6, 9, 12, 16, 18, 27, some(1, 120)}[some(0, 6)];
        const bool bold = some(0, 1);
        const QRgb color = colors[some(0, 3)];
        const QString text
            = some(0, 3) ? QString::number(some(0, 1) ? some(0, 99) : some(0, 9999999)) : words[some(0, 7)];
        const TextMetrics m = textMetrics(text, px, bold);
        // Now and then only a part shows.
        const QRect clip
            = some(0, 4) ? QRect() : QRect(some(-4, int(m.width)), some(-4, m.size.height()), some(1, 40), some(1, 40));
        SCOPED_TRACE(QStringLiteral("%1 at %2 px%3, clip %4,%5 %6x%7")
                         .arg(text)
                         .arg(px)
                         .arg(bold ? " bold" : "")
                         .arg(clip.x())
                         .arg(clip.y())
                         .arg(clip.width())
                         .arg(clip.height())
                         .toStdString());
        const auto layer = renderTextLayer(text, px, bold, color, 0, clip);
        const TextLayer painted = paintedTextLayer(text, px, bold, color, clip);
        EXPECT_EQ(layer->origin, painted.origin);
        if (layer->glyphs) {
            ++composed;
            EXPECT_EQ(layerImage(*layer->glyphs), painted.image);
            // Drawn glyph by glyph over a picture, opaque or not, partly
            // off it: what drawing the layer's image there does.
            const QPoint at(some(-8, 8), some(-8, 8));
            for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
                QImage whole = QImage(layer->glyphs->size + QSize(8, 8), format);
                for (int y = 0; y < whole.height(); ++y)
                    for (int x = 0; x < whole.width(); ++x)
                        whole.setPixel(x, y, qRgb(x * 9 % 256, y * 7 % 256, 200));
                if (format != QImage::Format_RGB32) {
                    QPainter half(&whole);
                    half.setCompositionMode(QPainter::CompositionMode_Source);
                    half.fillRect(whole.rect().adjusted(0, 0, 0, -whole.height() / 2), QColor(0, 0, 0, 90));
                }
                QImage glyphByGlyph = whole;
                QPainter(&whole).drawImage(at, layerImage(*layer->glyphs));
                {
                    QPainter painter(&glyphByGlyph);
                    drawLayer(painter, at, *layer->glyphs);
                }
                EXPECT_EQ(glyphByGlyph, whole) << format;
            }
        } else {
            EXPECT_EQ(layer->image, painted.image);
        }
    }
    // Most labels are made of their glyphs.
    EXPECT_GT(composed, 1500);
}
