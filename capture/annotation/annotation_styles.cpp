/*
 * Ties each drawing tool's preset to the styles of its items and to the JSON text that stores the
 * presets. A preset is found by using the Kind value as an array index, and styleFields tells
 * which fields that kind uses; styleForItem, styleForTool, readToolStyle and writeToolStyle all
 * follow that answer. styleForItem multiplies sizes by a factor and styleForTool divides by it
 * again. Reading starts from defaultToolStyles and writing skips tools equal to their default, so
 * the defaults are part of the stored format.
 */
#include "capture/annotation/annotation_styles.h"

#include "capture/annotation/item_shapes.h"
#include "capture/util/capture_util.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace qx::capture::annot {

namespace {

// Uses the enum value as the index into names, so Kind::Pen, value 4, gives "pen". A value past
// the end gives a null string instead of reading beyond the array.
template <typename E, std::size_t N> QString nameOf(E value, const std::array<const char*, N>& names)
{
    const auto index = static_cast<std::size_t>(value);
    return index < N ? QString::fromLatin1(names[index]) : QString();
}

// Casts the index of the matching name back to the enum, the reverse of nameOf. The match is
// case-sensitive, so "Rect" finds nothing.
template <typename E, std::size_t N>
std::optional<E> parseOf(const QString& text, const std::array<const char*, N>& names)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Each array must keep the order of its enumeration. The names also appear in stored presets, so
// renaming one leaves text written earlier unmatched.
constexpr std::array<const char*, 10> kindNames{
    "rect", "ellipse", "arrow", "line", "pen", "marker", "text", "number", "redact", "spotlight"};
constexpr std::array<const char*, 3> fillNames{"none", "soft", "solid"};
constexpr std::array<const char*, 3> lineModeNames{"straight", "polyline", "bezier"};
constexpr std::array<const char*, 3> lineStyleNames{"solid", "dashed", "dotted"};
constexpr std::array<const char*, 3> markerModeNames{"freehand", "line", "rectangle"};
constexpr std::array<const char*, 5> numberFormatNames{"arabic", "upper", "lower", "roman", "circled"};
constexpr std::array<const char*, 4> redactModeNames{"mosaic", "blur", "solid", "smooth"};
constexpr std::array<const char*, 2> redactShapeNames{"box", "brush"};
constexpr std::array<const char*, 3> spotlightShapeNames{"rect", "ellipse", "freehand"};

int clampInt(int value, int low, int high)
{
    return std::clamp(value, low, high);
}

int kindIndex(Kind kind)
{
    return static_cast<int>(kind);
}

std::optional<QRgb> colorOf(const QJsonValue& value)
{
    return parseHexColor(value.toString());
}

} // namespace

