#include "capture/formula/formula_renderer.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace qx::capture::formula;

namespace {

// Bounds of the ink of a picture on white.
QRect inkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

QImage picture(const QString& latex, double size = 30)
{
    return toImage(render(latex, size, Qt::black), 1, 0, Qt::white);
}

TEST(FormulaRenderer, GivesNothingForBlankInput)
{
    const Rendered blank = render(QStringLiteral("   "), 30, Qt::black);
    EXPECT_TRUE(blank.isEmpty());
    EXPECT_TRUE(blank.error().isEmpty());
    EXPECT_TRUE(toImage(blank, 3, 15, Qt::white).isNull());
    EXPECT_TRUE(toSvg(blank, 15).isEmpty());
}

TEST(FormulaRenderer, RefusesUndefinedCommandsAndUnbalancedInput)
{
    const Rendered undefined = render(QStringLiteral("x + \\foo"), 30, Qt::black);
    EXPECT_TRUE(undefined.isEmpty());
    EXPECT_EQ(undefined.error(), QStringLiteral("Undefined control sequence: \\foo"));
    EXPECT_FALSE(render(QStringLiteral("\\frac{a}{b"), 30, Qt::black).error().isEmpty());
    EXPECT_FALSE(render(QStringLiteral("a}"), 30, Qt::black).error().isEmpty());
    EXPECT_FALSE(render(QStringLiteral("\\left( x"), 30, Qt::black).error().isEmpty());
    EXPECT_TRUE(render(QStringLiteral("\\{ x \\}"), 30, Qt::black).error().isEmpty());
}

TEST(FormulaRenderer, DrawsWhatTheMathFontLacksFromATextFontOrRefusesIt)
{
    // The math font has no CJK or Cyrillic; a text font draws them, with ink where they stand.
    for (const char* latex : {"x+\u4e2d", "\u0416=1"}) {
        const QImage drawn = picture(QString::fromUtf8(latex));
        const QImage without = picture(QString::fromUtf8(latex).remove(QRegularExpression("[^\\x00-\\x7f]")));
        ASSERT_FALSE(drawn.isNull()) << latex;
        EXPECT_GT(drawn.width(), without.width() + 10) << latex;
        EXPECT_GT(inkBounds(drawn).width(), inkBounds(without).width() + 10) << latex;
    }
    // A character no font here has is an error, never a formula with a gap.
    const Rendered none = render(QString::fromUcs4(U"x+\U000F0000"), 30, Qt::black);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.error(), QStringLiteral("No font has the character U+F0000"));
}

TEST(FormulaRenderer, SetsFractionsInDisplayStyle)
{
    // Full-size numerator: as tall as the letter alone, not a script's size.
    const int letter = inkBounds(picture(QStringLiteral("a"))).height();
    const QImage fraction = picture(QStringLiteral("\\frac{a}{b}"));
    const QRect ink = inkBounds(fraction);
    EXPECT_GT(ink.height(), 2 * letter);
    const Rendered small = render(QStringLiteral("x^{a}"), 30, Qt::black);
    EXPECT_LT(inkBounds(picture(QStringLiteral("{}^{a}"))).height(), letter);
    EXPECT_FALSE(small.isEmpty());
}

TEST(FormulaRenderer, PutsLimitsOfAStarredOperatorNameBelow)
{
    const QImage withLimits = picture(QStringLiteral("\\operatorname*{arg\\,max}_{x} f"));
    const QImage beside = picture(QStringLiteral("\\operatorname{arg\\,max}_{x} f"));
    // Below the name, the whole is taller and narrower than with the script beside it.
    EXPECT_GT(inkBounds(withLimits).height(), inkBounds(beside).height());
    EXPECT_LT(withLimits.width(), beside.width());
    EXPECT_EQ(render(QStringLiteral("\\operatornamewithlimits{max}_x"), 30, Qt::black).size(),
        render(QStringLiteral("\\operatorname*{max}_x"), 30, Qt::black).size());
}

TEST(FormulaRenderer, SizesPicturesAndSvgByMarginAndRatio)
{
    const Rendered r = render(QStringLiteral("\\sum_{i=1}^{n} i^2"), 30, Qt::black);
    ASSERT_FALSE(r.isEmpty()) << r.error().toStdString();
    const QSizeF size = r.size();
    EXPECT_EQ(size.width(), std::trunc(size.width()));
    const QImage image = toImage(r, 3, 15, Qt::white);
    EXPECT_EQ(image.width(), int(std::ceil((size.width() + 30) * 3)));
    EXPECT_EQ(image.height(), int(std::ceil((size.height() + 30) * 3)));
    EXPECT_EQ(image.devicePixelRatio(), 3);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);

    const QByteArray svg = toSvg(r, 15);
    QXmlStreamReader reader(svg);
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.name(), u"svg");
    EXPECT_EQ(reader.attributes().value(QStringLiteral("viewBox")).toString(),
        QStringLiteral("0 0 %1 %2").arg(size.width() + 30).arg(size.height() + 30));
}

