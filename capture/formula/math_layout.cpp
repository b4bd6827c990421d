/*
 * Sets a formula tree as positioned glyphs, rules and text runs, in the math font's design units
 * and following TeX's spacing model. layoutFormula starts Layout at the root; list turns each
 * child into a box with an atom class through node, then spaces and joins the boxes on one
 * baseline. The node handlers call back into list for their arguments with a smaller or changed
 * Style, so size and letter style travel down while boxes travel up. The state kept between calls
 * is the caller's error string and the height wanted for \middle.
 */
#include "capture/formula/math_layout.h"

#include "capture/formula/math_font.h"
#include "capture/formula/symbol_tables.h"
#include "capture/formula/writer_support.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace qx::capture::formula {

using latex::Node;
using latex::SymbolClass;

namespace {

// TeX's atom classes for spacing.
enum Atom { Ord, Op, Bin, Rel, Open, Close, Punct, Inner, Glue };

// Spacing between atoms in mu (1/18 em); negative: only in display and text style.
constexpr int spacing[8][8] = {
    {0, 3, -4, -5, 0, 0, 0, -3},
    {3, 3, 0, -5, 0, 0, 0, -3},
    {-4, -4, 0, 0, -4, 0, 0, -4},
    {-5, -5, 0, 0, -5, 0, 0, -5},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 3, -4, -5, 0, 0, 0, -3},
    {-3, -3, 0, -3, -3, -3, -3, -3},
    {-3, 3, -4, -5, -3, 0, -3, -3},
};

enum Variant { Plain, Italic, Upright, Bold, BoldItalic, DoubleStruck, Script, Fraktur, Sans, Mono };

// The context passed down by value, so a change made for an argument ends with that argument.
struct Style {
    int level = 0; // 0 display, 1 text, 2 script, 3 scriptscript
    Variant variant = Plain;

    double scale(const MathConstants& k) const
    {
        return level <= 1 ? 1.0 : (level == 2 ? k.scriptPercentScaleDown : k.scriptScriptPercentScaleDown) / 100.0;
    }
    // Scripts of display or text go to level 2, and deeper ones stop at 3.
    Style script() const { return {level <= 1 ? 2 : 3, variant}; }
    // Steps one level at a time, unlike script(): nested fractions starting in display run 0, 1,
    // 2, 3 and then stay at 3.
    Style fraction() const { return {std::min(level + 1, 3), variant}; }
    bool display() const { return level == 0; }
};

// The atom is provisional until list has seen the neighbours: a Bin may still become Ord there.
struct Piece {
    LayoutBox box;
    Atom atom = Ord;
};

// Maps a character to its styled form in Unicode's mathematical alphabets by adding its distance
// from the first letter: italic x is 0x1D44E + 23 = 0x1D465. Characters without a mapping for the
// chosen style come back unchanged, so callers can pass whole strings.
char32_t mapLetter(char32_t c, Variant v)
{
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    const bool digit = c >= '0' && c <= '9';
    auto latin = [&](char32_t capitals, char32_t smalls) -> char32_t {
        return upper ? capitals + (c - 'A') : (lower ? smalls + (c - 'a') : c);
    };
    struct Exception {
        char32_t from;
        char32_t to;
    };
    // Some styled letters were already encoded elsewhere in Unicode, leaving holes in the regular
    // alphabets. The list catches these before the computed value is used: double-struck C is
    // U+2102, not 0x1D538 + 2.
    auto except = [&](std::initializer_list<Exception> list, char32_t mapped) {
        for (const Exception& e : list) {
            if (e.from == c)
                return e.to;
        }
        return mapped;
    };
    switch (v) {
    case Italic:
    case Plain:
        // The italic h is such a hole too, so it is tested before the arithmetic.
        if (c == 'h')
            return 0x210E;
        if (upper || lower)
            return latin(0x1D434, 0x1D44E);
        // Only small Greek letters from alpha to omega are slanted by offset, and the variant
        // shapes below one by one. Capital Greek letters fall through and stay upright.
        if (c >= 0x3B1 && c <= 0x3C9)
            return 0x1D6FC + (c - 0x3B1);
        switch (c) {
        case 0x3F5:
            return 0x1D716;
        case 0x3D1:
            return 0x1D717;
        case 0x3F0:
            return 0x1D718;
        case 0x3D5:
            return 0x1D719;
        case 0x3F1:
            return 0x1D71A;
        case 0x3D6:
            return 0x1D71B;
        default:
            return c;
        }
    case Upright:
        return c;
    case Bold:
        // Digits have their own run, so bold 3 is 0x1D7CE + 3 = 0x1D7D1. The italic styles have no
        // such run here and leave digits as they are.
        return digit ? 0x1D7CE + (c - '0') : latin(0x1D400, 0x1D41A);
    case BoldItalic:
        return latin(0x1D468, 0x1D482);
    case DoubleStruck:
        if (digit)
            return 0x1D7D8 + (c - '0');
        return except(
            {{'C', 0x2102}, {'H', 0x210D}, {'N', 0x2115}, {'P', 0x2119}, {'Q', 0x211A}, {'R', 0x211D}, {'Z', 0x2124}},
            latin(0x1D538, 0x1D552));
    case Script:
        return except({{'B', 0x212C}, {'E', 0x2130}, {'F', 0x2131}, {'H', 0x210B}, {'I', 0x2110}, {'L', 0x2112},
                          {'M', 0x2133}, {'R', 0x211B}, {'e', 0x212F}, {'g', 0x210A}, {'o', 0x2134}},
            latin(0x1D49C, 0x1D4B6));
    case Fraktur:
        return except(
            {{'C', 0x212D}, {'H', 0x210C}, {'I', 0x2111}, {'R', 0x211C}, {'Z', 0x2128}}, latin(0x1D504, 0x1D51E));
    case Sans:
        return digit ? 0x1D7E2 + (c - '0') : latin(0x1D5A0, 0x1D5BA);
    case Mono:
        return digit ? 0x1D7F6 + (c - '0') : latin(0x1D670, 0x1D68A);
    }
    return c;
}

// Names not listed end up as DoubleStruck, so this must be called only for names that
// latex::fontStyle has recognised, as command does.
Variant variantOf(QStringView command)
{
    if (command == u"\\mathbf")
        return Bold;
    if (command == u"\\boldsymbol" || command == u"\\bm" || command == u"\\pmb")
        return BoldItalic;
    if (command == u"\\mathrm")
        return Upright;
    if (command == u"\\mathit" || command == u"\\mathnormal")
        return Italic;
    if (command == u"\\mathsf")
        return Sans;
    if (command == u"\\mathtt")
        return Mono;
    if (command == u"\\mathcal" || command == u"\\mathscr")
        return Script;
    if (command == u"\\mathfrak")
        return Fraktur;
    return DoubleStruck; // \mathbb, \Bbb
}

