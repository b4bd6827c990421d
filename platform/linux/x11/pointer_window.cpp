/*
 * Reports where the pointer is and which client window lies under it. open() connects once and
 * interns the property name that marks managed clients; each read() then asks the server for the
 * pointer and resolves the root's child under it through State::clientOf. The reader owns the
 * connection until it is destroyed.
 */
#include "qx/platform/pointer_window.h"

#include "display_connection.h"
#include "managed_client.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qx::platform {

namespace {

constexpr int clientSearchDepth = 4;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> own(T* p)
{
    return Reply<T>(p, &std::free);
}

} // namespace

struct PointerWindowReader::State {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t wmState = XCB_ATOM_NONE;

    // The client a window under the pointer is or holds (a manager's frame
    // holds one), else the window itself.
    xcb_window_t clientOf(xcb_window_t w) const
    {
        const xcb_window_t client = x11::managedClientIn(c, w, wmState, clientSearchDepth);
        return client == XCB_WINDOW_NONE ? w : client;
    }
};

PointerWindowReader::PointerWindowReader()
    : state_(std::make_unique<State>())
{
}

PointerWindowReader::~PointerWindowReader()
{
    if (state_->c)
        xcb_disconnect(state_->c);
}

std::unique_ptr<PointerWindowReader> PointerWindowReader::open()
{
    if (!std::getenv("DISPLAY"))
        return nullptr;
    std::unique_ptr<PointerWindowReader> reader(new PointerWindowReader());
    State& s = *reader->state_;
    if (!x11::connectToDisplay(&s.c, &s.root))
        return nullptr;
    const char name[] = "WM_STATE";
    const auto atom
        = own(xcb_intern_atom_reply(s.c, xcb_intern_atom(s.c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    // Without the atom the search finds no client, and clientOf then returns the window it was
    // given.
    if (atom)
        s.wmState = atom->atom;
    return reader;
}

bool PointerWindowReader::read(int* x, int* y, WindowId* window)
{
    State& s = *state_;
    // The reply's child is the root's direct child under the pointer, often a manager's frame, or
    // XCB_NONE over the bare root, reported as window 0. The outputs stay untouched when the query
    // fails.
    const auto pointer = own(xcb_query_pointer_reply(s.c, xcb_query_pointer(s.c, s.root), nullptr));
    if (!pointer)
        return false;
    *x = pointer->root_x;
    *y = pointer->root_y;
    *window = pointer->child == XCB_NONE ? 0 : WindowId(s.clientOf(pointer->child));
    return true;
}

} // namespace qx::platform
