/*
 * Finds where a new pin goes, reads what it shows from the clipboard or a file, and draws plain
 * text as a picture. A place from cursorPlace() can be shifted by cascadePlace() and then anchors
 * centeredPicture(). readClipboardPicture() tries encoded pictures first, then copied files
 * through initialPinSize(), and last plain text, which it returns as text; textPicture() draws
 * such text and also reports where its characters lie. The functions share no state beyond the
 * limits at the top.
 */
#include "capture/shell/picture_utilities.h"

#include "capture/settings/clipboard_pictures.h"
#include "capture/settings/outside_file.h"

#include "qx/platform/clipboard.h"
#include "qx/platform/screen.h"
#include "qx/platform/synthetic_input.h"

#include <QBuffer>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace qx::captureplugin {

namespace {

constexpr qint64 originLimit = 128;
constexpr qsizetype textLimit = 262144;
constexpr qsizetype fileNameLimit = 32767;
// In pixels: a larger picture is decoded reduced for its first pin, see initialPinBound().
constexpr qint64 directDecodeLimit = 60000000;
constexpr qsizetype textPictureChars = 2000;
constexpr qsizetype textPictureLines = 50;

// value * numerator / denominator, rounded to the nearest whole number for values that are not
// negative. The product is taken in 64 bits so it cannot overflow an int.
int mulDiv(int value, int numerator, int denominator)
{
    return int((qint64(value) * numerator + denominator / 2) / denominator);
}

// RGB32 when no pixel is transparent, else premultiplied ARGB32.
QImage opaqueWhenPossible(const QImage& picture)
{
    if (picture.isNull())
        return picture;
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB32);
    // Converted first so that each row can be read as QRgb whatever the source format; one pixel
    // with alpha below 255 settles the answer.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) != 255)
                return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    return picture.convertToFormat(QImage::Format_RGB32);
}

// Asks the reader for the size without decoding the pixels. An invalid size means that the format
// is unknown or does not tell.
QSize pictureSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    return size.isValid() && size.width() >= 0 && size.height() >= 0 ? size : QSize();
}

// Cutting a text at a fixed length can split a surrogate pair; the half left at the end is
// removed.
QString withoutLoneHighSurrogate(QString text)
{
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

} // namespace

// Each early return leaves `valid` unset, so a caller must check it: point and work area may
// already be filled in by then.
CursorPlace cursorPlace()
{
    namespace ps = platform::screen;
    CursorPlace place;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return place;
    // Desktop pixels, as pins are placed: under QT_SCALE_FACTOR Qt's cursor and screens are logical.
    const std::optional<platform::PointerState> pointer = platform::queryPointer();
    const std::vector<ps::Monitor> monitors = ps::monitors();
    const int index
        = pointer ? ps::monitorAt(monitors, pointer->position.x, pointer->position.y, ps::Fallback::Nearest) : -1;
    if (index < 0)
        return place;
    place.point = QPoint(pointer->position.x, pointer->position.y);
    const ps::Rect& area = monitors[std::size_t(index)].workArea;
    place.workArea = QRect(area.x, area.y, area.width, area.height);
    // The scale comes from Qt's screen under the pointer, the one the pin will draw on.
    const QPoint logical = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(logical);
    if (!screen) {
        // The pointer can lie in a gap between screens. The distance on an axis is 0 within the
        // screen's span: for a screen from 0 to 1919, x = 2000 is 81 away. Squares are compared in
        // 64 bits.
        qint64 nearest = std::numeric_limits<qint64>::max();
        for (QScreen* candidate : QGuiApplication::screens()) {
            const QRect g = candidate->geometry();
            const qint64 dx = std::max({g.left() - logical.x(), 0, logical.x() - g.right()});
            const qint64 dy = std::max({g.top() - logical.y(), 0, logical.y() - g.bottom()});
            if (dx * dx + dy * dy < nearest) {
                nearest = dx * dx + dy * dy;
                screen = candidate;
            }
        }
    }
    if (!screen)
        return place;
    // Logical DPI times the pixel ratio: 96 at a ratio of 1.5 gives 144.
    place.dpi = std::max(1, int(std::lround(screen->logicalDotsPerInchX() * screen->devicePixelRatio())));
    place.valid = true;
    return place;
}

