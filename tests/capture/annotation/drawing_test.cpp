/*
 * Checks that hand-built annotation items come out of the drawing steps with the expected
 * geometry, colours and pixels. buildRecipe turns an item into a list of drawing ops, which the
 * tests inspect or paint with fillShape. A redaction also goes through buildMask, which marks what
 * a list of redactions hides, and buildPatch, which makes its replacement pixels from the base
 * picture and that mask. The compositor tests send a whole Document through render or compose,
 * check the pixels, often against the same picture made another way, and count patch builds to see
 * what the cache kept.
 */
#include "capture/annotation/compositor.h"
#include "capture/annotation/drawing_recipe.h"
#include "capture/annotation/glyph_layers.h"
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/redaction.h"
#include "capture/annotation/undo_commands.h"

#include "tests/capture/annotation/huge_items.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace qx::capture::annot;
using qx::capture::test::uniformPicture;

namespace {

// The rectangle becomes the item's points through rectPoints. Where a test replaces the points
// afterwards the rectangle does not matter, and some callers pass a null one. The width is also
// what sets the thickness of the redaction brushes below.
Item boxItem(Kind kind, QRect r, int width = 6)
{
    Item item;
    item.kind = kind;
    item.points = rectPoints(r);
    item.style.width = width;
    return item;
}

// Passes no visible area, so the recipe describes the whole item however large it is. Tests of cut
// recipes call buildRecipe themselves with the area as a further argument, keeping the other
// arguments the same so that only the cut differs.
std::shared_ptr<const Recipe> recipeOf(const Item& item)
{
    return buildRecipe(item, 1, 1, NumberFormat::Arabic, renderTextLayer);
}

} // namespace

TEST(Recipes, RectangleBands)
{
    const auto hollow = recipeOf(boxItem(Kind::Rect, QRect(10, 20, 100, 60)));
    ASSERT_EQ(hollow->ops.size(), 1);
    // The four bands share no pixel: top and bottom take the full width of 100, and the sides fill
    // only the rows between, from 20 + 6 = 26 for 60 - 2 * 6 = 48 rows. The bottom band starts at
    // 20 + 60 - 6 = 74 and the right one at 10 + 100 - 6 = 104.
    EXPECT_EQ(hollow->ops[0].rects,
        (QList<QRect>{QRect(10, 20, 100, 6), QRect(10, 74, 100, 6), QRect(10, 26, 6, 48), QRect(104, 26, 6, 48)}));
    Item soft = boxItem(Kind::Rect, QRect(10, 20, 100, 60));
    soft.style.fill = Fill::Soft;
    const auto softRecipe = recipeOf(soft);
    ASSERT_EQ(softRecipe->ops.size(), 2);
    // The fill comes first and stops at the inner edge of the border, 100 - 12 by 60 - 12, so the
    // translucent colour never lies under the bands. Alpha 51 is a fifth of 255.
    EXPECT_EQ(softRecipe->ops[0].rects, (QList<QRect>{QRect(16, 26, 88, 48)}));
    EXPECT_EQ(softRecipe->ops[0].color.alpha(), 51);
    // A height of 12 is exactly twice the line width, so the top and bottom bands meet and nothing
    // is left between them. The shape then collapses to one solid rectangle instead of bands with
    // empty sides.
    const auto flat = recipeOf(boxItem(Kind::Rect, QRect(10, 20, 100, 12)));
    ASSERT_EQ(flat->ops.size(), 1);
    EXPECT_EQ(flat->ops[0].rects, (QList<QRect>{QRect(10, 20, 100, 12)}));
    // Dashes cannot be expressed as four plain rectangles, so this border goes through the path op
    // instead.
    Item dashed = boxItem(Kind::Rect, QRect(10, 20, 100, 60));
    dashed.style.lineStyle = LineStyle::Dashed;
    EXPECT_EQ(recipeOf(dashed)->ops[0].kind, RecipeOp::Path);
}

TEST(Recipes, MarkerPenRedactAndText)
{
    Item marker;
    marker.kind = Kind::Marker;
    marker.points = {QPointF(5.5, 5.5), QPointF(50.5, 5.5)};
    marker.style.markerOpacity = 5;
    const auto m = recipeOf(marker);
    ASSERT_EQ(m->ops.size(), 1);
    // An opacity of 5 does not give 5% of 255, about 13, but 26, which is 10% rounded. A marker
    // set this faint still leaves a visible mark.
    EXPECT_EQ(m->ops[0].color.alpha(), 26);
    EXPECT_EQ(m->ops[0].mode, QPainter::CompositionMode_Multiply);
    // Two equal points make a stroke of no length. It must still leave a round dot as wide as the
    // pen, 9 pixels, rather than an empty shape.
    Item dot;
    dot.kind = Kind::Pen;
    dot.points = {QPointF(10.5, 10.5), QPointF(10.5, 10.5)};
    dot.style.width = 9;
    const auto d = recipeOf(dot);
    ASSERT_EQ(d->ops.size(), 1);
    EXPECT_NEAR(d->ops[0].shape->bounds.width(), 9, 0.1);
    const auto r = recipeOf(boxItem(Kind::Redact, QRect(0, 0, 10, 10)));
    ASSERT_EQ(r->ops.size(), 1);
    EXPECT_EQ(r->ops[0].kind, RecipeOp::Patch);
    EXPECT_EQ(r->cost, 2u * (0 + 16 + 112));
    Item text;
    text.kind = Kind::Text;
    text.points = {QPointF(0, 0)};
    text.text = QStringLiteral("Hi");
    text.style.boxed = true;
    text.style.textStroke = 4;
    EXPECT_EQ(recipeOf(text)->ops.size(), 2);
    text.style.boxed = false;
    text.style.textStroke = 20;
    // The outline is a layer of its own and comes first, so that the plain text is drawn over it.
    const auto outlined = recipeOf(text);
    ASSERT_EQ(outlined->ops.size(), 2);
    // The plain layer of a short text is made of its glyphs' images.
    ASSERT_TRUE(outlined->ops[1].glyphs);
    // A stroke of 20 widens the layer by 32 in all, not by twice 20.
    EXPECT_EQ(outlined->ops[0].image.width() - outlined->ops[1].glyphs->size.width(), 32);
}

