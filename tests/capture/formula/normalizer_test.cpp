/*
 * Feeds LaTeX strings to normalizedText() and compares the answer with the one spelling expected
 * for it. A single parameterised test body does the work, driven by two lists of source and result
 * pairs: spaced-out token streams first, then short inputs aimed at single rules. The cases share
 * no state, so a rule is added or changed by editing its pair. The comparison covers the whole
 * string, so spacing, braces and line breaks count as much as the commands.
 */
#include "capture/formula/normalizer.h"

#include <gtest/gtest.h>

using namespace qx::capture::latex;

namespace {

// Both pointers refer to string literals, which live as long as the program, so the framework can
// copy the cases freely.
struct TextCase {
    const char16_t* source;
    const char16_t* normalized;
};

class NormalizedText : public testing::TestWithParam<TextCase> { };

TEST_P(NormalizedText, IsCanonical)
{
    const TextCase& c = GetParam();
    // Both sides become std::string so that a failure prints readable text; the source is streamed
    // too, because the parameter itself holds bare pointers.
    EXPECT_EQ(normalizedText(QStringView(c.source)).toStdString(), QString::fromUtf16(c.normalized).toStdString())
        << QString::fromUtf16(c.source).toStdString();
}

// \limits is dropped after \sum, whose scripts already sit above and below in display style, but
// kept after \int, where it changes the layout. An array with centred columns between round \left
// and \right becomes a pmatrix.
INSTANTIATE_TEST_SUITE_P(ModelOutput, NormalizedText,
    testing::Values(TextCase{u"\\frac { a } { b } + \\sqrt { x ^ { 2 } }", u"\\frac{a}{b} + \\sqrt{x^2}"},
        TextCase{u"\\operatorname { s i n } x", u"\\sin x"}, TextCase{u"\\mathrm { d } x", u"\\mathrm{d}x"},
        TextCase{u"\\sum \\limits _ { i = 1 } ^ { n } i", u"\\sum_{i=1}^n i"},
        TextCase{u"\\int \\limits _ { 0 } ^ { 1 }", u"\\int\\limits_0^1"},
        TextCase{u"\\lim _ { x \\to 0 } f ( x )", u"\\lim_{x \\to 0} f(x)"}, TextCase{u"a \\, + \\, b", u"a + b"},
        TextCase{u"f ' ( x ) , g", u"f'(x), g"}, TextCase{u"\\begin{aligned} a & = b \\end{aligned}", u"a = b"},
        TextCase{u"\\not =", u"\\neq"}, TextCase{u"\\not \\in A", u"\\notin A"},
        TextCase{u"\\displaystyle x ^ { }", u"x"}, TextCase{u"\\text { i f } x", u"\\text{if} x"},
        TextCase{u"\\left( \\begin{array} { c c } a & b \\\\ c & d \\end{array} \\right)",
            u"\\begin{pmatrix}\na & b \\\\\nc & d\n\\end{pmatrix}"}));

// Several pairs mark where a rewrite has to stop. {x}^2 loses its braces but {x^2}^3 keeps them,
// since LaTeX rejects a double superscript. A column spec of cl keeps the array that cc would turn
// into a pmatrix, because the matrix form would lose the left alignment. An align with a single
// cell shrinks to its content, while one with two rows keeps its environment.
INSTANTIATE_TEST_SUITE_P(EdgeCases, NormalizedText,
    testing::Values(TextCase{u"", u""}, TextCase{u"{x}^2", u"x^2"}, TextCase{u"{x^2}^3", u"{x^2}^3"},
        TextCase{u"^2", u"{}^2"}, TextCase{u"\\sum\\limits_i", u"\\sum_i"},
        TextCase{u"\\sum\\nolimits_i", u"\\sum\\nolimits_i"}, TextCase{u"\\left. x \\right.", u"x"},
        TextCase{u"\\left\\{ \\begin{array}{ll} 1 & x>0 \\\\ 0 & x\\le 0 \\end{array} \\right.",
            u"\\begin{cases}\n1 & x > 0 \\\\\n0 & x \\le 0\n\\end{cases}"},
        TextCase{u"\\left( \\begin{array}{cl} a & b \\\\ c & d \\end{array} \\right)",
            u"\\left(\\begin{array}{cl}\na & b \\\\\nc & d\n\\end{array}\\right)"},
        TextCase{u"\\left[ \\begin{matrix} a & b \\end{matrix} \\right]", u"\\begin{bmatrix} a & b \\end{bmatrix}"},
        TextCase{u"\\begin{matrix} a & b \\\\ c & d \\\\ \\end{matrix}",
            u"\\begin{matrix}\na & b \\\\\nc & d\n\\end{matrix}"},
        TextCase{u"\\begin{align} x \\end{align}", u"x"},
        TextCase{
            u"\\begin{align} x &= 1 \\\\ y &= 2 \\end{align}", u"\\begin{align}\nx & = 1 \\\\\ny & = 2\n\\end{align}"},
        TextCase{u"\\operatorname{arg\\,max}", u"\\operatorname{arg \\, max}"},
        TextCase{u"\\mathrm{if\\ x}", u"\\text{if x}"}, TextCase{u"\\mathop{xy}", u"\\operatorname{xy}"},
        TextCase{u"\\mathrm{12}", u"12"}, TextCase{u"\\mathrm{\\alpha}", u"\\alpha"},
        TextCase{u"\\operatorname*{lim} x", u"\\lim x"}, TextCase{u"\\mathop{max}_x", u"\\max_x"},
        TextCase{u"a \\hspace{2em} b", u"a \\quad b"}, TextCase{u"\\hspace{2em} a \\hspace{1em}", u"a"},
        TextCase{u"x \\quad \\, y", u"x \\quad y"}, TextCase{u"a \\; = b", u"a = b"}, TextCase{u"a \\! b", u"ab"},
        TextCase{u"\\textcolor{red}{x}", u"x"}, TextCase{u"\\label{eq}x", u"x"}, TextCase{u"\\tag{1}", u""},
        TextCase{u"\\hat{} \\mathbf{} x", u"x"}, TextCase{u"\\underset{x\\to 0}{\\lim} f", u"\\lim_{x \\to 0} f"},
        TextCase{u"\\overset{n}{\\sum_{i}}", u"\\sum_i^n"}, TextCase{u"\\stackrel{def}{=}", u"\\stackrel{def}{=}"},
        TextCase{u"\\not\\subset", u"\\not \\subset"}, TextCase{u"\\alpha\\beta", u"\\alpha\\beta"},
        TextCase{u"\\sin\\theta", u"\\sin \\theta"}, TextCase{u"\\sin^2 x", u"\\sin^2 x"},
        TextCase{u"\\foo{x}", u"\\foo{x}"}, TextCase{u"a{b}c", u"abc"}, TextCase{u"\\alpha x", u"\\alpha x"},
        TextCase{u"\\alpha(", u"\\alpha("}, TextCase{u"-x", u"-x"}, TextCase{u"a = -b", u"a = -b"},
        TextCase{u"(-1)", u"(-1)"}, TextCase{u"\\sum_i -x", u"\\sum_i -x"}, TextCase{u"a - b", u"a - b"},
        TextCase{u"x^{10} e^{i\\pi}", u"x^{10}e^{i\\pi}"}, TextCase{u"f''", u"f''"},
        TextCase{u"\\sqrt[3]{x}", u"\\sqrt[3]{x}"},
        TextCase{u"\\left\\langle x \\right\\rangle", u"\\left\\langle x\\right\\rangle"},
        TextCase{u"\\big( x \\big)", u"\\big(x\\big)"}, TextCase{u"\\text{a_b}", u"\\text{a\\_b}"},
        TextCase{u"\\operatorname{argmax}_x f", u"\\operatorname{argmax}_x f"}));

} // namespace
