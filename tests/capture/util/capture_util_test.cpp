/*
 * Checks the helpers behind the capture tools: colour text, delays and zoom steps, the search for
 * what changed between two pictures, the joining of recognised lines, file names, and the drawing
 * of shadows, cursors and rounded corners. Tables of inputs and results cover the plain functions,
 * while the picture tests paint small images in memory so that single pixels can be compared.
 * Elapsed times and the date go in as arguments, so no result depends on the clock.
 */
#include "capture/util/capture_util.h"
#include "capture/util/rounded_corners.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>

using namespace qx::capture;

namespace {

std::string str(const QString& s)
{
    return s.toStdString();
}

// The format matters to the callers: changedRegion gives nothing for two pictures of different
// formats, so both sides are built alike.
QImage filled(int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

TEST(ColorText, EveryFormat)
{
    // For (18, 52, 86) the largest and smallest channels are 86 and 18. Lightness is 104 / 510, or
    // 20%, saturation 68 / 104, or 65%, and the hue is 60 * (4 - 34 / 68) = 210.
    const struct {
        QRgb color;
        ColorFormat format;
        const char* text;
    } cases[] = {
        {qRgb(18, 52, 86), ColorFormat::Hsl, "hsl(210, 65%, 20%)"},
        {qRgb(255, 0, 0), ColorFormat::Hsl, "hsl(0, 100%, 50%)"},
        {qRgb(255, 0, 1), ColorFormat::Hsl, "hsl(0, 100%, 50%)"}, // hue 359.76 comes to 360
        {qRgb(128, 128, 128), ColorFormat::Hsl, "hsl(0, 0%, 50%)"}, {qRgb(10, 11, 255), ColorFormat::Hex, "#0A0BFF"},
        {qRgb(10, 11, 255), ColorFormat::HexBare, "0A0BFF"}, {qRgb(10, 11, 255), ColorFormat::Rgb, "rgb(10, 11, 255)"},
        {0x001A2B3C, ColorFormat::Hex, "#1A2B3C"}, // alpha ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(colorText(c.color, c.format)), c.text) << c.text;
    EXPECT_EQ(str(hexColorText(0xFFE53935)), "#E53935");
}

TEST(ColorText, FormatNamesAndCycle)
{
    // Names are read without regard to case or surrounding blanks, and an empty name falls back to
    // Hex.
    EXPECT_EQ(colorFormatFromName(QStringLiteral("  RGB ")), ColorFormat::Rgb);
    EXPECT_EQ(colorFormatFromName(QStringLiteral("HexBare")), ColorFormat::HexBare);
    EXPECT_EQ(colorFormatFromName(QStringLiteral("hsl")), ColorFormat::Hsl);
    EXPECT_EQ(colorFormatFromName(QStringLiteral("hex#")), ColorFormat::Hex);
    EXPECT_EQ(colorFormatFromName(QString()), ColorFormat::Hex);
    for (const ColorFormat f : {ColorFormat::Hex, ColorFormat::HexBare, ColorFormat::Rgb, ColorFormat::Hsl})
        EXPECT_EQ(colorFormatFromName(colorFormatName(f)), f);
    EXPECT_EQ(nextColorFormat(ColorFormat::Hex), ColorFormat::HexBare);
    EXPECT_EQ(nextColorFormat(ColorFormat::HexBare), ColorFormat::Rgb);
    EXPECT_EQ(nextColorFormat(ColorFormat::Rgb), ColorFormat::Hsl);
    EXPECT_EQ(nextColorFormat(ColorFormat::Hsl), ColorFormat::Hex);
    EXPECT_EQ(nextColorFormat(ColorFormat(7)), ColorFormat::Hex);
}

TEST(Countdown, DelaySnappingAndSecondsLeft)
{
    // The choices are 3, 5 and 10 seconds, and zero or less gives 5. 4 is as near to 3 as to 5 and
    // takes the lower, while 8 is nearer to 10.
    const std::pair<int, int> snaps[] = {{0, 5}, {-3, 5}, {1, 3}, {4, 3}, {7, 5}, {8, 10}, {100, 10}};
    for (const auto& [in, out] : snaps)
        EXPECT_EQ(snapDelay(in), out) << in;
    // Seconds are rounded up: after 2001 ms of 3 seconds 999 ms remain, which still shows as 1.
    // Zero appears once the time is really over.
    EXPECT_EQ(countdownSecondsLeft(2001, 3), 1);
    EXPECT_EQ(countdownSecondsLeft(3000, 3), 0);
    EXPECT_EQ(countdownSecondsLeft(0, 3), 3);
    EXPECT_EQ(countdownRemainingMs(2001, 3), 999);
    EXPECT_EQ(countdownRemainingMs(5000, 3), 0);
}

TEST(Zoom, TableHoldsTheFiftyFourSteps)
{
    const QList<double>& t = zoomTable();
    // The size has to hold before the entries are read by index. The checked entries fit steps of
    // 0.05 up to 0.60, 0.1 up to 3.00, 0.2 up to 6.00 and 0.5 up to 8.00.
    ASSERT_EQ(t.size(), 54);
    EXPECT_DOUBLE_EQ(t.first(), 0.10);
    EXPECT_DOUBLE_EQ(t[9], 0.55);
    EXPECT_DOUBLE_EQ(t[10], 0.60);
    EXPECT_DOUBLE_EQ(t[34], 3.00);
    EXPECT_DOUBLE_EQ(t[35], 3.20);
    EXPECT_DOUBLE_EQ(t[48], 5.80);
    EXPECT_DOUBLE_EQ(t[49], 6.00);
    EXPECT_DOUBLE_EQ(t.last(), 8.00);
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
}

TEST(Zoom, Stepping)
{
    // A zoom between two entries goes to the next entry in the direction of the step, so 1.15
    // becomes 1.2 and not 1.25. The maximum cuts a longer run short, and an extra minimum below
    // 0.10 adds one more stop under the table.
    const struct {
        double zoom;
        int notches;
        double maximum, extraMinimum, result;
    } cases[] = {
        {1.15, 1, 8, 0, 1.2},
        {1.15, -1, 8, 0, 1.1},
        {8.0, 1, 8, 0, 8.0},
        {0.05, -1, 8, 0.02, 0.02},
        {0.10, -1, 8, 0, 0.10},
        {0.10, -1, 8, 0.05, 0.05},
        {0.05, 1, 8, 0, 0.10},
        {1.0, 3, 1.2, 0, 1.2},
        {1.0, 0, 8, 0, 1.0},
        {3.0, 2, 8, 0, 3.4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(stepZoom(c.zoom, c.notches, c.maximum, c.extraMinimum), c.result, 1e-9)
            << c.zoom << " " << c.notches;
    // The limit is the square root of the pixel budget over the picture's pixels, kept between 1
    // and 8. For 2000 by 1500 that is 24 / 3 = 8, whose root is about 2.83.
    EXPECT_DOUBLE_EQ(maxZoom(QSize(10000, 10000), 24000000), 1.0);
    EXPECT_DOUBLE_EQ(maxZoom(QSize(100, 100), 24000000), 8.0);
    EXPECT_NEAR(maxZoom(QSize(2000, 1500), 24000000), std::sqrt(8.0), 1e-9);
    EXPECT_DOUBLE_EQ(stepOpacity(0.1, -1), 0.1);
    EXPECT_DOUBLE_EQ(stepOpacity(0.95, 1), 1.0);
    EXPECT_DOUBLE_EQ(stepOpacity(0.5, -2), 0.3);
}

TEST(ChangedRegion, FindsTheChangedBlock)
{
    const QImage base = filled(400, 300, qRgb(40, 40, 40));
    EXPECT_TRUE(changedRegion(base, base, base.rect(), 4, 0.3).isNull());

    const auto withBlocks = [&](std::initializer_list<QRect> blocks) {
        QImage image = base.copy();
        QPainter p(&image);
        for (const QRect& b : blocks)
            p.fillRect(b, qRgb(200, 200, 200));
        return image;
    };
    EXPECT_EQ(changedRegion(base, withBlocks({QRect(50, 60, 100, 80)}), base.rect(), 4, 0.3), QRect(50, 60, 100, 80));
    // The peak column count must reach 16.
    EXPECT_TRUE(changedRegion(base, withBlocks({QRect(50, 60, 100, 15)}), base.rect(), 4, 0.3).isNull());
    // Blocks far apart: the wider one; 20 columns apart: one block over both.
    EXPECT_EQ(changedRegion(base, withBlocks({QRect(10, 50, 60, 40), QRect(200, 50, 90, 40)}), base.rect(), 4, 0.3),
        QRect(200, 50, 90, 40));
    EXPECT_EQ(changedRegion(base, withBlocks({QRect(10, 50, 60, 40), QRect(90, 50, 90, 40)}), base.rect(), 4, 0.3),
        QRect(10, 50, 170, 40));
    // Within an area the result is in picture coordinates.
    EXPECT_EQ(changedRegion(base, withBlocks({QRect(50, 60, 100, 80)}), QRect(40, 40, 200, 200), 4, 0.3),
        QRect(50, 60, 100, 80));
    // Different sizes or formats give nothing.
    EXPECT_TRUE(changedRegion(base, filled(10, 10, 0), base.rect(), 4, 0.3).isNull());
    EXPECT_TRUE(changedRegion(
        base.convertToFormat(QImage::Format_ARGB32), withBlocks({QRect(50, 60, 100, 80)}), base.rect(), 4, 0.3)
                    .isNull());
}

TEST(ChangedRegion, FaintShadowEdgesAreTrimmed)
{
    const QImage before = filled(300, 200, qRgb(120, 120, 120));
    QImage menu = before.copy();
    QPainter p(&menu);
    p.fillRect(QRect(50, 40, 120, 100), qRgb(100, 100, 100)); // a faint shadow
    p.fillRect(QRect(60, 50, 100, 80), qRgb(250, 250, 250)); // the menu inside it
    // Painting has to be finished before the image is read; begin() opens it again for the second
    // shadow.
    p.end();
    EXPECT_EQ(changedRegion(menu, before, before.rect(), 4, 0.3), QRect(60, 50, 100, 80));
    // A dark shadow (more than 48 darker) keeps its edges.
    p.begin(&menu);
    p.fillRect(QRect(50, 40, 120, 100), qRgb(20, 20, 20));
    p.fillRect(QRect(60, 50, 100, 80), qRgb(250, 250, 250));
    p.end();
    EXPECT_EQ(changedRegion(menu, before, before.rect(), 4, 0.3), QRect(50, 40, 120, 100));
}

TEST(ChangedRegion, LongestSpan)
{
    EXPECT_EQ(longestSpan({0, 0, 0}, 1, 32), std::make_pair(-1, -1));
    EXPECT_EQ(longestSpan({5}, 0, 32), std::make_pair(0, 0));
    // A gap of at most `gap` indices belongs to the run; equal runs keep the first.
    EXPECT_EQ(longestSpan({3, 0, 0, 3, 0, 0, 0, 0, 3}, 1, 3), std::make_pair(0, 3));
    // The gap is the distance between indices, not the number of low entries between them: 0 and 3
    // have two zeros between them but lie 3 apart, so a gap of 2 splits them into runs of one
    // entry.
    EXPECT_EQ(longestSpan({3, 0, 0, 3, 0, 0, 0, 0, 3}, 1, 2), std::make_pair(0, 0));
    EXPECT_EQ(longestSpan({3, 3, 0, 0, 0, 3, 3}, 1, 2), std::make_pair(0, 1));
    EXPECT_EQ(longestSpan({1, 5, 5, 1, 5}, 4, 1), std::make_pair(1, 2));
}

TEST(Text, WidthsAndLineContinuation)
{
    EXPECT_TRUE(isWideChar(u'\u4E2D'));
    EXPECT_TRUE(isWideChar(u'\uFF01'));
    EXPECT_FALSE(isWideChar(u'a'));
    EXPECT_FALSE(isWideChar(char16_t(0xD83D)));
    EXPECT_EQ(displayWidth(QStringLiteral("ab\u4E2D\u6587")), 6);
    // A line does not continue when it ends a sentence or when the next one starts a list item. A
    // number counts as an item only with a mark after it and few digits, so "2026 was" and
    // "12345." both go on.
    const struct {
        const char16_t* line;
        const char16_t* next;
        bool continues;
    } cases[] = {
        {u"plain line", u"goes on", true},
        {u"ends here.", u"next", false},
        {u"\u53E5\u53F7\u3002", u"next", false},
        {u"plain", u"- item", false},
        {u"plain", u"\u2022 item", false},
        {u"plain", u"12. item", false},
        {u"plain", u"3) item", false},
        {u"plain", u"\uFF12\u3001 item", false}, // full-width digit with the ideographic comma
        {u"plain", u"12345. many digits", true},
        {u"plain", u"2026 was", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(continuesLine(QString::fromUtf16(c.line), QString::fromUtf16(c.next)), c.continues)
            << str(QString::fromUtf16(c.next));
}

TEST(Text, MergingLines)
{
    // A joined break becomes a space, but none is put between Chinese characters, and a hyphen at
    // the end of a line is dropped with the break. Several empty lines shrink to one, and those at
    // the start or end go.
    const struct {
        const char16_t* text;
        const char16_t* merged;
    } cases[] = {
        {u"a\nb\n\n\nc", u"a b\n\nc"},
        {u"First.\nSecond", u"First.\nSecond"},
        {u"co-\noperate", u"cooperate"},
        {u"\u4E2D\u6587\n\u7EE7\u7EED", u"\u4E2D\u6587\u7EE7\u7EED"},
        {u"intro\n1. one\n\n", u"intro\n1. one"},
        {u"\n\n  lead   text \nmore", u"lead text more"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(mergeLines(QString::fromUtf16(c.text))), str(QString::fromUtf16(c.merged)));

    // Limited: only lines of at least 80 % of the widest join.
    const QString longLine = QStringLiteral("a fairly long line of recognised text here");
    // The widest line has 42 characters, so a line needs about 34 to be joined with the one after
    // it. The long line takes in "continues", which at 9 is too short to take in "short".
    EXPECT_EQ(str(mergeLinesLimited(longLine + QStringLiteral("\ncontinues\nshort\nnext"), 3000)),
        str(longLine + QStringLiteral(" continues\nshort\nnext")));
    EXPECT_EQ(str(mergeLinesLimited(QStringLiteral("abc def\n\nghi"), 5)), "abc d");
    EXPECT_EQ(str(shortTitle(QStringLiteral("  one\n two\tthree "), 7)), "one two");
}

TEST(Text, UpscaleForRecognition)
{
    // A narrow picture is enlarged towards a width of 2000, but at most twofold. At 1700 the gain
    // would be only about 1.18, and the factor stays 1, while 1500 gets its 1.33. A scale of 1.5
    // also leaves the size alone.
    EXPECT_DOUBLE_EQ(upscaleFor(QSize(800, 100), 1.0, 2000), 2.0);
    EXPECT_DOUBLE_EQ(upscaleFor(QSize(1700, 100), 1.0, 2000), 1.0);
    EXPECT_DOUBLE_EQ(upscaleFor(QSize(800, 100), 1.5, 2000), 1.0);
    EXPECT_DOUBLE_EQ(upscaleFor(QSize(1500, 100), 1.0, 2000), 2000.0 / 1500);
    EXPECT_DOUBLE_EQ(upscaleFor(QSize(), 1.0, 2000), 1.0);
}

TEST(FileName, DefaultNameNeverTaken)
{
    const QDateTime time(QDate(2026, 12, 14), QTime(16, 35, 7));
    EXPECT_EQ(str(defaultFileName(time)), "Quillet_20261214_163507.png");
    QSet<QString> taken{QStringLiteral("Quillet_20261214_163507.png")};
    // Captures the set by reference, so the name inserted below counts as taken in the next call.
    const auto isTaken = [&](const QString& n) { return taken.contains(n); };
    EXPECT_EQ(str(defaultFileName(time, isTaken)), "Quillet_20261214_163507_1.png");
    taken.insert(QStringLiteral("Quillet_20261214_163507_1.png"));
    EXPECT_EQ(str(defaultFileName(time, isTaken)), "Quillet_20261214_163507_2.png");
    // With every name taken there is none to give.
    EXPECT_TRUE(defaultFileName(time, [](const QString&) { return true; }).isEmpty());
}

TEST(PinFrame, SizesRectAndClickThrough)
{
    // The shadow of 8 grows with the scale, 8 * 1.25 = 10, and the line stays at least one pixel
    // wide. A scale of 0 is treated as 1, and without the frame both are 0.
    EXPECT_EQ(pinFrameSizes(1.0, true), (PinFrame{1, 8}));
    EXPECT_EQ(pinFrameSizes(1.25, true), (PinFrame{1, 10}));
    EXPECT_EQ(pinFrameSizes(0.2, true), (PinFrame{1, 2}));
    EXPECT_EQ(pinFrameSizes(0, true), (PinFrame{1, 8}));
    EXPECT_EQ(pinFrameSizes(2.0, false), (PinFrame{0, 0}));
    EXPECT_EQ(pinOuterRect(QRect(100, 100, 50, 40), PinFrame{1, 8}), QRect(91, 91, 68, 58));
    // These cases fit one rule: the first argument must be set, the second blocks only together
    // with the third, and the fourth blocks by itself.
    EXPECT_TRUE(pinClickThrough(true, false, true, false));
    EXPECT_FALSE(pinClickThrough(true, true, true, false));
    EXPECT_TRUE(pinClickThrough(true, true, false, false));
    EXPECT_FALSE(pinClickThrough(true, false, false, true));
    EXPECT_FALSE(pinClickThrough(false, false, false, false));
}

TEST(PinFrame, ShadowFillsOnlyTheBand)
{
    QImage window(40, 30, QImage::Format_ARGB32_Premultiplied);
    // A mark that the shadow must leave untouched inside the band. Its alpha of 4 is too low to
    // affect the peak check, which expects more than 40.
    window.fill(qRgba(1, 2, 3, 4));
    pinShadow(PinFrame{1, 5}, window);
    int peak = 0;
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            const QRgb p = window.pixel(x, y);
            const bool band = x < 5 || x >= 35 || y < 5 || y >= 25;
            if (!band)
                EXPECT_EQ(p, qRgba(1, 2, 3, 4)) << x << "," << y;
            else
                EXPECT_EQ(p & 0xFFFFFF, 0u);
            peak = std::max(peak, qAlpha(p));
        }
    }
    EXPECT_LT(peak, 116); // the ramps never reach their top inside a band this narrow
    EXPECT_GT(peak, 40);
    // Too small a window is left alone.
    QImage small(10, 10, QImage::Format_ARGB32_Premultiplied);
    small.fill(0);
    // The line and the shadow need 2 * (1 + 5) = 12 pixels each way, more than the 10 there are.
    pinShadow(PinFrame{1, 5}, small);
    EXPECT_EQ(small.pixel(0, 0), 0u);
}

TEST(CursorImage, DrawnAtTheHotSpot)
{
    QImage picture = filled(20, 20, qRgb(0, 0, 255)).convertToFormat(QImage::Format_RGB888);
    QImage cursor(4, 4, QImage::Format_ARGB32_Premultiplied);
    cursor.fill(0);
    cursor.setPixel(1, 1, qRgba(255, 0, 0, 255));
    // The hot spot (1, 1) lands on (10, 10), so the cursor's corner is at (9, 9), where it is
    // transparent and the blue shows through. The picture is converted to RGB32 in place.
    ASSERT_TRUE(drawCursorImage(picture, QPoint(10, 10), cursor, QPoint(1, 1)));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(9, 9), qRgb(0, 0, 255));
    EXPECT_FALSE(drawCursorImage(picture, QPoint(100, 100), cursor, QPoint(1, 1)));
    EXPECT_FALSE(drawCursorImage(picture, QPoint(1, 1), QImage(), QPoint()));
}

TEST(RoundedCorners, RadiusStepsAndCut)
{
    const std::pair<int, int> steps[] = {{0, 6}, {6, 12}, {12, 20}, {20, 0}, {25, 0}, {-1, 6}};
    for (const auto& [in, out] : steps)
        EXPECT_EQ(nextCornerRadius(in), out) << in;

    // The shorter side is 40, so a radius of 100 is cut to 20.
    const QImage picture = filled(50, 40, qRgb(10, 20, 30));
    EXPECT_EQ(roundCorners(picture, 0), picture);
    const QImage round = roundCorners(picture, 100); // r = 20
    ASSERT_EQ(round.format(), QImage::Format_ARGB32);
    for (const QPoint corner : {QPoint(0, 0), QPoint(49, 0), QPoint(0, 39), QPoint(49, 39)})
        EXPECT_EQ(qAlpha(round.pixel(corner)), 0);
    EXPECT_EQ(qAlpha(round.pixel(20, 0)), 255); // the arc ends at the radius
    EXPECT_GT(qAlpha(round.pixel(19, 0)), 200); // partly covered
    EXPECT_LT(qAlpha(round.pixel(19, 0)), 255);
    // The arc's centre is (20, 20), and this pixel's far corner is 14 * 1.414 = 19.8 away from it,
    // just inside the radius, so the pixel is fully covered.
    EXPECT_EQ(qAlpha(round.pixel(6, 6)), 255);
    EXPECT_EQ(qAlpha(round.pixel(25, 20)), 255);
    EXPECT_EQ(round.pixel(25, 20) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
}
