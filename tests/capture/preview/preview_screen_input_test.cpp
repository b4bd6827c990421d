// Synthetic input through the X server reaches a window on the screen.
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_screen_input.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QRasterWindow>

#include <gtest/gtest.h>

#include <algorithm>

using namespace qx::captureplugin::preview;

namespace {

// One event as the window got it. A key event has no position, so its key code goes into x with y
// at 0, and has() can match both kinds by type and point.
struct Seen {
    QEvent::Type type;
    QPoint at; // window pixels; the key for key events
};

// Records what reaches it.
class Target : public QRasterWindow {
public:
    std::vector<Seen> seen;

protected:
    void mousePressEvent(QMouseEvent* event) override { add(event); }
    void mouseMoveEvent(QMouseEvent* event) override { add(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { add(event); }
    void keyPressEvent(QKeyEvent* event) override { seen.push_back({event->type(), QPoint(event->key(), 0)}); }

private:
    void add(QMouseEvent* event) { seen.push_back({event->type(), event->position().toPoint()}); }
};

// Matches type and exact point anywhere in the list and says nothing about order, which is why the
// drag check below searches for the press itself.
bool has(const std::vector<Seen>& seen, QEvent::Type type, QPoint at)
{
    for (const Seen& s : seen)
        if (s.type == type && s.at == at)
            return true;
    return false;
}

} // namespace

TEST(PreviewScreenInput, ClicksDragsAndKeysReachAWindow)
{
    // QGuiApplication keeps references to argc and argv, so both are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "preview_screen_input_test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    Target window;
    window.setGeometry(40, 40, 240, 160);
    window.show();
    window.requestActivate();
    // Keys go to the active window, so being exposed is not enough; without both there is no point
    // in going on.
    ASSERT_TRUE(waitFor([&] { return window.isExposed() && window.isActive(); }));

    ASSERT_TRUE(screenClick(&window, {50, 60}));
    // The release ends the click, so once it is in, the press needs no wait of its own.
    EXPECT_TRUE(waitFor([&] { return has(window.seen, QEvent::MouseButtonRelease, {50, 60}); }));
    EXPECT_TRUE(has(window.seen, QEvent::MouseButtonPress, {50, 60}));

    // Without this the click's press at (50, 60) would be found first and taken for the start of
    // the drag.
    window.seen.clear();
    ASSERT_TRUE(screenDrag(&window, {20, 20}, {120, 90}, 4));
    EXPECT_TRUE(waitFor([&] { return has(window.seen, QEvent::MouseButtonRelease, {120, 90}); }));
    // The pointer moves to the start first; moves on the way may be merged.
    const auto press = std::find_if(
        window.seen.begin(), window.seen.end(), [](const Seen& s) { return s.type == QEvent::MouseButtonPress; });
    ASSERT_NE(press, window.seen.end());
    EXPECT_EQ(press->at, QPoint(20, 20));
    // The search starts at the press, so moves on the way to the start point do not count.
    EXPECT_TRUE(std::any_of(press, window.seen.end(), [](const Seen& s) {
        return s.type == QEvent::MouseMove && s.at.x() > 20; // dragged with the button held
    }));
    EXPECT_EQ(window.seen.back().type, QEvent::MouseButtonRelease);

    window.seen.clear();
    // Qt names a letter key by its capital, so the small "a" arrives as Key_A.
    ASSERT_TRUE(screenKey(0x61)); // "a"
    EXPECT_TRUE(waitFor([&] { return has(window.seen, QEvent::KeyPress, {Qt::Key_A, 0}); }));
}
