#pragma once

// Small stateless helpers the capture and its sister subsystems share: colour
// texts, delay and countdown arithmetic, the cursor in a picture, zoom steps,
// the region that changed between two grabs, recognised-text merging, the
// default file name and the frame of a pinned picture. All are pure, callable
// from any thread, and report failure by their result.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGui/qrgb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace qx::capture {

// ---- colour texts ----

enum class ColorFormat { Hex = 0, HexBare = 1, Rgb = 2, Hsl = 3 };

// "rgb", "hsl", "hexbare" (trimmed, any case); anything else is Hex.
ColorFormat colorFormatFromName(const QString& name);
QString colorFormatName(ColorFormat format);
// Hex, HexBare, Rgb, Hsl and back to Hex.
ColorFormat nextColorFormat(ColorFormat format);
// "#RRGGBB" in upper case; the alpha is ignored.
QString hexColorText(QRgb color);
QString colorText(QRgb color, ColorFormat format);

// ---- delay and countdown ----

// Below 1 gives 5; else the nearest of 3, 5 and 10 (a tie keeps the smaller).
int snapDelay(int seconds);
std::int64_t countdownRemainingMs(std::int64_t elapsedMs, int seconds);
// Whole seconds left, a started second counting as whole.
int countdownSecondsLeft(std::int64_t elapsedMs, int seconds);

// ---- cursor in the picture ----

// Draws `cursor` (premultiplied or straight ARGB) so that its hot spot lands
// on `at`. A picture that is neither RGB32 nor premultiplied ARGB32 is
// converted to RGB32 first; the covered pixels stay opaque. False (and the
// pixels unchanged) for a null picture or cursor or a cursor wholly outside.
bool drawCursorImage(QImage& picture, const QPoint& at, const QImage& cursor, const QPoint& hotSpot);

// ---- zoom ----

// The 54 zoom factors from 0.10 to 8.00, built once.
const QList<double>& zoomTable();
double stepZoom(double zoom, int notches, double maximum, double extraMinimum);
// sqrt(budget / pixels), clamped to 1..8.
double maxZoom(const QSize& picture, std::int64_t pixelBudget);
// Opacity in tenths moved by notches, 0.1 to 1.0.
double stepOpacity(double opacity, int notches);

// ---- change detection ----

// The block inside `area` where two RGB32 pictures differ, or a null rectangle.
QRect changedRegion(const QImage& first, const QImage& second, const QRect& area, int tolerance, double share);
// First and last index of the longest run of qualifying counts; (-1, -1) for none.
std::pair<int, int> longestSpan(const QList<int>& counts, double threshold, int gap);

// ---- text ----

// CJK, Hangul and full-width code units; a surrogate unit is never wide.
bool isWideChar(char16_t unit);
// 2 for each wide code unit, 1 for any other.
int displayWidth(const QString& text);
// Whether recognised line `next` goes on with the paragraph of `line`.
bool continuesLine(const QString& line, const QString& next);
// Appends `next` to `paragraph` as the continuation of a wrapped line.
void joinWrappedLine(QString& paragraph, const QString& next);
// Recognised lines joined into paragraphs; a blank line gives "\n\n".
QString mergeLines(const QString& text);
// Joins only long lines, keeps single line feeds, cut to `limit` characters.
QString mergeLinesLimited(const QString& text, int limit);
// The simplified text cut to its first n characters.
QString shortTitle(const QString& text, int n);
// The factor text recognition enlarges a small picture by.
double upscaleFor(const QSize& picture, double devicePixelRatio, int targetWidth);

// ---- file name ----

// "Quillet_yyyyMMdd_HHmmss.png", with "_1", "_2", ... while `taken` says the
// name is taken. Empty when every candidate up to "_9999" is taken.
QString defaultFileName(const QDateTime& time, const std::function<bool(const QString&)>& taken = {});

// ---- pinned picture frame ----

struct PinFrame {
    int border = 0;
    int shadow = 0;
    bool operator==(const PinFrame&) const = default;
};

PinFrame pinFrameSizes(double scale, bool framed);
QRect pinOuterRect(const QRect& picture, const PinFrame& frame);
// Paints the soft shadow into the outer band of a premultiplied ARGB image.
void pinShadow(const PinFrame& frame, QImage& window);
bool pinClickThrough(bool enabled, bool ctrlHeld, bool pointerInside, bool forcedReachable);

} // namespace qx::capture
