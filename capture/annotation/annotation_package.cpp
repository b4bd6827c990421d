/*
 * Turns an annotated picture into bytes and back. On the way out, the document becomes JSON and
 * pack puts it with a PNG into a ZIP built in memory; on the way in, unpack checks sizes step by
 * step before it inflates or decodes more. Both readDocument overloads check format and version
 * and then meet in readBody, which fetches elements through a callback, so a parsed object and a
 * raw text follow the same rules. Broken structure refuses the whole document, while a faulty
 * series, item or style value is dropped or replaced by a default. Many keys are left out on
 * writing because reading falls back to the same value, so both directions have to change
 * together.
 */
#include "capture/annotation/annotation_package.h"

#include "capture/annotation/hit_testing.h"
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/json_spans.h"
#include "capture/annotation/text_layout.h"
#include "capture/settings/clipboard_pictures.h"
#include "capture/settings/outside_file.h"
#include "capture/settings/whole_file.h"
#include "capture/util/capture_util.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSet>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace qx::capture::annot {

namespace {

// Bounds one side in pixels. Two sides at this limit multiply to 2^40, so the area fits a qint64
// but not an int.
constexpr std::int64_t maxCanvas = 1048576;
// The upper bound passed to intAt for ids and sequence numbers, which makes the later casts to
// std::uint32_t lossless.
constexpr std::int64_t maxU32 = 4294967295LL;
// Ids and sequence numbers above this ask for fresh ones, so counters never wrap.
constexpr std::int64_t maxStoredId = 2147483647LL;
// Inflated sizes, compared with what the archive declares before anything is extracted: 64 MiB for
// doc.json and 1 GiB for base.png.
constexpr std::uint64_t docLimit = 67108864;
constexpr std::uint64_t pngLimit = 1073741824;
// Bounds the package file as it lies on disk, still compressed, unlike the two limits above.
constexpr qint64 packageFileLimit = 268435456;
constexpr int pictureAllocationMb = 2048;

QString damaged()
{
    return QCoreApplication::translate("Annotation", "标注文件已损坏。");
}

// Lets a reader report and return in one statement. A null `error` is allowed and drops the
// message.
std::optional<Document> refuse(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

// A missing key or a value that is not a string gives an empty string, so callers need no separate
// check for absence.
QString text(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

// Gives none when boundedInt does not accept the value; callers then either reject the record or
// supply a default through value_or.
std::optional<std::int64_t> intAt(const QJsonObject& o, const char* key, std::int64_t low, std::int64_t high)
{
    return boundedInt(o.value(QLatin1String(key)), low, high);
}

QJsonArray pointArray(const QList<QPointF>& points)
{
    QJsonArray list;
    for (const QPointF& p : points)
        list.append(QJsonArray{p.x(), p.y()});
    return list;
}

// One bad pair fails the whole list: [1,2,3] or ["1",2] gives none. A missing or non-array value
// gives an empty list instead, which readItem later turns down through minimumPoints.
std::optional<QList<QPointF>> readPoints(const QJsonValue& value)
{
    QList<QPointF> points;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonArray pair = element.toArray();
        if (!element.isArray() || pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
            return std::nullopt;
        const double x = pair[0].toDouble(), y = pair[1].toDouble();
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 16777216 || std::abs(y) > 16777216)
            return std::nullopt;
        points.append(QPointF(x, y));
    }
    return points;
}

// Depends on the item's style as well as its kind, so the style has to be filled in before this is
// asked. It is a lower bound; the exact count of a Bezier is checked in readItem.
int minimumPoints(const Item& item)
{
    switch (item.kind) {
    case Kind::Arrow:
    case Kind::Line:
        return item.style.lineMode == LineMode::Bezier ? 4 : 2;
    case Kind::Rect:
    case Kind::Ellipse:
        return 2;
    case Kind::Marker:
        return item.style.markerMode == MarkerMode::Freehand ? 1 : 2;
    case Kind::Redact:
        return item.style.shape == RedactShape::Box ? 2 : 1;
    case Kind::Spotlight:
        return item.style.spotlightShape == SpotlightShape::Freehand ? 1 : 2;
    default:
        return 1;
    }
}

// Leaves `field` untouched when the name is missing or unknown, so the default already in the
// field survives.
template <typename E>
void readName(const QJsonObject& o, const char* key, std::optional<E> (*parse)(const QString&), E& field)
{
    if (const auto v = parse(text(o, key)))
        field = *v;
}

// Where a document's series and items come from, one element at a time: the
// arrays of a parsed object, or the spans of a doc.json text, each parsed
// when its turn comes (none: its text is not valid JSON).
struct Elements {
    qsizetype count = 0;
    // Stays empty in a default Elements, where count is 0. Calling it then would throw, so loops
    // have to be bounded by count.
    std::function<std::optional<QJsonValue>(qsizetype)> at;

    static Elements of(const QJsonArray& array)
    {
        // The array is captured by value because callers pass temporaries; a reference would
        // dangle as soon as the Elements is used. QJsonArray shares its data, so the copy is
        // cheap.
        return {array.size(), [array](qsizetype i) { return std::optional<QJsonValue>(array[i]); }};
    }
};

// `o` holds the document's other keys.
std::optional<Document> readBody(const QJsonObject& o, const Elements& series, const Elements& items, QString* error)
{
    const QJsonArray canvas = o.value(QLatin1String("canvas")).toArray();
    // A canvas without two usable sides refuses the document, since the default crop and the later
    // picture checks rest on it.
    const auto cw = canvas.size() == 2 ? boundedInt(canvas[0], 1, maxCanvas) : std::nullopt;
    const auto ch = canvas.size() == 2 ? boundedInt(canvas[1], 1, maxCanvas) : std::nullopt;
    if (!o.value(QLatin1String("canvas")).isArray() || !cw || !ch)
        return refuse(error, damaged());
    Document d;
    d.canvas = QSize(int(*cw), int(*ch));
    // The whole canvas is the fallback. A stored crop replaces it when all four numbers are in
    // range; one bad number discards the crop as a whole.
    d.crop = QRect(QPoint(0, 0), d.canvas);
    const QJsonArray crop = o.value(QLatin1String("crop")).toArray();
    if (crop.size() == 4) {
        const auto x = boundedInt(crop[0], -maxCanvas, maxCanvas), y = boundedInt(crop[1], -maxCanvas, maxCanvas);
        const auto w = boundedInt(crop[2], 1, maxCanvas), h = boundedInt(crop[3], 1, maxCanvas);
        if (x && y && w && h)
            d.crop = QRect(int(*x), int(*y), int(*w), int(*h));
    }
    const QJsonValue dpr = o.value(QLatin1String("dpr"));
    // Zero, negative and non-finite values and those above 16 leave the default ratio in place.
    if (dpr.isDouble() && std::isfinite(dpr.toDouble()) && dpr.toDouble() > 0 && dpr.toDouble() <= 16)
        d.dpr = dpr.toDouble();
    // Removes whatever a new Document starts with, so the list holds just the file's series or the
    // fallback below.
    d.series.clear();
    QSet<std::uint32_t> seriesIds;
    // Counts are known without parsing the elements, so an oversized document is refused before
    // the loops begin.
    if (series.count > maxSeries || items.count > maxItems)
        return refuse(error, damaged());
    for (qsizetype i = 0; i < series.count; ++i) {
        const std::optional<QJsonValue> element = series.at(i);
        // Text that does not parse refuses the document, whereas an element that parses but has no
        // usable id is skipped below. A non-object becomes an empty object and is skipped the same
        // way.
        if (!element)
            return refuse(error, damaged());
        const QJsonObject s = element->toObject();
        const auto id = intAt(s, "id", 1, maxU32);
        // The first series with an id wins; later ones with the same id are ignored.
        if (!id || seriesIds.contains(std::uint32_t(*id)))
            continue;
        seriesIds.insert(std::uint32_t(*id));
        d.series.append({std::uint32_t(*id),
            int(intAt(s, "start", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()).value_or(1)),
            parseNumberFormat(text(s, "format")).value_or(NumberFormat::Arabic)});
    }
    // Guarantees at least one series, which the call to first() just below relies on.
    if (d.series.isEmpty())
        d.series = {Series{}};
    const auto current = intAt(o, "currentSeries", 1, maxU32);
    // A current series that was not read, for instance because its entry was skipped, falls back
    // to the first one.
    d.currentSeries
        = current && seriesIds.contains(std::uint32_t(*current)) ? std::uint32_t(*current) : d.series.first().id;

    std::uint32_t largestId = 0, largestSeq = 0;
    // Positions in d.items that still need a number. They are filled after the loop because a
    // fresh number must lie above the stored ones, including those that come later in the file.
    QList<qsizetype> freshIds, freshSeqs;
    QSet<std::uint32_t> seen;
    qsizetype points = 0, letters = 0;
    for (qsizetype i = 0; i < items.count; ++i) {
        const std::optional<QJsonValue> element = items.at(i);
        if (!element)
            return refuse(error, damaged());
        const QJsonObject object = element->toObject();
        // Measured on the raw object before readItem runs, so items that are later skipped still
        // count towards the document's totals.
        const qsizetype count = object.value(QLatin1String("points")).toArray().size();
        const qsizetype length = text(object, "text").size();
        points += count;
        letters += length;
        if (count > maxItemPoints || points > maxDocumentPoints || length > maxItemText || letters > maxDocumentText)
            return refuse(error, damaged());
        auto item = readItem(object);
        // An item that cannot be read is left out and the rest of the document stays usable.
        if (!item)
            continue;
        // Id 0 means that readItem asks for a fresh id. Other ids must be unique, and a later item
        // with an id already seen is dropped.
        if (item->id != 0) {
            if (seen.contains(item->id))
                continue;
            seen.insert(item->id);
            largestId = std::max(largestId, item->id);
        } else {
            freshIds.append(d.items.size());
        }
        // A too large sequence number is set to 0 first so that it does not raise largestSeq. The
        // item gets its new number after the loop.
        if (item->seq > maxStoredId) {
            item->seq = 0;
            freshSeqs.append(d.items.size());
        }
        largestSeq = std::max(largestSeq, item->seq);
        d.items.append(*item);
    }
    // With stored ids 0, 7 and 3 the first item gets 8. The sum cannot wrap: 2147483647 plus at
    // most 100000 fresh ids is far below 4294967295.
    for (qsizetype index : freshIds)
        d.items[index].id = ++largestId;
    for (qsizetype index : freshSeqs)
        d.items[index].seq = ++largestSeq;
    // Puts Redact items first, then Spotlight, then the rest, keeping file order within each
    // group. This must follow the two loops above, because sorting invalidates the positions they
    // use.
    std::stable_sort(d.items.begin(), d.items.end(), [](const Item& a, const Item& b) {
        const auto band = [](Kind k) { return k == Kind::Redact ? 0 : k == Kind::Spotlight ? 1 : 2; };
        return band(a.kind) < band(b.kind);
    });
    // A stored counter is raised if it is too low: with a largest id of 8 and a stored nextId of 5
    // the result is 9, so the next id handed out is not already taken.
    d.nextId = std::max<std::uint32_t>(std::uint32_t(intAt(o, "nextId", 1, maxStoredId).value_or(1)), largestId + 1);
    d.nextSeq = std::max<std::uint32_t>(std::uint32_t(intAt(o, "nextSeq", 1, maxStoredId).value_or(1)), largestSeq + 1);
    return d;
}

// Whether a doc.json text may hold a document within the bounds above,
// judged before it is parsed: no string longer than an item's text written
// with every character escaped, and no more containers and separators than
// that many items and points take.
bool withinBounds(const QByteArray& json)
{
    constexpr qsizetype longestString = 6 * maxItemText;
    // A point is one array; an item adds three containers (its object, its points array and its
    // style object) and a series adds one. The 16 leaves room for the outer object and the few
    // arrays around them, 1448592 in total.
    constexpr qsizetype mostContainers = maxDocumentPoints + 3 * maxItems + maxSeries + 16;
    // A point needs two commas at most, one inside and one after it, so 4 leaves slack. The sum is
    // 11394368.
    constexpr qsizetype mostSeparators = 4 * maxDocumentPoints + 64 * maxItems + 8 * maxSeries + 64;
    // stringStart is the position of the opening quote, or -1 outside a string. Brackets, commas
    // and colons inside strings are therefore not counted.
    qsizetype containers = 0, separators = 0, stringStart = -1;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (stringStart >= 0) {
            // Skips the escaped byte, so the quote in \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"' && i - stringStart > longestString)
                return false;
            else if (c == '"')
                stringStart = -1;
        } else if (c == '"') {
            stringStart = i;
        } else if (c == '[' || c == '{') {
            ++containers;
        } else if (c == ',' || c == ':') {
            ++separators;
        }
    }
    // The last test covers a string still open at the end of the text. A short one passes here and
    // is left for the parser to refuse.
    return containers <= mostContainers && separators <= mostSeparators
        && (stringStart < 0 || json.size() - stringStart <= longestString);
}

// The index and size of the entry of that name (letter case ignored); none
// when it is missing or the archive does not know its size.
std::optional<std::pair<zip_uint64_t, std::uint64_t>> findEntry(zip_t* archive, const char* wanted)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // The first entry that matches decides; a second doc.json further on is not looked at,
        // even when the first has no known size.
        if (!name || QString::fromUtf8(name).compare(QLatin1String(wanted), Qt::CaseInsensitive) != 0)
            continue;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        return std::pair{zip_uint64_t(i), std::uint64_t(st.size)};
    }
    return std::nullopt;
}