TEST(FormulaRenderer, RendersEveryConstructTheNormaliserEmits)
{
    const char16_t* samples[] = {
        u"\\frac{a}{b} + \\sqrt{x^2} + \\sqrt[3]{y}",
        u"\\sum_{i=1}^n i = \\frac{n(n+1)}{2}",
        u"\\int\\limits_0^1 f(x)\\,\\mathrm{d}x",
        u"\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1",
        u"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}",
        u"\\begin{cases} 1 & x > 0 \\\\ 0 & x \\le 0 \\end{cases}",
        u"\\begin{aligned} x &= 1 \\\\ y &= 2 \\end{aligned}",
        u"\\left\\langle x \\middle| y \\right\\rangle \\bigl( z \\bigr)",
        u"\\hat{x} \\widehat{xyz} \\vec{v} \\overline{ab} \\underline{c} \\overbrace{a+b}^{n}",
        u"\\mathbf{A} \\mathbb{R} \\mathcal{C} \\mathfrak{g} \\mathsf{s} \\mathtt{t} \\boldsymbol{\\alpha}",
        u"\\text{if } x > 0 \\quad \\binom{n}{k} \\pmod{p}",
        u"\\boxed{x} \\cancel{y} \\phantom{z} \\overset{n}{=} \\xrightarrow[a]{b} \\sum_{\\substack{i<n\\\\j}}",
        u"f'(x) \\not= g''(y) \\cdots \\infty \\partial \\nabla",
    };
    for (const char16_t* sample : samples) {
        const Rendered r = render(QString::fromUtf16(sample), 30, Qt::black);
        EXPECT_TRUE(r.error().isEmpty()) << QString::fromUtf16(sample).toStdString() << ": " << r.error().toStdString();
        EXPECT_FALSE(r.isEmpty());
        EXPECT_FALSE(inkBounds(toImage(r, 1, 2, Qt::white)).isEmpty());
    }
}

// The samples drawn with the font's own outlines only, so the page is the same on every machine.
QImage samplePage()
{
    const char16_t* samples[] = {
        u"\\frac{a}{b} + \\sqrt{x^2} + \\sqrt[3]{y}",
        u"\\sum_{i=1}^n i = \\frac{n(n+1)}{2}",
        u"\\int\\limits_0^1 f(x)\\,\\mathrm{d}x + \\int_a^b g",
        u"\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1",
        u"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix} \\begin{cases} 1 & x > 0 \\\\ 0 & x \\le 0 \\end{cases}",
        u"\\left\\langle x \\middle| y \\right\\rangle \\bigl( z \\bigr) \\left( \\frac{a}{b} \\right)",
        u"\\hat{x} \\widehat{xyz} \\vec{v} \\overline{ab} \\underline{c} \\overbrace{a+b}^{n}",
        u"\\mathbf{A} \\mathbb{R} \\mathcal{C} \\mathfrak{g} \\boldsymbol{\\alpha}",
        u"\\operatorname*{arg\\,max}_{x} f(x) - \\binom{n}{k} \\pmod{p}",
        u"f'(x) \\not= g''(y) \\cdots \\infty \\partial \\nabla e^{i\\pi}",
        u"\\left( \\begin{matrix} 1 \\\\ 2 \\\\ 3 \\\\ 4 \\\\ 5 \\\\ 6 \\end{matrix} \\right\\} "
        u"\\sqrt{\\frac{\\frac{a}{b}}{\\frac{c}{\\frac{d}{e}}}}",
    };
    QImage page(480, 880, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    double y = 8;
    for (const char16_t* sample : samples) {
        const Rendered r = render(QString::fromUtf16(sample), 24, Qt::black);
        r.draw(painter, QPointF(8, y));
        y += r.size().height() + 10;
    }
    return page;
}

TEST(FormulaRenderer, BuildsDelimitersTallerThanTheFontsLargestForm)
{
    // Six rows need a parenthesis taller than any ready-made size: it is assembled from parts.
    const QString rows = QStringLiteral("\\begin{matrix} 1 \\\\ 2 \\\\ 3 \\\\ 4 \\\\ 5 \\\\ 6 \\end{matrix}");
    const QRect table = inkBounds(picture(rows));
    const QRect fenced = inkBounds(picture(u"\\left(" + rows + u"\\right."));
    EXPECT_GE(fenced.height(), table.height());
    EXPECT_LT(fenced.width(), table.width() + table.height() / 2) << "a stretched parenthesis grows wide";
}

TEST(FormulaRenderer, DrawsTheSamplePageAsTheReference)
{
    const QImage page = samplePage();
    const QString out = QDir::temp().filePath(QStringLiteral("quillet_formula_samples.png"));
    ASSERT_TRUE(page.save(out));
    const QString reference
        = qEnvironmentVariable("QUILLET_SOURCE_DIR") + QStringLiteral("/tests/capture/formula/formula_samples.png");
    if (qEnvironmentVariableIsSet("QUILLET_UPDATE_REFERENCE"))
        page.save(reference);
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << reference.toStdString();
    ASSERT_EQ(expected.size(), page.size());
    int differing = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            differing += std::abs(qGray(page.pixel(x, y)) - qGray(expected.pixel(x, y))) > 64;
    }
    EXPECT_LT(differing, page.width() * page.height() / 200) << "see " << out.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
