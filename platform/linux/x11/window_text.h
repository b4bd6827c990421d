#pragma once

#include <xcb/xcb.h>

#include <string>

namespace qx::platform::x11 {

// A window's title as UTF-8 without control characters: _NET_WM_NAME when
// it is UTF8_STRING, else WM_NAME by its type (STRING is Latin-1,
// COMPOUND_TEXT goes through Xlib's conversion, UTF8_STRING as it is).
// Either reply may be null.
class TitleReader {
public:
    explicit TitleReader(xcb_connection_t* c);
    std::string title(const xcb_get_property_reply_t* netName, const xcb_get_property_reply_t* wmName) const;

private:
    xcb_atom_t utf8_;
    xcb_atom_t compoundText_;
};

} // namespace qx::platform::x11
