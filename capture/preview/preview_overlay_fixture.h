#pragma once

#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/screen/hover_sources.h"

#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>

class QQuickItem;
class QQuickWindow;

// A real capture overlay over one synthetic screen, for the checks that drive
// the overlay without the capture controller.
namespace qx::captureplugin::preview {

struct OverlayFixture {
    capture::CaptureScreen screen{0};
    capture::CaptureSession session;
    QQmlEngine engine;
    QQuickWindow* window = nullptr; // deleted by finish

    // The primary screen's device pixel ratio.
    static double primaryDpr();
    // A picture of `logical` size at `dpr` in physical pixels, 32-bit RGB.
    static QImage picture(QSize logical, double dpr);
    // A logical rectangle as the physical one from the rounded corners, inclusive.
    static QRect physical(const QRectF& logical, double dpr);

    // Places the screen over the picture at (0, 0) and begins the session on it.
    void begin(const QImage& picture, double dpr, QSize logical, const capture::HoverSources& sources = {});
    // Makes the overlay window with the session and the screen; null, with
    // the component's error logged, when it cannot be made.
    QQuickWindow* createWindow();
    QQuickItem* item(const QString& objectName) const;
};

// Left press at `from`, six moves with the left button held along the line,
// left release at `to`; all through mouseAt.
void dragLeft(QQuickWindow* window, QPointF from, QPointF to);
// Moves to the centre of the item, presses and releases `button` there.
void clickWith(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button);
// A key press and release with empty text sent to the window, then one round of events.
void keyTap(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false);

} // namespace qx::captureplugin::preview
