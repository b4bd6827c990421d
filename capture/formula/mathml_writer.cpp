/*
 * Turns a formula tree into MathML text by walking it recursively and appending to one string.
 * toMathml builds a writer for a single document; its writeNode switches on the node kind and
 * passes lists, commands, scripts and environments to their own methods, which come back through
 * writeRow or writeList for their children. writeList is where neighbours matter, since digits are
 * merged and function application signs are added there. The current math variant is shared state
 * that tokens pick up while a font command's argument is being written. Scripts nodes must have
 * their three children in place.
 */
#include "capture/formula/mathml_writer.h"

#include "capture/formula/symbol_tables.h"
#include "capture/formula/writer_support.h"

#include <algorithm>
#include <array>

namespace qx::capture::latex {

namespace {

// Signs that writeSymbol writes as identifiers even where isLetter() is false, as it is for
// U+221E; without an entry here such a sign would end in its last branch as an operator.
constexpr std::array<QStringView, 8> identifierSigns = {
    u"\u221E",
    u"\u2202",
    u"\u2207",
    u"\u2205",
    u"\u210F",
    u"\u2113",
    u"\u2118",
    u"\u2135",
};

// Follows the bases of nested scripts, so \sin^2 counts as a function just as \sin does. A base
// that is a list is not searched.
bool isFunctionNode(const Node& node)
{
    const Node* n = &node;
    while (n->kind == Node::Scripts)
        n = &n->children[0];
    if (n->kind == Node::Symbol) {
        const SymbolClass c = symbolClass(n->text);
        return c == SymbolClass::Function || c == SymbolClass::LimitFunction;
    }
    return n->kind == Node::Command && (n->text == u"\\operatorname" || n->text == u"\\operatorname*");
}

// Decides between scripts under and over the base and scripts at its side. The node has to be a
// Scripts node, because its first child is read as the base. In display style \sum gives true and
// \int gives false.
bool placesLimits(const Node& node, bool display)
{
    const Node& base = node.children[0];
    const QString& marker = node.mark;
    if (base.kind == Node::Command) {
        // A brace's script is its label, so it goes under or over the brace in inline formulas
        // too.
        if (base.text == u"\\overbrace" || base.text == u"\\underbrace")
            return true;
        return base.text == u"\\operatorname*" && display && marker != u"\\nolimits";
    }
    if (base.kind != Node::Symbol)
        return false;
    // Tested before the display style, so an explicit \limits also works in an inline formula and
    // on an integral.
    if (marker == u"\\limits")
        return true;
    if (!display || marker == u"\\nolimits")
        return false;
    // Integrals are large operators too, but keep their scripts at the side unless \limits asked
    // otherwise above.
    const SymbolClass c = symbolClass(base.text);
    return c == SymbolClass::LimitFunction || (c == SymbolClass::LargeOperator && !isIntegral(base.text));
}

// Cuts the backslash and one trailing l, r or m, so \biggl becomes "bigg" and gives 2.047em. None
// of the four base names ends in those letters, so the cut cannot damage them. A name that matches
// no test gets the largest size.
QString sizeOf(const QString& command)
{
    QStringView size = QStringView(command).mid(1);
    if (size.endsWith(u'l') || size.endsWith(u'r') || size.endsWith(u'm'))
        size.chop(1);
    if (size == u"big")
        return QStringLiteral("1.2em");
    if (size == u"Big")
        return QStringLiteral("1.623em");
    if (size == u"bigg")
        return QStringLiteral("2.047em");
    return QStringLiteral("2.470em");
}

// An empty result makes the caller write mtext without a mathvariant attribute.
QString textVariant(const QString& command)
{
    if (command == u"\\textbf")
        return QStringLiteral("bold");
    if (command == u"\\textit" || command == u"\\textsl")
        return QStringLiteral("italic");
    if (command == u"\\textsf")
        return QStringLiteral("sans-serif");
    if (command == u"\\texttt")
        return QStringLiteral("monospace");
    return {};
}

// An empty result also tells writeCommand that the command is no enclosure, so a new enclosure
// needs only a line here.
QString enclosureNotation(const QString& command)
{
    if (command == u"\\cancel")
        return QStringLiteral("updiagonalstrike");
    if (command == u"\\bcancel")
        return QStringLiteral("downdiagonalstrike");
    if (command == u"\\xcancel")
        return QStringLiteral("updiagonalstrike downdiagonalstrike");
    if (command == u"\\sout")
        return QStringLiteral("horizontalstrike");
    if (command == u"\\boxed" || command == u"\\fbox")
        return QStringLiteral("box");
    return {};
}

// Use one instance for one document: the output string is not cleared, so a second call of
// document() would repeat the first formula inside the second.
class MathmlWriter {
public:
    explicit MathmlWriter(bool display)
        : m_display(display)
    {
    }

