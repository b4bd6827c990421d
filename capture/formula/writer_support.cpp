/*
 * Answers the questions a formula writer asks about the tree and its names: missing arguments,
 * delimiter characters, digit runs, plain names, environment kinds and stretched arrows. The
 * functions keep no changing state; the name lookups scan small constant tables and report a miss
 * as false, null or an empty view. The one function that changes its input is mergeNumber, which
 * moves the caller's index.
 */
#include "capture/formula/writer_support.h"

#include "capture/formula/symbol_tables.h"

#include <algorithm>
#include <array>

namespace qx::capture::latex {

namespace {

// The last column is pasted into the Typst markup as it stands, so it carries its own quotes, or
// #none for no delimiter.
constexpr MatrixStyle matrixStyles[] = {
    {u"matrix", u"", u"", u"#none"},
    {u"smallmatrix", u"", u"", u"#none"},
    {u"array", u"", u"", u"#none"},
    {u"subarray", u"", u"", u"#none"},
    {u"tabular", u"", u"", u"#none"},
    {u"pmatrix", u"(", u")", u"\"(\""},
    {u"bmatrix", u"[", u"]", u"\"[\""},
    {u"Bmatrix", u"{", u"}", u"\"{\""},
    {u"vmatrix", u"|", u"|", u"\"|\""},
    {u"Vmatrix", u"\u2016", u"\u2016", u"\"\u2016\""},
};

// The command includes its backslash, and the arrow must not be empty, since an empty view means
// "not found" to callers.
struct Arrow {
    QStringView command;
    QStringView arrow;
};

constexpr Arrow arrows[] = {
    {u"\\xrightarrow", u"\u2192"},
    {u"\\xleftarrow", u"\u2190"},
    {u"\\xRightarrow", u"\u21D2"},
    {u"\\xLeftarrow", u"\u21D0"},
    {u"\\xleftrightarrow", u"\u2194"},
    {u"\\xLeftrightarrow", u"\u21D4"},
    {u"\\xmapsto", u"\u21A6"},
    {u"\\xlongequal", u"="},
    {u"\\xhookrightarrow", u"\u21AA"},
    {u"\\xhookleftarrow", u"\u21A9"},
    {u"\\xtofrom", u"\u21C4"},
    {u"\\xrightleftharpoons", u"\u21CC"},
};

// The sizes are written out: after adding a name, raise the count. A count that is too high would
// leave an empty entry that matches an empty name.
constexpr std::array<QStringView, 3> casesEnvironments = {u"cases", u"dcases", u"rcases"};
constexpr std::array<QStringView, 9> alignEnvironments = {
    u"aligned",
    u"align",
    u"align*",
    u"split",
    u"alignedat",
    u"eqnarray",
    u"eqnarray*",
    u"flalign",
    u"flalign*",
};

bool isDigitSymbol(const Node& node)
{
    return node.kind == Node::Symbol && isAllDigits(node.text);
}

} // namespace

// False for empty text. isDigit accepts decimal digits of any script, not just 0 to 9.
bool isAllDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

const Node& argumentAt(const Node& command, std::size_t i)
{
    // One shared empty list stands in for any missing argument, so callers can hold the reference
    // and render it as nothing.
    static const Node empty = makeList({}, false);
    return i < command.children.size() ? command.children[i] : empty;
}

QString delimiterText(const QString& delimiter)
{
    if (delimiter.isEmpty() || delimiter == u".")
        return {};
    if (delimiter == u"\\backslash")
        return QStringLiteral("\\");
    if (const SymbolInfo* info = symbol(delimiter))
        return info->text.toString();
    // An unknown command gives empty text, the same as an omitted delimiter.
    if (delimiter.size() > 1 && delimiter.front() == u'\\')
        return {};
    return delimiter;
}

// Joins the digit symbols from index on into one number and leaves index on the last item used, so
// that the caller's own ++ moves past it. The items 1, 2, ., 5 from index 0 give 12.5 and index 3.
// If no digit stands there, the result is empty and index is unchanged.
QString mergeNumber(const std::vector<Node>& items, std::size_t& index)
{
    if (index >= items.size() || !isDigitSymbol(items[index]))
        return {};
    QString number = items[index].text;
    std::size_t j = index + 1;
    while (j < items.size() && items[j].kind == Node::Symbol) {
        if (isAllDigits(items[j].text)) {
            number += items[j].text;
            // A point counts only with a digit after it, so the full stop after a final 3 stays a
            // separate item.
            ++j;
        } else if (items[j].text == u"." && j + 1 < items.size() && isDigitSymbol(items[j + 1])) {
            number += u'.';
            ++j;
        } else {
            break;
        }
    }
    index = j - 1;
    return number;
}

bool isPrimeList(const Node& list)
{
    // The check for children is needed because all_of is true for an empty list, which would make
    // an absent superscript count as primes.
    return !list.children.empty() && std::all_of(list.children.begin(), list.children.end(), [](const Node& n) {
        return n.isSymbol(u"\\prime");
    });
}

// A single unsuitable child makes the whole result empty, the same as for an empty list; the
// caller then renders the children as math.
QString plainName(const Node& list)
{
    QString name;
    for (const Node& child : list.children) {
        const bool command = child.text.size() > 1 && child.text.front() == u'\\';
        if (child.kind != Node::Symbol || command || child.text.isEmpty()
            || !std::all_of(child.text.begin(), child.text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            return {};
        name += child.text;
    }
    return name;
}

bool isCasesEnvironment(QStringView name)
{
    return isOneOf(casesEnvironments, name);
}

bool isAlignEnvironment(QStringView name)
{
    return isOneOf(alignEnvironments, name);
}

const MatrixStyle* matrixStyle(QStringView name)
{
    for (const MatrixStyle& style : matrixStyles) {
        if (style.name == name)
            return &style;
    }
    return nullptr;
}

QStringView extensibleArrow(QStringView command)
{
    for (const Arrow& a : arrows) {
        if (a.command == command)
            return a.arrow;
    }
    return {};
}

QString withoutLoneSurrogates(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate()) {
            // Copies both halves of a pair and steps over the second; a half without its partner
            // falls through and is dropped.
            out += c;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        }
    }
    return out;
}

} // namespace qx::capture::latex
