#include "capture/ocr/line_reading.h"

#include "capture/ocr/engine.h"
#include "ocr_fixture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qx::capture::ocr {
namespace {

// A line picture for the stand-in reader: 48 rows, 8 columns a step; a step
// reads class k when its row k is white (0 blank, 1 "a", 2 "b", 3 "c").
QImage stepsPicture(const std::vector<int>& classes)
{
    QImage picture(8 * int(classes.size()), 48, QImage::Format_RGB888);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (size_t t = 0; t < classes.size(); ++t) {
        if (classes[t] > 0)
            painter.fillRect(8 * int(t), classes[t], 8, 1, Qt::white);
    }
    return picture;
}

// Steps "abab…" with a blank gap over steps [gapFrom, gapTo).
std::vector<int> alternating(int steps, int gapFrom, int gapTo)
{
    std::vector<int> classes(steps);
    for (int t = 0; t < steps; ++t)
        classes[t] = (t >= gapFrom && t < gapTo) ? 0 : 1 + t % 2;
    return classes;
}

QString repeated(const QString& text, int times)
{
    return text.repeated(times);
}

class LineReadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = test::engineWithReader(test::standInModel("reader_abc.onnx"));
        ASSERT_NE(engine, nullptr);
    }
    std::unique_ptr<Engine> engine;
};

TEST_F(LineReadingTest, GreedyDecodingMergesRepeatsUnlessABlankSeparatesThem)
{
    QList<LineReading> readings;
    QList<QList<CharPosition>> positions;
    readLines(*engine,
        {stepsPicture({1, 1, 0, 1}), stepsPicture({1, 1, 1}), stepsPicture({0, 0}), stepsPicture({2, 3, 0, 0, 1})},
        readings, &positions);
    ASSERT_EQ(readings.size(), 4);
    EXPECT_EQ(readings[0].text, "aa");
    EXPECT_EQ(readings[1].text, "a");
    EXPECT_EQ(readings[2].text, "");
    EXPECT_EQ(readings[2].score, 0.0f);
    EXPECT_EQ(readings[3].text, "bca");
    EXPECT_GT(readings[0].score, 0.99f);

    // Centres: the first "a" spans steps 0..1 of a 32-wide picture in a 320-wide batch of 40 steps.
    ASSERT_EQ(positions[0].size(), 2);
    EXPECT_EQ(positions[0][0].index, 0);
    EXPECT_FLOAT_EQ(positions[0][0].x, 1.0f * 8 / 32);
    EXPECT_EQ(positions[0][1].index, 1);
    EXPECT_FLOAT_EQ(positions[0][1].x, 3.5f * 8 / 32);
    EXPECT_TRUE(positions[2].isEmpty());
}

// A blank step at which the space comes next is a word gap once the space
// has a twentieth or more there: word gaps the model sees but does not let
// the space win stay gaps whatever small differences its scores have.
TEST_F(LineReadingTest, ABlankStepWhereTheSpaceComesNextIsAWordGap)
{
    // "ab", a blank step, "ab"; at the blank step the space's row has `lit`
    // of its 8 pixels white: a class's value there is the sum over its row.
    const auto gap = [](int lit) {
        QImage picture = stepsPicture({1, 2, 0, 1, 2});
        QPainter painter(&picture);
        painter.fillRect(16, 0, 8, 1, Qt::white);
        painter.fillRect(16, 4, lit, 1, Qt::white);
        return picture;
    };
    QList<LineReading> readings;
    QList<QList<CharPosition>> positions;
    // Space values 0.5 (a tie, which the blank wins), 0.12 and 0.018.
    readLines(*engine, {gap(8), gap(7), gap(6)}, readings, &positions);
    ASSERT_EQ(readings.size(), 3);
    EXPECT_EQ(readings[0].text, "ab ab");
    EXPECT_EQ(readings[1].text, "ab ab");
    EXPECT_EQ(readings[2].text, "abab");
    // The gap's place is its step's middle; the letters' scores alone make the line's.
    ASSERT_EQ(positions[1].size(), 5);
    EXPECT_EQ(positions[1][2].index, 2);
    EXPECT_FLOAT_EQ(positions[1][2].x, 2.5f * 8 / 40);
    EXPECT_GT(readings[1].score, 0.99f);
}

// Read side by side, every line still gets its own reading in its place.
TEST_F(LineReadingTest, LinesReadOnSeveralThreadsKeepTheirOrder)
{
    QList<QImage> pictures;
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        // Narrow and wide lines mixed: 1 to 60 steps of "a", "b" or "c" runs.
        const int steps = 1 + (i * 37) % 60;
        std::vector<int> classes(steps, 0);
        QString text;
        for (int t = 0; t < steps; t += 2) {
            classes[t] = 1 + (i + t) % 3;
            text += QChar(u'a' + (i + t) % 3);
        }
        pictures.append(stepsPicture(classes));
        expected.append(text);
    }
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        engine->threads = threads;
        QList<LineReading> readings;
        readLines(*engine, pictures, readings);
        QStringList texts;
        for (const LineReading& reading : readings)
            texts.append(reading.text);
        EXPECT_EQ(texts, expected);
    }
}

