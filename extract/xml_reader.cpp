/*
 * Turns a stream of XML bytes into Start, End, Text and Eof events while holding just a sliding
 * window of the input. fillMore() appends to window_ and may drop the consumed front, so a
 * position kept across that call has to be relative to pos_. next() looks at the byte at pos_ and
 * hands over to readTag(), readCharacterData() or readCdata(), or skips a declaration, comment or
 * doctype and goes round again. A long run of text comes out as several Text events, cut by
 * safeCut(). Attributes stay raw, as views into tag_, and are decoded on request.
 */
#include "extract/xml_reader.h"

#include "extract/bytes.h"

namespace qx::extract {

namespace {

constexpr std::size_t fillStep = 65536;
constexpr std::size_t pieceThreshold = 65536;
// Bounds the window when a '>' never comes: readTag() gives up once more than this many bytes are
// unread.
constexpr std::size_t maxTag = 0x100000;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view localName(std::string_view qualified)
{
    // Cuts at the last colon, so "w:p" gives "p".
    std::size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The reference between '&' and ';', appended; false when it is none.
bool decodeReference(std::string_view name, std::string& out)
{
    if (name == "lt")
        out.push_back('<');
    else if (name == "gt")
        out.push_back('>');
    else if (name == "amp")
        out.push_back('&');
    else if (name == "quot")
        out.push_back('"');
    else if (name == "apos")
        out.push_back('\'');
    else if (auto reference = numericReference(name)) {
        const char32_t value = *reference;
        // Zero is not an XML character, and surrogates (0xD800 to 0xDFFF) and values above
        // 0x10FFFF have no UTF-8 form, so U+FFFD replaces them. The reference still counts as
        // decoded.
        if ((value >= 1 && value <= 0xD7FF) || (value >= 0xE000 && value <= 0x10FFFF))
            appendUtf8(value, out);
        else
            out += "\xEF\xBF\xBD";
    } else {
        return false;
    }
    return true;
}

} // namespace

void decodeXmlReferences(std::string_view raw, std::string& out)
{
    std::size_t i = 0;
    while (i < raw.size()) {
        std::size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, amp - i));
        // The ';' must lie at most 12 bytes after the '&'; nothing further is looked at.
        const std::size_t semicolon = raw.substr(amp + 1, 12).find(';');
        if (semicolon != std::string_view::npos && decodeReference(raw.substr(amp + 1, semicolon), out)) {
            // semicolon counts from the byte after '&', so 2 steps over both marks: in "a&lt;b"
            // amp is 1, semicolon is 2 and i becomes 5, the 'b'.
            i = amp + semicolon + 2;
        } else {
            // An unknown or unfinished reference stays as text. Just the '&' is consumed, so
            // "&&lt;" gives "&<": the second '&' gets its own try.
            out.push_back('&');
            i = amp + 1;
        }
    }
}

std::size_t safeCut(std::string_view bytes, std::size_t reserve)
{
    std::size_t n = bytes.size();
    std::size_t cut = n > reserve ? n - reserve : 0;
    std::size_t amp = cut > 0 ? bytes.rfind('&', cut - 1) : std::string_view::npos;
    // An '&' fewer than 16 bytes before the cut with no ';' after it may be a reference still
    // arriving, so the cut moves in front of it. decodeXmlReferences() accepts at most 13 bytes
    // from '&' to ';', so an '&' further back cannot start one.
    if (amp != std::string_view::npos && cut - amp < 16
        && bytes.substr(amp, cut - amp).find(';') == std::string_view::npos)
        cut = amp;
    // Walks back over continuation bytes to the lead byte and leaves out an incomplete sequence. A
    // piece ending in E2 82 has its lead at back 2 with length 3, so the cut moves back by 2; for
    // E2 82 AC back is 3 and the cut stays.
    for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
        unsigned char b = static_cast<unsigned char>(bytes[cut - back]);
        if (b >= 0x80 && b <= 0xBF)
            continue;
        std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length > back)
            cut -= back;
        break;
    }
    // A cut of 0 would give the caller an empty piece and no progress, so the whole input is
    // returned instead, even if that splits something.
    return cut == 0 ? n : cut;
}

XmlReader::XmlReader(Fill fill)
    : fill_(std::move(fill))
{
}