// A recipe built for what can be seen draws that part exactly as the recipe
// of the whole item does, with far fewer vertices; a line's or an arrow's
// outline is stroked only near there.
TEST(Recipes, ShapesCutToTheVisibleAreaDrawTheSameThere)
{
    // The shapes below reach thousands of pixels past this small view on one side or more, which
    // is what makes cutting them worthwhile.
    const QRect visible(0, 0, 400, 300);
    // Paints path ops alone, onto a transparent image, so a pixel's alpha is the coverage the
    // shape gave it and the comparisons below need look at nothing else.
    const auto drawn = [&visible](const Recipe& recipe) {
        QImage image(visible.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (const RecipeOp& op : recipe.ops)
            if (op.kind == RecipeOp::Path)
                fillShape(painter, *op.shape, op.color, visible);
        return image;
    };
    // Counts polygon corners as a measure of how much there is to fill. An op of another kind
    // contributes an empty list, and its shape is not touched.
    const auto vertices = [](const Recipe& recipe) {
        qsizetype count = 0;
        for (const RecipeOp& op : recipe.ops)
            for (const QPolygonF& polygon : op.kind == RecipeOp::Path ? op.shape->polygons : QList<QPolygonF>())
                count += polygon.size();
        return count;
    };
    // Spreads the points evenly from one x to the other and drops every second one by the swing.
    // With 2,001 points from -20000 to 20000 they stand 20 apart, so only about 20 fall across the
    // 400 pixels in view. The count must be at least 2, since the step divides by count - 1.
    const auto zigzag = [](int count, double from, double to, double y, double swing) {
        QList<QPointF> points;
        for (int k = 0; k < count; ++k)
            points.append(QPointF(from + (to - from) * k / (count - 1), y + (k % 2) * swing));
        return points;
    };
    struct Case {
        const char* name;
        Kind kind;
        QRect box;
        int width;
        Fill fill;
        LineStyle line;
        QList<QPointF> points = {}; // in place of the box's corners
    } cases[] = {
        {"dotted ellipse", Kind::Ellipse, QRect(-39800, 50, 80000, 60000), 3, Fill::None, LineStyle::Dotted},
        {"dashed ellipse", Kind::Ellipse, QRect(-15000, 150, 30400, 20000), 8, Fill::None, LineStyle::Dashed},
        {"solid ring", Kind::Ellipse, QRect(-29800, 40, 60000, 40000), 12, Fill::Soft, LineStyle::Solid},
        {"dashed rectangle", Kind::Rect, QRect(37, 20, 90000, 90000), 5, Fill::None, LineStyle::Dashed},
        {"dotted line", Kind::Line, QRect(-12000, -9000, 24400, 18300), 3, Fill::None, LineStyle::Dotted},
        {"dashed line", Kind::Line, QRect(-20000, 100, 40000, 0), 6, Fill::None, LineStyle::Dashed},
        {"dashed arrow", Kind::Arrow, QRect(-9000, 170, 18000, 0), 6, Fill::None, LineStyle::Dashed},
        {"dotted arrow ending there", Kind::Arrow, QRect(-8000, -6000, 8200, 6150), 5, Fill::None, LineStyle::Dotted},
        {"pen", Kind::Pen, {}, 7, Fill::None, LineStyle::Solid, zigzag(2001, -20000, 20000, 100, 90)},
        {"marker line", Kind::Marker, {}, 24, Fill::None, LineStyle::Solid, zigzag(2001, -20000, 20000, 150, 60)},
    };
    for (const Case& c : cases) {
        Item item = boxItem(c.kind, c.box, c.width);
        if (!c.points.isEmpty())
            item.points = c.points;
        item.style.markerMode = MarkerMode::Line;
        item.style.fill = c.fill;
        item.style.lineStyle = c.line;
        const auto whole = recipeOf(item);
        // The same item and arguments as the whole recipe, with the visible area added, so a
        // difference between the two images can come only from the cutting.
        const auto seen = buildRecipe(item, 1, 1, NumberFormat::Arabic, renderTextLayer, visible);
        const QImage expected = drawn(*whole);
        const QImage got = drawn(*seen);
        int inked = 0, differing = 0;
        for (int y = 0; y < visible.height(); ++y)
            for (int x = 0; x < visible.width(); ++x) {
                // Pixels are counted from the whole recipe's image, the reference. A pixel differs
                // only when its alpha is off by more than 8 of 255, which lets slight antialiasing
                // changes at the edges pass.
                inked += qAlpha(expected.pixel(x, y)) > 0;
                differing += std::abs(qAlpha(expected.pixel(x, y)) - qAlpha(got.pixel(x, y))) > 8;
            }
        // Guards the next check: if the shape missed the view, both images would be empty and
        // agree about nothing. The limit on differing pixels is half a percent of the inked ones,
        // so 1,000 inked pixels allow 5.
        EXPECT_GT(inked, 300) << c.name;
        EXPECT_LE(differing, inked / 200) << c.name;
        // The cut must save at least nine tenths of the corners. One that kept the pixels but not
        // the saving would fail here.
        EXPECT_LT(vertices(*seen) * 10, vertices(*whole)) << c.name;
        // For these two kinds the saving must already be made when the outline is stroked, not
        // only when the finished polygons are cut.
        if (c.kind == Kind::Line || c.kind == Kind::Arrow) {
            // Follows the rule checked in TileGrid: the view of 400 by 300 touches the tiles from
            // 0 to 512 both ways, and one more tile on each side gives -256 to 768.
            const QRectF near = tileAlignedRect(visible);
            const auto outline = [&item](const QRectF& clip) {
                return (item.kind == Kind::Line ? lineOutline(item, 1, clip) : buildArrowOutline(item, 1, clip))
                    .elementCount();
            };
            // An empty clip stands for no clip, so the right side is the element count of the full
            // outline.
            EXPECT_LT(outline(near) * 10, outline(QRectF())) << c.name;
        }
    }
    // A hollow arrow's walls are cut out near what shows: the same pixels
    // there as the whole arrow's, and on one so long that path operations
    // over the whole outline lose its walls, two walls with the shaft open
    // between them, whatever the width and slope.
    Item arrow = boxItem(Kind::Arrow, QRect(), 40);
    arrow.style.hollowArrow = true;
    arrow.points = {{-3000, 20}, {3000, 300}};
    const QImage whole = drawn(*recipeOf(arrow));
    const QImage seen = drawn(*buildRecipe(arrow, 1, 1, NumberFormat::Arabic, renderTextLayer, visible));
    int differing = 0;
    for (int y = 0; y < visible.height(); ++y)
        for (int x = 0; x < visible.width(); ++x)
            differing += std::abs(qAlpha(whole.pixel(x, y)) - qAlpha(seen.pixel(x, y))) > 8;
    // A fixed limit serves here, as this is a single known arrow: 40 pixels out of the 120,000 in
    // view.
    EXPECT_LE(differing, 40);
    for (const auto& [rise, width] : {std::pair{1, 60}, {10, 10}, {280, 60}, {2000, 10}, {600, 40}}) {
        arrow.style.width = width;
        // The two ends lie 16,000,000 pixels apart and mirror each other about (0, 150), so the
        // middle line crosses the view almost level at row 150. Even a rise of 2,000 moves it only
        // 0.025 of a pixel by column 200. Halving by 2.0 keeps the half when the rise is odd, as
        // with 1.
        arrow.points = {{-8000000, 150 - rise / 2.0}, {8000000, 150 + rise / 2.0}};
        const QImage image = drawn(*buildRecipe(arrow, 1, 1, NumberFormat::Arabic, renderTextLayer, visible));
        int inked = 0;
        for (int y = 0; y < visible.height(); ++y)
            inked += qAlpha(image.pixel(200, y)) > 0;
        // Each wall is a fifth of the width and at least one pixel thick: width 60 gives 2 * 12 =
        // 24 inked pixels down the column, width 10 gives 4. The two extra pixels allowed below
        // are for edges that cover a pixel only partly.
        const int walls = 2 * std::max(width / 5, 1);
        EXPECT_GE(inked, walls) << rise << " " << width;
        EXPECT_LE(inked, walls + 2) << rise << " " << width;
        // The count alone would also accept a single solid bar of the right thickness. A clear
        // pixel on the middle line proves that the two walls stand apart.
        EXPECT_EQ(qAlpha(image.pixel(200, 150)), 0) << "inside the shaft " << rise << " " << width;
    }
}

TEST(Recipes, TileGrid)
{
    // The first edge crosses the tile line at x = 256 and gains a corner there. Nothing else about
    // the shape changes, as the new corner lies on the edge.
    EXPECT_EQ(splitAtTileLines(QPolygonF{{250, 10}, {270, 10}, {260, 20}}).mid(0, 3),
        (QPolygonF{{250, 10}, {256, 10}, {270, 10}}));
    const QPolygonF diagonal = splitAtTileLines(QPolygonF{{0, 0}, {600, 300}, {0, 300}});
    // The edge falls one pixel for every two across, so it meets x = 256 at y = 128, and x = 512
    // exactly where it meets y = 256. That shared crossing must give one corner, not two.
    EXPECT_EQ(diagonal.mid(0, 4), (QPolygonF{{0, 0}, {256, 128}, {512, 256}, {600, 300}}));
    // The rectangle lies in the tile from (256, 0) to (512, 256). The result is that tile with one
    // more on every side, so it runs from (0, -256) to (768, 512).
    EXPECT_EQ(tileAlignedRect(QRect(300, 40, 10, 10)), QRectF(QPointF(0, -256), QPointF(768, 512)));
    // Layer keys tell apart what draws otherwise, and only that.
    const QString abc = QStringLiteral("abc");
    const TextLayerKey plain = textLayerKey(abc, 28, true, 0xFFE53935, 0);
    // A negative stroke is the same as none, and an empty area is the same as no area wherever it
    // stands. Without this the same picture would be kept under several keys.
    EXPECT_EQ(textLayerKey(abc, 28, true, 0xFFE53935, -1), plain);
    EXPECT_EQ(textLayerKey(abc, 28, true, 0xFFE53935, 0, QRect(5, 5, 0, 0)), plain);
    // Equal keys must hash alike, or a lookup in a hash table would miss the layer already stored.
    EXPECT_EQ(qHash(textLayerKey(abc, 28, true, 0xFFE53935, 0, QRect(5, 5, 0, 0))), qHash(plain));
    // Each of these keys differs from the plain one in a single argument: stroke, the flag, size,
    // colour, text and area in turn. The colour differs by one step of blue only.
    for (const TextLayerKey& other : {textLayerKey(abc, 28, true, 0xFFE53935, 3),
             textLayerKey(abc, 28, false, 0xFFE53935, 0), textLayerKey(abc, 27, true, 0xFFE53935, 0),
             textLayerKey(abc, 28, true, 0xFFE53936, 0), textLayerKey(QStringLiteral("abd"), 28, true, 0xFFE53935, 0),
             textLayerKey(abc, 28, true, 0xFFE53935, 0, QRect(0, 0, 10, 10))})
        EXPECT_FALSE(other == plain);
}

TEST(Redaction, PatchesNeverReadWhatTheyHide)
{
    const QRgb k = qRgb(40, 120, 200);
    // The square lies 10 pixels inside the redaction on every side, so everything left showing is
    // the plain colour. The temporary painter ends with the statement, before the picture is read.
    QImage base = uniformPicture(QSize(200, 200), k);
    // A secret under the redaction that no patch may show.
    QPainter(&base).fillRect(QRect(60, 60, 80, 80), QColor(255, 0, 0));
    const QRect clip = base.rect();
    // The spread is how far a channel may stray from the plain colour in that mode. The hidden red
    // differs from it by 215 in red and 200 in blue, so even a modest share of it in a pixel goes
    // past the widest spread of 16.
    const struct {
        RedactMode mode;
        int spread;
    } cases[] = {{RedactMode::Smooth, 0}, {RedactMode::Blur, 4}, {RedactMode::Mosaic, 16}};
    for (const auto& c : cases) {
        Item item = boxItem(Kind::Redact, QRect(50, 50, 100, 100));
        item.style.redact = c.mode;
        item.seed = 1234;
        const QImage mask = buildMask({item}, clip);
        const QImage patch = buildPatch(base, clip, mask, item);
        // A patch carries its place in the picture as the image's offset, which is what lets
        // callers draw it or compare it with other patches.
        ASSERT_EQ(patch.offset(), QPoint(50, 50));
        for (int y = 0; y < patch.height(); ++y) {
            for (int x = 0; x < patch.width(); ++x) {
                const QRgb p = patch.pixel(x, y);
                ASSERT_LE(std::abs(qRed(p) - qRed(k)), c.spread) << int(c.mode);
                ASSERT_LE(std::abs(qBlue(p) - qBlue(k)), c.spread) << int(c.mode);
            }
        }
        // Building again from the same item and seed must give the same pixels, since a patch can
        // be dropped from the cache and made again while its item has not changed.
        EXPECT_EQ(buildPatch(base, clip, mask, item), patch);
    }
    Item solid = boxItem(Kind::Redact, QRect(50, 50, 10, 10));
    solid.style.redact = RedactMode::Solid;
    solid.style.color = 0x80112233;
    // The colour's alpha of 0x80 is replaced by full opacity, because a translucent cover would
    // let the picture through. A solid patch needs nothing from its surroundings, so a null mask
    // will do.
    EXPECT_EQ(buildPatch(base, clip, QImage(), solid).pixel(3, 3), 0xFF112233u);
}

TEST(Redaction, OverlapsDoNotLeakAndBrushIsTransparentOutside)
{
    const QRgb k = qRgb(10, 200, 30);
    const QImage base = uniformPicture(QSize(200, 200), k);
    Item a = boxItem(Kind::Redact, QRect(20, 20, 60, 60));
    a.style.redact = RedactMode::Solid;
    a.style.color = 0xFFFF00FF;
    Item b = boxItem(Kind::Redact, QRect(50, 50, 60, 60));
    b.style.redact = RedactMode::Smooth;
    // The mask holds both items, so the smooth one must skip what the solid one hides as well as
    // its own area.
    const QImage mask = buildMask({a, b}, base.rect());
    const QImage patch = buildPatch(base, base.rect(), mask, b);
    // This corner is picture pixel (50, 50), inside both boxes. It has the picture's own green and
    // not the magenta of the box beneath, because patches are made from the base and not from what
    // has been drawn so far.
    EXPECT_EQ(patch.pixel(0, 0), k | 0xFF000000u);
    Item brush;
    brush.kind = Kind::Redact;
    brush.style.shape = RedactShape::Brush;
    brush.style.width = 8;
    brush.points = {QPointF(100.5, 100.5), QPointF(140.5, 100.5)};
    const QImage brushPatch = buildPatch(base, base.rect(), buildMask({brush}, base.rect()), brush);
    // The patch is a rectangle around the stroke, and its corner lies outside the rounded end. It
    // must stay clear there, or the brush would hide pixels it never touched.
    EXPECT_EQ(qAlpha(brushPatch.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(brushPatch.pixel(20, brushPatch.height() / 2)), 255);
}

TEST(Compositor, TileEqualsFullRenderRegion)
{
    // A picture that changes at every step shows a tile placed even one pixel off, which a plain
    // one would hide.
    QImage base(512, 384, QImage::Format_RGB32);
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x)
            base.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    Document d;
    d.canvas = base.size();
    UndoStack stack;
    QList<Item> items;
    Item redact = boxItem(Kind::Redact, QRect(200, 200, 120, 90));
    redact.seed = 77;
    items << redact << boxItem(Kind::Rect, QRect(10, 10, 300, 200));
    Item arrow;
    arrow.kind = Kind::Arrow;
    arrow.points = {QPointF(20.5, 300.5), QPointF(480.5, 40.5)};
    items << arrow;
    Item spot = boxItem(Kind::Spotlight, QRect(100, 100, 200, 150));
    spot.style.spotlightShape = SpotlightShape::Ellipse;
    items << spot;
    stack.run(std::make_unique<AddItems>(items), d, 0);
    Compositor compositor;
    const QImage full = compositor.render(d, base, base.rect());
    ASSERT_EQ(full.size(), base.size());
    const QRect tile(256, 0, 256, 256);
    QImage part;
    // A second compositor, so the tile cannot profit from patches the full render has already
    // made.
    Compositor fresh;
    fresh.compose(d, base, base.rect(), tile, &part);
    // Images compare unequal when their formats differ, so the copy is brought to the tile's
    // format first.
    EXPECT_EQ(part, full.copy(tile).convertToFormat(part.format()));
    EXPECT_EQ(fresh.patchBuilds(), 1u);
    QImage other;
    fresh.compose(d, base, base.rect(), QRect(192, 192, 256, 128), &other);
    EXPECT_EQ(other, full.copy(QRect(192, 192, 256, 128)));
    // This region is off the tile grid and shows more of the redaction than the first did. The
    // count stays at 1, so the first call built the patch whole and this one only reused it.
    EXPECT_EQ(fresh.patchBuilds(), 1u);
    fresh.clear();
    EXPECT_EQ(fresh.cacheBytes(), 0);
    // Clearing frees the images but keeps the count of builds, which runs over the compositor's
    // whole life.
    EXPECT_EQ(fresh.patchBuilds(), 1u);
}

TEST(Compositor, SpotlightHoleHiddenItemsAndTransparency)
{
    const QImage base = uniformPicture(QSize(100, 100), qRgb(200, 200, 200));
    Document d;
    d.canvas = base.size();
    Item spot = boxItem(Kind::Spotlight, QRect(20, 20, 40, 40));
    spot.id = 1;
    spot.style.color = 0xFF000000;
    spot.style.spotlightOpacity = 0;
    Item pen = boxItem(Kind::Rect, QRect(70, 70, 20, 20));
    pen.id = 2;
    pen.style.fill = Fill::Solid;
    d.items = {spot, pen};
    // Items put into the document directly need their ids set by hand, and the next id must lie
    // above them all.
    d.nextId = 3;
    Compositor compositor;
    const QImage image = compositor.render(d, base, base.rect());
    EXPECT_EQ(image.pixel(40, 40), qRgb(200, 200, 200));
    // The dimming has a floor as the marker does: an opacity of 0 still gives alpha 26, so 200
    // falls by about 20 to 180. One step either way is allowed for rounding.
    EXPECT_NEAR(qRed(image.pixel(5, 5)), 200 - 200 * 26 / 255.0, 1);
    // The pixel lies outside the hole, yet the colour is the full one: an item after the spotlight
    // in the list is not dimmed by it.
    EXPECT_EQ(image.pixel(80, 80), 0xFFE53935u);
    QImage hidden;
    // The last argument is the id of the item to leave out. Without the spotlight the same pixel
    // keeps the picture's colour.
    compositor.compose(d, base, base.rect(), base.rect(), &hidden, 1u);
    EXPECT_EQ(hidden.pixel(5, 5), qRgb(200, 200, 200));
    // A region beyond the picture is black.
    QImage beyond;
    compositor.compose(d, base, base.rect(), QRect(90, 0, 20, 10), &beyond);
    // The region runs from x = 90 to 109 over a picture 100 wide, so column 15 of the image is x =
    // 105, past the edge.
    EXPECT_EQ(beyond.pixel(15, 5), qRgb(0, 0, 0));
    compositor.transparent = true;
    QImage clearImage;
    compositor.compose(d, base, base.rect(), QRect(90, 0, 20, 10), &clearImage);
    EXPECT_EQ(qAlpha(clearImage.pixel(15, 5)), 0);
}

TEST(Compositor, BudgetEvictsAndInvalidateRebuilds)
{
    // The patch has 200 * 200 = 40,000 pixels and cannot fit into 1,000 bytes. It must still be
    // drawn, only not kept, so the second render builds it again.
    Compositor small(1000);
    const QImage base = uniformPicture(QSize(300, 300), qRgb(1, 2, 3));
    Document d;
    d.canvas = base.size();
    Item redact = boxItem(Kind::Redact, QRect(10, 10, 200, 200));
    redact.id = 1;
    d.items = {redact};
    d.nextId = 2;
    small.render(d, base, base.rect());
    small.render(d, base, base.rect());
    EXPECT_EQ(small.patchBuilds(), 2u);
    EXPECT_LE(small.cacheBytes(), 1000);
    Compositor big;
    big.render(d, base, base.rect());
    big.render(d, base, base.rect());
    EXPECT_EQ(big.patchBuilds(), 1u);
    Change change;
    change.redactions = true;
    // Nothing in the document has changed, so a third build can come only from the cache having
    // dropped the patch when told that redactions changed.
    big.invalidate(change);
    big.render(d, base, base.rect());
    EXPECT_EQ(big.patchBuilds(), 2u);
}

// A smooth brush paints each pixel with the nearest pixels outside every
// redaction in the four directions, each within the brush's reach, weighed by
// their nearness; with none near, the mean of all such pixels.
TEST(Redaction, SmoothBrushTakesTheNearestUnhiddenPixelEachWay)
{
    QImage base(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x)
            base.setPixel(x, y, qRgb(x * 37 % 256, y * 23 % 256, (x * y) % 256));
    const QRect area = base.rect();
    Item brush = boxItem(Kind::Redact, QRect(), 40);
    brush.style.shape = RedactShape::Brush;
    brush.style.redact = RedactMode::Smooth;
    brush.points = {QPointF(-10.5, 30.5), QPointF(90.5, 70.5), QPointF(150.5, 20.5)};
    // The box covers the full height from x = 30 to 129. A brush pixel between x = 70 and 89 is
    // therefore more than 40 from the nearest shown pixel either way, with nothing shown above or
    // below, and must take the mean.
    Item box = boxItem(Kind::Redact, QRect(30, 0, 100, 120));
    const QImage mask = buildMask({brush, box}, area);
    const QImage patch = buildPatch(base, area, mask, brush);
    // The bounds are tested first, because the search runs past the picture's edges and the mask
    // has no rows there. A mask byte of 0 means no redaction hides the pixel.
    const auto visible = [&](int x, int y) { return area.contains(x, y) && mask.constScanLine(y)[x] == 0; };
    double mr = 0, mg = 0, mb = 0, count = 0;
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x)
            if (visible(x, y)) {
                const QRgb p = base.pixel(x, y);
                mr += qRed(p), mg += qGreen(p), mb += qBlue(p), ++count;
            }
    int painted = 0, fromMean = 0;
    for (int py = 0; py < patch.height(); ++py) {
        for (int px = 0; px < patch.width(); ++px) {
            const QRgb got = patch.pixel(px, py);
            // Clear pixels lie outside the stroke and have no colour to check.
            if (qAlpha(got) == 0)
                continue;
            const int x = px + patch.offset().x(), y = py + patch.offset().y();
            double r = 0, g = 0, b = 0, weights = 0;
            // Works out the expected colour the slow and plain way. Pixels found at distances 1
            // and 4 weigh 1 and 0.25, so the first makes up four fifths of the result. The search
            // goes 40 steps, the brush's width.
            for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                for (int k = 1; k <= 40; ++k) {
                    if (visible(x + k * dx, y + k * dy)) {
                        const QRgb p = base.pixel(x + k * dx, y + k * dy);
                        r += qRed(p) / double(k), g += qGreen(p) / double(k), b += qBlue(p) / double(k);
                        weights += 1.0 / k;
                        // Only the first shown pixel in a direction counts; those behind it must
                        // not add to the sum.
                        break;
                    }
                }
            }
            fromMean += weights == 0;
            const QRgb want = weights > 0
                ? qRgb(int(std::lround(r / weights)), int(std::lround(g / weights)), int(std::lround(b / weights)))
                : qRgb(int(std::lround(mr / count)), int(std::lround(mg / count)), int(std::lround(mb / count)));
            ++painted;
            // One step of difference leaves room for a patch that rounds otherwise than this sum
            // in floating point.
            ASSERT_LE(std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                          std::abs(qBlue(got) - qBlue(want))}),
                1)
                << x << "," << y;
        }
    }
    // Without these two counts the test would pass on an empty patch, or on one that never needed
    // the mean.
    EXPECT_GT(painted, 3000);
    EXPECT_GT(fromMean, 0) << "some pixels lie farther than the reach from anything shown";
}

