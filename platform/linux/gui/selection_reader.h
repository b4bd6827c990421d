#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace qx::platform::x11 {

// Reads the CLIPBOARD selection on an X connection of its own, through a
// hidden window per conversion, so that no other thread waits for its
// transfers. Large transfers (INCR) are followed piece by piece. Not
// thread-safe: one caller at a time.
class SelectionReader {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    enum class Outcome {
        Read, // bytes hold the whole value
        Refused, // the owner has no such target, or went away
        TooBig, // the value is larger than the limit; nothing of it is kept
        NoAnswer, // the owner did not finish before the deadline
    };

    struct Value {
        Outcome outcome = Outcome::Refused;
        xcb_atom_t type = XCB_ATOM_NONE;
        QByteArray bytes;
    };

    // Null without a usable display.
    static std::unique_ptr<SelectionReader> connect();
    ~SelectionReader();
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    bool broken() const;
    // The atom of that name, XCB_ATOM_NONE when the server has none.
    xcb_atom_t atom(const char* name) const;
    bool hasOwner() const;
    // The owner's targets; nothing when it does not answer in time.
    std::optional<std::vector<xcb_atom_t>> targets(Deadline deadline);
    // The value of one target, at most maxBytes long.
    Value read(xcb_atom_t target, qint64 maxBytes, Deadline deadline);

private:
    SelectionReader(xcb_connection_t* c, xcb_window_t root);
    // The next event `wanted` accepts, others dropped; null at the deadline.
    xcb_generic_event_t* waitFor(
        xcb_window_t window, bool (*wanted)(const xcb_generic_event_t*, xcb_window_t), Deadline deadline);
    // The property's whole value, read in pieces and deleted; nothing when it
    // went away or is larger than `room` (then left in place).
    std::optional<QByteArray> take(xcb_window_t window, qint64 room, bool* tooBig);
    Value transfer(xcb_window_t window, xcb_atom_t target, qint64 maxBytes, Deadline deadline);

    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t clipboard_;
    xcb_atom_t targets_;
    xcb_atom_t incr_;
    xcb_atom_t property_;
};

} // namespace qx::platform::x11
