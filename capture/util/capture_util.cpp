/*
 * Supplies the independent helpers of a capture: colour texts, countdowns, cursor drawing, zoom
 * steps, change detection, text joining, file names and the frame of a pinned picture. The groups
 * share no changing state; drawCursorImage, joinWrappedLine and pinShadow write into the object
 * they are given. changedRegion marks differing pixels, narrows them to a rectangle with repeated
 * calls of longestSpan, and trims its edges with QuietTest. Both line mergers clean the text
 * through simplifiedLines, ask continuesLine whether two lines belong together, and join them with
 * joinWrappedLine.
 */
#include "capture/util/capture_util.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx::capture {

// ---- colour texts ----

ColorFormat colorFormatFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == u"rgb")
        return ColorFormat::Rgb;
    if (n == u"hsl")
        return ColorFormat::Hsl;
    if (n == u"hexbare")
        return ColorFormat::HexBare;
    // An unknown or empty name falls back to the same format that colorFormatName uses for values
    // it does not list.
    return ColorFormat::Hex;
}

QString colorFormatName(ColorFormat format)
{
    switch (format) {
    case ColorFormat::HexBare:
        return QStringLiteral("hexbare");
    case ColorFormat::Rgb:
        return QStringLiteral("rgb");
    case ColorFormat::Hsl:
        return QStringLiteral("hsl");
    default:
        return QStringLiteral("hex");
    }
}

ColorFormat nextColorFormat(ColorFormat format)
{
    switch (format) {
    case ColorFormat::Hex:
        return ColorFormat::HexBare;
    case ColorFormat::HexBare:
        return ColorFormat::Rgb;
    case ColorFormat::Rgb:
        return ColorFormat::Hsl;
    // Closes the cycle: Hsl, like any value not listed, leads back to Hex.
    default:
        return ColorFormat::Hex;
    }
}

QString hexColorText(QRgb color)
{
    // Each channel is padded to two digits and alpha is left out: 10, 200, 0 gives #0AC800.
    return QStringLiteral("#%1%2%3")
        .arg(qRed(color), 2, 16, QLatin1Char('0'))
        .arg(qGreen(color), 2, 16, QLatin1Char('0'))
        .arg(qBlue(color), 2, 16, QLatin1Char('0'))
        .toUpper();
}

namespace {

QString hslText(QRgb color)
{
    const double r = qRed(color) / 255.0;
    const double g = qGreen(color) / 255.0;
    const double b = qBlue(color) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double c = max - min;
    const double l = (max + min) / 2;
    double h = 0;
    double s = 0;
    // A grey has no spread between its channels, so hue and saturation stay 0 and the divisions by
    // c are skipped.
    if (c > 0) {
        // The largest channel picks the third of the colour circle, and h counts in sixths until
        // it is multiplied by 60. With red largest and blue above green it is negative, hence the
        // 360 added below. For 255, 0, 128 it is about -30, giving hsl(330, 100%, 50%).
        if (max == r)
            h = std::fmod((g - b) / c, 6);
        else if (max == g)
            h = (b - r) / c + 2;
        else
            h = (r - g) / c + 4;
        h *= 60;
        // The divisor cannot be 0 here: with a spread above 0, the lightness lies strictly between
        // 0 and 1.
        s = c / (1 - std::abs(2 * l - 1));
        if (h < 0)
            h += 360;
    }
    // Rounding can lift 359.6 to 360, which is written as 0.
    long hue = std::lround(h);
    if (hue >= 360)
        hue -= 360;
    return QStringLiteral("hsl(%1, %2%, %3%)").arg(hue).arg(std::lround(s * 100)).arg(std::lround(l * 100));
}

} // namespace

QString colorText(QRgb color, ColorFormat format)
{
    switch (format) {
    case ColorFormat::HexBare:
        return hexColorText(color).mid(1);
    case ColorFormat::Rgb:
        return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(color)).arg(qGreen(color)).arg(qBlue(color));
    case ColorFormat::Hsl:
        return hslText(color);
    default:
        return hexColorText(color);
    }
}

// ---- delay and countdown ----

int snapDelay(int seconds)
{
    if (seconds < 1)
        return 5;
    // Picks the nearest of 3, 5 and 10. The strict comparison gives a tie to the shorter delay, so
    // 4 becomes 3, while 7 becomes 5 and 8 becomes 10.
    int best = 3;
    for (const int step : {5, 10}) {
        if (std::abs(seconds - step) < std::abs(seconds - best))
            best = step;
    }
    return best;
}