// Blur nodes with nothing shown beside them on their row or column take the
// mean of every pixel the redactions leave shown, wherever it is; the others
// take what they see. Only the blur's lower rows are closed in on all sides.
TEST(Redaction, BlurNodesSeeingNothingTakeTheMeanOfWhatIsShown)
{
    const QRgb left = qRgb(200, 40, 40), right = qRgb(40, 40, 200), band = qRgb(40, 200, 40);
    QImage base = uniformPicture(QSize(200, 100), qRgb(255, 255, 255));
    QPainter painter(&base);
    for (const QRect& r : {QRect(0, 0, 60, 30), QRect(0, 70, 60, 30)})
        painter.fillRect(r, QColor::fromRgb(left));
    for (const QRect& r : {QRect(140, 0, 60, 30), QRect(140, 70, 60, 30)})
        painter.fillRect(r, QColor::fromRgb(right));
    painter.fillRect(QRect(0, 30, 60, 20), QColor::fromRgb(band));
    // The painter must be finished before the picture is read.
    painter.end();
    Item blur = boxItem(Kind::Redact, QRect(60, 30, 80, 40));
    blur.style.redact = RedactMode::Blur;
    blur.seed = 5;
    QList<Item> redactions{blur};
    // Four solid redactions close the blur in, leaving a gap only on the left at rows 30 to 49,
    // where the band shows. They count through the mask alone; their own patches are never made
    // here.
    for (const QRect& r : {QRect(0, 50, 60, 20), QRect(140, 30, 60, 40), QRect(60, 0, 80, 30), QRect(60, 70, 80, 30)}) {
        Item solid = boxItem(Kind::Redact, r);
        solid.style.redact = RedactMode::Solid;
        redactions.append(solid);
    }
    const QImage patch = buildPatch(base, base.rect(), buildMask(redactions, base.rect()), blur);
    ASSERT_EQ(patch.offset(), QPoint(60, 30));
    // 3,600 pixels of each pair of corners and 1,200 of the band; the white
    // under the redactions is never seen.
    const QRgb mean = qRgb(109, 63, 109);
    const auto near = [](QRgb got, QRgb want) {
        return std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                   std::abs(qBlue(got) - qBlue(want))})
            <= 5;
    };
    for (int y = 0; y < patch.height(); ++y) {
        // Nodes every 9 rows from the top, each sampling 9 rows either way:
        // rows 39 to 48 lie between nodes that see the band alone, rows from
        // 57 between nodes that see nothing.
        const int row = 30 + y;
        // Rows above 39 are left out because the first node also reaches the corner colours above
        // row 30. Rows 49 to 56 blend from the band to the mean, so neither colour is expected
        // there.
        if (row < 39 || (row > 48 && row < 57))
            continue;
        const QRgb want = row <= 48 ? band : mean;
        for (int x = 0; x < patch.width(); ++x) {
            const QRgb got = patch.pixel(x, y);
            ASSERT_TRUE(near(got, want)) << x + 60 << "," << row << ": " << qRed(got) << " " << qGreen(got) << " "
                                         << qBlue(got);
        }
    }
}

