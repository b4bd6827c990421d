#include "qx/platform/shape_cut.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qx::platform {

namespace {

xcb_connection_t* appConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t compositorSelection(xcb_connection_t* c)
{
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE) {
        static const char name[] = "_NET_WM_CM_S0";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
        atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    return atom;
}

// The runs of drawn pixels along one row, as [start, end) pairs.
void drawnRuns(const QImage& picture, int y, std::vector<std::pair<int, int>>& runs)
{
    runs.clear();
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    int start = -1;
    for (int x = 0; x <= picture.width(); ++x) {
        const bool drawn = x < picture.width() && qAlpha(line[x]) >= 128;
        if (drawn && start < 0)
            start = x;
        else if (!drawn && start >= 0) {
            runs.emplace_back(start, x);
            start = -1;
        }
    }
}

} // namespace

bool compositorRunning()
{
    xcb_connection_t* c = appConnection();
    if (!c)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, compositorSelection(c)), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

std::vector<QRect> drawnShape(const QImage& source)
{
    const QImage picture = source.format() == QImage::Format_ARGB32_Premultiplied
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<QRect> shape;
    std::vector<std::pair<int, int>> runs, previous;
    std::size_t bandStart = 0; // the first rectangle of the band the previous row belongs to
    for (int y = 0; y < picture.height(); ++y) {
        drawnRuns(picture, y, runs);
        if (y > 0 && runs == previous) {
            for (std::size_t i = bandStart; i < shape.size(); ++i)
                shape[i].setBottom(y);
            continue;
        }
        bandStart = shape.size();
        for (const auto& [start, end] : runs)
            shape.emplace_back(start, y, end - start, 1);
        previous.swap(runs);
    }
    return shape;
}

bool setBoundingShape(QWindow& window, const std::optional<std::vector<QRect>>& shape)
{
    xcb_connection_t* c = appConnection();
    if (!c || !window.handle())
        return false;
    const auto id = xcb_window_t(window.winId());
    if (!shape) {
        // A mask of None gives the window back its whole area.
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_NONE);
    } else {
        std::vector<xcb_rectangle_t> rectangles;
        rectangles.reserve(shape->size());
        for (const QRect& r : *shape)
            rectangles.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, id, 0, 0,
            uint32_t(rectangles.size()), rectangles.data());
    }
    xcb_flush(c);
    return true;
}

void followCompositor(QWindow& window)
{
    static std::vector<QPointer<QWindow>> followed;
    static QTimer* poll = nullptr;
    static bool running = false;
    if (std::find(followed.begin(), followed.end(), &window) != followed.end())
        return;
    followed.emplace_back(&window);
    if (poll)
        return;
    running = compositorRunning();
    poll = new QTimer(qGuiApp);
    poll->setInterval(1000);
    QObject::connect(poll, &QTimer::timeout, [] {
        followed.erase(std::remove(followed.begin(), followed.end(), nullptr), followed.end());
        if (followed.empty()) {
            poll->deleteLater();
            poll = nullptr;
            return;
        }
        const bool now = compositorRunning();
        if (now == running)
            return;
        running = now;
        for (const QPointer<QWindow>& window : followed)
            QMetaObject::invokeMethod(window, "update");
    });
    poll->start();
}

} // namespace qx::platform
