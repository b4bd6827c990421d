// Loaded into a plug-in process with LD_PRELOAD by WindowProbe: answers every
// connection to the socket named by QX_WINDOW_PROBE with one JSON document of
// the process's shown QML and widget windows and their visible items, then
// closes it. It only reads; the test drives the windows through the X server.
#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaObject>
#include <QtCore/QSocketNotifier>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Held inside a function so that the string is built on first use: load() may run before objects
// at namespace scope are constructed.
std::string& socketPath()
{
    static std::string path;
    return path;
}

// The class names from the item's own type up to QQuickItem or QWidget, QML
// type suffixes ("_QMLTYPE_12", "_QML_3") cut off.
QJsonArray typesOf(const QObject* object)
{
    QJsonArray types;
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        QString name = QString::fromLatin1(meta->className());
        // FlatButton_QMLTYPE_12 becomes FlatButton. Asking for a position above 0 keeps a name
        // that starts with the marker from being cut to nothing.
        if (const qsizetype cut = name.indexOf(QLatin1String("_QML")); cut > 0)
            name.truncate(cut);
        // Neighbouring classes can share a name once the suffix is gone; OcrPanel_QML_3 over
        // OcrPanel_QMLTYPE_12 is listed once.
        if (types.isEmpty() || types.last().toString() != name)
            types.append(name);
        // Windows derive from neither class when they are Qt Quick windows, so their list runs on
        // to QObject.
        if (name == QLatin1String("QQuickItem") || name == QLatin1String("QWidget"))
            break;
    }
    return types;
}

void addNumber(QJsonObject& out, const QQuickItem* item, const char* property, const char* key)
{
    const QVariant value = item->property(property);
    // An invalid value means the item has no such property. The key is then left out and the
    // reader falls back to its own default.
    if (value.isValid())
        out.insert(QLatin1String(key), value.toDouble());
}

void describe(const QQuickItem* item, int parent, double opacity, QJsonArray& items)
{
    // Returning here drops the whole subtree, so no listed item has a parent that is missing from
    // the list.
    if (!item->isVisible())
        return;
    // Opacity multiplies down the tree: an item at 0.5 inside a parent at 0.5 is reported as 0.25.
    opacity *= item->opacity();
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QJsonObject out{{"types", typesOf(item)}, {"name", item->objectName()}, {"parent", parent}, {"x", rect.x()},
        {"y", rect.y()}, {"width", rect.width()}, {"height", rect.height()}, {"opacity", opacity},
        {"enabled", item->isEnabled()}, {"clip", item->clip()}, {"activeFocus", item->hasActiveFocus()}};
    // Compares class names as text, which needs no private Qt Quick headers for these types.
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput")) {
        out.insert(QLatin1String("text"), item->property("text").toString());
        // A type without this property yields an invalid value, which reads as false.
        out.insert(QLatin1String("truncated"), item->property("truncated").toBool());
        for (const char* colour : {"color", "selectionColor", "selectedTextColor"}) {
            const QVariant value = item->property(colour);
            if (value.isValid())
                out.insert(QLatin1String(colour), value.value<QColor>().name(QColor::HexArgb));
        }
        addNumber(out, item, "horizontalAlignment", "halign");
        addNumber(out, item, "verticalAlignment", "valign");
    }
    addNumber(out, item, "current", "current");
    addNumber(out, item, "contentWidth", "contentWidth");
    addNumber(out, item, "contentHeight", "contentHeight");
    if (item->inherits("QQuickFlickable")) {
        out.insert(QLatin1String("flickable"), true);
        addNumber(out, item, "contentX", "contentX");
        addNumber(out, item, "contentY", "contentY");
    }
    // Taken before the append, so it is the position this item is about to get. The children
    // receive it as their parent index, which puts parents ahead of children.
    const int index = int(items.size());
    items.append(out);
    for (const QQuickItem* child : item->childItems())
        describe(child, index, opacity, items);
}

// The text a widget shows: a label's, a field's, a button's, a list box's chosen entry.
QString textOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* field = qobject_cast<const QLineEdit*>(widget))
        return field->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* box = qobject_cast<const QComboBox*>(widget))
        return box->currentText();
    return {};
}