TEST(Redaction, PartOfAPatchIsThatPartOfTheWholePatch)
{
    QImage base(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x)
            base.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256));
    const QRect area = base.rect();
    for (RedactShape shape : {RedactShape::Box, RedactShape::Brush}) {
        for (RedactMode mode : {RedactMode::Mosaic, RedactMode::Blur, RedactMode::Solid, RedactMode::Smooth}) {
            for (int cell : {1, 6, 13, 40}) {
                // The item runs past the left, right and bottom edges of the picture. Seen from x
                // = 0 instead of its own edge at -60, a grid of cells 13 wide would be 60 % 13 = 8
                // pixels out, so the cells have to be counted from the item.
                Item item = boxItem(Kind::Redact, QRect(-60, 70, 420, 190));
                item.style.redact = mode;
                item.style.shape = shape;
                item.style.cell = cell;
                item.style.width = 30;
                item.seed = 99;
                if (shape == RedactShape::Brush)
                    item.points = {QPointF(-40.5, 90.5), QPointF(150.5, 230.5), QPointF(340.5, 80.5)};
                const QImage mask = buildMask({item}, area);
                const QImage whole = buildPatch(base, area, mask, item);
                const QImage part = buildPatch(base, area, mask, item, area);
                const QRect shown = itemRect(item).intersected(area);
                ASSERT_EQ(part.offset(), shown.topLeft());
                // The shown rectangle is in picture coordinates; taking off the whole patch's
                // offset turns it into a place within that image.
                EXPECT_EQ(part, whole.copy(shown.translated(-whole.offset())))
                    << int(shape) << " " << int(mode) << " cell " << cell;
            }
        }
    }
    Item outside = boxItem(Kind::Redact, QRect(400, 400, 50, 50));
    // An item wholly outside the wanted area gives a null image rather than an error, and the null
    // mask does no harm.
    EXPECT_TRUE(buildPatch(base, area, QImage(), outside, area).isNull());
}