std::optional<std::int64_t> boundedInt(const QJsonValue& value, std::int64_t low, std::int64_t high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The floor test lets 12.0 pass and refuses 12.5. The bounds are compared before the cast,
    // since casting a double too large for the integer type is undefined.
    if (!std::isfinite(d) || std::floor(d) != d || d < double(low) || d > double(high))
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

QString kindName(Kind value)
{
    return nameOf(value, kindNames);
}
QString fillName(Fill value)
{
    return nameOf(value, fillNames);
}
QString lineModeName(LineMode value)
{
    return nameOf(value, lineModeNames);
}
QString lineStyleName(LineStyle value)
{
    return nameOf(value, lineStyleNames);
}
QString markerModeName(MarkerMode value)
{
    return nameOf(value, markerModeNames);
}
QString numberFormatName(NumberFormat value)
{
    const QString name = nameOf(value, numberFormatNames);
    // An unknown value is written as the default format, where nameOf alone would give an empty
    // name.
    return name.isEmpty() ? QStringLiteral("arabic") : name;
}
QString redactModeName(RedactMode value)
{
    return nameOf(value, redactModeNames);
}
QString redactShapeName(RedactShape value)
{
    return value == RedactShape::Brush ? QStringLiteral("brush") : QStringLiteral("box");
}
QString spotlightShapeName(SpotlightShape value)
{
    return nameOf(value, spotlightShapeNames);
}

std::optional<Kind> parseKind(const QString& text)
{
    return parseOf<Kind>(text, kindNames);
}
std::optional<Fill> parseFill(const QString& text)
{
    return parseOf<Fill>(text, fillNames);
}
std::optional<LineMode> parseLineMode(const QString& text)
{
    return parseOf<LineMode>(text, lineModeNames);
}
std::optional<LineStyle> parseLineStyle(const QString& text)
{
    return parseOf<LineStyle>(text, lineStyleNames);
}
std::optional<MarkerMode> parseMarkerMode(const QString& text)
{
    return parseOf<MarkerMode>(text, markerModeNames);
}
std::optional<NumberFormat> parseNumberFormat(const QString& text)
{
    return parseOf<NumberFormat>(text, numberFormatNames);
}
std::optional<RedactMode> parseRedactMode(const QString& text)
{
    return parseOf<RedactMode>(text, redactModeNames);
}
std::optional<RedactShape> parseRedactShape(const QString& text)
{
    return parseOf<RedactShape>(text, redactShapeNames);
}
std::optional<SpotlightShape> parseSpotlightShape(const QString& text)
{
    return parseOf<SpotlightShape>(text, spotlightShapeNames);
}

bool sameStyles(const ToolStyles& a, const ToolStyles& b)
{
    return a == b;
}

// Rows must stand in the order of Kind, because toolName takes the row at the kind's index.
// QT_TRANSLATE_NOOP only marks the names, so the table holds untranslated text.
const QList<ToolInfo>& tools()
{
    static const QList<ToolInfo> table{
        {Kind::Rect, QLatin1Char('R'), 1, {}, QStringLiteral(QT_TRANSLATE_NOOP("Annotation", "矩形"))},
        {Kind::Ellipse, QLatin1Char('E'), 2, {}, QStringLiteral(QT_TRANSLATE_NOOP("Annotation", "椭圆"))},
        {Kind::Arrow, QLatin1Char('A'), 3, {}, QStringLiteral(QT_TRANSLATE_NOOP("Annotation", "箭头"))},
        {Kind::Line, QLatin1Char('L'), 4, {}, QStringLiteral(QT_TRANSLATE_NOOP("Annotation", "直线"))},
        {Kind::Pen, QLatin1Char('P'), 5, {}, QStringLiteral(QT_TRANSLATE_NOOP("Annotation", "画笔"))},
        {Kind::Marker, QLatin1Char('M'), 6, {}, QStringLiteral(QT_TRANSLATE_NOOP("Annotation", "荧光笔"))},
        {Kind::Text, QLatin1Char('T'), 7, {}, QStringLiteral(QT_TRANSLATE_NOOP("Annotation", "文字"))},
        {Kind::Number, QLatin1Char('N'), 8, {}, QStringLiteral(QT_TRANSLATE_NOOP("Annotation", "序号"))},
        {Kind::Redact, QLatin1Char('B'), 9, {}, QStringLiteral(QT_TRANSLATE_NOOP("Annotation", "打码"))},
        {Kind::Spotlight, QLatin1Char('G'), 0, {}, QStringLiteral(QT_TRANSLATE_NOOP("Annotation", "聚光灯"))},
    };
    return table;
}

// Translates on every call, so a translator installed after the table was built still takes
// effect.
QString toolName(Kind kind)
{
    return QCoreApplication::translate("Annotation", tools().at(kindIndex(kind)).name.toUtf8().constData());
}

// Line mode, hollow arrows, end bars and marker mode have no flag here; the conversions and the
// JSON code test the kind itself for them. A new kind needs a case, or it is left with colour
// alone.
StyleFields styleFields(Kind kind)
{
    StyleFields f;
    f.color = true;
    switch (kind) {
    case Kind::Rect:
        f.width = f.fill = f.lineStyle = f.cornerRadius = true;
        break;
    case Kind::Ellipse:
        f.width = f.fill = f.lineStyle = true;
        break;
    case Kind::Arrow:
    case Kind::Line:
        f.width = f.lineStyle = true;
        break;
    case Kind::Pen:
        f.width = true;
        break;
    case Kind::Marker:
        f.width = f.cornerRadius = f.markerOpacity = true;
        break;
    case Kind::Text:
        f.size = f.bold = f.boxed = f.stroke = true;
        break;
    case Kind::Number:
        // Style has no format field, so styleForItem does not copy this one; an item's number
        // format is looked up through its series.
        f.size = f.format = true;
        break;
    case Kind::Redact:
        f.width = f.mode = f.shape = f.cell = true;
        break;
    case Kind::Spotlight:
        f.spotlight = true;
        break;
    }
    return f;
}

bool supportsLineMode(Kind kind)
{
    return kind == Kind::Arrow || kind == Kind::Line;
}
bool isStrokeKind(Kind kind)
{
    return kind == Kind::Pen || kind == Kind::Marker;
}

// Stored text leaves out tools that equal this result, so changing a value here also changes what
// existing text without that tool reads as.
ToolStyle defaultToolStyle(Kind kind)
{
    ToolStyle s;
    s.color = 0xFFE53935;
    switch (kind) {
    case Kind::Marker:
        s.color = 0xFFFDD835;
        s.width = 20;
        break;
    case Kind::Redact:
        s.color = 0xFF212121;
        s.width = 24;
        break;
    case Kind::Spotlight:
        s.color = 0xFF000000;
        break;
    default:
        break;
    }
    return s;
}

ToolStyles defaultToolStyles()
{
    ToolStyles styles;
    for (int k = 0; k < kindCount; ++k)
        styles[k] = defaultToolStyle(Kind(k));
    return styles;
}

void resetToolStyle(ToolStyles& styles, Kind kind)
{
    styles[kindIndex(kind)] = defaultToolStyle(kind);
}
ToolStyle& toolStyle(ToolStyles& styles, Kind kind)
{
    return styles[kindIndex(kind)];
}
const ToolStyle& toolStyle(const ToolStyles& styles, Kind kind)
{
    return styles[kindIndex(kind)];
}
NumberFormat numberToolFormat(const ToolStyles& styles)
{
    return toolStyle(styles, Kind::Number).format;
}
void setNumberToolFormat(ToolStyles& styles, NumberFormat format)
{
    toolStyle(styles, Kind::Number).format = format;
}

int roundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}

