/*
 * Builds Symbol and List nodes and answers questions about a node that need the symbol tables. The
 * predicates check the kind first, so the text of a node of another kind is not looked up as a
 * symbol.
 */
#include "capture/formula/node.h"

#include "capture/formula/symbol_tables.h"

#include <algorithm>

namespace qx::capture::latex {

Node makeSymbol(const QString& text)
{
    Node node;
    node.kind = Node::Symbol;
    node.text = text;
    return node;
}

Node makeList(std::vector<Node> items, bool braced)
{
    Node node;
    node.kind = Node::List;
    node.braced = braced;
    node.children = std::move(items);
    return node;
}

// The reference points into the given tree and is valid no longer than that tree.
const Node& innermost(const Node& node)
{
    const Node* n = &node;
    while (n->kind == Node::List && n->children.size() == 1)
        n = &n->children.front();
    return *n;
}

bool isLargeOperatorSymbol(const Node& node)
{
    return node.kind == Node::Symbol && takesLimits(node.text);
}

bool isSymbolOfClass(const Node& node, std::initializer_list<SymbolClass> classes)
{
    return node.kind == Node::Symbol
        && std::find(classes.begin(), classes.end(), symbolClass(node.text)) != classes.end();
}

bool isSpacingSymbol(const Node& node)
{
    // Zero width still counts as a space; a negative width means none.
    return node.kind == Node::Symbol && spaceWidth(node.text) >= 0;
}

} // namespace qx::capture::latex
