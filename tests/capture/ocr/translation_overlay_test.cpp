/*
 * Checks the steps that lay a translation over a picture, each on input made in memory. Recognised
 * lines are grouped into blocks, a block's ground and ink colours are taken from the pixels, and
 * the translated text is painted over the blocks that need it. The last test covers the measures
 * around a block: free space at its sides, room to the right and stroke weight. Pictures are plain
 * fills with a few rectangles, so most expected values can be counted by hand.
 */
#include "capture/ocr/translation_overlay.h"

#include "ocr_fixture.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace qx::capture {
namespace {

// A level line of the given box, or one whose top edge rises by `rise`.
RedactLine line(QRectF box, const QString& text, double rise = 0)
{
    // y grows downwards, so subtracting `rise` lifts the right end. Both right corners move
    // together, which keeps the line's height at the box's own.
    return {QPolygonF({box.topLeft(), box.topRight() - QPointF(0, rise), box.bottomRight() - QPointF(0, rise),
                box.bottomLeft()}),
        text, {}};
}

TEST(TranslationBlocks, WrappedLinesJoinAndParagraphsStayApart)
{
    // The first case is the base: the second line starts 4 pixels under the first and is no wider,
    // so they join. Most of the others change one thing that must stop the join: a closing full
    // stop, a number or bullet, a gap of 30 pixels, or a first line so short (100 against 150)
    // that it was not broken for lack of room. The last cases cover sorting and lines without text
    // or with fewer than four corners.
    const struct {
        const char* name;
        QList<RedactLine> lines;
        QStringList texts; // one a block
    } cases[] = {
        {"a wrapped paragraph", {line({10, 10, 200, 20}, "the first line goes"), line({10, 34, 150, 20}, "on here")},
            {"the first line goes on here"}},
        {"a sentence ends", {line({10, 10, 200, 20}, "第一句结束了。"), line({10, 34, 150, 20}, "第二句")},
            {"第一句结束了。", "第二句"}},
        {"a numbered item", {line({10, 10, 200, 20}, "first item"), line({10, 34, 150, 20}, "2. second")},
            {"first item", "2. second"}},
        {"a bullet", {line({10, 10, 200, 20}, "first item"), line({10, 34, 150, 20}, "• second")},
            {"first item", "• second"}},
        {"too far below", {line({10, 10, 200, 20}, "the first line goes"), line({10, 60, 150, 20}, "on here")},
            {"the first line goes", "on here"}},
        {"a short first line", {line({10, 10, 100, 20}, "short one"), line({10, 34, 150, 20}, "on here")},
            {"short one", "on here"}},
        {"reading order by top", {line({10, 50, 100, 20}, "lower"), line({10, 10, 100, 20}, "upper")},
            {"upper", "lower"}},
        {"blank and odd lines are dropped", {line({10, 10, 100, 20}, "   "), {QPolygonF({{0, 0}, {1, 1}}), "x", {}}},
            {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TranslationBlock> blocks = translationBlocks(c.lines);
        QStringList texts;
        for (const TranslationBlock& b : blocks)
            texts.append(b.text);
        EXPECT_EQ(texts, c.texts);
    }
    const QList<TranslationBlock> joined
        = translationBlocks({line({10, 10, 200, 20}, "the first line goes"), line({10, 34, 150, 20}, "on here")});
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(joined[0].lineCount, 2);
    // The union of both boxes: as wide as the wider line, and from 10 to 54, so 44 high. The line
    // height stays that of a single line, 20.
    EXPECT_EQ(joined[0].rect, QRect(10, 10, 200, 44));
    EXPECT_DOUBLE_EQ(joined[0].lineHeight, 20);
    EXPECT_TRUE(joined[0].horizontal);

    // A rise of 20 over a width of 200 is enough to lose `horizontal`, but the line still makes a
    // block; painting is what passes over it.
    const QList<TranslationBlock> slanted = translationBlocks({line({10, 10, 200, 20}, "slanted", 20)});
    ASSERT_EQ(slanted.size(), 1);
    EXPECT_FALSE(slanted[0].horizontal);
}

TEST(TranslationColours, BackgroundFromTheRingAndInkFromTheStrongestPixels)
{
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(QColor(30, 30, 60));
    // The temporary painter is destroyed at the end of the statement, so the picture is complete
    // before it is read. The patch fills 400 of the block's 2400 pixels and stays 10 clear of its
    // border, so the ring around the block holds ground alone.
    QPainter(&picture).fillRect(QRect(50, 40, 40, 10), QColor(250, 240, 20));
    const BlockColours dark = blockColours(picture, QRect(40, 30, 80, 30));
    EXPECT_EQ(dark.background, QColor(30, 30, 60));
    EXPECT_EQ(dark.ink, QColor(250, 240, 20));

    // With no ink in the block there is nothing to pick, and the ink falls back to black on a
    // light ground and white on a dark one.
    const struct {
        QColor ground;
        QColor ink;
    } plain[] = {{Qt::white, Qt::black}, {QColor(20, 20, 20), Qt::white}};
    for (const auto& c : plain) {
        QImage flat(100, 60, QImage::Format_RGB32);
        flat.fill(c.ground);
        const BlockColours found = blockColours(flat, QRect(20, 20, 40, 20));
        EXPECT_EQ(found.background, c.ground);
        EXPECT_EQ(found.ink, c.ink);
    }
    // The block lies wholly outside the 200 by 100 picture, so there are no pixels to sample and
    // white is returned.
    EXPECT_EQ(blockColours(picture, QRect(500, 500, 10, 10)).background, QColor(Qt::white));
}

TEST(TranslationPainting, TranslatedBlocksArePaintedAndTheRestLeftAlone)
{
    // Drawing text with a QFont needs a running Qt application object, so this comes before any
    // painting.
    ocr::test::ensureApplication();
    QImage picture(400, 120, QImage::Format_RGB32);
    picture.fill(Qt::white);
    TranslationBlock translated{QRect(20, 20, 200, 24), "hello", 24, 1, true};
    TranslationBlock same{QRect(20, 70, 200, 24), "same", 24, 1, true};
    TranslationBlock slanted{QRect(250, 20, 100, 24), "tilt", 24, 1, false};
    // Three blocks with two translations give a null image rather than a partly painted one, since
    // texts are matched to blocks by position. A null picture gives a null image too.
    EXPECT_TRUE(paintTranslation(picture, {translated, same, slanted}, {"a", "b"}, QFont()).isNull());
    EXPECT_TRUE(paintTranslation(QImage(), {}, {}, QFont()).isNull());

    const QImage painted = paintTranslation(picture, {translated, same, slanted}, {"你好", "same", "倾斜"}, QFont());
    ASSERT_FALSE(painted.isNull());
    EXPECT_EQ(painted.format(), QImage::Format_RGB32);
    // The source picture is blank white, so a pixel darker than mid grey can only come from
    // painting. QRect's bottom() and right() are the last row and column inside, hence the
    // inclusive loops.
    auto inked = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(painted.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(translated.rect));
    EXPECT_FALSE(inked(same.rect)) << "a block whose translation is its own text is left alone";
    EXPECT_FALSE(inked(slanted.rect)) << "a slanted block is never painted";
}

TEST(TranslationMeasures, MarginsRoomAndStrokes)
{
    QImage picture(300, 60, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, 10, 60), Qt::black); // a bar at the left edge
    painter.fillRect(QRect(250, 10, 10, 40), Qt::black);
    // Ends painting before the picture is read by the calls below.
    painter.end();
    const auto [left, right] = sideMargins(picture, QRect(50, 20, 100, 20), Qt::white);
    // The block covers columns 50 to 149. The bar at the left ends at column 9, leaving 10 to 49,
    // so 40; the other starts at 250, leaving 150 to 249, so 100.
    EXPECT_EQ(left, 40);
    EXPECT_EQ(right, 100);
    // Nothing but ground lies between this block and the picture's right edge, and -1 tells that
    // apart from a measured distance.
    EXPECT_EQ(sideMargins(picture, QRect(270, 20, 10, 20), Qt::white).second, -1);
    // Two less than the margin of 100 measured above. With the neighbour at x 200 the gap is 50
    // and the room 45, so a block limits the room even where the picture shows no ink.
    EXPECT_EQ(roomRight(picture, QRect(50, 20, 100, 20), Qt::white, {}, 0), 98);
    const TranslationBlock neighbour{QRect(200, 15, 20, 30), "x", 20, 1, true};
    EXPECT_EQ(roomRight(picture, QRect(50, 20, 100, 20), Qt::white, {neighbour}, 1), 45);
    EXPECT_EQ(strokeWeight(picture, QRect(50, 20, 100, 20), {Qt::white, Qt::black}, 20), 0) << "no strokes";
    // An ink this close to the ground must give 0 as well, not a weight made up from a tiny
    // contrast.
    EXPECT_EQ(strokeWeight(picture, QRect(50, 20, 100, 20), {Qt::white, QColor(240, 240, 240)}, 20), 0);
}

} // namespace
} // namespace qx::capture