// Redactions are opaque, so a patch is made only where no later one covers
// it; the picture is that of every patch drawn whole, in order, also with
// the covering one hidden while it is edited.
TEST(Compositor, PatchesAreMadeOnlyWhereNoLaterRedactionCoversThem)
{
    QImage base(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x)
            base.setPixel(x, y, qRgb(x * 5 % 256, y * 3 % 256, (x ^ y) % 256));
    Item brush = boxItem(Kind::Redact, QRect(), 30);
    brush.id = 1;
    brush.style.shape = RedactShape::Brush;
    brush.style.redact = RedactMode::Blur;
    brush.seed = 5;
    brush.points = {QPointF(10.5, 40.5), QPointF(120.5, 90.5), QPointF(220.5, 50.5)};
    Item box = boxItem(Kind::Redact, QRect(60, 20, 120, 120));
    box.id = 2;
    box.style.redact = RedactMode::Mosaic;
    box.seed = 6;
    Item wide = boxItem(Kind::Redact, QRect(0, 0, 240, 160), 200);
    wide.id = 3;
    wide.style.shape = RedactShape::Brush;
    wide.style.redact = RedactMode::Smooth;
    // A single point with a width of 200 makes a disc of radius 100. The box's corners are about
    // 86 from its centre, so the disc covers the box completely.
    wide.points = {QPointF(120.5, 80.5)};
    const QRect clip = base.rect();
    // The mask takes in every item while only some are drawn, since a redaction hidden for editing
    // must still keep its pixels out of the others' patches.
    const auto reference = [&](const QList<Item>& drawn, const QList<Item>& all) {
        QImage image = base.copy();
        QPainter painter(&image);
        const QImage mask = buildMask(all, clip);
        for (const Item& item : drawn) {
            const QImage patch = buildPatch(base, clip, mask, item);
            painter.drawImage(patch.offset(), patch);
        }
        return image;
    };

    // The box covers the brush's middle: only the brush's ends are made.
    const QImage mask = buildMask({brush, box}, clip);
    // The last argument lists the redactions that come later and cover this one.
    const QImage ends = buildPatch(base, clip, mask, brush, clip, {box});
    const QImage whole = buildPatch(base, clip, mask, brush);
    ASSERT_FALSE(ends.isNull());
    int made = 0;
    for (int y = 0; y < ends.height(); ++y) {
        for (int x = 0; x < ends.width(); ++x) {
            const QPoint at = ends.offset() + QPoint(x, y);
            const QRgb got = ends.pixel(x, y);
            if (itemRect(box).contains(at)) {
                ASSERT_EQ(qAlpha(got), 0) << at.x() << "," << at.y();
            } else {
                ASSERT_EQ(got, whole.pixel(at - whole.offset())) << at.x() << "," << at.y();
                made += qAlpha(got) != 0;
            }
        }
    }
    EXPECT_GT(made, 1000);
    // Covered wholly, by a box or by a brush; a box over one end cuts the
    // patch to the other.
    const QList<Item> all{brush, box, wide};
    // A cover of exactly the same size is enough to leave nothing to make.
    EXPECT_TRUE(buildPatch(base, clip, mask, box, clip, {Item(box)}).isNull());
    EXPECT_TRUE(buildPatch(base, clip, buildMask(all, clip), box, clip, {wide}).isNull());
    Item end = boxItem(Kind::Redact, QRect(0, 0, 120, 160));
    const QImage right = buildPatch(base, clip, mask, brush, clip, {end});
    // The cover takes x = 0 to 119, so the patch begins at 120 and still ends where the whole one
    // does. The image itself shrinks, rather than only turning clear on the left.
    EXPECT_EQ(right.offset().x(), 120);
    EXPECT_EQ(right.offset().x() + right.width(), whole.offset().x() + whole.width());

    Document d;
    d.canvas = base.size();
    d.items = all;
    d.nextId = 4;
    Compositor compositor;
    EXPECT_EQ(compositor.render(d, base, clip), reference(all, all));
    const std::int64_t cut = compositor.cacheBytes();
    // Hidden while edited, the wide brush no longer covers the others, so
    // theirs are made again in full: a patch cut for it would show the picture.
    QImage editing;
    compositor.compose(d, base, clip, clip, &editing, 3u);
    EXPECT_EQ(editing, reference({brush, box}, all));
    // The patches now reach under the wide brush as well, so the cache must hold more than before.
    EXPECT_GT(compositor.cacheBytes(), cut);
    // Hiding what lies beneath changes nothing above it.
    compositor.render(d, base, clip);
    // The count is taken after a normal render, so the cut patches are there again. Hiding the
    // lowest item uncovers nothing else, and they must all be reused.
    const std::uint64_t builds = compositor.patchBuilds();
    QImage underneath;
    compositor.compose(d, base, clip, clip, &underneath, 1u);
    EXPECT_EQ(underneath, reference({box, wide}, all));
    EXPECT_EQ(compositor.patchBuilds(), builds);
}

