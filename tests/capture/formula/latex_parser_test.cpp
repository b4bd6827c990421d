/*
 * Checks the parser by dumping its tree to text and comparing that with an expected string. In a
 * dump, S is a base with its subscript and then its superscript, F a body after its two fences, D
 * a sized delimiter, E an environment with its columns and rows, T literal text. Many cases feed
 * in odd or broken LaTeX, for which the parser still has to give a tree. The last test probes the
 * nesting limit from both sides.
 */
#include "capture/formula/latex_parser.h"

#include "tests/capture/formula/tree_dump.h"

#include <gtest/gtest.h>

using namespace qx::capture::latex;

namespace {

struct ParseCase {
    const char16_t* source;
    // Changes how spaces are read, as the \operatorname * and \text pairs under Commands show.
    bool lenient;
    const char* tree;
};

class ParserCases : public testing::TestWithParam<ParseCase> { };

TEST_P(ParserCases, GiveTheTree)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(dumpTree(parse(QStringView(c.source), c.lenient)), c.tree) << QString::fromUtf16(c.source).toStdString();
}

// The subscript is listed first whatever the source order. A script of a kind the base already has
// wraps the whole in a new S, so x^a^b nests, but a prime shares its list with a following
// superscript.
INSTANTIATE_TEST_SUITE_P(Scripts, ParserCases,
    testing::Values(ParseCase{u"", false, "[]"}, ParseCase{u"x^2_1", false, "[S(x, [1], [2])]"},
        ParseCase{u"x^a^b", false, "[S(S(x, [], [a]), [], [b])]"},
        ParseCase{u"x_a_b", false, "[S(S(x, [a], []), [b], [])]"},
        ParseCase{u"x'^2", false, "[S(x, [], [\\prime, 2])]"}, ParseCase{u"^2", false, "[S({}, [], [2])]"},
        ParseCase{u"\\sum\\limits_{i}", false, "[S(\\sum, [i], [])@\\limits]"},
        ParseCase{u"\\sum\\limits", false, "[\\sum@\\limits]"}, ParseCase{u"x\\limits", false, "[x@\\limits]"},
        ParseCase{u"x_\\alpha^\\frac12", false, "[S(x, [\\alpha], [\\frac([1], [2])])]"}));

// \over, \above and \choose split the group around them, or the whole formula outside braces. A
// stray closing brace or \end vanishes, and an open group closes at the end of the input.
INSTANTIATE_TEST_SUITE_P(Groups, ParserCases,
    testing::Values(ParseCase{u"{a \\over b}", false, "[{\\frac([a], [b])}]"},
        ParseCase{u"a \\over b", false, "[\\frac([a], [b])]"},
        ParseCase{u"a \\above 2pt b", false, "[\\frac([a], [b])]"},
        ParseCase{u"n \\choose k", false, "[\\binom([n], [k])]"},
        ParseCase{u"x {\\bf y z}", false, "[x, {\\mathbf([y, z])}]"}, ParseCase{u"a}b", false, "[a, b]"},
        ParseCase{u"{a", false, "[{a}]"}, ParseCase{u"a & b", false, "[a, b]"}, ParseCase{u"\\end{x} a", false, "[a]"},
        ParseCase{u"\\cr", false, "[\\\\]"}, ParseCase{u"\\foo{x}", false, "[\\foo, {x}]"},
        ParseCase{u"\\hline x \\color{red} y", false, "[x, y]"}, ParseCase{u"% note\nx", false, "[x]"},
        ParseCase{u"x\\", false, "[x, \\]"}, ParseCase{u"50\\%", false, "[5, 0, \\%]"},
        ParseCase{u"\U0001D465+1", false, "[\U0001D465, +, 1]"}));

// \left and \right make an F only as a pair. Alone, each leaves its delimiter as a plain symbol,
// and \right. leaves nothing.
INSTANTIATE_TEST_SUITE_P(Fences, ParserCases,
    testing::Values(ParseCase{u"\\left( x", false, "[(, x]"}, ParseCase{u"\\left. x \\right|", false, "[F(., |, [x])]"},
        ParseCase{u"\\left\\{ x \\right\\}", false, "[F(\\{, \\}, [x])]"},
        ParseCase{u"\\left{ x \\right}", false, "[F(\\{, \\}, [x])]"}, ParseCase{u"\\right) x", false, "[), x]"},
        ParseCase{u"\\right. x", false, "[x]"},
        ParseCase{u"\\bigl( x \\middle| y", false, "[D(\\bigl, (), x, D(\\middle, |), y]"}));

