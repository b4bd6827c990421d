#pragma once

// A snapshot of the windows on screen when a capture starts: the visible
// top-level windows front to back with their frame rectangles, and the
// rectangles of their child windows, read when the hover first needs them.

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace qx::capture {

using WindowHandle = std::uint32_t; // an X window id; 0 is none

// Class names of the windows browsers render web content in.
bool isBrowserRenderClass(const QString& className);

class WindowList {
public:
    struct Entry {
        WindowHandle handle = 0;
        std::vector<QRect> children; // clipped to the window; empty until read
        bool childrenRead = false;
        bool browser = false; // valid once the children were read
        int added = 0; // rectangles added by addChildRects
        QString className;
    };

    std::vector<Entry> entries;
    std::vector<QRect> rects; // frame rectangles in desktop pixels, one an entry

    // The first window whose rectangle holds the point (edges included); 0 for none.
    WindowHandle windowAt(const QPoint& point) const;
    const std::vector<QRect>& childRects(int index);
    // Adds the rectangles not yet among the children; true when one was added.
    bool addChildRects(int index, const std::vector<QRect>& more);
    int nativeChildCount(int index);
    bool isBrowser(int index);
    WindowHandle handle(int index) const;
    int indexOf(WindowHandle handle) const;
    QString className(int index) const;
    void clear();

private:
    bool valid(int index) const { return index >= 0 && index < int(entries.size()); }
    void readChildren(int index);
};

// The visible top-level windows: minimised, fully transparent, our own
// pinned pictures and countdown, and the windows in `skip` are left out.
WindowList listWindows(const std::vector<WindowHandle>& skip);

} // namespace qx::capture
