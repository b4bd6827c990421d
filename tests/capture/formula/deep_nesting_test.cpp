/*
 * Feeds the LaTeX parser very long chains of nesting and checks that the tree stays shallow and
 * that the normalizer and both writers return. The stages run in the order of real use: parse,
 * normalize, then write.
 */
#include "capture/formula/latex_parser.h"
#include "capture/formula/mathml_writer.h"
#include "capture/formula/normalizer.h"
#include "capture/formula/typst_writer.h"

#include <gtest/gtest.h>

using namespace qx::capture::latex;

namespace {

// A single node has depth 1. This recurses as deep as the tree, so it relies on the parser's limit
// itself.
int treeDepth(const Node& node)
{
    int deepest = 0;
    for (const Node& child : node.children)
        deepest = std::max(deepest, treeDepth(child));
    return deepest + 1;
}

QString repeated(QStringView piece, int count)
{
    QString out;
    out.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Nesting through groups, commands, scripts, fences and environments is cut at one
// depth budget, so a hostile input gives a bounded tree and every writer returns.
TEST(DeepNesting, IsBoundedOnEveryPath)
{
    constexpr int chain = 100000;
    const QString sources[] = {
        repeated(u"{", chain),
        repeated(u"\\sqrt", chain) + u'x',
        u'x' + repeated(u"^a", chain),
        u'x' + repeated(u"_a^b", chain),
        repeated(u"x^{", chain),
        repeated(u"\\frac", chain),
        repeated(u"\\root", chain),
        repeated(u"\\left(", chain),
        repeated(u"\\begin{matrix}", chain),
        repeated(u"\\bf", chain),
        repeated(u"a\\over", chain),
        repeated(u"\\hat\\mathbf", chain),
        repeated(u"\\sqrt[", chain),
    };
    for (const QString& source : sources) {
        for (bool lenient : {false, true}) {
            const Node tree = parse(source, lenient);
            // The factor leaves room for constructs that add several tree levels for one level of
            // parsing.
            EXPECT_LT(treeDepth(tree), 4 * maxParseDepth) << source.left(20).toStdString();
            const Node normalized = normalize(tree);
            EXPECT_FALSE(toMathml(normalized, true).isEmpty());
            // The result is ignored: coming back without exhausting the stack is the check.
            toTypst(normalized);
        }
        normalizedText(source);
    }
}

} // namespace
