/*
 * Checks which rows of a picture are cut out for a line of text before it is read. rowsAboutInk
 * chooses the rows from the ink inside a box, and cutRows copies them and paints over what belongs
 * to other lines. The first tests compare both with the rows where inkRows finds ink in a line
 * drawn by lineOf. The last one goes the whole way through straightenLine and readLines, to show
 * that the word gaps read do not change with the height of the box.
 */
#include "capture/ocr/line_framing.h"

#include "capture/ocr/engine.h"
#include "capture/ocr/ink.h"
#include "capture/ocr/line_reading.h"
#include "capture/ocr/recognition_pass.h"
#include "ocr_fixture.h"

#include <QFont>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

// The rows of `picture` that hold ink, [first, last].
std::pair<int, int> inkRows(const QImage& picture)
{
    const Ink ink(picture, picture.rect());
    int first = -1, last = -1;
    for (int y = 0; y < picture.height(); ++y) {
        // A single inked pixel does not make a row count, so a stray speck cannot stretch the
        // range. Both ends stay -1 when no row qualifies.
        if (ink.inRow(y, 0, picture.width()) > 1) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return {first, last};
}

QImage lineOf(const QString& text, const QString& family, int pixelSize, QSize size, int top)
{
    // Fonts need a running application before text can be drawn.
    test::ensureApplication();
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(family);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text is centred in a band twice the font size high, so its ink starts somewhat below
    // `top`. Callers measure the rows with inkRows instead of working them out.
    painter.drawText(QRect(10, top, size.width() - 20, 2 * pixelSize), Qt::AlignLeft | Qt::AlignVCenter, text);
    return picture;
}

TEST(LineFraming, ABoxThatHugsItsInkGetsRoomAboutTheInkAndOthersKeepTheirRows)
{
    const QImage picture = lineOf("Backup finished at 21:45", "DejaVu Sans", 20, QSize(400, 120), 40);
    const auto [first, last] = inkRows(picture);
    // Both ends are rows with ink, hence the 1.
    const int height = last - first + 1;
    ASSERT_GT(height, 15);
    // From hugging the ink to a row more of room, the rows are the same:
    // centred on the ink, one and a half times its height.
    std::optional<LineRows> hugging;
    for (const QRect box :
        {QRect(5, first, 390, height), QRect(5, first - 1, 390, height + 1), QRect(5, first, 390, height + 2)}) {
        SCOPED_TRACE(box.height());
        const std::optional<LineRows> rows = rowsAboutInk(picture, box, box.adjusted(0, -1, 0, 1));
        ASSERT_TRUE(rows);
        // For ink 20 rows high this means about 30 rows, 5 above and 5 below, give or take one for
        // rounding.
        EXPECT_NEAR(rows->bottom - rows->top, 1.5 * height, 1.0);
        // `bottom` is one past the last row, so the ink's centre is taken from last + 1 as well.
        EXPECT_NEAR((rows->top + rows->bottom) / 2.0, (first + last + 1) / 2.0, 1.0);
        // Each box is compared with the one before it, which makes the rows of all three equal.
        if (hugging) {
            EXPECT_EQ(rows->top, hugging->top);
            EXPECT_EQ(rows->bottom, hugging->bottom);
        }
        hugging = rows;
    }
    // A box with room enough keeps its rows.
    const QRect roomy(5, first - 6, 390, height + 12);
    const std::optional<LineRows> kept = rowsAboutInk(picture, roomy, roomy);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->top, roomy.top());
    // QRect::bottom() is the last row inside, while LineRows ends one past it.
    EXPECT_EQ(kept->bottom, roomy.bottom() + 1);
    // No ink: nothing to go by.
    EXPECT_FALSE(rowsAboutInk(picture, QRect(5, 2, 390, 20), QRect(5, 0, 390, 24)));
}