// The entry's bytes, checked against its size and checksum; empty when they
// do not match. Only as many bytes as the archive says it holds are made.
QByteArray extract(zip_t* archive, const std::pair<zip_uint64_t, std::uint64_t>& entry)
{
    zip_file_t* file = zip_fopen_index(archive, entry.first, 0);
    if (!file)
        return {};
    // The extra byte exposes an entry longer than declared. For a declared size of 10 the loop
    // asks for up to 11 bytes: an honest entry ends with a read of 0, where libzip verifies the
    // checksum, while a longer one makes total 11 and is rejected. Callers check the declared size
    // against a limit first, as it sets this allocation.
    QByteArray data(qsizetype(entry.second) + 1, Qt::Uninitialized);
    zip_int64_t total = 0;
    while (total < data.size()) {
        const zip_int64_t n = zip_fread(file, data.data() + total, zip_uint64_t(data.size() - total));
        if (n < 0) {
            total = -1;
            break;
        }
        if (n == 0)
            break;
        total += n;
    }
    zip_fclose(file);
    // Catches short entries, long ones and read errors alike, the last through the -1 set above.
    if (total != zip_int64_t(entry.second))
        return {};
    data.resize(qsizetype(total));
    return data;
}

// The most bytes a PNG of a picture of that size takes from any writer:
// rows of 16-bit RGBA with their filter bytes, stored uncompressed in small
// chunks, and room for the colour profile and texts beside them.
std::uint64_t largestPng(QSize size)
{
    // A row is one filter byte plus 8 bytes per pixel. For 1920x1080 that is 1080 * 15361 =
    // 16589880 bytes; with one 64th and 16 MiB added, the result is 33626312.
    const std::uint64_t raw = std::uint64_t(size.height()) * (1 + 8 * std::uint64_t(size.width()));
    return raw + raw / 64 + (16u << 20);
}

} // namespace