// Lines added while the caller goes on are read beside it; the readings come
// back in the order added, with the lines added last.
TEST_F(LineReadingTest, LinesAddedWhileTheCallerWorksComeBackInTheirOrder)
{
    engine->threads = 4;
    LineReader reader(*engine, true);
    QStringList expected;
    for (int i = 0; i < 30; ++i) {
        const std::vector<int> classes = alternating(2 + i % 7, 1, 1 + i % 2);
        QString text;
        for (int c : classes)
            text += c ? QString(QChar(u'a' + c - 1)) : QString();
        EXPECT_EQ(reader.add(stepsPicture(classes)), i);
        expected.append(text);
    }
    QList<LineReading> readings;
    QList<QList<CharPosition>> positions;
    reader.finish(readings, &positions);
    QStringList texts;
    for (const LineReading& reading : readings)
        texts.append(reading.text);
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(positions.size(), 30);
}

// A line given up reads empty however far the helpers got with it; the
// lines beside it, a wide one cut into pieces among them, read as added.
TEST_F(LineReadingTest, DroppedLinesReadEmptyAndLeaveTheOthers)
{
    const std::vector<int> wide = alternating(1550, 1484, 1500);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        engine->threads = threads;
        LineReader reader(*engine, true);
        for (int i = 0; i < 6; ++i)
            reader.add(stepsPicture(i % 3 == 1 ? wide : alternating(4, 4, 4)));
        reader.drop(1);
        reader.drop(3);
        EXPECT_THROW(reader.drop(6), std::out_of_range);
        QList<LineReading> readings;
        QList<QList<CharPosition>> positions;
        reader.finish(readings, &positions);
        ASSERT_EQ(readings.size(), 6);
        const QStringList expected{"abab", "", "abab", "", repeated("ab", 742) + " " + repeated("ab", 25), "abab"};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(readings[i].text, expected[i]) << i;
            EXPECT_EQ(positions[i].size(), expected[i].size() - expected[i].count(u' ')) << i;
        }
    }
}

TEST_F(LineReadingTest, EmptyListRunsNothing)
{
    QList<LineReading> readings{{"old", 1}};
    readLines(*engine, {}, readings);
    EXPECT_TRUE(readings.isEmpty());
}

TEST_F(LineReadingTest, WideLinesAreCutAtGapsAndJoinedWithASpace)
{
    // 12400 columns (1550 steps) with a blank gap over columns 11872..11999: cut at 11936.
    QList<LineReading> readings;
    QList<QList<CharPosition>> positions;
    readLines(*engine, {stepsPicture(alternating(1550, 1484, 1500)), stepsPicture(alternating(1500, 1484, 1492))},
        readings, &positions);
    ASSERT_EQ(readings.size(), 2);
    EXPECT_EQ(readings[0].text, repeated("ab", 742) + " " + repeated("ab", 25));
    // Exactly 250 times as wide as high: one piece, no space.
    EXPECT_EQ(readings[1].text, repeated("ab", 742) + repeated("ab", 4));
    ASSERT_EQ(positions[0].size(), 742 * 2 + 50);
    EXPECT_EQ(positions[0][742 * 2].index, 742 * 2 + 1);
    EXPECT_NEAR(positions[0][742 * 2].x, (12000 + 4) / 12400.0, 1e-4);
}

TEST(LineCutting, CutsInBlankRunsAndThroughInkOtherwise)
{
    // 100 × 8, ink everywhere except columns 30..35; pieces at most 40 wide.
    QImage picture(100, 8, QImage::Format_RGB888);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.fillRect(30, 0, 6, 8, Qt::white);
    painter.fillRect(0, 0, 100, 5, Qt::white);
    painter.end();
    // Background is white (most pixels), ink black: columns 30..35 are blank.
    const std::vector<LineCut> cuts = splitWideLine(picture, 40);
    ASSERT_EQ(cuts.size(), 3u);
    EXPECT_EQ(cuts[0].x, 0);
    EXPECT_EQ(cuts[0].width, 33);
    EXPECT_FALSE(cuts[0].spaceBefore);
    EXPECT_EQ(cuts[1].x, 33);
    EXPECT_EQ(cuts[1].width, 40);
    EXPECT_TRUE(cuts[1].spaceBefore);
    EXPECT_EQ(cuts[2].x, 73);
    EXPECT_EQ(cuts[2].width, 27);
    EXPECT_FALSE(cuts[2].spaceBefore);
}