// Shifts the point so that successive pins do not cover each other. A step is 32 pixels at 96 DPI,
// 48 at 144.
CursorPlace cascadePlace(CursorPlace place, int steps)
{
    const QRect area = place.workArea;
    if (steps <= 0 || area.isEmpty())
        return place;
    const int step = mulDiv(32, std::max(place.dpi, 96), 96);
    QPoint& p = place.point;
    // Moves toward the farther edge. In an area from 0 to 1919, x = 1500 has 419 pixels to its
    // right, so two steps of 48 go left to 1404. The side is chosen once, before the move, so all
    // steps go the same way.
    p.rx() += steps * (area.right() - p.x() < p.x() - area.left() ? -step : step);
    p.ry() += steps * (area.bottom() - p.y() < p.y() - area.top() ? -step : step);
    // Many steps end at the edge. The area is not empty here, which clamp needs for its lower
    // bound not to exceed the upper.
    p.rx() = std::clamp(p.x(), area.left(), area.right());
    p.ry() = std::clamp(p.y(), area.top(), area.bottom());
    return place;
}

PlacedPicture centeredPicture(QImage picture, const CursorPlace& place)
{
    if (picture.isNull() || place.workArea.isEmpty())
        return {};
    picture = opaqueWhenPossible(picture);
    if (picture.isNull())
        return {};
    // Worked out before the picture is moved into the result, as its size is gone afterwards.
    const QPoint topLeft(place.point.x() - picture.width() / 2, place.point.y() - picture.height() / 2);
    return {std::move(picture), topLeft, place.point};
}

