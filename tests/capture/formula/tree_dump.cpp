/*
 * Turns a formula tree into one line of text by recursion, so that tests can compare whole trees
 * as strings. dumpTree() picks a form by node kind and lets children() join the subtrees, which
 * calls dumpTree() again for each of them. Nothing is escaped, so a comma within a symbol looks
 * the same as a separator.
 */
#include "tests/capture/formula/tree_dump.h"

using qx::capture::latex::Node;

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

// The separator is tested against from, not against 0, so a list that skips its first child does
// not begin with a comma.
std::string children(const Node& node, std::size_t from = 0)
{
    std::string out;
    for (std::size_t i = from; i < node.children.size(); ++i) {
        if (i > from)
            out += ", ";
        out += dumpTree(node.children[i]);
    }
    return out;
}

std::string marker(const Node& node)
{
    return node.mark.isEmpty() ? std::string() : "@" + text(node.mark);
}

} // namespace

std::string dumpTree(const Node& node)
{
    switch (node.kind) {
    case Node::List:
        return node.braced ? "{" + children(node) + "}" : "[" + children(node) + "]";
    case Node::Symbol:
        return text(node.text) + marker(node);
    case Node::Command:
        // The optional argument is stored as the first child, so it goes into the brackets and the
        // rest is printed from index 1. A command flagged this way but without children takes the
        // plain form below.
        if (node.hasOptional && !node.children.empty())
            return text(node.text) + "[" + dumpTree(node.children[0]) + "](" + children(node, 1) + ")";
        return text(node.text) + "(" + children(node) + ")";
    case Node::Scripts:
        return "S(" + children(node) + ")" + marker(node);
    case Node::Fenced:
        return "F(" + text(node.spec) + ", " + text(node.mark) + ", " + children(node) + ")";
    case Node::SizedDelimiter:
        return "D(" + text(node.text) + ", " + text(node.spec) + ")";
    case Node::Environment:
        return "E(" + text(node.text) + ", " + text(node.spec) + ", " + children(node) + ")";
    case Node::Text:
        return "T(" + text(node.spec) + ", " + text(node.text) + ")";
    default:
        return "?";
    }
}
