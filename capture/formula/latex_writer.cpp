/*
 * Turns a formula tree into LaTeX source, deciding where spaces and braces go. writeNode picks the
 * form for a node's kind and hands child lists to writeList, which compares neighbours to choose
 * the spacing; scripts and environments have writers of their own. They share one growing string
 * and one flag for an owed space: writeList sets the flag, and put pays or drops the debt once it
 * sees the next piece. Several direct appends clear the flag by hand, or the debt would surface
 * later as a stray space.
 */
#include "capture/formula/latex_writer.h"

#include "capture/formula/symbol_tables.h"
#include "capture/formula/writer_support.h"

#include <algorithm>

namespace qx::capture::latex {

namespace {

// True for \cdot, false for + and for a lone backslash. In tight lists only such named signs keep
// their spaces.
bool isControlText(const QString& text)
{
    return text.size() > 1 && text.front() == u'\\';
}

bool isOperatorName(const Node& node)
{
    return node.kind == Node::Command && (node.text == u"\\operatorname" || node.text == u"\\operatorname*");
}

// A bare \sum does not count, only one carrying scripts: put already parts a bare control word
// from a following letter, but after \sum_i it would not.
bool isOperatorLike(const Node& node)
{
    if (isOperatorName(node))
        return true;
    if (node.kind != Node::Scripts)
        return false;
    const Node& base = node.children[0];
    return isOperatorName(base) || isLargeOperatorSymbol(base) || isSymbolOfClass(base, {SymbolClass::Function});
}

// A binary sign with nothing before it to combine: "-x", "a = -b", "(-1)", "\\sum_i -x".
bool isUnary(const std::vector<Node>& items, std::size_t i)
{
    std::size_t k = i;
    // Spacing commands are skipped, so the minus in "= \, -b" is still judged by the equals sign.
    while (k > 0 && isSpacingSymbol(items[k - 1]))
        --k;
    if (k == 0)
        return true;
    const Node& before = items[k - 1];
    if (isSymbolOfClass(before,
            {SymbolClass::LargeOperator, SymbolClass::Binary, SymbolClass::Relation, SymbolClass::Open,
                SymbolClass::Punctuation}))
        return true;
    // After \bigr there is something to combine with; after a size command without the final r,
    // such as \bigl or \middle, the sign is unary.
    if (before.kind == Node::SizedDelimiter)
        return !before.text.endsWith(u'r');
    return before.kind == Node::Scripts && isLargeOperatorSymbol(before.children[0]);
}

// Decides whether a script can go without braces: x^2 can, while x^{10} and x^{+} keep them.
bool isPlainScriptCharacter(const Node& script)
{
    if (script.children.size() != 1)
        return false;
    const Node& only = script.children.front();
    if (only.kind != Node::Symbol || only.text.size() != 1)
        return false;
    const QChar c = only.text.front();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

QString escapedText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (QStringView(u"{}%&#_$").contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

void LatexWriter::appendSpace()
{
    if (!m_out.isEmpty() && !m_out.endsWith(u' ') && !m_out.endsWith(u'{') && !m_out.endsWith(u'\n'))
        m_out += u' ';
}

// Scans back over ASCII letters to a backslash, so "2\alpha" yields "alpha". The name is a view
// into m_out, valid only until the next append, and is set only when the result is true.
bool LatexWriter::endsWithControlWord(QStringView* name) const
{
    qsizetype i = m_out.size();
    while (i > 0) {
        const QChar c = m_out[i - 1];
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            break;
        --i;
    }
    if (i == m_out.size() || i == 0 || m_out[i - 1] != u'\\')
        return false;
    // Two backslashes are a row break, so in \\x the x is plain text and not part of a command.
    if (i >= 2 && m_out[i - 2] == u'\\')
        return false;
    *name = QStringView(m_out).mid(i);
    return true;
}

void LatexWriter::put(QStringView piece)
{
    if (piece.isEmpty())
        return;
    if (m_pending) {
        m_pending = false;
        // A closing brace or a script marker cancels the owed space instead of paying it.
        if (!piece.startsWith(u'}') && !piece.startsWith(u'^') && !piece.startsWith(u'_'))
            appendSpace();
    }
    QStringView word;
    if (!m_out.isEmpty() && !m_out.endsWith(u' ') && endsWithControlWord(&word)) {
        // Without this space \alpha followed by x would become the unknown command \alphax. A
        // function name is also parted from a following command, giving \sin \theta, whereas
        // \alpha\beta stays closed up.
        if (piece.front().isLetterOrNumber() || (piece.front() == u'\\' && isFunctionName(word)))
            m_out += u' ';
    }
    m_out += piece;
}

void LatexWriter::writeNode(const Node& node, bool tight)
{
    switch (node.kind) {
    case Node::List:
        if (node.braced) {
            put(u"{");
            writeList(node.children, tight);
            put(u"}");
        } else {
            writeList(node.children, tight);
        }
        break;
    case Node::Symbol:
        put(node.text);
        put(node.mark);
        break;
    case Node::Command: {
        put(node.text);
        std::size_t first = 0;
        if (node.hasOptional && !node.children.empty()) {
            m_out += u'[';
            writeList(node.children[0].children, true);
            // The bracket bypasses put, so a debt left by the list has to be dropped here or it
            // would appear after the bracket.
            m_pending = false;
            m_out += u']';
            first = 1;
        }
        for (std::size_t i = first; i < node.children.size(); ++i) {
            put(u"{");
            writeList(node.children[i].children, tight);
            m_pending = false;
            put(u"}");
        }
        break;
    }
    case Node::Scripts:
        writeScripts(node);
        break;
    case Node::Fenced:
        put(u"\\left");
        put(node.spec);
        writeList(node.children[0].children, tight);
        put(u"\\right");
        put(node.mark);
        break;
    case Node::SizedDelimiter:
        put(node.text);
        put(node.spec);
        break;
    case Node::Environment:
        writeEnvironment(node);
        break;
    case Node::Text:
        put(QString(node.spec + u'{' + escapedText(node.text) + u'}'));
        break;
    default:
        break;
    }
}

void LatexWriter::writeList(const std::vector<Node>& items, bool tight)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Node& item = items[i];
        bool binary = false;
        bool relation = false;
        bool punctuation = false;
        if (item.kind == Node::Symbol) {
            const SymbolClass c = symbolClass(item.text);
            // For "a = -b" the equals sign gets a space on both sides, while the minus is unary
            // and owes nothing, so b follows it directly.
            binary = c == SymbolClass::Binary && !isUnary(items, i);
            relation = c == SymbolClass::Relation;
            punctuation = c == SymbolClass::Punctuation;
        } else if (item.kind == Node::Scripts) {
            relation = isSymbolOfClass(item.children[0], {SymbolClass::Relation});
        }
        bool spaceAround = binary || relation;
        // In a script "i+1" stays closed up but "i \in A" keeps its spaces. A relation that
        // carries scripts of its own is closed up as well.
        if (tight)
            spaceAround = spaceAround && item.kind == Node::Symbol && isControlText(item.text);
        const bool spaced = !tight && (item.kind == Node::Text || isSpacingSymbol(item));
        if (spaceAround || spaced) {
            appendSpace();
            m_pending = false;
        }
        writeNode(item, tight);
        // The last item never leaves a debt, since no neighbour follows it in this list.
        if (i + 1 == items.size())
            continue;
        const Node& next = items[i + 1];
        const bool operatorBefore = isOperatorLike(item)
            && !isSymbolOfClass(next, {SymbolClass::Open, SymbolClass::Close, SymbolClass::Punctuation});
        if (spaceAround || spaced || (!tight && (punctuation || operatorBefore)))
            m_pending = true;
    }
}

void LatexWriter::writeScripts(const Node& node)
{
    const Node& base = node.children[0];
    const Node& sub = node.children[1];
    const Node& sup = node.children[2];
    if (base.kind == Node::Scripts) {
        // A base that already has scripts needs braces, because x^a^b is a double superscript
        // error in LaTeX while {x^a}^b is valid.
        put(u"{");
        writeNode(base, false);
        put(u"}");
    } else if (base.kind == Node::List && (base.children.size() != 1 || base.braced)) {
        // The children are listed directly, since writeNode would give a braced list a second pair
        // of braces.
        put(u"{");
        writeList(base.children, false);
        put(u"}");
    } else {
        writeNode(base, false);
    }
    put(node.mark);
    // Primes are written as apostrophes ahead of the subscript, so f with two primes and subscript
    // n becomes f''_n, with no ^ group.
    const bool primes = isPrimeList(sup);
    if (primes)
        m_out += QString(sup.children.size(), u'\'');
    if (!sub.children.empty())
        writeScript(u'_', sub);
    if (!sup.children.empty() && !primes)
        writeScript(u'^', sup);
}

void LatexWriter::writeScript(QChar marker, const Node& script)
{
    m_out += marker;
    if (isPlainScriptCharacter(script)) {
        m_out += script.children.front().text;
        return;
    }
    put(u"{");
    writeList(script.children, true);
    m_pending = false;
    put(u"}");
}

void LatexWriter::writeEnvironment(const Node& node)
{
    put(QString(u"\\begin{" + node.text + u'}'));
    if (!node.spec.isEmpty())
        put(QString(u'{' + node.spec + u'}'));
    // One row stays on one line, as in \begin{pmatrix} a & b \end{pmatrix}; from two rows up each
    // row gets its own line.
    const QChar rowBreak = node.children.size() >= 2 ? u'\n' : u' ';
    for (std::size_t r = 0; r < node.children.size(); ++r) {
        m_out += rowBreak;
        m_pending = false;
        const std::vector<Node>& cells = node.children[r].children;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) {
                // An empty cell leaves the previous "& " at the end, so "a & & b" comes out
                // without a doubled space.
                if (!m_out.endsWith(u' '))
                    m_out += u' ';
                m_out += u"& ";
                m_pending = false;
            }
            writeList(cells[c].children, false);
            m_pending = false;
        }
        if (r + 1 < node.children.size())
            m_out += u" \\\\";
    }
    m_out += rowBreak;
    m_pending = false;
    put(QString(u"\\end{" + node.text + u'}'));
}

} // namespace qx::capture::latex
