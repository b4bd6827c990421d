/*
 * Makes solid-colour PNG files for tests by filling an image in memory, encoding it and writing
 * the bytes out. It returns false when encoding or writing fails.
 */
#include "tests/extract/png_writer.h"

#include "extract/png_file.h"

#include <fstream>

namespace qx::extract::test {

bool writePng(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t rgba,
    const std::map<std::string, std::string>& text)
{
    PngImage image;
    image.width = width;
    image.height = height;
    image.text = text;
    // Rows of blue, green, red and alpha bytes.
    const unsigned char pixel[] = {static_cast<unsigned char>(rgba >> 8), static_cast<unsigned char>(rgba >> 16),
        static_cast<unsigned char>(rgba >> 24), static_cast<unsigned char>(rgba)};
    // Widening before the multiplication keeps large sizes from wrapping in 32 bits.
    image.pixels.reserve(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
        image.pixels.insert(image.pixels.end(), pixel, pixel + 4);
    const std::optional<std::string> bytes = encodePng(image);
    if (!bytes)
        return false;
    std::ofstream file(path, std::ios::binary);
    file << *bytes;
    file.close();
    // Checked after close, since buffered bytes may fail to reach the disk only then.
    return file.good();
}

} // namespace qx::extract::test