    // The math element lays out its children as a row by itself, so a root list is written without
    // an mrow around it.
    QString document(const Node& root)
    {
        if (root.kind == Node::List)
            writeList(root.children);
        else
            writeNode(root);
        return u"<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\""
            + QStringView(m_display ? u"block" : u"inline") + u"\">" + m_out + u"</math>";
    }

private:
    // Elements are opened and closed by appending here, so a method must finish its children
    // before it appends the closing tag.
    QString m_out;
    // Affects the display attribute and the placement of limits.
    bool m_display;
    // The mathvariant for tokens being written; empty means that no font command is in force.
    QString m_variant;

    // The text is escaped here, but attributes are appended as they are: they must start with a
    // space and already be valid XML.
    void writeToken(QStringView tag, QStringView text, QStringView attributes = {})
    {
        m_out += u'<';
        m_out += tag;
        // MathML shows a one-character mi in italics by default, so a capital Greek letter (U+0391
        // to U+03A9) is marked normal to stay upright. A variant in force takes precedence, and
        // operators ignore it.
        if (!m_variant.isEmpty() && tag != u"mo") {
            m_out += u" mathvariant=\"" + m_variant + u'"';
        } else if (tag == u"mi" && text.size() == 1 && text.front() >= QChar(0x0391) && text.front() <= QChar(0x03A9)) {
            m_out += u" mathvariant=\"normal\"";
        }
        m_out += attributes;
        m_out += u'>';
        m_out += escapeXml(text);
        m_out += u"</";
        m_out += tag;
        m_out += u'>';
    }

    void writeFence(const QString& delimiter, QStringView form)
    {
        // An absent delimiter writes nothing, which is how cases gets a brace on the left only.
        if (delimiter.isEmpty())
            return;
        m_out += u"<mo fence=\"true\" form=\"" + form + u"\">" + escapeXml(delimiter) + u"</mo>";
    }

    void writeNode(const Node& node)
    {
        switch (node.kind) {
        case Node::List:
            writeRow(node);
            break;
        case Node::Symbol:
            writeSymbol(node.text);
            break;
        case Node::Command:
            writeCommand(node);
            break;
        case Node::Scripts:
            writeScripts(node);
            break;
        // Stretchy fences grow to the height of the mrow they stand in, so both delimiters and the
        // content share one. The left delimiter is in spec and the right one in mark.
        case Node::Fenced:
            m_out += u"<mrow>";
            writeFence(delimiterText(node.spec), u"prefix");
            writeList(node.children[0].children);
            writeFence(delimiterText(node.mark), u"postfix");
            m_out += u"</mrow>";
            break;
        case Node::SizedDelimiter: {
            const QString d = delimiterText(node.spec);
            if (d.isEmpty())
                break;
            // \middle stretches with the row around it; the other commands set minsize and maxsize
            // to the same value, which pins the delimiter to that size.
            if (node.text == u"\\middle") {
                m_out += u"<mo stretchy=\"true\">" + escapeXml(d) + u"</mo>";
            } else {
                const QString size = sizeOf(node.text);
                m_out += u"<mo minsize=\"" + size + u"\" maxsize=\"" + size + u"\">" + escapeXml(d) + u"</mo>";
            }
            break;
        }
        case Node::Environment:
            writeEnvironment(node);
            break;
        // MathML trims plain spaces at the ends of a token, so leading and trailing ones become
        // no-break spaces: " if " keeps its gaps on both sides. For text of spaces alone the first
        // loop replaces them all and the second stops at once.
        case Node::Text: {
            QString content = node.text;
            for (qsizetype i = 0; i < content.size() && content[i] == u' '; ++i)
                content[i] = QChar(0x00A0);
            for (qsizetype i = content.size() - 1; i >= 0 && content[i] == u' '; --i)
                content[i] = QChar(0x00A0);
            const QString variant = textVariant(node.spec);
            m_out += variant.isEmpty() ? QStringLiteral("<mtext>") : u"<mtext mathvariant=\"" + variant + u"\">";
            m_out += escapeXml(content) + u"</mtext>";
            break;
        }
        default:
            break;
        }
    }