// Blocks the calling thread, asking every 5 ms. The result tells whether it slept at all, not
// whether the time ran out.
bool waitWhile(const std::function<bool()>& busy, int milliseconds)
{
    const auto start = std::chrono::steady_clock::now();
    bool slept = false;
    while (busy() && std::chrono::steady_clock::now() < start + std::chrono::milliseconds(milliseconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        slept = true;
    }
    return slept;
}

// Sorts the clipboard into one kind. The order of the checks is the order of preference, and the
// first that succeeds decides.
ClipboardPicture readClipboardPicture(const QString& ownOrigin, std::uint32_t ownSequence)
{
    // The origin format is asked for first; the code below relies on it being formats.front() and
    // on the pictures starting at index 1.
    QStringList names{QLatin1String(imageOriginFormat)};
    for (const char* name : clipboard::pictureFormats)
        names.append(QLatin1String(name));
    const std::optional<platform::ClipboardSnapshot> snapshot
        = platform::readClipboard(names, clipboard::maxBlockBytes);
    ClipboardPicture result;
    if (!snapshot) {
        result.kind = ClipboardPicture::Busy;
        return result;
    }
    result.sequence = snapshot->sequence;

    const QByteArray& originBytes = snapshot->formats.front().bytes;
    // The origin ends at its first NUL, if it has one; a block above the limit counts as no
    // origin.
    const QByteArray origin = originBytes.size() <= originLimit
        ? originBytes.left(originBytes.indexOf('\0') < 0 ? originBytes.size() : originBytes.indexOf('\0'))
        : QByteArray();
    if (!ownOrigin.isEmpty()) {
        // Sequence 0 never counts as a match, so two unset numbers do not make a foreign copy look
        // like our own.
        const bool own = (result.sequence != 0 && result.sequence == ownSequence) || origin == ownOrigin.toUtf8();
        if (own) {
            result.kind = ClipboardPicture::OwnCopy;
            return result;
        }
    }

    bool hasPictureFormat = false;
    qint64 kept = 0;
    QList<QByteArray> encoded;
    for (qsizetype i = 1; i < snapshot->formats.size(); ++i) {
        const platform::ClipboardFormat& format = snapshot->formats[i];
        // Noted even when the format came without bytes, so that a picture that was offered but
        // could not be had ends as Unreadable and not as Nothing.
        hasPictureFormat |= format.offered;
        // The limit holds for all blocks together. One that would pass it is skipped, and a
        // smaller one after it may still fit.
        if (!format.bytes.isEmpty() && kept + format.bytes.size() <= clipboard::maxBlockBytes) {
            kept += format.bytes.size();
            encoded.append(format.bytes);
        }
    }
    // The first block that decodes wins, in the order of pictureFormats.
    for (const QByteArray& bytes : encoded) {
        if (QImage picture = clipboard::decodePicture(bytes); !picture.isNull()) {
            result.kind = ClipboardPicture::Picture;
            result.picture = std::move(picture);
            return result;
        }
    }
    QStringList files;
    for (const QString& file : snapshot->files) {
        if (!file.isEmpty() && file.size() <= fileNameLimit)
            files.append(file);
    }
    for (const QString& file : files) {
        bool scaled = false;
        if (QImage picture = initialPinSize(file, &scaled); !picture.isNull()) {
            result.kind = ClipboardPicture::Picture;
            result.picture = std::move(picture);
            result.sourceFile = file;
            result.scaled = scaled;
            return result;
        }
    }
    const QString text = withoutLoneHighSurrogate(snapshot->text.left(textLimit));
    // A picture format that was offered outranks text, and copied files that gave no picture end
    // as Nothing even if text came with them.
    if (hasPictureFormat)
        result.kind = ClipboardPicture::Unreadable;
    else if (files.isEmpty() && snapshot->textTooBig)
        result.kind = ClipboardPicture::TextTooLarge;
    else if (files.isEmpty() && !text.trimmed().isEmpty()) {
        // Trimming only tests for blank text; the text itself is returned with its white space.
        result.kind = ClipboardPicture::Text;
        result.text = text;
    } else
        result.kind = ClipboardPicture::Nothing;
    return result;
}

QSize pictureFileSize(const QString& path)
{
    const std::optional<QByteArray> bytes = readOutsideFile(path, clipboard::maxBlockBytes);
    return bytes ? pictureSize(*bytes) : QSize();
}

// The longest side to decode to, or 0 for full size, which an invalid size gets as well. 12000 x
// 8000 is 96 million pixels; the side is scaled by the root of 60/96, about 0.79, to 9487, which
// leaves about 60 million.
int initialPinBound(QSize size)
{
    const qint64 pixels = qint64(size.width()) * qint64(size.height());
    if (!size.isValid() || pixels < directDecodeLimit + 1)
        return 0;
    return int(std::lround(std::max(size.width(), size.height()) * std::sqrt(double(directDecodeLimit) / pixels)));
}

// Size and picture come from the same bytes, so a file that changes meanwhile cannot make them
// disagree. `scaled` may be null.
QImage initialPinSize(const QString& path, bool* scaled)
{
    const std::optional<QByteArray> bytes = readOutsideFile(path, clipboard::maxBlockBytes);
    const int bound = bytes ? initialPinBound(pictureSize(*bytes)) : 0;
    if (scaled)
        *scaled = bound > 0;
    return bytes ? loadPicture(*bytes, bound) : QImage();
}

QImage readPictureFile(const QString& path)
{
    // Pictures above the pixel cap are refused whole: a reduced decode would add nothing.
    return loadPictureFile(path, 0);
}

// Lays the text out row by row, sizes the picture to the result, draws it, then records a line of
// text with character positions for each visible row. Blank text gives an empty result.
TextPicture textPicture(const QString& text, int dpi, const TextPictureLook& look)
{
    // One character beyond the cap is taken so that a cut can be noticed. Folding CRLF may shrink
    // the body below the cap again, hence the second test on the original length.
    QString body = text.left(textPictureChars + 1);
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    bool truncated = body.size() > textPictureChars || text.size() > textPictureChars + 1;
    if (body.size() > textPictureChars)
        body = withoutLoneHighSurrogate(body.left(textPictureChars));
    // Only line feeds are skipped at the start, so the first line keeps its indentation; at the
    // end all white space goes.
    qsizetype first = 0;
    while (first < body.size() && body[first] == QLatin1Char('\n'))
        ++first;
    qsizetype last = body.size();
    while (last > first && body[last - 1].isSpace())
        --last;
    body = body.mid(first, last - first);
    if (body.trimmed().isEmpty())
        return {};

    QStringList lines = body.split(QLatin1Char('\n'));
    if (lines.size() > textPictureLines) {
        lines = lines.mid(0, textPictureLines);
        truncated = true;
    }

    const QString lookFamily = look.family.isEmpty() ? QGuiApplication::font().family() : look.family;
    // Two or more indented lines are taken for code and get a monospaced font first, with the
    // look's own family as the fallback.
    const auto indented = std::count_if(lines.begin(), lines.end(), [](const QString& line) {
        return (line.startsWith(QLatin1Char('\t')) || line.startsWith(QLatin1String("  ")))
            && !line.trimmed().isEmpty();
    });
    QFont font = QGuiApplication::font();
    font.setFamilies(indented >= 2
            ? QStringList{QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas"), lookFamily}
            : QStringList{lookFamily});
    // The recorded lines are taken from this text too, so they hold four spaces where the source
    // had a tab.
    for (QString& line : lines)
        line.replace(QLatin1Char('\t'), QLatin1String("    "));

    // Sizes are given for 96 DPI and never shrink below that. At 144 DPI s is 1.5: the font is 21
    // pixels and rows wrap at 840.
    const double s = std::max(dpi, 96) / 96.0;
    font.setPixelSize(int(std::lround(14 * s)));
    const QFontMetricsF metrics(font);
    // The distance between rows, a whole number of pixels, so that row tops fall on whole pixels.
    const double step = std::ceil(5 * s + metrics.height());
    const double wrapWidth = std::round(560 * s);
    const double maxHeight = textPictureLines * step;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    std::vector<std::unique_ptr<QTextLayout>> layouts;
    double y = 0, widest = 0;
    for (const QString& line : lines) {
        if (y >= maxHeight) {
            truncated = true;
            break;
        }
        auto layout = std::make_unique<QTextLayout>(line, font);
        layout->setTextOption(option);
        layout->beginLayout();
        bool produced = false;
        for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
            produced = true;
            // The width has to be set before the next createLine(), as it decides where this row
            // breaks.
            row.setLineWidth(wrapWidth);
            // Positions count from the top of the whole text, not of this line, so all layouts can
            // later be drawn at the same origin.
            row.setPosition(QPointF(0, y + (step - row.height()) / 2));
            // Rows below the cap are not shown and must not widen the picture.
            if (y < maxHeight)
                widest = std::max(widest, row.naturalTextWidth());
            y += step;
        }
        layout->endLayout();
        // A line that yields no row still takes up its height.
        if (!produced)
            y += step;
        layouts.push_back(std::move(layout));
    }
    double textHeight = y;
    // Wrapping can pass the cap within a line: 50 lines of which one wraps once make 51 rows, and
    // the last is cut.
    if (y > maxHeight) {
        truncated = true;
        textHeight = maxHeight;
    }
    const double extra = truncated ? step : 0;
    const int p = int(std::lround(14 * s));
    const int q = int(std::lround(10 * s));
    const QString ellipsis(QChar(0x2026));
    // At least as wide as the ellipsis, which may be drawn in the extra row.
    const int width = 2 * p + int(std::ceil(std::max(widest, metrics.horizontalAdvance(ellipsis))));
    const int height = int(std::ceil(textHeight + extra)) + 2 * q;

    TextPicture result;
    result.picture = QImage(width, height, QImage::Format_RGB32);
    const QColor base = look.dark ? QColor(43, 43, 43) : QColor(251, 251, 251);
    QColor fill = base;
    // The picture has no alpha, so a translucent background is mixed with the base by hand: white
    // at half opacity over 43 gives 149.
    if (look.background.isValid()) {
        const double a = look.background.alphaF();
        fill = QColor::fromRgbF(float(look.background.redF() * a + base.redF() * (1 - a)),
            float(look.background.greenF() * a + base.greenF() * (1 - a)),
            float(look.background.blueF() * a + base.blueF() * (1 - a)));
    }
    result.picture.fill(fill);

    QPainter painter(&result.picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(look.text.isValid() ? look.text : look.dark ? QColor(240, 240, 240) : QColor(26, 26, 26));
    // Keeps rows beyond the cap out of the space left for the ellipsis; it is lifted again before
    // that is drawn.
    painter.setClipRect(QRectF(0, q, width, textHeight));
    for (const auto& layout : layouts)
        layout->draw(&painter, QPointF(p, q));
    painter.setClipping(false);

    for (const auto& layout : layouts) {
        const QString source = layout->text();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine row = layout->lineAt(i);
            if (row.y() >= textHeight)
                continue;
            int begin = row.textStart();
            int end = row.textStart() + row.textLength();
            // The box covers visible characters only, so white space at both ends of the row is
            // left out, and a blank row gives no line.
            while (begin < end && source[begin].isSpace())
                ++begin;
            while (end > begin && source[end - 1].isSpace())
                --end;
            if (begin == end)
                continue;
            double x0 = row.cursorToX(begin), x1 = row.cursorToX(end);
            // In right-to-left text the end of the row can lie left of its start.
            if (x0 > x1)
                std::swap(x0, x1);
            // Also keeps the division by x1 - x0 below from dividing by zero.
            if (!(x0 < x1) || row.height() <= 0)
                continue;
            const QRectF box(p + x0, q + row.y(), x1 - x0, row.height());
            capture::RedactLine line;
            line.corners = QPolygonF{box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
            line.text = source.mid(begin, end - begin);
            // Goes by whole characters: a surrogate pair counts as one position and advances by
            // two units.
            for (int c = begin; c < end;) {
                const int units
                    = (source[c].isHighSurrogate() && c + 1 < end && source[c + 1].isLowSurrogate()) ? 2 : 1;
                // The character's middle as a fraction of the box from its left edge: in a box
                // from 10 to 110, a character from 30 to 40 lies at 0.25.
                const double middle = (row.cursorToX(c) + row.cursorToX(c + units)) / 2;
                line.positions.append({c - begin, float(std::clamp((middle - x0) / (x1 - x0), 0.0, 1.0))});
                c += units;
            }
            result.lines.append(std::move(line));
        }
    }

    if (truncated) {
        painter.setPen(look.subtext.isValid() ? look.subtext : QColor(128, 128, 128));
        // The layouts carried their own font, so the painter still has its default one here.
        painter.setFont(font);
        painter.drawText(QRectF(p, q + textHeight, width - 2 * p, step), Qt::AlignLeft | Qt::AlignVCenter, ellipsis);
    }
    return result;
}

} // namespace qx::captureplugin
