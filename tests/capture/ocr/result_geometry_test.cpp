/*
 * Checks how recognized lines are tied to character offsets in a text, and how that tie survives
 * editing. Lines built by hand, with no recognition engine, go through Result::build; the tests
 * then ask the result for selection boxes, caret positions and hits on words, before and after
 * edited() changes the text. Places inside a line are fractions of its width, so the expected
 * pixels follow from box and fraction.
 */
#include "capture/ocr/result_geometry.h"

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

// Corners run clockwise from the top left. Leaving out the positions gives a line whose characters
// have no known places.
RedactLine lineAt(const QRectF& box, const QString& text, QList<CharPosition> positions = {})
{
    return {
        QPolygonF({box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}), text, std::move(positions)};
}

// Evenly spread positions, one a character.
QList<CharPosition> even(int count)
{
    QList<CharPosition> positions;
    // The half puts each place at its character's centre: four characters give 0.125, 0.375, 0.625
    // and 0.875, so the edges midway between them fall on quarters.
    for (int i = 0; i < count; ++i)
        positions.append({i, float((i + 0.5) / count)});
    return positions;
}

TEST(ResultGeometry, CharacterEdgesFollowKnownPlacesAndShareSurrogatePairs)
{
    const struct {
        const char* name;
        QString text;
        QList<CharPosition> positions;
        // One more edge than the text has UTF-16 units. Inner edges lie midway between
        // neighbouring centres: with 0.05 dropped, b goes midway between 0.1 and 0.9, at 0.5,
        // which gives edges 0.3 and 0.7. The surrogate pair's inner edge repeats its left one,
        // leaving the second half no width. In the last case 2/3 is what b held at 1 and a spread
        // to 1/3 give.
        QList<double> edges;
    } cases[] = {
        {"a place out of order is dropped", "abc", {{0, 0.1f}, {1, 0.05f}, {2, 0.9f}}, {0, 0.3, 0.7, 1}},
        {"no places: even", "ab", {}, {0, 0.5, 1}},
        {"unknown ends lean on 0 and 1", "abc", {{1, 0.5f}}, {0, 1.0 / 3, 2.0 / 3, 1}},
        {"a surrogate pair is one character", QString::fromUtf16(u"a\U0001F600b"), {},
            {0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 1}},
        {"bad entries are ignored", "ab", {{-1, 0.2f}, {5, 0.2f}, {0, -1.0f}, {1, 2.0f}}, {0, 2.0 / 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<double> edges = charEdges(c.text, c.positions);
        ASSERT_EQ(edges.size(), c.edges.size());
        for (qsizetype i = 0; i < edges.size(); ++i)
            EXPECT_NEAR(edges[i], c.edges[i], 1e-6) << "edge " << i;
    }
}

TEST(ResultGeometry, BuildPlacesLinesInRowsAndSkipsLinesThatDoNotFit)
{
    const QString text = "hello world\nnext";
    // Each number is the line's offset in the text. "lo" does match at 3 but starts before 11,
    // where "world" ends; "xtra" would end at 18 in a text of 16; the last "next" has no width and
    // repeats offsets already taken.
    const Result result = Result::build(text,
        {{0, lineAt(QRectF(0, 0, 50, 10), "hello", even(5))}, {6, lineAt(QRectF(60, 0, 50, 10), "world")},
            {3, lineAt(QRectF(0, 0, 10, 10), "lo")}, // before the last word's end
            {12, lineAt(QRectF(0, 20, 40, 10), "next", even(4))},
            {14, lineAt(QRectF(0, 40, 40, 10), "xtra")}, // beyond the text
            {12, lineAt(QRectF(0, 40, 0, 10), "next")}});
    ASSERT_EQ(result.words.size(), 3);
    EXPECT_EQ(result.words[1].start, 6);
    EXPECT_TRUE(result.words[1].whole);
    EXPECT_EQ(result.words[2].row, 1);
    ASSERT_EQ(result.rows.size(), 2);
    EXPECT_EQ(result.rows[0].wordCount, 2);
    EXPECT_EQ(result.rows[1].firstWord, 2);
    EXPECT_EQ(result.sourceIndex.size(), text.size());
    EXPECT_TRUE(Result::build("given text", {}).isEmpty());
}

// Each test gets a fresh result, so it may edit it in place. The words span 0 to 40 and 50 to 90,
// with a gap of 10 pixels for the space.
class EditedResult : public ::testing::Test {
protected:
    // "abcd efgh": two words of 40 pixels, characters 10 pixels wide.
    Result result = Result::build("abcd efgh",
        {{0, lineAt(QRectF(0, 0, 40, 10), "abcd", even(4))}, {5, lineAt(QRectF(50, 0, 40, 10), "efgh", even(4))}});
};

TEST_F(EditedResult, SelectionBoxesCoverRunsWithinOneLine)
{
    // The end is exclusive: characters 1 to 3 cover 10 to 40, and 5 and 6 cover 50 to 70.
    const QList<QRectF> across = result.selectionBoxes(1, 7);
    ASSERT_EQ(across.size(), 2);
    EXPECT_NEAR(across[0].left(), 10, 1e-6);
    EXPECT_NEAR(across[0].right(), 40, 1e-6);
    EXPECT_NEAR(across[1].left(), 50, 1e-6);
    EXPECT_NEAR(across[1].right(), 70, 1e-6);
    EXPECT_TRUE(result.selectionBoxes(4, 5).isEmpty()); // the space has no place
    EXPECT_TRUE(result.selectionBoxes(-5, 0).isEmpty());

    result.edited("abcd XY efgh");
    EXPECT_TRUE(result.selectionBoxes(5, 7).isEmpty()); // typed text
    // Offsets now count in the edited text, where "e" has moved from 5 to 8 while its box stays at
    // 50.
    const QList<QRectF> after = result.selectionBoxes(8, 10);
    ASSERT_EQ(after.size(), 1);
    EXPECT_NEAR(after[0].left(), 50, 1e-6);
}

TEST_F(EditedResult, EditsKeepPlacesOfUntouchedCharacters)
{
    const struct {
        const char* name;
        QString text;
        // For each character of the new text, its offset in the built text, or -1 where it was
        // typed.
        QList<int> sourceIndex;
    } cases[] = {
        {"a line break for the space", "abcd\nefgh", {0, 1, 2, 3, -1, 5, 6, 7, 8}},
        {"spaces added", "ab  cd efgh", {0, 1, -1, -1, 2, 3, 4, 5, 6, 7, 8}},
        {"the space removed", "abcdefgh", {0, 1, 2, 3, 5, 6, 7, 8}},
        {"a word replaced", "abcd XYZW", {0, 1, 2, 3, 4, -1, -1, -1, -1}},
        {"typed in front", "Zabcd efgh", {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // edited() changes the result itself, so every case starts from an unedited copy.
        Result copy = result;
        copy.edited(c.text);
        EXPECT_EQ(copy.text, c.text);
        EXPECT_EQ(copy.sourceIndex, c.sourceIndex);
    }
}

TEST_F(EditedResult, PositionAtFindsTheNearestCaretAlsoAfterEdits)
{
    // Carets stand at 10 and 20 here, and 12 is nearer to 10.
    EXPECT_EQ(result.positionAt(QPointF(12, 5)), 1);
    EXPECT_EQ(result.positionAt(QPointF(52, 50)), 5); // below: the nearest row, before "e"
    EXPECT_EQ(result.positionAt(QPointF(200, 5)), 9); // past the last word's end
    result.edited("Zabcd efgh");
    EXPECT_EQ(result.positionAt(QPointF(12, 5)), 2);
    EXPECT_EQ(result.positionAt(QPointF(39, 5)), 5); // right after "abcd" in the edited text
    EXPECT_EQ(Result().positionAt(QPointF(1, 1)), -1);
}

TEST_F(EditedResult, WordsAtCountsNegativePaddingAsNone)
{
    EXPECT_TRUE(result.wordsAt(QPointF(5, 5), 0));
    EXPECT_FALSE(result.wordsAt(QPointF(45, 5), 0));
    // The point lies 5 pixels from either word, so a padding of 6 reaches them.
    EXPECT_TRUE(result.wordsAt(QPointF(45, 5), 6));
    // Boxes shrunk by 5 would miss this point.
    EXPECT_TRUE(result.wordsAt(QPointF(1, 1), -5));
    EXPECT_FALSE(result.wordsAt(QPointF(-1, 5), -5));
}

} // namespace
} // namespace qx::capture::ocr
