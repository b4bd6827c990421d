/*
 * Turns bytes of uncertain encoding into UTF-16. decodeText settles on a code page and
 * convertCodePage converts piece by piece through the platform, with UTF-8 taking a detour through
 * appendUtf8 for long ASCII runs. There are two UTF-8 tests: looksLikeUtf8 is a loose guess from
 * the start of the text, wellFormedUtf8 a strict check of the whole. wellFormedUtf8Text repeats
 * the choices decodeText makes without a declaration, so the two must change together.
 */
#include "extract/charset.h"

#include "qx/platform/codepage.h"

#include <algorithm>

namespace qx::extract {

namespace {

struct DeclaredCharset {
    std::string_view name;
    std::uint32_t codePage;
};

// Names are in lower case because detectCharset lowers the text before comparing. iso-8859-1 is
// read as 1252, which differs from it only in 0x80 to 0x9F.
constexpr DeclaredCharset declaredCharsets[] = {
    {"utf-8", 65001},
    {"utf8", 65001},
    {"gb2312", 936},
    {"gbk", 936},
    {"gb18030", 54936},
    {"x-gbk", 936},
    {"big5", 950},
    {"shift_jis", 932},
    {"sjis", 932},
    {"euc-kr", 949},
    {"windows-1252", 1252},
    {"iso-8859-1", 1252},
};

constexpr std::size_t pieceSize = 0x1000000;

// The length of a shortest-form sequence led by b and the range its second
// byte must lie in; length 0 when b leads none.
struct Lead {
    std::size_t length;
    unsigned char low, high;
};

Lead leadOf(unsigned char b)
{
    struct Range {
        unsigned char first, last;
        Lead lead;
    };
    // The narrowed second-byte ranges do the strict work: after E0 and F0 they shut out overlong
    // forms, after ED the surrogates, and after F4 values above U+10FFFF.
    static constexpr Range leads[] = {
        {0xC2, 0xDF, {2, 0x80, 0xBF}},
        {0xE0, 0xE0, {3, 0xA0, 0xBF}},
        {0xE1, 0xEC, {3, 0x80, 0xBF}},
        {0xED, 0xED, {3, 0x80, 0x9F}},
        {0xEE, 0xEF, {3, 0x80, 0xBF}},
        {0xF0, 0xF0, {4, 0x90, 0xBF}},
        {0xF1, 0xF3, {4, 0x80, 0xBF}},
        {0xF4, 0xF4, {4, 0x80, 0x8F}},
    };
    for (const Range& range : leads)
        if (b >= range.first && b <= range.last)
            return range.lead;
    return {0, 0, 0};
}

// Every byte part of a shortest-form sequence of a scalar value.
bool wellFormedUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const Lead lead = leadOf(p[i]);
        // The length test must come before p[i + 1] is read. As i is below n, the subtraction
        // cannot wrap.
        if (lead.length == 0 || n - i < lead.length || p[i + 1] < lead.low || p[i + 1] > lead.high)
            return false;
        for (std::size_t k = 2; k < lead.length; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += lead.length;
    }
    return true;
}

bool looksLikeUtf8(std::string_view bytes)
{
    // Only the first MiB is examined. ASCII and empty text pass, and so does an overlong form such
    // as E0 80 80, which only wellFormedUtf8 refuses.
    std::size_t n = std::min<std::size_t>(bytes.size(), 0x100000);
    for (std::size_t i = 0; i < n;) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        if (b < 0x80)
            length = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            length = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4;
        else
            return false;
        // Stopping at n accepts a sequence cut short there, since the limit may fall inside a
        // character.
        for (std::size_t k = 1; k < length && i + k < n; ++k) {
            unsigned char c = static_cast<unsigned char>(bytes[i + k]);
            if (c < 0x80 || c > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

std::uint32_t detectCharset(std::string_view bytes)
{
    std::string head(bytes.substr(0, 4096));
    for (char& c : head)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // Only the first place each keyword occurs is looked at. An unknown name after "charset="
    // still leaves "encoding=" to be tried.
    for (std::string_view keyword : {std::string_view("charset="), std::string_view("encoding=")}) {
        std::size_t at = head.find(keyword);
        if (at == std::string::npos)
            continue;
        at += keyword.size();
        while (at < head.size() && (head[at] == '"' || head[at] == '\'' || head[at] == ' '))
            ++at;
        // Twelve characters are enough for the longest name in the table, windows-1252.
        std::string_view value = std::string_view(head).substr(at, 12);
        for (const DeclaredCharset& entry : declaredCharsets)
            if (value.substr(0, entry.name.size()) == entry.name)
                return entry.codePage;
    }
    return 0;
}

std::u16string decodeText(std::string_view bytes, std::uint32_t fallbackCodePage, bool useDeclaration)
{
    // A UTF-16 mark outranks a declaration and the fallback, and is itself left out of the result.
    if (bytes.size() >= 2) {
        unsigned char b0 = static_cast<unsigned char>(bytes[0]);
        unsigned char b1 = static_cast<unsigned char>(bytes[1]);
        bool little = b0 == 0xFF && b1 == 0xFE;
        bool big = b0 == 0xFE && b1 == 0xFF;
        if (little || big) {
            std::u16string out;
            out.reserve(bytes.size() / 2);
            // An odd last byte is dropped. FF FE 41 00 gives the single unit 0x0041.
            for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
                unsigned char x = static_cast<unsigned char>(bytes[i]);
                unsigned char y = static_cast<unsigned char>(bytes[i + 1]);
                out.push_back(static_cast<char16_t>(little ? (x | y << 8) : (x << 8 | y)));
            }
            return out;
        }
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return convertCodePage(bytes.substr(3), 65001);
    std::uint32_t codePage = useDeclaration ? detectCharset(bytes) : 0;
    if (codePage == 0)
        codePage = looksLikeUtf8(bytes) ? 65001 : fallbackCodePage;
    return convertCodePage(bytes, codePage);
}

namespace {

// UTF-8 to UTF-16 by the system's conversion, with long ASCII runs widened
// here. An ASCII byte is always a whole character, so cutting before and
// after one changes nothing the conversion yields.
void appendUtf8(std::string_view bytes, std::u16string& out)
{
    constexpr std::size_t longRun = 64;
    // Bytes from here up to i wait for the system's conversion. A short ASCII run simply joins
    // them, so mixed text is not broken into many small calls.
    std::size_t pending = 0; // start of the bytes not converted yet
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80)
            ++end;
        // A run that reaches the end is widened whatever its length, as nothing after it would
        // need converting.
        if (end - i >= longRun || end == bytes.size()) {
            if (i > pending) {
                if (auto piece = platform::toUtf16(bytes.substr(pending, i - pending), 65001))
                    out += *piece;
            }
            out.append(bytes.begin() + i, bytes.begin() + end);
            pending = end;
        }
        i = end;
    }
    // Reached with bytes left only when the text ends in a non-ASCII byte.
    if (pending < bytes.size()) {
        if (auto piece = platform::toUtf16(bytes.substr(pending), 65001))
            out += *piece;
    }
}

} // namespace

std::optional<std::string_view> wellFormedUtf8Text(std::string_view bytes)
{
    if (bytes.size() >= 2 && (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")))
        return std::nullopt;
    // A mark settles the encoding in decodeText without a guess, so the guess is made only for
    // text without one. The view returned starts after the mark and points into the caller's
    // bytes.
    if (bytes.size() >= 3 && bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    else if (!looksLikeUtf8(bytes))
        return std::nullopt;
    if (!wellFormedUtf8(bytes))
        return std::nullopt;
    return bytes;
}

std::u16string convertCodePage(std::string_view bytes, std::uint32_t codePage)
{
    std::u16string out;
    // Enough for the whole result: UTF-8 of one to three bytes gives one unit, and four bytes give
    // two.
    if (codePage == 65001)
        out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.size();
        if (end - at > pieceSize) {
            end = at + pieceSize;
            if (codePage == 65001) {
                // bytes[end] would open the next piece, so the cut moves back until that byte is
                // no continuation byte.
                while (end > at && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
                    --end;
            } else {
                // In a double-byte code page a trail byte can have the value of a lead byte, so
                // the cut cannot be judged from the bytes around it. Walking from the start of the
                // piece, which is a character boundary, settles it.
                std::size_t i = at;
                while (i < end)
                    i += platform::isLeadByte(codePage, static_cast<unsigned char>(bytes[i])) ? 2 : 1;
                // The walk overshoots by one when the piece's last byte is a lead; that byte then
                // moves to the next piece with its trail byte.
                if (i > end)
                    --end;
            }
            // Happens when a whole piece is continuation bytes; without the break the loop would
            // not advance.
            if (end == at)
                break;
        }
        if (codePage == 65001)
            appendUtf8(bytes.substr(at, end - at), out);
        else if (auto piece = platform::toUtf16(bytes.substr(at, end - at), codePage))
            out += *piece;
        at = end;
    }
    return out;
}

} // namespace qx::extract
