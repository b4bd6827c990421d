/*
 * Turns the messages between the plug-in and its scan worker into JSON objects and back. Each
 * writer has a reader that takes the object apart again and checks it, returning an empty optional
 * when a required part is missing, has the wrong type or is out of range. Requests and answers
 * share the small helpers for rectangles and text lines, so both directions agree on one layout.
 * Nothing is kept between calls, and reading and writing the bytes of a line is left to the
 * callers.
 */
#include "capture/ocr/scan_worker_protocol.h"

#include <cmath>

namespace qx::capture::ocr {

namespace {

// Bounds the picture's width and height as well as each number of a rectangle, which keeps the
// casts to int and the sums made from them far from overflow.
constexpr int largestSide = 1 << 15;
// A codes line with more marks than this is refused as a whole, not cut down to the first ones.
constexpr qsizetype mostCodes = 64;

QJsonArray rectToJson(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Empty unless four whole numbers give a rectangle that is not empty.
std::optional<QRect> rectFromJson(const QJsonValue& value)
{
    const QJsonArray parts = value.toArray();
    if (parts.size() != 4)
        return std::nullopt;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        // A part that is no number becomes NaN, which differs from its own floor and so fails the
        // next test too. That test has to come before the cast, since converting NaN or a huge
        // double to int is undefined.
        const double v = parts[i].toDouble(std::nan(""));
        if (!parts[i].isDouble() || v != std::floor(v) || std::abs(v) > largestSide)
            return std::nullopt;
        n[i] = int(v);
    }
    // The position may be negative here; only areaInside ties a rectangle to a picture.
    const QRect rect(n[0], n[1], n[2], n[3]);
    if (rect.isEmpty())
        return std::nullopt;
    return rect;
}

// The whole area must lie in the picture: for one of 100 x 50, [90, 0, 10, 50] passes and [90, 0,
// 11, 50] does not. An empty picture size contains no area, so it gives nothing.
std::optional<QRect> areaInside(const QJsonValue& value, const QSize& picture)
{
    std::optional<QRect> area = rectFromJson(value);
    if (!area || !QRect(QPoint(0, 0), picture).contains(*area))
        return std::nullopt;
    return area;
}

// Corners and positions are written as flat lists of pairs: the corners (1, 2) and (3, 4) become
// [1, 2, 3, 4]. The order text, corners, positions is what lineFromJson relies on.
QJsonArray lineToJson(const RedactLine& line)
{
    QJsonArray corners;
    for (const QPointF& p : line.corners) {
        corners.append(p.x());
        corners.append(p.y());
    }
    QJsonArray positions;
    for (const CharPosition& p : line.positions) {
        positions.append(p.index);
        positions.append(double(p.x));
    }
    return {line.text, corners, positions};
}

std::optional<RedactLine> lineFromJson(const QJsonValue& value)
{
    const QJsonArray parts = value.toArray();
    if (parts.size() != 3 || !parts[0].isString() || !parts[1].isArray() || !parts[2].isArray())
        return std::nullopt;
    RedactLine line;
    line.text = parts[0].toString();
    const QJsonArray corners = parts[1].toArray();
    const QJsonArray positions = parts[2].toArray();
    // An odd count means half a pair; refusing it here also keeps the i + 1 below inside the
    // array.
    if (corners.size() % 2 != 0 || positions.size() % 2 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < corners.size(); i += 2) {
        if (!corners[i].isDouble() || !corners[i + 1].isDouble())
            return std::nullopt;
        line.corners.append(QPointF(corners[i].toDouble(), corners[i + 1].toDouble()));
    }
    for (qsizetype i = 0; i < positions.size(); i += 2) {
        if (!positions[i].isDouble() || !positions[i + 1].isDouble())
            return std::nullopt;
        line.positions.append({positions[i].toInt(), float(positions[i + 1].toDouble())});
    }
    return line;
}

} // namespace

// Without a code area, "codes" is written as an explicit null, because requestFromJson refuses an
// object that lacks the key.
QJsonObject requestToJson(const ScanRequest& request)
{
    return {
        {QStringLiteral("width"), request.size.width()},
        {QStringLiteral("height"), request.size.height()},
        {QStringLiteral("bytesPerLine"), qint64(request.bytesPerLine)},
        {QStringLiteral("format"), int(request.format)},
        {QStringLiteral("scale"), request.scale},
        {QStringLiteral("folder"), request.folder},
        {QStringLiteral("components"), request.components},
        {QStringLiteral("starter"), qint64(request.starter)},
        {QStringLiteral("text"), request.text},
        {QStringLiteral("codes"), request.codes ? QJsonValue(rectToJson(*request.codes)) : QJsonValue()},
    };
}

std::optional<ScanRequest> requestFromJson(const QJsonObject& object)
{
    ScanRequest request;
    // A missing or mistyped number reads as 0 here and in the fields below, and the range checks
    // further down then refuse it.
    request.size = QSize(object.value(QLatin1String("width")).toInt(), object.value(QLatin1String("height")).toInt());
    request.bytesPerLine = qsizetype(object.value(QLatin1String("bytesPerLine")).toInteger());
    const int format = object.value(QLatin1String("format")).toInt();
    request.scale = object.value(QLatin1String("scale")).toDouble();
    request.folder = object.value(QLatin1String("folder")).toString();
    request.components = object.value(QLatin1String("components")).toString();
    request.starter = quint32(object.value(QLatin1String("starter")).toInteger());
    const QJsonValue text = object.value(QLatin1String("text"));
    const QJsonValue codes = object.value(QLatin1String("codes"));
    // A missing key reads as undefined, which is neither null nor an array, so both keys must be
    // present.
    if (!text.isBool() || !(codes.isNull() || codes.isArray()))
        return std::nullopt;
    request.text = text.toBool();
    if (codes.isArray()) {
        request.codes = areaInside(codes, request.size);
        if (!request.codes)
            return std::nullopt;
    }
    if (!request.text && !request.codes)
        return std::nullopt;
    // The format has to be known as valid before it is cast and its pixel size looked up.
    if (request.size.width() < 1 || request.size.height() < 1 || request.size.width() > largestSide
        || request.size.height() > largestSide || format <= QImage::Format_Invalid || format >= QImage::NImageFormats
        || !std::isfinite(request.scale) || request.scale <= 0 || request.folder.isEmpty() || request.starter == 0)
        return std::nullopt;
    request.format = QImage::Format(format);
    // The fewest bytes a row can take, rounded up to whole bytes, with up to 64 more allowed for
    // padding. A 10 pixel row at 24 bits needs (240 + 7) / 8 = 30 bytes, so 30 to 94 are accepted.
    const qsizetype least
        = (qsizetype(request.size.width()) * QImage::toPixelFormat(request.format).bitsPerPixel() + 7) / 8;
    if (request.bytesPerLine < least || request.bytesPerLine > least + 64)
        return std::nullopt;
    return request;
}

// "done" is what answerFromJson knows the final line by. A failed scan is sent the same way, with
// its reason in "error".
QJsonObject answerToJson(const ScanRead& read, qint64 loadingMs)
{
    QJsonArray lines;
    for (const RedactLine& line : read.lines)
        lines.append(lineToJson(line));
    return {
        {QStringLiteral("done"), true},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("factor"), read.factor},
        {QStringLiteral("error"), read.error},
        {QStringLiteral("loadingMs"), loadingMs},
    };
}