// Rows gained beyond the box's room are painted over: the line below does
// not come into the picture with them.
TEST(LineFraming, RowsBeyondTheRoomHoldNoOtherLinesInk)
{
    QImage picture = lineOf("Settings saved to the data folder", "DejaVu Sans", 20, QSize(420, 120), 30);
    const auto [first, last] = inkRows(picture);
    {
        // The block ends the painter before the picture is measured and cut.
        QPainter painter(&picture);
        // Two blank rows lie between the text and this bar, which covers rows last + 3 to last +
        // 6.
        painter.fillRect(QRect(10, last + 3, 400, 4), Qt::black); // the next line's top
    }
    const QRect box(5, first, 410, last - first + 1);
    // The box is also given as the room, so whatever rows are gained lie beyond it.
    const std::optional<LineRows> rows = rowsAboutInk(picture, box, box);
    ASSERT_TRUE(rows);
    // Makes sure that the rows chosen reach at least the bar's second row. If they stopped short
    // of it, the checks below would pass without showing that the bar was painted over.
    ASSERT_GT(rows->bottom, last + 4);
    const QImage line = cutRows(picture, box.left(), box.width(), *rows);
    EXPECT_EQ(line.height(), rows->bottom - rows->top);
    // The last ink in the cut is the line's own, counted from the new top, so nothing of the bar
    // is left.
    EXPECT_EQ(inkRows(line).second, last - rows->top);
    EXPECT_EQ(line.copy(0, 0, line.width(), first - rows->top),
        picture.copy(box.left(), rows->top, box.width(), first - rows->top));
}

// Lines of seeded words in several fonts and sizes, each read from a box
// that hugs its ink and from boxes a little taller, as the detector finds
// them about one line or another: the word gaps do not depend on which.
TEST(LineFraming, WordGapsDoNotDependOnHowCloselyTheBoxHugsTheLine)
{
    test::ComponentsFolder folder;
    QString error;
    const std::unique_ptr<Engine> engine = loadEngine(folder.path(), 2, &error);
    ASSERT_NE(engine, nullptr) << error.toStdString();
    const QStringList words = QString("the of and to in is you that it was for on are as with they at be this have "
                                      "from or one had by word but not what all were when your can said there use "
                                      "each which do how their if will up other about out many then them these so "
                                      "some would make like into time has look two more write see number way could "
                                      "people than first water been call who now find long down day did get come "
                                      "made may part 2026 21:45 file Settings Cancel Open Save copy 12.5% page")
                                  .split(u' ');
    const QStringList fonts = {"Noto Sans CJK SC", "DejaVu Sans", "DejaVu Serif"};
    // A fixed seed draws the same words, fonts and sizes on each run, so a failure can be
    // repeated.
    QRandomGenerator random(20261227);
    int differing = 0;
    const int lines = 40;
    for (int n = 0; n < lines; ++n) {
        QStringList picked;
        // Picks 2 to 6 words; the size below runs from 12 to 28 pixels.
        for (int k = 2 + int(random.bounded(5)); k > 0; --k)
            picked.append(words[random.bounded(words.size())]);
        const QString text = picked.join(u' ');
        const int size = 12 + int(random.bounded(17));
        const QImage picture
            = lineOf(text, fonts[random.bounded(fonts.size())], size, QSize(40 * size, 6 * size), 2 * size);
        const auto [first, last] = inkRows(picture);
        const Ink ink(picture, picture.rect());
        int left = 0, right = picture.width() - 1;
        // The drawn words leave ink in the picture, and that is what ends both searches.
        while (ink.inColumn(left, 0, picture.height()) == 0)
            ++left;
        while (ink.inColumn(right, 0, picture.height()) == 0)
            --right;
        QList<QImage> cuts;
        for (const int more : {0, 1, 2, 3}) {
            // Whole-number division shares out the extra rows, the odd one going below: 1 gives 0
            // above and 1 below, 3 gives 1 above and 2 below.
            const double top = first - more / 2, bottom = last + 1 + (more + 1) / 2;
            // The corners run clockwise from the top left. `right` is the last inked column, so
            // adding 4 leaves the same margin of 3 pixels as on the left.
            cuts.append(straightenLine(picture,
                Box{QPointF(left - 3, top), QPointF(right + 4, top), QPointF(right + 4, bottom),
                    QPointF(left - 3, bottom)}));
        }
        QList<LineReading> readings;
        readLines(*engine, cuts, readings);
        for (const LineReading& reading : readings) {
            // The number of words is compared, not the text: a letter read differently is let
            // through, a gap lost or gained is not. The first reading, from the box that hugs the
            // ink, is the measure.
            if (reading.text.split(u' ').size() != readings[0].text.split(u' ').size()) {
                ++differing;
                ADD_FAILURE() << text.toStdString() << " at " << size << " px: " << readings[0].text.toStdString()
                              << " | " << reading.text.toStdString();
                // One differing cut is enough, so a line adds at most 1 to the count.
                break;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace qx::capture::ocr
