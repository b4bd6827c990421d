/*
 * Reads the X clipboard over a connection of its own, blocking the caller until the value arrives
 * or a deadline passes. read() makes a temporary window, transfer() has the owner convert the
 * selection into a property on it, take() fetches and deletes that property, and waitFor()
 * supplies the events in between. Large values arrive by INCR, as a series of pieces through the
 * same property. waitFor() discards events it was not asked for, so conversions on one reader must
 * not overlap.
 */
#include "selection_reader.h"
#include "../x11/display_connection.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qx::platform::x11 {

namespace {

// Properties are read in pieces of this many 32-bit units (4 MiB).
constexpr std::uint32_t pieceUnits = 1u << 20;

struct Freed {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Freed>;

bool isSelectionNotify(const xcb_generic_event_t* event, xcb_window_t window)
{
    // The top bit marks events sent by another client, as a selection owner's answer is, so it is
    // masked off before comparing.
    return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY
        && reinterpret_cast<const xcb_selection_notify_event_t*>(event)->requestor == window;
}

bool isNewValue(const xcb_generic_event_t* event, xcb_window_t window)
{
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    // Deleting a property raises the same event with another state; the reader's own deletions
    // must not pass for a new piece.
    return notify->window == window && notify->state == XCB_PROPERTY_NEW_VALUE;
}

} // namespace

std::unique_ptr<SelectionReader> SelectionReader::connect()
{
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    if (!connectToDisplay(&c, &root)) {
        // A failed attempt can still leave a connection object, and no reader exists yet whose
        // destructor would release it.
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    return std::unique_ptr<SelectionReader>(new SelectionReader(c, root));
}

SelectionReader::SelectionReader(xcb_connection_t* c, xcb_window_t root)
    : c_(c)
    , root_(root)
    , clipboard_(internAtom(c, "CLIPBOARD", false))
    , targets_(internAtom(c, "TARGETS", false))
    , incr_(internAtom(c, "INCR", false))
    , property_(internAtom(c, "QX_CLIPBOARD_READ", false))
{
}

SelectionReader::~SelectionReader()
{
    xcb_disconnect(c_);
}

bool SelectionReader::broken() const
{
    // The constructor cannot return a failure, so a dead connection or an atom that could not be
    // interned shows up here.
    return xcb_connection_has_error(c_) || clipboard_ == XCB_ATOM_NONE || targets_ == XCB_ATOM_NONE
        || incr_ == XCB_ATOM_NONE || property_ == XCB_ATOM_NONE;
}

xcb_atom_t SelectionReader::atom(const char* name) const
{
    return internAtom(c_, name);
}

bool SelectionReader::hasOwner() const
{
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

std::optional<std::vector<xcb_atom_t>> SelectionReader::targets(Deadline deadline)
{
    const Value value = read(targets_, 1 << 20, deadline);
    // Only a missing answer gives nullopt. A refusal, an oversized value or one of another type
    // gives an empty list.
    if (value.outcome == Outcome::NoAnswer)
        return std::nullopt;
    std::vector<xcb_atom_t> atoms;
    if (value.outcome == Outcome::Read && value.type == XCB_ATOM_ATOM) {
        // The division drops an incomplete last atom: 10 bytes give 2 atoms, and 8 bytes are
        // copied.
        atoms.resize(std::size_t(value.bytes.size()) / sizeof(xcb_atom_t));
        std::memcpy(atoms.data(), value.bytes.constData(), atoms.size() * sizeof(xcb_atom_t));
    }
    return atoms;
}

SelectionReader::Value SelectionReader::read(xcb_atom_t target, qint64 maxBytes, Deadline deadline)
{
    // A window of its own per conversion: an owner still sending an abandoned
    // transfer meets a destroyed window, never the next conversion's property.
    const xcb_window_t window = xcb_generate_id(c_);
    // Selected as the window is created, before the conversion is requested, so that no notice of
    // an INCR piece is missed.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    Value value = transfer(window, target, maxBytes, deadline);
    xcb_destroy_window(c_, window);
    xcb_flush(c_);
    return value;
}

SelectionReader::Value SelectionReader::transfer(
    xcb_window_t window, xcb_atom_t target, qint64 maxBytes, Deadline deadline)
{
    Value value;
    xcb_convert_selection(c_, window, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    Reply<xcb_generic_event_t> notified(waitFor(window, isSelectionNotify, deadline));
    if (!notified) {
        value.outcome = Outcome::NoAnswer;
        return value;
    }
    // An owner that cannot deliver the target still answers, naming no property.
    if (reinterpret_cast<xcb_selection_notify_event_t*>(notified.get())->property == XCB_ATOM_NONE)
        return value;

    // One unit is read without deleting: enough for the type and the INCR size, while the property
    // stays in place for the steps below.
    Reply<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
    if (!head || head->type == XCB_ATOM_NONE)
        return value;
    value.type = head->type;
    bool tooBig = false;
    if (head->type != incr_) {
        std::optional<QByteArray> bytes = take(window, maxBytes, &tooBig);
        if (bytes) {
            value.outcome = Outcome::Read;
            value.bytes = std::move(*bytes);
        } else if (tooBig)
            value.outcome = Outcome::TooBig;
        return value;
    }

    // INCR: the value is the owner's lower bound of the size; deleting it asks
    // for the first piece, each piece read and deleted asks for the next, and
    // an empty piece ends the transfer.
    std::uint32_t lowerBound = 0;
    if (xcb_get_property_value_length(head.get()) >= 4)
        std::memcpy(&lowerBound, xcb_get_property_value(head.get()), 4);
    if (qint64(lowerBound) > maxBytes) {
        value.outcome = Outcome::TooBig;
        return value;
    }
    // The type so far was INCR itself. The real one comes with the pieces, so a transfer without
    // data ends with none.
    value.type = XCB_ATOM_NONE;
    QByteArray whole;
    whole.reserve(qsizetype(lowerBound));
    xcb_delete_property(c_, window, property_);
    xcb_flush(c_);
    for (;;) {
        Reply<xcb_generic_event_t> piece(waitFor(window, isNewValue, deadline));
        if (!piece) {
            value.outcome = Outcome::NoAnswer;
            return value;
        }
        Reply<xcb_get_property_reply_t> pieceHead(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        if (!pieceHead)
            return value;
        if (pieceHead->type == XCB_ATOM_NONE)
            continue; // deleted again before this notice was read
        // The limit holds for the total, even if the owner's lower bound was too low: with
        // maxBytes 100 and 70 bytes gathered, a piece of 31 is too big.
        std::optional<QByteArray> bytes = take(window, maxBytes - whole.size(), &tooBig);
        if (!bytes) {
            if (tooBig)
                value.outcome = Outcome::TooBig;
            return value;
        }
        if (bytes->isEmpty())
            break;
        value.type = pieceHead->type;
        whole.append(*bytes);
    }
    value.outcome = Outcome::Read;
    value.bytes = std::move(whole);
    return value;
}

// Fetches the whole property and deletes it, which during INCR asks the owner for the next piece.
// An empty array is a valid result, the end of an INCR transfer; nullopt means failure, or a value
// larger than room if tooBig is set.
std::optional<QByteArray> SelectionReader::take(xcb_window_t window, qint64 room, bool* tooBig)
{
    *tooBig = false;
    Reply<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!head || head->type == XCB_ATOM_NONE)
        return std::nullopt;
    // The request above asked for zero units, so bytes_after is the full size, known before any
    // data is transferred.
    const qint64 size = head->bytes_after;
    if (size > room) {
        *tooBig = true;
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    std::uint32_t offset = 0; // in 32-bit units
    for (;;) {
        // The server deletes only on a read that reaches the end, so each request can ask for it.
        // A 6 MiB value comes as 4 MiB with 2 MiB left, then as the rest from offset 1 << 20, and
        // is deleted then.
        Reply<xcb_get_property_reply_t> piece(xcb_get_property_reply(
            c_, xcb_get_property(c_, 1, window, property_, XCB_GET_PROPERTY_TYPE_ANY, offset, pieceUnits), nullptr));
        if (!piece || piece->type == XCB_ATOM_NONE)
            return std::nullopt;
        const int length = xcb_get_property_value_length(piece.get());
        if (bytes.size() + length > size)
            return std::nullopt; // changed while being read
        bytes.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
        if (piece->bytes_after == 0)
            break;
        offset += pieceUnits;
    }
    return bytes;
}

// Returns the first event that wanted accepts, which the caller must free, or null when the
// connection fails or the deadline passes.
xcb_generic_event_t* SelectionReader::waitFor(
    xcb_window_t window, bool (*wanted)(const xcb_generic_event_t*, xcb_window_t), Deadline deadline)
{
    const int fd = xcb_get_file_descriptor(c_);
    for (;;) {
        // The queue is checked before sleeping: waiting for a reply may already have moved events
        // off the socket, where poll() would not see them.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if (wanted(event, window))
                return event;
            std::free(event);
        }
        if (xcb_connection_has_error(c_))
            return nullptr;
        // Rounded up, so that 0.3 ms left still waits 1 ms instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return nullptr;
        // The result of poll() is not needed, because each turn checks queue, connection and
        // deadline again, after at most 1000 ms of sleep.
        pollfd readable{fd, POLLIN, 0};
        ::poll(&readable, 1, int(std::min<std::int64_t>(left.count(), 1000)));
    }
}

} // namespace qx::platform::x11
