/*
 * Defines the two forms a style takes and the way between them. A ToolStyles array keeps one
 * preset per kind, indexed by the Kind value; styleForItem makes an item's Style from a preset,
 * and styleForTool carries an item's style back to it. Both take the same factor, picture pixels
 * per view unit. The presets outlive a run as text through writeToolStyles and parseToolStyles.
 */
#pragma once

// Item kinds and style enumerations with their text names, item and tool
// styles, the tool table, style conversions, size steps, panel choices and
// the tool style presets text.

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QtGui/qrgb.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace qx::capture::annot {

// The values index the preset array, the tool table and the name list, so a new kind must be added
// at the same place in all of them.
enum class Kind : std::uint8_t { Rect, Ellipse, Arrow, Line, Pen, Marker, Text, Number, Redact, Spotlight };
enum class Fill : std::uint8_t { None, Soft, Solid };
enum class LineMode : std::uint8_t { Straight, Polyline, Bezier };
enum class LineStyle : std::uint8_t { Solid, Dashed, Dotted };
enum class MarkerMode : std::uint8_t { Freehand, Line, Rectangle };
enum class NumberFormat : std::uint8_t { Arabic, Upper, Lower, Roman, Circled };
enum class RedactMode : std::uint8_t { Mosaic, Blur, Solid, Smooth };
enum class RedactShape : std::uint8_t { Box, Brush };
enum class SpotlightShape : std::uint8_t { Rect, Ellipse, Freehand };

// Must equal the number of Kind enumerators, since it sizes ToolStyles and bounds the loops over
// kinds.
constexpr int kindCount = 10;

QString kindName(Kind value);
QString fillName(Fill value);
QString lineModeName(LineMode value);
QString lineStyleName(LineStyle value);
QString markerModeName(MarkerMode value);
QString numberFormatName(NumberFormat value);
QString redactModeName(RedactMode value);
QString redactShapeName(RedactShape value);
QString spotlightShapeName(SpotlightShape value);

std::optional<Kind> parseKind(const QString& text);
std::optional<Fill> parseFill(const QString& text);
std::optional<LineMode> parseLineMode(const QString& text);
std::optional<LineStyle> parseLineStyle(const QString& text);
std::optional<MarkerMode> parseMarkerMode(const QString& text);
std::optional<NumberFormat> parseNumberFormat(const QString& text);
std::optional<RedactMode> parseRedactMode(const QString& text);
std::optional<RedactShape> parseRedactShape(const QString& text);
std::optional<SpotlightShape> parseSpotlightShape(const QString& text);

// An item's style; sizes in picture pixels.
struct Style {
    QRgb color = 0xFFE53935;
    // The defaults for width, fontPx and cell are those of ToolStyle at a factor of 1.5: 4 gives
    // 6, 18 gives 27 and 12 gives 18.
    int width = 6;
    Fill fill = Fill::None;
    int fontPx = 27;
    bool bold = false;
    bool boxed = false;
    // 0 means no outline; the conversions keep it at 0 instead of raising it to 1 like other
    // sizes.
    int textStroke = 0;
    QRgb textStrokeColor = 0;
    RedactMode redact = RedactMode::Mosaic;
    RedactShape shape = RedactShape::Box;
    int cell = 18;
    LineMode lineMode = LineMode::Straight;
    LineStyle lineStyle = LineStyle::Solid;
    int cornerRadius = 0;
    bool hollowArrow = false;
    bool endBars = false;
    MarkerMode markerMode = MarkerMode::Freehand;
    // Percent; the conversions hold both opacities to 10 to 100.
    int markerOpacity = 100;
    SpotlightShape spotlightShape = SpotlightShape::Rect;
    int spotlightOpacity = 60;

    bool operator==(const Style&) const = default;
};

// A tool's style; sizes in view units.
struct ToolStyle {
    // A placeholder with zero alpha; defaultToolStyle puts a real colour here for each kind, so
    // presets should be made through it.
    QRgb color = 0;
    int width = 4;
    Fill fill = Fill::None;
    int fontPx = 18;
    bool bold = false;
    bool boxed = false;
    int textStroke = 0;
    QRgb textStrokeColor = 0;
    RedactMode redact = RedactMode::Mosaic;
    RedactShape shape = RedactShape::Box;
    int cell = 12;
    // Used by the Number tool only, and read and set through numberToolFormat and
    // setNumberToolFormat.
    NumberFormat format = NumberFormat::Arabic;
    LineMode lineMode = LineMode::Straight;
    LineStyle lineStyle = LineStyle::Solid;
    int cornerRadius = 0;
    bool hollowArrow = false;
    bool endBars = false;
    MarkerMode markerMode = MarkerMode::Freehand;
    int markerOpacity = 100;
    SpotlightShape spotlightShape = SpotlightShape::Rect;
    int spotlightOpacity = 60;

    // Compares every field, including ones the kind does not use, and so decides whether
    // writeToolStyles stores the tool.
    bool operator==(const ToolStyle&) const = default;
};

using ToolStyles = std::array<ToolStyle, kindCount>;

bool sameStyles(const ToolStyles& a, const ToolStyles& b);

// One row of the tool table.
struct ToolInfo {
    Kind kind;
    QChar letter;
    int digit;
    // Left empty by the rows of the tool table.
    QString glyph;
    // Untranslated source text; toolName gives the translated form.
    QString name;
};

const QList<ToolInfo>& tools();
QString toolName(Kind kind);

// Which style fields a kind uses.
struct StyleFields {
    bool color = false;
    bool width = false;
    bool fill = false;
    bool lineStyle = false;
    bool cornerRadius = false;
    // Stands for fontPx, which is stored under the key "size".
    bool size = false;
    bool bold = false;
    bool boxed = false;
    // Covers both the outline width and its colour.
    bool stroke = false;
    // Stands for the redact field, whereas shape and cell have flags of their own.
    bool mode = false;
    bool shape = false;
    bool cell = false;
    bool format = false;
    bool markerOpacity = false;
    // Covers the spotlight's shape and opacity together.
    bool spotlight = false;
};

StyleFields styleFields(Kind kind);
bool supportsLineMode(Kind kind);
bool isStrokeKind(Kind kind);

ToolStyle defaultToolStyle(Kind kind);
ToolStyles defaultToolStyles();
void resetToolStyle(ToolStyles& styles, Kind kind);
ToolStyle& toolStyle(ToolStyles& styles, Kind kind);
const ToolStyle& toolStyle(const ToolStyles& styles, Kind kind);
NumberFormat numberToolFormat(const ToolStyles& styles);
void setNumberToolFormat(ToolStyles& styles, NumberFormat format);

Style styleForItem(const ToolStyles& styles, Kind kind, double factor);
void styleForTool(ToolStyles& styles, Kind kind, const Style& style, double factor);

// Rounds half away from zero.
int roundHalfAway(double value);
int scaled(int value, double factor);
int unscaled(int value, double factor);

// First values should rise from run to run and stay below limit, or the list is not in ascending
// order.
QList<int> expandSteps(const QList<std::pair<int, int>>& runs, int limit);
const QList<int>& widthSteps();
const QList<int>& cellSteps();
const QList<int>& fontSteps();
const QList<int>& opacitySteps();

const QList<int>& palette();
const QList<int>& spotlightColors();
QList<int> widthOptions(Kind kind);
QList<int> brushWidthOptions();
QList<int> cornerRadiusOptions();
QList<int> opacityOptions();
QList<int> strokeOptions();

// The whole-number rule of stored JSON: a finite integral number within bounds.
std::optional<std::int64_t> boundedInt(const QJsonValue& value, std::int64_t low, std::int64_t high);

// Does not report errors: what cannot be read is replaced by defaults, so a caller cannot tell
// damaged text from untouched presets.
ToolStyles parseToolStyles(const QString& text);
QString writeToolStyles(const ToolStyles& styles);

} // namespace qx::capture::annot