std::int64_t countdownRemainingMs(std::int64_t elapsedMs, int seconds)
{
    const std::int64_t remaining = std::int64_t(seconds) * 1000 - elapsedMs;
    return remaining < 1 ? 0 : remaining;
}

int countdownSecondsLeft(std::int64_t elapsedMs, int seconds)
{
    // Rounds up, so the number drops when a full second has passed and reaches 0 just at the end.
    // Of 3 seconds, 1 ms elapsed still shows 3, 2000 ms shows 1 and 3000 ms shows 0.
    return int((countdownRemainingMs(elapsedMs, seconds) + 999) / 1000);
}

// ---- cursor in the picture ----

bool drawCursorImage(QImage& picture, const QPoint& at, const QImage& cursor, const QPoint& hotSpot)
{
    if (picture.isNull() || cursor.isNull())
        return false;
    // Shifts the image so that its hot spot lands on the given point.
    const QRect placed(at - hotSpot, cursor.size());
    const QRect clip = placed.intersected(picture.rect());
    if (clip.isEmpty())
        return false;
    // Converts the caller's picture in place, and one in another format loses its alpha channel.
    // The loop below also depends on 32-bit pixels.
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture.convertTo(QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(placed.topLeft(), cursor);
    // Painting ends before the loop writes to the pixels directly.
    painter.end();
    // Makes the whole visible cursor rectangle opaque, including pixels the cursor left
    // transparent; the stored colour values stay as they are.
    if (picture.format() == QImage::Format_ARGB32_Premultiplied) {
        for (int y = clip.top(); y <= clip.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = clip.left(); x <= clip.right(); ++x)
                row[x] |= 0xFF000000u;
        }
    }
    return true;
}

// ---- zoom ----

const QList<double>& zoomTable()
{
    static const QList<double> table = [] {
        QList<double> t;
        // Counts in whole percent, so no rounding error builds up. The steps are 5 up to 60, 10 up
        // to 300, 20 up to 600 and 50 up to 800.
        for (int percent = 10; percent <= 800;) {
            t.append(percent / 100.0);
            percent += percent < 60 ? 5 : percent < 300 ? 10 : percent < 600 ? 20 : 50;
        }
        return t;
    }();
    return table;
}

double stepZoom(double zoom, int notches, double maximum, double extraMinimum)
{
    constexpr double eps = 1e-6;
    const QList<double>& table = zoomTable();
    // A zoom between two entries moves to the next entry, such as 0.97 to 1.0. The small tolerance
    // keeps an entry from being found as its own successor. A step that would pass the maximum
    // leaves the zoom where it is.
    for (; notches > 0; --notches) {
        const auto next = std::find_if(table.begin(), table.end(), [&](double z) { return z > zoom + eps; });
        if (next == table.end() || *next > maximum + eps)
            return zoom;
        zoom = *next;
    }
    for (; notches < 0; ++notches) {
        const auto prev = std::find_if(table.rbegin(), table.rend(), [&](double z) { return z < zoom - eps; });
        // Below the smallest entry one more stop is possible, the extra minimum, if it is positive
        // and smaller than the present zoom. Remaining notches are dropped.
        if (prev == table.rend())
            return extraMinimum > 0 && extraMinimum < zoom - eps ? extraMinimum : zoom;
        zoom = *prev;
    }
    return zoom;
}

double maxZoom(const QSize& picture, std::int64_t pixelBudget)
{
    const double pixels = std::max<double>(1, double(picture.width()) * picture.height());
    // The pixel count grows with the square of the zoom, hence the root: 4000 by 2000 with a
    // budget of 32 million pixels gives 2. An empty picture counts as one pixel, which avoids a
    // division by 0.
    return std::clamp(std::sqrt(double(pixelBudget) / pixels), 1.0, 8.0);
}

double stepOpacity(double opacity, int notches)
{
    // Works in whole tenths, so repeated steps do not drift, and stops at 0.1 and 1.0.
    return std::clamp<long>(std::lround(opacity * 10) + notches, 1, 10) / 10.0;
}

// ---- change detection ----

namespace {

// One channel beyond the tolerance is enough, a difference equal to it is not, and alpha is
// ignored.
bool differs(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance
        || std::abs(qBlue(a) - qBlue(b)) > tolerance;
}

// A line is quiet unless more than 3 % of it changed significantly: brighter
// in some channel, or darker by more than 48 (a faint shadow is quiet).
class QuietTest {
public:
    // Keeps references, so both images must outlive the test. They must have 32-bit pixels, and
    // the coordinates passed later are not checked.
    QuietTest(const QImage& first, const QImage& second, int tolerance)
        : first_(first)
        , second_(second)
        , tolerance_(tolerance)
    {
    }