void describe(const QWidget* widget, const QWidget* window, int parent, QJsonArray& items)
{
    if (!widget->isVisible())
        return;
    // mapTo requires `window` to be an ancestor of the widget; the callers ensure it by walking
    // down from the window's children.
    const QRect rect(widget->mapTo(window, QPoint()), widget->size());
    QJsonObject out{{"types", typesOf(widget)}, {"name", widget->objectName()}, {"parent", parent}, {"x", rect.x()},
        {"y", rect.y()}, {"width", rect.width()}, {"height", rect.height()}, {"enabled", widget->isEnabled()}};
    const QString text = textOf(widget);
    // A widget without text gets no key at all, so the reader does not take it for a text.
    if (!text.isEmpty())
        out.insert(QLatin1String("text"), text);
    const int index = int(items.size());
    items.append(out);
    // A dialog may be the child of a widget and still be a window of its own. It is left out here
    // because addWidgetWindows lists it as a top-level widget.
    for (const QObject* child : widget->children())
        if (const auto* childWidget = qobject_cast<const QWidget*>(child); childWidget && !childWidget->isWindow())
            describe(childWidget, window, index, items);
}

// The shown widget windows: dialogs and the questions they ask.
void addWidgetWindows(QJsonArray& windows)
{
    // Asking for widgets makes sense only under a QApplication; a process with a plain
    // QGuiApplication has none.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        QJsonArray items;
        // The window itself is not an item, so its direct children get the parent -1.
        for (const QObject* child : window->children())
            if (const auto* widget = qobject_cast<const QWidget*>(child); widget && !widget->isWindow())
                describe(widget, window, -1, items);
        const QRect g = window->geometry();
        windows.append(
            QJsonObject{{"title", window->windowTitle()}, {"name", window->objectName()}, {"types", typesOf(window)},
                {"x", g.x()}, {"y", g.y()}, {"width", g.width()}, {"height", g.height()}, {"items", items}});
    }
}

QByteArray dump()
{
    QJsonArray windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // The native windows behind widgets fail this cast, so widget windows are not listed
        // twice.
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible())
            continue;
        QJsonArray items;
        describe(quick->contentItem(), -1, 1.0, items);
        const QRect g = quick->geometry();
        windows.append(QJsonObject{{"title", quick->title()}, {"name", quick->objectName()}, {"types", typesOf(quick)},
            {"x", g.x()}, {"y", g.y()}, {"width", g.width()}, {"height", g.height()}, {"items", items}});
    }
    addWidgetWindows(windows);
    return QJsonDocument(QJsonObject{{"windows", windows}}).toJson(QJsonDocument::Compact);
}

void answer(int listener)
{
    // The accepted socket does not inherit the listener's non-blocking mode, so the sends below
    // wait for the reader.
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    // Runs in the application's thread, where the notifier fires, so items and widgets do not
    // change under the walk.
    const QByteArray bytes = dump();
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a reader that
        // has gone away into an error; without it SIGPIPE could end the process being tested.
        const ssize_t n = send(client, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += n;
    }
    // Closing is what tells the reader that the document is complete.
    close(client);
}

void listen()
{
    // Non-blocking, so that accept4 returns at once instead of freezing the application if the
    // connection has vanished since the notifier fired.
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
    unlink(address.sun_path); // left by an earlier process of the same test
    // The leading colons on the last call matter: a plain listen would find this function instead
    // of the system's.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 4) != 0) {
        qWarning("window probe: cannot listen on %s: %s", socketPath().c_str(), std::strerror(errno));
        return;
    }
    auto* notifier = new QSocketNotifier(listener, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [listener] { answer(listener); });
}

void onApplication()
{
    // This runs while the application object is still being constructed. Queuing the call delays
    // it until events are processed, when the application is complete.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &listen, Qt::QueuedConnection);
}

// Runs when the library is loaded, before the program's main: the probe is
// set up for this process only; programs it starts do not load it again.
__attribute__((constructor)) void load()
{
    const char* path = std::getenv("QX_WINDOW_PROBE");
    if (!path || !*path)
        return;
    // Copied before the variables are removed, since the pointer from getenv may not outlast that.
    socketPath() = path;
    unsetenv("QX_WINDOW_PROBE");
    unsetenv("LD_PRELOAD");
    qAddPreRoutine(&onApplication);
}

} // namespace
