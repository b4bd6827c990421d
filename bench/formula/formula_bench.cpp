// Converting a corpus of formulas to MathML: time per formula and whether each
// document is well-formed XML, beside pandoc's LaTeX reader on the same formulas
// when pandoc is installed.
#include "capture/formula/latex_parser.h"
#include "capture/formula/mathml_writer.h"
#include "capture/formula/normalizer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

using namespace qx::capture::latex;

namespace {

// Times two LaTeX-to-MathML converters on one generated list of formulas. Both benchmarks call
// corpus(), which varies the base formulas below, so they get the same input. BM_ToMathml takes
// one formula at a time through parse, normalize and toMathml, while BM_PandocMathml hands all of
// them to a child process as one document. Both count well-formed results after the timed loop, so
// the check costs no measured time.
const char16_t* const baseFormulas[] = {
    u"\\frac{a}{b} + \\sqrt{x^2}",
    u"\\sin x + \\cos^2 y",
    u"\\mathrm{d}x",
    u"\\sum_{i=1}^n i = \\frac{n(n+1)}{2}",
    u"\\int\\limits_0^1 f(x)\\,\\mathrm{d}x",
    u"\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1",
    u"f'(x), g''(y)",
    u"a \\neq b \\leq c",
    u"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}",
    u"\\begin{cases} 1 & x > 0 \\\\ 0 & x \\le 0 \\end{cases}",
    u"\\begin{aligned} x &= 1 \\\\ y &= 2 \\end{aligned}",
    u"\\left\\langle x, y \\right\\rangle",
    u"\\left( \\frac{a}{b} \\right)^2",
    u"\\hat{x} + \\vec{v} + \\overline{z}",
    u"\\mathbf{A}\\mathbf{x} = \\mathbf{b}",
    u"\\binom{n}{k} = \\frac{n!}{k!(n-k)!}",
    u"e^{i\\pi} + 1 = 0",
    u"\\sqrt[3]{x + 1}",
    u"\\operatorname{arg\\,max}_x f(x)",
    u"\\overbrace{a + b}^n",
    u"\\underset{x \\to 0}{\\lim} f",
    u"\\mathbb{R}^n \\times \\mathcal{C}",
    u"\\alpha\\beta\\gamma - \\Gamma(z)",
    u"\\bigl( x \\bigr) \\Bigl[ y \\Bigr]",
    u"\\text{if } x > 0",
    u"3.14159 \\approx \\pi",
    u"\\nabla \\cdot \\mathbf{E} = \\frac{\\rho}{\\varepsilon_0}",
    u"\\partial_t u = \\Delta u",
    u"\\xrightarrow[a]{b} \\quad x \\pmod{p}",
    u"\\begin{array}{c|l} 1 & 2 \\\\ 3 & 4 \\end{array}",
};

// Each base formula in a few variations: as it is, in a fraction, with scripts, inside a fence.
QStringList corpus()
{
    // 30 base formulas, 4 letters, 5 numbers and 4 shapes give 2400 entries. Duplicates stay in:
    // the bare formula is added once per n, and one without a lone x is the same for all four
    // letters.
    const QStringList letters = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("t"), QStringLiteral("k")};
    QStringList formulas;
    for (const char16_t* base : baseFormulas) {
        const QString f = QString::fromUtf16(base);
        for (const QString& v : letters) {
            QString g = f;
            // Swaps only an x that stands alone: a letter or backslash before it, or a letter
            // after it, rules it out. With v = t, \sqrt{x^2} becomes \sqrt{t^2}, while \approx and
            // \xrightarrow keep their x.
            g.replace(QRegularExpression(QStringLiteral("(?<![\\\\a-zA-Z])x(?![a-zA-Z])")), v);
            for (int n = 1; n <= 5; ++n) {
                formulas << g;
                // The second arg() also searches the text of g, so a base formula must not contain
                // a marker such as %1.
                formulas << QStringLiteral("\\frac{%1}{%2}").arg(g).arg(n);
                formulas << QStringLiteral("{%1}^{%2}_{i}").arg(g).arg(n);
                formulas << QStringLiteral("\\left[ %1 \\right] + %2").arg(g).arg(n);
            }
        }
    }
    return formulas;
}

bool wellFormed(const QString& document)
{
    QXmlStreamReader reader(document);
    // atEnd() also turns true at the first error, so a broken document ends the loop and
    // hasError() tells the two endings apart.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

void BM_ToMathml(benchmark::State& state)
{
    const QStringList formulas = corpus();
    qint64 converted = 0;
    for (auto _ : state) {
        for (const QString& f : formulas) {
            const QString document = toMathml(normalize(parse(f, false)), true);
            benchmark::DoNotOptimize(document.size());
            ++converted;
        }
    }
    int checked = 0;
    for (const QString& f : formulas)
        checked += wellFormed(toMathml(normalize(parse(f, false)), true));
    state.SetItemsProcessed(converted);
    state.counters["formulas"] = double(formulas.size());
    state.counters["well_formed"] = double(checked);
    // The count over the measured time, inverted, is seconds per formula: 2400 conversions in
    // 0.024 s give 0.00001 s, or 10 microseconds.
    state.counters["us_per_formula"] = benchmark::Counter(
        double(converted), benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ToMathml)->Unit(benchmark::kMillisecond);

// pandoc reads every formula of the corpus as display math of one document.
void BM_PandocMathml(benchmark::State& state)
{
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty()) {
        state.SkipWithError("pandoc is not installed");
        for (auto _ : state) { }
        return;
    }
    const QStringList formulas = corpus();
    QString source;
    for (const QString& f : formulas)
        source += QStringLiteral("$$") + f + QStringLiteral("$$\n\n");
    QByteArray html;
    for (auto _ : state) {
        QProcess process;
        process.start(pandoc,
            {QStringLiteral("-f"), QStringLiteral("latex"), QStringLiteral("-t"), QStringLiteral("html"),
                QStringLiteral("--mathml")});
        process.write(source.toUtf8());
        // Ends pandoc's input. Without it pandoc would keep reading, and the wait below, which has
        // no time limit, would not return.
        process.closeWriteChannel();
        process.waitForFinished(-1);
        html = process.readAllStandardOutput();
    }
    const QString text = QString::fromUtf8(html);
    // The dot must match newlines because an element may span lines. The lazy .*? stops at the
    // nearest closing tag; a greedy one would merge all elements into one match.
    static const QRegularExpression math(
        QStringLiteral("<math[^>]*>.*?</math>"), QRegularExpression::DotMatchesEverythingOption);
    int found = 0;
    int checked = 0;
    for (auto it = math.globalMatch(text); it.hasNext();) {
        ++found;
        checked += wellFormed(it.next().captured());
    }
    state.counters["formulas"] = double(formulas.size());
    state.counters["math_elements"] = double(found);
    state.counters["well_formed"] = double(checked);
    state.counters["us_per_formula"] = benchmark::Counter(double(formulas.size()) * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PandocMathml)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