// Also when the failing run is on another thread than the caller's.
TEST(LineReadingModel, ClassCountMustMatchTheCharacters)
{
    std::unique_ptr<Engine> engine = test::engineWithReader(test::standInModel("reader_mismatch.onnx"));
    ASSERT_NE(engine, nullptr);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        engine->threads = threads;
        QList<LineReading> readings;
        try {
            readLines(*engine, QList<QImage>(8, stepsPicture({1})), readings);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "the reading model's characters do not match its classes");
        }
    }
}

TEST(HalfWidthLatin, FullWidthFormsInsideLatinWordsBecomeHalfWidth)
{
    const struct {
        QString read, written;
    } cases[] = {
        {QStringLiteral("wａｎｇ@exａmｐｌe．com"), "wang@example.com"},
        {QStringLiteral("ＡＢＣ１２３"), "ABC123"}, // apart from Chinese: Latin
        {QStringLiteral("Ｅ"), "E"}, // a table cell's one letter
        {QStringLiteral("第３页"), QStringLiteral("第３页")}, // beside Chinese it may be meant so
        {QStringLiteral("价格：１２元"), QStringLiteral("价格：１２元")},
        {QStringLiteral("使用Python，然后"), QStringLiteral("使用Python，然后")}, // Chinese punctuation stays
        {QStringLiteral("v１．２ ok"), "v1.2 ok"},
        {QStringLiteral("a．．b"), QStringLiteral("a．．b")}, // two marks are no word
    };
    for (const auto& c : cases) {
        QString text = c.read;
        halfWidthInLatin(text);
        EXPECT_EQ(text, c.written) << c.read.toStdString();
    }
}

TEST(WideCharacters, CjkFullWidthAndSurrogatesAreWide)
{
    for (char16_t c : {u'\u2E80', u'中', u'\u9FFF', u'\uF900', u'\uFF01', u'\uFFEF', char16_t(0xD800)})
        EXPECT_TRUE(isWideChar(c)) << int(c);
    for (char16_t c : {u'a', u' ', u'\u2E7F', u'\uA000', u'\uFFF0'})
        EXPECT_FALSE(isWideChar(c)) << int(c);
}

TEST(Decoding, FirstLargestFindsWhatMaxElementFinds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lengths around the four-lane, sixteen-value steps and the real class count.
    for (const int count : {1, 3, 15, 16, 17, 31, 48, 6625}) {
        for (const int at : {0, count / 2, count - 1}) {
            std::vector<float> values(count);
            for (int i = 0; i < count; ++i)
                values[i] = -1.0f - float((i * 37) % 11);
            values[at] = 0.5f;
            EXPECT_EQ(firstLargest(values.data(), count), at) << count << " " << at;
            values[count - 1 - (count - 1 - at) / 2] = 0.5f; // a tie after it: the first counts
            EXPECT_EQ(firstLargest(values.data(), count), at) << count << " " << at;
        }
    }
    const std::vector<std::vector<float>> cases = {
        std::vector<float>(20, -3.0f), // all equal
        {nan, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, // NaN first wins
        {1, nan, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, nan}, // NaN later is passed over
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, nan, 0}, // NaN in the last lane
        {-0.0f, 0.0f, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, 0.0f}, // signed zeros tie
        {-5, -4, -3, -2, -1, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, -0.5f}, // in the tail
    };
    for (const std::vector<float>& values : cases) {
        EXPECT_EQ(firstLargest(values.data(), int64_t(values.size())),
            std::max_element(values.begin(), values.end()) - values.begin());
    }
}

TEST(PictureHelpers, TensorPlanesAreBlueGreenRedInMinusOneToOne)
{
    QImage picture(2, 1, QImage::Format_RGB888);
    picture.setPixelColor(0, 0, QColor(255, 0, 51));
    picture.setPixelColor(1, 0, QColor(0, 255, 0));
    std::vector<float> slot(3 * 4, 7.0f);
    fillLineTensor(fitPicture(picture, 2, 1), slot.data(), 4);
    EXPECT_FLOAT_EQ(slot[0], 51 / 127.5f - 1); // blue plane
    EXPECT_FLOAT_EQ(slot[4], -1.0f); // green plane
    EXPECT_FLOAT_EQ(slot[5], 1.0f);
    EXPECT_FLOAT_EQ(slot[8], 1.0f); // red plane
    EXPECT_FLOAT_EQ(slot[2], 7.0f); // right of the picture: untouched
    EXPECT_EQ(fitPicture(picture, 4, 3).size(), QSize(4, 3));
    EXPECT_EQ(fitPicture(picture, 4, 3).format(), QImage::Format_RGB888);
}

} // namespace
} // namespace qx::capture::ocr