    bool column(int x, int y0, int y1) const
    {
        int significant = 0;
        for (int y = y0; y <= y1; ++y)
            significant += isSignificant(pixel(first_, x, y), pixel(second_, x, y));
        // The integer division allows nothing on short lines: up to 33 pixels, one significant
        // change ends the quiet, while 200 pixels allow 6.
        return significant <= 3 * (y1 - y0 + 1) / 100;
    }

    bool row(int y, int x0, int x1) const
    {
        const auto* a = reinterpret_cast<const QRgb*>(first_.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(second_.constScanLine(y));
        int significant = 0;
        for (int x = x0; x <= x1; ++x)
            significant += isSignificant(a[x], b[x]);
        return significant <= 3 * (x1 - x0 + 1) / 100;
    }

private:
    static QRgb pixel(const QImage& image, int x, int y)
    {
        return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    }

    bool isSignificant(QRgb a, QRgb b) const
    {
        if (!differs(a, b, tolerance_))
            return false;
        // The differences are first minus second, so the order of the images matters. A channel
        // brighter in the first counts at once; a pixel that is nowhere brighter there needs a
        // channel more than 48 below the second.
        const int dr = qRed(a) - qRed(b);
        const int dg = qGreen(a) - qGreen(b);
        const int db = qBlue(a) - qBlue(b);
        return dr > 0 || dg > 0 || db > 0 || std::min({dr, dg, db}) < -48;
    }

    const QImage& first_;
    const QImage& second_;
    int tolerance_;
};

} // namespace

std::pair<int, int> longestSpan(const QList<int>& counts, double threshold, int gap)
{
    std::pair<int, int> best(-1, -1);
    int runStart = -1;
    int previous = -1;
    for (int i = 0; i < counts.size(); ++i) {
        // Zero entries are skipped even at a threshold of 0, so a run starts and ends on real
        // counts.
        if (counts[i] == 0 || counts[i] < threshold)
            continue;
        // Weak entries inside a run are bridged as long as strong ones are at most `gap` apart.
        // With counts 5, 0, 5, 0, 0, 0, 5, a threshold of 1 and a gap of 2, the answer is 0 to 2.
        if (runStart < 0 || i - previous > gap)
            runStart = i;
        previous = i;
        // Strictly longer, so the first of equally long runs is kept.
        if (best.first < 0 || i - runStart > best.second - best.first)
            best = {runStart, i};
    }
    return best;
}

QRect changedRegion(const QImage& first, const QImage& second, const QRect& area, int tolerance, double share)
{
    // The pixels are read as 32-bit values below, so other formats, like differing sizes, give an
    // empty rectangle.
    if (first.size() != second.size() || first.format() != QImage::Format_RGB32
        || second.format() != QImage::Format_RGB32)
        return {};
    const QRect clipped = area.intersected(first.rect());
    if (clipped.isEmpty())
        return {};
    const int w = clipped.width();
    const int h = clipped.height();
    // One byte a pixel marks the changes inside the clipped area.
    std::vector<std::uint8_t> marks(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(first.constScanLine(clipped.top() + y)) + clipped.left();
        const auto* b = reinterpret_cast<const QRgb*>(second.constScanLine(clipped.top() + y)) + clipped.left();
        std::uint8_t* m = marks.data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x)
            m[x] = differs(a[x], b[x], tolerance);
    }
    // Counts the marked pixels of each column between two rows, both included.
    const auto columnCounts = [&](int y0, int y1) {
        QList<int> counts(w, 0);
        for (int y = y0; y <= y1; ++y) {
            const std::uint8_t* m = marks.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x)
                counts[x] += m[x];
        }
        return counts;
    };
    const QList<int> columns = columnCounts(0, h - 1);
    const int peak = *std::max_element(columns.begin(), columns.end());
    if (peak <= 15)
        return {};
    // The threshold is a share of the fullest column. While the share is at most 1 that column
    // passes, so this span is not empty and needs no test.
    auto [x0, x1] = longestSpan(columns, peak * share, 32);
    QList<int> rows(h, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* m = marks.data() + std::size_t(y) * w;
        rows[y] = int(std::count(m + x0, m + x1 + 1, std::uint8_t(1)));
    }
    // Rows are counted within the columns found, and a row must have changed over the given share
    // of their width.
    const auto [y0, y1] = longestSpan(rows, (x1 - x0 + 1) * share, 32);
    if (y0 < 0)
        return {};
    // The first column pass also counted changes above and below the region. Counting again within
    // the rows found removes their influence.
    std::tie(x0, x1) = longestSpan(columnCounts(y0, y1), (y1 - y0 + 1) * share, 32);
    if (x0 < 0)
        return {};

    const QuietTest quiet(first, second, tolerance);
    const int ox = clipped.left();
    const int oy = clipped.top();
    int top = y0;
    int bottom = y1;
    // Trims quiet lines from the outside, left, right, top, then bottom. Each loop measures along
    // what the earlier ones left, and at least one column and one row remain.
    while (x0 < x1 && quiet.column(ox + x0, oy + top, oy + bottom))
        ++x0;
    while (x0 < x1 && quiet.column(ox + x1, oy + top, oy + bottom))
        --x1;
    while (top < bottom && quiet.row(oy + top, ox + x0, ox + x1))
        ++top;
    while (top < bottom && quiet.row(oy + bottom, ox + x0, ox + x1))
        --bottom;
    return QRect(ox + x0, oy + top, x1 - x0 + 1, bottom - top + 1);
}

