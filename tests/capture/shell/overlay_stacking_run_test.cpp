// A warm capture overlay keeps its place in the window stack while hidden,
// under every window raised since. It must stand above them from the moment
// it is mapped: a press that comes before it is raised goes to the window
// above it, which then keeps the pointer for the whole drag. The stack is
// followed through the root's structure events, in the server's own order.
#include "person_run.h"
#include "plugin_windows.h"

#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

using namespace qx::testhost;

namespace {

// Another program's window, shown while the overlay is hidden.
class CoverWindow : public QRasterWindow {
public:
    CoverWindow(QRect where, bool managed)
    {
        setFlags(managed ? Qt::Window : Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        setGeometry(where);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(90, 140, 200)); }
};

// The root's children bottom to top, as the server stacks them, kept from
// the moment the watch starts.
class StackWatch {
public:
    StackWatch()
        : c_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        // Held while the stack is read, so no change falls between the read and the events.
        xcb_grab_server(c_);
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr), &std::free);
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        stack_.assign(children, children + xcb_query_tree_children_length(tree.get()));
        for (const xcb_window_t w : stack_) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr), &std::free);
            if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED)
                mapped_.insert(w);
        }
        xcb_ungrab_server(c_);
        xcb_flush(c_);
    }
    ~StackWatch() { xcb_disconnect(c_); }
    StackWatch(const StackWatch&) = delete;
    StackWatch& operator=(const StackWatch&) = delete;

    // Follows the events so far; the first window of `pid` covering the
    // screen that got mapped meanwhile, with the stack as it was then.
    std::optional<std::pair<xcb_window_t, std::vector<xcb_window_t>>> overlayMapped(pid_t pid)
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            if (const auto window = follow(event); window && isOverlay(*window, pid))
                return std::pair{*window, mappedStack()};
        }
        return std::nullopt;
    }

private:
    // The window a map event is for, after the stack took the event in.
    std::optional<xcb_window_t> follow(const xcb_generic_event_t* event)
    {
        const auto raise = [this](xcb_window_t w, xcb_window_t above) {
            std::erase(stack_, w);
            const auto sibling = std::find(stack_.begin(), stack_.end(), above);
            stack_.insert(above == XCB_NONE || sibling == stack_.end() ? stack_.begin() : sibling + 1, w);
        };
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            if (e->parent == root_)
                stack_.push_back(e->window);
            break;
        }
        case XCB_DESTROY_NOTIFY:
            std::erase(stack_, reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
            break;
        case XCB_REPARENT_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            std::erase(stack_, e->window);
            if (e->parent == root_)
                stack_.push_back(e->window);
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (e->event == root_)
                raise(e->window, e->above_sibling);
            break;
        }
        case XCB_CIRCULATE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_circulate_notify_event_t*>(event);
            std::erase(stack_, e->window);
            if (e->place == XCB_PLACE_ON_TOP)
                stack_.push_back(e->window);
            else
                stack_.insert(stack_.begin(), e->window);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            mapped_.insert(e->window);
            return e->window;
        }
        case XCB_UNMAP_NOTIFY:
            mapped_.erase(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
            break;
        default:
            break;
        }
        return std::nullopt;
    }

    bool isOverlay(xcb_window_t w, pid_t pid) const
    {
        const std::vector<PluginWindow> windows = pluginWindows(pid);
        return std::any_of(
            windows.begin(), windows.end(), [w](const PluginWindow& p) { return p.id == w && p.width >= 1920; });
    }

    std::vector<xcb_window_t> mappedStack() const
    {
        std::vector<xcb_window_t> shown;
        std::copy_if(stack_.begin(), stack_.end(), std::back_inserter(shown),
            [this](xcb_window_t w) { return mapped_.contains(w); });
        return shown;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    std::vector<xcb_window_t> stack_;
    std::set<xcb_window_t> mapped_;
};

class OverlayStackingRun : public PersonRun { };

} // namespace

TEST_F(OverlayStackingRun, AWarmOverlayIsAboveWindowsRaisedWhileItWasHiddenWhenItIsMapped)
{
    auto host = startWith("en");
    ASSERT_TRUE(host->process().waitForLog("overlay(s) warmed in", patience)) << host->process().fullLog();
    const pid_t pid = host->process().pid();
    // The first capture after the warm-up, then the warm window again after a
    // capture, under a window of another program and under a managed one.
    for (const bool managed : {false, true, false}) {
        SCOPED_TRACE(managed ? "under a managed window" : "under an override-redirect window");
        CoverWindow cover(QRect(300, 200, 900, 600), managed);
        cover.show();
        ASSERT_TRUE(waitFor([&] { return cover.isExposed(); }));
        const auto coverId = xcb_window_t(cover.winId());

        StackWatch watch;
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "start"}}}}, patience));
        std::optional<std::pair<xcb_window_t, std::vector<xcb_window_t>>> mapped;
        ASSERT_TRUE(waitFor([&] { return (mapped = watch.overlayMapped(pid)).has_value(); }))
            << host->process().fullLog();
        const auto& [overlay, stack] = *mapped;
        // Nothing shown stands above it: not the cover, nor the frame a manager put it in.
        std::string order;
        for (const xcb_window_t w : stack)
            order += " " + std::to_string(w) + (w == overlay ? "(overlay)" : "");
        const auto at = std::find(stack.begin(), stack.end(), overlay);
        EXPECT_EQ(at + 1, stack.end()) << "mapped windows bottom to top when the overlay was mapped:" << order
                                       << "; the cover is " << coverId;
        ASSERT_TRUE(cancelCapture(*host));
    }
    shutDown(*host);
}