// True means at least one new byte has arrived. The front may be erased first, which sets pos_ to
// 0 and invalidates indexes and views into window_. Once a fill gives 0, eof_ stays set and fill_
// is not called again.
bool XmlReader::fillMore()
{
    if (eof_)
        return false;
    // Erasing waits until the consumed part exceeds one step or makes up half the window, which
    // limits how often the remaining bytes are moved.
    if (pos_ > 0 && (pos_ > fillStep || 2 * pos_ >= window_.size())) {
        window_.erase(0, pos_);
        pos_ = 0;
    }
    std::size_t old = window_.size();
    window_.resize(old + fillStep);
    std::size_t n = fill_(window_.data() + old, fillStep);
    // Clamped so that a count above the capacity cannot stretch window_ beyond the buffer that was
    // offered.
    if (n > fillStep)
        n = fillStep;
    window_.resize(old + n);
    if (n == 0) {
        eof_ = true;
        return false;
    }
    return true;
}

bool XmlReader::skipPast(std::string_view terminator)
{
    for (;;) {
        std::size_t at = window_.find(terminator, pos_);
        if (at != std::string::npos) {
            pos_ = at + terminator.size();
            return true;
        }
        // The terminator may straddle two fills, so its length minus one bytes are kept: for "-->"
        // the last two. The rest counts as consumed, which lets fillMore() drop it and keeps a
        // long comment from filling the window.
        if (unread() >= terminator.size())
            pos_ = window_.size() - (terminator.size() - 1);
        if (!fillMore()) {
            pos_ = window_.size();
            return false;
        }
    }
}

bool XmlReader::skipDoctype()
{
    pos_ += 2;
    char quote = 0;
    int depth = 0;
    // An internal subset between '[' and ']' holds declarations with their own '>', and quoted
    // literals may hold brackets, so only a '>' outside both ends the doctype.
    for (;;) {
        if (pos_ >= window_.size() && !fillMore())
            return false;
        char c = window_[pos_++];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (depth > 0)
                --depth;
        } else if (c == '>' && depth == 0) {
            return true;
        }
    }
}

XmlReader::Event XmlReader::readCdata()
{
    for (;;) {
        if (unread() > 2) {
            std::size_t at = window_.find("]]>", pos_);
            if (at != std::string::npos) {
                text_.assign(window_, pos_, at - pos_);
                pos_ = at + 3;
                inCdata_ = false;
                return Text;
            }
        }
        if (eof_) {
            text_.assign(window_, pos_);
            pos_ = window_.size();
            inCdata_ = false;
            return Text;
        }
        if (unread() > 65535) {
            // Two bytes are held back because they may be the "]]" of a terminator whose '>' has
            // not arrived. inCdata_ stays set, so next() resumes here.
            std::size_t cut = safeCut(std::string_view(window_).substr(pos_), 2);
            text_.assign(window_, pos_, cut);
            pos_ += cut;
            return Text;
        }
        fillMore();
    }
}

XmlReader::Event XmlReader::readCharacterData()
{
    std::size_t searched = pos_;
    for (;;) {
        std::size_t at = window_.find('<', searched);
        if (at != std::string::npos) {
            text_.clear();
            decodeXmlReferences(std::string_view(window_).substr(pos_, at - pos_), text_);
            pos_ = at;
            return Text;
        }
        if (eof_) {
            text_.clear();
            decodeXmlReferences(std::string_view(window_).substr(pos_), text_);
            pos_ = window_.size();
            return Text;
        }
        if (unread() >= pieceThreshold) {
            std::string_view pending = std::string_view(window_).substr(pos_);
            std::size_t cut = safeCut(pending, 0);
            text_.clear();
            decodeXmlReferences(pending.substr(0, cut), text_);
            pos_ += cut;
            return Text;
        }
        // fillMore() may shift the window, so the resume point is kept as a distance from pos_.
        // Searching from there avoids rescanning bytes known to hold no '<'.
        std::size_t offset = window_.size() - pos_;
        fillMore();
        searched = pos_ + offset;
    }
}

