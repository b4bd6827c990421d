/*
 * Lays out annotation text as glyph runs and works out from its measurements where text boxes,
 * number badges, notes and badge arrows go. textBoxLayout and badgeLayout ask textMetrics, which
 * on a miss calls layoutTextGlyphs and through it laidOut; that splits the text into lines and
 * builds each from ready digits or with QTextLayout. The caches on this path are thread-local, so
 * threads share no entries and need no lock, and clearTextMetricsCache empties those of the
 * calling thread. numberValues separately works out the numbers that badges show.
 */
#include "capture/annotation/text_layout.h"

#include "qx/platform/fonts.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <optional>

namespace qx::capture::annot {

namespace {

int luma(QRgb c)
{
    // The weights add up to 1000, so the result runs from 0 to 255000 and stays in integers. Alpha
    // is ignored. The thresholds used below, 229500 and 178500, are 90 and 70 percent of white.
    return 299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c);
}

int roundAway(double v)
{
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<int>(std::lround(v));
}

double snap64(double v)
{
    // Rounds to the nearest 1/64 of a pixel, so 0.51 becomes 33/64, or 0.515625.
    return std::floor(64 * v + 0.5) / 64;
}

// A text laid out at a pixel size and weight, as the caches below know it.
struct LayoutKey {
    QString text;
    int px = 1;
    bool bold = false;
    bool operator==(const LayoutKey&) const = default;
};

size_t qHash(const LayoutKey& k, size_t seed = 0)
{
    // Must cover no more than the members that operator== compares, or equal keys could hash
    // differently and be missed.
    return qHashMulti(seed, k.text, k.px, k.bold);
}

// The list holds entries with the latest first, and the index points into it. List iterators
// survive splicing, so moving an entry to the front leaves the index valid.
struct MetricsCache {
    std::list<std::pair<LayoutKey, TextMetrics>> order;
    QHash<LayoutKey, std::list<std::pair<LayoutKey, TextMetrics>>::iterator> index;
};

thread_local MetricsCache metricsCache;

// The glyph layouts of the latest short texts laid out whole: a badge's
// label is measured, then drawn.
struct RecentLayouts {
    static constexpr qsizetype longest = 64;
    static constexpr qsizetype kept = 64;
    std::list<std::pair<LayoutKey, TextGlyphs>> order; // latest first
    QHash<LayoutKey, std::list<std::pair<LayoutKey, TextGlyphs>>::iterator> index;
};

thread_local RecentLayouts recentLayouts;

// Character advances by pixel size, weight and character.
thread_local QHash<quint64, double> advances;

TextGlyphs laidOut(const QString& text, int pixelSize, bool bold, const QRect& visible);

} // namespace

QString annotationFontFamily()
{
    return QStringLiteral("Microsoft YaHei UI");
}