// A shape across a wide region is filled a tile column at a time; the
// pixels are those of the whole shape filled at once.
TEST(Recipes, AWideShapeFilledByColumnsIsTheShapeFilledAtOnce)
{
    Item marker;
    marker.kind = Kind::Marker;
    marker.style.markerMode = MarkerMode::Line;
    marker.style.width = 40;
    // The fractional positions put edges across pixels, so differences in antialiasing at the
    // column borders would show.
    for (int k = 0; k < 200; ++k)
        marker.points.append(QPointF(-30.3 + k * 3.7, 60.2 + (k % 2) * 300));
    Item ring = boxItem(Kind::Ellipse, QRect(-200, 30, 1700, 330), 9);
    ring.style.lineStyle = LineStyle::Dotted;
    const QRect region(0, 0, 1300, 400);
    for (const Item& item : {marker, ring}) {
        const auto recipe = buildRecipe(item, 1, 1, NumberFormat::Arabic, renderTextLayer, region);
        ASSERT_FALSE(recipe->ops.isEmpty());
        const RecipeOp& op = recipe->ops.first();
        ASSERT_EQ(op.kind, RecipeOp::Path);
        QImage columns = uniformPicture(region.size(), qRgb(250, 240, 200));
        QImage once = columns.copy();
        for (QImage* image : {&columns, &once}) {
            QPainter painter(image);
            // The marker multiplies with what lies beneath, so a pixel filled by two neighbouring
            // columns would come out darker than in the single fill.
            painter.setCompositionMode(op.mode);
            if (image == &columns) {
                fillShape(painter, *op.shape, op.color, region);
            } else {
                painter.setRenderHint(QPainter::Antialiasing, true);
                // The path is stored relative to the shape's origin, so the painter has to be
                // moved there first.
                painter.translate(op.shape->origin);
                painter.fillPath(op.shape->path, op.color);
            }
        }
        // Two untouched images would be equal as well, so first make sure that something was
        // drawn.
        EXPECT_NE(columns, uniformPicture(region.size(), qRgb(250, 240, 200)));
        EXPECT_EQ(columns, once) << int(item.kind);
    }
}