// Never fails: a missing, unknown or out-of-range value ends up as a default. Properties guarded
// by a kind stay at the Style default for other kinds even if the file gives them.
Style readStyle(Kind kind, const QJsonObject& o)
{
    Style s;
    const bool lineKind = kind == Kind::Arrow || kind == Kind::Line;
    s.lineMode = parseLineMode(text(o, "lineMode")).value_or(LineMode::Straight);
    if (lineKind || kind == Kind::Rect || kind == Kind::Ellipse)
        s.lineStyle = parseLineStyle(text(o, "lineStyle")).value_or(LineStyle::Solid);
    // Out of range means 0 here, not the nearest bound: 200 gives 0, not 128.
    if (kind == Kind::Rect || kind == Kind::Marker)
        s.cornerRadius = int(intAt(o, "cornerRadius", 0, 128).value_or(0));
    // Compares with JSON true, so 1 or "true" counts as false.
    if (kind == Kind::Arrow)
        s.hollowArrow = o.value(QLatin1String("hollowArrow")) == QJsonValue(true);
    if (kind == Kind::Line)
        s.endBars = o.value(QLatin1String("endBars")) == QJsonValue(true);
    s.markerMode = parseMarkerMode(text(o, "markerMode")).value_or(MarkerMode::Freehand);
    if (kind == Kind::Marker)
        s.markerOpacity = int(intAt(o, "markerOpacity", 10, 100).value_or(100));
    if (const auto c = parseHexColor(text(o, "color")))
        s.color = *c;
    s.width = int(intAt(o, "width", 1, 10000).value_or(s.width));
    readName(o, "fill", &parseFill, s.fill);
    s.fontPx = int(intAt(o, "fontPx", 1, 10000).value_or(s.fontPx));
    if (o.value(QLatin1String("bold")).isBool())
        s.bold = o.value(QLatin1String("bold")).toBool();
    if (o.value(QLatin1String("boxed")).isBool())
        s.boxed = o.value(QLatin1String("boxed")).toBool();
    // Larger strokes are accepted and then capped: 40 becomes 16, but 10001 and -1 are outside the
    // accepted range and become 0.
    s.textStroke = int(std::min<std::int64_t>(intAt(o, "textStroke", 0, 10000).value_or(0), 16));
    if (const auto c = parseHexColor(text(o, "textStrokeColor")))
        s.textStrokeColor = *c;
    readName(o, "redact", &parseRedactMode, s.redact);
    readName(o, "shape", &parseRedactShape, s.shape);
    s.cell = int(intAt(o, "cell", 1, 10000).value_or(s.cell));
    readName(o, "spotlightShape", &parseSpotlightShape, s.spotlightShape);
    s.spotlightOpacity = int(intAt(o, "spotlightOpacity", 10, 100).value_or(s.spotlightOpacity));
    return s;
}