    // Groups an argument of several items into one element, because parents such as mfrac tell
    // their parts by position. An empty list still gives an empty mrow to hold its place, while a
    // list of just x gives the bare mi.
    void writeRow(const Node& node)
    {
        if (node.kind != Node::List) {
            writeNode(node);
        } else if (node.children.size() == 1 && !isFunctionNode(node.children.front())) {
            writeNode(node.children.front());
        } else {
            m_out += u"<mrow>";
            writeList(node.children);
            m_out += u"</mrow>";
        }
    }

    void writeList(const std::vector<Node>& items)
    {
        for (std::size_t i = 0; i < items.size(); ++i) {
            // A non-empty number takes the place of the item at i and is written as one mn, so the
            // digits of a number do not become separate tokens.
            const QString number = mergeNumber(items, i);
            if (!number.isEmpty()) {
                writeToken(u"mn", number);
                continue;
            }
            writeNode(items[i]);
            // U+2061 is the invisible function application sign. It is written between \sin and x,
            // but not after a function that ends the list or stands before an operator, as in \sin
            // + 1.
            if (isFunctionNode(items[i]) && i + 1 < items.size() && !isTightAfterFunction(items[i + 1]))
                m_out += u"<mo>&#x2061;</mo>";
        }
    }

    // Operators that follow a function name without the function application sign.
    static bool isTightAfterFunction(const Node& next)
    {
        // Fractions, fenced groups and other nodes that are not symbols count as arguments, and so
        // does an opening bracket, whose class is not in the test below.
        if (next.kind != Node::Symbol)
            return false;
        const SymbolClass c = symbolClass(next.text);
        return c == SymbolClass::Binary || c == SymbolClass::Relation || c == SymbolClass::Close
            || c == SymbolClass::Punctuation;
    }

    // The order of the tests matters: line breaks, spaces, function names and unknown commands
    // must be gone before the class and then the characters choose the element.
    void writeSymbol(const QString& text)
    {
        if (text == u"\\\\") {
            m_out += u"<mspace linebreak=\"newline\"/>";
            return;
        }
        // A negative width means that the symbol is no space and goes on to the tests below; a
        // zero width writes nothing.
        const double width = spaceWidth(text);
        if (width > 0) {
            m_out += u"<mspace width=\"" + QString::number(width, 'g', 4) + u"em\"/>";
            return;
        }
        if (width == 0)
            return;
        const SymbolClass c = symbolClass(text);
        if (c == SymbolClass::Function || c == SymbolClass::LimitFunction) {
            writeToken(u"mi", QStringView(text).mid(1));
            return;
        }
        // Without a table entry the symbol stands for itself. If it is a command, its source text
        // is shown as mtext, so \foo stays visible in the result instead of vanishing.
        const SymbolInfo* info = symbol(text);
        const QStringView u = info ? info->text : QStringView(text);
        if (!info && text.size() >= 2 && text.front() == u'\\') {
            m_out += u"<mtext>" + escapeXml(text) + u"</mtext>";
            return;
        }
        switch (c) {
        // Brackets typed without \left and \right keep their normal size; mo would otherwise
        // stretch them with the row.
        case SymbolClass::Open:
        case SymbolClass::Close:
            writeToken(u"mo", u, u" stretchy=\"false\"");
            return;
        case SymbolClass::LargeOperator:
        case SymbolClass::Binary:
        case SymbolClass::Relation:
        case SymbolClass::Punctuation:
            writeToken(u"mo", u);
            return;
        default:
            break;
        }
        // Symbols the class did not settle are sorted by their characters: digits give mn, letters
        // mi. A high surrogate begins a character beyond U+FFFF, for which a single QChar cannot
        // answer isLetter(), so it is taken as a letter. What remains is an operator that must not
        // stretch.
        if (text == u"\\prime" || text == u"'")
            writeToken(u"mo", u"\u2032");
        else if (isAllDigits(u))
            writeToken(u"mn", u);
        else if (!u.isEmpty() && (u.front().isLetter() || u.front().isHighSurrogate()))
            writeToken(u"mi", u);
        else if (std::find(identifierSigns.begin(), identifierSigns.end(), u) != identifierSigns.end())
            writeToken(u"mi", u);
        else
            writeToken(u"mo", u, u" stretchy=\"false\"");
    }

