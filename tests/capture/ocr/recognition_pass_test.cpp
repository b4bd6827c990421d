#include "capture/ocr/recognition_pass.h"

#include "capture/ocr/engine.h"
#include "capture/ocr/reading_order.h"
#include "ocr_fixture.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

using test::drawText;

// How many characters of `drawn` the read text holds in their order (the
// longest common subsequence), white space left out.
int charactersInOrder(QString drawn, QString read)
{
    drawn.remove(u' ');
    read.remove(u' ');
    std::vector<int> previous(read.size() + 1, 0), current(read.size() + 1, 0);
    for (QChar d : drawn) {
        for (qsizetype j = 0; j < read.size(); ++j)
            current[j + 1] = d == read[j] ? previous[j] + 1 : std::max(previous[j + 1], current[j]);
        std::swap(previous, current);
    }
    return previous.back();
}

class RecognitionPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        engine = loadEngine(folder.path(), 2, &error);
        ASSERT_NE(engine, nullptr) << error.toStdString();
    }
    test::ComponentsFolder folder;
    std::unique_ptr<Engine> engine;
};

TEST_F(RecognitionPass, ReadsChineseAndEnglishLinesInOrder)
{
    const QImage picture = drawText(QSize(900, 260),
        {{"Quillet reads text on screen", QRect(40, 20, 820, 50)}, {"识别屏幕上的文字", QRect(40, 100, 820, 50)},
            {"Invoice 2026 total 1234", QRect(40, 180, 820, 50)}});
    QList<Line> lines;
    QString error;
    ASSERT_TRUE(readPicture(*engine, picture, lines, true, &error)) << error.toStdString();
    const QStringList texts = lineTexts(lines);
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts[0].contains("Quillet")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("screen")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains("识别")) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains("文字")) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].contains("2026")) << texts[2].toStdString();
    EXPECT_TRUE(texts[2].contains("1234")) << texts[2].toStdString();

    // Boxes lie roughly where the text was drawn, and positions are fractions.
    for (const Line& line : lines) {
        const QRectF box = line.corners.boundingRect();
        const int row = box.center().y() < 75 ? 0 : box.center().y() < 155 ? 1 : 2;
        EXPECT_NEAR(box.center().y(), 45 + 80 * row, 15) << line.text.toStdString();
        EXPECT_GE(box.left(), 20);
        EXPECT_GE(line.score, 0.5f);
        EXPECT_FALSE(line.positions.isEmpty());
        for (const CharPosition& p : line.positions) {
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, 1.0f);
            EXPECT_LT(p.index, line.text.size());
        }
    }
}

// Small Latin lines read at their own size keep the gaps between their words.
TEST_F(RecognitionPass, SmallLinesKeepTheirWordGaps)
{
    const QStringList drawn
        = {"Select words on the picture and copy them", "Settings saved to the data folder at 21:45"};
    for (int pixels : {20, 24, 28, 32}) {
        SCOPED_TRACE(pixels);
        const QImage picture = drawText(QSize(1000, 6 * pixels),
            {{drawn[0], QRect(20, pixels, 960, 2 * pixels)}, {drawn[1], QRect(20, 3 * pixels, 960, 2 * pixels)}},
            pixels);
        QList<Line> lines;
        QString error;
        ASSERT_TRUE(readPicture(*engine, picture, lines, false, &error)) << error.toStdString();
        EXPECT_EQ(lineTexts(lines), drawn);
    }
}

