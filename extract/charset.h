#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx::extract {

// The code page a "charset=" or "encoding=" declaration in the first 4096
// bytes names, 0 when none is declared or the name is unknown.
std::uint32_t detectCharset(std::string_view bytes);

// Byte-order marks first, then (with `useDeclaration`) a declared charset,
// then a UTF-8 test, else the fallback code page.
std::u16string decodeText(std::string_view bytes, std::uint32_t fallbackCodePage, bool useDeclaration);

// The bytes that decodeText (without the declaration) reads as UTF-8, when
// every one of them is well-formed UTF-8: their conversion is then exactly
// their own code points. Nothing otherwise.
std::optional<std::string_view> wellFormedUtf8Text(std::string_view bytes);

// The system's conversion in 16 MiB pieces cut between characters.
std::u16string convertCodePage(std::string_view bytes, std::uint32_t codePage);

} // namespace qx::extract
