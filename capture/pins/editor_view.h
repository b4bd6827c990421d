#pragma once

// The editor window's arithmetic: zoom, fit and panning on whole device
// pixels, the pin-mode window that wraps a pin with its band of toolbar and
// style rows, and what Enter does for each kind of session.

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSize>

namespace qx::capture::editorview {

// Logical height of the pin-mode band: the toolbar row and the style row.
inline constexpr int pinBand = 84;
inline constexpr int pinToolbarRow = 44;
inline constexpr int pinStripRow = 40;

// 1 for NaN or infinity, else limited to 0.1 .. 8.
double clampZoom(double zoom);
// The fit scale; very long or tall pictures fill the view's shorter way.
double fitZoomFor(QSize picture, QSize view);
QSize zoomedSize(QSize size, double zoom);
// Content not larger than the view is centred; else the pan keeps it covering the view.
QPoint clampPan(QPoint desired, QSize content, QSize view);
QPoint toImagePoint(QPoint device, QPoint pan, double zoom);
// The picture pixels in view.
QRectF visibleRect(QPoint pan, double zoom, QSize viewport);
int deviceMargin(double dpr);
// The picture's place in a pin-mode window of `window` device pixels.
QRect pinViewport(QSize window, QSize content, int band, int offsetX, int margin, bool below);

struct PinWindowGeometry {
    QSize size; // logical
    int pictureOffsetX = 0; // device pixels
    bool below = false; // the band lies below the picture
};
// The pin-mode window for the pin's picture `picture` (device pixels) on a
// screen whose available area is `area` (device pixels).
PinWindowGeometry pinWindowGeometry(QRect picture, double dpr, int band, int chromeWidth, QRect area);

enum class EditOrigin { Picture = 0, Entry = 1, Pin = 2, Lent = 3 };
enum class EnterExit { CopyEdited = 0, CopyEntry = 1, ApplyToPin = 2, ReturnLent = 3, Nothing = 4 };

struct EnterOutcome {
    EnterExit exit = EnterExit::Nothing;
    bool alsoRemember = false;
};
EnterOutcome enterOutcome(EditOrigin origin, bool modified, bool stillThere);

} // namespace qx::capture::editorview
