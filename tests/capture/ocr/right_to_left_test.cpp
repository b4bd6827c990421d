/*
 * Feeds fixRightToLeft text in visual order and checks the logical order it leaves, with character
 * positions moved along with their letters. Only Arabic triggers a change: Hebrew, Latin and empty
 * text stay as they are. The positions pointer may be null.
 */
#include "capture/ocr/right_to_left.h"

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

const QString alef = QString(QChar(0x0627));
const QString beh = QString(QChar(0x0628));
const QString hebrew = QString(QChar(0x05D0)) + QChar(0x05D1);

TEST(RightToLeft, TextWithoutArabicIsUnchanged)
{
    for (QString text : {QString("abc 123"), hebrew + " x", QString()}) {
        const QString before = text;
        QList<CharPosition> positions{{0, 0.1f}};
        fixRightToLeft(text, &positions);
        EXPECT_EQ(text, before);
        EXPECT_EQ(positions[0].index, 0);
    }
}

TEST(RightToLeft, ArabicLettersReverseAndDigitRunsKeepTheirOrder)
{
    // Visual order: A B space 1 2 3 -> logical: 1 2 3 space B A.
    QString text = alef + beh + " 123";
    // The text has six characters, so index 9 lies past its end, while indices 2 and 4 have no
    // position at all.
    QList<CharPosition> positions{{0, 0.9f}, {1, 0.8f}, {3, 0.3f}, {5, 0.1f}, {9, 0.5f}};
    fixRightToLeft(text, &positions);
    EXPECT_EQ(text, "123 " + beh + alef);
    ASSERT_EQ(positions.size(), 5);
    // Sorted by the new indices: '1' (old 3) -> 0, '3' (old 5) -> 2, B (old 1) -> 4, A (old 0) -> 5.
    EXPECT_EQ(positions[0].index, 0);
    EXPECT_FLOAT_EQ(positions[0].x, 0.3f);
    EXPECT_EQ(positions[1].index, 2);
    EXPECT_EQ(positions[2].index, 4);
    EXPECT_FLOAT_EQ(positions[2].x, 0.8f);
    EXPECT_EQ(positions[3].index, 5);
    EXPECT_EQ(positions[4].index, 9); // outside the text: index kept
}

TEST(RightToLeft, LatinWordsInsideArabicStayTogether)
{
    // The space between the two Latin words belongs to their run; only the order around the run
    // turns.
    QString text = alef + " hello world " + beh;
    fixRightToLeft(text, nullptr);
    EXPECT_EQ(text, beh + " hello world " + alef);
}

} // namespace
} // namespace qx::capture::ocr
