/*
 * Checks the Typst markup written for LaTeX input. The parameterised cases go the whole way
 * through parse(), normalize() and toTypst(), so an expected string can change because of any of
 * the three steps. The last two tests hand the writer trees built in place, or call its string
 * helpers directly, to reach it without the steps before. Much of what is pinned concerns Typst
 * syntax: where characters need escaping, where spaces keep names apart, and which constructs
 * become function calls.
 */
#include "capture/formula/latex_parser.h"
#include "capture/formula/normalizer.h"
#include "capture/formula/typst_writer.h"

#include <gtest/gtest.h>

using namespace qx::capture::latex;

namespace {

struct TypstCase {
    const char16_t* latex;
    const char16_t* typst;
};

class TypstCases : public testing::TestWithParam<TypstCase> { };

// On a failure the LaTeX source is printed beside the two markups, since the generated test names
// carry just an index.
TEST_P(TypstCases, WriteTheMarkup)
{
    const TypstCase& c = GetParam();
    EXPECT_EQ(
        toTypst(normalize(parse(QStringView(c.latex), false))).toStdString(), QString::fromUtf16(c.typst).toStdString())
        << QString::fromUtf16(c.latex).toStdString();
}

// A minus is spaced as an operator only after something it can subtract from: a-1 gives "a - 1"
// and )-x gives ") - x", but after =, after \sum or at the start it stays tight against its
// operand. Letters are set apart, because Typst reads abc as one name, while the digits of 12 and
// 3.5 stay together. Plain square brackets are escaped, but those from \left and \right are not.
INSTANTIATE_TEST_SUITE_P(Lists, TypstCases,
    testing::Values(TypstCase{u"", u""}, TypstCase{u"-1", u"-1"}, TypstCase{u"a-1", u"a - 1"},
        TypstCase{u"\\sum -x", u"sum -x"}, TypstCase{u")-x", u") - x"}, TypstCase{u"a=-b", u"a = -b"},
        TypstCase{u"x,y", u"x, y"}, TypstCase{u"n!", u"n!"}, TypstCase{u"f(x)", u"f(x)"}, TypstCase{u"f'(x)", u"f'(x)"},
        TypstCase{u"\\sin(x)", u"sin (x)"}, TypstCase{u"f\\left[x\\right]", u"f[x]"}, TypstCase{u"g[x]", u"g \\[x \\]"},
        TypstCase{u"2x", u"2 x"}, TypstCase{u"abc", u"a b c"}, TypstCase{u"12", u"12"}, TypstCase{u"3.5", u"3.5"},
        TypstCase{u"\\foo", u"\"\\\\foo\""}, TypstCase{u"\\#", u"\\#"}, TypstCase{u"50\\%", u"50 %"},
        TypstCase{u"\\partial", u"\u2202"}, TypstCase{u"\\alpha \\pm \\infty", u"alpha plus.minus infinity"},
        TypstCase{u"a\\leq b", u"a <= b"}, TypstCase{u"\\ldots", u"dots.h"},
        TypstCase{u"a\\,b\\:c\\;d\\ e\\enspace f\\qquad g", u"a thin b med c thick d space e quad f wide g"},
        TypstCase{u"\\\\", u"\\\n"}, TypstCase{u"\\text{ if }", u"\" if \""}, TypstCase{u"\\textbf{a}", u"\"a\""},
        TypstCase{u"\\Bigl\\{", u"\\{"}, TypstCase{u"\\big.", u""}));

// Commas and semicolons inside a call are escaped, as Typst would otherwise split the arguments
// there: \binom{x,y}{z} must still have two. In a fraction the parentheses around a + b only
// group, and Typst does not show them. Named arguments carry a # before true because they are code
// values within math.
INSTANTIATE_TEST_SUITE_P(Commands, TypstCases,
    testing::Values(TypstCase{u"\\binom{x,y}{z}", u"binom(x\\, y, z)"},
        TypstCase{u"\\binom{x;y}{z}", u"binom(x\\; y, z)"}, TypstCase{u"\\frac{a+b}{2}", u"(a + b)/2"},
        TypstCase{u"\\frac{1}{\\frac{1}{x}}", u"1/(1/x)"}, TypstCase{u"\\frac{10}{3.5}", u"10/3.5"},
        TypstCase{u"\\frac{\\alpha}{}", u"alpha/()"}, TypstCase{u"\\sqrt[3]{x}", u"root(3, x)"},
        TypstCase{u"\\sqrt{x}", u"sqrt(x)"}, TypstCase{u"\\hat{x}", u"hat(x)"},
        TypstCase{u"\\ddot{x}", u"accent(x, dot.double)"},
        TypstCase{u"\\overleftrightarrow{x}", u"accent(x, arrow.l.r)"}, TypstCase{u"\\underrightarrow{x}", u"x"},
        TypstCase{u"\\overline{x}", u"overline(x)"}, TypstCase{u"\\mathrm{abc}", u"\"abc\""},
        TypstCase{u"\\mathrm{d}", u"upright(d)"}, TypstCase{u"\\mathbf{x}", u"bold(x)"},
        TypstCase{u"\\mathcal{A}", u"cal(A)"}, TypstCase{u"\\mathbb{R}", u"bb(R)"},
        TypstCase{u"\\operatorname{argmax}", u"op(\"argmax\")"},
        TypstCase{u"\\operatorname*{argmax}", u"op(\"argmax\", limits: #true)"},
        TypstCase{u"\\operatorname{f,g}", u"op(f\\, g)"},
        TypstCase{u"\\boxed{x}", u"#box(stroke: 0.5pt, inset: 3pt, $x$)"}, TypstCase{u"\\phantom{x}", u"#hide($x$)"},
        TypstCase{u"\\cancel{x}", u"cancel(x)"}, TypstCase{u"\\bcancel{x}", u"cancel(x, inverted: #true)"},
        TypstCase{u"\\xcancel{x}", u"cancel(x, cross: #true)"}, TypstCase{u"\\pmod{p}", u"quad (mod p)"},
        TypstCase{u"\\pod{p}", u"quad (p)"}, TypstCase{u"\\stackrel{def}{=}", u"limits(=)^(d e f)"},
        TypstCase{u"\\underset{a}{b}", u"limits(b)_a"}, TypstCase{u"\\xrightarrow[a]{b}", u"stretch(\u2192)_a^b"},
        TypstCase{u"\\xrightarrow{b}", u"stretch(\u2192)^b"}, TypstCase{u"\\substack{i<n\\\\j>0}", u"i < n \\ j > 0"},
        TypstCase{u"\\sout{ab}", u"a b"}));

INSTANTIATE_TEST_SUITE_P(Scripts, TypstCases,
    testing::Values(TypstCase{u"x_{i+1}^2", u"x_(i + 1)^2"}, TypstCase{u"\\int\\limits_a^b", u"limits(integral)_a^b"},
        TypstCase{u"\\int_a^b", u"integral_a^b"}, TypstCase{u"\\int\\nolimits_a^b", u"scripts(integral)_a^b"},
        TypstCase{u"x^a^b", u"attach(x^a, t: b)"}, TypstCase{u"x''", u"x''"},
        TypstCase{u"{x^a}''", u"attach(x^a, t: '')"}, TypstCase{u"^2", u"\"\"^2"},
        TypstCase{u"{ab}_1", u"attach(a b, b: 1)"}, TypstCase{u"\\overbrace{a+b}^n", u"overbrace(a + b, n)"},
        TypstCase{u"\\overbrace{a+b}_x", u"overbrace(a + b)_x"},
        TypstCase{u"\\underbrace{a}_n^m", u"underbrace(a, n)^m"},
        TypstCase{u"\\binom{\\int\\limits_{i,j}}{x}", u"binom(limits(integral)_(i\\, j), x)"}));

// Matching bars, floors and ceilings become their Typst functions, and other pairs go into lr(),
// where an empty side is simply left out. The comma of "x, y" is escaped inside abs(), which is a
// call, but not inside plain parentheses, which are not.
INSTANTIATE_TEST_SUITE_P(Fences, TypstCases,
    testing::Values(TypstCase{u"\\left\\langle x\\right\\rangle", u"lr(\u27E8 x \u27E9)"},
        TypstCase{u"\\left. x\\right|", u"lr(x |)"}, TypstCase{u"\\left\\{ x\\right.", u"lr(\\{ x)"},
        TypstCase{u"\\left\\lvert x\\right\\rvert", u"abs(x)"}, TypstCase{u"\\left\\| x\\right\\|", u"norm(x)"},
        TypstCase{u"\\left\\lfloor x\\right\\rfloor", u"floor(x)"},
        TypstCase{u"\\left\\lceil x\\right\\rceil", u"ceil(x)"}, TypstCase{u"\\left( x,y \\right)", u"(x, y)"},
        TypstCase{u"\\left| x,y \\right|", u"abs(x\\, y)"}));

// mat() separates cells by commas and rows by semicolons, whereas cases() separates rows by commas
// and keeps & between the cells, so a comma of the formula itself must be escaped there. Round
// brackets are the default of mat(), hence no delim for pmatrix. An environment the writer does
// not know is written as a matrix without delimiters.
INSTANTIATE_TEST_SUITE_P(Environments, TypstCases,
    testing::Values(TypstCase{u"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", u"mat(a, b; c, d)"},
        TypstCase{u"\\begin{bmatrix} a & b \\\\ c & d \\end{bmatrix}", u"mat(delim: \"[\", a, b; c, d)"},
        TypstCase{u"\\begin{matrix} a & b \\\\ c & d \\end{matrix}", u"mat(delim: #none, a, b; c, d)"},
        TypstCase{u"\\begin{Vmatrix} a \\end{Vmatrix}", u"mat(delim: \"\u2016\", a)"},
        TypstCase{u"\\begin{foo} a \\end{foo}", u"mat(delim: #none, a)"},
        TypstCase{u"\\begin{cases} 1 & x>0 \\\\ 0 & x\\le 0 \\end{cases}", u"cases(1 & x > 0, 0 & x <= 0)"},
        TypstCase{u"\\begin{rcases} a & b \\end{rcases}", u"cases(reverse: #true, a & b)"},
        TypstCase{u"\\begin{aligned} x &= 1 \\\\ y &= 2 \\end{aligned}", u"x & = 1 \\\ny & = 2"},
        TypstCase{u"\\begin{gather} x, y \\\\ z \\end{gather}", u"x, y \\\nz"},
        TypstCase{u"\\begin{cases} x, y & 1 \\end{cases}", u"cases(x\\, y & 1)"}));

TEST(TypstWriter, WritesTreesAsGiven)
{
    // A symbol of several letters is quoted, as Typst would take ab for the name of a variable.
    EXPECT_EQ(toTypst(makeList({makeSymbol(QStringLiteral("ab"))}, false)), u"\"ab\"");

    Node operatorName;
    operatorName.kind = Node::Command;
    operatorName.text = QStringLiteral("\\operatorname");
    // The name arrives as single letters, and the writer has to join them into one string; set as
    // separate symbols they would be spaced like a product of variables.
    operatorName.children.push_back(makeList(
        {makeSymbol(QStringLiteral("a")), makeSymbol(QStringLiteral("r")), makeSymbol(QStringLiteral("g"))}, false));
    EXPECT_EQ(toTypst(operatorName), u"op(\"arg\")");
    EXPECT_EQ(typstString(u"a\"b\\c"), u"\"a\\\"b\\\\c\"");
    EXPECT_EQ(escapeTypst(u"@"), u"\\@");
    EXPECT_EQ(escapeTypst(u"ab"), u"ab");
}

// Controls in a string literal are escapes, so the literal stays one readable line.
TEST(TypstWriter, StringLiteralsEscapeControlsAndDropLoneSurrogates)
{
    // The length is passed explicitly because the array contains a NUL and has no terminator of
    // its own.
    const char16_t controls[] = {u'a', 0, 0x0C, u'\n', u'\r', u'\t', 0x1F, 0x7F, u'b'};
    EXPECT_EQ(typstString(QStringView(controls, std::size(controls))), u"\"a\\u{0}\\u{c}\\n\\r\\t\\u{1f}\\u{7f}b\"");
    // The first two halves form one valid pair, U+1F600; the third has no partner and is dropped,
    // while the text around it stays.
    const char16_t halves[] = {u'x', 0xD83D, 0xDE00, 0xDE00, u'y'};
    EXPECT_EQ(typstString(QStringView(halves, std::size(halves))), u"\"x\U0001F600y\"");
    // The literal is split after \x01 because a hex escape swallows every hex digit that follows,
    // and the b would become part of it.
    EXPECT_EQ(toTypst(normalize(parse(u"\\text{a\x01"
                                      u"b}",
                  false))),
        u"\"a\\u{1}b\"");
}

} // namespace