// Without braces an argument is a single token, so \frac12 is 1 over 2. A missing argument becomes
// an empty list.
INSTANTIATE_TEST_SUITE_P(Commands, ParserCases,
    testing::Values(ParseCase{u"\\sqrt[3]{x}", false, "[\\sqrt[[3]]([x])]"},
        ParseCase{u"\\root 3 \\of x", false, "[\\sqrt[[3]]([x])]"}, ParseCase{u"\\root 3", false, "[\\sqrt[[3]]([])]"},
        ParseCase{u"\\frac12", false, "[\\frac([1], [2])]"}, ParseCase{u"\\frac{a}", false, "[\\frac([a], [])]"},
        ParseCase{u"\\genfrac{(}{)}{0pt}{}{a}{b}", false, "[\\frac([a], [b])]"},
        ParseCase{u"\\kern-3mu x", false, "[\\,, x]"}, ParseCase{u"\\tag*{1}", false, "[\\tag*([1])]"},
        ParseCase{u"\\xrightarrow[a]{b}", false, "[\\xrightarrow[[a]]([b])]"},
        ParseCase{u"\\hat x", false, "[\\hat([x])]"},
        ParseCase{u"\\operatorname * {lim}", true, "[\\operatorname*([l, i, m])]"},
        ParseCase{u"\\operatorname * {lim}", false, "[\\operatorname([*]), {l, i, m}]"},
        ParseCase{u"\\text{a\\_b  c}", false, "[T(\\text, a_b c)]"},
        ParseCase{u"\\text{a\\_b  c}", true, "[T(\\text, a_bc)]"}, ParseCase{u"\\text x", false, "[T(\\text, x)]"},
        ParseCase{u"\\mbox{a\\ b~c}", false, "[T(\\mbox, a b c)]"}));

INSTANTIATE_TEST_SUITE_P(Environments, ParserCases,
    testing::Values(
        ParseCase{u"\\begin{matrix}a&b\\\\c&d\\end{matrix}", false, "[E(matrix, , [[a], [b]], [[c], [d]])]"},
        ParseCase{u"\\begin {array}[t]{c | c}a&b\\end{array}", false, "[E(array, c|c, [[a], [b]])]"},
        ParseCase{u"\\begin{matrix} a \\\\ \\end{matrix}", false, "[E(matrix, , [[a]], [[]])]"},
        ParseCase{u"\\begin{matrix} a \\\\[2pt] b", false, "[E(matrix, , [[a]], [[b]])]"},
        ParseCase{u"{\\begin{matrix} a } b", false, "[{E(matrix, , [[a]])}, b]"},
        ParseCase{u"\\left( \\begin{matrix} a \\right) \\end{matrix}", false, "[(, E(matrix, , [[a, )]])]"},
        ParseCase{u"\\begin{align*} x \\end{align*}", false, "[E(align*, , [[x]])]"}));

TEST(Parser, DiscardsEverythingPastTheNestingLimit)
{
    const QString within = QString(maxParseDepth - 1, u'{') + u'x' + QString(maxParseDepth - 1, u'}') + u'y';
    EXPECT_EQ(dumpTree(parse(within, false)),
        "[" + std::string(maxParseDepth - 1, '{') + "x" + std::string(maxParseDepth - 1, '}') + ", y]");

    // One brace more reaches the limit: the groups stay in the tree, but the x inside the
    // innermost and the y after them all are dropped.
    const QString beyond = QString(maxParseDepth, u'{') + u'x' + QString(maxParseDepth, u'}') + u'y';
    EXPECT_EQ(
        dumpTree(parse(beyond, false)), "[" + std::string(maxParseDepth, '{') + std::string(maxParseDepth, '}') + "]");
}

} // namespace