QFont defaultFont(int pixelSize, bool bold)
{
    // Done before the font is made, so that substitutes are in place when the family is looked up.
    qx::platform::installFontSubstitutes();
    QFont font(annotationFontFamily());
    // QFont does not accept a pixel size of zero or less.
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

TextGlyphs layoutTextGlyphs(const QString& text, int pixelSize, bool bold, const QRect& visible)
{
    // A layout limited to a visible area may lack lines, so it is neither stored nor answered from
    // the cache, whose key does not include the area.
    const bool recent = visible.isNull() && text.size() <= RecentLayouts::longest;
    const LayoutKey key{text, pixelSize, bold};
    RecentLayouts& cache = recentLayouts;
    if (recent) {
        if (const auto it = cache.index.constFind(key); it != cache.index.constEnd()) {
            cache.order.splice(cache.order.begin(), cache.order, *it);
            return cache.order.front().second;
        }
    }
    TextGlyphs g = laidOut(text, pixelSize, bold, visible);
    if (recent) {
        cache.order.emplace_front(key, g);
        cache.index.insert(key, cache.order.begin());
        if (qsizetype(cache.order.size()) > RecentLayouts::kept) {
            // The index entry goes first, because its key is read from the list node that is then
            // destroyed.
            cache.index.remove(cache.order.back().first);
            cache.order.pop_back();
        }
    }
    return g;
}

double advanceBound(const QString& text, int pixelSize, bool bold)
{
    const int px = std::max(1, pixelSize);
    std::optional<QFontMetricsF> metrics;
    double sum = 0;
    for (const QChar c : text) {
        // Packs the character into the low 16 bits, the weight into bit 16 and the size above
        // them, so no two combinations collide: size 20, bold, 'A' is 20 * 131072 + 65536 + 65 =
        // 2687041.
        const quint64 key = (quint64(px) << 17) | (quint64(bold) << 16) | c.unicode();
        auto it = advances.constFind(key);
        if (it == advances.constEnd()) {
            // The font is made at the first character missing from the cache; a text whose
            // characters are all known costs no font at all.
            if (!metrics)
                metrics.emplace(defaultFont(px, bold));
            it = advances.insert(key, metrics->horizontalAdvance(c));
        }
        // A negative advance counts as zero so that it cannot lower the bound. Three characters of
        // 10 pixels give 1.1 * 30 + 2 = 35, and an empty text gives 2.
        sum += std::max(0.0, *it);
    }
    // Shaping moves characters by far less than this.
    return 1.1 * sum + 2;
}

namespace {

// One line laid out at (0, 0), its runs as the layout gives them.
struct LineGlyphs {
    QList<QGlyphRun> runs;
    double natural = 0;
    double advance = 0;
    double ascent = 0;
};

LineGlyphs layoutLine(const QString& line, const QFont& font)
{
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine tl = layout.createLine();
    // With wrapping off and a width this large, the whole text stays on the single line created
    // here.
    tl.setLineWidth(1000000);
    tl.setPosition(QPointF(0, 0));
    layout.endLayout();
    return LineGlyphs{layout.glyphRuns(), tl.naturalTextWidth(), tl.horizontalAdvance(), tl.ascent()};
}

bool sameLine(const LineGlyphs& a, const LineGlyphs& b)
{
    // Widths and ascent must be exactly equal, while Qt compares positions and rectangles with a
    // small tolerance. Any difference makes digitFont give up the shortcut for the font.
    if (a.natural != b.natural || a.advance != b.advance || a.ascent != b.ascent || a.runs.size() != b.runs.size())
        return false;
    for (qsizetype i = 0; i < a.runs.size(); ++i) {
        const QGlyphRun& x = a.runs[i];
        const QGlyphRun& y = b.runs[i];
        if (x.glyphIndexes() != y.glyphIndexes() || x.positions() != y.positions() || x.rawFont() != y.rawFont()
            || x.flags() != y.flags() || x.boundingRect() != y.boundingRect())
            return false;
    }
    return true;
}

// The ten digits of one font laid out alone. Where the font sets a run of
// digits as its digits one after another, each moved on by the advances of
// those before it (no kerning, no contextual forms), a number's line is
// made from them without shaping it: a badge's label costs no layout.
struct DigitFont {
    bool additive = false;
    std::array<LineGlyphs, 10> digits;
};

bool isDigits(const QString& line)
{
    // Accepts the ASCII digits alone; signs, other scripts' digits and longer numbers go through
    // normal shaping.
    return !line.isEmpty() && line.size() <= 16
        && std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Needs a non-empty line of digits and a font whose digits each came out as one run with one
// glyph, since it reads the first of each without checking; digitFont tests this before calling.
LineGlyphs fromDigits(const DigitFont& font, const QString& line)
{
    const LineGlyphs& first = font.digits[size_t(line[0].unicode() - u'0')];
    LineGlyphs out;
    out.ascent = first.ascent;
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(line.size());
    positions.reserve(line.size());
    double width = 0;
    for (const QChar c : line) {
        const LineGlyphs& one = font.digits[size_t(c.unicode() - u'0')];
        const QGlyphRun& run = one.runs[0];
        indexes.append(run.glyphIndexes()[0]);
        // The advance so far is the pen position: with digits 10 wide, "123" puts its glyphs at 0,
        // 10 and 20 and ends with an advance of 30.
        positions.append(run.positions()[0] + QPointF(out.advance, 0));
        out.natural += one.natural;
        out.advance += one.advance;
        width += run.boundingRect().width();
    }
    QGlyphRun run = first.runs[0];
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    const QRectF box = run.boundingRect();
    // Origin and height come from the first digit's box, while the width is the sum of the digits'
    // own box widths.
    run.setBoundingRect(QRectF(box.x(), box.y(), width, box.height()));
    out.runs = {run};
    return out;
}

DigitFont digitFont(const QFont& font)
{
    DigitFont f;
    for (int d = 0; d < 10; ++d) {
        f.digits[size_t(d)] = layoutLine(QString(QChar(u'0' + d)), font);
        const LineGlyphs& one = f.digits[size_t(d)];
        // Returning early leaves additive false, so a font that splits a digit into several
        // glyphs, or takes digits from fonts of differing ascent, is always shaped normally.
        if (one.runs.size() != 1 || one.runs[0].glyphIndexes().size() != 1 || one.ascent != f.digits[0].ascent)
            return f;
    }
    // Every pair and a few longer runs, laid out, match what is made.
    QStringList probes;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            probes.append(QString(QChar(u'0' + a)) + QChar(u'0' + b));
    probes << QStringLiteral("1234567890") << QStringLiteral("9876543210") << QStringLiteral("1111111")
           << QStringLiteral("100000") << QStringLiteral("4747474");
    f.additive = std::all_of(probes.cbegin(), probes.cend(),
        [&](const QString& probe) { return sameLine(fromDigits(f, probe), layoutLine(probe, font)); });
    return f;
}

// The annotation font of one pixel size and weight, its line metrics and,
// once a number is laid out in it, its digits.
struct FontLines {
    QFont font;
    int ascent = 0;
    int descent = 0;
    int lineHeight = 1;
    double capHeight = 0;
    std::optional<DigitFont> digits;
};

thread_local QHash<quint64, FontLines> fontLines;

// More sizes and weights than this and the calling thread forgets them all,
// so as not to hold the font engines of every size a document names.
constexpr qsizetype keptFonts = 64;

// Returns a reference into the hash. Another call may insert or clear and so invalidate it, which
// is why laidOut fetches it once and passes it on.
FontLines& fontLinesOf(int pixelSize, bool bold)
{
    const int px = std::max(1, pixelSize);
    const quint64 key = (quint64(px) << 1) | quint64(bold);
    auto it = fontLines.find(key);
    if (it != fontLines.end())
        return *it;
    if (fontLines.size() >= keptFonts)
        fontLines.clear();
    FontLines f;
    f.font = defaultFont(px, bold);
    const QFontMetricsF fm(f.font);
    // Rounded up to whole pixels, so 14.2 becomes 15 and the tops of lines and baselines fall on
    // whole pixels.
    f.ascent = int(std::ceil(fm.ascent()));
    f.descent = int(std::ceil(fm.descent()));
    f.lineHeight = std::max(1, roundAway(fm.lineSpacing()));
    f.capHeight = fm.capHeight();
    return *fontLines.insert(key, std::move(f));
}

// The line of a number made from its digits, where its font allows it.
std::optional<LineGlyphs> digitLine(const QString& line, FontLines& font)
{
    if (!isDigits(line))
        return std::nullopt;
    // The test costs up to 115 layouts, ten digits and 105 probes, and runs when a font first
    // meets a number. Its result is kept even when negative, so it is not repeated.
    if (!font.digits)
        font.digits = digitFont(font.font);
    if (!font.digits->additive)
        return std::nullopt;
    return fromDigits(*font.digits, line);
}

TextGlyphs laidOut(const QString& text, int pixelSize, bool bold, const QRect& visible)
{
    FontLines& font = fontLinesOf(pixelSize, bold);
    TextGlyphs g;
    g.ascent = font.ascent;
    const int descent = font.descent;
    g.lineHeight = font.lineHeight;
    g.capHeight = font.capHeight;
    // Glyphs reach at most this far above or below their line.
    const int overhang = 2 * std::max(g.lineHeight, std::max(1, pixelSize));
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Widened to 64 bits before multiplying, so a very long text cannot overflow.
        const qint64 top = qint64(g.lineHeight) * i;
        if (!visible.isNull()
            && (top + g.ascent + descent + overhang < visible.top() || top - overhang > visible.bottom()))
            continue;
        QString line = parts[i];
        line.remove(QLatin1Char('\r'));
        if (line.isEmpty())
            continue;
        std::optional<LineGlyphs> digits = digitLine(line, font);
        const LineGlyphs laid = digits ? std::move(*digits) : layoutLine(line, font.font);
        g.width = std::max({g.width, laid.natural, laid.advance});
        const double shift = g.lineHeight * double(i) + g.ascent - laid.ascent;
        for (QGlyphRun run : laid.runs) {
            QList<QPointF> positions = run.positions();
            const QList<quint32> indexes = run.glyphIndexes();
            const QRawFont raw = run.rawFont();
            for (qsizetype k = 0; k < positions.size(); ++k) {
                positions[k] = QPointF(snap64(positions[k].x()), snap64(shift + positions[k].y()));
                const QRectF box = raw.boundingRect(indexes.value(k)).translated(positions[k]);
                // Glyphs without an outline, such as spaces, add nothing to the ink.
                if (!box.isEmpty())
                    g.ink |= box;
            }
            run.setPositions(positions);
            g.runs.append(run);
        }
    }
    // An empty text still has one part, so it is one line high and 0 wide; a trailing line break
    // adds a further line.
    g.size = QSize(int(std::ceil(g.width)), int(parts.size() - 1) * g.lineHeight + g.ascent + descent);
    return g;
}

} // namespace

TextMetrics textMetrics(const QString& text, int pixelSize, bool bold)
{
    // Clamped before the key is built, so sizes 0 and 1 share an entry.
    const int px = std::max(1, pixelSize);
    const LayoutKey key{text, px, bold};
    MetricsCache& cache = metricsCache;
    if (const auto it = cache.index.constFind(key); it != cache.index.constEnd()) {
        cache.order.splice(cache.order.begin(), cache.order, *it);
        return cache.order.front().second;
    }
    const TextMetrics m = static_cast<TextMetrics>(layoutTextGlyphs(text, px, bold));
    cache.order.emplace_front(key, m);
    cache.index.insert(key, cache.order.begin());
    if (cache.order.size() > 256) {
        cache.index.remove(cache.order.back().first);
        cache.order.pop_back();
    }
    return m;
}

void clearTextMetricsCache()
{
    metricsCache.order.clear();
    metricsCache.index.clear();
    recentLayouts.order.clear();
    recentLayouts.index.clear();
    advances.clear();
    // Ends the life of references from fontLinesOf, so none may be held across this call.
    fontLines.clear();
}

QRgb Item::inkColor() const
{
    // Colours of 90 percent brightness or more are swapped for dark grey: white is, while pure
    // yellow, at 225930, keeps its colour. The result is always opaque.
    return luma(style.color) >= 229500 ? 0xFF212121 : (style.color | 0xFF000000u);
}

QRgb Item::effectiveTextStrokeColor() const
{
    // Zero stands for no colour chosen. Opaque black is 0xFF000000, not zero, so it can still be
    // picked.
    return style.textStrokeColor != 0 ? (style.textStrokeColor | 0xFF000000u) : contrastColor(style.color);
}

int Item::effectiveTextStroke() const
{
    return kind == Kind::Text && !style.boxed ? std::clamp(style.textStroke, 0, 16) : 0;
}

QRgb contrastColor(QRgb color)
{
    // Pure red, at 76245, gets white; pure yellow, at 225930, gets dark grey.
    return luma(color) < 178500 ? 0xFFFFFFFF : 0xFF212121;
}

TextBoxLayout textBoxLayout(const Item& item)
{
    TextBoxLayout box;
    if (item.points.isEmpty())
        return box;
    const int px = std::max(1, item.style.fontPx);
    const TextMetrics m = textMetrics(item.text, px, item.style.bold);
    // Rounds down, also for negative positions, so the text starts on a whole pixel: -0.5 becomes
    // -1.
    const QPoint origin(int(std::floor(item.points[0].x())), int(std::floor(item.points[0].y())));
    box.textRect = box.boxRect = QRect(origin, m.size);
    if (item.style.boxed) {
        // The box grows outwards and the text stays where it is; size 20 gives a padding of 6 and
        // a radius of 5.
        const int pad = roundAway(0.3 * px);
        box.boxRect = box.textRect.adjusted(-pad, -pad, pad, pad);
        box.radius = 0.25 * px;
    }
    box.ink = m.ink.translated(origin);
    const int s = item.effectiveTextStroke();
    if (item.kind == Kind::Text && !item.style.boxed && s > 0 && !box.ink.isEmpty())
        box.ink.adjust(-s, -s, s, s);
    return box;
}

BadgeLayout badgeLayout(const Item& item, int value, double dpr, NumberFormat format)
{
    BadgeLayout b;
    if (item.points.isEmpty())
        return b;
    const int px = std::max(1, item.style.fontPx);
    int h = roundAway(1.5 * px);
    // Height and width are kept odd because the centre lies in the middle of a pixel. At size 20
    // the height of 30 becomes 31, and around 100.5 the badge runs from 85 to 116, both whole
    // pixels.
    if (h % 2 == 0)
        ++h;
    b.text = badgeText(value, format);
    const TextMetrics m = textMetrics(b.text, px, item.style.bold);
    int w = h;
    if (b.text.size() > 1) {
        // Longer labels widen the badge: height 31 and a text 22 wide give 18.6 + 22, rounded up
        // to 41.
        w = std::max(h, int(std::ceil(0.6 * h + m.width)));
        if (w % 2 == 0)
            ++w;
    }
    const QPointF c(std::floor(item.points[0].x()) + 0.5, std::floor(item.points[0].y()) + 0.5);
    b.badge = QRectF(c.x() - w / 2.0, c.y() - h / 2.0, w, h);
    // Centres the capital height rather than the whole line: with the centre at 100.5 and capitals
    // 14 high, the baseline is 108.
    const int baseline = int(std::floor(c.y() + m.capHeight / 2 + 0.5));
    b.textOrigin = QPoint(int(std::floor(c.x() - m.width / 2 + 0.5)), baseline - m.ascent);
    b.textInk = m.ink.translated(b.textOrigin);
    if (format == NumberFormat::Circled)
        b.ringWidth = std::max(roundAway(px / 9.0), 2);
    else if (luma(item.style.color) >= 229500)
        b.outlineWidth = std::max(1, roundAway(dpr));
    const TextMetrics n = textMetrics(item.text, px, false);
    const int gap = std::max(3, roundAway(0.35 * px));
    // The note shares the badge's baseline, though its own ascent may differ.
    b.noteOrigin = QPoint(int(std::ceil(b.badge.right())) + gap, baseline - n.ascent);
    if (item.points.size() >= 2) {
        const double dx = item.points[1].x() - c.x();
        const double dy = item.points[1].y() - c.y();
        // An arrow leaving to the right at less than about 35 degrees would cross the note, so the
        // note moves above the badge if the arrow points level or down, and below it otherwise.
        // With dx 100, a dy of 50 moves it and a dy of 80 does not.
        if (dx > w / 2.0 && 0.7 * dx > std::abs(dy)) {
            const int x = int(std::floor(b.badge.left()));
            const int y = dy >= 0 ? int(std::floor(b.badge.top())) - gap - n.size.height()
                                  : int(std::ceil(b.badge.bottom())) + gap;
            b.noteOrigin = QPoint(x, y);
        }
    }
    if (!item.text.trimmed().isEmpty()) {
        b.noteRect = QRect(b.noteOrigin, n.size);
        b.noteInk = n.ink.translated(b.noteOrigin);
    }
    return b;
}

std::optional<Item> numberArrow(const Item& item, const QRectF& badge)
{
    if (item.points.size() < 2 || badge.isEmpty() || badge.contains(item.points[1]))
        return std::nullopt;
    const QPointF c = badge.center();
    const QPointF t = item.points[1];
    const QPointF v = t - c;
    const double a = std::hypot(v.x(), v.y());
    if (a < 1)
        return std::nullopt;
    const double hh = badge.height() / 2, hw = badge.width() / 2;
    // This is one over the distance from the centre to the edge of the ellipse inside the badge,
    // along the arrow's direction. A round badge 31 across gives 1 / 15.5.
    const double k = std::sqrt((v.y() / a) * (v.y() / a) / (hh * hh) + (v.x() / a) * (v.x() / a) / (hw * hw));
    const int width = std::clamp(roundAway(0.22 * item.style.fontPx), 2, 16);
    // Leaves out arrows with less than twice their width visible: at size 20 the width is 4, so a
    // round badge 31 across needs a target at least 23.5 from its centre.
    if (a < 2 * width + 1 / k)
        return std::nullopt;
    Item arrow;
    arrow.kind = Kind::Arrow;
    // Starts one pixel inside the edge so that no gap shows between badge and arrow.
    arrow.points = {c + (v / a) * std::max(1 / k - 1, 0.0), t};
    arrow.style.color = item.style.color;
    arrow.style.width = width;
    return arrow;
}

QHash<std::uint32_t, int> numberValues(const Document& document)
{
    QList<const Item*> numbers;
    for (const Item& item : document.items) {
        if (item.kind == Kind::Number)
            numbers.append(&item);
    }
    // Groups the numbers by series and orders them by seq; the stable sort leaves equal ones in
    // document order.
    std::stable_sort(numbers.begin(), numbers.end(),
        [](const Item* a, const Item* b) { return a->series != b->series ? a->series < b->series : a->seq < b->seq; });
    QHash<std::uint32_t, int> values;
    int running = 1;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const Item* item = numbers[i];
        if (i == 0 || item->series != numbers[i - 1]->series) {
            // Used when the document has no entry for the series.
            running = 1;
            for (const Series& s : document.series) {
                if (s.id == item->series) {
                    running = s.start;
                    break;
                }
            }
        }
        // A pinned number replaces the running value, and the numbers after it in the series
        // continue from there.
        if (item->pinned)
            running = *item->pinned;
        values.insert(item->id, running);
        running = nextBadgeValue(running);
    }
    return values;
}

} // namespace qx::capture::annot