int scaled(int value, double factor)
{
    return std::max(1, roundHalfAway(value * factor));
}

int unscaled(int value, double factor)
{
    // A factor of zero or less cannot be divided by sensibly, so it counts as 1 and leaves the
    // size unchanged.
    if (factor <= 0)
        factor = 1;
    return std::max(1, roundHalfAway(value / factor));
}

// Builds an item's style from the tool's preset. Fields the kind does not use stay at the Style
// defaults, so settings without meaning for the kind are not carried into the item.
Style styleForItem(const ToolStyles& styles, Kind kind, double factor)
{
    const ToolStyle& t = toolStyle(styles, kind);
    const StyleFields f = styleFields(kind);
    Style s;
    if (supportsLineMode(kind))
        s.lineMode = t.lineMode;
    if (f.lineStyle)
        s.lineStyle = t.lineStyle;
    // Zero stays zero instead of being raised to 1 as scaled would do. Other radii end up within 1
    // to 128: 12 at 1.5 gives 18, and 64 at 3 gives 192, cut to 128.
    if (f.cornerRadius)
        s.cornerRadius = t.cornerRadius > 0 ? clampInt(roundHalfAway(t.cornerRadius * factor), 1, 128) : 0;
    if (kind == Kind::Arrow)
        s.hollowArrow = t.hollowArrow;
    if (kind == Kind::Line)
        s.endBars = t.endBars;
    if (kind == Kind::Marker)
        s.markerMode = t.markerMode;
    if (f.markerOpacity)
        s.markerOpacity = clampInt(t.markerOpacity, 10, 100);
    if (f.color)
        s.color = t.color;
    if (f.width)
        s.width = scaled(t.width, factor);
    if (f.fill)
        s.fill = t.fill;
    if (f.size)
        s.fontPx = scaled(t.fontPx, factor);
    if (f.bold)
        s.bold = t.bold;
    if (f.boxed)
        s.boxed = t.boxed;
    if (f.stroke) {
        // Same rule as the corner radius with a lower ceiling: 2 at 1.5 gives 3, and 10 at 2 gives
        // 20, cut to 16.
        s.textStroke = t.textStroke > 0 ? clampInt(roundHalfAway(t.textStroke * factor), 1, 16) : 0;
        s.textStrokeColor = t.textStrokeColor;
    }
    if (f.mode)
        s.redact = t.redact;
    if (f.shape)
        s.shape = t.shape;
    if (f.cell)
        s.cell = scaled(t.cell, factor);
    if (f.spotlight) {
        s.spotlightShape = t.spotlightShape;
        s.spotlightOpacity = clampInt(t.spotlightOpacity, 10, 100);
    }
    return s;
}

