#pragma once

#include "capture/preview/preview_overlay_driving.h"

#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QPointF>
#include <QtCore/QStringList>

class QQuickWindow;

namespace qx::captureplugin::preview {

// The capture toolbar on a real overlay: its two-card layout, the grip drag,
// keys, placement and style panel, and the editor's one-row toolbar; with
// "--brush" the brush stroke checks after the layout.
int runToolbarDrag(const QStringList& arguments);

// What the toolbar checks and the brush checks share.
struct ToolbarCheck {
    OverlayFixture& fixture;
    QQuickWindow* window = nullptr;
    QDir output;
    double dpr = 1;
    bool ok = true;

    // Logs "FAIL: <message>" and clears ok when the condition is false.
    void expect(bool condition, const QString& message);
    // Settles and saves the window as <name>.png; a picture not saved clears ok.
    void shot(const QString& name);
    // One synthetic mouse event, then events processed.
    void mouse(QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons buttons);
};

} // namespace qx::captureplugin::preview
