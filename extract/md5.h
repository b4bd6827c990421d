#pragma once

#include <string>
#include <string_view>

namespace qx::extract {

// The MD5 digest of `bytes` as 32 lower-case hexadecimal digits (the name
// of a file in the freedesktop thumbnail cache).
std::string md5Hex(std::string_view bytes);

} // namespace qx::extract