// Copies an item's style back into its tool's preset, leaving fields the kind does not use as they
// were. Rounding can make the round trip inexact: a size of 5 at factor 0.25 becomes 1 in the item
// and 4 on the way back.
void styleForTool(ToolStyles& styles, Kind kind, const Style& s, double factor)
{
    if (factor <= 0)
        factor = 1;
    ToolStyle& t = toolStyle(styles, kind);
    const StyleFields f = styleFields(kind);
    // Clamping after the division keeps sizes inside the bounds readToolStyle accepts, so a preset
    // filled from an item can be stored and read again.
    const auto divided
        = [factor](int value, int low, int high) { return clampInt(roundHalfAway(value / factor), low, high); };
    if (supportsLineMode(kind))
        t.lineMode = s.lineMode;
    if (f.lineStyle)
        t.lineStyle = s.lineStyle;
    if (f.cornerRadius)
        t.cornerRadius = s.cornerRadius < 1 ? 0 : divided(s.cornerRadius, 1, 64);
    if (kind == Kind::Arrow)
        t.hollowArrow = s.hollowArrow;
    if (kind == Kind::Line)
        t.endBars = s.endBars;
    if (kind == Kind::Marker)
        t.markerMode = s.markerMode;
    if (f.markerOpacity)
        t.markerOpacity = clampInt(s.markerOpacity, 10, 100);
    // Forces the alpha byte to full, so 0x80E53935 becomes 0xFFE53935.
    if (f.color)
        t.color = s.color | 0xFF000000u;
    // Only a brush redaction writes the width. Without the test, taking over a box's style would
    // replace the width set for the brush.
    if (f.width && !(kind == Kind::Redact && s.shape != RedactShape::Brush))
        t.width = divided(s.width, 1, 500);
    if (f.fill)
        t.fill = s.fill;
    if (f.size)
        t.fontPx = divided(s.fontPx, 1, 500);
    if (f.bold)
        t.bold = s.bold;
    if (f.boxed)
        t.boxed = s.boxed;
    if (f.stroke) {
        t.textStroke = s.textStroke < 1 ? 0 : divided(s.textStroke, 1, 500);
        // 0 stands for no outline colour chosen and must stay 0; adding the alpha bits would turn
        // it into opaque black.
        t.textStrokeColor = s.textStrokeColor == 0 ? 0 : (s.textStrokeColor | 0xFF000000u);
    }
    if (f.mode)
        t.redact = s.redact;
    if (f.shape)
        t.shape = s.shape;
    if (f.cell)
        t.cell = divided(s.cell, 1, 500);
    if (f.spotlight) {
        t.spotlightShape = s.spotlightShape;
        t.spotlightOpacity = clampInt(s.spotlightOpacity, 10, 100);
    }
}

// Turns runs of {first value, step} into one list. Each run stops before the next run's first
// value, the last one before limit, and limit is appended at the end. For {{1, 1}, {16, 2}, {32,
// 4}} and 64 that is 1 to 15 by one, 16 to 30 by two, 32 to 60 by four, then 64. With no runs the
// list holds only limit.
QList<int> expandSteps(const QList<std::pair<int, int>>& runs, int limit)
{
    QList<int> values;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const int end = i + 1 < runs.size() ? runs[i + 1].first : limit;
        // A step of 0 or less would never reach the end of the run.
        const int step = std::max(1, runs[i].second);
        for (int v = runs[i].first; v < end; v += step)
            values.append(v);
    }
    values.append(limit);
    return values;
}

const QList<int>& widthSteps()
{
    static const QList<int> steps = expandSteps({{1, 1}, {16, 2}, {32, 4}}, 64);
    return steps;
}

const QList<int>& cellSteps()
{
    static const QList<int> steps = expandSteps({{3, 1}, {16, 2}, {32, 4}}, 64);
    return steps;
}

const QList<int>& fontSteps()
{
    static const QList<int> steps = expandSteps({{10, 1}, {40, 2}, {80, 4}}, 120);
    return steps;
}

const QList<int>& opacitySteps()
{
    static const QList<int> steps{20, 30, 40, 50, 60, 70, 80, 90, 100};
    return steps;
}