    // The inner variant replaces the outer one instead of adding to it, and the outer one returns
    // afterwards: in \mathbf{a\mathrm{b}c} the c is bold again.
    void writeInVariant(const Node& argument, const QString& variant)
    {
        const QString saved = m_variant;
        m_variant = variant;
        writeRow(argument);
        m_variant = saved;
    }

    // The first test that matches wins. The table lookups for accents, fonts, enclosures and
    // arrows stand in the chain next to the fixed names, and the last branch takes whatever is
    // left.
    void writeCommand(const Node& node)
    {
        const QString& name = node.text;
        const Node& arg0 = argumentAt(node, 0);
        const Node& arg1 = argumentAt(node, 1);
        if (name == u"\\frac" || name == u"\\dfrac" || name == u"\\tfrac" || name == u"\\cfrac") {
            m_out += u"<mfrac>";
            writeRow(arg0);
            writeRow(arg1);
            m_out += u"</mfrac>";
        } else if (name == u"\\binom" || name == u"\\dbinom" || name == u"\\tbinom") {
            // A binomial is a fraction whose line has no thickness, between parentheses.
            m_out += u"<mrow><mo>(</mo><mfrac linethickness=\"0\">";
            writeRow(arg0);
            writeRow(arg1);
            m_out += u"</mfrac><mo>)</mo></mrow>";
        } else if (name == u"\\sqrt") {
            // The optional degree is argument 0 and the radicand argument 1, while mroot wants the
            // radicand first: \sqrt[3]{x} writes x, then 3.
            if (node.hasOptional) {
                m_out += u"<mroot>";
                writeRow(arg1);
                writeRow(arg0);
                m_out += u"</mroot>";
            } else {
                // msqrt treats its children as one row, so the argument's items are written
                // without an mrow.
                m_out += u"<msqrt>";
                writeList(arg0.children);
                m_out += u"</msqrt>";
            }
        } else if (const AccentInfo* info = accent(name)) {
            writeAccent(node, *info);
        } else if (const FontStyle* style = fontStyle(name)) {
            writeInVariant(arg0, style->mathvariant.toString());
        } else if (name == u"\\operatorname" || name == u"\\operatorname*") {
            // A plain name becomes a single mi, so its letters are set as one word; any other
            // content keeps its structure and is only made upright.
            const QString plain = plainName(arg0);
            if (!plain.isEmpty())
                writeToken(u"mi", plain);
            else
                writeInVariant(arg0, QStringLiteral("normal"));
        } else if (const QString notation = enclosureNotation(name); !notation.isEmpty()) {
            m_out += u"<menclose notation=\"" + notation + u"\">";
            writeRow(arg0);
            m_out += u"</menclose>";
        } else if (name == u"\\phantom" || name == u"\\hphantom" || name == u"\\vphantom") {
            m_out += u"<mphantom>";
            writeRow(arg0);
            m_out += u"</mphantom>";
        } else if (name == u"\\pmod" || name == u"\\pod") {
            m_out += u"<mrow><mspace width=\"1em\"/><mo stretchy=\"false\">(</mo>";
            if (name == u"\\pmod")
                m_out += u"<mi>mod</mi><mspace width=\"0.333em\"/>";
            writeRow(arg0);
            m_out += u"<mo stretchy=\"false\">)</mo></mrow>";
        } else if (name == u"\\overset" || name == u"\\stackrel" || name == u"\\underset") {
            // The mark is the first argument and the base the second, but MathML wants the base
            // first: \overset{a}{b} writes b, then a.
            const QStringView tag = name == u"\\underset" ? u"munder" : u"mover";
            m_out += u'<' + tag + u'>';
            writeRow(arg1);
            writeRow(arg0);
            m_out += u"</" + tag + u'>';
        } else if (const QStringView arrow = extensibleArrow(name); !arrow.isEmpty()) {
            writeArrow(node, arrow);
        } else if (name == u"\\substack") {
            writeSubstack(arg0);
        } else {
            // The command's name is lost here, but the contents of its arguments are kept, one
            // after the other in a single row.
            m_out += u"<mrow>";
            for (const Node& child : node.children)
                writeList(child.children);
            m_out += u"</mrow>";
        }
    }

