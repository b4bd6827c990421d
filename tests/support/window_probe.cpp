/*
 * Questions another process over a Unix socket and judges the layout it reports. Each call to
 * windows() opens a fresh connection, reads one JSON document until the far side closes, and turns
 * it into plain ProbeWindow values; waitWindow, waitSettled and shown are loops or filters over
 * such snapshots. fitProblems works on one snapshot alone and never asks the process again. The
 * WindowProbe object owns the folder that holds the socket, so it has to outlive the questions,
 * and addTo has to fill the environment before the process starts.
 */
#include "tests/support/window_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

#ifndef QX_WINDOW_PROBE_LIBRARY
#error "QX_WINDOW_PROBE_LIBRARY names the library the process preloads"
#endif

namespace qx::testsupport {
namespace {

using namespace std::chrono_literals;

// Reads the probe's whole answer; empty when it does not answer in time.
QByteArray ask(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short, so the path always ends in a null
    // byte.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    QByteArray bytes;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // One deadline covers the whole answer, not each read, so a process that sends a little at
        // a time cannot stretch the wait beyond ten seconds.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        char buffer[65536];
        for (;;) {
            pollfd wait{fd, POLLIN, 0};
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A timeout and a failing poll are treated alike: what has arrived so far is dropped,
            // so the caller sees no answer instead of half a document.
            if (left <= 0ms || poll(&wait, 1, int(left.count())) <= 0) {
                bytes.clear();
                break;
            }
            const ssize_t n = read(fd, buffer, sizeof buffer);
            // The answer has no length in front; the far side closing the connection, which reads
            // as 0, marks its end.
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
    }
    close(fd);
    return bytes;
}

ProbeItem itemFrom(const QJsonObject& o)
{
    ProbeItem item;
    for (const QJsonValue& type : o.value(QLatin1String("types")).toArray())
        item.types << type.toString();
    item.name = o.value(QLatin1String("name")).toString();
    // The presence of the key decides, not its value: a QML text that is empty at the moment still
    // counts as a text.
    item.isText = o.contains(QLatin1String("text"));
    item.text = o.value(QLatin1String("text")).toString();
    item.parent = o.value(QLatin1String("parent")).toInt(-1);
    item.rect = QRectF(o.value(QLatin1String("x")).toDouble(), o.value(QLatin1String("y")).toDouble(),
        o.value(QLatin1String("width")).toDouble(), o.value(QLatin1String("height")).toDouble());
    // Widget items are sent without an opacity. Reading that as 1 keeps them in fitProblems, which
    // passes over anything below 0.01.
    item.opacity = o.value(QLatin1String("opacity")).toDouble(1);
    item.enabled = o.value(QLatin1String("enabled")).toBool(true);
    item.clip = o.value(QLatin1String("clip")).toBool();
    item.activeFocus = o.value(QLatin1String("activeFocus")).toBool();
    item.truncated = o.value(QLatin1String("truncated")).toBool();
    item.contentWidth = o.value(QLatin1String("contentWidth")).toDouble();
    item.contentHeight = o.value(QLatin1String("contentHeight")).toDouble();
    item.halign = o.value(QLatin1String("halign")).toInt();
    item.valign = o.value(QLatin1String("valign")).toInt();
    item.color = o.value(QLatin1String("color")).toString();
    item.selectionColor = o.value(QLatin1String("selectionColor")).toString();
    item.selectedTextColor = o.value(QLatin1String("selectedTextColor")).toString();
    item.current = o.value(QLatin1String("current")).toInt(-1);
    item.flickable = o.value(QLatin1String("flickable")).toBool();
    item.contentX = o.value(QLatin1String("contentX")).toDouble();
    item.contentY = o.value(QLatin1String("contentY")).toDouble();
    return item;
}

// The types hold the whole chain of base classes, so an item also matches through a type it
// derives from.
bool anyType(const ProbeItem& item, const QStringList& types)
{
    for (const QString& type : item.types)
        if (types.contains(type))
            return true;
    return false;
}

// No Qt widget class is in this list, so a QPushButton or QLineEdit is judged by fitProblems only
// when it carries text.
bool controlType(const ProbeItem& item)
{
    static const QStringList controls{QStringLiteral("FlatButton"), QStringLiteral("ToggleSwitch"),
        QStringLiteral("HotkeyRecorder"), QStringLiteral("InputBox"), QStringLiteral("QQuickMouseArea"),
        QStringLiteral("QQuickTextInput"), QStringLiteral("QQuickTextEdit"), QStringLiteral("QQuickFlickable")};
    return anyType(item, controls);
}

// Controls whose texts are drawn on their face, so must stay on it.
bool faceType(const ProbeItem& item)
{
    static const QStringList faces{
        QStringLiteral("FlatButton"), QStringLiteral("HotkeyRecorder"), QStringLiteral("InputBox")};
    return anyType(item, faces);
}

// Where a text draws its lines: its box, grown to its content as it is aligned.
QRectF drawnRect(const ProbeItem& item)
{
    // Content wider than its box spills to the side its alignment leaves open. A box at x 10, 100
    // wide, with content 140 wide has 40 extra: left aligned it covers 10 to 150, centred -10 to
    // 130, right aligned -30 to 110. Height works the same way. Items without a content size
    // report 0 and keep their box.
    QRectF r = item.rect;
    if (item.contentWidth > r.width() + 1) {
        const double extra = item.contentWidth - r.width();
        const double shift = item.halign & Qt::AlignRight ? extra : item.halign & Qt::AlignHCenter ? extra / 2 : 0;
        r = QRectF(r.x() - shift, r.y(), item.contentWidth, r.height());
    }
    if (item.contentHeight > r.height() + 1) {
        const double extra = item.contentHeight - r.height();
        const double shift = item.valign & Qt::AlignBottom ? extra : item.valign & Qt::AlignVCenter ? extra / 2 : 0;
        r = QRectF(r.x(), r.y() - shift, r.width(), item.contentHeight);
    }
    return r;
}

// Each edge is compared on its own: with an outer right edge at 100, an inner one at 101 still
// passes and one at 101.5 does not.
bool within(const QRectF& inner, const QRectF& outer)
{
    constexpr double slack = 1; // rounding to whole pixels
    return inner.left() >= outer.left() - slack && inner.top() >= outer.top() - slack
        && inner.right() <= outer.right() + slack && inner.bottom() <= outer.bottom() + slack;
}

std::string describe(const ProbeItem& item)
{
    const QString label = !item.name.isEmpty() ? item.name : item.text.left(40);
    // Gives lines such as: FlatButton "save" at 10,20 80x24. An item without types gets an empty
    // first word, since value(0) does not fail on an empty list.
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(item.types.value(0), label)
        .arg(item.rect.x())
        .arg(item.rect.y())
        .arg(item.rect.width())
        .arg(item.rect.height())
        .toStdString();
}

} // namespace

// The pointer leads into this window's own items, so it holds only while the window lives and its
// items stay unchanged. Keep the window in a variable before asking.
const ProbeItem* ProbeWindow::find(const QString& objectName) const
{
    for (const ProbeItem& item : items)
        if (item.name == objectName)
            return &item;
    return nullptr;
}

const ProbeItem* ProbeWindow::findText(const QString& text) const
{
    for (const ProbeItem& item : items)
        if (item.isText && item.text == text)
            return &item;
    return nullptr;
}

QPoint ProbeWindow::screenCenter(const ProbeItem& item) const
{
    // Item rectangles count from the window's corner. A window at 100,50 with an item at 20,10
    // sized 60x20 has the item's centre at 50,20, which is 150,70 on the screen.
    return geometry.topLeft() + item.rect.center().toPoint();
}

QPoint ProbeWindow::screenCenter(const QString& objectName) const
{
    const ProbeItem* item = find(objectName);
    return item ? screenCenter(*item) : QPoint(-1, -1);
}

bool ProbeWindow::descends(const ProbeItem& inner, const ProbeItem& outer) const
{
    // Compares addresses, so `outer` must be an element of this window's items and not a copy. The
    // walk starts at the parent: an item does not descend from itself.
    for (int up = inner.parent; up >= 0; up = items[std::size_t(up)].parent)
        if (&items[std::size_t(up)] == &outer)
            return true;
    return false;
}

WindowProbe::WindowProbe()
{
    char pattern[] = "/tmp/qx-window-probe-XXXXXX";
    // mkdtemp writes the final name into the array, which is why it is not a constant. If it
    // fails, folder_ stays empty and the destructor removes nothing.
    if (const char* made = mkdtemp(pattern))
        folder_ = made;
    socket_ = folder_ + "/probe";
}

WindowProbe::~WindowProbe()
{
    if (!folder_.empty()) {
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::filesystem::remove_all(folder_, ignored);
    }
}

void WindowProbe::addTo(std::map<std::string, std::string>& environment) const
{
    // Replaces a value the environment already had under this name.
    environment["LD_PRELOAD"] = QX_WINDOW_PROBE_LIBRARY;
    environment["QX_WINDOW_PROBE"] = socket_;
}

std::vector<ProbeWindow> WindowProbe::windows() const
{
    std::vector<ProbeWindow> windows;
    // No answer gives empty bytes, these parse to a null document, and its missing list makes the
    // loop run zero times. That is how silence becomes an empty result.
    const QJsonDocument document = QJsonDocument::fromJson(ask(socket_));
    for (const QJsonValue& value : document.object().value(QLatin1String("windows")).toArray()) {
        const QJsonObject o = value.toObject();
        ProbeWindow window;
        window.title = o.value(QLatin1String("title")).toString();
        window.name = o.value(QLatin1String("name")).toString();
        // first() needs a list with an entry; typesOf on the sending side always puts the object's
        // own class there.
        window.type = o.value(QLatin1String("types")).toArray().first().toString();
        window.geometry = QRect(o.value(QLatin1String("x")).toInt(), o.value(QLatin1String("y")).toInt(),
            o.value(QLatin1String("width")).toInt(), o.value(QLatin1String("height")).toInt());
        for (const QJsonValue& item : o.value(QLatin1String("items")).toArray())
            window.items.push_back(itemFrom(item.toObject()));
        windows.push_back(std::move(window));
    }
    return windows;
}

std::optional<ProbeWindow> WindowProbe::waitWindow(
    const QString& which, std::chrono::milliseconds timeout, const std::function<bool(const ProbeWindow&)>& ready) const
{
    // The deadline is looked at only after a search, so even a zero timeout searches once. A
    // single search may itself wait for a slow answer, so the call can return later than the
    // timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (ProbeWindow& window : windows())
            if (window.is(which) && (!ready || ready(window)))
                return std::move(window);
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(50ms); // polls the process
    }
}