XmlReader::Event XmlReader::readTag()
{
    std::size_t scan = pos_ + 1;
    char quote = 0;
    std::size_t end;
    for (;;) {
        for (; scan < window_.size(); ++scan) {
            char c = window_[scan];
            // A '>' inside a quoted value does not close the tag; the open quote is remembered
            // across refills.
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (scan < window_.size()) {
            end = scan;
            break;
        }
        std::size_t scanned = scan - pos_;
        // Input that ends inside a tag, or a tag beyond maxTag, stops the reading for good:
        // finished_ makes later calls of next() return Eof.
        if (unread() > maxTag || !fillMore()) {
            finished_ = true;
            return Eof;
        }
        scan = pos_ + scanned;
    }
    // Copied out of the window because attributes_ holds views: tag_ stays unchanged until the
    // next tag, while window_ can move with a fill.
    tag_.assign(window_, pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    attributes_.clear();
    std::string_view inside(tag_);
    if (!inside.empty() && inside[0] == '/') {
        inside.remove_prefix(1);
        while (!inside.empty() && isBlank(inside.back()))
            inside.remove_suffix(1);
        name_ = localName(inside);
        return End;
    }
    // The slash has to go before the name is parsed, or "<br/>" would be named "br/".
    bool selfClosing = !inside.empty() && inside.back() == '/';
    if (selfClosing)
        inside.remove_suffix(1);
    std::size_t i = 0;
    while (i < inside.size() && !isBlank(inside[i]))
        ++i;
    name_ = localName(inside.substr(0, i));
    const std::size_t n = inside.size();
    while (i < n) {
        while (i < n && isBlank(inside[i]))
            ++i;
        if (i >= n)
            break;
        std::size_t nameStart = i;
        while (i < n && inside[i] != '=' && !isBlank(inside[i]))
            ++i;
        std::string_view attributeName = inside.substr(nameStart, i - nameStart);
        while (i < n && isBlank(inside[i]))
            ++i;
        if (i >= n || inside[i] != '=')
            continue;
        ++i;
        while (i < n && isBlank(inside[i]))
            ++i;
        // An unquoted value ends the parsing, and the attributes found before it are kept. A name
        // without '=' is merely dropped above.
        if (i >= n || (inside[i] != '"' && inside[i] != '\''))
            break;
        char q = inside[i++];
        std::size_t valueStart = i;
        while (i < n && inside[i] != q)
            ++i;
        attributes_.emplace_back(attributeName, inside.substr(valueStart, i - valueStart));
        if (i >= n)
            break;
        ++i;
    }
    // "<br/>" gives Start now and End on the next call, with name_ unchanged, so callers need no
    // special case for it.
    pendingEnd_ = selfClosing;
    return Start;
}

XmlReader::Event XmlReader::next()
{
    if (finished_)
        return Eof;
    if (pendingEnd_) {
        pendingEnd_ = false;
        attributes_.clear();
        return End;
    }
    if (inCdata_)
        return readCdata();
    for (;;) {
        if (unread() == 0 && !fillMore())
            return Eof;
        if (window_[pos_] != '<')
            return readCharacterData();
        // The longest opening mark, "<![CDATA[", has nine bytes. With fewer in the window a
        // section could pass for a doctype, which is also why the CDATA test comes before the
        // plain "<!" one.
        while (unread() < 9 && fillMore()) { }
        std::string_view at = std::string_view(window_).substr(pos_);
        if (at.starts_with("<?")) {
            if (!skipPast("?>"))
                return Eof;
        } else if (at.starts_with("<!--")) {
            if (!skipPast("-->"))
                return Eof;
        } else if (at.starts_with("<![CDATA[")) {
            pos_ += 9;
            inCdata_ = true;
            return readCdata();
        } else if (at.starts_with("<!")) {
            if (!skipDoctype())
                return Eof;
        } else {
            return readTag();
        }
    }
}

std::string XmlReader::attribute(std::string_view name) const
{
    // Two passes, so that an exact match later in the tag beats a prefixed one before it: asked
    // for "id", r:id="1" id="2" gives "2".
    const std::string_view* value = nullptr;
    for (const auto& [rawName, rawValue] : attributes_)
        if (rawName == name) {
            value = &rawValue;
            break;
        }
    if (!value)
        for (const auto& [rawName, rawValue] : attributes_)
            if (localName(rawName) == name) {
                value = &rawValue;
                break;
            }
    std::string out;
    if (value)
        decodeXmlReferences(*value, out);
    return out;
}

std::string XmlReader::prefixedAttribute(std::string_view local) const
{
    std::string out;
    for (const auto& [rawName, rawValue] : attributes_) {
        // An attribute without a colon is passed over, which tells r:id from id in the same tag.
        if (rawName.size() > local.size() && rawName.find(':') != std::string_view::npos
            && localName(rawName) == local) {
            decodeXmlReferences(rawValue, out);
            break;
        }
    }
    return out;
}

} // namespace qx::extract