const QList<int>& palette()
{
    // The cast keeps the bits, so with alpha FF the ints are negative; cast back to QRgb to get
    // the colour.
    static const QList<int> colors{int(0xFFE53935), int(0xFFFB8C00), int(0xFFFDD835), int(0xFF43A047), int(0xFF1E88E5),
        int(0xFF8E24AA), int(0xFF212121), int(0xFFFFFFFF)};
    return colors;
}

const QList<int>& spotlightColors()
{
    static const QList<int> colors{int(0xFF000000), int(0xFF212121), int(0xFFFFFFFF)};
    return colors;
}

// Text and Number use size, not width, and their choices include the default fontPx of 18. The
// Redact choices include the default cell of 12, while its default width of 24 is in
// brushWidthOptions.
QList<int> widthOptions(Kind kind)
{
    switch (kind) {
    case Kind::Marker:
        return {14, 20, 28};
    case Kind::Text:
    case Kind::Number:
        return {14, 18, 24, 32};
    case Kind::Redact:
        return {8, 12, 18};
    default:
        return {2, 4, 7};
    }
}

QList<int> brushWidthOptions()
{
    return {16, 24, 36};
}
QList<int> cornerRadiusOptions()
{
    return {0, 6, 12, 20};
}
QList<int> opacityOptions()
{
    return {40, 60, 80, 100};
}
QList<int> strokeOptions()
{
    return {1, 2, 3};
}

namespace {

// Lays the values found in o over t, which must hold the defaults on entry: a number that is
// missing or out of range is ignored, not clamped, so a width of 900 leaves the default. Keys
// meant for other kinds have no effect.
void readToolStyle(ToolStyle& t, Kind kind, const QJsonObject& o)
{
    const StyleFields f = styleFields(kind);
    const auto readInt = [&o](const char* key, std::int64_t low, std::int64_t high, int& field) {
        if (const auto v = boundedInt(o.value(QLatin1String(key)), low, high))
            field = int(*v);
    };
    const auto readBool = [&o](const char* key, bool& field) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isBool())
            field = v.toBool();
    };
    const auto text = [&o](const char* key) { return o.value(QLatin1String(key)).toString(); };
    // The line, style and marker modes and the two switches for arrows and lines are set even when
    // their key is missing, falling back to the plain value that writeToolStyle leaves out.
    if (supportsLineMode(kind))
        t.lineMode = parseLineMode(text("lineMode")).value_or(LineMode::Straight);
    if (f.lineStyle)
        t.lineStyle = parseLineStyle(text("lineStyle")).value_or(LineStyle::Solid);
    if (f.cornerRadius) {
        // Radii from 65 to 500 are accepted and cut to 64, while 501 fails the bound and leaves
        // the default.
        if (const auto v = boundedInt(o.value(QLatin1String("cornerRadius")), 0, 500))
            t.cornerRadius = clampInt(int(*v), 0, 64);
    }
    if (kind == Kind::Arrow)
        t.hollowArrow = o.value(QLatin1String("hollowArrow")) == QJsonValue(true);
    if (kind == Kind::Line)
        t.endBars = o.value(QLatin1String("endBars")) == QJsonValue(true);
    if (kind == Kind::Marker)
        t.markerMode = parseMarkerMode(text("markerMode")).value_or(MarkerMode::Freehand);
    if (f.markerOpacity)
        readInt("markerOpacity", 10, 100, t.markerOpacity);
    if (f.color) {
        if (const auto c = colorOf(o.value(QLatin1String("color"))))
            t.color = *c;
    }
    if (f.width)
        readInt("width", 1, 500, t.width);
    if (f.fill) {
        if (const auto v = parseFill(text("fill")))
            t.fill = *v;
    }
    if (f.size)
        readInt("size", 1, 500, t.fontPx);
    if (f.bold)
        readBool("bold", t.bold);
    if (f.boxed)
        readBool("boxed", t.boxed);
    if (f.stroke) {
        readInt("stroke", 0, 500, t.textStroke);
        if (const auto c = colorOf(o.value(QLatin1String("strokeColor"))))
            t.textStrokeColor = *c;
    }
    if (f.mode) {
        if (const auto v = parseRedactMode(text("mode")))
            t.redact = *v;
    }
    if (f.shape) {
        if (const auto v = parseRedactShape(text("shape")))
            t.shape = *v;
    }
    if (f.cell)
        readInt("cell", 1, 500, t.cell);
    if (f.format) {
        if (const auto v = parseNumberFormat(text("format")))
            t.format = *v;
    }
    if (f.spotlight) {
        if (const auto v = parseSpotlightShape(text("spotlightShape")))
            t.spotlightShape = *v;
        readInt("spotlightOpacity", 10, 100, t.spotlightOpacity);
    }
}

