#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace qx::testsupport {

// Another program's clipboard: owns CLIPBOARD on an X connection of its own
// and answers conversions on its own thread, values above `pieceBytes` by
// INCR. With `stallAfterPieces` set it stops answering after that many
// pieces of a transfer, as a hung program does.
class ClipboardOwner {
public:
    struct Offer {
        QByteArray target; // the target's name, also its type
        QByteArray bytes;
        qint64 announced = -1; // the size an INCR transfer announces; the whole size when negative
    };

    explicit ClipboardOwner(std::vector<Offer> offers, int pieceBytes = 1 << 20, int stallAfterPieces = -1);
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // The selection is ours on the server.
    bool owns() const { return owns_; }

private:
    struct Transfer {
        xcb_atom_t property;
        xcb_atom_t type;
        const QByteArray* bytes;
        qsizetype sent = 0;
        int pieces = 0;
        bool ended = false;
    };

    void run();
    void answer(const xcb_selection_request_event_t& request);
    void sendPiece(xcb_window_t requestor, Transfer& transfer);

    std::vector<Offer> offers_;
    int pieceBytes_;
    int stallAfterPieces_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, incr_ = 0;
    std::vector<xcb_atom_t> atoms_; // of offers_, in order
    std::map<xcb_window_t, Transfer> transfers_; // by requestor
    bool owns_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace qx::testsupport
