#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::extract {

struct Thumbnail {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> pixels; // BGRA rows top to bottom
};

// The desktop's thumbnail of a file (never its icon): a valid one from the
// freedesktop cache, else one made by the thumbnailer registered for the
// file's type, run with an argv, a private output file and a time limit, at
// the size of the cache folder that holds `size`, and kept in that folder.
// A thumbnailer that failed on the file as it is now is marked under the
// cache's fail folder and not run for it again. It may be larger than
// `size`, up to 8192 a side.
bool shellThumbnail(const std::string& path, std::uint32_t size, Thumbnail& thumbnail);

} // namespace qx::extract
