#pragma once

#include <QtCore/QEvent>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <functional>

class QQuickWindow;

namespace qx::capture {
class CaptureSession;
} // namespace qx::capture

// How fast the capture overlay draws: measured over a selected region of a
// real overlay that the caller has set up, written as JSON, a log line and a
// picture; passed or failed on fixed thresholds. Both end through finish.
namespace qx::captureplugin::preview {

// Delivers one mouse event at a point of the overlay window synchronously and
// processes nothing else.
using OverlayMouse
    = std::function<void(QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons held)>;

// Sixteen curved arrows, then a 4 s hover and an 8 s arrow drag measured
// ("arrow-performance.json").
int runArrowPerformance(
    QQuickWindow* window, capture::CaptureSession& session, const QString& output, const OverlayMouse& send);

// A 12 s pen stroke, over fifty rectangles and five redactions when `busy`,
// with idle CPU before and after and the peak memory ("performance.json").
int runBrushPerformance(
    QQuickWindow* window, capture::CaptureSession& session, const QString& output, const OverlayMouse& send, bool busy);

} // namespace qx::captureplugin::preview
