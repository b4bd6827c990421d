#pragma once

#include <xcb/xcb.h>

#include <string>

struct _XDisplay; // Xlib's Display

namespace qx::platform::x11 {

// A window's title as UTF-8 without control characters: _NET_WM_NAME when
// it is UTF8_STRING, else WM_NAME by its type (STRING is Latin-1,
// COMPOUND_TEXT goes through Xlib's conversion, UTF8_STRING as it is).
// Either reply may be null.
class TitleReader {
public:
    explicit TitleReader(xcb_connection_t* c);
    ~TitleReader();
    TitleReader(const TitleReader&) = delete;
    TitleReader& operator=(const TitleReader&) = delete;
    std::string title(const xcb_get_property_reply_t* netName, const xcb_get_property_reply_t* wmName) const;

private:
    xcb_atom_t utf8_;
    xcb_atom_t compoundText_;
    // Xlib's connection for COMPOUND_TEXT, opened at the first such title.
    mutable _XDisplay* xlib_ = nullptr;
    mutable bool xlibTried_ = false;
};

} // namespace qx::platform::x11
