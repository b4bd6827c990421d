/*
 * Takes a snapshot of the top-level windows and answers hover lookups from it. listWindows fills
 * entries and rects side by side, so an index means the same window in both and they must change
 * together. Child windows are read later, on the first call that needs them, through readChildren.
 * Rectangles from elsewhere can then be added to a window's children and are counted apart from
 * the native ones.
 */
#include "capture/screen/window_list.h"

#include "qx/platform/window.h"
#include "qx/platform/window_list.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace qx::capture {

namespace {

QRect toRect(const platform::WindowRect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

// The client area grown by its frame extents. A client may set any extents on
// its own window: one that is negative or larger than the window's monitor
// is left out.
QRect frameRect(const platform::TopLevelWindow& w)
{
    // Extents come as left, right, top, bottom. With 1, 1, 30, 1 a client of 800 x 600 at 100,100
    // becomes 802 x 631 at 99,70.
    const QRect client = toRect(w.client);
    const std::uint32_t* e = w.frameExtents;
    if (!e[0] && !e[1] && !e[2] && !e[3])
        return client;
    const std::optional<platform::WindowRect> monitor = platform::nearestMonitor(w.client);
    // A negative extent arrives as a huge unsigned number, so the first test must come before the
    // comparison with the limit. Without a monitor the limits are 0 and the client area stays as
    // it is.
    const auto fit = [](std::uint32_t extent, int limit) {
        return extent <= std::uint32_t(std::numeric_limits<std::int32_t>::max()) && std::int64_t(extent) <= limit
            ? int(extent)
            : 0;
    };
    const int width = monitor ? monitor->width : 0, height = monitor ? monitor->height : 0;
    return client.adjusted(-fit(e[0], width), -fit(e[2], height), fit(e[1], width), fit(e[3], height));
}

} // namespace

bool isBrowserRenderClass(const QString& name)
{
    return name.startsWith(QLatin1String("Chrome_WidgetWin_")) || name == u"Chrome_RenderWidgetHostHWND"
        || name == u"Intermediate D3D Window" || name == u"CefBrowserWindow";
}

WindowList listWindows(const std::vector<WindowHandle>& skip)
{
    static const QStringList ownClasses{
        QStringLiteral("CursorVisualClass"), QStringLiteral("Quillet.Pin"), QStringLiteral("Quillet.Countdown")};
    WindowList list;
    for (const platform::TopLevelWindow& w : platform::listTopLevelWindows()) {
        if (!w.mapped || w.hidden || w.transparent)
            continue;
        if (std::find(skip.begin(), skip.end(), w.id) != skip.end())
            continue;
        const QString className = QString::fromStdString(w.className);
        if (ownClasses.contains(className))
            continue;
        const QRect rect = frameRect(w);
        if (rect.isEmpty())
            continue;
        // The values follow the member order of Entry; the children stay unread for now.
        list.entries.push_back({w.id, {}, false, false, 0, className});
        list.rects.push_back(rect);
    }
    return list;
}

WindowHandle WindowList::windowAt(const QPoint& point) const
{
    // The list runs front to back, so the first hit is the topmost window.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(point))
            return entries[i].handle;
    }
    return 0;
}

void WindowList::readChildren(int index)
{
    Entry& e = entries[index];
    if (e.childrenRead)
        return;
    // Set before reading, so a window without children is not queried again.
    e.childrenRead = true;
    e.children.clear();
    e.browser = isBrowserRenderClass(e.className);
    const QRect& own = rects[index];
    for (const platform::ChildWindow& child : platform::listChildWindows(e.handle)) {
        // Tested before the mapped check: an unmapped render window also marks its parent as a
        // browser.
        if (!e.browser && isBrowserRenderClass(QString::fromStdString(child.className)))
            e.browser = true;
        if (!child.mapped)
            continue;
        // A child that covers the whole window is dropped, as it gives the hover nothing finer.
        const QRect clipped = toRect(child.rect).intersected(own);
        if (!clipped.isEmpty() && clipped != own)
            e.children.push_back(clipped);
    }
}

// The reference holds until the list is changed or cleared; a bad index gives a shared empty
// vector.
const std::vector<QRect>& WindowList::childRects(int index)
{
    static const std::vector<QRect> none;
    if (!valid(index))
        return none;
    readChildren(index);
    return entries[index].children;
}

bool WindowList::addChildRects(int index, const std::vector<QRect>& more)
{
    if (!valid(index))
        return false;
    // The native children must be read first, since readChildren clears the vector and would wipe
    // out rectangles added earlier.
    readChildren(index);
    Entry& e = entries[index];
    bool any = false;
    for (const QRect& r : more) {
        if (std::find(e.children.begin(), e.children.end(), r) != e.children.end())
            continue;
        e.children.push_back(r);
        ++e.added;
        any = true;
    }
    return any;
}

int WindowList::nativeChildCount(int index)
{
    if (!valid(index))
        return 0;
    readChildren(index);
    // Three native children and two added ones make 5 - 2 = 3.
    return int(entries[index].children.size()) - entries[index].added;
}

bool WindowList::isBrowser(int index)
{
    if (!valid(index))
        return false;
    readChildren(index);
    return entries[index].browser;
}

WindowHandle WindowList::handle(int index) const
{
    return valid(index) ? entries[index].handle : 0;
}

int WindowList::indexOf(WindowHandle handle) const
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].handle == handle)
            return int(i);
    }
    return -1;
}

QString WindowList::className(int index) const
{
    return valid(index) ? entries[index].className.left(255) : QString();
}

void WindowList::clear()
{
    entries.clear();
    rects.clear();
}

} // namespace qx::capture
