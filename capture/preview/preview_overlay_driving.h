#pragma once

#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/screen/hover_sources.h"

#include <QtCore/QByteArray>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTranslator>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <memory>

class QQuickItem;
class QWindow;

// Driving the capture overlay of the module from a check: the overlay made on
// a screen and session of the check's own, drags, clicks and key taps sent to it.
namespace qx::captureplugin::preview {

// The module's CaptureOverlay on the session and screen; null, with the
// component's error string logged, when it cannot be made.
QQuickWindow* createOverlay(QQmlEngine& engine, capture::CaptureSession& session, capture::CaptureScreen& screen);

// The engine prepared and the overlay made as `createOverlay`, then sized to
// `logical`, shown off the screen and settled.
QQuickWindow* showOverlayOffScreen(
    QQmlEngine& engine, capture::CaptureSession& session, capture::CaptureScreen& screen, QSize logical);

// A move to `from`, a left press there, six moves with the left button held
// (each at its exact point with the global point rounded, one pass of events
// after each) and a left release at `to`.
void dragInSixSteps(QWindow* window, QPointF from, QPointF to);

// A key press carrying `text` and its release without text, sent at once.
void tapKey(
    QWindow* window, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}, bool autoRepeat = false);

// A key tap as `tapKey` with empty text, then one round of events.
void keyTap(QWindow* window, int key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false);

// Moves to the centre of the item, presses and releases `button` there.
void clickWith(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button);

// A key tap as `tapKey`, then 20 ms of events.
void pressKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {});

// What a check over a full-screen fixture window begins and ends with: its
// output folder, the English catalogue with "--english", the module's engine
// and the fixture window.
struct FullScreenCheck {
    QString output;
    QTranslator translator;
    QQmlEngine engine;
    QQmlComponent component{&engine};
    std::unique_ptr<QQuickWindow> fixture;

    // Makes the output folder ("--preview-capture-tools", else "."), loads
    // the catalogue, prepares the engine and shows the fixture made from QML
    // text full screen, settled; false, with the component's error string
    // logged, when it cannot be made.
    bool open(const QStringList& arguments, const QByteArray& qml, const QUrl& url);
    // Hides the fixture and logs "<name>: passed|failed; N warning(s)"; 0
    // when passed with no warning, else 4.
    int verdict(const QString& name, bool passed);
};

// The same size and the same colour at every pixel, whatever the formats.
bool samePixels(const QImage& a, const QImage& b);

// A number in its shortest decimal form.
QString shortNumber(double value);

// "x,y wxh", the logical one's numbers in their shortest decimal form.
QString rectText(const QRect& rect);
QString rectText(const QRectF& rect);

// A real capture overlay over one synthetic screen, for the checks that drive
// the overlay without the capture controller.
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
    // Prepares the engine and makes the overlay window with the session and
    // the screen, as `createOverlay`.
    QQuickWindow* createWindow();
    // The same window made by `showOverlayOffScreen`.
    QQuickWindow* showWindowOffScreen(QSize logical);
    QQuickItem* item(const QString& objectName) const;
};

} // namespace qx::captureplugin::preview
