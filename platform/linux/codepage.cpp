/*
 * Decodes bytes in a numbered code page to UTF-16 with iconv and guesses the code page that fits
 * the user's locale. toUtf16 gets its iconv name from charsetName, while isLeadByte answers from
 * fixed ranges without iconv.
 */
#include "qx/platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace qx::platform {

namespace {

std::string charsetName(std::uint32_t codePage)
{
    switch (codePage) {
    case 65001:
        return "UTF-8";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    case 936:
        return "CP936";
    case 54936:
        return "GB18030";
    case 950:
        return "BIG5";
    case 932:
        return "CP932";
    case 949:
        return "CP949";
    case 10000:
        return "MACINTOSH";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 51932:
    case 20932:
        return "EUC-JP";
    case 51949:
        return "EUC-KR";
    default:
        break;
    }
    // The part number is the distance from 28590: 28592 gives ISO-8859-2 and 28605 gives
    // ISO-8859-15.
    if (codePage >= 28592 && codePage <= 28606)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    // 1252 becomes CP1252. A number iconv does not know is not caught here; iconv_open refuses the
    // name and toUtf16 returns nullopt.
    return "CP" + std::to_string(codePage);
}

// The system's character for undefined bytes.
constexpr char16_t replacement = 0xFFFD;

} // namespace

std::uint32_t ansiCodePage()
{
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::string locale;
    // The first variable with content decides, in the order the C library uses for character
    // types; one that is set but empty is passed over.
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    auto starts = [&](const char* prefix) { return locale.rfind(prefix, 0) == 0; };
    // Has to stand before the test for plain zh, which would match these locales too and give 936.
    if (starts("zh_TW") || starts("zh_HK"))
        return 950;
    if (starts("zh"))
        return 936;
    if (starts("ja"))
        return 932;
    if (starts("ko"))
        return 949;
    if (starts("ru") || starts("uk") || starts("be") || starts("bg") || starts("sr"))
        return 1251;
    if (starts("pl") || starts("cs") || starts("sk") || starts("hu") || starts("hr") || starts("sl") || starts("ro"))
        return 1250;
    if (starts("el"))
        return 1253;
    if (starts("tr"))
        return 1254;
    if (starts("he"))
        return 1255;
    if (starts("ar"))
        return 1256;
    if (starts("th"))
        return 874;
    if (starts("vi"))
        return 1258;
    return 1252;
}

// Fails only when there is no converter for the page. Bytes that cannot be decoded become
// replacement characters instead.
std::optional<std::u16string> toUtf16(std::string_view bytes, std::uint32_t codePage)
{
    iconv_t cd = ::iconv_open("UTF-16LE", charsetName(codePage).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::u16string out;
    out.reserve(bytes.size());
    char buffer[16384];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    // Joins the bytes up to where iconv stopped writing, low byte first: 0x41 0x00 becomes 0x0041.
    auto flush = [&](char* end) {
        for (char* p = buffer; p + 1 < end; p += 2)
            out.push_back(
                static_cast<char16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8));
    };
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t r = ::iconv(cd, &in, &inLeft, &o, &outLeft);
        flush(o);
        if (r != static_cast<std::size_t>(-1))
            continue;
        // The buffer was full. iconv has already moved in and inLeft forward, so the next round
        // carries on from there.
        if (errno == E2BIG)
            continue;
        // An undefined or cut-off character: one replacement, one byte on.
        out.push_back(replacement);
        // iconv leaves the input at the start of the bad sequence, so decoding resumes one byte
        // later. A UTF-8 text cut off after 0xE2 0x82 thus ends in two replacements.
        ++in;
        --inLeft;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv_close(cd);
    return out;
}

bool isLeadByte(std::uint32_t codePage, unsigned char byte)
{
    // Any page but these four answers false, UTF-8 included.
    switch (codePage) {
    case 932:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

} // namespace qx::platform
