/*
 * Turns a formula tree into Typst math markup by walking it recursively. The entry function at the
 * end starts a fresh writer on the root; lists go through one loop that joins the pieces and
 * decides on spaces, and other nodes are dispatched by kind to a method that returns its text. The
 * methods share one piece of state, the depth of enclosing Typst function calls, which decides
 * whether a comma or semicolon must be escaped. Text that goes through the two helpers at the end
 * comes out as a quoted literal or with a single markup character escaped.
 */
#include "capture/formula/typst_writer.h"

#include "capture/formula/symbol_tables.h"
#include "capture/formula/writer_support.h"

#include <QStringList>

#include <algorithm>

namespace qx::capture::latex {

namespace {

bool isClassOf(SymbolClass c, std::initializer_list<SymbolClass> classes)
{
    return std::find(classes.begin(), classes.end(), c) != classes.end();
}

// Maps a width in em to the nearest Typst spacing name by upper bounds, so the tests must stay in
// ascending order. For example 0.167 gives thin, 0.222 med, 0.278 thick and 1 quad. Zero gives an
// empty piece, which list drops; negative widths must be filtered out before the call.
QString spaceName(double width)
{
    if (width == 0)
        return {};
    if (width < 0.2)
        return QStringLiteral("thin");
    if (width < 0.25)
        return QStringLiteral("med");
    if (width < 0.3)
        return QStringLiteral("thick");
    if (width < 0.5)
        return QStringLiteral("space");
    if (width < 1.5)
        return QStringLiteral("quad");
    return QStringLiteral("wide");
}

// Whether a space goes between the previous piece and this one.
bool spaceBetween(const QString& prev, const QString& piece)
{
    if (prev.endsWith(u'(') || prev.endsWith(u'['))
        return false;
    // The piece must not be empty here, as front() needs a character; list skips empty pieces
    // first.
    const QChar first = piece.front();
    if (first == u')' || first == u',' || first == u';' || first == u']' || first == u'\'' || piece == u"!")
        return false;
    // An escaped comma or semicolon, as symbol writes it inside a call, hugs the previous piece
    // just like a bare one.
    if (first == u'\\' && piece.size() > 1 && (piece[1] == u',' || piece[1] == u';'))
        return false;
    // A single letter, digit or primed name keeps its bracket attached, as in f(x) or f'(x). A
    // longer name such as alpha gets a space, because Typst would read alpha(x) as a function
    // call.
    if ((first == u'(' || first == u'[')
        && ((prev.size() == 1 && prev.front().isLetterOrNumber()) || prev.endsWith(u'\'')))
        return false;
    return true;
}

class TypstWriter {
public:
    QString row(const Node& x) { return x.kind == Node::List ? list(x.children) : node(x); }

private:
    // Number of calls opened through deeper or deeperNode around the current text. It is a count
    // and not a flag, so leaving an inner call keeps the outer one in force: in sqrt(binom(a, b)\,
    // c) the last comma is still escaped.
    int m_argumentDepth = 0;

    // Renders a node as a function argument. Every text placed between the commas of a Typst call
    // should come from here, or its own commas would split the argument.
    QString deeper(const Node& x)
    {
        ++m_argumentDepth;
        QString text = row(x);
        --m_argumentDepth;
        return text;
    }

    QString call(QStringView function, const Node& x) { return function + u'(' + deeper(x) + u')'; }

    QString node(const Node& x)
    {
        switch (x.kind) {
        case Node::List:
            return row(x);
        case Node::Symbol:
            return symbol(x.text);
        case Node::Command:
            return command(x);
        case Node::Scripts:
            return scripts(x);
        case Node::Fenced:
            return fenced(x);
        case Node::SizedDelimiter:
            return escapeTypst(delimiterText(x.spec));
        case Node::Environment:
            return environment(x);
        case Node::Text:
            return typstString(x.text);
        default:
            return {};
        }
    }

    // Joins the pieces of a list with spaces where needed. The class of the previous item tells a
    // sign from an operator: "a - b" keeps its spaces, while "= - 1" becomes "= -1". It starts as
    // Open so that a leading minus also sticks to what follows.
    QString list(const std::vector<Node>& items)
    {
        QString out;
        QString prev;
        bool glue = false;
        SymbolClass prevClass = SymbolClass::Open;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // mergeNumber may move i to the last item of a number, so the first index is kept for
            // the class lookup below.
            const std::size_t first = i;
            QString piece = mergeNumber(items, i);
            if (piece.isEmpty())
                piece = node(items[i]);
            // An item without output leaves glue, prev and prevClass untouched, so a sign still
            // sticks to the next visible piece.
            if (piece.isEmpty())
                continue;
            if (!out.isEmpty() && !glue && spaceBetween(prev, piece))
                out += u' ';
            out += piece;
            prev = std::move(piece);
            const Node& item = items[first];
            if (item.kind == Node::Symbol) {
                const SymbolClass c = symbolClass(item.text);
                // The sign is unary when nothing before it can be its left operand; glue then
                // suppresses the space before the next piece.
                glue = c == SymbolClass::Binary && (item.text == u"-" || item.text == u"+")
                    && isClassOf(prevClass,
                        {SymbolClass::LargeOperator, SymbolClass::Binary, SymbolClass::Relation, SymbolClass::Open,
                            SymbolClass::Punctuation});
                prevClass = c;
            } else {
                glue = false;
                prevClass = SymbolClass::Ordinary;
            }
        }
        return out;
    }