    void writeAccent(const Node& node, const AccentInfo& info)
    {
        const QStringView tag = info.under ? u"munder" : u"mover";
        m_out += u'<' + tag;
        // The accent attribute makes a renderer set the mark close to the base like a hat. Braces
        // and brackets go without it.
        const bool brace = node.text.endsWith(u"brace") || node.text.endsWith(u"bracket");
        if (!brace)
            m_out += QStringView(info.under ? u" accentunder=\"true\"" : u" accent=\"true\"");
        m_out += u'>';
        writeRow(argumentAt(node, 0));
        m_out += u"<mo stretchy=\"" + QStringView(info.wide ? u"true" : u"false") + u"\">" + escapeXml(info.mark)
            + u"</mo></" + tag + u'>';
    }

    // The last argument goes above the arrow and a non-empty optional one below it.
    // \xrightarrow[]{f} has an empty optional argument and therefore gives mover. For munderover
    // the order must be arrow, below, above.
    void writeArrow(const Node& node, QStringView arrow)
    {
        const Node& above = node.children.empty() ? argumentAt(node, 0) : node.children.back();
        const bool below = node.hasOptional && node.children.size() >= 2 && !node.children.front().children.empty();
        const QStringView tag = below ? u"munderover" : u"mover";
        m_out += u'<' + tag + u"><mo stretchy=\"true\">" + escapeXml(arrow) + u"</mo>";
        if (below)
            writeRow(node.children.front());
        writeRow(above);
        m_out += u"</" + tag + u'>';
    }

    void writeSubstackRow(std::vector<Node> items)
    {
        m_out += u"<mtr><mtd>";
        writeRow(makeList(std::move(items), false));
        m_out += u"</mtd></mtr>";
    }

    void writeSubstack(const Node& argument)
    {
        m_out += u"<mtable>";
        std::vector<Node> row;
        for (const Node& item : argument.children) {
            if (item.isSymbol(u"\\\\")) {
                writeSubstackRow(std::move(row));
                // A moved-from vector has no specified content, so it is cleared before the next
                // row is collected.
                row.clear();
            } else {
                row.push_back(item);
            }
        }
        writeSubstackRow(std::move(row));
        m_out += u"</mtable>";
    }

    // The children are base, subscript and superscript in fixed places; an empty list in one of
    // the last two means that this script is absent.
    void writeScripts(const Node& node)
    {
        const Node& base = node.children[0];
        const Node& sub = node.children[1];
        const Node& sup = node.children[2];
        const bool under = placesLimits(node, m_display);
        const bool hasSub = !sub.children.empty();
        const bool hasSup = !sup.children.empty();
        QStringView tag;
        // The last branch relies on a superscript being there: normalizeScripts replaces a node
        // with neither script by its base.
        if (hasSub && hasSup)
            tag = under ? u"munderover" : u"msubsup";
        else if (hasSub)
            tag = under ? u"munder" : u"msub";
        else
            tag = under ? u"mover" : u"msup";
        m_out += u'<' + tag + u'>';
        // The base must be written even when it is empty, as in {}^2, or the script would be read
        // as the base.
        if (base.isEmptyList())
            m_out += u"<mrow></mrow>";
        else
            writeRow(base);
        if (hasSub)
            writeRow(sub);
        // A superscript of primes becomes one mo with a U+2032 for each item, so f'' carries two
        // in one token.
        if (isPrimeList(sup))
            writeToken(u"mo", QString(sup.children.size(), QChar(0x2032)));
        else if (hasSup)
            writeRow(sup);
        m_out += u"</" + tag + u'>';
    }

