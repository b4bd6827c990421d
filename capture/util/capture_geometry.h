#pragma once

// The rectangle arithmetic of the capture overlay and the windows beside it.
// Rectangles have inclusive right and bottom edges; "right edge" in comments
// means left + width. All functions are pure.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

namespace qx::capture {

// The part of a rectangle under the pointer. 2, 6, 8 move the left edge;
// 4, 7, 9 the right; 3, 6, 7 the top; 5, 8, 9 the bottom.
enum class SelectionHandle : int {
    None = 0,
    Inside = 1,
    Left = 2,
    Top = 3,
    Right = 4,
    Bottom = 5,
    TopLeft = 6,
    TopRight = 7,
    BottomLeft = 8,
    BottomRight = 9,
};

// ---- handles and cursors ----

SelectionHandle handleAt(const QRect& rect, const QPoint& point, int margin);
// The Qt::CursorShape of a handle.
int handleCursor(SelectionHandle handle);

// ---- moving and resizing ----

QRect dragRect(const QRect& rect, SelectionHandle handle, const QPoint& delta, const QRect& bounds);
QRect keepAspect(
    const QRect& resized, const QRect& start, SelectionHandle handle, const QSize& ratio, const QRect& bounds);
QRect extendToPoint(const QRect& rect, const QPoint& point, const QSize& ratio, const QRect& bounds);
QRect nudgeRect(const QRect& rect, int dx, int dy, bool resize, const QRect& bounds);
QRect nudgeRectAspect(const QRect& rect, int dx, int dy, const QSize& ratio, const QRect& bounds);
QRect rectFromPoints(const QPoint& a, const QPoint& b);
QRect rectFromPointsAspect(const QPoint& anchor, const QPoint& current, const QSize& ratio, const QRect& bounds);
QRect anchoredRect(int x, int y, const QSize& size, bool growsRight, bool growsDown);
// 2 when the size is taller than the ratio (the height leads), else 1.
int aspectLead(const QSize& size, const QSize& ratio);
QSize fitAspect(const QSize& size, const QSize& ratio, int lead, const QSize& maximum);
QRect fitRect(const QRect& rect, const QRect& bounds);
QRect resizedFitted(const QRect& rect, const QSize& size, const QRect& bounds);
QRect rectCenteredOn(const QPoint& point, const QSize& size, const QRect& bounds);

struct RecalledSelection {
    bool valid = false;
    int screen = -1;
    QRect rect; // in that screen's own coordinates
};

// The screen holding the largest share of a desktop rectangle.
RecalledSelection selectionOnScreen(const QRect& rect, const QList<QRect>& screens);

// ---- hover candidates ----

// The rectangles under the point, smallest first: the elements of the first
// window under it, that window clipped to the screen, the screen. `children`
// gives a window's element rectangles by index; `windowIndex` gets the index
// of the window under the point (-1 for none).
QList<QRect> hoverCandidates(const QList<QRect>& windows, const std::function<QList<QRect>(int)>& children,
    const QPoint& point, const QRect& screen, int* windowIndex = nullptr);

// ---- placement ----

QPoint magnifierPosition(const QPoint& pointer, const QSize& size, const QRect& area, int gap);
QPoint sizeLabelPosition(const QRect& selection, const QSize& size, const QRect& area, int gap, const QRect& avoid);

struct ToolbarPlacement {
    QPoint position;
    int side = 0; // 0 below the selection, 1 above it, 2 inside at its bottom
};

ToolbarPlacement toolbarPosition(const QRect& selection, const QSize& size, const QRect& area, int gap);
QPoint placeBeside(const QRect& region, const QSize& size, const QRect& screen, int gap);
QPoint placeBesideAligned(const QRect& region, const QSize& size, const QRect& screen, int gap);
// Where a panel of `size` covers nothing of `region`: beside it in the first
// of `areas` (the region's own screen) when it fits there, else in the area
// nearest to the region among the others (other screens), moved into it;
// none when no area has room for it.
std::optional<QPoint> placeOffRegion(const QRect& region, const QSize& size, const std::vector<QRect>& areas, int gap);

struct EdgeStrips {
    QRect top, bottom, left, right;
};

EdgeStrips edgeRects(const QRect& region, const QRect& bounds, int thickness);

// ---- fit and zoom of pictures ----

double fitScale(const QSize& picture, const QSize& screen);
QPoint zoomAbout(const QPoint& topLeft, const QSize& size, double zoom, const QPoint& anchor, const QRect& bounds);
QPoint zoomPoint(const QPoint& point, const QPoint& anchor, double oldZoom, double newZoom);
QSize scaledSize(const QSize& size, double factor);

// ---- device pixels ----

int roundScaled(double value, double factor);
double snapScale(double length, double ratio);
int snappedLength(int length, double ratio);
QSize snappedSize(const QSize& size, double ratio);

} // namespace qx::capture