// Omits values equal to what readToolStyle ends up with when the key is absent: straight, solid,
// freehand, radius 0, marker opacity 100, no outline. Changing such a fallback would alter presets
// already stored without the key.
QJsonObject writeToolStyle(const ToolStyle& t, Kind kind)
{
    const StyleFields f = styleFields(kind);
    QJsonObject o;
    if (supportsLineMode(kind) && t.lineMode != LineMode::Straight)
        o.insert(QLatin1String("lineMode"), lineModeName(t.lineMode));
    if (f.lineStyle && t.lineStyle != LineStyle::Solid)
        o.insert(QLatin1String("lineStyle"), lineStyleName(t.lineStyle));
    if (f.cornerRadius && t.cornerRadius > 0)
        o.insert(QLatin1String("cornerRadius"), t.cornerRadius);
    if (kind == Kind::Arrow && t.hollowArrow)
        o.insert(QLatin1String("hollowArrow"), true);
    if (kind == Kind::Line && t.endBars)
        o.insert(QLatin1String("endBars"), true);
    if (kind == Kind::Marker && t.markerMode != MarkerMode::Freehand)
        o.insert(QLatin1String("markerMode"), markerModeName(t.markerMode));
    if (f.markerOpacity && t.markerOpacity != 100)
        o.insert(QLatin1String("markerOpacity"), t.markerOpacity);
    if (f.color)
        o.insert(QLatin1String("color"), hexColorText(t.color));
    if (f.width)
        o.insert(QLatin1String("width"), t.width);
    if (f.fill)
        o.insert(QLatin1String("fill"), fillName(t.fill));
    if (f.size)
        o.insert(QLatin1String("size"), t.fontPx);
    if (f.bold)
        o.insert(QLatin1String("bold"), t.bold);
    if (f.boxed)
        o.insert(QLatin1String("boxed"), t.boxed);
    if (f.stroke && t.textStroke > 0)
        o.insert(QLatin1String("stroke"), t.textStroke);
    if (f.stroke && t.textStrokeColor != 0)
        o.insert(QLatin1String("strokeColor"), hexColorText(t.textStrokeColor));
    if (f.mode)
        o.insert(QLatin1String("mode"), redactModeName(t.redact));
    if (f.shape)
        o.insert(QLatin1String("shape"), redactShapeName(t.shape));
    if (f.cell)
        o.insert(QLatin1String("cell"), t.cell);
    if (f.format)
        o.insert(QLatin1String("format"), numberFormatName(t.format));
    if (f.spotlight) {
        o.insert(QLatin1String("spotlightShape"), spotlightShapeName(t.spotlightShape));
        o.insert(QLatin1String("spotlightOpacity"), t.spotlightOpacity);
    }
    return o;
}

} // namespace

// Lays the readable entries over the defaults, so text that is malformed or not a JSON object
// gives plain defaults.
ToolStyles parseToolStyles(const QString& text)
{
    ToolStyles styles = defaultToolStyles();
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return styles;
    const QJsonObject root = doc.object();
    const QJsonValue version = root.value(QLatin1String("version"));
    // A missing version is read as version 1; any other number, or a version stored as a string,
    // discards the whole text.
    if (!version.isUndefined() && !(version.isDouble() && version.toDouble() == 1.0))
        return styles;
    // The version key matches no kind and is passed over here, as are unknown tools and entries
    // that are not objects.
    for (auto it = root.begin(); it != root.end(); ++it) {
        const auto kind = parseKind(it.key());
        if (kind && it.value().isObject())
            readToolStyle(toolStyle(styles, *kind), *kind, it.value().toObject());
    }
    return styles;
}

QString writeToolStyles(const ToolStyles& styles)
{
    QJsonObject root;
    root.insert(QLatin1String("version"), 1);
    for (int k = 0; k < kindCount; ++k) {
        const Kind kind = Kind(k);
        // Untouched presets give just {"version":1}. A tool with one changed field is written with
        // its other fields too, apart from those writeToolStyle omits.
        if (!(styles[k] == defaultToolStyle(kind)))
            root.insert(kindName(kind), writeToolStyle(styles[k], kind));
    }
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

} // namespace qx::capture::annot