    // The order of the tests matters: line breaks, spaces, function names and separators are
    // settled before the general table, and whatever is still unknown ends as a quoted string.
    QString symbol(const QString& text)
    {
        if (text == u"\\\\")
            return QStringLiteral("\\\n");
        const double width = spaceWidth(text);
        if (width >= 0)
            return spaceName(width);
        const SymbolClass c = symbolClass(text);
        // Typst has the function names as predefined operators, so dropping the backslash is
        // enough: \sin becomes sin.
        if (c == SymbolClass::Function || c == SymbolClass::LimitFunction)
            return text.mid(1);
        if (text == u"\\prime" || text == u"'")
            return QStringLiteral("'");
        // Within a call Typst takes a comma as the end of an argument and a semicolon as the end
        // of a row, so both are escaped there.
        if (text == u"," || text == u";")
            return m_argumentDepth >= 1 ? u'\\' + text : text;
        if (const SymbolInfo* info = latex::symbol(text)) {
            if (!info->typst.isEmpty())
                return info->typst.toString();
            // Typst itself shows a hyphen in math as a minus sign, so the table's text is not
            // needed.
            if (text == u"-")
                return text;
            return escapeTypst(info->text);
        }
        // An unknown command stays visible as quoted text, with its backslash escaped by
        // typstString.
        if (text.size() >= 2 && text.front() == u'\\')
            return typstString(text);
        if (text.size() <= 1)
            return escapeTypst(text);
        if (isAllDigits(text))
            return text;
        // Typst would read a bare run of letters as a variable name, so it is quoted.
        return typstString(text);
    }

    // Renders one side of a fraction or a script, in parentheses where Typst would otherwise take
    // only part of it. Typst does not show such grouping parentheses. The items a and b give (a
    // b), while the digits 1 and 2 give plain 12.
    QString operand(const Node& a)
    {
        const QString t = row(a);
        const bool numberList = std::all_of(a.children.begin(), a.children.end(),
            [](const Node& n) { return n.kind == Node::Symbol && (isAllDigits(n.text) || n.text == u"."); });
        const bool group = a.kind == Node::List && a.children.size() != 1 && !numberList;
        // Text that already starts with a parenthesis gets another pair, since Typst would swallow
        // the visible one. Empty text becomes (), so that the operator before or after it still
        // has an operand.
        if (group || t.isEmpty() || t.contains(u' ') || t.startsWith(u'(') || t.contains(u'/'))
            return u'(' + t + u')';
        return t;
    }

