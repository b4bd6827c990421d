/*
 * Checks the MathML text written for LaTeX, character by character. A table case runs through
 * parse(), normalize() and toMathml(); body() then strips the document element, so that a case
 * lists just the elements inside, and isWellFormedXml() reads the whole document back. Later tests
 * hand the writer nodes built without the first two steps, feed in characters that XML forbids,
 * and ask for the inline form, where limits are placed differently.
 */
#include "capture/formula/latex_parser.h"
#include "capture/formula/mathml_writer.h"
#include "capture/formula/normalizer.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace qx::capture::latex;

namespace {

// Holds the block display attribute, so body() accepts only documents written with toMathml's
// second argument true.
const QString prefix = QStringLiteral("<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\">");
const QString suffix = QStringLiteral("</math>");

QString body(const QString& document)
{
    // The marker text goes back in place of the body, so the comparison fails and its message
    // shows the whole document.
    if (!document.startsWith(prefix) || !document.endsWith(suffix))
        return u"not a block math element: " + document;
    return document.mid(prefix.size(), document.size() - prefix.size() - suffix.size());
}

bool isWellFormedXml(const QString& document)
{
    QXmlStreamReader reader(document);
    // atEnd() is also true after an error, so malformed input ends the loop and hasError() tells
    // the two endings apart.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

struct MathmlCase {
    const char16_t* latex;
    const char16_t* mathml;
};

class MathmlCases : public testing::TestWithParam<MathmlCase> { };

TEST_P(MathmlCases, WriteTheElements)
{
    const MathmlCase& c = GetParam();
    const QString document = toMathml(normalize(parse(QStringView(c.latex), false)), true);
    EXPECT_EQ(body(document).toStdString(), QString::fromUtf16(c.mathml).toStdString())
        << QString::fromUtf16(c.latex).toStdString();
    EXPECT_TRUE(isWellFormedXml(document)) << document.toStdString();
}

// Digits around a dot join into one number, as in 3.14, but the dot of "3." stays an operator of
// its own. A hyphen turns into the minus sign U+2212, the capital Gamma is marked upright while
// the small alpha is not, and an unknown command is written out as text, backslash included.
INSTANTIATE_TEST_SUITE_P(Symbols, MathmlCases,
    testing::Values(MathmlCase{u"x", u"<mi>x</mi>"}, MathmlCase{u"\\alpha", u"<mi>\u03B1</mi>"},
        MathmlCase{u"\\Gamma", u"<mi mathvariant=\"normal\">\u0393</mi>"}, MathmlCase{u"7", u"<mn>7</mn>"},
        MathmlCase{u"-", u"<mo>\u2212</mo>"}, MathmlCase{u"<", u"<mo>&lt;</mo>"},
        MathmlCase{u"(", u"<mo stretchy=\"false\">(</mo>"}, MathmlCase{u"!", u"<mo stretchy=\"false\">!</mo>"},
        MathmlCase{u"\\sum", u"<mo>\u2211</mo>"}, MathmlCase{u"\\sin", u"<mi>sin</mi>"},
        MathmlCase{u"\\infty", u"<mi>\u221E</mi>"}, MathmlCase{u"\\forall", u"<mo stretchy=\"false\">\u2200</mo>"},
        MathmlCase{u"\\prime", u"<mo>\u2032</mo>"},
        MathmlCase{u"a\\,b", u"<mi>a</mi><mspace width=\"0.1667em\"/><mi>b</mi>"},
        MathmlCase{u"a\\qquad b", u"<mi>a</mi><mspace width=\"2em\"/><mi>b</mi>"},
        MathmlCase{u"a \\\\ b", u"<mi>a</mi><mspace linebreak=\"newline\"/><mi>b</mi>"},
        MathmlCase{u"\\foo", u"<mtext>\\foo</mtext>"}, MathmlCase{u"3.14", u"<mn>3.14</mn>"},
        MathmlCase{u"3.", u"<mn>3</mn><mo stretchy=\"false\">.</mo>"},
        MathmlCase{u"\\text{<&\"'}", u"<mtext>&lt;&amp;&quot;'</mtext>"}));

// U+2061, the invisible function application sign, follows a function name when an operand or an
// opening bracket comes next, but not before a relation such as = or at the end. With \sin^2 x it
// stands after the whole msup, not inside it. Plain letters in \operatorname join into one mi; the
// space in arg\,max prevents that, so each letter is written alone and upright.
INSTANTIATE_TEST_SUITE_P(Functions, MathmlCases,
    testing::Values(MathmlCase{u"\\sin x", u"<mi>sin</mi><mo>&#x2061;</mo><mi>x</mi>"},
        MathmlCase{u"\\sin(", u"<mi>sin</mi><mo>&#x2061;</mo><mo stretchy=\"false\">(</mo>"},
        MathmlCase{u"\\sin=", u"<mi>sin</mi><mo>=</mo>"},
        MathmlCase{u"\\sin^2 x", u"<msup><mi>sin</mi><mn>2</mn></msup><mo>&#x2061;</mo><mi>x</mi>"},
        MathmlCase{u"\\operatorname{argmax} x", u"<mi>argmax</mi><mo>&#x2061;</mo><mi>x</mi>"},
        MathmlCase{u"\\operatorname{arg\\,max}",
            u"<mrow><mi mathvariant=\"normal\">a</mi><mi mathvariant=\"normal\">r</mi>"
            u"<mi mathvariant=\"normal\">g</mi><mspace width=\"0.1667em\"/>"
            u"<mi mathvariant=\"normal\">m</mi><mi mathvariant=\"normal\">a</mi>"
            u"<mi mathvariant=\"normal\">x</mi></mrow>"}));

INSTANTIATE_TEST_SUITE_P(Layout, MathmlCases,
    testing::Values(MathmlCase{u"\\frac{a}{}", u"<mfrac><mi>a</mi><mrow></mrow></mfrac>"},
        MathmlCase{u"\\frac{x}{\\sin}", u"<mfrac><mi>x</mi><mrow><mi>sin</mi></mrow></mfrac>"},
        MathmlCase{u"\\binom{n}{k}",
            u"<mrow><mo>(</mo><mfrac linethickness=\"0\"><mi>n</mi><mi>k</mi></mfrac><mo>)</mo></mrow>"},
        MathmlCase{u"\\sqrt[3]{x}", u"<mroot><mi>x</mi><mn>3</mn></mroot>"},
        MathmlCase{u"\\sqrt{x+1}", u"<msqrt><mi>x</mi><mo>+</mo><mn>1</mn></msqrt>"},
        MathmlCase{u"\\mathrm{abc}", u"<mi mathvariant=\"normal\">abc</mi>"},
        MathmlCase{u"\\mathrm{\\Gamma}", u"<mi mathvariant=\"normal\">\u0393</mi>"},
        MathmlCase{u"\\mathbf{\\Gamma}", u"<mi mathvariant=\"bold\">\u0393</mi>"},
        MathmlCase{u"\\mathbf{\\mathit{x}}", u"<mi mathvariant=\"italic\">x</mi>"},
        MathmlCase{
            u"\\mathbf{x+1}", u"<mrow><mi mathvariant=\"bold\">x</mi><mo>+</mo><mn mathvariant=\"bold\">1</mn></mrow>"},
        MathmlCase{u"\\hat{x}", u"<mover accent=\"true\"><mi>x</mi><mo stretchy=\"false\">^</mo></mover>"},
        MathmlCase{u"\\underline{x}", u"<munder accentunder=\"true\"><mi>x</mi><mo stretchy=\"true\">_</mo></munder>"},
        MathmlCase{u"\\overbrace{x}", u"<mover><mi>x</mi><mo stretchy=\"true\">\u23DE</mo></mover>"},
        MathmlCase{u"\\cancel{x}", u"<menclose notation=\"updiagonalstrike\"><mi>x</mi></menclose>"},
        MathmlCase{u"\\phantom{x}", u"<mphantom><mi>x</mi></mphantom>"},
        MathmlCase{u"\\pmod{p}",
            u"<mrow><mspace width=\"1em\"/><mo stretchy=\"false\">(</mo><mi>mod</mi>"
            u"<mspace width=\"0.333em\"/><mi>p</mi><mo stretchy=\"false\">)</mo></mrow>"},
        MathmlCase{u"\\stackrel{def}{=}", u"<mover><mo>=</mo><mrow><mi>d</mi><mi>e</mi><mi>f</mi></mrow></mover>"},
        MathmlCase{
            u"\\xrightarrow[a]{b}", u"<munderover><mo stretchy=\"true\">\u2192</mo><mi>a</mi><mi>b</mi></munderover>"},
        MathmlCase{u"\\xrightarrow{b}", u"<mover><mo stretchy=\"true\">\u2192</mo><mi>b</mi></mover>"},
        MathmlCase{u"\\substack{i<n\\\\j}",
            u"<mtable><mtr><mtd><mrow><mi>i</mi><mo>&lt;</mo><mi>n</mi></mrow></mtd>"
            u"</mtr><mtr><mtd><mi>j</mi></mtd></mtr></mtable>"},
        MathmlCase{u"\\substack{i\\\\}",
            u"<mtable><mtr><mtd><mi>i</mi></mtd></mtr><mtr><mtd><mrow></mrow></mtd></mtr></mtable>"},
        MathmlCase{u"\\boxed{x}\\sout{y}",
            u"<menclose notation=\"box\"><mi>x</mi></menclose>"
            u"<menclose notation=\"horizontalstrike\"><mi>y</mi></menclose>"},
        MathmlCase{u"\\smash{x}", u"<mrow><mi>x</mi></mrow>"}));

// In block form \sum and \lim take their scripts below and above, while \int takes them at its
// side; \limits and \nolimits overrule this. Primes in a row share one operator, and a script
// without a base gets an empty mrow, since msup needs two children.
INSTANTIATE_TEST_SUITE_P(Scripts, MathmlCases,
    testing::Values(MathmlCase{u"\\sum_{i=1}^n",
                        u"<munderover><mo>\u2211</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow>"
                        u"<mi>n</mi></munderover>"},
        MathmlCase{u"\\int_a^b", u"<msubsup><mo>\u222B</mo><mi>a</mi><mi>b</mi></msubsup>"},
        MathmlCase{u"\\int\\limits_a^b", u"<munderover><mo>\u222B</mo><mi>a</mi><mi>b</mi></munderover>"},
        MathmlCase{u"\\sum\\nolimits_i", u"<msub><mo>\u2211</mo><mi>i</mi></msub>"},
        MathmlCase{
            u"\\lim_{x\\to 0}", u"<munder><mi>lim</mi><mrow><mi>x</mi><mo>\u2192</mo><mn>0</mn></mrow></munder>"},
        MathmlCase{u"\\operatorname*{argmax}_x", u"<munder><mi>argmax</mi><mi>x</mi></munder>"},
        MathmlCase{u"x''", u"<msup><mi>x</mi><mo>\u2032\u2032</mo></msup>"},
        MathmlCase{u"^2", u"<msup><mrow></mrow><mn>2</mn></msup>"},
        MathmlCase{u"x_1^2", u"<msubsup><mi>x</mi><mn>1</mn><mn>2</mn></msubsup>"}));

// The dot delimiter writes nothing. Equal minsize and maxsize pin a \big delimiter to one height,
// while \middle is left to stretch. Spaces at the ends of \text become U+00A0, because MathML
// trims ordinary blanks there.
INSTANTIATE_TEST_SUITE_P(Delimiters, MathmlCases,
    testing::Values(
        MathmlCase{u"\\left. x \\right|", u"<mrow><mi>x</mi><mo fence=\"true\" form=\"postfix\">|</mo></mrow>"},
        MathmlCase{u"\\left\\langle x \\right\\rangle",
            u"<mrow><mo fence=\"true\" form=\"prefix\">\u27E8</mo><mi>x</mi>"
            u"<mo fence=\"true\" form=\"postfix\">\u27E9</mo></mrow>"},
        MathmlCase{u"\\bigl(", u"<mo minsize=\"1.2em\" maxsize=\"1.2em\">(</mo>"},
        MathmlCase{u"\\Biggr)", u"<mo minsize=\"2.470em\" maxsize=\"2.470em\">)</mo>"},
        MathmlCase{u"\\Bigm|", u"<mo minsize=\"1.623em\" maxsize=\"1.623em\">|</mo>"},
        MathmlCase{u"\\middle|", u"<mo stretchy=\"true\">|</mo>"}, MathmlCase{u"\\big.", u""},
        MathmlCase{u"\\big\\backslash", u"<mo minsize=\"1.2em\" maxsize=\"1.2em\">\\</mo>"},
        MathmlCase{u"\\text{ if }", u"<mtext>\u00A0if\u00A0</mtext>"},
        MathmlCase{u"\\textbf{a}", u"<mtext mathvariant=\"bold\">a</mtext>"}));

// cases has a fence on the left only and rcases on the right only. An aligned cell that begins
// with = gets an empty mi before it, so that = is spaced as an operator between two operands. In
// c|l the bar adds no column: the alignment is center left. An empty cell holds an empty mrow,
// which keeps the columns in step.
INSTANTIATE_TEST_SUITE_P(Environments, MathmlCases,
    testing::Values(
        MathmlCase{u"\\begin{cases} a & b \\end{cases}",
            u"<mrow><mo fence=\"true\" form=\"prefix\">{</mo><mtable columnalign=\"left left\"><mtr><mtd><mi>a</mi>"
            u"</mtd><mtd><mi>b</mi></mtd></mtr></mtable></mrow>"},
        MathmlCase{u"\\begin{rcases} a \\end{rcases}",
            u"<mrow><mtable columnalign=\"left left\"><mtr><mtd><mi>a</mi></mtd>"
            u"</mtr></mtable><mo fence=\"true\" form=\"postfix\">}</mo></mrow>"},
        MathmlCase{u"\\begin{aligned} x &= b \\\\ y &= c \\end{aligned}",
            u"<mrow><mtable columnalign=\"right left right left right left\" columnspacing=\"0em 2em 0em 2em 0em\""
            u" displaystyle=\"true\"><mtr><mtd><mi>x</mi></mtd><mtd><mrow><mi></mi><mo>=</mo><mi>b</mi></mrow>"
            u"</mtd></mtr><mtr><mtd><mi>y</mi></mtd><mtd><mrow><mi></mi><mo>=</mo><mi>c</mi></mrow></mtd></mtr>"
            u"</mtable></mrow>"},
        MathmlCase{u"\\begin{array}{c|l} a & b \\\\ c & \\end{array}",
            u"<mrow><mtable columnalign=\"center left\"><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr>"
            u"<mtr><mtd><mi>c</mi></mtd><mtd><mrow></mrow></mtd></mtr></mtable></mrow>"},
        MathmlCase{u"\\begin{pmatrix} a \\\\ \\sin \\end{pmatrix}",
            u"<mrow><mo fence=\"true\" form=\"prefix\">(</mo><mtable><mtr><mtd><mi>a</mi></mtd></mtr><mtr><mtd>"
            u"<mrow><mi>sin</mi></mrow></mtd></mtr></mtable><mo fence=\"true\" form=\"postfix\">)</mo></mrow>"},
        MathmlCase{
            u"\\begin{multline} a \\end{multline}", u"<mrow><mtable><mtr><mtd><mi>a</mi></mtd></mtr></mtable></mrow>"},
        MathmlCase{u"\\begin{gathered} a \\\\ b \\end{gathered}",
            u"<mrow><mtable displaystyle=\"true\"><mtr><mtd><mi>a</mi></mtd></mtr><mtr><mtd><mi>b</mi></mtd></mtr>"
            u"</mtable></mrow>"}));

// Builds a list straight from symbol names, without parse() or normalize().
Node symbols(std::initializer_list<const char16_t*> texts)
{
    std::vector<Node> items;
    for (const char16_t* t : texts)
        items.push_back(makeSymbol(QString::fromUtf16(t)));
    return makeList(std::move(items), false);
}

TEST(MathmlWriter, WritesTreesAsGiven)
{
    // The letters are still separate symbols here, so the writer itself has to join them into one
    // name.
    Node operatorName;
    operatorName.kind = Node::Command;
    operatorName.text = QStringLiteral("\\operatorname");
    operatorName.children.push_back(symbols({u"a", u"r", u"g"}));
    EXPECT_EQ(body(toMathml(makeList({operatorName}, false), true)), u"<mi>arg</mi>");

    EXPECT_EQ(body(toMathml(symbols({u"\\sin", u"x"}), true)), u"<mi>sin</mi><mo>&#x2061;</mo><mi>x</mi>");
    EXPECT_EQ(body(toMathml(makeSymbol(QStringLiteral("x")), true)), u"<mi>x</mi>");
}

TEST(MathmlWriter, WritesTheDocumentElement)
{
    EXPECT_EQ(toMathml(makeList({}, false), true), prefix + suffix);
    EXPECT_EQ(toMathml(makeList({}, false), false),
        u"<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"inline\"></math>");
    // The apostrophe stays as it is: it needs no escape in text or in an attribute quoted with
    // double quotes.
    EXPECT_EQ(escapeXml(u"a<b>&\"c'"), u"a&lt;b&gt;&amp;&quot;c'");
}

// A control character pasted into the LaTeX (a NUL, a form feed) or a lone
// surrogate has no place in XML 1.0, not even as a character reference.
TEST(MathmlWriter, LeavesOutWhatXmlCannotHold)
{
    // Two lone surrogates and two noncharacters, joined below by everything under U+0020. That
    // range includes tab, line feed and carriage return, which XML allows, so the loop asks only
    // for a well-formed document and not for the character's absence.
    std::vector<QChar> outsiders{QChar(0xD800), QChar(0xDFFF), QChar(0xFFFE), QChar(0xFFFF)};
    for (char16_t c = 0; c < 0x20; ++c)
        outsiders.push_back(QChar(c));
    for (const QChar c : outsiders) {
        const QString in(c);
        // The character lands between letters, in literal text, in a styled argument, where \left
        // expects its delimiter, and right after a command name.
        const QStringList formulas{QString(u"a" + in + u"b"), QString(u"\\text{a" + in + u"b}"),
            QString(u"\\mathrm{" + in + u"}"), QString(u"\\left" + in + u"x\\right)"), QString(u"\\foo" + in)};
        for (const QString& latex : formulas) {
            const QString document = toMathml(normalize(parse(latex, false)), true);
            EXPECT_TRUE(isWellFormedXml(document))
                << "U+" << std::hex << int(c.unicode()) << ": " << document.toStdString();
        }
    }
    // The length is passed along because the array holds a NUL and has no terminator. Of the
    // controls only tab, line feed and carriage return remain.
    const char16_t controls[] = {u'a', 0, 1, u'\t', u'\n', u'\r', 0x1F, 0xFFFE, 0xFFFF, u'b'};
    EXPECT_EQ(escapeXml(QStringView(controls, std::size(controls))), u"a\t\n\rb");
    // D83D DE00 is a proper pair and comes out as U+1F600. The second DE00 has no high half before
    // it and the last D83D has y after it, so both are dropped.
    const char16_t halves[] = {u'x', 0xD83D, 0xDE00, 0xDE00, 0xD83D, u'y'};
    EXPECT_EQ(escapeXml(QStringView(halves, std::size(halves))), u"x\U0001F600y");
}

TEST(MathmlWriter, InlineFormulasPutLimitsBesideTheOperator)
{
    // Nothing in the tree says inline; the false passed to toMathml moves the limits of \sum and
    // \lim to the side. \int keeps its own below, as \limits asks for it outright.
    const Node sum = normalize(parse(u"\\sum_{i}\\lim_x\\int\\limits_j", false));
    EXPECT_EQ(toMathml(sum, false).toStdString(),
        QString::fromUtf16(
            u"<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"inline\"><msub><mo>\u2211</mo><mi>i</mi>"
            u"</msub><msub><mi>lim</mi><mi>x</mi></msub><mo>&#x2061;</mo><munder><mo>\u222B</mo><mi>j</mi></munder></"
            u"math>")
            .toStdString());
}

} // namespace