// Keys that matter to the kind are written even at their default, and others mostly when they
// differ from it. A key may be left out only where readStyle ends up with the same value or the
// kind does not use it, so a changed default affects files already saved.
QJsonObject writeStyle(Kind kind, const Style& s)
{
    const Style d;
    QJsonObject o;
    const auto is = [kind](std::initializer_list<Kind> kinds) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    // The colour is left out in one case: a Redact item whose mode is not Solid and whose colour
    // is still the default.
    if (!(kind == Kind::Redact && s.redact != RedactMode::Solid && s.color == d.color))
        o.insert(QLatin1String("color"), hexColorText(s.color));
    if (is({Kind::Rect, Kind::Ellipse, Kind::Arrow, Kind::Line, Kind::Pen, Kind::Marker}) || s.width != d.width)
        o.insert(QLatin1String("width"), s.width);
    if (is({Kind::Rect, Kind::Ellipse}) || s.fill != d.fill)
        o.insert(QLatin1String("fill"), fillName(s.fill));
    if (is({Kind::Text, Kind::Number}) || s.fontPx != d.fontPx)
        o.insert(QLatin1String("fontPx"), s.fontPx);
    if (kind == Kind::Text || s.bold)
        o.insert(QLatin1String("bold"), s.bold);
    if (kind == Kind::Text || s.boxed)
        o.insert(QLatin1String("boxed"), s.boxed);
    if (s.textStroke != 0)
        o.insert(QLatin1String("textStroke"), s.textStroke);
    if (s.textStrokeColor != 0)
        o.insert(QLatin1String("textStrokeColor"), hexColorText(s.textStrokeColor));
    if (kind == Kind::Redact || s.redact != d.redact)
        o.insert(QLatin1String("redact"), redactModeName(s.redact));
    if (kind == Kind::Redact || s.shape != d.shape)
        o.insert(QLatin1String("shape"), redactShapeName(s.shape));
    if (kind == Kind::Redact || s.cell != d.cell)
        o.insert(QLatin1String("cell"), s.cell);
    if (is({Kind::Arrow, Kind::Line}) && s.lineMode != LineMode::Straight)
        o.insert(QLatin1String("lineMode"), lineModeName(s.lineMode));
    if (is({Kind::Rect, Kind::Ellipse, Kind::Arrow, Kind::Line}) && s.lineStyle != LineStyle::Solid)
        o.insert(QLatin1String("lineStyle"), lineStyleName(s.lineStyle));
    // A Marker keeps its radius in Rectangle mode alone, so a radius set on a freehand marker does
    // not survive saving. Zero is left out because the reader falls back to it.
    if ((kind == Kind::Rect || (kind == Kind::Marker && s.markerMode == MarkerMode::Rectangle)) && s.cornerRadius > 0)
        o.insert(QLatin1String("cornerRadius"), s.cornerRadius);
    if (kind == Kind::Arrow && s.hollowArrow)
        o.insert(QLatin1String("hollowArrow"), true);
    if (kind == Kind::Line && s.endBars)
        o.insert(QLatin1String("endBars"), true);
    if (kind == Kind::Marker && s.markerMode != MarkerMode::Freehand)
        o.insert(QLatin1String("markerMode"), markerModeName(s.markerMode));
    if (kind == Kind::Marker && s.markerOpacity != 100)
        o.insert(QLatin1String("markerOpacity"), s.markerOpacity);
    if (kind == Kind::Spotlight || s.spotlightShape != d.spotlightShape)
        o.insert(QLatin1String("spotlightShape"), spotlightShapeName(s.spotlightShape));
    if (kind == Kind::Spotlight || s.spotlightOpacity != d.spotlightOpacity)
        o.insert(QLatin1String("spotlightOpacity"), s.spotlightOpacity);
    return o;
}

