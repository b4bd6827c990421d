/*
 * Opens a real capture and probes it at the points given on the command line. For a point, the
 * overlay that covers it is found, the pointer is moved there, a picture is saved, and the wheel
 * walks through the offered rectangles until one repeats. The wheel is then turned back, so that
 * the next point on the same screen starts afresh. The exit code rests on how many points offered
 * more than one rectangle.
 */
#include "capture/preview/preview_elements.h"

#include "capture/preview/preview_capture_state.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_screen.h"
#include "capture/uikit/quillet_module.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureScreen;
using capture::CaptureSession;

struct Point {
    QString name;
    QPoint at;
};

// "x,y;x,y": empty parts dropped, text that is no number reads as 0.
QList<Point> pointsOf(const QString& text)
{
    QList<Point> points;
    // The text "10,20;;30" gives two points, (10,20) and (30,0): the empty part is dropped and the
    // missing y reads as 0.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList xy = part.split(QLatin1Char(','));
        points.append({part, QPoint(xy.value(0).toInt(), xy.value(1).toInt())});
    }
    return points;
}

QString rectText(const QRect& r)
{
    return QStringLiteral("[%1,%2 %3x%4]").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The last top-level window whose screen model holds the point.
Overlay overlayAt(const QPoint& point)
{
    Overlay found;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // A window without the property yields a null pointer here and is skipped, so windows that
        // are no overlay do no harm. The window or session of a match can still be null, which the
        // caller checks.
        auto* screen = qobject_cast<CaptureScreen*>(window->property("screenModel").value<QObject*>());
        if (!screen || !screen->nativeRect().contains(point))
            continue;
        found = {qobject_cast<QQuickWindow*>(window),
            qobject_cast<CaptureSession*>(window->property("session").value<QObject*>()), screen};
    }
    return found;
}

// One step through the hover candidates, as the wheel takes it.
void stepHover(CaptureSession& session, int screen, const QPoint& point, int step)
{
    for (int i = 0; i < std::abs(step); ++i)
        session.wheelAt(screen, point, step > 0 ? 1 : -1);
}

} // namespace

int runElements(const QStringList& arguments)
{
    const QString folder = valueAfter(arguments, QStringLiteral("--preview-capture-tools"), QStringLiteral("."));
    QDir().mkpath(folder);
    auto engine = std::make_unique<QQmlApplicationEngine>();
    uikit::prepareEngine(*engine);
    const QString appDir = valueAfter(arguments, QStringLiteral("--app-dir"));
    if (!appDir.isEmpty())
        engine->addImportPath(QDir(appDir).filePath(QStringLiteral("qml")));
    auto controller = std::make_unique<capture::Capture>(engine.get(), capture::Capture::Callbacks{});
    controller->toggle();
    pump(1500);

    const QList<Point> points = pointsOf(valueAfter(arguments, QStringLiteral("--elements")));
    int rich = 0;
    CaptureSession* last = nullptr;
    for (qsizetype n = 0; n < points.size(); ++n) {
        const Point& p = points[n];
        const Overlay overlay = overlayAt(p.at);
        if (!overlay.window || !overlay.session || !overlay.session->active()) {
            log(QStringLiteral("no capture overlay at %1").arg(p.name));
            return 3;
        }
        CaptureSession& session = *overlay.session;
        last = &session;
        const int index = overlay.screen->index();
        const QPoint origin = overlay.screen->nativeRect().topLeft();
        // The session takes positions relative to the screen: with an origin of (1920,0), the
        // point (2000,100) becomes (80,100).
        const QPoint relative = p.at - origin;
        session.pointerMoved(index, relative);
        pump(600);
        // Rectangles that arrived while waiting come with the second move.
        session.pointerMoved(index, relative);
        pump(100);
        saveShot(overlay.window, QDir(folder).filePath(QStringLiteral("elements-%1.png").arg(n + 1)));
        QStringList found;
        QRect seen;
        // Ends when a wheel step leaves the rectangle unchanged. With A, B and C on offer, the
        // third step stays on C and the list holds three. A null first rectangle equals the
        // initial value of seen, so nothing is listed.
        for (QRect r = session.hoverRect(); r != seen; r = session.hoverRect()) {
            seen = r;
            found << rectText(r.translated(origin));
            stepHover(session, index, relative, 1);
        }
        log(QStringLiteral("at %1: %2").arg(p.name, found.join(QLatin1Char(' '))));
        // One step was taken for each rectangle listed, so the same number goes back.
        stepHover(session, index, relative, -int(found.size()));
        if (found.size() > 1)
            ++rich;
    }
    if (last)
        last->keyPressed(Qt::Key_Escape, Qt::NoModifier, false);
    pump(500);
    const int code = !points.isEmpty() && rich == points.size() ? 0 : 1;
    // The controller was given the engine's bare pointer, so it must go first.
    controller.reset();
    engine.reset();
    return code;
}

} // namespace qx::captureplugin::preview