// Rows set close as a terminal sets them, every character in its own cell, a
// wide one in three: the detector's boxes reach into the rows above and below.
TEST_F(RecognitionPass, LetterSpacedRowsSetCloseReadRowByRow)
{
    test::ensureApplication();
    const QStringList shell{"user@host:~/报告$ ls", "季度报告.docx  会议纪要.md  测试数据.csv  照片",
        "user@host:~/报告$ cat 会议纪要.md | head -3", "项目例会纪要 2026 年 3 月 2 日",
        "参会人员：王芳、李明、赵磊、孙悦、Alex Chen，会议由王芳主持，记录人为孙悦，会议地点在三楼会议室",
        "一、上周进展：新版本已经在内部试用，复制的文字按阅读顺序排列，表格可以直接粘贴到电子表格里",
        "user@host:~/报告$ git status --short", " M 会议纪要.md", "?? 测试数据.csv", "user@host:~/报告$ echo 完成",
        "完成"};
    const int pitch = 19;
    QImage picture(1920, 420, QImage::Format_RGB32);
    picture.fill(QColor(24, 24, 24));
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, 1920, 30), QColor(52, 52, 52));
    painter.setPen(QColor(220, 220, 220));
    QFont narrow("DejaVu Sans Mono");
    narrow.setPixelSize(15);
    QFont wide("Noto Sans CJK SC");
    wide.setPixelSize(14);
    const int cell = QFontMetrics(narrow).horizontalAdvance(u'M');
    for (int row = 0; row < shell.size(); ++row) {
        int column = 0;
        for (QChar c : shell[row]) {
            const bool isWide = c.unicode() >= 0x2e80;
            painter.setFont(isWide ? wide : narrow);
            painter.drawText(QRect(12 + cell * column, 40 + pitch * row, cell * (isWide ? 3 : 1), pitch),
                Qt::AlignCenter, QString(c));
            column += isWide ? 3 : 1;
        }
    }
    painter.end();
    QList<Line> lines;
    QString error;
    ASSERT_TRUE(readPicture(*engine, picture, lines, false, &error)) << error.toStdString();
    const QStringList texts = lineTexts(lines);
    ASSERT_EQ(texts.size(), shell.size()) << texts.join(" | ").toStdString();
    // Every row read holds more of its own row than of any other.
    for (int row = 0; row < shell.size(); ++row) {
        for (int other = 0; other < shell.size(); ++other) {
            EXPECT_GE(charactersInOrder(shell[row], texts[row]), charactersInOrder(shell[other], texts[row]))
                << texts[row].toStdString() << " against " << shell[other].toStdString();
        }
    }
}

TEST_F(RecognitionPass, EmptyAndBlankPicturesReadNothing)
{
    QList<Line> lines;
    EXPECT_TRUE(readPicture(*engine, QImage(), lines, false, nullptr));
    QImage blank(100, 100, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    EXPECT_TRUE(readPicture(*engine, blank, lines, false, nullptr));
    QImage tiny(10, 10, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    EXPECT_TRUE(readPicture(*engine, tiny, lines, false, nullptr));
    EXPECT_TRUE(lines.isEmpty());
}

} // namespace
} // namespace qx::capture::ocr