// Gives none for a missing or out-of-range id, an unknown kind, bad points or a point count that
// does not fit the kind and style. Other faults fall back to defaults.
std::optional<Item> readItem(const QJsonObject& o)
{
    const auto id = intAt(o, "id", 0, maxU32);
    const auto kind = parseKind(text(o, "kind"));
    if (!id || !kind)
        return std::nullopt;
    Item item;
    // Ids above maxStoredId become 0, which readBody takes as a request for a fresh id.
    item.id = *id > maxStoredId ? 0 : std::uint32_t(*id);
    item.kind = *kind;
    item.seq = std::uint32_t(intAt(o, "seq", 0, maxU32).value_or(0));
    const auto points = readPoints(o.value(QLatin1String("points")));
    if (!points)
        return std::nullopt;
    item.points = *points;
    // The style has to be read before the checks below, since they look at its line mode, marker
    // mode and shapes.
    item.style = readStyle(item.kind, o.value(QLatin1String("style")).toObject());
    if (item.kind == Kind::Line && item.style.lineMode == LineMode::Polyline)
        item.closed = o.value(QLatin1String("closed")) == QJsonValue(true);
    // minimumPoints would let five or more points through; a Bezier must have exactly four.
    if (supportsLineMode(item.kind) && item.style.lineMode == LineMode::Bezier && item.points.size() != 4)
        return std::nullopt;
    item.text = text(o, "text");
    item.series = std::uint32_t(intAt(o, "series", 0, maxU32).value_or(0));
    // An absent value leaves `pinned` unset, which is different from being pinned to 0.
    if (const auto pinned = intAt(o, "pinned", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        item.pinned = int(*pinned);
    bool ok = false;
    // The seed is hexadecimal text because a JSON number read as a double cannot hold all 64-bit
    // values exactly. Text that is not hexadecimal leaves the default seed.
    const std::uint64_t seed = text(o, "seed").toULongLong(&ok, 16);
    if (ok)
        item.seed = seed;
    if (item.points.size() < minimumPoints(item))
        return std::nullopt;
    return item;
}

QJsonObject writeItem(const Item& item)
{
    QJsonObject o;
    // The cast picks QJsonValue's 64-bit constructor, so an unsigned id above 2147483647 does not
    // turn negative.
    o.insert(QLatin1String("id"), qint64(item.id));
    o.insert(QLatin1String("kind"), kindName(item.kind));
    o.insert(QLatin1String("seq"), qint64(item.seq));
    o.insert(QLatin1String("points"), pointArray(item.points));
    o.insert(QLatin1String("style"), writeStyle(item.kind, item.style));
    if (item.closed)
        o.insert(QLatin1String("closed"), true);
    if (item.kind == Kind::Text || !item.text.isEmpty())
        o.insert(QLatin1String("text"), item.text);
    if (item.kind == Kind::Number || item.series != 0)
        o.insert(QLatin1String("series"), qint64(item.series));
    if (item.pinned)
        o.insert(QLatin1String("pinned"), *item.pinned);
    // Padded to 16 hex digits: a seed of 255 is written as 00000000000000ff.
    if (item.kind == Kind::Redact || item.seed != 0)
        o.insert(QLatin1String("seed"), QStringLiteral("%1").arg(item.seed, 16, 16, QLatin1Char('0')));
    return o;
}

QJsonObject writeDocument(const Document& d)
{
    QJsonObject o;
    o.insert(QLatin1String("format"), QStringLiteral("quillet-annotation"));
    // Has to stay below the version that refusal() turns away, or files written here could not be
    // read back.
    o.insert(QLatin1String("version"), 2);
    o.insert(QLatin1String("canvas"), QJsonArray{d.canvas.width(), d.canvas.height()});
    o.insert(QLatin1String("crop"), QJsonArray{d.crop.x(), d.crop.y(), d.crop.width(), d.crop.height()});
    o.insert(QLatin1String("dpr"), d.dpr);
    QJsonArray series;
    for (const Series& s : d.series) {
        QJsonObject entry{{QLatin1String("id"), qint64(s.id)}, {QLatin1String("start"), s.start}};
        // Arabic is what readBody assumes when the key is missing.
        if (s.format != NumberFormat::Arabic)
            entry.insert(QLatin1String("format"), numberFormatName(s.format));
        series.append(entry);
    }
    o.insert(QLatin1String("series"), series);
    o.insert(QLatin1String("currentSeries"), qint64(d.currentSeries));
    o.insert(QLatin1String("nextId"), qint64(d.nextId));
    o.insert(QLatin1String("nextSeq"), qint64(d.nextSeq));
    QJsonArray items;
    for (const Item& item : d.items)
        items.append(writeItem(item));
    o.insert(QLatin1String("items"), items);
    return o;
}

namespace {

// Why the format or the version refuses the document; none when neither
// does (versions 1 and 2 are read alike).
std::optional<QString> refusal(const QJsonObject& object)
{
    // The format is checked before the version, so a foreign file is named as such. A missing or
    // zero version counts as damage, and 3 or higher asks for an upgrade.
    if (object.value(QLatin1String("format")).toString() != QLatin1String("quillet-annotation"))
        return QCoreApplication::translate("Annotation", "这不是 Quillet 的标注文件。");
    const auto version = intAt(object, "version", 1, 2147483647LL);
    if (!version)
        return damaged();
    if (*version >= 3)
        return QCoreApplication::translate("Annotation", "这张图是新版 Quillet 存的，升级后才能编辑");
    return std::nullopt;
}

} // namespace

std::optional<Document> readDocument(const QJsonObject& object, QString* error)
{
    // Checked before the body, so a newer document gets the upgrade message instead of being
    // judged by this version's rules.
    if (const auto why = refusal(object))
        return refuse(error, *why);
    return readBody(object, Elements::of(object.value(QLatin1String("series")).toArray()),
        Elements::of(object.value(QLatin1String("items")).toArray()), error);
}

// Splits the text into spans, parses the short members straight away and hands the two long arrays
// to readBody as callbacks that parse one element per call.
std::optional<Document> readDocument(const QByteArray& json, QString* error)
{
    const auto fail = [error] { return refuse(error, damaged()); };
    const auto members = objectMembers(json);
    if (!members)
        return fail();
    // Every member but the two long arrays is parsed at once; a key given
    // twice keeps its last value, as in a parsed object.
    QJsonObject others;
    std::optional<JsonSpan> seriesSpan, itemsSpan;
    for (const auto& [keySpan, valueSpan] : *members) {
        // Keys are parsed rather than compared as raw bytes, so a key written with escapes is
        // still recognised.
        const std::optional<QJsonValue> key = parseSpan(json, keySpan);
        if (!key)
            return fail();
        if (key->toString() == QLatin1String("series") || key->toString() == QLatin1String("items")) {
            (key->toString() == QLatin1String("series") ? seriesSpan : itemsSpan) = valueSpan;
            continue;
        }
        const std::optional<QJsonValue> value = parseSpan(json, valueSpan);
        if (!value)
            return fail();
        others.insert(key->toString(), *value);
    }
    // A missing member gives an empty list, and none means damaged text. The callbacks hold `json`
    // by reference, so the Elements must not outlive this call; the spans are copied into them.
    const auto elementsAt = [&json](const std::optional<JsonSpan>& span) -> std::optional<Elements> {
        if (!span)
            return Elements{};
        if (const auto elements = arrayElements(json, *span))
            return Elements{
                elements->size(), [&json, spans = *elements](qsizetype i) { return parseSpan(json, spans[i]); }};
        // Not an array: read as none, once its text is known to be sound.
        if (!parseSpan(json, *span))
            return std::nullopt;
        return Elements{};
    };
    const std::optional<Elements> series = elementsAt(seriesSpan), items = elementsAt(itemsSpan);
    if (!series || !items)
        return fail();
    // `others` holds the format and the version. The elements are walked here just on the refusing
    // path; otherwise readBody parses them and reports damage itself.
    if (const auto why = refusal(others)) {
        // A text that is not valid JSON is damaged before anything else.
        for (const Elements* list : {&*series, &*items})
            for (qsizetype i = 0; i < list->count; ++i)
                if (!list->at(i))
                    return fail();
        return refuse(error, *why);
    }
    return readBody(others, *series, *items, error);
}

// Uses `pngBytes` as they are when given and ignores `picture` then; otherwise it encodes
// `picture`. Any failure returns an empty array.
QByteArray pack(const Document& document, const QImage& picture, const QByteArray& pngBytes)
{
    const QByteArray json = QJsonDocument(writeDocument(document)).toJson(QJsonDocument::Compact);
    QByteArray png = pngBytes;
    if (png.isEmpty()) {
        if (picture.isNull())
            return {};
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
            return {};
    }
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!target)
        return {};
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &err);
    if (!archive) {
        // A failed open leaves the source with the caller, while a successful one hands it to the
        // archive.
        zip_source_free(target);
        return {};
    }
    // Closing the archive drops its reference to the target. This extra one keeps the target alive
    // so the finished bytes can be read from it afterwards.
    zip_source_keep(target);
    bool ok = true;
    const auto add = [&](const char* name, const QByteArray& data, zip_int32_t method, zip_uint32_t level) {
        // libzip does not copy the data here and reads it at zip_close, so `json` and `png` must
        // live until then.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive owns the source once it is added; if adding fails it must be freed here.
            // Freeing a null source does nothing.
            zip_source_free(source);
            ok = false;
            return;
        }
        ok = ok && zip_set_file_compression(archive, zip_uint64_t(index), method, level) == 0;
    };
    add("doc.json", json, ZIP_CM_DEFLATE, 6);
    // Stored without compression, because PNG data is already deflated and would hardly shrink.
    add("base.png", png, ZIP_CM_STORE, 0);
    if (!ok || zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it has to be discarded in that case as
        // well as when adding failed.
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    QByteArray bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(target, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(target) == 0) {
        bytes.resize(qsizetype(st.size));
        const zip_int64_t n = zip_source_read(target, bytes.data(), st.size);
        zip_source_close(target);
        // A short read yields an empty result rather than a truncated archive.
        if (n != zip_int64_t(st.size))
            bytes.clear();
    }
    zip_source_free(target);
    return bytes;
}

