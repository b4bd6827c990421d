/*
 * Turns key names into key codes and plays them to the X server as faked presses and releases,
 * over a connection opened and closed within the one call.
 */
#include "xtest_keys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

bool pressChord(const QStringList& keysyms)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return false;
    }
    std::vector<KeyCode> codes;
    for (const QString& name : keysyms) {
        const KeySym sym = XStringToKeysym(name.toLatin1().constData());
        codes.push_back(sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym));
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    // Waits until the server has processed the queued key events, before success is reported.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
