#pragma once

#include <string>
#include <string_view>

// The exports a launcher calls in its plug-in library. The host folder
// crosses as a NUL-terminated UTF-16 string of char16_t (wchar_t is 32-bit
// here, so it is not used at this boundary); the result is the exit code.
#define QUILLET_EXPORT extern "C" __attribute__((visibility("default")))

QUILLET_EXPORT int quilletCaptureMain(const char16_t* hostFolder);
QUILLET_EXPORT int quilletCapturePreview(const char16_t* hostFolder);
QUILLET_EXPORT int quilletCaptureWorker(const char16_t* hostFolder);
QUILLET_EXPORT int quilletSwitchesMain();
// The switches plug-in on descriptors of the caller's own.
QUILLET_EXPORT int quilletSwitchesServe(int inputFd, int outputFd, int errorFd);

namespace qx::launcher {

using CaptureEntry = int (*)(const char16_t*);
using SwitchesEntry = int (*)();

// The host folder as the exports take it. Paths here are UTF-8 bytes; a
// byte that is not part of valid UTF-8 becomes U+FFFD.
inline std::u16string toEntryString(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char lead = *p;
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && end - p >= length;
        for (int i = 1; valid && i < length; ++i) {
            valid = (p[i] & 0xC0) == 0x80;
            code = (code << 6) | (p[i] & 0x3F);
        }
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out.push_back(u'\uFFFD');
            ++p;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        p += length;
    }
    return out;
}

} // namespace qx::launcher
