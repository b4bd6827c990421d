/*
 * Parses LaTeX math into a tree of nodes by recursive descent, reading tokens straight from the
 * source as they are needed. parseDocument calls parseList, which hands tokens to parseAtom and
 * the result to parseScripts; commands go on to parseCommand and from there to fences, text,
 * roots, environments or plain arguments, which mostly come back to parseList. The methods share
 * one read position and counters for nesting, open fences and open environments, and these decide
 * which token ends a list. Malformed input reports no error: a missing end counts as reached, and
 * strays are dropped or kept as symbols.
 */
#include "capture/formula/latex_parser.h"

#include "capture/formula/symbol_tables.h"

#include <algorithm>
#include <array>
#include <optional>

namespace qx::capture::latex {

namespace {

// ASCII only, so a command name ends at a digit or an accented letter, which QChar::isLetter would
// let through in the second case.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

template <std::size_t N> bool isOneOf(const std::array<QStringView, N>& names, QStringView name)
{
    for (QStringView n : names) {
        if (n == name)
            return true;
    }
    return false;
}

// Each is followed by a single delimiter, not a group. \middle is among them, so it becomes an
// item inside the fence's body and does not split the body in two.
constexpr std::array<QStringView, 17> sizingCommands = {
    u"\\big",
    u"\\Big",
    u"\\bigg",
    u"\\Bigg",
    u"\\bigl",
    u"\\Bigl",
    u"\\biggl",
    u"\\Biggl",
    u"\\bigr",
    u"\\Bigr",
    u"\\biggr",
    u"\\Biggr",
    u"\\bigm",
    u"\\Bigm",
    u"\\biggm",
    u"\\Biggm",
    u"\\middle",
};

// The argument of these is read as raw text by parseText, not parsed as math.
constexpr std::array<QStringView, 12> textCommands = {
    u"\\text",
    u"\\textrm",
    u"\\textbf",
    u"\\textit",
    u"\\textsf",
    u"\\texttt",
    u"\\textnormal",
    u"\\textup",
    u"\\textmd",
    u"\\mbox",
    u"\\hbox",
    u"\\textsl",
};

// With a "[...]" present the command has two children, the optional one first; hasOptional tells
// the two shapes apart.
constexpr std::array<QStringView, 13> optionalArgumentCommands = {
    u"\\sqrt",
    u"\\xrightarrow",
    u"\\xleftarrow",
    u"\\xRightarrow",
    u"\\xLeftarrow",
    u"\\xleftrightarrow",
    u"\\xLeftrightarrow",
    u"\\xmapsto",
    u"\\xlongequal",
    u"\\xhookrightarrow",
    u"\\xhookleftarrow",
    u"\\xtofrom",
    u"\\xrightleftharpoons",
};

constexpr std::array<QStringView, 4> kernCommands = {u"\\kern", u"\\mkern", u"\\hskip", u"\\mskip"};

constexpr std::array<QStringView, 12> twoArgumentCommands = {
    u"\\frac",
    u"\\dfrac",
    u"\\tfrac",
    u"\\cfrac",
    u"\\binom",
    u"\\dbinom",
    u"\\tbinom",
    u"\\overset",
    u"\\underset",
    u"\\stackrel",
    u"\\textcolor",
    u"\\colorbox",
};

// The starred names match only because nextToken joins the star to the word. \color gets here only
// as an argument or in a \root index, since parseList takes it out earlier.
constexpr std::array<QStringView, 34> oneArgumentCommands = {
    u"\\operatorname",
    u"\\operatorname*",
    u"\\mathop",
    u"\\mathbin",
    u"\\mathrel",
    u"\\mathord",
    u"\\mathopen",
    u"\\mathclose",
    u"\\mathpunct",
    u"\\mathinner",
    u"\\boxed",
    u"\\fbox",
    u"\\phantom",
    u"\\hphantom",
    u"\\vphantom",
    u"\\smash",
    u"\\cancel",
    u"\\bcancel",
    u"\\xcancel",
    u"\\sout",
    u"\\pmod",
    u"\\pod",
    u"\\substack",
    u"\\tag",
    u"\\tag*",
    u"\\hspace",
    u"\\hspace*",
    u"\\vspace",
    u"\\mspace",
    u"\\ensuremath",
    u"\\overbrace",
    u"\\underbrace",
    u"\\label",
    u"\\color",
};

// parseList drops these, so rules in a table leave no node behind.
constexpr std::array<QStringView, 6> ruleCommands = {
    u"\\hline",
    u"\\hdashline",
    u"\\toprule",
    u"\\midrule",
    u"\\bottomrule",
};

struct Rename {
    QStringView from;
    QStringView to;
};

// Old-style switches act on the rest of their list, so parseList turns them into the one-argument
// command: `{a \bf b c}` gives a, then \mathbf over b c.
constexpr Rename fontSwitches[] = {
    {u"\\bf", u"\\mathbf"},
    {u"\\rm", u"\\mathrm"},
    {u"\\it", u"\\mathit"},
    {u"\\cal", u"\\mathcal"},
    {u"\\sf", u"\\mathsf"},
    {u"\\tt", u"\\mathtt"},
    {u"\\mit", u"\\mathit"},
    {u"\\boldmath", u"\\boldsymbol"},
};

// These stand between their operands; parseList makes the command on the right with what came
// before and after as its two children.
constexpr Rename infixFractions[] = {
    {u"\\over", u"\\frac"},
    {u"\\atop", u"\\frac"},
    {u"\\choose", u"\\binom"},
    {u"\\above", u"\\frac"},
    {u"\\brace", u"\\binom"},
    {u"\\brack", u"\\binom"},
};

template <std::size_t N> std::optional<QStringView> renamed(const Rename (&table)[N], QStringView name)
{
    for (const Rename& r : table) {
        if (r.from == name)
            return r.to;
    }
    return std::nullopt;
}

// Removes only U+0020. Environment names and column specs go through it, so `{a l i g n}` is read
// as align.
QString withoutSpaces(QString text)
{
    text.remove(u' ');
    return text;
}

Node makeNode(std::uint8_t kind, const QString& text = {})
{
    Node node;
    node.kind = kind;
    node.text = text;
    return node;
}

// A List result of parsing is spliced into the items; any other node is appended.
void appendSpliced(std::vector<Node>& items, Node node)
{
    // An unbraced List comes for instance from a \left without its \right. A braced `{ab}` stays
    // one item.
    if (node.kind == Node::List && !node.braced) {
        for (Node& child : node.children)
            items.push_back(std::move(child));
    } else {
        items.push_back(std::move(node));
    }
}

class Parser {
public:
    Parser(QStringView source, bool lenient)
        : m_source(source)
        , m_lenient(lenient)
    {
    }