    QString command(const Node& x)
    {
        const QString& name = x.text;
        const Node& arg0 = argumentAt(x, 0);
        const Node& arg1 = argumentAt(x, 1);
        if (name == u"\\frac" || name == u"\\dfrac" || name == u"\\tfrac" || name == u"\\cfrac")
            return operand(arg0) + u'/' + operand(arg1);
        if (name == u"\\binom" || name == u"\\dbinom" || name == u"\\tbinom")
            return u"binom(" + deeper(arg0) + u", " + deeper(arg1) + u')';
        // With an optional argument the index is the first child and the radicand the second, so
        // \sqrt[3]{x} gives root(3, x).
        if (name == u"\\sqrt") {
            if (x.hasOptional)
                return u"root(" + deeper(arg0) + u", " + deeper(arg1) + u')';
            return call(u"sqrt", arg0);
        }
        if (const AccentInfo* info = accent(name)) {
            if (info->typst.isEmpty())
                return row(arg0);
            // A dotted name is a symbol and not a function, so it is passed to accent() as the
            // second argument.
            if (info->typst.contains(u'.'))
                return u"accent(" + deeper(arg0) + u", " + info->typst + u')';
            return call(info->typst, arg0);
        }
        if (const FontStyle* style = fontStyle(name)) {
            // Rendered here just for the test on quoted text, which Typst already sets upright.
            // Otherwise call renders the argument again, one level deeper, so that its commas are
            // escaped.
            const QString s = row(arg0);
            if (style->typst == u"upright" && s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
                return s;
            return call(style->typst, arg0);
        }
        // A plain name becomes one string, so that the letters a, r, g give op("arg"); anything
        // else is rendered as math. The starred form also puts its scripts above and below. The #
        // before true switches Typst from math to code.
        if (name == u"\\operatorname" || name == u"\\operatorname*") {
            const QString plain = plainName(arg0);
            const QString operand = plain.isEmpty() ? deeper(arg0) : typstString(plain);
            return u"op(" + operand + QStringView(name.endsWith(u'*') ? u", limits: #true)" : u")");
        }
        // The content sits in its own $...$ inside a code call, where a comma does not separate
        // arguments, so row is used instead of deeper.
        if (name == u"\\boxed" || name == u"\\fbox")
            return u"#box(stroke: 0.5pt, inset: 3pt, $" + row(arg0) + u"$)";
        if (name == u"\\cancel")
            return call(u"cancel", arg0);
        if (name == u"\\bcancel")
            return u"cancel(" + deeper(arg0) + u", inverted: #true)";
        if (name == u"\\xcancel")
            return u"cancel(" + deeper(arg0) + u", cross: #true)";
        if (name == u"\\phantom" || name == u"\\hphantom" || name == u"\\vphantom")
            return u"#hide($" + row(arg0) + u"$)";
        if (name == u"\\pmod")
            return u"quad (mod " + row(arg0) + u')';
        if (name == u"\\pod")
            return u"quad (" + row(arg0) + u')';
        // The first argument is the note and the second the base, so the two change places in the
        // output.
        if (name == u"\\overset" || name == u"\\stackrel")
            return u"limits(" + deeper(arg1) + u")^" + operand(arg0);
        if (name == u"\\underset")
            return u"limits(" + deeper(arg1) + u")_" + operand(arg0);
        if (const QStringView arrow = extensibleArrow(name); !arrow.isEmpty()) {
            // The optional argument goes below the arrow and the last one above it:
            // \xrightarrow[a]{b} gives stretch(→)_a^b.
            QString out = u"stretch(" + escapeTypst(arrow) + u')';
            if (x.hasOptional && x.children.size() >= 2 && !x.children.front().children.empty())
                out += u'_' + operand(x.children.front());
            if (!x.children.empty())
                out += u'^' + operand(x.children.back());
            return out;
        }
        if (name == u"\\substack") {
            QString out;
            for (const Node& item : arg0.children)
                out += item.isSymbol(u"\\\\") ? QStringLiteral(" \\ ") : u' ' + node(item);
            // Removes the leading space and the double spaces left by the joining above.
            return out.simplified();
        }
        // Any other command loses its name and keeps its arguments, written one after another.
        QString out;
        for (const Node& child : x.children)
            out += row(child);
        return out;
    }

    // Used for a base that has scripts of its own or several items, where a further ^ or _ would
    // not apply to the whole base. {x^2}^3 gives attach(x^2, t: 3).
    QString attach(const Node& base, const Node& sub, const Node& sup)
    {
        QString out = u"attach(" + deeper(base);
        if (!sub.children.empty())
            out += u", b: " + deeper(sub);
        if (!sup.children.empty())
            out += u", t: " + deeper(sup);
        return out + u')';
    }

    // Expects exactly three children in the order base, subscript, superscript. A script without
    // children counts as absent, so a present one has to be a list, even around a single symbol.
    QString scripts(const Node& x)
    {
        const Node& base = x.children[0];
        const Node& sub = x.children[1];
        const Node& sup = x.children[2];
        const bool hasSub = !sub.children.empty();
        const bool hasSup = !sup.children.empty();

        if (base.kind == Node::Command && (base.text == u"\\overbrace" || base.text == u"\\underbrace")
            && !base.children.empty()) {
            const bool over = base.text == u"\\overbrace";
            // The script on the brace's own side is its label and becomes the second argument:
            // \overbrace{x}^{n} gives overbrace(x, n). The opposite script is attached to the
            // finished call. Without a label the general path below handles both.
            const Node& note = over ? sup : sub;
            const Node& other = over ? sub : sup;
            if (!note.children.empty()) {
                QString out = base.text.mid(1) + u'(' + deeper(base.children.front()) + u", " + deeper(note) + u')';
                if (!other.children.empty())
                    out += (over ? u'_' : u'^') + operand(other);
                return out;
            }
        }

        if (base.kind == Node::Scripts)
            return attach(base, sub, sup);
        QString b;
        if (base.kind == Node::List) {
            // An empty base becomes an empty string literal, so the scripts have something to
            // attach to.
            if (base.children.empty())
                b = QStringLiteral("\"\"");
            else if (base.children.size() >= 2 || base.children.front().kind == Node::Scripts)
                return attach(base, sub, sup);
        }
        if (b.isEmpty()) {
            // With a mark the base ends up inside limits() or scripts(), so its commas need
            // escaping as in any other argument.
            const bool marked = x.mark == u"\\limits" || x.mark == u"\\nolimits";
            b = marked ? deeperNode(base) : node(base);
        }
        if (x.mark == u"\\limits")
            b = u"limits(" + b + u')';
        else if (x.mark == u"\\nolimits")
            b = u"scripts(" + b + u')';
        // Primes are written as apostrophes directly after the base and before the subscript, so
        // two primes and a subscript 1 on f give f''_1. A superscript mixing primes with other
        // items goes through operand as a whole.
        const bool primes = isPrimeList(sup);
        if (primes)
            b += QString(sup.children.size(), u'\'');
        if (hasSub)
            b += u'_' + operand(sub);
        if (hasSup && !primes)
            b += u'^' + operand(sup);
        return b;
    }

    QString deeperNode(const Node& x)
    {
        ++m_argumentDepth;
        QString text = node(x);
        --m_argumentDepth;
        return text;
    }

    // Compares the delimiters by their text and not by command name, so different spellings of one
    // character lead to the same Typst function.
    QString fenced(const Node& x)
    {
        const QString l = delimiterText(x.spec);
        const QString r = delimiterText(x.mark);
        const Node& body = x.children[0];
        if (l == u"|" && r == u"|")
            return u"abs(" + deeper(body) + u')';
        if (l == u"\u2016" && r == u"\u2016")
            return u"norm(" + deeper(body) + u')';
        if (l == u"\u230A" && r == u"\u230B")
            return u"floor(" + deeper(body) + u')';
        if (l == u"\u2308" && r == u"\u2309")
            return u"ceil(" + deeper(body) + u')';
        if ((l == u"(" && r == u")") || (l == u"[" && r == u"]"))
            return l + row(body) + r;
        // An omitted side yields empty text and no space: \left. x \right| gives lr(x |).
        return u"lr(" + escapeTypst(l) + QStringView(l.isEmpty() ? u"" : u" ") + deeper(body)
            + QStringView(r.isEmpty() ? u"" : u" ") + escapeTypst(r) + u')';
    }

    // The parameter hides the method of the same name, hence this->row. Cells are rendered deeper
    // when the result becomes part of a call, as in cases() and mat(), but not for aligned lines.
    QString joinCells(const Node& row, QStringView separator, bool deeperCells)
    {
        QStringList cells;
        for (const Node& cell : row.children)
            cells << (deeperCells ? deeper(cell) : this->row(cell));
        return cells.join(separator);
    }

    QString environment(const Node& x)
    {
        const QString& name = x.text;
        QStringList rows;
        if (isCasesEnvironment(name)) {
            for (const Node& r : x.children)
                rows << joinCells(r, u" & ", true);
            return u"cases(" + QStringView(name == u"rcases" ? u"reverse: #true, " : u"") + rows.join(u", ") + u')';
        }
        if (isAlignEnvironment(name) || name.startsWith(u"gather") || name == u"multline" || name == u"multline*") {
            for (const Node& r : x.children)
                rows << joinCells(r, u" & ", false);
            return rows.join(u" \\\n");
        }
        const MatrixStyle* style = matrixStyle(name);
        // An environment not in the style table is still written as a matrix, without delimiters.
        const QString delim = style ? style->typstDelim.toString() : QStringLiteral("#none");
        for (const Node& r : x.children)
            rows << joinCells(r, u", ", true);
        // The parenthesis is the default delimiter of mat() and can be left out, so a pmatrix
        // gives mat(a, b; c, d) and a bmatrix mat(delim: "[", a, b; c, d).
        if (delim == u"\"(\"")
            return u"mat(" + rows.join(u"; ") + u')';
        return u"mat(delim: " + delim + u", " + rows.join(u"; ") + u')';
    }
};

} // namespace

QString typstString(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    // Goes through UTF-16 units; the halves of a valid surrogate pair are copied one after the
    // other by the default branch.
    for (const QChar c : withoutLoneSurrogates(text)) {
        switch (c.unicode()) {
        case u'"':
        case u'\\':
            out += u'\\';
            out += c;
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        default:
            // The other controls as Unicode escapes, so the literal stays on one line and readable.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString escapeTypst(QStringView text)
{
    // The length test comes first, as front() needs a character. Longer text passes unchanged,
    // which keeps multi-character delimiters and symbol text intact.
    if (text.size() == 1 && QStringView(u"#$\\\"_^&/@*`[]{}~").contains(text.front()))
        return u'\\' + text.toString();
    return text.toString();
}

QString toTypst(const Node& root)
{
    // A new writer for each call starts at argument depth 0 and shares nothing with other calls.
    return TypstWriter().row(root);
}

} // namespace qx::capture::latex
