#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

class QImage;
class QQmlComponent;
class QRect;
class QQuickItem;
class QQuickWindow;
class QTextStream;
class QWindow;

// A preview check's windows: shown off-screen, settled, saved as pictures.
namespace qx::captureplugin::preview {

// The fixture window made by `component` from QML text under a made-up
// URL; null, with the component's error string logged, when it fails.
QQuickWindow* createFixtureWindow(QQmlComponent& component, const QByteArray& qml, const QUrl& url);

// Writes the picture under `path` through a temporary file that is renamed
// into place once complete, so a failed write leaves no truncated picture;
// the format comes from the suffix unless given.
bool savePicture(const QImage& picture, const QString& path, const char* format = nullptr, int quality = -1);

// Whether `picture` is what the fixture window itself renders at `rect`, in
// the physical pixels of the fixture's screen. False when the window does not
// cover that place, so the picture of a screen the fixture never filled (one
// colour where the fixture is not, or another colour) cannot pass for it.
bool showsFixture(const QImage& picture, QQuickWindow* fixture, const QRect& rect);

// Grabs the window and saves it as PNG at `path` (with an edge list beside
// it when the edges flag is set); logs "saved" or "NOT saved".
bool saveShot(QQuickWindow* window, const QString& path);
// The edge lines of the rectangles below `item` whose device edges fall off
// whole pixels (the edge list saveShot writes, exposed for its own checks).
void writeEdges(QTextStream& out, QQuickItem* item, int depth, const QString& parentPath, qreal dpr);

// Lets layout and rendering finish: passes of 200 ms, each ending with a
// grab; stops after the second pass once the content height holds.
void settle(QQuickWindow* window, int passes);
// Shows the window far outside every screen, without activating it.
void showOffScreen(QWindow* window);

// The item itself or the first of its descendants (depth first, in child
// order) with that object name.
QQuickItem* findItem(QQuickItem* item, const QString& objectName);
// A Quick item of that name among the window's QObject descendants, else
// findItem from its content item.
QQuickItem* findWindowItem(QQuickWindow* window, const QByteArray& objectName);

} // namespace qx::captureplugin::preview