namespace qx::capture::ocr {
namespace {

int count(const QString& text, const QString& word)
{
    return int(text.count(word));
}

TEST_F(RecognitionPass, TallPictureReadsEveryLineOnceAcrossBands)
{
    QList<test::DrawnLine> drawn;
    for (int i = 0; i < 20; ++i)
        drawn.append({QString("line %1 alpha").arg(i + 10), QRect(20, 10 + 60 * i, 400, 40)});
    const QImage picture = drawText(QSize(440, 1220), drawn);
    QList<Line> lines;
    QString error;
    ASSERT_TRUE(readPicture(*engine, picture, lines, false, &error)) << error.toStdString();
    const QString all = lineTexts(lines).join("\n");
    EXPECT_EQ(count(all, "alpha"), 20) << all.toStdString();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(count(all, QString::number(i + 10)), 1) << i;
}

// Lines far apart on a blank page: bands are detected over the rows about
// them, and a line near where such rows end is read as a whole band finds it.
TEST_F(RecognitionPass, LinesFarApartAreReadOnceEach)
{
    const QString text = QString::fromUtf8("Backup finished at 21:45 备份已完成");
    QList<test::DrawnLine> drawn;
    for (const int top : {10, 430, 560, 1040})
        drawn.append({text, QRect(20, top, 700, 28)});
    drawn.append({QString("page 7"), QRect(900, 760, 120, 28)});
    QList<Line> lines;
    QString error;
    ASSERT_TRUE(readPicture(*engine, drawText(QSize(1040, 1080), drawn, 21), lines, false, &error))
        << error.toStdString();
    const QString all = lineTexts(lines).join("\n");
    EXPECT_EQ(lines.size(), 5) << all.toStdString();
    EXPECT_EQ(count(all, "Backup finished"), 4) << all.toStdString();
    EXPECT_EQ(count(all, QString::fromUtf8("备份已完成")), 4) << all.toStdString();
    EXPECT_EQ(count(all, "page 7"), 1) << all.toStdString();
}

// Lines of mixed scripts three apart, the middle one a few rows above where
// the first two bands' rows meet (row 240): the two bands find it a little
// apart, and each line is still read once.
TEST_F(RecognitionPass, LinesAboutWhereTwoBandsMeetAreReadOnce)
{
    const QString text
        = QString::fromUtf8("Settings saved to the data folder at 21:45 识别结果按照阅读顺序排列，表格保持原样。");
    const struct {
        int height;
        int centre;
    } cases[] = {{28, 235}, {32, 235}, {32, 236}, {20, 240}, {26, 244}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " px at row " << c.centre);
        QList<test::DrawnLine> drawn;
        for (int row = -1; row <= 1; ++row)
            drawn.append({text, QRect(20, c.centre - c.height / 2 + 2 * c.height * row, 1000, c.height)});
        QList<Line> lines;
        QString error;
        ASSERT_TRUE(readPicture(*engine, drawText(QSize(1040, 700), drawn, c.height * 3 / 4), lines, false, &error))
            << error.toStdString();
        const QString all = lineTexts(lines).join("\n");
        EXPECT_EQ(lines.size(), 3) << all.toStdString();
        EXPECT_EQ(count(all, "Settings"), 3) << all.toStdString();
        EXPECT_EQ(count(all, QString::fromUtf8("原样")), 3) << all.toStdString();
    }
}

// A line taller than two bands overlap, across the rows where they meet, is
// cut by every band that holds it: the strip is detected again in tall bands.
// Lines the bands before had found, and the band detected meanwhile, are read
// once all the same.
TEST_F(RecognitionPass, LineTallerThanTheBandOverlapIsReadOnceWithTheLinesAboutIt)
{
    for (const int bigTop : {100, 420}) {
        SCOPED_TRACE(testing::Message() << "the tall line at row " << bigTop);
        QList<test::DrawnLine> drawn;
        for (int i = 0; i < 8; ++i) {
            const int top = 10 + 120 * i;
            if (top + 28 < bigTop || top > bigTop + 240)
                drawn.append({QString("line %1 alpha").arg(i + 10), QRect(20, top, 500, 28)});
        }
        QImage picture = drawText(QSize(1040, 1000), drawn);
        QPainter(&picture).drawImage(
            0, bigTop, drawText(QSize(1040, 240), {{QString("Tall 88"), QRect(20, 0, 1000, 240)}}, 200));
        QList<Line> lines;
        QString error;
        ASSERT_TRUE(readPicture(*engine, picture, lines, false, &error)) << error.toStdString();
        const QString all = lineTexts(lines).join("\n");
        EXPECT_EQ(lines.size(), drawn.size() + 1) << all.toStdString();
        EXPECT_EQ(count(all, "Tall 88"), 1) << all.toStdString();
        for (const test::DrawnLine& line : drawn)
            EXPECT_EQ(count(all, line.text), 1) << line.text.toStdString() << "\n" << all.toStdString();
    }
}

TEST_F(RecognitionPass, FlatWidePictureIsReadInStripsAndJoinedAcrossThem)
{
    // 6000 × 40 is detected at 4500 × 30, in five overlapping strips.
    QList<test::DrawnLine> drawn;
    for (int i = 0; i < 6; ++i)
        drawn.append({QString("fox%1 jumps").arg(i), QRect(40 + 1000 * i, 0, 900, 40)});
    const QImage picture = drawText(QSize(6000, 40), drawn, 30);
    QList<Line> lines;
    QString error;
    ASSERT_TRUE(readPicture(*engine, picture, lines, false, &error)) << error.toStdString();
    const QString all = lineTexts(lines).join(" ");
    EXPECT_EQ(count(all, "jumps"), 6) << all.toStdString();
    for (const Line& line : lines) {
        EXPECT_LE(line.corners.boundingRect().right(), 6000);
        EXPECT_GE(line.corners.boundingRect().left(), 0);
    }
}

TEST(RecognitionPassModel, ReaderThatDoesNotFitFailsThePass)
{
    std::unique_ptr<Engine> engine = test::engineWithReader(test::standInModel("reader_mismatch.onnx"));
    ASSERT_NE(engine, nullptr);
    QList<Line> lines;
    QString error;
    EXPECT_FALSE(
        readPicture(*engine, drawText(QSize(300, 60), {{"hello", QRect(10, 10, 280, 40)}}), lines, true, &error));
    EXPECT_EQ(error, "the reading model's characters do not match its classes");
    EXPECT_TRUE(lines.isEmpty());
}

TEST(StripBoxes, PartsOfOneLineInTwoStripsBecomeOneAxisAlignedBox)
{
    const Box left{QPointF(100, 10), QPointF(200, 12), QPointF(200, 32), QPointF(100, 30)};
    const Box right{QPointF(190, 11), QPointF(300, 11), QPointF(300, 31), QPointF(190, 31)};
    const Box rotated{QPointF(0, 100), QPointF(50, 90), QPointF(52, 100), QPointF(2, 110)};
    const QList<Box> joined = joinStripBoxes({{0, left}, {1, right}, {0, rotated}});
    ASSERT_EQ(joined.size(), 2);
    EXPECT_EQ(joined[0], (Box{QPointF(100, 10), QPointF(300, 10), QPointF(300, 32), QPointF(100, 32)}));
    EXPECT_EQ(joined[1], rotated);
    // One strip only: unchanged.
    EXPECT_EQ(joinStripBoxes({{0, left}, {0, right}}), (QList<Box>{left, right}));
}

TEST(StraightenLine, TallBoxesAreTurnedAndFlatOnesKeptUpright)
{
    QImage working(100, 100, QImage::Format_RGB888);
    working.fill(Qt::white);
    // Each with a tenth of its height of room above and below its line.
    const QImage flat
        = straightenLine(working, Box{QPointF(10, 10), QPointF(60, 10), QPointF(60, 30), QPointF(10, 30)});
    EXPECT_EQ(flat.size(), QSize(50, 24));
    const QImage tall
        = straightenLine(working, Box{QPointF(10, 10), QPointF(30, 10), QPointF(30, 70), QPointF(10, 70)});
    EXPECT_EQ(tall.size(), QSize(60, 24));
    EXPECT_TRUE(straightenLine(working, Box{QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)}).isNull());
    EXPECT_EQ(flat.pixelColor(3, 3), QColor(Qt::white));
}

