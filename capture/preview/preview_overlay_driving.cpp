/*
 * Gives a check what it needs to run the capture overlay without a user: a window made from a few
 * lines of QML, synthetic mouse and key events sent to it, and pixel and rectangle helpers to
 * judge the outcome. OverlayFixture holds a screen, a session and an engine, and passes them to
 * the free functions that create the window and keep it in its own pointer. FullScreenCheck
 * brackets a run instead: open must have returned true before verdict is called, because verdict
 * uses the fixture window.
 */
#include "capture/preview/preview_overlay_driving.h"

#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_window.h"
#include "capture/uikit/quillet_module.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>

namespace qx::captureplugin::preview {

QQuickWindow* createOverlay(QQmlEngine& engine, capture::CaptureSession& session, capture::CaptureScreen& screen)
{
    // The component only serves to build the object and may go out of scope here; the window it
    // made lives on without a parent, so the caller owns it.
    QQmlComponent component(&engine);
    component.setData("import Quillet\nCaptureOverlay {}\n", QUrl(QStringLiteral("qrc:/preview-overlay.qml")));
    // A component that is not ready must not be asked for an object.
    QObject* made = component.isReady()
        ? component.createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue(&session)},
            {QStringLiteral("screenModel"), QVariant::fromValue(&screen)}})
        : nullptr;
    // The cast gives null both for a failed creation and for a root object that is not a window.
    // The second case leaves a real object behind, which is why it is deleted below; deleting null
    // does nothing.
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        log(component.errorString().trimmed());
        delete made;
    }
    return window;
}

QQuickWindow* showOverlayOffScreen(
    QQmlEngine& engine, capture::CaptureSession& session, capture::CaptureScreen& screen, QSize logical)
{
    uikit::prepareEngine(engine);
    QQuickWindow* window = createOverlay(engine, session, screen);
    if (window) {
        // Sized before it is shown, so the first layout already has the logical size.
        window->resize(logical);
        showOffScreen(window);
        settle(window, 4);
    }
    return window;
}

void dragInSixSteps(QWindow* window, QPointF from, QPointF to)
{
    mouseAt(window, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    mouseAt(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Dividing by 6.0 keeps the steps fractional: from (0,0) to (60,30) the moves land on (10,5),
    // (20,10) and so on to (60,30), so the release comes where the last move ended.
    for (int step = 1; step <= 6; ++step)
        mouseAt(window, QEvent::MouseMove, from + (to - from) * step / 6.0, Qt::NoButton, Qt::LeftButton);
    mouseAt(window, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void tapKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text, bool autoRepeat)
{
    // sendEvent delivers before it returns, so both events can live on the stack.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, autoRepeat, 1);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat, 1);
    QCoreApplication::sendEvent(window, &release);
}

void keyTap(QWindow* window, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    tapKey(window, key, modifiers, QString(), autoRepeat);
    QCoreApplication::processEvents();
}

void clickWith(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button)
{
    // Scene coordinates are the window's own, so the centre holds however deeply the item is
    // nested. The item must not be null and must belong to this window.
    const QPointF centre = item->mapRectToScene(item->boundingRect()).center();
    mouseAt(window, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
    mouseAt(window, QEvent::MouseButtonPress, centre, button, button);
    mouseAt(window, QEvent::MouseButtonRelease, centre, button, Qt::NoButton);
}

void pressKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    tapKey(window, key, modifiers, text);
    pump(20);
}

bool FullScreenCheck::open(const QStringList& arguments, const QByteArray& qml, const QUrl& url)
{
    output = valueAfter(arguments, QStringLiteral("--preview-capture-tools"), QStringLiteral("."));
    QDir().mkpath(output);
    // Loaded before the fixture is created, so that texts translated while its QML is built can
    // already find the catalogue.
    loadLanguage(arguments, translator);
    uikit::prepareEngine(engine);
    fixture.reset(createFixtureWindow(component, qml, url));
    if (!fixture)
        return false;
    // Without a window manager nothing resizes a window shown full screen.
    fixture->setGeometry(fixture->screen()->geometry());
    fixture->showFullScreen();
    settle(fixture.get(), 4);
    return true;
}

int FullScreenCheck::verdict(const QString& name, bool passed)
{
    fixture->hide();
    // Read once, after hiding, so warnings raised by the hiding count too and the logged number is
    // the one that decides the result. A check that passed with 2 warnings logs "passed; 2
    // warning(s)" and still returns 4.
    const int warnings = warningCount();
    log(QStringLiteral("%1: %2; %3 warning(s)")
            .arg(name, passed ? QStringLiteral("passed") : QStringLiteral("failed"))
            .arg(warnings));
    return passed && warnings == 0 ? 0 : 4;
}

bool samePixels(const QImage& a, const QImage& b)
{
    // QImage's == is false for different formats even where the colours agree, hence the common
    // format. Sizes are compared first, which spares the conversion when they differ.
    return a.size() == b.size() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

QString shortNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QString rectText(const QRectF& rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(shortNumber(rect.x()), shortNumber(rect.y()), shortNumber(rect.width()), shortNumber(rect.height()));
}

double OverlayFixture::primaryDpr()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->devicePixelRatio() : 1.0;
}

QImage OverlayFixture::picture(QSize logical, double dpr)
{
    // Rounds each side on its own: 101x51 at 1.5 gives 152x77. The pixels start uninitialised, so
    // the caller has to fill the picture before reading it.
    return QImage(
        int(std::lround(logical.width() * dpr)), int(std::lround(logical.height() * dpr)), QImage::Format_RGB32);
}

QRect OverlayFixture::physical(const QRectF& logical, double dpr)
{
    // Edges are rounded, not the width, so rectangles that touch logically also touch in pixels.
    // At 1.5, x 1 with width 1 has edges 2 and 3 and covers only column 2; its right neighbour
    // starts at column 3.
    const auto at = [dpr](double v) { return int(std::lround(v * dpr)); };
    return QRect(QPoint(at(logical.x()), at(logical.y())),
        QPoint(at(logical.x() + logical.width()) - 1, at(logical.y() + logical.height()) - 1));
}

void OverlayFixture::begin(const QImage& picture, double dpr, QSize logical, const capture::HoverSources& sources)
{
    screen.place(QRect(QPoint(0, 0), picture.size()), dpr, logical);
    screen.setImage(picture);
    // The session is handed the address of the fixture's own screen, already placed and filled.
    session.begin({&screen}, sources);
}

QQuickWindow* OverlayFixture::createWindow()
{
    uikit::prepareEngine(engine);
    window = createOverlay(engine, session, screen);
    return window;
}

QQuickWindow* OverlayFixture::showWindowOffScreen(QSize logical)
{
    window = showOverlayOffScreen(engine, session, screen, logical);
    return window;
}

QQuickItem* OverlayFixture::item(const QString& objectName) const
{
    return window ? findItem(window->contentItem(), objectName) : nullptr;
}

} // namespace qx::captureplugin::preview
