#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qx::extract {

// A decoded PNG: BGRA rows top to bottom, and its text chunks.
struct PngImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> pixels;
    std::map<std::string, std::string> text;
};

// Decodes the file when each side is 1 to `maxSide`; false for anything else.
bool readPng(const std::string& path, std::uint32_t maxSide, PngImage& image);

// The bytes of a PNG file of the image (RGBA, 8 bits a channel) with its
// text chunks; nothing when it cannot be made.
std::optional<std::string> encodePng(const PngImage& image);

} // namespace qx::extract
