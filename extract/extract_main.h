#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx::extract {

// The handle after `flag` in the command line, read as hexadecimal with an
// optional 0x; nothing when the flag is absent.
std::optional<std::uint64_t> handleAfter(std::string_view commandLine, std::string_view flag);

// The program: thumbnail mode for "--thumbnails <hex>", pipe mode for
// "--pipe <hex>", else exit code 2.
int extractMain(std::string_view commandLine);

} // namespace qx::extract