    void writeCell(const Node& cell)
    {
        // An operator that comes first in its row takes its prefix form and loses the space before
        // it. The empty mi in front makes it infix, as needed for the cell "= b" of an aligned
        // equation.
        if (cell.kind == Node::List && !cell.children.empty()
            && isSymbolOfClass(cell.children.front(), {SymbolClass::Relation, SymbolClass::Binary})) {
            m_out += u"<mrow><mi></mi>";
            writeList(cell.children);
            m_out += u"</mrow>";
        } else if (cell.kind != Node::List) {
            writeNode(cell);
        } else if (cell.children.size() == 1 && !isFunctionNode(cell.children.front())) {
            writeNode(cell.children.front());
        } else {
            m_out += u"<mrow>";
            writeList(cell.children);
            m_out += u"</mrow>";
        }
    }

    // Chooses fences, column alignment and spacing from the name first, then writes the table
    // between the fences. The column specification is read just for array, subarray and tabular.
    void writeEnvironment(const Node& node)
    {
        const QString& name = node.text;
        QString left;
        QString right;
        if (const MatrixStyle* style = matrixStyle(name)) {
            left = style->left.toString();
            right = style->right.toString();
        }
        QString columnAlign;
        QString columnSpacing;
        const bool gather = name == u"gathered" || name == u"gather" || name == u"gather*";
        if (isCasesEnvironment(name)) {
            if (name == u"rcases")
                right = QStringLiteral("}");
            else
                left = QStringLiteral("{");
            columnAlign = QStringLiteral("left left");
        } else if (isAlignEnvironment(name)) {
            // Columns form pairs that meet at the alignment point: the gap is 0em inside a pair
            // and 2em between two pairs.
            columnAlign = QStringLiteral("right left right left right left");
            columnSpacing = QStringLiteral("0em 2em 0em 2em 0em");
        } else if (name == u"array" || name == u"subarray" || name == u"tabular") {
            // Characters other than l, c and r are skipped, so "l|cr" gives "left center right".
            // If nothing is left, the attribute is omitted.
            for (QChar c : node.spec) {
                if (c == u'l')
                    columnAlign += u"left ";
                else if (c == u'c')
                    columnAlign += u"center ";
                else if (c == u'r')
                    columnAlign += u"right ";
            }
            columnAlign = columnAlign.trimmed();
        }
        m_out += u"<mrow>";
        writeFence(left, u"prefix");
        m_out += u"<mtable";
        if (!columnAlign.isEmpty())
            m_out += u" columnalign=\"" + columnAlign + u'"';
        if (!columnSpacing.isEmpty())
            m_out += u" columnspacing=\"" + columnSpacing + u'"';
        // Table cells are not in display style by default, which would shrink the fractions and
        // sums of these displayed equations.
        if (isAlignEnvironment(name) || gather)
            m_out += u" displaystyle=\"true\"";
        m_out += u'>';
        // The children are rows and their children are cells; a short row is not filled up.
        for (const Node& row : node.children) {
            m_out += u"<mtr>";
            for (const Node& cell : row.children) {
                m_out += u"<mtd>";
                writeCell(cell);
                m_out += u"</mtd>";
            }
            m_out += u"</mtr>";
        }
        m_out += u"</mtable>";
        writeFence(right, u"postfix");
        m_out += u"</mrow>";
    }
};

} // namespace

QString escapeXml(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Surrogates that reach the loop belong to pairs, and both halves pass the range test of the
    // default branch, so characters beyond U+FFFF survive.
    for (const QChar c : withoutLoneSurrogates(text)) {
        switch (c.unicode()) {
        case u'"':
            out += u"&quot;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'\t':
        case u'\n':
        case u'\r':
            out += c;
            break;
        default:
            // XML 1.0 cannot hold the other C0 controls, U+FFFE or U+FFFF, not even as references.
            if (c.unicode() >= 0x20 && c.unicode() < 0xFFFE)
                out += c;
        }
    }
    return out;
}

QString toMathml(const Node& root, bool display)
{
    return MathmlWriter(display).document(root);
}

} // namespace qx::capture::latex