// ---- text ----

bool isWideChar(char16_t u)
{
    // Works on single UTF-16 units. The halves of a surrogate pair are in none of these ranges, so
    // displayWidth counts 1 for each and 2 for the pair.
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
        || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
        || (u >= 0xFFE0 && u <= 0xFFE6);
}

int displayWidth(const QString& text)
{
    int width = 0;
    for (const QChar c : text)
        width += isWideChar(c.unicode()) ? 2 : 1;
    return width;
}

bool continuesLine(const QString& line, const QString& next)
{
    static const QString sentenceEnds = QStringLiteral(".!?:;\u3002\uFF01\uFF1F\uFF1A\uFF1B\u2026");
    static const QString listMarks = QStringLiteral("-*\u2022\u00B7\u25CF\u25CB\u25A0\u25AA\u2013\u2014");
    if (line.isEmpty() || next.isEmpty())
        return false;
    // A line that ends a sentence or introduces something keeps its break.
    if (sentenceEnds.contains(line.back()))
        return false;
    if (listMarks.contains(next.front()))
        return false;
    // One to three digits before a dot, a bracket or an ideographic comma mark a numbered item:
    // "12) x" starts a new line, "2024. x" does not. Digits with nothing after them do not count
    // as an item.
    int digits = 0;
    while (digits < next.size() && next[digits].isDigit())
        ++digits;
    if (digits >= 1 && digits <= 3 && digits < next.size()) {
        const QChar after = next[digits];
        if (after == u'.' || after == u')' || after == QChar(0x3001))
            return false;
    }
    return true;
}

void joinWrappedLine(QString& paragraph, const QString& next)
{
    if (paragraph.size() >= 2 && paragraph.back() == u'-' && paragraph[paragraph.size() - 2].isLetter()
        && !next.isEmpty() && next.front().isLower()) {
        // Undoes hyphenation: "exam-" and "ple" become "example". Before a capital the hyphen
        // stays and a space follows it.
        paragraph.chop(1);
    } else if (paragraph.isEmpty() || next.isEmpty() || !isWideChar(paragraph.back().unicode())
        || !isWideChar(next.front().unicode())) {
        // No space goes between two wide characters; with an empty side or a narrow character on
        // either side, one is added.
        paragraph += u' ';
    }
    paragraph += next;
}

namespace {

QStringList simplifiedLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Also removes a carriage return at the end, and turns a line of blanks into an empty one,
    // which the callers test for.
    for (QString& line : lines)
        line = line.simplified();
    return lines;
}

} // namespace

QString mergeLines(const QString& text)
{
    QString result;
    QString previous;
    bool pendingBreak = false;
    for (const QString& line : simplifiedLines(text)) {
        // Blank lines in a row count as one paragraph break, and those at the start or end add
        // nothing. "a b", "c", two blank lines and "d" give "a b c", one blank line and "d".
        if (line.isEmpty()) {
            if (!result.isEmpty())
                pendingBreak = true;
            previous.clear();
            continue;
        }
        if (result.isEmpty()) {
            result = line;
        } else if (pendingBreak) {
            result += QStringLiteral("\n\n") + line;
            pendingBreak = false;
        } else if (previous.isEmpty() || !continuesLine(previous, line)) {
            result += u'\n' + line;
        } else {
            joinWrappedLine(result, line);
        }
        // The next decision looks at the source line, not at the joined paragraph.
        previous = line;
    }
    return result;
}

