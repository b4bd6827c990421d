#pragma once

#include "capture/longcapture/scroll_methods.h"

#include "qx/platform/window.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The window under a long-capture region and one scroll step on it: a wheel
// sent to that window alone ("post wheel"), a wheel injected at the cursor
// parked inside the region ("send wheel"), the scroll bar of the
// accessibility tree's scroll container there ("ui automation"), or nothing
// ("manual").
namespace qx::capture::scroll {

using WindowId = platform::WindowId;
struct UiaState;

class Target {
public:
    Target(QRect region, bool sideways);
    // Puts a parked cursor back unless the user moved it away.
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Rectangles of the program's own windows over the screen (panel, preview).
    void setAvoidRects(std::vector<QRect> rects) { avoid = std::move(rects); }
    int parkCursor(int tolerance);
    void restoreCursor(bool withTest);
    // Forgets the parked position and leaves the cursor where it is.
    void forgetParking() { parked = false; }
    bool cursorMovedAway() const;
    bool cursorInRegion() const;
    QPoint parkPoint() const;
    bool inAvoidRect(QPoint point) const;

    QRect region;
    bool sideways = false;
    QPoint centre;
    WindowId topWindow = 0;
    WindowId deepestChild = 0;
    QString program; // file name of the deepest child's program; empty when unreadable
    bool prefersSendInput = false;
    std::vector<QRect> avoid;
    std::uint64_t settleSince = 0; // when the keys were last seen released; 0 while one is held
    bool parked = false;
    QPoint restorePos;
    QPoint parkedPos;
    int tolerance = 24;
    std::unique_ptr<UiaState> uia; // made by the first "ui automation" step

private:
    // The cursor can be read and lies more than the tolerance from `point` on either axis.
    bool cursorMovedAwayFrom(QPoint point) const;
};

// One step: amount in wheel notches (1.0 = one notch of 120) or a fraction of
// the view; dir < 0 scrolls backwards (up or left).
StepResult scrollStep(Target& target, Method method, double amount, int dir);

// The front-most visible window under the point that is not the program's own; 0 for none.
WindowId topWindowAt(QPoint point);
WindowId deepestChildAt(WindowId window, QPoint point);
QString className(WindowId window);
bool prefersSendInput(WindowId top, WindowId child);
// Ctrl, Shift, Alt or a Super key is down.
bool modifiersHeld();
// The wheel scrolls whole pages: never here, the wheel scrolls lines by default.
bool wheelScrollsPages();

} // namespace qx::capture::scroll
