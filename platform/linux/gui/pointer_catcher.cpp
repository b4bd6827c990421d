#include "qx/platform/pointer_catcher.h"

#include "app_connection.h"
#include "root_origin.h"
#include "qx/platform/window_stacking.h"
#include "../x11/display_connection.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace qx::platform {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* value)
{
    return Reply<T>(value, &std::free);
}

// Input events carry their positions in 16.16 fixed point.
constexpr std::int32_t fixed(int value)
{
    return std::int32_t(value) * 65536;
}

} // namespace

// Qt finds the window of an input event by its event window: an event of the
// catcher's rewritten to name the target (with the target's own position) is
// taken by Qt as the target's, through the same XInput 2 path as the
// target's own events.
struct PointerCatcher::State : QObject, QAbstractNativeEventFilter {
    explicit State(QWindow& target)
        : target(&target)
    {
    }

    ~State() override
    {
        qGuiApp->removeNativeEventFilter(this);
        // The stand-in is a foreign window: deleting it leaves the X window alone.
        cursorHolder.reset();
        if (xcb_connection_t* c = appConnection(); c && id != XCB_NONE) {
            xcb_destroy_window(c, id);
            xcb_flush(c);
        }
    }

    bool make(xcb_connection_t* c)
    {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
        if (!extension || !extension->present)
            return false;
        input = extension->major_opcode;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        id = xcb_generate_id(c);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(c, 0, id, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
            XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        // What Qt selects for its own windows, so the target sees the same events.
        struct {
            xcb_input_event_mask_t header;
            std::uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
            XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE
                | XCB_INPUT_XI_EVENT_MASK_MOTION | XCB_INPUT_XI_EVENT_MASK_ENTER | XCB_INPUT_XI_EVENT_MASK_LEAVE};
        xcb_input_xi_select_events(c, id, 1, &mask.header);
        // Made on the server before other connections restack it.
        x11::roundTrip(c);
        cursorHolder.reset(QWindow::fromWinId(id));
        qGuiApp->installNativeEventFilter(this);
        target->installEventFilter(this);
        return true;
    }

    // The target's place on the root, as the server has it.
    bool readArea(xcb_connection_t* c)
    {
        const auto window = xcb_window_t(target->winId());
        const auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        const std::optional<QPoint> origin = rootOrigin(c, window);
        if (!geometry || !origin)
            return false;
        area = QRect(*origin, QSize(geometry->width, geometry->height));
        return true;
    }

    // A press activates the target, as a click-to-focus window manager does
    // for a window the pointer reaches directly.
    void pressed()
    {
        if (target->flags() & Qt::WindowDoesNotAcceptFocus)
            return;
        QMetaObject::invokeMethod(
            target,
            [window = target] {
                if (window && !window->isActive())
                    window->requestActivate();
            },
            Qt::QueuedConnection);
    }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if (!mapped || !target || (event->response_type & 0x7f) != XCB_GE_GENERIC)
            return false;
        auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (generic->extension != input)
            return false;
        switch (generic->event_type) {
        case XCB_INPUT_BUTTON_PRESS:
        case XCB_INPUT_BUTTON_RELEASE:
        case XCB_INPUT_MOTION: {
            auto* e = reinterpret_cast<xcb_input_button_press_event_t*>(event);
            if (e->event != id)
                return false;
            retarget(e->event, e->event_x, e->event_y, e->root_x, e->root_y);
            if (generic->event_type == XCB_INPUT_BUTTON_PRESS)
                pressed();
            break;
        }
        case XCB_INPUT_ENTER:
        case XCB_INPUT_LEAVE: {
            auto* e = reinterpret_cast<xcb_input_enter_event_t*>(event);
            if (e->event == id)
                retarget(e->event, e->event_x, e->event_y, e->root_x, e->root_y);
            break;
        }
        default:
            break;
        }
        return false;
    }

    void retarget(xcb_window_t& window, std::int32_t& x, std::int32_t& y, std::int32_t rootX, std::int32_t rootY)
    {
        window = xcb_window_t(target->winId());
        x = rootX - fixed(area.x());
        y = rootY - fixed(area.y());
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == target && event->type() == QEvent::CursorChange && cursorHolder)
            cursorHolder->setCursor(target->cursor());
        return false;
    }

    QPointer<QWindow> target;
    xcb_window_t root = XCB_NONE;
    xcb_window_t id = XCB_NONE;
    std::uint8_t input = 0;
    // Gives the catcher the target's cursor, made the way Qt makes it.
    std::unique_ptr<QWindow> cursorHolder;
    QRect area;
    bool mapped = false;
};

PointerCatcher::PointerCatcher(QWindow& target)
    : d(std::make_unique<State>(target))
{
}

PointerCatcher::~PointerCatcher() = default;

bool PointerCatcher::cover()
{
    xcb_connection_t* c = appConnection();
    if (!c || !d->target || !d->target->handle())
        return false;
    if (d->id == XCB_NONE && !d->make(c))
        return false;
    const QRect before = d->area;
    if (!d->readArea(c))
        return false;
    if (d->area != before || !d->mapped) {
        const std::uint32_t values[] = {std::uint32_t(d->area.x()), std::uint32_t(d->area.y()),
            std::uint32_t(d->area.width()), std::uint32_t(d->area.height())};
        xcb_configure_window(c, d->id,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    }
    if (!d->mapped) {
        d->cursorHolder->setCursor(d->target->cursor());
        xcb_map_window(c, d->id);
        d->mapped = true;
    }
    stackJustAbove(d->id, WindowId(d->target->winId()));
    // A round trip: input that follows already finds the catcher where it is.
    x11::roundTrip(c);
    return true;
}

void PointerCatcher::uncover()
{
    xcb_connection_t* c = appConnection();
    if (!c || !d->mapped)
        return;
    xcb_unmap_window(c, d->id);
    d->mapped = false;
    // A round trip: input that follows already misses the catcher.
    x11::roundTrip(c);
}

} // namespace qx::platform