// A level box whose corners lost their fractions (one pixel lower at the
// right) is cut out as its bounds, pixel for pixel and with all its rows; a
// box slanted further is resampled along its slant. Either keeps a tenth of
// its height of room when its ink needs no more.
TEST(StraightenLine, LevelBoxesAreCutOutAndSlantedOnesResampled)
{
    QImage working(200, 60, QImage::Format_RGB888);
    working.fill(Qt::white);
    for (int y = 26; y < 34; ++y)
        for (int x = 0; x < working.width(); ++x)
            working.setPixelColor(x, y, (x / 3 + y) % 2 ? Qt::black : Qt::white);
    const QImage level
        = straightenLine(working, Box{QPointF(10, 20), QPointF(150, 21), QPointF(149, 40), QPointF(10, 39)});
    EXPECT_EQ(level, working.copy(QRect(10, 18, 140, 24)));
    const Box slanted{QPointF(10, 20), QPointF(150, 26), QPointF(149, 46), QPointF(9, 40)};
    const QImage resampled = straightenLine(working, slanted);
    EXPECT_EQ(resampled.size(), QSize(140, 24));
    EXPECT_NE(resampled, working.copy(QRect(9, 18, 141, 24)));
}

// A line whose box hugs its letters is cut with room about its ink, as much
// whatever the box's height; the rows gained are the picture's own.
TEST(StraightenLine, ABoxThatHugsItsLettersIsGivenRoomAboutTheirInk)
{
    QImage working(200, 80, QImage::Format_RGB888);
    working.fill(Qt::white);
    for (int y = 30; y < 50; ++y)
        for (int x = 20; x < 180; ++x)
            working.setPixelColor(x, y, (x / 3 + y) % 2 ? Qt::black : Qt::white);
    // 20 rows of ink: 30 rows about them, whether the box takes 20 or 22.
    for (const auto& [top, bottom] : {std::pair{30, 50}, std::pair{29, 51}}) {
        SCOPED_TRACE(bottom - top);
        const QImage line = straightenLine(
            working, Box{QPointF(15, top), QPointF(185, top), QPointF(185, bottom), QPointF(15, bottom)});
        EXPECT_EQ(line, working.copy(QRect(15, 25, 170, 30)));
    }
}

