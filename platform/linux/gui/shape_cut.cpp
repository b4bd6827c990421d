#include "qx/platform/shape_cut.h"

#include "app_connection.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qx::platform {

namespace {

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

// Where a pixel of four bytes keeps its alpha, for the formats read as they
// are; -1 for the others.
int alphaByte(QImage::Format format)
{
    switch (format) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return 3;
    default:
        return -1;
    }
}

// Two pixels of a row as they lie in memory.
std::uint64_t pixelPair(const uchar* at)
{
    std::uint64_t pair;
    std::memcpy(&pair, at, sizeof pair);
    return pair;
}

// The runs of drawn pixels along one row, as [start, end) pairs. A pixel is
// drawn from half alpha up: the top bit of its alpha byte is set, so the row
// is read two pixels at a time, skipping alike stretches.
void drawnRuns(const QImage& picture, int alpha, int y, std::vector<std::pair<int, int>>& runs)
{
    runs.clear();
    const uchar* line = picture.constScanLine(y);
    const int width = picture.width();
    const std::uint32_t half = 0x80u << (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 8 * alpha : 8 * (3 - alpha));
    const std::uint64_t bothHalf = half | std::uint64_t(half) << 32;
    const auto drawn = [&](int x) { return (line[4 * x + alpha] & 0x80) != 0; };
    int start = -1;
    for (int x = 0; x < width;) {
        if (start < 0) {
            while (x + 2 <= width && (pixelPair(line + 4 * x) & bothHalf) == 0)
                x += 2;
        } else {
            while (x + 2 <= width && (pixelPair(line + 4 * x) & bothHalf) == bothHalf)
                x += 2;
        }
        if (x >= width)
            break;
        if (start < 0 && drawn(x)) {
            start = x;
        } else if (start >= 0 && !drawn(x)) {
            runs.emplace_back(start, x);
            start = -1;
        }
        ++x;
    }
    if (start >= 0)
        runs.emplace_back(start, width);
}

struct Follower {
    QPointer<QObject> owner;
    std::function<void(bool)> changed;
};

std::vector<Follower>& followers()
{
    static std::vector<Follower> list;
    return list;
}

// Whoever looks at the compositor, a poll or a window painting, tells the
// followers of a change: a window that saw one come and go between two polls
// is not left as it was while it ran.
void noteCompositor(bool running)
{
    static std::optional<bool> seen;
    if (seen == running)
        return;
    const bool changed = seen.has_value();
    seen = running;
    if (!changed || !qGuiApp)
        return;
    // Told after the current event: a window may be painting.
    QMetaObject::invokeMethod(
        qGuiApp,
        [running] {
            // A callback may follow another owner or end one: it works on a copy.
            const std::vector<Follower> told = followers();
            for (const Follower& f : told)
                if (f.owner)
                    f.changed(running);
        },
        Qt::QueuedConnection);
}

} // namespace

bool compositorRunning()
{
    xcb_connection_t* c = appConnection();
    if (!c)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, compositorSelection(c)), nullptr), &std::free);
    const bool running = owner && owner->owner != XCB_NONE;
    noteCompositor(running);
    return running;
}

std::vector<QRect> drawnShape(const QImage& source)
{
    const QImage picture
        = alphaByte(source.format()) >= 0 ? source : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int alpha = alphaByte(picture.format());
    std::vector<QRect> shape;
    std::vector<std::pair<int, int>> runs, previous;
    std::size_t bandStart = 0; // the first rectangle of the band the previous row belongs to
    for (int y = 0; y < picture.height(); ++y) {
        drawnRuns(picture, alpha, y, runs);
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
    return window.handle() && setBoundingShape(WindowId(window.winId()), shape);
}

bool setBoundingShape(WindowId id, const std::optional<std::vector<QRect>>& shape)
{
    xcb_connection_t* c = appConnection();
    if (!c || id == XCB_NONE)
        return false;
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

void followCompositor(QObject& owner, std::function<void(bool composited)> changed)
{
    std::vector<Follower>& list = followers();
    if (std::any_of(list.begin(), list.end(), [&owner](const Follower& f) { return f.owner == &owner; }))
        return;
    list.push_back({&owner, std::move(changed)});
    static QTimer* poll = nullptr;
    if (poll)
        return;
    compositorRunning();
    poll = new QTimer(qGuiApp);
    poll->setInterval(1000);
    QObject::connect(poll, &QTimer::timeout, [] {
        std::vector<Follower>& list = followers();
        list.erase(std::remove_if(list.begin(), list.end(), [](const Follower& f) { return !f.owner; }), list.end());
        if (list.empty()) {
            poll->deleteLater();
            poll = nullptr;
            return;
        }
        compositorRunning();
    });
    poll->start();
}

void followCompositor(QWindow& window)
{
    followCompositor(window, [&window](bool) { QMetaObject::invokeMethod(&window, "update"); });
}

} // namespace qx::platform
