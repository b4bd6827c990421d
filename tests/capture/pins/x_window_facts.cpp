/*
 * Asks the X server about single windows over short-lived connections. Each public function opens
 * its own display, makes its queries and closes it again, so no state is shared and calls may come
 * in any order. Without a display they return empty facts, an empty rectangle or list, or false.
 * Property reads go through readProperty, which gives raw bytes, and itemsOf, which turns 32-bit
 * items into typed values.
 */
#include "tests/capture/pins/x_window_facts.h"

#include "qx/platform/synthetic_input.h"

#include <QByteArray>
#include <QList>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// One property of a window as raw bytes (32-bit items widened to long, as Xlib gives them).
QByteArray readProperty(Display* display, Window window, const char* name, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QByteArray bytes;
    // The length 1024 counts 32-bit units, so at most 4096 bytes of the property are read. A
    // property that is absent or of another type gives an empty array.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actual, &format,
            &count, &after, &data)
            == Success
        && data) {
        // Xlib hands out format 32 items as longs: on a 64-bit system three atoms take 24 bytes,
        // not 12. The bytes are copied, so Xlib's buffer can be freed below.
        bytes = QByteArray(reinterpret_cast<const char*>(data), int(count * (format == 32 ? sizeof(long) : 1)));
    }
    if (data)
        XFree(data);
    return bytes;
}

template <typename T> QList<T> itemsOf(const QByteArray& bytes)
{
    QList<T> items;
    // Steps by whole longs to match that widening; a trailing part shorter than a long is dropped.
    for (qsizetype i = 0; i + qsizetype(sizeof(long)) <= bytes.size(); i += qsizetype(sizeof(long)))
        items.append(T(*reinterpret_cast<const unsigned long*>(bytes.constData() + i)));
    return items;
}

} // namespace

XWindowFacts factsOf(std::uint32_t window)
{
    XWindowFacts facts;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return facts;
    XClassHint hint{};
    // The two names are allocated by Xlib, so they are copied into QStrings before being freed.
    if (XGetClassHint(display, window, &hint)) {
        facts.instance = QString::fromLatin1(hint.res_name);
        facts.className = QString::fromLatin1(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    facts.title
        = QString::fromUtf8(readProperty(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)));
    if (const QList<quint32> opacity
        = itemsOf<quint32>(readProperty(display, window, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL));
        !opacity.isEmpty())
        facts.opacity = opacity.first();
    XCloseDisplay(display);
    return facts;
}

QRect rootGeometryOf(std::uint32_t window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    Window root = 0, child = 0;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    QRect rect;
    // XGetGeometry gives a position relative to the parent, which may be a window manager's frame.
    // Translating the window's own (0, 0) to the root gives its place on the desktop.
    if (XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)
        && XTranslateCoordinates(display, window, root, 0, 0, &rootX, &rootY, &child))
        rect = QRect(rootX, rootY, int(width), int(height));
    XCloseDisplay(display);
    return rect;
}

QStringList netWmState(std::uint32_t window)
{
    QStringList names;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return names;
    for (const Atom atom : itemsOf<Atom>(readProperty(display, window, "_NET_WM_STATE", XA_ATOM))) {
        // Atoms are only numbers, so their names must be fetched while the connection is still
        // open.
        if (char* name = XGetAtomName(display, atom)) {
            names.append(QString::fromLatin1(name));
            XFree(name);
        }
    }
    XCloseDisplay(display);
    return names;
}

bool managedByWindowManager(std::uint32_t window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const QList<Window> clients
        = itemsOf<Window>(readProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW));
    XCloseDisplay(display);
    return clients.contains(Window(window));
}

bool holdKey(const char* keysym, bool down)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // The display serves only to translate the name. An unknown name or a keysym on no key gives
    // keycode 0, which is refused before anything is pressed.
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    XCloseDisplay(display);
    return code != 0 && qx::platform::pressKeycode(std::uint8_t(code), down) == qx::platform::error::success;
}