TEST(RecognitionPassScale, DetectionBandsHoldFewerRowsOfWiderStrips)
{
    const struct {
        int stripWidth;
        int rows;
    } cases[] = {
        {1, 2000}, // narrow parts: as tall as the bands after a cut line
        {600, 544},
        {700, 480},
        {800, 416}, // the widest strip's pixels, down to the detector's step
        {992, 320},
        {1056, 320}, // the widest strips: the fewest
        {100000, 320},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectionBandRows(c.stripWidth), c.rows) << c.stripWidth;
    // One strip 1080 high: six bands of 320 rows overlapping by 160, or three of 480.
    EXPECT_EQ(detectorPasses(QSize(1000, 1080)), 6);
    EXPECT_EQ(detectorPasses(QSize(700, 1080)), 3);
}

// Every scaling stays within the 40-megapixel cap, however thin the picture.
TEST(RecognitionPassScale, DetectionAndEnlargementStayWithinThePixelCap)
{
    const struct {
        QSize size;
        double detection;
    } cases[] = {
        {QSize(1000, 800), 1.0}, {QSize(4000, 3000), 0.5}, {QSize(10, 200), 3.0},
        {QSize(20, 5000), 1.5}, // a tall line of small text is still enlarged
        {QSize(1, 100000), -1}, // not 30x: 90 megapixels in hundreds of bands
        {QSize(100000, 1), -1}, // enlarged only as far as the passes allow
    };
    const double capPasses = detectorPasses(QSize(6324, 6324));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        const double s = detectionScale(c.size);
        EXPECT_LE(double(c.size.width()) * c.size.height() * s * s, 40e6 * (1 + 1e-9));
        if (c.detection > 0) {
            EXPECT_NEAR(s, c.detection, 1e-9);
        }
        const QSize detection(std::max(1, int(c.size.width() * s)), std::max(1, int(c.size.height() * s)));
        if (s > std::min(1.0, 2000.0 / c.size.width())) {
            EXPECT_LE(detectorPasses(detection), capPasses);
            EXPECT_LE(detectorPixels(detection), 40e6);
        }
    }

    // A thin picture enlarged for small text is not taken past the cap.
    QImage thin(1, 100000, QImage::Format_Grayscale8);
    thin.fill(255);
    double factor = 30.0;
    const QImage enlarged = enlargedWithinCap(thin, factor);
    EXPECT_LE(qint64(enlarged.width()) * enlarged.height(), qint64(40'000'000));
    EXPECT_NEAR(factor, 20.0, 1e-9);
    double small = 1.6;
    EXPECT_EQ(enlargedWithinCap(QImage(100, 50, QImage::Format_RGB32), small).size(), QSize(160, 80));
    // Enlarged as the reading takes it: transparent parts on white.
    QImage clear(10, 10, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    double twice = 2.0;
    const QImage onWhiteEnlarged = enlargedWithinCap(clear, twice);
    EXPECT_EQ(onWhiteEnlarged.format(), QImage::Format_RGB888);
    EXPECT_EQ(onWhiteEnlarged.pixel(7, 13), qRgb(255, 255, 255));
    double shrink = 0.5;
    EXPECT_EQ(enlargedWithinCap(thin, shrink).size(), thin.size()); // never made smaller
    EXPECT_EQ(shrink, 1.0);
}

} // namespace
} // namespace qx::capture::ocr
