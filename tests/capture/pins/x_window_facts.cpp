#include "tests/capture/pins/x_window_facts.h"

#include "qx/platform/synthetic_input.h"

#include <QByteArray>

#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

XWindowFacts factsOf(std::uint32_t window)
{
    XWindowFacts facts;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return facts;
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
        facts.instance = QString::fromLatin1(hint.res_name);
        facts.className = QString::fromLatin1(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    const auto property = [&](const char* name, Atom type) -> QByteArray {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        QByteArray bytes;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actual,
                &format, &count, &after, &data)
                == Success
            && data) {
            bytes = QByteArray(reinterpret_cast<const char*>(data), int(count * (format == 32 ? sizeof(long) : 1)));
            XFree(data);
        }
        return bytes;
    };
    facts.title = QString::fromUtf8(property("_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)));
    const QByteArray opacity = property("_NET_WM_WINDOW_OPACITY", XA_CARDINAL);
    if (opacity.size() >= int(sizeof(long)))
        facts.opacity = quint32(*reinterpret_cast<const unsigned long*>(opacity.constData()));
    XCloseDisplay(display);
    return facts;
}

QStringList netWmState(std::uint32_t window)
{
    QStringList names;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return names;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
            &actual, &format, &count, &after, &data)
            == Success
        && data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (char* name = XGetAtomName(display, atoms[i])) {
                names.append(QString::fromLatin1(name));
                XFree(name);
            }
        }
        XFree(data);
    }
    XCloseDisplay(display);
    return names;
}

bool managedByWindowManager(std::uint32_t window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
            1024, False, XA_WINDOW, &actual, &format, &count, &after, &data)
            == Success
        && data) {
        const auto* windows = reinterpret_cast<const Window*>(data);
        found = std::find(windows, windows + count, Window(window)) != windows + count;
        XFree(data);
    }
    XCloseDisplay(display);
    return found;
}

bool windowManagerRunning()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW, &actual,
                           &format, &count, &after, &data)
            == Success
        && count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return found;
}

bool holdKey(const char* keysym, bool down)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    XCloseDisplay(display);
    return code != 0 && qx::platform::pressKeycode(std::uint8_t(code), down) == qx::platform::error::success;
}
