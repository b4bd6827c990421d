// The stitcher with frames that one of the program's windows covers in part:
// those pixels are given as unknown and must never reach the picture.
#include "capture/longcapture/scroll_stitcher.h"

#include "tests/capture/longcapture/synthetic_page.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using qx::capture::ScrollStitcher;
using qx::capture::transposeImage;

namespace {

// Where the window stands in frame i; an empty rectangle for none.
using Cover = std::function<QRect(int i)>;

// The window's own pixels: busy noise that matches nothing on the page.
void paintWindow(QImage& frame, const QRect& place, std::uint32_t seed)
{
    for (int y = std::max(place.top(), 0); y <= std::min(place.bottom(), frame.height() - 1); ++y) {
        for (int x = std::max(place.left(), 0); x <= std::min(place.right(), frame.width() - 1); ++x) {
            const std::uint32_t v = pixelHash(seed + std::uint32_t(x) * 7919 + std::uint32_t(y) * 104729);
            frame.setPixel(x, y, qRgb(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff)));
        }
    }
}

struct Stitched {
    QImage picture;
    std::string statuses;
};

// Feeds the views at the offsets with the window painted over each; with
// `told` the stitcher is given the window's place as unknown.
Stitched feed(
    const SyntheticPage& page, const std::vector<int>& offsets, const Cover& cover, bool told, bool sideways = false)
{
    const QSize size(SyntheticPage::width, SyntheticPage::viewHeight);
    ScrollStitcher stitcher(sideways ? size.transposed() : size, {}, 0, sideways);
    Stitched run;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        QImage frame = page.frame(offsets[i]);
        QRect place = cover(int(i));
        paintWindow(frame, place, std::uint32_t(i));
        if (sideways) {
            frame = transposeImage(frame);
            place = place.isEmpty() ? place : QRect(place.y(), place.x(), place.height(), place.width());
        }
        std::vector<QRect> unknown;
        if (told && !place.isEmpty())
            unknown.push_back(place);
        run.statuses += ScrollStitcher::statusName(stitcher.add(frame, unknown, {}, false).status).toStdString() + " ";
    }
    run.picture = stitcher.picture();
    if (sideways)
        run.picture = transposeImage(run.picture);
    return run;
}

// Pixels that differ from the expected picture, and of them those that hold the unseen grey.
struct Difference {
    int differing = -1;
    int unseen = 0;
    QRect where;
};

Difference compare(const QImage& actual, const QImage& expected)
{
    Difference d;
    if (actual.size() != expected.size())
        return d;
    d.differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if ((actual.pixel(x, y) & 0xffffff) == (expected.pixel(x, y) & 0xffffff))
                continue;
            ++d.differing;
            d.unseen += actual.pixel(x, y) == ScrollStitcher::unseen;
            d.where |= QRect(x, y, 1, 1);
        }
    }
    return d;
}

std::vector<int> steps(int from, int to, int step)
{
    std::vector<int> out;
    for (int y = from; step > 0 ? y <= to : y >= to; y += step)
        out.push_back(y);
    return out;
}

// The views at the offsets, with the last one taken once more: the frame after the
// window went, as the capture takes it at its end.
std::vector<int> endingWithAFrameMore(std::vector<int> offsets)
{
    offsets.push_back(offsets.back());
    return offsets;
}

