/*
 * Draws QR codes into pictures and checks that they are found, placed and turned into links. The
 * plain functions readCodes, codeTexts and codeLink answer directly. CodeMarks instead takes a
 * picture and a rectangle, holds a scan pending, and delivers its marks with one changed signal
 * while events run, which is why its tests need an application and wait with eventsUntil. A new
 * rectangle drops the marks of the old one at once, before the new scan has an answer.
 */
#include "capture/ocr/code_marks.h"
#include "capture/ocr/code_reader.h"

#include "ocr_fixture.h"
#include "qr_picture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

namespace qx::capture {
namespace {

using qx::capture::test::qrCode;

// A white picture with codes at the given places.
QImage withCodes(QSize size, const QList<std::pair<std::string, QPoint>>& codes, int side = 120)
{
    // A new QImage holds undefined pixels, so it is filled before painting. The white also gives
    // the codes the light margin a reader needs to tell them from their surroundings.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (const auto& [text, at] : codes)
        painter.drawImage(at, qrCode(text, side));
    return picture;
}

using ocr::test::eventsUntil;

// Three codes are drawn, but two of them carry the same text, so two marks are expected.
TEST(CodeReader, FindsEachTextOnceWithItsPlace)
{
    const QImage picture = withCodes(QSize(600, 300),
        {{"https://example.com/a", QPoint(20, 40)}, {"second code", QPoint(240, 40)},
            {"https://example.com/a", QPoint(440, 150)}});
    const QList<CodeMark> found = readCodes(picture, false);
    ASSERT_EQ(found.size(), 2);
    QStringList texts{found[0].text, found[1].text};
    // Sorted because the order in which the codes are found is not part of what is checked.
    texts.sort();
    EXPECT_EQ(texts, QStringList({"https://example.com/a", "second code"}));
    for (const CodeMark& mark : found) {
        if (mark.text == "second code") {
            // The place may overshoot the drawn square by 2 pixels on each side. The width check
            // below keeps a tiny rectangle somewhere inside the code from passing as well.
            EXPECT_TRUE(QRect(240, 40, 120, 120).adjusted(-2, -2, 2, 2).contains(mark.rect));
            EXPECT_GT(mark.rect.width(), 80);
        }
    }
    // A null picture and a blank one both give an empty list rather than an error.
    EXPECT_TRUE(readCodes(QImage(), true).isEmpty());
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(codeTexts(blank).isEmpty());
}

TEST(CodeReader, LightCodesOnADarkGroundAreRead)
{
    QImage inverted = withCodes(QSize(200, 200), {{"inverted", QPoint(40, 40)}});
    // Gives light modules on a black ground, the reverse of what qrCode draws.
    inverted.invertPixels();
    EXPECT_EQ(codeTexts(inverted), QStringList({"inverted"}));
}

TEST(CodeReader, LinksAreHttpAddressesWithAHost)
{
    // An empty link means the text is not taken as one. White space at the ends is trimmed and the
    // scheme may be in capitals, with the spelling kept as it was. A space or control character
    // inside, a missing host, or a length of 8 + 2041 = 2049 characters rules the text out.
    const struct {
        QString text;
        QString link;
    } cases[] = {
        {"  https://example.com/path?q=1  ", "https://example.com/path?q=1"},
        {"HTTP://Example.com", "HTTP://Example.com"},
        {"ftp://example.com/file", ""},
        {"https://example.com/a b", ""},
        {"https://" + QString(2041, 'a'), ""}, // 2049 characters
        {"https://", ""},
        {"https:///path", ""},
        {"https://example.com/\x01", ""},
        {"just text", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(codeLink(c.text), c.link);
    }
}

class CodeMarksTest : public ::testing::Test {
protected:
    void SetUp() override { ocr::test::ensureApplication(); }
};

TEST_F(CodeMarksTest, ARestingSelectionIsScannedForAtMostFiveCodes)
{
    // Six codes in a row, of different sizes and heights.
    const int sides[] = {120, 150, 130, 110, 160, 140};
    QImage picture(1100, 260, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // Codes start 175 pixels apart and every second one sits 60 lower. The widest, 160 at x 720,
    // ends at 880, before the next at 895, and the lowest ends at 80 + 150 = 230 of 260 rows, so
    // none overlap or are cut off.
    for (int i = 0; i < 6; ++i)
        painter.drawImage(20 + i * 175, 20 + (i % 2) * 60, qrCode("code " + std::to_string(i), sides[i]));
    painter.end();
    // Shows that all six can be read, so the five marks below come from the limit in CodeMarks and
    // not from a code the reader missed.
    ASSERT_EQ(readCodes(picture, false).size(), 6);

    CodeMarks marks;
    int changes = 0;
    QObject::connect(&marks, &CodeMarks::changed, [&] { ++changes; });
    marks.setPicture(picture, picture.rect());
    ASSERT_TRUE(eventsUntil([&] { return !marks.marks().isEmpty(); }));
    EXPECT_EQ(marks.marks().size(), 5);
    // The marks arrive together, with one signal for the whole set rather than one for each code.
    EXPECT_EQ(changes, 1);

    // The same picture and rectangle: nothing restarts or clears.
    marks.setPicture(picture, picture.rect());
    EXPECT_FALSE(marks.scanPending());
    EXPECT_EQ(marks.marks().size(), 5);

    // A part of the picture: places come back in the picture's pixels.
    const QRect part(360, 0, 180, 260); // the third code: x 370..500, y 20..150
    marks.setPicture(picture, part);
    // The old marks go inside setPicture itself, before events run, and that counts as the second
    // change.
    EXPECT_TRUE(marks.marks().isEmpty());
    EXPECT_EQ(changes, 2);
    // The part spans x 360 to 539. The second code ends at 345 and the fourth starts at 545, so
    // only the third lies in it.
    ASSERT_TRUE(eventsUntil([&] { return marks.marks().size() == 1; }));
    EXPECT_EQ(marks.marks()[0].text, "code 2");
    EXPECT_TRUE(QRect(370, 20, 130, 130).adjusted(-2, -2, 2, 2).contains(marks.marks()[0].rect));

    marks.clear();
    EXPECT_TRUE(marks.marks().isEmpty());
}

// No events run between the calls, so scanPending shows what setPicture decided by itself. A side
// of 39 in either direction is refused, and 40 x 40 is enough.
TEST_F(CodeMarksTest, OnlySelectionsOfAtLeast40PixelsAreScanned)
{
    const QImage picture = withCodes(QSize(300, 300), {{"narrow", QPoint(0, 0)}}, 160);
    CodeMarks marks;
    marks.setPicture(picture, QRect(0, 0, 39, 100));
    EXPECT_FALSE(marks.scanPending());
    marks.setPicture(picture, QRect(0, 0, 100, 39));
    EXPECT_FALSE(marks.scanPending());
    marks.setPicture(picture, QRect(0, 0, 40, 40));
    EXPECT_TRUE(marks.scanPending());
    // A null picture also withdraws the scan left pending by the call before, as clear() does at
    // the end.
    marks.setPicture(QImage(), QRect(0, 0, 300, 300));
    EXPECT_FALSE(marks.scanPending());
    marks.setPicture(picture, QRect(0, 0, 300, 300));
    EXPECT_TRUE(marks.scanPending());
    marks.clear();
    EXPECT_FALSE(marks.scanPending());
}

} // namespace
} // namespace qx::capture
