/*
 * Builds QML windows for the preview checks, brings them to a stable size, and saves or compares
 * what they render. A window is normally created, shown and settled before its picture is taken,
 * because a grab records whatever size and layout exist at that moment. Saving a shot can also
 * walk the visual tree and list rectangles whose edges miss whole device pixels. Pictures are
 * encoded in memory and then handed to the whole-file writer. Nothing is kept between calls, so
 * the order is up to the caller.
 */
#include "capture/preview/preview_window.h"

#include "capture/preview/preview_harness.h"

#include "capture/settings/whole_file.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTextStream>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>

namespace qx::captureplugin::preview {

namespace {

constexpr int deepestLevel = 40;

// Types extended in QML carry a suffix after an underscore, so "QQuickRectangle_QML_7" becomes
// "QQuickRectangle" and still matches the rectangle test. Without an underscore indexOf gives -1,
// and left(-1) keeps the whole name.
QString shortClassName(const QObject* object)
{
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return name.left(name.indexOf(QLatin1Char('_')));
}

// Allows for rounding noise in the scaled coordinates: 10.01 passes, 12.5 is reported.
bool offWholePixel(qreal value)
{
    return std::abs(value - std::round(value)) > 0.02;
}

} // namespace

// Recurses depth first and appends one line per misaligned rectangle. A hidden or fully
// transparent item ends its branch, since its children are not drawn either.
void writeEdges(QTextStream& out, QQuickItem* item, int depth, const QString& parentPath, qreal dpr)
{
    if (!item->isVisible() || item->opacity() <= 0 || depth > deepestLevel)
        return;
    const QString className = shortClassName(item);
    const QString path
        = parentPath + QLatin1Char('/') + (item->objectName().isEmpty() ? className : item->objectName());
    if (className == QLatin1String("QQuickRectangle") && item->width() > 0 && item->height() > 0) {
        // Scene coordinates include the offsets and transforms of the parents; multiplying by dpr
        // gives device pixels. A left edge at 10 is whole at scale 1 but lands on 12.5 at 1.25.
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const qreal left = scene.left() * dpr, top = scene.top() * dpr;
        const qreal right = scene.right() * dpr, bottom = scene.bottom() * dpr;
        const QObject* border = item->property("border").value<QObject*>();
        const qreal borderWidth = border ? border->property("width").toReal() : 0;
        const qreal alpha = item->property("color").value<QColor>().alphaF();
        const bool seen = alpha > 0.02 || borderWidth > 0;
        if (seen && (offWholePixel(left) || offWholePixel(top) || offWholePixel(right) || offWholePixel(bottom))) {
            auto fixed = [](qreal value, int decimals) { return QString::number(value, 'f', decimals); };
            out << QStringLiteral("l=%1 t=%2 r=%3 b=%4 | %5x%6 dev | border %7 radius %8 alpha %9 | ")
                       .arg(fixed(left, 2), fixed(top, 2), fixed(right, 2), fixed(bottom, 2), fixed(right - left, 2),
                           fixed(bottom - top, 2), fixed(borderWidth, 2),
                           QString::number(item->property("radius").toReal()), fixed(alpha, 2))
                << QStringLiteral("%1 (qml y=%2 h=%3)").arg(path, fixed(item->y(), 3), fixed(item->height(), 3))
                << '\n';
        }
    }
    // Outside the rectangle test, so that items of other types are still searched for rectangles
    // inside them.
    for (QQuickItem* child : item->childItems())
        writeEdges(out, child, depth + 1, path, dpr);
}

// The caller owns the window returned. Null means the QML did not load, did not create an object
// or made something other than a window; the reason is logged and a wrong object is deleted.
QQuickWindow* createFixtureWindow(QQmlComponent& component, const QByteArray& qml, const QUrl& url)
{
    component.setData(qml, url);
    QObject* object = component.isReady() ? component.create() : nullptr;
    if (auto* window = qobject_cast<QQuickWindow*>(object))
        return window;
    log(object ? QStringLiteral("%1: the fixture is no window").arg(url.toString())
               : component.errorString().trimmed());
    delete object;
    return nullptr;
}

bool savePicture(const QImage& picture, const QString& path, const char* format, int quality)
{
    if (picture.isNull())
        return false;
    // Encoded whole first: the file is then written, checked for its full
    // length and flushed before it takes the name.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    const QByteArray suffix = QFileInfo(path).suffix().toLatin1();
    // A buffer has no file name from which to infer the format, so without an explicit one the
    // path's suffix is passed.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, format ? format : suffix.constData(), quality))
        return false;
    return writeWholeFile(path, bytes) == platform::error::success;
}

// The rect is in device pixels from the screen's top left corner. With the window 100 units from
// the screen's left at scale 1.5, the offset is 150, so a rect starting at 200 starts at 50 in the
// window.
bool showsFixture(const QImage& picture, QQuickWindow* fixture, const QRect& rect)
{
    if (!fixture || !fixture->screen() || picture.isNull())
        return false;
    const qreal dpr = fixture->devicePixelRatio();
    const QPoint offset = fixture->geometry().topLeft() - fixture->screen()->geometry().topLeft();
    const QRect inWindow = rect.translated(-QPoint(qRound(offset.x() * dpr), qRound(offset.y() * dpr)));
    const QImage rendered = fixture->grabWindow();
    // QImage::copy would fill any part outside the source with blank pixels, so a rect that leaves
    // the window is refused first.
    if (!rendered.rect().contains(inWindow) || picture.size() != inWindow.size())
        return false;
    // Image equality needs equal formats; RGB32 also leaves alpha out, so only colours count, and
    // they must match exactly.
    return rendered.copy(inWindow).convertToFormat(QImage::Format_RGB32)
        == picture.convertToFormat(QImage::Format_RGB32);
}

bool saveShot(QQuickWindow* window, const QString& path)
{
    const QImage grab = window->grabWindow();
    if (edgesWanted()) {
        // An edge list that cannot be written is left out; the picture is still saved.
        QString edges;
        QTextStream out(&edges);
        writeEdges(out, window->contentItem(), 0, QString(), window->effectiveDevicePixelRatio());
        out.flush();
        writeOutput(path + QStringLiteral(".edges.txt"), edges.toUtf8());
    }
    const bool saved = savePicture(grab, path, "PNG");
    log(QStringLiteral("%1 %2 %3x%4")
            .arg(saved ? QStringLiteral("saved") : QStringLiteral("NOT saved"), path)
            .arg(grab.width())
            .arg(grab.height()));
    return saved;
}

// Rendering can itself change the layout, so each pass resizes the content, lets events run and
// grabs a frame. It ends early from the second pass on, once the heights agree; running out of
// passes is not reported.
void settle(QQuickWindow* window, int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        window->contentItem()->setSize(QSizeF(window->width(), window->height()));
        pump(200);
        window->grabWindow();
        if (pass >= 1 && window->height() == window->contentItem()->height())
            return;
    }
}

void showOffScreen(QWindow* window)
{
    window->setFlags(window->flags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    window->setProperty("_q_showWithoutActivating", true);
    window->setMaximumHeight(32000);
    // Window positions are in logical units, so the device distance is divided by the scale: 24000
    // at 1.5 becomes 16000.
    const int at = static_cast<int>(std::floor(24000 / window->devicePixelRatio()));
    window->setPosition(at, at);
    window->show();
}

// Searches the item itself, then its visual children depth first; with duplicate names the first
// one met wins.
QQuickItem* findItem(QQuickItem* item, const QString& objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}

QQuickItem* findWindowItem(QQuickWindow* window, const QByteArray& objectName)
{
    const QString name = QString::fromLatin1(objectName);
    // The QObject tree is tried first. Items such as a Repeater's delegates may hang only in the
    // visual tree, which the second search covers.
    if (auto* found = window->findChild<QQuickItem*>(name))
        return found;
    return findItem(window->contentItem(), name);
}

} // namespace qx::captureplugin::preview