char32_t combiningAccent(QStringView command)
{
    struct Row {
        QStringView command;
        char32_t mark;
    };
    static constexpr Row rows[] = {
        {u"\\hat", 0x302},
        {u"\\widehat", 0x302},
        {u"\\check", 0x30C},
        {u"\\widecheck", 0x30C},
        {u"\\tilde", 0x303},
        {u"\\widetilde", 0x303},
        {u"\\acute", 0x301},
        {u"\\grave", 0x300},
        {u"\\dot", 0x307},
        {u"\\ddot", 0x308},
        {u"\\dddot", 0x20DB},
        {u"\\breve", 0x306},
        {u"\\bar", 0x304},
        {u"\\vec", 0x20D7},
        {u"\\mathring", 0x30A},
        {u"\\overrightarrow", 0x2192},
        {u"\\overleftarrow", 0x2190},
        {u"\\overleftrightarrow", 0x2194},
        {u"\\underrightarrow", 0x2192},
        {u"\\underleftarrow", 0x2190},
        {u"\\overbrace", 0x23DE},
        {u"\\underbrace", 0x23DF},
        {u"\\overbracket", 0x23B4},
        {u"\\underbracket", 0x23B5},
    };
    for (const Row& r : rows) {
        if (r.command == command)
            return r.mark;
    }
    return 0;
}

// Copies a box's items into another at an offset, with y growing downwards. Only items are added:
// the caller must update width, height and depth itself. A rule's position lives in its rectangle,
// so that is moved along with x and y.
void place(LayoutBox& into, const LayoutBox& box, double dx, double dy)
{
    for (LayoutItem item : box.items) {
        item.x += dx;
        item.y += dy;
        if (item.kind == LayoutItem::Rule)
            item.rect.translate(dx, dy);
        into.items.push_back(std::move(item));
    }
}

void addRule(LayoutBox& into, double x, double top, double width, double thickness)
{
    LayoutItem rule;
    rule.kind = LayoutItem::Rule;
    rule.rect = QRectF(x, top, width, thickness);
    into.items.push_back(rule);
}

// Each handler returns a box whose origin is the left end of its baseline. Items use y downwards,
// while height and depth are both positive distances from the baseline, so raising something by
// 300 means placing it at -300.
class Layout {
public:
    Layout(const MathFont& font, QString* error)
        : m_font(font)
        , k(font.constants())
        , m_error(error)
    {
    }

    // Works in two passes, because a sign's class depends on both neighbours: first the pieces are
    // built and their classes settled, then they are placed with the spacing. The result carries
    // no italic correction, so a list used as a script base lends none.
    LayoutBox list(const std::vector<Node>& items, Style style)
    {
        std::vector<Piece> pieces;
        for (const Node& item : items)
            pieces.push_back(node(item, style));
        // A binary sign with nothing to combine is ordinary.
        Atom previous = Open;
        // Starting from Open makes a leading sign ordinary: in "-x" the minus gets no binary
        // spacing. In "a = -b" the minus follows a Rel and becomes Ord too, so only the relation's
        // 5 mu stands before it.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            Piece& p = pieces[i];
            if (p.atom == Glue)
                continue;
            if (p.atom == Bin
                && (previous == Bin || previous == Op || previous == Rel || previous == Open || previous == Punct))
                p.atom = Ord;
            // A sign also needs something on its right. In "(a+)" the plus was accepted as Bin,
            // and the closing bracket turns it back into Ord. The search steps back over glue
            // only, as spaces do not count as operands.
            if ((p.atom == Rel || p.atom == Close || p.atom == Punct) && previous == Bin) {
                for (std::size_t j = i; j-- > 0;) {
                    if (pieces[j].atom == Bin) {
                        pieces[j].atom = Ord;
                        break;
                    }
                    if (pieces[j].atom != Glue)
                        break;
                }
            }
            previous = p.atom;
        }
        // The same correction for a sign that ends the list, where no later piece would trigger
        // it.
        if (previous == Bin) {
            for (std::size_t j = pieces.size(); j-- > 0;) {
                if (pieces[j].atom == Bin) {
                    pieces[j].atom = Ord;
                    break;
                }
                if (pieces[j].atom != Glue)
                    break;
            }
        }
        LayoutBox out;
        double x = 0;
        Atom last = Glue;
        // One mu is an eighteenth of the em at the current size: with 1000 units per em, 5 mu come
        // to about 278 units at full size.
        const double mu = m_font.unitsPerEm() / 18.0 * style.scale(k);
        for (const Piece& p : pieces) {
            if (p.atom != Glue && last != Glue) {
                // The atom values index the table directly, left piece as row and right piece as
                // column. Glue lies past the table's end, so the test above must stay. Negative
                // entries are skipped in scripts, which is why "i=1" is tighter there.
                const int space = spacing[last][p.atom];
                if (space > 0 || (space < 0 && style.level <= 1))
                    x += std::abs(space) * mu;
            }
            place(out, p.box, x, 0);
            x += p.box.width;
            out.height = std::max(out.height, p.box.height);
            out.depth = std::max(out.depth, p.box.depth);
            // Glue does not become the left neighbour, so an explicit space is added to the
            // automatic spacing rather than replacing it.
            if (p.atom != Glue)
                last = p.atom;
        }
        out.width = x;
        return out;
    }

