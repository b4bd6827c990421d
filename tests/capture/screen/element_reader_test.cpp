#include "capture/screen/element_reader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

using namespace qx::capture;

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "element_reader_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(240, 240, 240));
    return image;
}

void outline(QImage& image, const QRect& r)
{
    QPainter p(&image);
    p.setPen(QColor(40, 40, 40));
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void fill(QImage& image, const QRect& r, QRgb color = qRgb(20, 20, 20))
{
    QPainter(&image).fillRect(r, color);
}

// A synthetic window: a framed panel with a text paragraph inside, and a
// table of two by two cells drawn with lines only.
QImage windowPicture()
{
    QImage image = canvas(600, 400);
    outline(image, QRect(20, 20, 260, 160)); // panel
    fill(image, QRect(40, 40, 60, 14)); // words of line one
    fill(image, QRect(110, 40, 50, 14));
    fill(image, QRect(40, 62, 90, 14)); // line two, 8 rows below
    QPainter p(&image);
    p.setPen(QColor(40, 40, 40));
    for (const int y : {220, 280, 340})
        p.drawLine(320, y, 559, y);
    for (const int x : {320, 440, 559})
        p.drawLine(x, 220, x, 340);
    return image;
}

bool within(const QRect& a, const QRect& b, int slack)
{
    return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack
        && std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

} // namespace

TEST(ElementAnalysis, FindsBoxesBlocksAndLines)
{
    const PictureElements e = ElementReader::read(windowPicture(), QRect(0, 0, 600, 400), 1.0);
    EXPECT_EQ(e.area, QRect(0, 0, 600, 400));
    EXPECT_TRUE(e.boxes.contains(QRect(20, 20, 260, 160))) << e.boxes.size();
    // The two words join into one line and the two lines into one block.
    EXPECT_TRUE(e.blocks.contains(QRect(40, 40, 120, 36))) << e.blocks.size();
    // The table's lines are found, and the area's borders are lines too.
    const auto hasH = [&](HorizontalLine l) {
        return std::find(e.horizontalLines.begin(), e.horizontalLines.end(), l) != e.horizontalLines.end();
    };
    EXPECT_TRUE(hasH({0, 0, 600}));
    EXPECT_TRUE(hasH({400, 0, 600}));
    EXPECT_TRUE(std::is_sorted(e.horizontalLines.begin(), e.horizontalLines.end(),
        [](const HorizontalLine& a, const HorizontalLine& b) { return a.y < b.y; }));
    EXPECT_TRUE(std::any_of(e.verticalLines.begin(), e.verticalLines.end(),
        [](const VerticalLine& l) { return l.x == 440 && l.y0 <= 221 && l.y1 >= 340; }));

    // Hover at a word: the block, then the panel. At a table cell: the cell, then the table.
    EXPECT_EQ(ElementReader::candidatesAt(e, QPoint(50, 45)),
        (QList<QRect>{QRect(40, 40, 120, 36), QRect(20, 20, 260, 160)}));
    const QList<QRect> cell = ElementReader::candidatesAt(e, QPoint(500, 300));
    ASSERT_FALSE(cell.isEmpty());
    // A drawn line has an edge on both of its sides: the cell lies within a pixel of its lines.
    EXPECT_TRUE(within(cell.first(), QRect(440, 280, 120, 60), 1)) << cell.first().x() << "," << cell.first().y();
    EXPECT_TRUE(within(cell.last(), QRect(320, 220, 240, 121), 1));
    EXPECT_TRUE(ElementReader::candidatesAt(e, QPoint(700, 300)).isEmpty());
}

TEST(ElementAnalysis, EdgeCases)
{
    EXPECT_TRUE(ElementReader::read(canvas(100, 100), QRect(0, 0, 7, 100), 1.0).horizontalLines.empty());

    // An outline open on two sides is no framed box; small enough, it is a piece of text.
    QImage open = canvas(200, 100);
    QPainter(&open).drawLine(10, 10, 110, 10);
    QPainter(&open).drawLine(10, 10, 10, 40);
    const PictureElements e = ElementReader::read(open, open.rect(), 1.0);
    EXPECT_TRUE(e.boxes.isEmpty());

    // Two words 20 pixels apart stay two lines (the limit is 14).
    QImage apart = canvas(300, 100);
    fill(apart, QRect(20, 20, 60, 14));
    fill(apart, QRect(100, 20, 60, 14));
    const PictureElements w = ElementReader::read(apart, apart.rect(), 1.0);
    EXPECT_EQ(w.blocks.size(), 2);

    // A line broken by one empty cell is one line; by two, two runs.
    QImage gaps = canvas(300, 60);
    fill(gaps, QRect(10, 20, 40, 1));
    fill(gaps, QRect(51, 20, 40, 1));
    fill(gaps, QRect(10, 40, 40, 1));
    fill(gaps, QRect(52, 40, 40, 1));
    const PictureElements g = ElementReader::read(gaps, gaps.rect(), 1.0);
    const auto count = [&](int y) {
        return std::count_if(
            g.horizontalLines.begin(), g.horizontalLines.end(), [&](const HorizontalLine& l) { return l.y == y; });
    };
    EXPECT_EQ(count(20), 1);
    EXPECT_EQ(count(40), 2);

    // A textured band (edges two rows above and below) is no line.
    QImage band = canvas(200, 60);
    for (int y = 10; y < 40; y += 2)
        fill(band, QRect(20, y, 100, 1));
    const PictureElements b = ElementReader::read(band, band.rect(), 1.0);
    EXPECT_FALSE(std::any_of(b.horizontalLines.begin(), b.horizontalLines.end(),
        [](const HorizontalLine& l) { return l.y == 20 && l.x1 - l.x0 >= 90; }));
}

TEST(ElementAnalysis, NearlyWholeAreaIsNeverACandidate)
{
    QImage image = canvas(300, 200);
    outline(image, QRect(1, 1, 298, 198));
    const PictureElements e = ElementReader::read(image, image.rect(), 1.0);
    EXPECT_TRUE(ElementReader::candidatesAt(e, QPoint(150, 100)).isEmpty());
}

TEST(ElementMerge, FinerRectsGoInFrontOfACoarseFirst)
{
    const QList<QRect> coarse{QRect(0, 0, 400, 300), QRect(0, 0, 800, 600)};
    const QList<QRect> extra{
        QRect(10, 10, 50, 20), QRect(-20, 0, 100, 100), QRect(900, 900, 5, 5), QRect(0, 0, 402, 300)};
    EXPECT_EQ(mergeElementRects(coarse, extra, 1.0),
        (QList<QRect>{QRect(10, 10, 50, 20), QRect(0, 0, 400, 300), QRect(0, 0, 800, 600)}));
    const QList<QRect> fine{QRect(0, 0, 200, 40)};
    EXPECT_EQ(mergeElementRects(fine, extra, 1.0), fine);
    EXPECT_EQ(mergeElementRects(coarse, {}, 1.0), coarse);
}

TEST(ElementReaderThreads, FirstQueryStartsTheReadAndDeliveryAnswersTheNext)
{
    app();
    QObject target;
    QEventLoop loop;
    int ready = 0;
    const auto reader = ElementReader::start(&target, [&] {
        ++ready;
        loop.quit();
    });
    const QImage picture = windowPicture();
    EXPECT_TRUE(reader->elementsAt(picture, picture.rect(), 1.0, QPoint(50, 45)).isEmpty());
    EXPECT_TRUE(reader->elementsAt(picture, picture.rect(), 1.0, QPoint(50, 45)).isEmpty()); // still running
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a bound, not a pace
    loop.exec();
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(reader->elementsAt(picture, picture.rect(), 1.0, QPoint(50, 45)).first(), QRect(40, 40, 120, 36));
    EXPECT_TRUE(reader->elementsAt(QImage(), picture.rect(), 1.0, QPoint(50, 45)).isEmpty());
}

TEST(ElementReaderThreads, CancelledReaderDeliversNothing)
{
    app();
    QObject target;
    int ready = 0;
    auto reader = ElementReader::start(&target, [&] { ++ready; });
    const QImage picture = windowPicture();
    reader->elementsAt(picture, picture.rect(), 1.0, QPoint(50, 45));
    reader.reset();
    // A second reader's delivery marks the moment the first one's would have come.
    QEventLoop loop;
    const auto witness = ElementReader::start(&target, [&] { loop.quit(); });
    witness->elementsAt(picture, picture.rect(), 1.0, QPoint(50, 45));
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::processEvents();
    EXPECT_EQ(ready, 0);
}
