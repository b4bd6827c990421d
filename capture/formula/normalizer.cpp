/*
 * Rewrites a parsed formula tree into a simpler one, so that different LaTeX spellings of a
 * formula come out alike. normalize switches on the node kind, and the functions it calls
 * normalise the children and may return a node of another kind, so the result has to replace the
 * node that was passed in. normalizeItems does the work between neighbours: it splices lists,
 * joins negations and prunes spaces. Nodes are passed by value and moved along. normalizedText
 * chains parsing, normalising and writing back to LaTeX.
 */
#include "capture/formula/normalizer.h"

#include "capture/formula/latex_parser.h"
#include "capture/formula/latex_writer.h"
#include "capture/formula/symbol_tables.h"

#include <algorithm>
#include <array>
#include <optional>

namespace qx::capture::latex {

namespace {

template <std::size_t N> bool isOneOf(const std::array<QStringView, N>& names, QStringView name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Symbols that only affect TeX's layout, and the negative spaces.
constexpr std::array<QStringView, 34> droppedSymbols = {
    u"\\displaystyle",
    u"\\textstyle",
    u"\\scriptstyle",
    u"\\scriptscriptstyle",
    u"\\tiny",
    u"\\scriptsize",
    u"\\footnotesize",
    u"\\small",
    u"\\normalsize",
    u"\\large",
    u"\\Large",
    u"\\LARGE",
    u"\\huge",
    u"\\Huge",
    u"\\nonumber",
    u"\\notag",
    u"\\limits",
    u"\\displaylimits",
    u"\\strut",
    u"\\mathstrut",
    u"\\allowbreak",
    u"\\nobreak",
    u"\\relax",
    u"\\protect",
    u"\\normalfont",
    u"\\unboldmath",
    u"\\hfill",
    u"\\hfil",
    u"\\centering",
    u"\\noindent",
    u"\\!",
    u"\\negthinspace",
    u"\\negmedspace",
    u"\\negthickspace",
};

// With a single row left these only arrange the layout, so normalizeEnvironment replaces them by
// their contents. The matrix environments are not listed, so a pmatrix of one row stays.
constexpr std::array<QStringView, 11> collapsedEnvironments = {
    u"aligned",
    u"align",
    u"align*",
    u"gathered",
    u"gather",
    u"gather*",
    u"split",
    u"eqnarray",
    u"eqnarray*",
    u"array",
    u"alignedat",
};

// Replaced by their last argument: \textcolor{red}{x} leaves x.
constexpr std::array<QStringView, 10> unwrappedCommands = {
    u"\\mathbin",
    u"\\mathrel",
    u"\\mathord",
    u"\\mathopen",
    u"\\mathclose",
    u"\\mathpunct",
    u"\\mathinner",
    u"\\ensuremath",
    u"\\textcolor",
    u"\\colorbox",
};

// Removed together with their arguments.
constexpr std::array<QStringView, 5> vanishingCommands = {
    u"\\label",
    u"\\tag",
    u"\\tag*",
    u"\\vspace",
    u"\\color",
};

// Both delimiters must match, in their source spelling, for the name to apply.
struct DelimitedMatrix {
    QStringView left;
    QStringView right;
    QStringView name;
};

constexpr DelimitedMatrix delimitedMatrices[] = {
    {u"(", u")", u"pmatrix"},
    {u"[", u"]", u"bmatrix"},
    {u"\\lbrack", u"\\rbrack", u"bmatrix"},
    {u"\\{", u"\\}", u"Bmatrix"},
    {u"\\lbrace", u"\\rbrace", u"Bmatrix"},
    {u"|", u"|", u"vmatrix"},
    {u"\\vert", u"\\vert", u"vmatrix"},
    {u"\\lvert", u"\\rvert", u"vmatrix"},
    {u"\\|", u"\\|", u"Vmatrix"},
    {u"\\Vert", u"\\Vert", u"Vmatrix"},
    {u"\\lVert", u"\\rVert", u"Vmatrix"},
};

// An unknown command, whose following brace group is its argument.
bool isUnknownCommand(const Node& node)
{
    // The class test keeps functions and operators out even if they have no entry as a symbol.
    return node.kind == Node::Symbol && node.text.size() > 1 && node.text.front() == u'\\' && !symbol(node.text)
        && spaceWidth(node.text) < 0 && symbolClass(node.text) == SymbolClass::Ordinary;
}

// Declared ahead because normalizeList calls it, while it gets back to normalizeList through
// normalize.
std::vector<Node> normalizeItems(std::vector<Node> items);

void normalizeList(Node& list)
{
    list.children = normalizeItems(std::move(list.children));
}

// An argument's place in its parent already groups it, so the brace flag is cleared and x and {x}
// compare alike.
Node normalizedArgument(Node list)
{
    normalizeList(list);
    list.braced = false;
    return list;
}

// The three passes build on each other: splicing makes items neighbours, negation joins
// neighbours, and the space rules then see the final operators.
std::vector<Node> normalizeItems(std::vector<Node> items)
{
    std::vector<Node> normalized;
    normalized.reserve(items.size());
    for (Node& item : items) {
        Node n = normalize(std::move(item));
        if (n.kind == Node::Symbol && isOneOf(droppedSymbols, n.text))
            continue;
        // A brace group survives only behind an unknown command, where it is the argument: \foo{x}
        // keeps its braces, while a{b}c becomes three plain items.
        if (n.kind != Node::List || (n.braced && !normalized.empty() && isUnknownCommand(normalized.back()))) {
            normalized.push_back(std::move(n));
            continue;
        }
        for (Node& child : n.children)
            normalized.push_back(std::move(child));
    }

    std::vector<Node> negated;
    negated.reserve(normalized.size());
    for (std::size_t i = 0; i < normalized.size(); ++i) {
        // \not followed by = becomes \neq, and \not\in becomes \notin, with the second item
        // skipped. Before anything else \not stays as it is.
        if (normalized[i].isSymbol(u"\\not") && i + 1 < normalized.size()) {
            const Node& next = normalized[i + 1];
            if (next.isSymbol(u"=") || next.isSymbol(u"\\in")) {
                negated.push_back(makeSymbol(next.text == u"=" ? QStringLiteral("\\neq") : QStringLiteral("\\notin")));
                ++i;
                continue;
            }
        }
        negated.push_back(std::move(normalized[i]));
    }

    std::vector<Node> result;
    result.reserve(negated.size());
    // Spaces of 1 em or more are left, since they separate parts of a formula.
    auto dropSmallSpacesAtEnd = [&result] {
        while (!result.empty() && isSpacingSymbol(result.back()) && spaceWidth(result.back().text) < 1)
            result.pop_back();
    };
    for (Node& item : negated) {
        // A space at the start is dropped, and of several in a row the widest stays: 0.5 followed
        // by 2 leaves 2.
        if (isSpacingSymbol(item)) {
            const double width = spaceWidth(item.text);
            if (result.empty())
                continue;
            if (isSpacingSymbol(result.back())) {
                if (width > spaceWidth(result.back().text))
                    result.back() = std::move(item);
                continue;
            }
            if (width < 1
                && isSymbolOfClass(result.back(),
                    {SymbolClass::Binary, SymbolClass::Relation, SymbolClass::Punctuation, SymbolClass::Open}))
                continue;
        } else if (isSymbolOfClass(item,
                       {SymbolClass::Binary, SymbolClass::Relation, SymbolClass::Punctuation, SymbolClass::Close})) {
            dropSmallSpacesAtEnd();
        }
        result.push_back(std::move(item));
    }
    // At the end of the list even wide spaces go, as nothing follows for them to separate.
    while (!result.empty() && isSpacingSymbol(result.back()))
        result.pop_back();
    return result;
}

// The plain name an argument spells, with whether a space command is in it.
QString plainText(const Node& list, bool* hasSpace)
{
    QString name;
    *hasSpace = false;
    // Succeeds only if every item is a letter or digit symbol, a space or a text; anything else
    // gives an empty name, with hasSpace reset.
    for (const Node& item : list.children) {
        if (item.kind == Node::Symbol && !item.text.isEmpty() && !item.text.startsWith(u'\\')
            && std::all_of(item.text.begin(), item.text.end(), [](QChar c) { return c.isLetterOrNumber(); })) {
            name += item.text;
        } else if (isSpacingSymbol(item) && item.text != u"\\!") {
            name += u' ';
            *hasSpace = true;
        } else if (item.kind == Node::Text) {
            name += item.text;
        } else {
            *hasSpace = false;
            return {};
        }
    }
    return name;
}

// Without the brace flag normalizeItems can splice the contents into the surrounding list.
Node itemsOf(Node list)
{
    list.braced = false;
    list.kind = Node::List;
    return list;
}

std::optional<Node> limitsFromStack(const QString& name, const Node& script, const Node& base)
{
    const Node& s = base.children.size() == 1 ? innermost(base.children.front()) : base;
    const int slot = name == u"\\underset" ? 1 : 2;
    if (isLargeOperatorSymbol(s)) {
        Node scripts;
        scripts.kind = Node::Scripts;
        scripts.children = {s, makeList({}, false), makeList({}, false)};
        scripts.children[slot] = script;
        return scripts;
    }
    if (s.kind == Node::Scripts && isLargeOperatorSymbol(s.children[0]) && s.children[slot].children.empty()) {
        Node scripts = s;
        scripts.children[slot] = script;
        return scripts;
    }
    return std::nullopt;
}

Node normalizeCommand(Node command)
{
    const bool nameLike = !command.children.empty()
        && (command.text == u"\\operatorname" || command.text == u"\\operatorname*" || command.text == u"\\mathrm"
            || command.text == u"\\mathop");
    bool hasSpace = false;
    // The name is read before the arguments are normalised, because that step removes spaces and
    // hasSpace would miss them.
    const QString name = nameLike ? plainText(command.children.front(), &hasSpace) : QString();
    for (Node& child : command.children)
        child = normalizedArgument(std::move(child));

    if (nameLike) {
        QString compact = name;
        compact.remove(u' ');
        // \operatorname{sin} becomes the symbol \sin. A name with a space in it is not joined into
        // a function name.
        if (!hasSpace && isFunctionName(compact))
            return makeSymbol(u'\\' + compact);
        if (!compact.isEmpty() && std::all_of(compact.begin(), compact.end(), [](QChar c) { return c.isDigit(); }))
            return itemsOf(std::move(command.children.front()));
        // A name of two or more characters becomes one symbol, however many the parser made of it,
        // and \mathop{foo} turns into \operatorname{foo}.
        if (!hasSpace && compact.size() >= 2) {
            command.children.front() = makeList({makeSymbol(compact)}, false);
            if (command.text == u"\\mathop")
                command.text = QStringLiteral("\\operatorname");
            return command;
        }
        // \mathrm around words with spaces is prose, and becomes a Text node so that the spaces
        // last.
        if (hasSpace && !compact.isEmpty() && command.text == u"\\mathrm") {
            Node text;
            text.kind = Node::Text;
            text.spec = QStringLiteral("\\text");
            text.text = name;
            return text;
        }
        // A single upright letter, such as the d in \mathrm{d}x, keeps its command.
        if (command.text == u"\\mathrm" && !compact.isEmpty())
            return command;
        if (command.text == u"\\operatorname" || command.text == u"\\operatorname*")
            return command;
        return itemsOf(std::move(command.children.front()));
    }

    // The length is ignored: any of these commands gives one \quad.
    if (command.text == u"\\hspace" || command.text == u"\\hspace*" || command.text == u"\\mspace")
        return makeSymbol(QStringLiteral("\\quad"));
    if (isOneOf(unwrappedCommands, command.text))
        return command.children.empty() ? makeList({}, false) : itemsOf(std::move(command.children.back()));
    if (isOneOf(vanishingCommands, command.text))
        return makeList({}, false);
    if ((command.text == u"\\underset" || command.text == u"\\overset" || command.text == u"\\stackrel")
        && command.children.size() == 2) {
        if (auto scripts = limitsFromStack(command.text, command.children[0], command.children[1]))
            return std::move(*scripts);
        return command;
    }
    // An accent, font or box around nothing would draw nothing useful, so \hat{} disappears.
    if ((accent(command.text) || fontStyle(command.text) || command.text == u"\\boxed") && command.children.size() == 1
        && command.children.front().isEmptyList())
        return makeList({}, false);
    return command;
}

Node normalizeScripts(Node scripts)
{
    Node base = normalize(std::move(scripts.children[0]));
    // {x}^2 becomes x^2, but a base that itself has scripts stays in its list, so {x^2}^3 keeps
    // its grouping.
    if (base.kind == Node::List && base.children.size() == 1 && base.children.front().kind != Node::Scripts) {
        // The child is moved to a local first, because base owns it and would destroy it while
        // being assigned from it.
        Node only = std::move(base.children.front());
        base = std::move(only);
    }
    Node sub = normalizedArgument(std::move(scripts.children[1]));
    Node sup = normalizedArgument(std::move(scripts.children[2]));
    if (sub.children.empty() && sup.children.empty())
        return base;
    if (base.isEmptyList())
        base.braced = true;
    // \sum\limits_a and \sum_a thus give the same tree. On an integral the mark changes the
    // placement and is kept.
    if (scripts.mark == u"\\limits" && !isIntegral(base.text))
        scripts.mark.clear();
    scripts.children[0] = std::move(base);
    scripts.children[1] = std::move(sub);
    scripts.children[2] = std::move(sup);
    return scripts;
}

QString delimitedEnvironmentName(const QString& left, const QString& right, const Node& environment)
{
    if (environment.text != u"array" && environment.text != u"matrix")
        return {};
    // Tested before the column check, as a cases layout often has left-aligned columns.
    if ((left == u"\\{" || left == u"\\lbrace") && right == u".")
        return QStringLiteral("cases");
    // A column other than c would lose its alignment in a matrix environment, so such an array is
    // kept; an empty specification passes.
    if (std::any_of(environment.spec.begin(), environment.spec.end(), [](QChar c) { return c != u'c'; }))
        return {};
    for (const DelimitedMatrix& m : delimitedMatrices) {
        if (m.left == left && m.right == right)
            return m.name.toString();
    }
    return {};
}

Node normalizeFenced(Node fenced)
{
    Node body = normalizedArgument(std::move(fenced.children[0]));
    // Two invisible delimiters draw nothing, so only the contents remain.
    if (fenced.spec == u"." && fenced.mark == u".")
        return body;
    // An array as the sole content takes over the fences: \left(\begin{array}{cc}...\right)
    // becomes pmatrix. The column specification is cleared because the new name stands for the
    // layout.
    if (body.children.size() == 1 && body.children.front().kind == Node::Environment) {
        const QString name = delimitedEnvironmentName(fenced.spec, fenced.mark, body.children.front());
        if (!name.isEmpty()) {
            Node environment = std::move(body.children.front());
            environment.text = name;
            environment.spec.clear();
            return environment;
        }
    }
    fenced.children[0] = std::move(body);
    return fenced;
}

Node normalizeEnvironment(Node environment)
{
    for (Node& row : environment.children) {
        for (Node& cell : row.children)
            cell = normalizedArgument(std::move(cell));
    }
    auto emptyRow = [](const Node& row) {
        return std::all_of(row.children.begin(), row.children.end(), [](const Node& c) { return c.isEmptyList(); });
    };
    while (environment.children.size() > 1 && emptyRow(environment.children.back()))
        environment.children.pop_back();
    if (environment.children.size() == 1 && isOneOf(collapsedEnvironments, environment.text)) {
        std::vector<Node> items;
        for (Node& cell : environment.children.front().children) {
            for (Node& child : cell.children)
                items.push_back(std::move(child));
        }
        // Items from different cells are neighbours now, so the list rules run again over cells
        // that were already normalised.
        return makeList(normalizeItems(std::move(items)), false);
    }
    return environment;
}

} // namespace

Node normalize(Node node)
{
    switch (node.kind) {
    case Node::List:
        normalizeList(node);
        return node;
    case Node::Symbol:
        // On a symbol the mark is cleared, so it cannot make two equal symbols differ.
        node.mark.clear();
        return node;
    case Node::Command:
        return normalizeCommand(std::move(node));
    case Node::Scripts:
        return normalizeScripts(std::move(node));
    case Node::Fenced:
        return normalizeFenced(std::move(node));
    case Node::Environment:
        return normalizeEnvironment(std::move(node));
    default:
        return node;
    }
}

QString normalizedText(QStringView text)
{
    LatexWriter writer;
    writer.write(normalize(parse(text, true)));
    return writer.text().trimmed();
}

} // namespace qx::capture::latex
