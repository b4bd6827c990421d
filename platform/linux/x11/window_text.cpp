/*
 * Turns the raw replies for _NET_WM_NAME and WM_NAME into one title. title() tries the first, and
 * turns to the second when that is missing, of another type or empty once its controls are
 * dropped; the reply's type then picks the conversion. Xlib is used for COMPOUND_TEXT alone, over
 * a connection of its own that the reader keeps until it is destroyed.
 */
#include "window_text.h"

#include "display_connection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace qx::platform::x11 {

namespace {

// The view points into the reply and lasts as long as it does. A null reply or units other than 8
// bits give an empty view.
std::string_view bytes(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply)),
        static_cast<size_t>(xcb_get_property_value_length(reply))};
}

std::string fromLatin1(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size() * 2);
    for (const unsigned char byte : text) {
        if (byte < 0x80) {
            utf8 += char(byte);
        } else {
            // Latin-1 bytes equal their code points, so two UTF-8 bytes are enough: 0xE9 gives
            // 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            utf8 += char(0xC0 | (byte >> 6));
            utf8 += char(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// COMPOUND_TEXT through Xlib; empty when it cannot convert it.
std::string fromCompoundText(Display* display, std::string_view text)
{
    if (!display)
        return {};
    // XTextProperty wants a pointer to non-const bytes, so the text is copied.
    std::string value(text);
    XTextProperty property{};
    property.value = reinterpret_cast<unsigned char*>(value.data());
    property.encoding = XInternAtom(display, "COMPOUND_TEXT", False);
    property.format = 8;
    property.nitems = value.size();
    char** list = nullptr;
    int count = 0;
    // A negative status is an error; a positive one counts characters that could not be converted,
    // and the text is still used.
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) < Success || !list)
        return {};
    std::string utf8;
    for (int i = 0; i < count; ++i)
        utf8 += list[i];
    XFreeStringList(list);
    return utf8;
}

// Drops C0 and C1 controls and DEL; bytes that are not UTF-8 stay for the
// caller's decoder.
std::string withoutControls(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        // C1 controls are 0xC2 followed by 0x80 to 0x9F. Such a second byte after another lead
        // stays, as in 0xC3 0x89.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        kept += text[i];
    }
    return kept;
}

} // namespace

TitleReader::TitleReader(xcb_connection_t* c)
    : utf8_(internAtom(c, "UTF8_STRING"))
    , compoundText_(internAtom(c, "COMPOUND_TEXT"))
{
}

TitleReader::~TitleReader()
{
    if (xlib_)
        XCloseDisplay(xlib_);
}

std::string TitleReader::title(const xcb_get_property_reply_t* netName, const xcb_get_property_reply_t* wmName) const
{
    std::string title;
    // An absent property has type 0, the same as XCB_ATOM_NONE, so an atom that failed to intern
    // must not match.
    if (netName && netName->type == utf8_ && utf8_ != XCB_ATOM_NONE)
        title = withoutControls(bytes(netName));
    if (!title.empty() || !wmName)
        return title;
    const std::string_view legacy = bytes(wmName);
    if (legacy.empty())
        return title;
    if (wmName->type == XCB_ATOM_STRING)
        title = fromLatin1(legacy);
    else if (wmName->type == utf8_ && utf8_ != XCB_ATOM_NONE)
        title = legacy;
    else if (wmName->type == compoundText_ && compoundText_ != XCB_ATOM_NONE) {
        // Remembers the attempt, so that a failed open is not repeated for each title.
        if (!xlibTried_) {
            xlibTried_ = true;
            xlib_ = XOpenDisplay(nullptr);
        }
        title = fromCompoundText(xlib_, legacy);
    }
    return withoutControls(title);
}

} // namespace qx::platform::x11
