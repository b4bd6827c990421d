#include "tests/capture/pins/x_window_facts.h"

#include "qx/platform/synthetic_input.h"

#include <QByteArray>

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

bool holdKey(const char* keysym, bool down)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    XCloseDisplay(display);
    return code != 0 && qx::platform::pressKeycode(std::uint8_t(code), down) == qx::platform::error::success;
}
