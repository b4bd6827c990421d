#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QUrl>

class QImage;
class QQmlComponent;
class QQmlEngine;
class QQuickWindow;
class QWindow;

namespace qx::capture {
class CaptureScreen;
class CaptureSession;
} // namespace qx::capture

// Driving the capture overlay of the module from a check: the overlay made on
// a screen and session of the check's own, drags and key taps sent to it.
namespace qx::captureplugin::preview {

// The module's CaptureOverlay on the session and screen; null, with the
// component's error string logged, when it cannot be made.
QQuickWindow* createOverlay(QQmlEngine& engine, capture::CaptureSession& session, capture::CaptureScreen& screen);

// A move to `from`, a left press there, six moves with the left button held
// (each at its exact point with the global point rounded, one pass of events
// after each) and a left release at `to`.
void dragInSixSteps(QWindow* window, QPointF from, QPointF to);

// A key press carrying `text` and its release without text, sent at once.
void tapKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {});

// A key tap as `tapKey`, then 20 ms of events.
void pressKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {});

// The fixture window made from QML text, shown full screen and settled;
// null, with the component's error string logged, when it cannot be made.
QQuickWindow* showFullScreenFixture(QQmlComponent& component, const QByteArray& qml, const QUrl& url);

// The same size and the same colour at every pixel, whatever the formats.
bool samePixels(const QImage& a, const QImage& b);

// True when QX_PREVIEW_FAULT names `fault` (a comma-separated list): the
// check's driver then does one step wrong on purpose, to show it fails.
bool previewFault(const char* fault);

// A number in its shortest decimal form.
QString shortNumber(double value);

} // namespace qx::captureplugin::preview
