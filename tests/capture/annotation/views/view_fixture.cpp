/*
 * Drives a QML view the way a user would and gives tests its items by object name. The constructor
 * publishes the model to QML, show() loads the view and waits for its window to become active, and
 * the lookups then walk the live item tree. Input goes to the window at scene positions, so
 * whatever item lies there receives it. Redaction scans are parked by scanByHand() until
 * answerScan() completes them.
 */
#include "view_fixture.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QWheelEvent>
#include <QtQml/QQmlContext>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

#include <utility>

namespace qx::capture::testing {

namespace {

// Depth first with a parent before its children, so item() returns the outermost match on the
// first branch that has one.
void collect(QQuickItem* at, QLatin1String name, QList<QQuickItem*>& found)
{
    if (at->objectName() == name)
        found.append(at);
    for (QQuickItem* child : at->childItems())
        collect(child, name, found);
}

} // namespace

ViewFixture::ViewFixture()
{
    // Set before any load, so bindings find the model on their first evaluation.
    quick.view().rootContext()->setContextProperty(QStringLiteral("previewAnnotation"), &model);
}

bool ViewFixture::show(const QByteArray& qml, QSize size)
{
    if (!quick.load(qml, size))
        return false;
    quick.view().requestActivate();
    return waitUntil([this] { return quick.view().isActive(); });
}

QList<QQuickItem*> ViewFixture::all(const char* name) const
{
    QList<QQuickItem*> found;
    if (quick.root())
        collect(quick.root(), QLatin1String(name), found);
    return found;
}

QQuickItem* ViewFixture::item(const char* name) const
{
    const QList<QQuickItem*> found = all(name);
    return found.isEmpty() ? nullptr : found.first();
}

bool ViewFixture::shown(const char* name) const
{
    const QQuickItem* found = item(name);
    return found && found->isVisible();
}

QPoint ViewFixture::centreOf(const QQuickItem* item) const
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void ViewFixture::clickAt(QPoint at, Qt::MouseButton button)
{
    QTest::mouseMove(&quick.view(), at);
    QTest::mouseClick(&quick.view(), button, {}, at);
}

bool ViewFixture::tap(const char* name)
{
    // Rows place their children when the window polishes.
    QQuickTest::qWaitForPolish(&quick.view());
    if (!shown(name))
        return false;
    clickAt(centreOf(item(name)));
    return true;
}

void ViewFixture::type(const QString& text)
{
    // toLatin1() gives 0 for a character outside Latin-1, so text should stay within that set.
    for (const QChar c : text)
        QTest::keyClick(&quick.view(), c.toLatin1());
}

bool ViewFixture::wheel(const char* name, int angle)
{
    QQuickTest::qWaitForPolish(&quick.view());
    if (!shown(name))
        return false;
    const QPointF at = centreOf(item(name));
    QTest::mouseMove(&quick.view(), at.toPoint());
    // The pixel delta stays empty and only the angle delta is filled, as for a notched mouse
    // wheel.
    QWheelEvent event(at, quick.view().mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&quick.view(), &event);
    return true;
}

void ViewFixture::scanByHand()
{
    SmartHooks hooks;
    hooks.scan = [this](const QImage&, const QRect& area, double, std::function<void(RedactScan)> done) {
        scanArea = area;
        scanDone = std::move(done);
    };
    hooks.autoScan = [] { return true; };
    model.setSmartHooks(hooks);
}

bool ViewFixture::answerScan(const QList<RedactLine>& lines)
{
    if (!waitUntil([this] { return bool(scanDone); }))
        return false;
    RedactScan scan;
    scan.lines = lines;
    // Empties scanDone before calling it, so a scan requested from inside the callback is kept and
    // a second answer waits for a new request.
    std::exchange(scanDone, {})(std::move(scan));
    return true;
}

RedactLine lineAt(const QRectF& box, const QString& text)
{
    RedactLine line;
    line.corners = QPolygonF{box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
    line.text = text;
    return line;
}

bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 10000)
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace qx::capture::testing
