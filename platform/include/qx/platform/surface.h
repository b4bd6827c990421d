#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Small top-level windows drawn over everything from a picture: never
// activated, optionally letting every click through to what lies below.
namespace qx::platform::surface {

// No window manager stacks these windows (override-redirect on X): a topmost
// one stands over everything, any other where stackJustAbove puts it.
struct Options {
    bool inputTransparent = false; // clicks pass through (empty input shape)
    bool topmost = true; // raised over every window when shown
    std::string className; // WM_CLASS instance and class; empty keeps the program's
};

class Surface {
public:
    explicit Surface(const Options& options);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Place and size in desktop pixels.
    void setGeometry(const QRect& rect);
    // Premultiplied ARGB drawn 1:1 from the top-left; true alpha needs a compositor.
    void setPicture(const QImage& picture);
    void setTitle(const QString& title);
    void show(); // without taking the focus
    void hide();
    // Restacks the shown window just above the top-level window that holds `sibling`.
    void stackJustAbove(std::uint32_t sibling);
    // The X window, 0 before the first show.
    std::uint32_t nativeId() const;

private:
    struct Window;
    std::unique_ptr<Window> window_;
};

// A picture window the user works with: it takes the focus and keys on
// request, reports the mouse, the wheel and double clicks, shows cursor
// shapes and grabs the mouse while dragging. Click-through (an empty input
// shape), constant opacity (_NET_WM_WINDOW_OPACITY) and topmost
// (_NET_WM_STATE_ABOVE) switch at run time. Geometry is in desktop pixels.
class InteractiveSurface {
public:
    struct Pointer {
        QPoint global; // desktop pixels
        Qt::MouseButton button = Qt::NoButton; // the button that changed; none for a move
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    };
    struct Key {
        int key = 0; // Qt key code
        Qt::KeyboardModifiers modifiers;
        QString text; // the character the layout gives, empty for none
        bool autoRepeat = false;
    };
    // Every member may be empty.
    struct Handlers {
        std::function<void(const Pointer&)> press, release, doubleClick, move;
        std::function<void(int delta, QPoint global, Qt::KeyboardModifiers)> wheel;
        std::function<void(const Key&)> keyDown, keyUp;
        std::function<void()> leave;
        std::function<void(bool active, bool otherIsOurs)> activated;
        std::function<void(int dpi)> dpiChanged;
        // Someone else, a window manager, moved the window: its top-left in desktop pixels now.
        std::function<void(QPoint topLeft)> moved;
    };
    struct Options {
        std::string className; // WM_CLASS instance and class
        QString title;
        bool topmost = true;
        // False: never takes the focus, neither from the window manager nor on
        // request (WM_HINTS input false, no WM_TAKE_FOCUS).
        bool takesFocus = true;
        // Cut to what it draws while no compositing manager runs, so the
        // desktop shows where it is transparent.
        bool cutToDrawnShape = false;
    };

    InteractiveSurface(const Options& options, Handlers handlers);
    ~InteractiveSurface();
    InteractiveSurface(const InteractiveSurface&) = delete;
    InteractiveSurface& operator=(const InteractiveSurface&) = delete;

    // Makes the native window (hidden); false when there is no display.
    bool create();
    // Drops every handler: nothing more is reported.
    void detach();
    bool isCreated() const;
    void setGeometry(const QRect& rect);
    QRect geometry() const;
    // Premultiplied ARGB drawn 1:1 from the top-left; true alpha needs a compositor.
    void setPicture(const QImage& picture);
    void show(bool activate);
    void hide();
    bool isVisible() const;
    void setOpacity(double opacity);
    void setTopmost(bool topmost);
    void setInputTransparent(bool transparent);
    void setCursor(Qt::CursorShape shape);
    void grabMouse(bool grab);
    bool isActive() const;
    // The DPI of the monitor the window is on: the desktop's DPI times Qt's scale.
    int dpi() const;
    std::uint32_t nativeId() const;

private:
    struct Window;
    std::unique_ptr<Window> window_;
};

// The cursor position in desktop pixels.
QPoint cursorPosition();
// Whether Ctrl is held now, read from the server.
bool ctrlHeld();

} // namespace qx::platform::surface
