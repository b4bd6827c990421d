#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qx::capture::latex {

enum class SymbolClass : std::uint8_t;

// One node of a formula tree. A node owns its children by value.
struct Node {
    enum Kind : std::uint8_t {
        List = 0,
        Symbol = 1,
        Command = 2,
        Scripts = 3,
        Fenced = 4,
        SizedDelimiter = 5,
        Environment = 6,
        Text = 7,
    };

    std::uint8_t kind = List;
    bool braced = false; // List: written in the source as a brace group
    bool hasOptional = false; // Command: the first child was a [optional] argument
    QString text;
    QString spec;
    QString mark;
    std::vector<Node> children;

    Node() = default;
    Node(const Node&) = default;
    Node& operator=(const Node&) = default;
    // Declared noexcept so that growing a vector of nodes moves them instead of copying whole subtrees.
    Node(Node&&) noexcept = default;
    Node& operator=(Node&&) noexcept = default;

    bool isEmptyList() const { return kind == List && children.empty(); }
    bool isSymbol(QStringView t) const { return kind == Symbol && text == t; }
};

Node makeSymbol(const QString& text);
Node makeList(std::vector<Node> items, bool braced);
// Follows lists of exactly one child down to the first node that is not such a list.
const Node& innermost(const Node& node);
// A Symbol whose text takes limits (a large operator or a limit function).
bool isLargeOperatorSymbol(const Node& node);
// A Symbol whose class is one of the given ones.
bool isSymbolOfClass(const Node& node, std::initializer_list<SymbolClass> classes);
// A Symbol that is a spacing command.
bool isSpacingSymbol(const Node& node);

} // namespace qx::capture::latex
