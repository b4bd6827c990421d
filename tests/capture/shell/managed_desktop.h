#pragma once

// What the run tests on a managed desktop see and do from outside the
// plug-in: the screen as the X server shows it, typing as a user does, and
// another program's window.

#include "plugin_windows.h"
#include "x_keys.h"

#include <xcb/xcb.h>

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The test's own client of the X server, for what the screen shows.
class Screen {
public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    QSize size() const { return size_; }
    xcb_atom_t atom(const char* name);
    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* name, xcb_atom_t type = XCB_ATOM_CARDINAL);
    std::string text(xcb_window_t window, const char* name);
    // The managed windows of the process (the manager's client list), each with its area on the root.
    std::vector<PluginWindow> managedWindows(pid_t pid);
    // The whole screen as it is now.
    QImage picture();
    // Keeps the screen under the review folder for a person to look at.
    void review(const std::string& name);
    // Whether `upper` lies above `lower` among the root's children.
    bool stackedAbove(xcb_window_t upper, xcb_window_t lower);
    // Paints the desktop behind every window one colour, also as the root
    // picture a compositor draws.
    void paintRoot(std::uint32_t colour);
    QRgb pixel(QPoint at);

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    QSize size_;
};

// Where a text is shown in the screen's rectangle, read the way a person
// reads it (by the recognition beside the plug-in); the centre of the first
// line that holds it, nullopt when none does.
std::optional<QPoint> whereTextShows(Screen& screen, QRect area, const QString& text);

// Types a text the way a user does, holding Shift for the characters that need it.
class Typist : public XKeys {
public:
    void text(const std::string& text);
    void hold(xcb_keysym_t key, bool down) { send(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key); }
    static constexpr xcb_keysym_t shiftL = 0xffe1, returnKey = 0xff0d, escape = 0xff1b, tab = 0xff09;

private:
    // The column of the key map that holds the symbol: 0 plain, 1 with Shift.
    int level(xcb_keysym_t symbol) const;
};

// Another program's window painted one colour at `rect`, full screen on the
// monitor there when asked, or kept above other windows; an empty rect is
// full screen over the whole screen. It counts the keys typed into it.
class ProgramWindow {
public:
    enum class Stacking { Normal, FullScreen, Above };
    explicit ProgramWindow(std::uint32_t colour, QRect rect = {}, bool fullScreen = false);
    ProgramWindow(std::uint32_t colour, QRect rect, Stacking stacking);
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;
    xcb_window_t id() const { return id_; }
    // The keys pressed in the window so far.
    int keysPressed();

private:
    xcb_atom_t atom(const char* name);

    xcb_connection_t* c_;
    xcb_window_t id_ = 0;
    int keysPressed_ = 0;
};