QString mergeLinesLimited(const QString& text, int limit)
{
    const QStringList lines = simplifiedLines(text);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, displayWidth(line));
    // A line of at least four fifths of the widest width, and no less than 24, counts as wrapped
    // and may be joined with the next. With a widest line of 60 the limit is 48.
    const int longLine = std::max(24, 4 * widest / 5);
    QString result;
    bool join = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty()) {
            // Blank lines are dropped here: the text after one starts on a new line, without an
            // empty line between.
            join = false;
            continue;
        }
        if (result.isEmpty())
            result = line;
        else if (join)
            joinWrappedLine(result, line);
        else
            result += u'\n' + line;
        // Decided one line ahead, since joining depends on the line just added as well as the one
        // to come.
        join = displayWidth(line) >= longLine && i + 1 < lines.size() && !lines[i + 1].isEmpty()
            && continuesLine(line, lines[i + 1]);
    }
    // Trimmed after the cut, so a cut beside a space leaves none at the end.
    return result.left(limit).trimmed();
}

QString shortTitle(const QString& text, int n)
{
    return text.simplified().left(n);
}

double upscaleFor(const QSize& picture, double devicePixelRatio, int targetWidth)
{
    if (picture.isEmpty() || devicePixelRatio >= 1.5)
        return 1.0;
    // Enlarges at most twice, and a gain below a quarter is not used: for a target of 1600, a
    // width of 1000 gives 1.6 and one of 1400 gives 1.
    const double f = std::min(double(targetWidth) / picture.width(), 2.0);
    return f >= 1.25 ? f : 1.0;
}

// ---- file name ----

QString defaultFileName(const QDateTime& time, const std::function<bool(const QString&)>& taken)
{
    const QString base = QStringLiteral("Quillet_") + time.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString name = base + QStringLiteral(".png");
    if (!taken)
        return name;
    for (int counter = 1; taken(name); ++counter) {
        // When the plain name and the numbers 1 to 9999 are all taken, the answer is empty, and
        // the caller has to handle that.
        if (counter > 9999)
            return {};
        name = base + QStringLiteral("_%1.png").arg(counter);
    }
    return name;
}

// ---- pinned picture frame ----

PinFrame pinFrameSizes(double scale, bool framed)
{
    if (!framed)
        return {};
    if (scale <= 0)
        scale = 1;
    // At a scale of 1.5 the border is 2 and the shadow 12; the minimums keep both visible at small
    // scales.
    return {std::max(1, int(std::lround(scale))), std::max(2, int(std::lround(8 * scale)))};
}

QRect pinOuterRect(const QRect& picture, const PinFrame& frame)
{
    const int grow = frame.border + frame.shadow;
    return picture.adjusted(-grow, -grow, grow, grow);
}

void pinShadow(const PinFrame& frame, QImage& window)
{
    const int s = frame.shadow;
    const int w = window.width();
    const int h = window.height();
    // The shadow must leave an inner part free; the jump over the middle below relies on this to
    // move forward.
    if (s <= 0 || 2 * s >= w || 2 * s >= h)
        return;
    const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    // Rises smoothly from 0 to 1 over the first 2s pixels and falls again over the last 2s, so it
    // is near one half at the shadow's inner edge.
    const auto ramp = [&](int i, int n) {
        return smooth(std::clamp((i + 0.5) / (2.0 * s), 0.0, 1.0))
            - smooth(std::clamp((2.0 * s + i - n + 0.5) / (2.0 * s), 0.0, 1.0));
    };
    std::vector<double> columnRamp(w);
    for (int x = 0; x < w; ++x)
        columnRamp[x] = ramp(x, w);
    for (int y = 0; y < h; ++y) {
        const double a = 116 * ramp(y, h);
        auto* row = reinterpret_cast<QRgb*>(window.scanLine(y));
        // Rows in the top and bottom band are written whole, the others just at their two ends.
        // Pixels there are replaced, not blended, and the middle is left untouched.
        const bool wholeRow = y < s || y >= h - s;
        for (int x = 0; x < w; ++x) {
            if (!wholeRow && x == s)
                x = w - s;
            row[x] = qRgba(0, 0, 0, int(std::lround(a * columnRamp[x])));
        }
    }
}

bool pinClickThrough(bool enabled, bool ctrlHeld, bool pointerInside, bool forcedReachable)
{
    // Holding Ctrl over the picture makes it reachable for the moment, and forcedReachable
    // overrides the setting altogether.
    return enabled && !forcedReachable && !(ctrlHeld && pointerInside);
}

} // namespace qx::capture