TEST(UnknownPixels, AWindowOverTheViewNeverReachesThePicture)
{
    const SyntheticPage page(2400);
    // The window shows from the second frame on and is gone in the last one.
    const auto between = [](int frames, std::function<QRect(int)> place) {
        return [frames, place](int i) { return i == 0 || i + 1 == frames ? QRect() : place(i); };
    };
    const auto still = [&](int frames, QRect place) { return between(frames, [place](int) { return place; }); };
    const std::vector<int> down = endingWithAFrameMore(steps(0, 1200, 61));
    const std::vector<int> up = endingWithAFrameMore(steps(1200, 0, -61));
    const std::vector<int> sideways = endingWithAFrameMore(steps(0, 900, 47));
    const int n = int(down.size());
    // The page steps on every few frames while a full-width panel crosses the view
    // the other way: each row shows beside the panel at some time.
    std::vector<int> slow;
    for (int i = 0; i < 44; ++i)
        slow.push_back(23 * (i / 4));
    slow = endingWithAFrameMore(slow);
    const auto crossing = [](int i) { return QRect(0, 30 + 5 * i, 320, 150); };
    const struct Case {
        const char* name;
        std::vector<int> offsets;
        Cover cover;
        bool sideways;
        bool untoldShows; // the window stays in the picture when not told
    } cases[] = {
        // A panel the user put over the view, the page scrolled under it.
        {"a panel resting in the middle", down, still(n, {40, 100, 200, 50}), false, true},
        {"a tall panel resting at the bottom", down, still(n, {20, 120, 150, 100}), false, true},
        // The footer bar hidden whole: it stays a bar, and shows once at the end.
        {"a panel over the whole footer", down, still(n, {0, 190, 320, 50}), false, false},
        {"a panel over the whole header", down, still(n, {0, 0, 320, 60}), false, false},
        {"a panel dragged up over the whole footer", down,
            between(n, [](int i) { return QRect(0, 260 - 12 * i, 320, 60); }), false, true},
        // The panel dragged across the view while the page scrolls.
        {"a panel dragged across", down, between(n, [](int i) { return QRect(-180 + 30 * i, 120, 170, 44); }), false,
            true},
        {"a full-width panel crossing while the page steps on", slow, between(int(slow.size()), crossing), false,
            false},
        {"a panel resting while the page scrolls up", up, still(int(up.size()), {150, 60, 160, 70}), false, true},
        // The window comes and goes while the view stands still, then the page scrolls.
        {"a preview that comes and goes over a still view", {0, 0, 0, 0, 0, 61, 122, 183},
            [](int i) { return i >= 1 && i <= 3 ? QRect(20, 40, 220, 150) : QRect(); }, false, false},
        {"sideways, a panel resting", sideways, still(int(sideways.size()), {90, 60, 60, 120}), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [lowest, highest] = std::minmax_element(c.offsets.begin(), c.offsets.end());
        const QImage expected = page.expected(*lowest, *highest);
        const Stitched told = feed(page, c.offsets, c.cover, true, c.sideways);
        const Difference d = compare(told.picture, expected);
        EXPECT_EQ(d.differing, 0) << told.statuses << d.unseen << " unseen, differing at " << d.where.x() << ","
                                  << d.where.y() << " " << d.where.width() << "x" << d.where.height();
        if (c.untoldShows) {
            const Stitched untold = feed(page, c.offsets, c.cover, false, c.sideways);
            EXPECT_NE(compare(untold.picture, expected).differing, 0) << untold.statuses;
        }
    }
}

TEST(UnknownPixels, WhatNoFrameShowedStaysUnseenGreyUntilAFrameShowsIt)
{
    const SyntheticPage page(2400);
    const std::vector<int> offsets = steps(0, 610, 61);
    // A panel over the top rows of the first view, the page scrolled down: those rows
    // never come out from under it.
    const QRect top(100, 40, 120, 30);
    const Stitched early = feed(
        page, offsets, [&](int) { return top; }, true);
    const Difference d = compare(early.picture, page.expected(0, 610));
    EXPECT_GT(d.unseen, 0) << early.statuses;
    EXPECT_EQ(d.differing, d.unseen);
    EXPECT_TRUE(top.contains(d.where)) << d.where.x() << "," << d.where.y() << " " << d.where.width() << "x"
                                       << d.where.height();

    // A panel over the bottom of the view hides the newest rows; once it has gone, a
    // frame of the same view shows them.
    const QRect bottom(60, 170, 200, 40);
    const int last = int(offsets.size()) - 1;
    std::vector<int> ending = offsets;
    ending.push_back(offsets.back());
    const Stitched covered = feed(
        page, offsets, [&](int) { return bottom; }, true);
    const Difference hidden = compare(covered.picture, page.expected(0, 610));
    EXPECT_GT(hidden.unseen, 0) << covered.statuses;
    EXPECT_EQ(hidden.differing, hidden.unseen);
    const Stitched uncovered = feed(
        page, ending, [&](int i) { return i <= last ? bottom : QRect(); }, true);
    EXPECT_EQ(compare(uncovered.picture, page.expected(0, 610)).differing, 0) << uncovered.statuses;
}

TEST(UnknownPixels, RowsHiddenAtTheFramesEdgeStillLetTheHeaderBeLearned)
{
    // The page with a strip of desktop left of it; strips of ours over the
    // region's top rows and left column in every frame, and a panel that rises
    // over all but the header while the page scrolls back up, rests with only a
    // narrow column beside it, then goes down again.
    const SyntheticPage page(2400);
    constexpr int beside = 30;
    const QSize size(beside + SyntheticPage::width, SyntheticPage::viewHeight);
    const std::vector<QRect> edges{{0, 0, size.width(), 2}, {0, 0, 1, size.height()}};
    std::vector<int> offsets = steps(0, 161, 23);
    std::vector<QRect> places(offsets.size());
    const auto rising = [&](int j) {
        offsets.push_back(161 - 23 * std::min(j / 3, 3));
        places.push_back(QRect(0, 240 - 17 * j, size.width(), 17 * j));
    };
    for (int j = 1; j <= 12; ++j)
        rising(j);
    for (int j = 0; j < 8; ++j) {
        offsets.push_back(92);
        places.push_back(QRect(50, 15, 300, 175));
    }
    for (int j = 12; j >= 1; --j)
        rising(j);
    offsets.push_back(161);
    places.push_back(QRect());

    ScrollStitcher stitcher(size, {}, 20, false);
    std::string statuses;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(Qt::black);
        QPainter(&frame).drawImage(beside, 0, page.frame(offsets[i]));
        std::vector<QRect> unknown = edges;
        if (!places[i].isEmpty())
            unknown.push_back(places[i]);
        for (const QRect& place : unknown)
            paintWindow(frame, place, std::uint32_t(i));
        const ScrollStitcher::Step step = stitcher.add(frame, unknown, {}, false);
        statuses += ScrollStitcher::statusName(step.status).toStdString() + std::to_string(step.shift) + " ";
    }
    const QImage picture = stitcher.picture();
    const Difference d
        = compare(picture.copy(beside, 0, SyntheticPage::width, picture.height()), page.expected(0, 161));
    EXPECT_EQ(d.differing, d.unseen) << statuses << "differing at " << d.where.x() << "," << d.where.y() << " "
                                     << d.where.width() << "x" << d.where.height();
}