private:
    const MathFont& m_font;
    const MathConstants& k;
    QString* m_error;
    // The size a \middle delimiter should reach, set while the body of a \left...\right pair is
    // laid out; 0 otherwise.
    double m_middleTarget = 0;

    double em(Style style) const { return m_font.unitsPerEm() * style.scale(k); }

    // Keeps the first message only. Layout carries on afterwards, so the caller may receive both
    // an error and a partial box.
    void fail(const QString& text)
    {
        if (m_error->isEmpty())
            *m_error = text;
    }

    // Wraps one glyph at the origin. scaleY stretches height only and leaves the advance alone,
    // which is how a delimiter grows without getting wider.
    LayoutBox glyphBox(quint32 glyph, double scale, double scaleY = 1)
    {
        LayoutBox box;
        const QRectF bounds = m_font.raw().boundingRect(glyph);
        const QList<QPointF> advances = m_font.raw().advancesForGlyphIndexes(QList<quint32>{glyph});
        box.width = (advances.isEmpty() ? bounds.width() : advances.front().x()) * scale;
        // Qt's bounds have y downwards, so ink above the baseline has a negative top. Clamping
        // keeps both extents from going negative: a mark wholly below the baseline has height 0.
        box.height = std::max(0.0, -bounds.top() * scale * scaleY);
        box.depth = std::max(0.0, bounds.bottom() * scale * scaleY);
        LayoutItem item;
        item.glyph = glyph;
        item.scaleX = scale;
        item.scaleY = scale * scaleY;
        box.items.push_back(item);
        return box;
    }

    // Sets characters side by side without atom spacing, as needed for names such as sin. For each
    // one it tries the styled glyph, then the plain glyph, then another font.
    LayoutBox textRun(const QString& text, Style style, Variant variant)
    {
        LayoutBox out;
        const double scale = style.scale(k);
        for (char32_t c : text.toUcs4()) {
            const char32_t mapped = mapLetter(c, variant);
            quint32 g = m_font.glyph(mapped);
            if (g == 0)
                g = m_font.glyph(c);
            LayoutBox box = g != 0 ? glyphBox(g, scale) : fallbackCharacter(mapped, c, style);
            if (g != 0) {
                // A slanted letter keeps its slant clear of what follows it.
                box.italic = m_font.italicCorrection(g) * scale;
                // The correction is part of the width here and is also recorded in italic. scripts
                // relies on both: a superscript starts at the full width, a subscript at the width
                // less the correction.
                box.width += box.italic;
            }
            place(out, box, out.width, 0);
            // Only the last character's correction is kept, as that is the edge where scripts
            // attach.
            out.italic = box.italic;
            out.width += box.width;
            out.height = std::max(out.height, box.height);
            out.depth = std::max(out.depth, box.depth);
        }
        return out;
    }

    // A delimiter or radical glyph at least `size` tall, from the font's larger forms.
    LayoutBox tallGlyph(char32_t c, double size, double scale)
    {
        const quint32 base = m_font.glyph(c);
        const std::vector<GlyphVariant> forms = m_font.variants(base, true);
        quint32 chosen = base;
        double advance = 0;
        // Takes the first form that is tall enough, or the last one if none is. For a size of 2500
        // with forms of 1000, 1800 and 3000, the third is chosen; a size of 0 takes the first
        // form.
        for (const GlyphVariant& v : forms) {
            chosen = v.glyph;
            advance = v.advance * scale;
            if (advance >= size)
                break;
        }
        // The largest form is too small: build the glyph from parts if the font has them, else
        // stretch it, so a 2000 form wanted at 2500 gets a factor of 1.25. With no forms listed
        // the advance stays 0 and the plain glyph is used unstretched.
        if (advance > 0 && advance < size) {
            const GlyphAssembly assembly = m_font.verticalAssembly(base);
            if (!assembly.parts.empty())
                return assembled(assembly, size, scale);
            return glyphBox(chosen, scale, size / advance);
        }
        return glyphBox(chosen, scale);
    }

    // Parts stacked bottom to top, the extenders repeated until the whole reaches `size`.
    LayoutBox assembled(const GlyphAssembly& assembly, double size, double scale)
    {
        double fixed = 0;
        double extenders = 0;
        int fixedCount = 0;
        int extenderCount = 0;
        for (const GlyphAssembly::Part& p : assembly.parts) {
            if (p.extender) {
                extenders += p.fullAdvance;
                ++extenderCount;
            } else {
                fixed += p.fullAdvance;
                ++fixedCount;
            }
        }
        int repeats = 0;
        auto total = [&](int r) {
            const int pieces = fixedCount + r * extenderCount;
            // Neighbouring parts overlap, so n pieces lose n - 1 overlaps. Two fixed parts
            // totalling 1000, an extender of 500 and an overlap of 100 give 900, 1300 and 1700 for
            // 0, 1 and 2 repeats; a size of 1600 therefore takes 2.
            return (fixed + r * extenders - std::max(pieces - 1, 0) * assembly.minOverlap) * scale;
        };
        // Without an extender the total cannot grow, so the loop must not start. The cap bounds
        // the number of items when each repeat adds little or nothing.
        while (extenderCount > 0 && repeats < 256 && total(repeats) < size)
            ++repeats;
        LayoutBox out;
        double bottom = 0;
        double top = 0;
        for (const GlyphAssembly::Part& p : assembly.parts) {
            for (int i = 0; i < (p.extender ? repeats : 1); ++i) {
                LayoutBox piece = glyphBox(p.glyph, scale);
                const QRectF ink = m_font.raw().boundingRect(p.glyph);
                // Sets the lower edge of the part's ink exactly on the running bottom, wherever
                // the glyph's own baseline lies.
                const double y = bottom - ink.bottom() * scale;
                place(out, piece, 0, y);
                out.width = std::max(out.width, piece.width);
                top = std::min(top, y + ink.top() * scale);
                // Moves up by less than the full part, so that the next one overlaps this one and
                // no gap shows at the joint.
                bottom -= (p.fullAdvance - assembly.minOverlap) * scale;
            }
        }
        // The stack stands on the baseline with depth 0; callers shift it to the axis or to the
        // radical's rule.
        out.height = -top;
        out.depth = 0;
        return out;
    }

    // Unlike tallGlyph, this picks the largest form that still fits and stretches it to the width.
    // For a width of 500 and forms of 300, 450 and 700 it takes 450 and scales by about 1.11.
    LayoutBox wideGlyph(char32_t c, double width, double scale)
    {
        const quint32 base = m_font.glyph(c);
        const std::vector<GlyphVariant> forms = m_font.variants(base, false);
        quint32 chosen = base;
        double advance = 0;
        for (const GlyphVariant& v : forms) {
            // The first form is taken even when too wide, since advance is still 0 then.
            if (v.advance * scale > width && advance > 0)
                break;
            chosen = v.glyph;
            advance = v.advance * scale;
        }
        LayoutBox box = glyphBox(chosen, scale);
        // A glyph with no advance, as combining marks may have, is left at its natural size, which
        // also avoids dividing by zero.
        if (box.width > 0 && box.width < width) {
            const double sx = width / box.width;
            box.items.front().scaleX *= sx;
            box.width = width;
        }
        return box;
    }

    // Moves a box so that its middle lies on the math axis. With height 700, depth 100 and the
    // axis at 250 the shift is 50, giving height 650 and depth 150, whose middle is 250. Rule
    // rectangles are not moved, so this is for glyph boxes only.
    LayoutBox centredOnAxis(LayoutBox box, Style style)
    {
        const double axis = k.axisHeight * style.scale(k);
        const double shift = (box.height - box.depth) / 2 - axis;
        for (LayoutItem& item : box.items)
            item.y += shift;
        box.height -= shift;
        box.depth += shift;
        return box;
    }

    LayoutBox delimiter(const QString& token, double size, Style style)
    {
        const QString text = latex::delimiterText(token);
        // A token with no text still takes a narrow space, so a one-sided fence does not touch
        // what stands beside it.
        if (text.isEmpty()) {
            LayoutBox space;
            space.width = 0.12 * em(style);
            return space;
        }
        return centredOnAxis(tallGlyph(text.toUcs4().front(), size, style.scale(k)), style);
    }

    // Delimiters are centred on the axis, so the size comes from whichever side of the body
    // reaches farther from it. With the axis at 250, height 1200 and depth 700 reach 950 both
    // ways, 1900 in all; the result is max(1712, 1400) = 1712 at an em of 1000. The delimiter may
    // thus be a little shorter than the body. Above roughly 5 em the second term becomes the
    // larger one.
    double fenceSize(const LayoutBox& body, Style style) const
    {
        const double axis = k.axisHeight * style.scale(k);
        const double half = std::max(body.height - axis, body.depth + axis);
        return std::max(2 * half * 0.901, 2 * half - 0.5 * em(style));
    }

    // Joins the three boxes directly, without atom spacing between a delimiter and the body. The
    // outside of the pair is spaced by the atom the caller assigns.
    LayoutBox fenced(const LayoutBox& body, const QString& left, const QString& right, Style style)
    {
        const double size = fenceSize(body, style);
        const LayoutBox l = delimiter(left, size, style);
        const LayoutBox r = delimiter(right, size, style);
        LayoutBox out;
        place(out, l, 0, 0);
        place(out, body, l.width, 0);
        place(out, r, l.width + body.width, 0);
        out.width = l.width + body.width + r.width;
        out.height = std::max({l.height, body.height, r.height});
        out.depth = std::max({l.depth, body.depth, r.depth});
        return out;
    }

    // Handles one token in an order that matters: row breaks and spaces are taken out first, then
    // function names, and only what is left must be in the symbol table.
    Piece symbol(const QString& text, Style style)
    {
        if (text == u"\\\\")
            return {{}, Glue};
        const double width = latex::spaceWidth(text);
        if (width >= 0) {
            LayoutBox space;
            space.width = width * em(style);
            return {space, Glue};
        }
        if (text == u"\\not") {
            LayoutBox slash = textRun(QStringLiteral("\u0338"), style, Upright);
            slash.width = 0;
            return {slash, Glue};
        }
        const SymbolClass c = latex::symbolClass(text);
        // Drops the backslash and prints the name itself, so \sin shows as an upright "sin" spaced
        // as an operator.
        if (c == SymbolClass::Function || c == SymbolClass::LimitFunction)
            return {textRun(text.mid(1), style, Upright), Op};
        const latex::SymbolInfo* info = latex::symbol(text);
        // Only control sequences must be known. A single character missing from the table is drawn
        // as itself.
        if (!info && text.size() > 1 && text.front() == u'\\') {
            fail(QStringLiteral("Undefined control sequence: %1").arg(text));
            return {{}, Ord};
        }
        const QString glyphs = info ? info->text.toString() : text;
        switch (c) {
        case SymbolClass::LargeOperator: {
            const double scale = style.scale(k);
            // In display style the operator must reach the font's minimum display height;
            // elsewhere a size of 0 asks for the first listed form.
            const double size = style.display() ? k.displayOperatorMinHeight * scale : 0;
            LayoutBox box = centredOnAxis(tallGlyph(glyphs.toUcs4().front(), size, scale), style);
            // An operator assembled from several parts has no single glyph to ask for a
            // correction. Unlike in textRun, the width is not increased here.
            if (box.items.size() == 1)
                box.italic = m_font.italicCorrection(box.items.front().glyph) * box.items.front().scaleX;
            return {box, Op};
        }
        // Operators, relations and delimiters are set upright whatever the current variant, so
        // \mathbf{a+b} changes only the letters.
        case SymbolClass::Binary:
            return {textRun(glyphs, style, Upright), Bin};
        case SymbolClass::Relation:
            return {textRun(glyphs, style, Upright), Rel};
        case SymbolClass::Open:
            return {textRun(glyphs, style, Upright), Open};
        case SymbolClass::Close:
            return {textRun(glyphs, style, Upright), Close};
        case SymbolClass::Punctuation:
            return {textRun(glyphs, style, Upright), Punct};
        default:
            return {textRun(glyphs, style, style.variant), Ord};
        }
    }

    Piece node(const Node& n, Style style)
    {
        switch (n.kind) {
        case Node::List:
            return {list(n.children, style), Ord};
        case Node::Symbol:
            return symbol(n.text, style);
        case Node::Command:
            return command(n, style);
        case Node::Scripts:
            return scripts(n, style);
        case Node::Fenced: {
            // The body is laid out twice because a \middle inside it needs a height known only
            // after measuring the rest. The first pass uses a target of 0 and the second the
            // measured fence size. The old target is restored for an enclosing pair.
            const double saved = m_middleTarget;
            m_middleTarget = 0;
            const LayoutBox first = list(n.children[0].children, style);
            m_middleTarget = fenceSize(first, style);
            const LayoutBox body = list(n.children[0].children, style);
            m_middleTarget = saved;
            return {fenced(body, n.spec, n.mark, style), Inner};
        }
        case Node::SizedDelimiter:
            return sized(n, style);
        case Node::Environment:
            return {environment(n, style), Inner};
        case Node::Text:
            return {text(n, style), Ord};
        default:
            return {{}, Glue};
        }
    }

    // Sets one delimiter at a size of its own. Outside a \left...\right pair, and during the
    // measuring pass, \middle falls back to one em.
    Piece sized(const Node& n, Style style)
    {
        if (n.text == u"\\middle")
            return {delimiter(n.spec, std::max(m_middleTarget, em(style)), style), Rel};
        // The final letter gives the atom and the rest the size: \biggl loses its backslash and l,
        // leaving "bigg", an opening atom of 2.4 em.
        QStringView size = QStringView(n.text).mid(1);
        Atom atom = Ord;
        if (size.endsWith(u'l')) {
            atom = Open;
            size.chop(1);
        } else if (size.endsWith(u'r')) {
            atom = Close;
            size.chop(1);
        } else if (size.endsWith(u'm')) {
            atom = Rel;
            size.chop(1);
        }
        const double factor = size == u"big" ? 1.2 : size == u"Big" ? 1.8 : size == u"bigg" ? 2.4 : 3.0;
        return {delimiter(n.spec, factor * em(style), style), atom};
    }

    LayoutBox text(const Node& n, Style style)
    {
        QFont font(QStringLiteral("serif"));
        if (n.spec == u"\\texttt")
            font.setFamily(QStringLiteral("monospace"));
        else if (n.spec == u"\\textsf")
            font.setFamily(QStringLiteral("sans-serif"));
        // A text font's pixel size stands for the em in design units, so text and math share one
        // coordinate system. Qt needs a size of at least 1.
        font.setPixelSize(std::max(1, int(std::lround(em(style)))));
        font.setBold(n.spec == u"\\textbf");
        font.setItalic(n.spec == u"\\textit" || n.spec == u"\\textsl");
        return textBox(n.text, font);
    }

    static LayoutBox textBox(const QString& text, const QFont& font)
    {
        const QFontMetricsF metrics(font);
        LayoutBox box;
        box.width = metrics.horizontalAdvance(text);
        // Uses the font's ascent and descent, not the ink, so each text in the same font has the
        // same height.
        box.height = metrics.ascent();
        box.depth = metrics.descent();
        LayoutItem item;
        item.kind = LayoutItem::Text;
        item.text = text;
        item.font = font;
        box.items.push_back(item);
        return box;
    }

    // A character the math font lacks, drawn from a text font that has it
    // (its styled form when one has that); where none has it, an error.
    LayoutBox fallbackCharacter(char32_t styled, char32_t plain, Style style)
    {
        QFont font(QStringLiteral("serif"));
        font.setPixelSize(std::max(1, int(std::lround(em(style)))));
        const QFontMetricsF metrics(font);
        const char32_t drawn = metrics.inFontUcs4(styled) ? styled : plain;
        if (!metrics.inFontUcs4(drawn)) {
            // The message names the plain character, padded to four digits, since that is what the
            // source contained; the styled code point might mean nothing to the user.
            fail(QStringLiteral("No font has the character U+%1")
                     .arg(QString::number(static_cast<uint>(plain), 16).toUpper().rightJustified(4, u'0')));
            return {};
        }
        return textBox(QString::fromUcs4(&drawn, 1), font);
    }

    // Places the parts by the font's preferred shifts, enlarged when they would come too close to
    // the rule. With rule false the thickness is 0 and only the gaps count, as for binomials.
    LayoutBox fraction(const Node& numerator, const Node& denominator, Style style, bool rule)
    {
        const Style inner = style.fraction();
        const LayoutBox num = list(numerator.children, inner);
        const LayoutBox den = list(denominator.children, inner);
        const double s = style.scale(k);
        const bool display = style.display();
        const double axis = k.axisHeight * s;
        const double t = rule ? k.fractionRuleThickness * s : 0;
        double up = (display ? k.fractionNumeratorDisplayStyleShiftUp : k.fractionNumeratorShiftUp) * s;
        double down = (display ? k.fractionDenominatorDisplayStyleShiftDown : k.fractionDenominatorShiftDown) * s;
        const double gapNum = (display ? k.fractionNumDisplayStyleGapMin : k.fractionNumeratorGapMin) * s;
        const double gapDen = (display ? k.fractionDenomDisplayStyleGapMin : k.fractionDenominatorGapMin) * s;
        // Distances are measured from the baseline while the rule sits on the axis, so the axis is
        // added going up and subtracted going down. With axis 250, thickness 40, gap 120 and
        // numerator depth 200, the numerator rises at least 250 + 20 + 120 + 200 = 590.
        up = std::max(up, axis + t / 2 + gapNum + num.depth);
        down = std::max(down, den.height + gapDen + t / 2 - axis);
        const double pad = 0.12 * em(style);
        const double width = std::max(num.width, den.width) + 2 * pad;
        LayoutBox out;
        place(out, num, (width - num.width) / 2, -up);
        place(out, den, (width - den.width) / 2, down);
        // The rule reaches half the padding past the wider part on each side, and the other half
        // stays clear, so neighbouring fractions do not touch.
        if (rule)
            addRule(out, pad / 2, -axis - t / 2, width - pad, t);
        out.width = width;
        out.height = up + num.height;
        out.depth = down + den.depth;
        return out;
    }

    // Picks a sign tall enough for the radicand plus gap and rule, then lines both up at the top.
    // Surplus height of the sign hangs below the radicand.
    LayoutBox radical(const Node& radicand, const Node* degree, Style style)
    {
        const LayoutBox body = list(radicand.children, style);
        const double s = style.scale(k);
        const double gap = (style.display() ? k.radicalDisplayStyleVerticalGap : k.radicalVerticalGap) * s;
        const double t = k.radicalRuleThickness * s;
        const double needed = body.height + body.depth + gap + t;
        LayoutBox sign = tallGlyph(U'\u221A', needed, s);
        const double top = body.height + gap + t;
        // For a body 700 high and 200 deep, gap 50 and rule 40, the top is 790. A sign 960 high
        // and 40 deep moves down by 170 and ends 210 below the baseline.
        const double shift = -top + sign.height; // the sign's top meets the rule's top
        for (LayoutItem& item : sign.items)
            item.y += shift;
        const double signDepth = sign.depth + shift;
        LayoutBox out;
        double x = 0;
        if (degree && !degree->children.empty()) {
            const LayoutBox index = list(degree->children, Style{3, style.variant});
            // The degree's bottom sits at a percentage of the sign's full height, counted from its
            // lower end. With the numbers above and 60 percent that is 0.6 * 1000 - 210 = 390
            // above the baseline.
            const double raise = (k.radicalDegreeBottomRaisePercent / 100.0) * (top + signDepth) - signDepth;
            x += k.radicalKernBeforeDegree * s;
            place(out, index, x, -raise);
            out.height = std::max(out.height, raise + index.height);
            // A negative kern tucks the sign under the degree; the clamp keeps a very narrow
            // degree from pulling the sign left of the box.
            x = std::max(0.0, x + index.width + k.radicalKernAfterDegree * s);
        }
        place(out, sign, x, 0);
        x += sign.width;
        addRule(out, x, -top, body.width, t);
        place(out, body, x, 0);
        out.width = x + body.width;
        out.height = std::max(out.height, top + k.radicalExtraAscender * s);
        out.depth = std::max(body.depth, signDepth);
        return out;
    }

    // Puts a mark or a rule above or below a base, keeping the base's baseline as that of the
    // result.
    LayoutBox accentOver(const Node& command, const latex::AccentInfo& info, Style style)
    {
        const LayoutBox base = list(latex::argumentAt(command, 0).children, style);
        const double s = style.scale(k);
        const char32_t mark = combiningAccent(command.text);
        LayoutBox out;
        place(out, base, 0, 0);
        out.width = base.width;
        out.height = base.height;
        out.depth = base.depth;
        if (command.text == u"\\overline" || command.text == u"\\underline") {
            const double t = (info.under ? k.underbarRuleThickness : k.overbarRuleThickness) * s;
            const double gap = (info.under ? k.underbarVerticalGap : k.overbarVerticalGap) * s;
            if (info.under) {
                addRule(out, 0, base.depth + gap, base.width, t);
                // Counts the rule twice, once for itself and once as blank space outside it, to
                // hold neighbours off.
                out.depth += gap + 2 * t;
            } else {
                addRule(out, 0, -(base.height + gap + t), base.width, t);
                out.height += gap + 2 * t;
            }
            return out;
        }
        const LayoutBox accent = info.wide ? wideGlyph(mark, base.width, s) : glyphBox(m_font.glyph(mark), s);
        // Combining marks hang left of their origin: centre the ink, not the advance.
        const LayoutItem& g = accent.items.front();
        const QRectF ink = m_font.raw().boundingRect(g.glyph);
        // For a base 500 wide and ink from -400 with a width of 300, x is 100 + 400 = 500, which
        // puts the ink at 100 to 400, in the middle.
        const double x = (base.width - ink.width() * g.scaleX) / 2 - ink.left() * g.scaleX;
        if (info.under) {
            // Adds the accent's own height so that its top, not its baseline, comes 0.1 em below
            // the base.
            const double y = base.depth + 0.1 * em(style) + accent.height;
            place(out, accent, x, y);
            out.depth = y + accent.depth;
        } else {
            // Accent glyphs are drawn for a base of the font's accent height, so only the excess
            // lifts them: a base of 700 against 450 lifts by 250, and a lower base leaves the mark
            // where it is.
            const double lift = std::max(0.0, base.height - k.accentBaseHeight * s);
            place(out, accent, x, -lift);
            out.height = std::max(base.height, lift + accent.height);
        }
        out.width = std::max(base.width, accent.width);
        return out;
    }

    // A base with scripts stacked above and below it.
    LayoutBox limits(const LayoutBox& base, const Node& sub, const Node& sup, Style style)
    {
        const double s = style.scale(k);
        const LayoutBox over = list(sup.children, style.script());
        const LayoutBox under = list(sub.children, style.script());
        const bool hasOver = !sup.children.empty();
        const bool hasUnder = !sub.children.empty();
        const double width = std::max({base.width, hasOver ? over.width : 0, hasUnder ? under.width : 0});
        LayoutBox out;
        place(out, base, (width - base.width) / 2, 0);
        out.width = width;
        out.height = base.height;
        out.depth = base.depth;
        // Limits of a slanted operator sit half its italic correction to either side.
        const double slant = isOneGlyph(base) ? base.italic / 2 : 0;
        if (hasOver) {
            // The script's baseline obeys two minimums, one for the baseline itself and one for
            // the gap below its deepest ink, and the larger one wins. The lower limit mirrors this
            // with its height.
            const double rise
                = std::max(k.upperLimitBaselineRiseMin * s, k.upperLimitGapMin * s + over.depth) + base.height;
            place(out, over, (width - over.width) / 2 + slant, -rise);
            out.height = rise + over.height;
        }
        if (hasUnder) {
            const double drop
                = std::max(k.lowerLimitBaselineDropMin * s, k.lowerLimitGapMin * s + under.height) + base.depth;
            place(out, under, (width - under.width) / 2 - slant, drop);
            out.depth = drop + under.depth;
        }
        return out;
    }

    // Chooses between limits above and below and scripts at the side. The result keeps the base's
    // atom, so \sum_i is still spaced as an operator and =^a as a relation.
    Piece scripts(const Node& n, Style style)
    {
        const Node& baseNode = n.children[0];
        const Node& sub = n.children[1];
        const Node& sup = n.children[2];
        Piece base = node(baseNode, style);
        const bool braceBase
            = baseNode.kind == Node::Command && (baseNode.text == u"\\overbrace" || baseNode.text == u"\\underbrace");
        // \limits and the two braces stack in every style, while operators stack on their own only
        // in display style and without \nolimits. Integrals keep side scripts unless told
        // otherwise. The class is read from a bare symbol node, so an operator inside a braced
        // list is not stacked.
        bool stacked = braceBase || n.mark == u"\\limits";
        if (n.mark != u"\\nolimits" && style.display()) {
            if (baseNode.kind == Node::Symbol) {
                const SymbolClass c = latex::symbolClass(baseNode.text);
                stacked = stacked || c == SymbolClass::LimitFunction
                    || (c == SymbolClass::LargeOperator && !latex::isIntegral(baseNode.text));
            } else if (baseNode.kind == Node::Command && baseNode.text == u"\\operatorname*") {
                stacked = true;
            }
        }
        if (stacked)
            return {limits(base.box, sub, sup, style), base.atom};

        const double s = style.scale(k);
        const LayoutBox& b = base.box;
        const bool primes = latex::isPrimeList(sup);
        const LayoutBox upper = list(sup.children, style.script());
        const LayoutBox lower = list(sub.children, style.script());
        LayoutBox out;
        place(out, b, 0, 0);
        out.height = b.height;
        out.depth = b.depth;
        const double x = b.width;
        double width = 0;
        // A tall base (an operator, a fraction) carries its scripts with its own height and depth.
        const double scriptScale = style.script().scale(k);
        double up = std::max({k.superscriptShiftUp * s, upper.depth + k.superscriptBottomMin * s,
            b.height - k.superscriptBaselineDropMax * scriptScale});
        // Primes use a small fixed raise in place of the superscript metrics.
        if (primes)
            up = 0.1 * em(style);
        double down = std::max({k.subscriptShiftDown * s, lower.height - k.subscriptTopMax * s,
            b.depth + k.subscriptBaselineDropMin * scriptScale});
        if (!sup.children.empty() && !sub.children.empty()) {
            // The clear space between the superscript's bottom and the subscript's top. With up
            // 400, upper depth 50, lower height 400 and down 150 it is 350 - 250 = 100; if 160 is
            // required, the subscript drops another 60 and the superscript stays.
            const double gap = (up - upper.depth) - (lower.height - down);
            if (gap < k.subSuperscriptGapMin * s)
                down += k.subSuperscriptGapMin * s - gap;
        }
        // A base of one glyph lends its italic correction to the superscript
        // only, and both scripts move by the font's kerning at its corners.
        const double slant = isOneGlyph(b) ? b.italic : 0;
        if (!sup.children.empty()) {
            const double at = x + scriptKern(b, upper, -up, true);
            place(out, upper, at, -up);
            out.height = std::max(out.height, up + upper.height);
            width = std::max(width, at + upper.width);
        }
        if (!sub.children.empty()) {
            const double at = x - slant + scriptKern(b, lower, down, false);
            place(out, lower, at, down);
            out.depth = std::max(out.depth, down + lower.depth);
            width = std::max(width, at + lower.width);
        }
        // The two scripts share the same horizontal room, so the wider one decides, and the base's
        // own width is the minimum.
        out.width = std::max(x, width) + k.spaceAfterScript * s;
        return {out, base.atom};
    }

    // The gate for italic corrections and kerning, which belong to single glyphs; a base with
    // several items gets neither.
    static bool isOneGlyph(const LayoutBox& box)
    {
        return box.items.size() == 1 && box.items.front().kind == LayoutItem::Glyph;
    }

    // The math kerning between a base and a script whose baseline is `shift`
    // below the base's (negative above): the sum of the base's kern at its
    // corner and the script's at the facing one, read at the two heights where
    // they meet (the script's ink bottom and the base's ink top for a
    // superscript, the script's ink top and the base's ink bottom for a
    // subscript); the smaller cut-in of the two. Only glyphs have kerning:
    // the base must be one, the script's first piece must be one.
    double scriptKern(const LayoutBox& base, const LayoutBox& script, double shift, bool superscript) const
    {
        if (!isOneGlyph(base) || script.items.empty() || script.items.front().kind != LayoutItem::Glyph)
            return 0;
        const LayoutItem& b = base.items.front();
        const LayoutItem& g = script.items.front();
        // Heights above the base's baseline.
        const double baseRise = -b.y, scriptRise = -(shift + g.y);
        const InkExtent baseInk = m_font.ink(b.glyph), scriptInk = m_font.ink(g.glyph);
        const double meet
            = superscript ? scriptRise + scriptInk.bottom * g.scaleY : scriptRise + scriptInk.top * g.scaleY;
        const double other = superscript ? baseRise + baseInk.top * b.scaleY : baseRise + baseInk.bottom * b.scaleY;
        const KernCorner baseCorner = superscript ? KernCorner::TopRight : KernCorner::BottomRight;
        const KernCorner scriptCorner = superscript ? KernCorner::BottomLeft : KernCorner::TopLeft;
        const auto at = [&](double h) {
            // Each glyph is asked at the same meeting point, converted into its own unscaled
            // units, and its answer is scaled back. For a superscript raised 400 at scale 0.7, a
            // meeting height of 393 is 393 for an unraised full-size base and -10 for the script.
            return m_font.kerning(b.glyph, baseCorner, (h - baseRise) / b.scaleY) * b.scaleX
                + m_font.kerning(g.glyph, scriptCorner, (h - scriptRise) / g.scaleY) * g.scaleX;
        };
        return std::max(at(meet), at(other));
    }

    // Matches the command name against each family in turn; a name that none of them claims
    // reaches the flattening at the end.
    Piece command(const Node& n, Style style)
    {
        const QString& name = n.text;
        const Node& arg0 = latex::argumentAt(n, 0);
        const Node& arg1 = latex::argumentAt(n, 1);
        if (name == u"\\frac" || name == u"\\cfrac")
            return {fraction(arg0, arg1, style, true), Inner};
        if (name == u"\\dfrac")
            return {fraction(arg0, arg1, Style{0, style.variant}, true), Inner};
        // Forces at least text level but does not enlarge: inside a script, level 2 stays 2.
        // \dfrac, by contrast, goes back to level 0 wherever it stands.
        if (name == u"\\tfrac")
            return {fraction(arg0, arg1, Style{std::max(style.level, 1), style.variant}, true), Inner};
        if (name == u"\\binom" || name == u"\\dbinom" || name == u"\\tbinom") {
            const LayoutBox stack = fraction(arg0, arg1, style, false);
            return {fenced(stack, QStringLiteral("("), QStringLiteral(")"), style), Inner};
        }
        // With an optional argument the degree is argument 0 and the radicand moves to argument 1.
        if (name == u"\\sqrt")
            return {n.hasOptional ? radical(arg1, &arg0, style) : radical(arg0, nullptr, style), Ord};
        if (const latex::AccentInfo* info = latex::accent(name))
            return {accentOver(n, *info, style), Ord};
        // The new variant replaces the surrounding one, so with nested font commands the innermost
        // decides.
        if (latex::fontStyle(name))
            return {list(arg0.children, Style{style.level, variantOf(name)}), Ord};
        if (name == u"\\operatorname" || name == u"\\operatorname*")
            return {list(arg0.children, Style{style.level, Upright}), Op};
        if (name == u"\\boxed" || name == u"\\fbox") {
            const LayoutBox body = list(arg0.children, style);
            const double pad = 0.25 * em(style);
            const double t = k.fractionRuleThickness * style.scale(k);
            LayoutBox out;
            // The padding is part of the box, and the four rules below are drawn inside its edges,
            // so the frame does not reach into its neighbours.
            place(out, body, pad, 0);
            out.width = body.width + 2 * pad;
            out.height = body.height + pad;
            out.depth = body.depth + pad;
            addRule(out, 0, -out.height, out.width, t);
            addRule(out, 0, out.depth - t, out.width, t);
            addRule(out, 0, -out.height, t, out.height + out.depth);
            addRule(out, out.width - t, -out.height, t, out.height + out.depth);
            return {out, Ord};
        }
        if (name == u"\\phantom" || name == u"\\hphantom" || name == u"\\vphantom") {
            const LayoutBox body = list(arg0.children, style);
            LayoutBox out;
            // Keeps the measurements and drops the items: nothing is drawn, but room is reserved
            // in the directions the command names.
            out.width = name == u"\\vphantom" ? 0 : body.width;
            out.height = name == u"\\hphantom" ? 0 : body.height;
            out.depth = name == u"\\hphantom" ? 0 : body.depth;
            return {out, Ord};
        }
        if (name == u"\\smash") {
            LayoutBox body = list(arg0.children, style);
            // The reverse of a phantom: the contents are still drawn, but neighbours and enclosing
            // fences see no height.
            body.height = body.depth = 0;
            return {body, Ord};
        }
        if (name == u"\\cancel" || name == u"\\bcancel" || name == u"\\xcancel" || name == u"\\sout")
            return {struck(arg0, name, style), Ord};
        if (name == u"\\pmod" || name == u"\\pod") {
            // Builds the bracketed form as ordinary nodes and hands them to list, so its spacing
            // follows the same rules as typed input.
            std::vector<Node> items;
            items.push_back(latex::makeSymbol(QStringLiteral("\\quad")));
            items.push_back(latex::makeSymbol(QStringLiteral("(")));
            if (name == u"\\pmod") {
                items.push_back(latex::makeSymbol(QStringLiteral("\\bmod")));
                items.push_back(latex::makeSymbol(QStringLiteral("\\,")));
            }
            for (const Node& c : arg0.children)
                items.push_back(c);
            items.push_back(latex::makeSymbol(QStringLiteral(")")));
            return {list(items, style), Ord};
        }
        if (name == u"\\overset" || name == u"\\stackrel" || name == u"\\underset") {
            const LayoutBox base = list(arg1.children, style);
            const Node empty = latex::makeList({}, false);
            const bool under = name == u"\\underset";
            // The first argument is the small one and the second the base. An empty list on the
            // other side tells limits to leave that side out.
            return {limits(base, under ? arg0 : empty, under ? empty : arg0, style), Rel};
        }
        if (const QStringView arrow = latex::extensibleArrow(name); !arrow.isEmpty()) {
            // The last argument goes above the arrow; an optional one comes first and goes below.
            const Node& above = n.children.empty() ? arg0 : n.children.back();
            const Node empty = latex::makeList({}, false);
            const Node& below = (n.hasOptional && n.children.size() >= 2) ? n.children.front() : empty;
            // The labels are measured in script style, the style limits will set them in, so the
            // arrow covers the wider label with 0.6 em to spare.
            const double width
                = std::max(list(above.children, style.script()).width, list(below.children, style.script()).width)
                + 0.6 * em(style);
            const LayoutBox glyph
                = centredOnAxis(wideGlyph(arrow.toString().toUcs4().front(), width, style.scale(k)), style);
            return {limits(glyph, below, above, style), Rel};
        }
        if (name == u"\\substack") {
            Node env;
            env.kind = Node::Environment;
            env.text = QStringLiteral("substack");
            Node row = latex::makeList({}, false);
            Node cell = latex::makeList({}, false);
            for (const Node& item : arg0.children) {
                // Each row break closes a row of one cell, so the rest can be treated as a
                // one-column environment. The moved-from row and cell are replaced at once because
                // the loop goes on filling them.
                if (item.isSymbol(u"\\\\")) {
                    row.children.push_back(std::move(cell));
                    env.children.push_back(std::move(row));
                    row = latex::makeList({}, false);
                    cell = latex::makeList({}, false);
                } else {
                    cell.children.push_back(item);
                }
            }
            row.children.push_back(std::move(cell));
            env.children.push_back(std::move(row));
            return {environment(env, style), Ord};
        }
        // Any other command shows the contents of its arguments.
        std::vector<Node> items;
        // Joining the arguments into one list lets atom spacing work across their borders.
        for (const Node& child : n.children)
            items.insert(items.end(), child.children.begin(), child.children.end());
        return {list(items, style), Ord};
    }

    // Draws strokes over the argument without changing its size.
    LayoutBox struck(const Node& argument, const QString& name, Style style)
    {
        LayoutBox out = list(argument.children, style);
        const double t = k.fractionRuleThickness * style.scale(k);
        auto line = [&](QPointF from, QPointF to) {
            // A thin rotated rule drawn as a glyph-free item: approximated by short rules along the line.
            const int steps = std::max(2, int(std::hypot(to.x() - from.x(), to.y() - from.y()) / t));
            // Steps by about one thickness, so the squares meet: a line of 400 with a thickness of
            // 40 takes 10 of them.
            for (int i = 0; i < steps; ++i) {
                const QPointF p = from + (to - from) * (double(i) / steps);
                addRule(out, p.x() - t / 2, p.y() - t / 2, t, t);
            }
        };
        const QPointF bottomLeft(0, out.depth);
        const QPointF topRight(out.width, -out.height);
        const QPointF topLeft(0, -out.height);
        const QPointF bottomRight(out.width, out.depth);
        if (name == u"\\cancel" || name == u"\\xcancel")
            line(bottomLeft, topRight);
        if (name == u"\\bcancel" || name == u"\\xcancel")
            line(topLeft, bottomRight);
        if (name == u"\\sout")
            addRule(out, 0, -k.axisHeight * style.scale(k) - t / 2, out.width, t);
        return out;
    }

    // Lays out all cells first, since a column's width is known only after its last row, then
    // places them row by row with y as a running position from the top. Finally the table is
    // centred on the axis and given its delimiters.
    LayoutBox environment(const Node& env, Style style)
    {
        const QString& name = env.text;
        const bool small = name == u"smallmatrix" || name == u"substack";
        // Cells do not take on the surrounding level: alignments use display style, small forms
        // script style and the rest text style.
        const Style cellStyle = small ? style.script() : Style{latex::isAlignEnvironment(name) ? 0 : 1, style.variant};
        std::vector<std::vector<LayoutBox>> cells;
        std::size_t columns = 0;
        for (const Node& row : env.children) {
            std::vector<LayoutBox> boxes;
            for (const Node& cell : row.children)
                boxes.push_back(list(cell.children, cellStyle));
            // Rows may differ in length; the longest sets the column count, and missing cells
            // simply leave their column blank.
            columns = std::max(columns, boxes.size());
            cells.push_back(std::move(boxes));
        }
        std::vector<double> widths(columns, 0);
        for (const auto& row : cells) {
            for (std::size_t c = 0; c < row.size(); ++c)
                widths[c] = std::max(widths[c], row[c].width);
        }
        const bool align = latex::isAlignEnvironment(name);
        const bool cases = latex::isCasesEnvironment(name);
        auto alignment = [&](std::size_t c) -> int { // -1 left, 0 centre, 1 right
            // Columns come in pairs, right then left, so in "a &= b" both sides meet at the
            // ampersand.
            if (align)
                return c % 2 == 0 ? 1 : -1;
            if (cases)
                return -1;
            if (name == u"array" || name == u"subarray" || name == u"tabular") {
                std::size_t i = 0;
                for (QChar ch : env.spec) {
                    // Only l, c and r stand for columns; other characters are passed over. In
                    // "l|c" column 1 is the c. Columns beyond the specification are centred.
                    if (ch != u'l' && ch != u'c' && ch != u'r')
                        continue;
                    if (i++ == c)
                        return ch == u'l' ? -1 : (ch == u'r' ? 1 : 0);
                }
            }
            return 0;
        };
        const double unit = em(cellStyle);
        auto gapAfter = [&](std::size_t c) {
            // No gap inside a pair, 2 em between one pair and the next.
            if (align)
                return c % 2 == 0 ? 0.0 : 2.0 * unit;
            return small ? 0.5 * unit : 1.0 * unit;
        };
        LayoutBox table;
        double y = 0;
        // Least height and depth of a row, so rows of small letters keep an even distance and an
        // empty row still takes up space.
        const double strutHeight = 0.7 * unit;
        const double strutDepth = 0.3 * unit;
        const double rowGap = small ? 0.1 * unit : 0.25 * unit;
        for (std::size_t r = 0; r < cells.size(); ++r) {
            double height = strutHeight;
            double depth = strutDepth;
            for (const LayoutBox& b : cells[r]) {
                height = std::max(height, b.height);
                depth = std::max(depth, b.depth);
            }
            // Here y becomes the row's baseline and is moved to the row's bottom after its cells.
            // At a unit of 1000 two plain rows have baselines at 700 and 1000 + 250 + 700 = 1950,
            // and the table ends at 2250.
            y += (r == 0 ? 0 : rowGap) + height;
            double x = 0;
            for (std::size_t c = 0; c < columns; ++c) {
                if (c < cells[r].size()) {
                    const LayoutBox& b = cells[r][c];
                    const int a = alignment(c);
                    const double dx = a < 0 ? 0 : (a > 0 ? widths[c] - b.width : (widths[c] - b.width) / 2);
                    place(table, b, x + dx, y);
                }
                // Advances for missing cells as well, so later columns stay in line and each row
                // gives the same total width.
                x += widths[c] + (c + 1 < columns ? gapAfter(c) : 0);
            }
            table.width = x;
            y += depth;
        }
        // Centre the table on the math axis.
        const double axis = k.axisHeight * style.scale(k);
        // Up to here y ran down from the top of the table. For a total of 2250 and an axis of 250
        // the shift is -1375, giving height 1375 and depth 875, whose middle is 250 above the
        // baseline.
        const double shift = -(y / 2) - axis;
        for (LayoutItem& item : table.items) {
            item.y += shift;
            // The items are already placed, so rules such as fraction bars need their rectangles
            // moved here, as in place.
            if (item.kind == LayoutItem::Rule)
                item.rect.translate(0, shift);
        }
        table.height = -shift;
        table.depth = y + shift;

        QString left;
        QString right;
        if (const latex::MatrixStyle* m = latex::matrixStyle(name)) {
            left = m->left.toString();
            right = m->right.toString();
        }
        if (cases) {
            if (name == u"rcases")
                right = QStringLiteral("\\}");
            else
                left = QStringLiteral("\\{");
        }
        if (left.isEmpty() && right.isEmpty())
            return table;
        // When only one side has a delimiter, as with cases, the other is passed as ".", LaTeX's
        // empty delimiter.
        return fenced(
            table, left.isEmpty() ? QStringLiteral(".") : left, right.isEmpty() ? QStringLiteral(".") : right, style);
    }
};

} // namespace

// Lays out the whole formula in display style. The error pointer must not be null, and its string
// should be empty on entry, since a message already in it would hide later ones. Without the math
// font the result is an empty box and an error.
LayoutBox layoutFormula(const Node& root, QString* error)
{
    const MathFont* font = MathFont::instance();
    if (!font) {
        *error = QStringLiteral("The math font is not in the program");
        return {};
    }
    Layout layout(*font, error);
    return layout.list(root.children, Style{});
}

} // namespace qx::capture::formula