// Works from cheap checks to costly ones: declared sizes, document text, document, expected
// picture size, PNG header, pixels. A null `error` is allowed.
std::optional<Package> unpack(const QByteArray& bytes, QString* error, qint64 pixelCap)
{
    const auto fail = [error]() -> std::optional<Package> {
        if (error)
            *error = damaged();
        return std::nullopt;
    };
    zip_error_t err;
    zip_error_init(&err);
    // The source refers to `bytes` without copying, so `bytes` must stay alive until the archive
    // is discarded at the end of this call.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &err);
    if (!source)
        return fail();
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!archive) {
        zip_source_free(source);
        return fail();
    }
    // Nothing is inflated past what the document's picture can take.
    const auto docEntry = findEntry(archive, "doc.json");
    const auto pngEntry = findEntry(archive, "base.png");
    // Discarding frees the archive and its source on every later return without writing anything
    // back.
    const auto close = qScopeGuard([archive] { zip_discard(archive); });
    if (!docEntry || docEntry->second > docLimit || !pngEntry || pngEntry->second > pngLimit)
        return fail();
    // Declared outside the block so that the inflated doc.json text is freed before the picture is
    // extracted.
    std::optional<Document> document;
    {
        const QByteArray doc = extract(archive, *docEntry);
        if (doc.isEmpty() || !withinBounds(doc))
            return fail();
        document = readDocument(doc, error);
    }
    // readDocument has already set the message, which may be the format or upgrade one, so fail()
    // must not overwrite it.
    if (!document)
        return std::nullopt;
    // The product is taken in 64 bits, as 65536 x 65536 would overflow an int. The canvas also
    // limits how large the PNG may be, and both tests come before it is inflated.
    if (qint64(document->canvas.width()) * document->canvas.height() > pixelCap
        || pngEntry->second > largestPng(document->canvas))
        return fail();
    const QByteArray png = extract(archive, *pngEntry);
    if (png.isEmpty())
        return fail();
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    // This limit is static in QImageReader and applies to the whole process, not just to the
    // reader below.
    QImageReader::setAllocationLimit(pictureAllocationMb);
    QImageReader reader(&buffer, "PNG");
    // size() takes the dimensions from the header, so a mismatch with the document is found before
    // the pixels are decoded.
    if (reader.size() != document->canvas)
        return fail();
    QImage picture = readCheckedPicture(reader, pixelCap);
    if (picture.isNull() || picture.size() != document->canvas)
        return fail();
    if (picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    // The last member holds the original base.png, not the whole archive. It can be given to pack
    // as `pngBytes` to avoid encoding the picture again.
    return Package{std::move(*document), std::move(picture), png};
}