QJsonObject codesRequestToJson(const QRect& area)
{
    return {{QStringLiteral("codes"), rectToJson(area)}};
}

std::optional<QRect> codesRequestFromJson(const QJsonObject& object, const QSize& picture)
{
    return areaInside(object.value(QLatin1String("codes")), picture);
}

QJsonObject codesToJson(const CodesAnswer& answer)
{
    QJsonArray marks;
    for (const CodeMark& mark : answer.marks)
        marks.append(QJsonArray{mark.text, rectToJson(mark.rect)});
    return {{QStringLiteral("marks"), marks}, {QStringLiteral("error"), answer.error}};
}

// Both keys must be there, even for an area without codes, which tells this line from the others.
// One bad mark, such as an empty text, refuses the whole answer.
std::optional<CodesAnswer> codesFromJson(const QJsonObject& object)
{
    const QJsonValue marks = object.value(QLatin1String("marks"));
    const QJsonValue error = object.value(QLatin1String("error"));
    if (!marks.isArray() || !error.isString() || marks.toArray().size() > mostCodes)
        return std::nullopt;
    CodesAnswer answer;
    answer.error = error.toString();
    for (const QJsonValue& value : marks.toArray()) {
        const QJsonArray parts = value.toArray();
        const std::optional<QRect> rect = parts.size() == 2 ? rectFromJson(parts[1]) : std::nullopt;
        if (!rect || !parts[0].isString() || parts[0].toString().isEmpty())
            return std::nullopt;
        answer.marks.append({parts[0].toString(), *rect});
    }
    return answer;
}

std::optional<ScanRead> answerFromJson(const QJsonObject& object, qint64* loadingMs)
{
    const QJsonValue lines = object.value(QLatin1String("lines"));
    const QJsonValue factor = object.value(QLatin1String("factor"));
    if (!object.value(QLatin1String("done")).toBool() || !lines.isArray() || !factor.isDouble())
        return std::nullopt;
    ScanRead read;
    read.factor = factor.toDouble();
    read.error = object.value(QLatin1String("error")).toString();
    for (const QJsonValue& value : lines.toArray()) {
        std::optional<RedactLine> line = lineFromJson(value);
        if (!line)
            return std::nullopt;
        read.lines.append(std::move(*line));
    }
    // Written only once the whole answer has been accepted, so a refused line leaves the caller's
    // value as it was; null skips it.
    if (loadingMs)
        *loadingMs = object.value(QLatin1String("loadingMs")).toInteger();
    return read;
}

} // namespace qx::capture::ocr
