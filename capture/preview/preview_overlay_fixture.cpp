/*
 * Implements the overlay fixture together with the mouse and key input used on its window. The
 * screen is placed and given its picture first, the session begins on that screen, and the QML
 * overlay receives pointers to both. Items are then looked up by object name in the window the
 * fixture remembers, and their centres become the points for clicks. Input goes straight to the
 * window as events.
 */
#include "capture/preview/preview_overlay_fixture.h"

#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_window.h"
#include "capture/uikit/quillet_module.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>

namespace qx::captureplugin::preview {

double OverlayFixture::primaryDpr()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen the ratio falls back to 1.0, so sizes computed from it stay usable.
    return primary ? primary->devicePixelRatio() : 1.0;
}

QImage OverlayFixture::picture(QSize logical, double dpr)
{
    return QImage(
        int(std::lround(logical.width() * dpr)), int(std::lround(logical.height() * dpr)), QImage::Format_RGB32);
}

QRect OverlayFixture::physical(const QRectF& logical, double dpr)
{
    const auto at = [dpr](double v) { return int(std::lround(v * dpr)); };
    // QRect built from two points includes the second one, hence the 1 taken off the right and
    // bottom edges: 0 to 10 logical at 2.0 covers pixels 0 to 19.
    return QRect(QPoint(at(logical.x()), at(logical.y())),
        QPoint(at(logical.x() + logical.width()) - 1, at(logical.y() + logical.height()) - 1));
}

void OverlayFixture::begin(const QImage& picture, double dpr, QSize logical, const capture::HoverSources& sources)
{
    // The bounds come from the picture's size in physical pixels, while the logical size is passed
    // separately; the caller keeps the two in step with the ratio.
    screen.place(QRect(QPoint(0, 0), picture.size()), dpr, logical);
    screen.setImage(picture);
    session.begin({&screen}, sources);
}

QQuickWindow* OverlayFixture::createWindow()
{
    // The engine is prepared before the text below is compiled, since that text imports the
    // module.
    uikit::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import Quillet\nCaptureOverlay {}\n", QUrl(QStringLiteral("qrc:/preview-overlay.qml")));
    // Session and screen go in as initial properties, so they are set before the overlay completes
    // and its first bindings can read them.
    QObject* object = component.isReady()
        ? component.createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue(&session)},
            {QStringLiteral("screenModel"), QVariant::fromValue(&screen)}})
        : nullptr;
    window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        log(component.errorString());
        delete object;
    }
    return window;
}

QQuickItem* OverlayFixture::item(const QString& objectName) const
{
    // Null until a window has been made, so callers check the result before clicking on it.
    return window ? findItem(window->contentItem(), objectName) : nullptr;
}

void dragLeft(QQuickWindow* window, QPointF from, QPointF to)
{
    mouseAt(window, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    mouseAt(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The difference is a QPointF, so dividing by the integer 6 does not truncate: a drag of 9
    // pixels advances 1.5 each time.
    for (int i = 1; i <= 6; ++i)
        mouseAt(window, QEvent::MouseMove, from + (to - from) * i / 6, Qt::NoButton, Qt::LeftButton);
    mouseAt(window, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void clickWith(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button)
{
    const QPointF centre = item->mapRectToScene(item->boundingRect()).center();
    mouseAt(window, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
    mouseAt(window, QEvent::MouseButtonPress, centre, button, button);
    mouseAt(window, QEvent::MouseButtonRelease, centre, button, Qt::NoButton);
}

void keyTap(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    // The text is empty, so the receiver has only the key code and modifiers to go by.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat, 1);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat, 1);
    QCoreApplication::sendEvent(window, &release);
    // Lets work queued by the two key events run before the caller looks at the outcome.
    QCoreApplication::processEvents();
}

} // namespace qx::captureplugin::preview