// Cuts out `region` and the items that reach into it as a package of its own. The package's
// `bytes` stay empty, so pack has to encode the picture.
Package projectFor(const Document& source, const QImage& picture, const QRect& region)
{
    // Clipped to the picture: a region at (-10,-10) of 50x50 on a 100x100 picture becomes 40x40 at
    // the origin. With no overlap the result is an empty Package.
    const QRect r = region.intersected(picture.rect());
    if (r.isEmpty())
        return {};
    Package package;
    package.picture = picture.copy(r);
    if (package.picture.format() != QImage::Format_RGB32)
        package.picture = package.picture.convertToFormat(QImage::Format_RGB32);
    Document& d = package.document;
    d.canvas = r.size();
    d.crop = QRect(QPoint(0, 0), r.size());
    d.dpr = source.dpr;
    d.series = source.series;
    d.currentSeries = source.currentSeries;
    // The counters are carried over, so new items do not reuse the ids of those copied below.
    d.nextId = source.nextId;
    d.nextSeq = source.nextSeq;
    // Taken from the source while its items are complete. relinkNumbers receives these values at
    // the end, when some items may have been left out.
    const QHash<std::uint32_t, int> shown = numberValues(source);
    for (const Item& item : source.items) {
        const QRectF b = itemBoundsFor(item, source.dpr, shown.value(item.id, 1), source.seriesFormat(item.series));
        // Bounds that merely touch the region's edge overlap with zero width or height, and the
        // item is dropped.
        const QRectF overlap = b.intersected(QRectF(r));
        // Moves the item into the new canvas: with the region at (100,50), a point at (120,80)
        // becomes (20,30).
        if (overlap.width() > 0 && overlap.height() > 0)
            d.items.append(translatedItem(item, -r.topLeft()));
    }
    d.relinkNumbers(shown);
    return package;
}

QByteArray readPackageFile(const QString& path)
{
    // An unreadable file and an empty one look the same to the caller.
    return readOutsideFile(path, packageFileLimit).value_or(QByteArray());
}

bool savePackageFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const platform::ErrorCode code = writeWholeFile(path, bytes);
    // `error` is written on failure alone; after success it keeps its earlier content.
    if (code != platform::error::success && error)
        *error = QString::fromStdString(platform::userErrorText(code));
    return code == platform::error::success;
}

} // namespace qx::capture::annot