// One frame of a recorded drag: where the page stood and where the panel was.
struct DragFrame {
    int offset;
    QRect panel;
};

TEST(UnknownPixels, FramesOfRecordedDragsGiveThePageRowsWhole)
{
    // The frames of runs where the panel was dragged across a region whose left
    // part shows a strip of desktop beside the page (the places as the plug-in
    // logged them, the page synthetic; the stitcher ignores 24 columns at the right).
    const std::vector<DragFrame> barsKept = [] {
        // The page scrolled down, then back up to its top while the panel rose
        // over the region from below, moved sideways over all of it but its
        // header and the strip beside, and went down again while the page
        // scrolled down: the rows under the panel look still, and with the header
        // that is nearly the whole frame, which tells nothing of the bars.
        const std::pair<int, QRect> scrolled[] = {{0, {}}, {28, {}}, {28, {}}, {28, {}}, {28, {}}, {28, {}},
            {0, {0, 235, 342, 5}}, {-28, {0, 209, 342, 31}}, {-28, {0, 188, 342, 52}}, {0, {0, 172, 342, 68}},
            {-28, {0, 149, 342, 91}}, {0, {0, 140, 342, 100}}, {0, {0, 124, 342, 116}}, {-28, {0, 113, 342, 127}},
            {0, {0, 103, 342, 137}}, {0, {0, 97, 342, 143}}, {-28, {32, 80, 310, 160}}, {0, {61, 80, 281, 160}},
            {0, {104, 80, 238, 160}}, {0, {91, 80, 251, 160}}, {28, {34, 86, 308, 154}}, {28, {0, 107, 342, 133}},
            {0, {0, 128, 342, 112}}, {28, {0, 143, 342, 97}}, {28, {0, 176, 342, 64}}, {28, {0, 202, 342, 38}},
            {28, {0, 233, 342, 7}}, {28, {}}, {28, {}}, {28, {}}};
        std::vector<DragFrame> frames;
        int offset = 0;
        for (const auto& [rows, panel] : scrolled)
            frames.push_back({offset += rows, panel});
        return frames;
    }();
    // The panel covered all of the region but the strip of desktop and the page's
    // margin while the page scrolled up a line under it and back: so little shows
    // that the frame seems unchanged, at a place its rows tell no better than the
    // line above.
    const std::vector<DragFrame> marginOnly = {{0, {}}, {23, {}}, {46, {}}, {69, {}}, {92, {}}, {115, {}}, {138, {}},
        {161, {}}, {161, {0, 229, 350, 11}}, {138, {0, 194, 350, 46}}, {138, {0, 167, 350, 73}},
        {115, {0, 152, 350, 88}}, {115, {0, 139, 350, 101}}, {115, {0, 110, 350, 130}}, {115, {0, 91, 350, 149}},
        {92, {0, 70, 350, 170}}, {92, {0, 49, 350, 191}}, {92, {0, 35, 350, 205}}, {92, {4, 14, 346, 226}},
        {69, {52, 14, 298, 210}}, {69, {37, 14, 313, 216}}, {69, {0, 14, 350, 226}}, {92, {0, 20, 350, 220}},
        {92, {0, 41, 350, 199}}, {115, {0, 55, 350, 185}}, {115, {0, 89, 350, 151}}, {115, {0, 110, 350, 130}},
        {138, {0, 137, 350, 103}}, {138, {0, 137, 350, 103}}, {138, {0, 185, 350, 55}}, {161, {0, 206, 350, 34}},
        {161, {0, 214, 350, 26}}, {161, {0, 235, 350, 5}}, {184, {}}, {207, {}}, {230, {}}, {253, {}}};
    const struct Case {
        const char* name;
        int beside;
        const std::vector<DragFrame>& frames;
    } cases[] = {
        {"a frame hidden but for its header and the strip beside keeps the bars learned", 22, barsKept},
        {"a frame showing only margin is placed only where its rows tell the place", 30, marginOnly},
    };
    const SyntheticPage page(2400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size(c.beside + SyntheticPage::width, SyntheticPage::viewHeight);
        ScrollStitcher stitcher(size, {}, 24, false);
        std::string statuses;
        int deepest = 0;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const DragFrame& f = c.frames[i];
            deepest = std::max(deepest, f.offset);
            QImage frame(size, QImage::Format_RGB32);
            frame.fill(qRgb(90, 90, 90));
            QPainter(&frame).drawImage(c.beside, 0, page.frame(f.offset));
            std::vector<QRect> unknown;
            if (!f.panel.isEmpty()) {
                unknown.push_back(f.panel);
                paintWindow(frame, f.panel, std::uint32_t(i));
            }
            const ScrollStitcher::Step s = stitcher.add(frame, unknown, {}, false);
            statuses += ScrollStitcher::statusName(s.status).toStdString() + std::to_string(s.shift) + " (height "
                + std::to_string(s.height) + ", bars " + std::to_string(s.fixedTop) + "/"
                + std::to_string(s.fixedBottom) + ") ";
        }
        const QImage picture = stitcher.picture();
        const Difference d
            = compare(picture.copy(c.beside, 0, SyntheticPage::width, picture.height()), page.expected(0, deepest));
        EXPECT_EQ(d.differing, 0) << statuses << "height " << picture.height() << ", " << d.unseen
                                  << " unseen, differing at " << d.where.x() << "," << d.where.y() << " "
                                  << d.where.width() << "x" << d.where.height();
    }
}

} // namespace
