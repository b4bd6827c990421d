/*
 * Drives a view through its setters and judges it by its signals, error text, scale and painted
 * pixels. A test sets a property, lets drawnAgain() run the event loop until the picture arrives,
 * and then reads the getters or inkOf(). PictureView::placement needs no view and is checked with
 * plain numbers. The application object in main() must exist before the tests run.
 */
#include "capture/formula/formula_view.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

using qx::capture::FormulaView;
using qx::capture::PictureView;

namespace {

struct Counter {
    int drawn = 0;
};

// Waits for the view's next picture: it is typeset on a thread of its own.
bool drawnAgain(FormulaView& view)
{
    // The spy sees only what is emitted after this line, so call this straight after the setter.
    // wait() runs the event loop and returns false when 20 seconds pass without a signal.
    QSignalSpy drawn(&view, &FormulaView::drawn);
    return drawn.wait(20000);
}

// Dark pixels in what the view paints on white.
int inkOf(FormulaView& view)
{
    QImage image(view.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.paint(&painter);
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

TEST(FormulaView, LeavesBlankLatexUndrawn)
{
    FormulaView view;
    view.setSize(QSizeF(400, 100));
    Counter count;
    QObject::connect(&view, &FormulaView::drawn, [&] { ++count.drawn; });
    view.setLatex(QStringLiteral("x"));
    ASSERT_TRUE(drawnAgain(view));
    ASSERT_GT(inkOf(view), 0);
    view.setLatex(QStringLiteral("   "));
    EXPECT_TRUE(view.error().isEmpty());
    EXPECT_EQ(view.scale(), 1);
    // No event loop has run since the blank formula was set, so its signal must come from within
    // setLatex().
    EXPECT_GE(count.drawn, 2);
    QImage image(400, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.paint(&painter);
    painter.end();
    EXPECT_EQ(image.pixel(200, 50), qRgb(255, 255, 255));
}

TEST(FormulaView, ReportsWhatTheRendererRejects)
{
    FormulaView view;
    view.setSize(QSizeF(400, 100));
    view.setLatex(QStringLiteral("\\foo"));
    ASSERT_TRUE(drawnAgain(view));
    EXPECT_FALSE(view.error().isEmpty());
    EXPECT_EQ(inkOf(view), 0);
    view.setLatex(QStringLiteral("x"));
    ASSERT_TRUE(drawnAgain(view));
    EXPECT_TRUE(view.error().isEmpty());
}

// A formula given while a long one is typeset supersedes it: the long one's
// picture never shows, and the first picture is the newer formula's.
TEST(FormulaView, ShowsOnlyTheLatestFormula)
{
    FormulaView view;
    view.setSize(QSizeF(400, 100));
    QString latex;
    // Each term takes the length so far as its subscript: x_{0}+ is 6 characters, so x_{6}+
    // follows, then x_{12}+.
    while (latex.size() < 60000)
        latex += QStringLiteral("x_{%1}+").arg(latex.size());
    view.setLatex(latex + QLatin1Char('y'));
    view.setLatex(QStringLiteral("\\foo"));
    EXPECT_TRUE(view.typesetting());
    // A picture of the long sum would leave ink and no error, so the checks below tell whose
    // picture came first.
    ASSERT_TRUE(drawnAgain(view));
    EXPECT_FALSE(view.typesetting());
    EXPECT_FALSE(view.error().isEmpty());
    EXPECT_EQ(view.scale(), 1);
    EXPECT_EQ(inkOf(view), 0);
}

TEST(FormulaView, ShrinksToFitAndGrowsBackToItsNaturalSize)
{
    FormulaView view;
    view.setSize(QSizeF(1000, 300));
    view.setLatex(QStringLiteral("\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}"));
    ASSERT_TRUE(drawnAgain(view));
    EXPECT_EQ(view.scale(), 1);
    const int natural = inkOf(view);
    EXPECT_GT(natural, 0);
    // Connected after the first picture, so it counts just the redraws that the width changes
    // bring.
    Counter count;
    QObject::connect(&view, &FormulaView::drawn, [&] { ++count.drawn; });
    view.setWidth(50);
    ASSERT_TRUE(drawnAgain(view));
    EXPECT_LT(view.scale(), 1);
    EXPECT_EQ(count.drawn, 1);
    const int shrunk = inkOf(view);
    EXPECT_GT(shrunk, 0);
    EXPECT_LT(shrunk, natural);
    view.setWidth(2000);
    ASSERT_TRUE(drawnAgain(view));
    EXPECT_EQ(view.scale(), 1);
    EXPECT_EQ(count.drawn, 2);
}

TEST(FormulaView, IgnoresSizesThatAreNotAboveZero)
{
    FormulaView view;
    int changes = 0;
    QObject::connect(&view, &FormulaView::fontSizeChanged, [&] { ++changes; });
    view.setFontSize(0);
    view.setFontSize(-3);
    view.setFontSize(26);
    EXPECT_EQ(changes, 0);
    view.setFontSize(30);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view.fontSize(), 30);
}

TEST(PictureView, FitsOnWholeDevicePixels)
{
    // At 2 device pixels per unit the picture is 200 by 100. The height of 88 limits it, giving
    // 176 by 88, and centring leaves (300 - 176) / 2 = 62 on the left.
    const auto shrunk = PictureView::placement(QSize(400, 200), 2, QSizeF(300, 88));
    EXPECT_DOUBLE_EQ(shrunk.target.width(), 176);
    EXPECT_DOUBLE_EQ(shrunk.target.height(), 88);
    EXPECT_TRUE(shrunk.smooth);
    EXPECT_DOUBLE_EQ(shrunk.target.left(), 62);

    const auto natural = PictureView::placement(QSize(400, 200), 2, QSizeF(300, 200));
    EXPECT_EQ(natural.target.size(), QSizeF(200, 100));
    EXPECT_FALSE(natural.smooth);
    EXPECT_DOUBLE_EQ(natural.target.top(), 50);

    // 3 pixels are 1.5 units, and plain centring in 10 gives 4.25, or 8.5 device pixels. The left
    // edge must land on a whole one instead.
    const auto odd = PictureView::placement(QSize(3, 3), 2, QSizeF(10, 10));
    EXPECT_DOUBLE_EQ(odd.target.left() * 2, std::round(odd.target.left() * 2));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
