/*
 * Serves the clipboard from a thread of its own. The constructor interns the atoms, takes the
 * selection and only then starts the thread, which from there on is the one user of the connection
 * and of the running transfers until the destructor joins it. Each conversion request is answered
 * with a property on the requestor's window, followed by a notify. A value too long for one piece
 * starts a transfer instead, and the requestor's deletions of the property then draw out the
 * pieces one at a time.
 */
#include "clipboard_owner.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace qx::testsupport {

namespace {

// The 0 asks the server to create the atom when it does not exist yet. Without a reply the result
// is XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t* c, const QByteArray& name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void notify(xcb_connection_t* c, const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    // XCB_ATOM_NONE here tells the requestor that the conversion was refused.
    event.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

} // namespace

ClipboardOwner::ClipboardOwner(std::vector<Offer> offers, int pieceBytes, int stallAfterPieces)
    : offers_(std::move(offers))
    , pieceBytes_(pieceBytes)
    , stallAfterPieces_(stallAfterPieces)
{
    c_ = xcb_connect(nullptr, nullptr);
    // Returning here leaves `owns_` false and the thread unstarted, which the destructor's
    // joinable() check allows for.
    if (xcb_connection_has_error(c_))
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    clipboard_ = intern(c_, "CLIPBOARD");
    targets_ = intern(c_, "TARGETS");
    incr_ = intern(c_, "INCR");
    for (const Offer& offer : offers_)
        atoms_.push_back(intern(c_, offer.target));
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
    // Asking back waits for the server to have handled the claim, so owns() is settled before the
    // constructor returns.
    xcb_get_selection_owner_reply_t* owner
        = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
    owns_ = owner && owner->owner == window_;
    std::free(owner);
    thread_ = std::thread([this] { run(); });
}

ClipboardOwner::~ClipboardOwner()
{
    stop_ = true;
    // The thread must be finished before the connection it uses is closed.
    if (thread_.joinable())
        thread_.join();
    xcb_disconnect(c_);
}

void ClipboardOwner::run()
{
    while (!stop_ && !xcb_connection_has_error(c_)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            // The top bit only marks an event that another client sent, so it is masked off before
            // comparing.
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST)
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            else if (type == XCB_PROPERTY_NOTIFY) {
                const auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
                const auto at = transfers_.find(changed->window);
                // Writing a piece raises a property event as well. Only a deletion means that the
                // requestor has read the last one and wants more.
                if (at != transfers_.end() && changed->atom == at->second.property
                    && changed->state == XCB_PROPERTY_DELETE)
                    sendPiece(changed->window, at->second);
            }
            std::free(event);
        }
        // Answers sit in xcb's buffer until flushed, and the requestor would wait for them during
        // the poll below. That poll ends after 20 ms at the latest, so `stop_` is noticed without
        // an event.
        xcb_flush(c_);
        pollfd readable{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&readable, 1, 20);
    }
}

void ClipboardOwner::answer(const xcb_selection_request_event_t& request)
{
    // Older requestors may name no property; the convention is then to use the target atom as the
    // property.
    const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    if (request.target == targets_) {
        std::vector<xcb_atom_t> list = atoms_;
        list.push_back(targets_);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
            std::uint32_t(list.size()), list.data());
        notify(c_, request, property);
        return;
    }
    for (std::size_t i = 0; i < offers_.size(); ++i) {
        if (atoms_[i] != request.target)
            continue;
        const QByteArray& bytes = offers_[i].bytes;
        if (bytes.size() <= pieceBytes_) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                std::uint32_t(bytes.size()), bytes.constData());
        } else {
            // Without this mask the server would not report the requestor's deletions to us. Event
            // masks are kept per client, so the requestor's own selection stays as it was.
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_, request.requestor, XCB_CW_EVENT_MASK, &events);
            const std::uint32_t size = std::uint32_t(offers_[i].announced < 0 ? bytes.size() : offers_[i].announced);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, incr_, 32, 1, &size);
            // The transfer points into `offers_`, which stays unchanged after construction. It is
            // keyed by window, so a second long request from the same window replaces the first.
            transfers_[request.requestor] = Transfer{property, request.target, &bytes};
        }
        notify(c_, request, property);
        return;
    }
    notify(c_, request, XCB_ATOM_NONE);
}

void ClipboardOwner::sendPiece(xcb_window_t requestor, Transfer& transfer)
{
    // The default of -1 never equals the count, so such a transfer runs to its end. With 0 not
    // even the first piece is sent.
    if (transfer.pieces == stallAfterPieces_)
        return;
    if (transfer.ended) {
        transfers_.erase(requestor);
        return;
    }
    // With 4-byte pieces, 10 bytes go out as 4, 4, 2 and 0. The empty piece marks the end, and its
    // deletion removes the transfer.
    const qsizetype length = std::min<qsizetype>(pieceBytes_, transfer.bytes->size() - transfer.sent);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, transfer.property, transfer.type, 8,
        std::uint32_t(length), transfer.bytes->constData() + transfer.sent);
    transfer.sent += length;
    ++transfer.pieces;
    transfer.ended = length == 0;
}

} // namespace qx::testsupport