    Node parseDocument()
    {
        Node root = makeList({}, false);
        for (;;) {
            // At the top level only a stray `}` or the end stops a list. The nextToken below
            // swallows that brace and the loop goes on, so `a}b` gives a and b.
            Node list = parseList(false);
            for (Node& child : list.children)
                root.children.push_back(std::move(child));
            if (nextToken().kind == Token::End)
                return root;
        }
    }

private:
    // A view, so the caller's text has to stay alive while parsing; tokens copy what they take
    // from it.
    QStringView m_source;
    // Index of the next unread UTF-16 unit. Lookahead is done by saving it and setting it back.
    qsizetype m_pos = 0;
    // Allows spaces between a command and its star, and drops literal whitespace inside text
    // commands.
    bool m_lenient;
    int m_depth = 0;
    // Fences open within the current environment; \right ends a list only while this is above
    // zero.
    int m_fenceDepth = 0;
    // Environments open around the position; `&`, row breaks and \end stop a list only while this
    // is above zero.
    int m_envDepth = 0;

    bool atEnd() const { return m_pos >= m_source.size(); }
    // Past the end this gives a null character, which matches none of the characters it is
    // compared with, so callers need no bounds check.
    QChar unit(qsizetype at) const { return at < m_source.size() ? m_source[at] : QChar(); }

    // Enters one level of nesting; past the limit the rest of the source is discarded.
    bool enter()
    {
        if (m_depth >= maxParseDepth) {
            // Moving to the end makes every open loop see an End token, so the whole recursion
            // unwinds. The count is not raised here, so a caller that gets false must not call
            // leave.
            m_pos = m_source.size();
            return false;
        }
        ++m_depth;
        return true;
    }
    void leave() { --m_depth; }

