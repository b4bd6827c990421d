#include "capture/preview/preview_overlay_driving.h"

#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

namespace qx::captureplugin::preview {

QQuickWindow* createOverlay(QQmlEngine& engine, capture::CaptureSession& session, capture::CaptureScreen& screen)
{
    QQmlComponent component(&engine);
    component.setData("import Quillet\nCaptureOverlay {}\n", QUrl(QStringLiteral("qrc:/quillet/check-overlay.qml")));
    // A component that is not ready must not be asked for an object.
    QObject* made = component.isReady()
        ? component.createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue(&session)},
            {QStringLiteral("screenModel"), QVariant::fromValue(&screen)}})
        : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        log(component.errorString().trimmed());
        delete made;
    }
    return window;
}

void dragInSixSteps(QWindow* window, QPointF from, QPointF to)
{
    mouseAt(window, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    mouseAt(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 6; ++step)
        mouseAt(window, QEvent::MouseMove, from + (to - from) * step / 6.0, Qt::NoButton, Qt::LeftButton);
    mouseAt(window, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void tapKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, false, 1);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), false, 1);
    QCoreApplication::sendEvent(window, &release);
}

void pressKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    tapKey(window, key, modifiers, text);
    pump(20);
}

QQuickWindow* showFullScreenFixture(QQmlComponent& component, const QByteArray& qml, const QUrl& url)
{
    QQuickWindow* fixture = createFixtureWindow(component, qml, url);
    if (fixture) {
        // Without a window manager nothing resizes a window shown full screen.
        fixture->setGeometry(fixture->screen()->geometry());
        fixture->showFullScreen();
        settle(fixture, 4);
    }
    return fixture;
}

bool samePixels(const QImage& a, const QImage& b)
{
    return a.size() == b.size() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

bool previewFault(const char* fault)
{
    return qEnvironmentVariable("QX_PREVIEW_FAULT").split(QLatin1Char(',')).contains(QLatin1String(fault));
}

QString shortNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace qx::captureplugin::preview