// The display shows the middle of the picture: patches asked for there are
// built for that part alone, the first frame's tiles already exact, and the
// tiles beyond it, built around that part, give the whole picture exactly as
// a compositor with no focus does.
TEST(Redaction, ShownPartFirstThenTheRestGiveTheSamePicture)
{
    QImage base(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x)
            base.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256));
    const QRect focus(128, 128, 256, 128);
    for (RedactShape shape : {RedactShape::Box, RedactShape::Brush}) {
        for (RedactMode mode : {RedactMode::Blur, RedactMode::Mosaic, RedactMode::Smooth}) {
            Document d;
            d.canvas = base.size();
            Item left = boxItem(Kind::Redact, QRect(-20, 40, 330, 330));
            Item right = boxItem(Kind::Redact, QRect(300, 100, 280, 250));
            for (Item* item : {&left, &right}) {
                item->style.redact = mode;
                item->style.shape = shape;
                item->style.cell = 12;
                item->style.width = 40;
                item->seed = 7;
            }
            left.id = 1;
            right.id = 2;
            if (shape == RedactShape::Brush) {
                left.points = {QPointF(0.5, 60.5), QPointF(200.5, 350.5), QPointF(300.5, 130.5)};
                right.points = {QPointF(320.5, 120.5), QPointF(560.5, 330.5)};
            }
            d.items = {left, right};
            d.nextId = 3;
            const QString what = QStringLiteral("shape %1 mode %2").arg(int(shape)).arg(int(mode));
            Compositor plain;
            const QImage want = plain.render(d, base, base.rect());

            Compositor focused;
            // The focus has to be set before the first tile is asked for, as that call already
            // builds patches.
            focused.focus = focus;
            QImage tile;
            // QRect's bottom and right are the last row and column inside it, 255 and 383. The
            // loops therefore take 4 by 2 tiles and stay within the focus.
            for (int y = focus.top(); y < focus.bottom(); y += 64) {
                for (int x = focus.left(); x < focus.right(); x += 64) {
                    const QRect r(x, y, 64, 64);
                    focused.compose(d, base, base.rect(), r, &tile);
                    ASSERT_EQ(tile, want.copy(r)) << qPrintable(what) << " shown tile " << x << "," << y;
                }
            }
            // Both redactions reach into the focus. The 8 tiles share one piece of each, so a
            // build per tile would show up here.
            EXPECT_EQ(focused.patchBuilds(), 2u) << qPrintable(what) << ": one piece per redaction in the shown part";
            for (int y = 0; y < base.height(); y += 64) {
                for (int x = 0; x < base.width(); x += 64) {
                    // The picture is no multiple of 64 either way, so the last column is cut to 24
                    // pixels and the last row to 16.
                    const QRect r = QRect(x, y, 64, 64).intersected(base.rect());
                    focused.compose(d, base, base.rect(), r, &tile);
                    ASSERT_EQ(tile, want.copy(r)) << qPrintable(what) << " tile " << x << "," << y;
                }
            }
            // Two more builds for the whole remainder: the pieces from the focus are kept and
            // joined by one further piece for each redaction. The full render after this must then
            // match as well.
            EXPECT_EQ(focused.patchBuilds(), 4u) << qPrintable(what) << ": the rest built once per redaction";
            EXPECT_EQ(focused.render(d, base, base.rect()), want) << qPrintable(what);
        }
    }
}