std::optional<ProbeWindow> WindowProbe::waitSettled(
    const QString& which, std::chrono::milliseconds timeout, const std::function<bool(const ProbeWindow&)>& ready) const
{
    // Starts as a null rectangle, so the first look at a window with a real size cannot match it.
    QRect before;
    // exchange stores the new geometry and returns the previous one. Looks at 0,0 then 40,30 then
    // 40,30 with equal sizes succeed on the third. `ready` is asked first, so looks for which it
    // fails neither compare nor replace the remembered geometry.
    return waitWindow(which, timeout,
        [&](const ProbeWindow& w) { return (!ready || ready(w)) && std::exchange(before, w.geometry) == w.geometry; });
}

bool WindowProbe::shown(const QString& which) const
{
    for (const ProbeWindow& window : windows())
        if (window.is(which))
            return true;
    return false;
}

std::vector<std::string> fitProblems(const ProbeWindow& window, const std::set<QString>& mayElide)
{
    std::vector<std::string> problems;
    // Starts at 0,0 wherever the window is on the screen, because item rectangles are in window
    // coordinates.
    const QRectF bounds(0, 0, window.geometry.width(), window.geometry.height());
    for (std::size_t i = 1; i < window.items.size(); ++i) {
        const ProbeItem& item = window.items[i];
        if (!(item.isText ? !item.text.isEmpty() : controlType(item)) || item.opacity < 0.01 || item.rect.width() < 0.5
            || item.rect.height() < 0.5)
            continue;
        // Content of a scrolling view moves inside it: the view is judged instead.
        bool scrolled = false;
        std::vector<const ProbeItem*> clips;
        const ProbeItem* face = nullptr;
        for (int up = item.parent; up >= 0; up = window.items[std::size_t(up)].parent) {
            const ProbeItem& ancestor = window.items[std::size_t(up)];
            // An item counts as scrolled when an ancestor is a direct child of a flickable, as its
            // content item is. Something placed directly on the flickable beside that content item
            // is not scrolled and gets the full checks.
            if (ancestor.parent >= 0 && window.items[std::size_t(ancestor.parent)].flickable)
                scrolled = true;
            if (ancestor.clip)
                clips.push_back(&ancestor);
            // Only the nearest face counts, and the search starts at the parent.
            if (!face && item.isText && faceType(ancestor))
                face = &ancestor;
        }
        const QRectF drawn = item.isText ? drawnRect(item) : item.rect;
        // Comes before the branch for scrolled items, so a button's text must stay on the button
        // inside a scrolling view too.
        if (face && !within(drawn, face->rect))
            problems.push_back(describe(item) + " runs out of " + describe(*face));
        if (scrolled) {
            // Scrolled content moves up and down, never sideways out of its view.
            const ProbeItem* view = nullptr;
            // With nested views the innermost one is the measure.
            for (int up = item.parent; up >= 0 && !view; up = window.items[std::size_t(up)].parent)
                if (window.items[std::size_t(up)].flickable)
                    view = &window.items[std::size_t(up)];
            if (view && (drawn.left() < view->rect.left() - 1 || drawn.right() > view->rect.right() + 1))
                problems.push_back(describe(item) + " runs out sideways of " + describe(*view));
            if (item.truncated && !mayElide.count(item.name) && !mayElide.count(item.text))
                problems.push_back(describe(item) + " is elided");
            // Skips the checks against window and clips, which content scrolled out above or below
            // would fail.
            continue;
        }
        if (!within(drawn, bounds))
            problems.push_back(describe(item) + " lies outside the window's " + std::to_string(window.geometry.width())
                + "x" + std::to_string(window.geometry.height()));
        // One item can add several lines, one for each clipping ancestor it crosses.
        for (const ProbeItem* clip : clips)
            if (!within(drawn, clip->rect))
                problems.push_back(describe(item) + " is cut by " + describe(*clip));
        if (item.truncated && !mayElide.count(item.name) && !mayElide.count(item.text))
            problems.push_back(describe(item) + " is elided");
    }
    return problems;
}

} // namespace qx::testsupport
