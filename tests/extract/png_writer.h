#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qx::extract::test {

// Writes a w x h RGBA PNG whose every pixel is `rgba`, with text chunks.
bool writePng(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t rgba,
    const std::map<std::string, std::string>& text = {});

} // namespace qx::extract::test