    void skipSpace()
    {
        while (!atEnd()) {
            const QChar c = m_source[m_pos];
            if (c.isSpace()) {
                ++m_pos;
            } else if (c == u'%') {
                // Stops before the newline, which the next round then skips as space. An escaped
                // `\%` does not come here from nextToken, which takes the backslash and the sign
                // together.
                while (!atEnd() && m_source[m_pos] != u'\n')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    // Covers the source from `from` up to m_pos, so the position has to be moved past the token
    // first.
    Token token(std::uint8_t kind, qsizetype from) { return Token{kind, m_source.mid(from, m_pos - from).toString()}; }

    Token nextToken()
    {
        skipSpace();
        if (atEnd())
            return Token{Token::End, {}};
        const qsizetype from = m_pos;
        const QChar c = m_source[m_pos++];
        if (c != u'\\') {
            switch (c.unicode()) {
            case u'&':
                return token(Token::Align, from);
            case u'\'':
                return token(Token::Prime, from);
            case u'^':
                return token(Token::Sup, from);
            case u'_':
                return token(Token::Sub, from);
            case u'{':
                return token(Token::Open, from);
            case u'}':
                return token(Token::Close, from);
            case u'~':
                return token(Token::Control, from);
            default:
                // A character outside the basic plane takes two units; both go into one token so
                // that the pair is not split.
                if (c.isHighSurrogate() && !atEnd() && m_source[m_pos].isLowSurrogate())
                    ++m_pos;
                return token(Token::Char, from);
            }
        }
        // A lone backslash at the very end becomes an ordinary character.
        if (atEnd())
            return token(Token::Char, from);
        // A name runs over as many letters as follow, so `\alpha2` is \alpha and then 2.
        if (isAsciiLetter(m_source[m_pos])) {
            while (!atEnd() && isAsciiLetter(m_source[m_pos]))
                ++m_pos;
            const QStringView word = m_source.mid(from, m_pos - from);
            if (word == u"\\operatorname" || word == u"\\tag" || word == u"\\hspace") {
                qsizetype star = m_pos;
                if (m_lenient) {
                    while (star < m_source.size() && m_source[star].isSpace())
                        ++star;
                }
                // Without a star m_pos is still right behind the word, so the spaces looked over
                // are not lost.
                if (unit(star) == u'*') {
                    QString text = word.toString() + u'*';
                    m_pos = star + 1;
                    return Token{Token::Control, text};
                }
            }
            return token(Token::Control, from);
        }
        // Any other character makes a one-character command, as in `\\`, `\{` or a backslash and a
        // space. No space is skipped before it, or that last one could not be read.
        const QChar next = m_source[m_pos++];
        if (next.isHighSurrogate() && !atEnd())
            ++m_pos;
        return token(Token::Control, from);
    }

    Token peekToken()
    {
        const qsizetype saved = m_pos;
        Token t = nextToken();
        m_pos = saved;
        return t;
    }

    // Tells whether a token ends the current list. The callers put such a token back, so whoever
    // opened the group, fence or environment can consume it.
    bool atStop(const Token& t, bool bracketStop) const
    {
        switch (t.kind) {
        case Token::End:
        case Token::Close:
            return true;
        case Token::Align:
            return m_envDepth > 0;
        case Token::Control:
            // Holds inside a brace group too: in `\left( {a \right)` the group ends at \right, and
            // the fence still closes without the missing brace.
            if (t.text == u"\\right")
                return m_fenceDepth > 0;
            return m_envDepth > 0 && (t.text == u"\\\\" || t.text == u"\\cr" || t.text == u"\\end");
        case Token::Char:
            // Only the list directly inside "[...]" passes bracketStop; a brace group in it starts
            // anew with false, so `[{a]b}]` ends at the last bracket.
            return bracketStop && t.text == u"]";
        default:
            return false;
        }
    }

    // Returns the text between matching braces unparsed: `{a{b}c}` gives `a{b}c`. Without an
    // opening brace the result is empty and only spaces are passed; without a closing one it runs
    // to the end.
    QString readRawGroup()
    {
        skipSpace();
        if (unit(m_pos) != u'{')
            return {};
        const qsizetype start = ++m_pos;
        int nesting = 0;
        while (!atEnd()) {
            const QChar c = m_source[m_pos];
            if (c == u'\\') {
                // Steps over the escaped character as well, so `\}` does not close the group. The
                // minimum keeps a backslash at the very end from moving past the source.
                m_pos = qMin(m_pos + 2, m_source.size());
                continue;
            }
            if (c == u'{') {
                ++nesting;
            } else if (c == u'}') {
                if (nesting == 0) {
                    QString text = m_source.mid(start, m_pos - start).toString();
                    ++m_pos;
                    return text;
                }
                --nesting;
            }
            ++m_pos;
        }
        return m_source.mid(start).toString();
    }

    QString readDelimiter()
    {
        const Token t = nextToken();
        switch (t.kind) {
        case Token::Open:
            // An unescaped brace after \left or a sizing command is taken as the delimiter it
            // would be with its backslash.
            return QStringLiteral("\\{");
        case Token::Close:
            return QStringLiteral("\\}");
        case Token::Control:
        case Token::Char:
            return t.text;
        default:
            // "." stands for no delimiter, so the end of the source or a script mark here gives an
            // invisible one.
            return QStringLiteral(".");
        }
    }

    void skipDimension()
    {
        skipSpace();
        if (unit(m_pos) == u'{') {
            readRawGroup();
            return;
        }
        // Takes sign, digits and spaces, then the letters of the unit: `-3.5 pt` is skipped whole.
        while (!atEnd()) {
            const QChar c = m_source[m_pos];
            if (!(c.isDigit() || c == u'.' || c == u'+' || c == u'-' || c.isSpace()))
                break;
            ++m_pos;
        }
        while (!atEnd() && isAsciiLetter(m_source[m_pos]))
            ++m_pos;
    }

    // Skips a "[...]" option through its first "]", or to the end.
    void skipBracketOption()
    {
        skipSpace();
        if (unit(m_pos) != u'[')
            return;
        const qsizetype close = m_source.indexOf(u']', m_pos);
        m_pos = close < 0 ? m_source.size() : close + 1;
    }

    // Resolves escapes in raw text and folds runs of spaces into one: in strict mode `a\_b~ c`
    // gives `a_b c`. In lenient mode literal whitespace vanishes, while `~`, `\,`, `\;` and a
    // backslash with a space still give a space.
    QString unescapeText(const QString& raw) const
    {
        QString out;
        out.reserve(raw.size());
        auto space = [&out] {
            if (!out.endsWith(u' '))
                out += u' ';
        };
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw[i];
            if (c == u'\\' && i + 1 < raw.size()) {
                const QChar n = raw[i + 1];
                if (n == u' ' || n == u',' || n == u';' || n == u'~') {
                    space();
                    ++i;
                    continue;
                }
                if (QStringView(u"{}%&#_$").contains(n)) {
                    out += n;
                    ++i;
                    continue;
                }
                // An escape not known here keeps its backslash, so `\alpha` stays as written.
                out += c;
            } else if (c == u'~') {
                space();
            } else if (c.isSpace()) {
                if (!m_lenient)
                    space();
            } else {
                out += c;
            }
        }
        return out;
    }

    // Reads items up to a stop token and leaves that token unread. The result is unbraced;
    // parseAtom marks it when it came from braces.
    Node parseList(bool bracketStop)
    {
        if (!enter())
            return makeList({}, false);
        std::vector<Node> items;
        for (;;) {
            const qsizetype before = m_pos;
            Token t = nextToken();
            if (atStop(t, bracketStop)) {
                m_pos = before;
                break;
            }
            // Inside an environment atStop has already caught `&`, so this one has no column to
            // separate and is dropped.
            if (t.kind == Token::Align)
                continue;
            if (t.kind == Token::Control) {
                // No fence is open here, so the word goes and its delimiter stays as a symbol: `a
                // \right)` gives a and `)`.
                if (t.text == u"\\right") {
                    const QString d = readDelimiter();
                    if (d != u".")
                        items.push_back(makeSymbol(d));
                    continue;
                }
                if (t.text == u"\\end") {
                    readRawGroup();
                    continue;
                }
                if (t.text == u"\\cr") {
                    // Outside an environment \cr gives the same symbol that `\\` gets through
                    // parseAtom.
                    items.push_back(makeSymbol(QStringLiteral("\\\\")));
                    continue;
                }
                if (auto font = renamed(fontSwitches, t.text)) {
                    Node command = makeNode(Node::Command, font->toString());
                    // The nested call reads to the same stop and leaves it unread, so this list is
                    // finished as well and the loop ends.
                    command.children.push_back(parseList(bracketStop));
                    items.push_back(std::move(command));
                    break;
                }
                if (auto fraction = renamed(infixFractions, t.text)) {
                    if (t.text == u"\\above")
                        skipDimension();
                    Node command = makeNode(Node::Command, fraction->toString());
                    // All items so far become the first child and the rest of the list the second:
                    // `a \over b \over c` gives \frac of a and a nested \frac of b and c.
                    command.children.push_back(makeList(std::move(items), false));
                    command.children.push_back(parseList(bracketStop));
                    // Moved from just above; cleared so that the vector is in a known state before
                    // it is filled again.
                    items.clear();
                    items.push_back(std::move(command));
                    break;
                }
                if (isOneOf(ruleCommands, t.text))
                    continue;
                // The argument is dropped with the command, so `\color{red} x` leaves only x.
                if (t.text == u"\\cline" || t.text == u"\\color") {
                    readRawGroup();
                    continue;
                }
            }
            if (std::optional<Node> atom = parseAtom(t))
                appendSpliced(items, parseScripts(std::move(*atom)));
        }
        leave();
        return makeList(std::move(items), false);
    }

    std::optional<Node> parseAtom(const Token& t)
    {
        switch (t.kind) {
        case Token::Control:
            return parseCommand(t.text);
        case Token::Char:
            return makeSymbol(t.text);
        case Token::Open: {
            Node list = parseList(false);
            consumeIf(Token::Close);
            list.braced = true;
            return list;
        }
        case Token::Sup:
        case Token::Sub:
        case Token::Prime:
            // The position is right behind the mark, so going back by its length lets parseScripts
            // read it again. `^2` with nothing before it thus gets an empty base.
            m_pos -= t.text.size();
            return makeList({}, true);
        // Reached only from parseRoot, for an `&` outside an environment, which is dropped.
        default:
            return std::nullopt;
        }
    }

    // Takes the next token if it has this kind and, where given, this text. Otherwise the position
    // goes back, spaces included, and nothing is consumed.
    bool consumeIf(std::uint8_t kind, QStringView text = {})
    {
        const qsizetype before = m_pos;
        const Token t = nextToken();
        if (t.kind == kind && (text.isNull() || t.text == text))
            return true;
        m_pos = before;
        return false;
    }

    // Collects the scripts, primes and limits marks after a base, in any order. A base without
    // scripts comes back unwrapped, and the last limits mark wins.
    Node parseScripts(Node base)
    {
        QString marker;
        std::optional<Node> scripts;
        int levels = 0;
        for (;;) {
            const qsizetype before = m_pos;
            const Token t = nextToken();
            if (t.kind == Token::Control && (t.text == u"\\limits" || t.text == u"\\nolimits")) {
                marker = t.text;
                continue;
            }
            if (t.kind != Token::Sup && t.kind != Token::Sub && t.kind != Token::Prime) {
                m_pos = before;
                break;
            }
            if (!scripts)
                scripts = scriptsOf(std::move(base));
            std::vector<Node>& sup = scripts->children[2].children;
            if (t.kind == Token::Prime) {
                // Primes share the superscript list with whatever is there: `f'` holds one \prime,
                // and `f^2'` holds 2 and then \prime.
                sup.push_back(makeSymbol(QStringLiteral("\\prime")));
                continue;
            }
            const bool isSup = t.kind == Token::Sup;
            const std::vector<Node>& target = scripts->children[isSup ? 2 : 1].children;
            const bool primesOnly
                = std::all_of(sup.begin(), sup.end(), [](const Node& n) { return n.isSymbol(u"\\prime"); });
            // A second script on a taken side wraps what was built so far as a new base: `a^b^c`
            // is `a^b` with superscript c. Primes alone do not count as taken, so `f'^2` stays one
            // node with \prime and 2.
            const bool wrap = !target.empty() && !(isSup && primesOnly);
            if (wrap) {
                if (!enter())
                    break;
                // Every wrap makes the tree one level deeper, so it counts against the depth
                // limit; the levels are given back together after the loop.
                ++levels;
                scripts = scriptsOf(std::move(*scripts));
            }
            Node arg = parseArgument();
            // Looked up again, because wrapping has replaced the node that `target` and `sup`
            // referred to.
            std::vector<Node>& into = scripts->children[isSup ? 2 : 1].children;
            for (Node& child : arg.children)
                into.push_back(std::move(child));
        }
        m_depth -= levels;
        if (scripts) {
            scripts->mark = marker;
            return std::move(*scripts);
        }
        // With no scripts, only a symbol keeps the mark; on any other base it is dropped.
        if (!marker.isEmpty() && base.kind == Node::Symbol)
            base.mark = marker;
        return base;
    }

    // The children are always base, subscript list, superscript list. parseScripts indexes 1 and 2
    // directly, so empty lists stand in for scripts not given.
    static Node scriptsOf(Node base)
    {
        Node scripts = makeNode(Node::Scripts);
        scripts.children.reserve(3);
        scripts.children.push_back(std::move(base));
        scripts.children.push_back(makeList({}, false));
        scripts.children.push_back(makeList({}, false));
        return scripts;
    }

    // Reads one argument and always returns a List: the contents of a group, a single character or
    // a command with its own arguments. So `\frac12` has 1 over 2, and an argument that is not
    // there is an empty list.
    Node parseArgument()
    {
        const qsizetype before = m_pos;
        const Token t = nextToken();
        if (t.kind == Token::Open) {
            Node list = parseList(false);
            consumeIf(Token::Close);
            return list;
        }
        if (t.kind == Token::Char)
            return makeList({makeSymbol(t.text)}, false);
        // A stop such as \right is put back, so `\left( x^ \right)` gets an empty superscript and
        // still closes.
        if (t.kind == Token::Control && !atStop(t, false)) {
            // A chain such as `\hat\hat\hat x` recurses through here without parseList, so the
            // depth is counted here too.
            if (!enter())
                return makeList({}, false);
            Node node = parseCommand(t.text);
            leave();
            if (node.kind == Node::List)
                return node;
            return makeList({std::move(node)}, false);
        }
        m_pos = before;
        return makeList({}, false);
    }

    Node commandWithArguments(const QString& name, int count)
    {
        Node command = makeNode(Node::Command, name);
        // Missing arguments give empty lists, so the command has exactly `count` children.
        for (int i = 0; i < count; ++i)
            command.children.push_back(parseArgument());
        return command;
    }

    // Picks the reader for a command by its name. A name found in no table becomes a symbol, so
    // unknown commands stay in the tree under their own text.
    Node parseCommand(const QString& name)
    {
        if (name == u"\\left")
            return parseFence();
        if (isOneOf(sizingCommands, name)) {
            Node node = makeNode(Node::SizedDelimiter, name);
            node.spec = readDelimiter();
            return node;
        }
        if (name == u"\\begin")
            return parseEnvironment();
        if (isOneOf(textCommands, name))
            return parseText(name);
        if (isOneOf(optionalArgumentCommands, name)) {
            Node command = makeNode(Node::Command, name);
            // `\sqrt[3]{x}` gives the children 3 and x; a missing `]` is tolerated.
            if (consumeIf(Token::Char, u"[")) {
                command.children.push_back(parseList(true));
                consumeIf(Token::Char, u"]");
                command.hasOptional = true;
            }
            command.children.push_back(parseArgument());
            return command;
        }
        if (name == u"\\root")
            return parseRoot();
        if (name == u"\\genfrac") {
            // The two delimiters, the rule thickness and the style are dropped, which leaves a
            // plain fraction of the last two arguments.
            for (int i = 0; i < 4; ++i)
                readRawGroup();
            return commandWithArguments(QStringLiteral("\\frac"), 2);
        }
        if (isOneOf(kernCommands, name)) {
            skipDimension();
            // The length is not kept; any kern becomes the same thin space.
            return makeSymbol(QStringLiteral("\\,"));
        }
        if (isOneOf(twoArgumentCommands, name))
            return commandWithArguments(name, 2);
        if (isOneOf(oneArgumentCommands, name) || accent(name) || fontStyle(name))
            return commandWithArguments(name, 1);
        return makeSymbol(name);
    }

    Node parseFence()
    {
        const QString left = readDelimiter();
        // Raised only around the body, so that the body's list stops at the \right belonging to
        // this \left.
        ++m_fenceDepth;
        Node body = parseList(false);
        --m_fenceDepth;
        if (consumeIf(Token::Control, u"\\right")) {
            Node fenced = makeNode(Node::Fenced);
            fenced.spec = left;
            fenced.mark = readDelimiter();
            fenced.children.push_back(std::move(body));
            return fenced;
        }
        // Without a \right the opening delimiter and the body come back as loose items: `\left( a`
        // gives `(` and a.
        std::vector<Node> items;
        items.reserve(body.children.size() + 1);
        if (left != u".")
            items.push_back(makeSymbol(left));
        for (Node& child : body.children)
            items.push_back(std::move(child));
        return makeList(std::move(items), false);
    }

    Node parseText(const QString& name)
    {
        Node node = makeNode(Node::Text);
        node.spec = name;
        skipSpace();
        if (unit(m_pos) == u'{') {
            node.text = unescapeText(readRawGroup());
        } else {
            const Token t = nextToken();
            if (t.kind == Token::Char)
                node.text = t.text;
        }
        return node;
    }

    // Builds the tree that `\sqrt[...]{...}` gives: `\root 3 \of x` has the children 3 and x.
    // Without \of the index runs to the next stop token.
    Node parseRoot()
    {
        Node command = makeNode(Node::Command, QStringLiteral("\\sqrt"));
        command.hasOptional = true;
        std::vector<Node> index;
        for (;;) {
            const qsizetype before = m_pos;
            const Token t = nextToken();
            if (atStop(t, false)) {
                m_pos = before;
                break;
            }
            if (t.kind == Token::Control && t.text == u"\\of")
                break;
            // At the limit the source is used up, so the radicand read below is an empty list.
            if (!enter())
                break;
            if (std::optional<Node> atom = parseAtom(t))
                appendSpliced(index, parseScripts(std::move(*atom)));
            leave();
        }
        command.children.push_back(makeList(std::move(index), false));
        command.children.push_back(parseArgument());
        return command;
    }

    Node parseEnvironment()
    {
        Node env = makeNode(Node::Environment, withoutSpaces(readRawGroup()));
        // These carry a column argument, which would otherwise be parsed as the start of the first
        // cell.
        if (env.text == u"array" || env.text == u"subarray" || env.text == u"tabular") {
            skipBracketOption();
            env.spec = withoutSpaces(readRawGroup());
        }
        ++m_envDepth;
        const int savedFenceDepth = m_fenceDepth;
        // A \right inside a cell must not end the cell on behalf of a fence opened outside the
        // environment, so the count starts again from zero and is restored afterwards.
        m_fenceDepth = 0;
        Node row = makeList({}, false);
        for (;;) {
            row.children.push_back(parseList(false));
            const qsizetype before = m_pos;
            const Token t = nextToken();
            if (t.kind == Token::Align)
                continue;
            if (t.kind == Token::Control && (t.text == u"\\\\" || t.text == u"\\cr")) {
                skipBracketOption();
                env.children.push_back(std::move(row));
                row = makeList({}, false);
                continue;
            }
            if (t.kind == Token::Control && t.text == u"\\end") {
                // The name after \end is read but not compared with the one after \begin.
                readRawGroup();
                break;
            }
            // The end of the source or a `}` closes the environment early and is left for the
            // enclosing list.
            m_pos = before;
            break;
        }
        --m_envDepth;
        m_fenceDepth = savedFenceDepth;
        // The last row is added even when empty, so a `\\` right before \end leaves a final row
        // with one empty cell.
        env.children.push_back(std::move(row));
        return env;
    }
};

} // namespace

Node parse(QStringView source, bool lenient)
{
    return Parser(source, lenient).parseDocument();
}

} // namespace qx::capture::latex
