/*
 * Reads PNG files into BGRA pixels and writes such pixels back as PNG bytes in memory, both
 * through libpng. Reading brings the file's colour type and depth to four 8-bit channels; writing
 * starts from exactly that form, so a decoded picture can be encoded again. Text chunks travel
 * both ways in the picture's map. libpng reports errors by longjmp, so each direction sets its
 * jump target before the calls that read or write, and frees the libpng structs there.
 */
#include "extract/png_file.h"

#include "qx/platform/files.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace qx::extract {

namespace {

// A PNG of 8192 × 8192 16-bit RGBA pixels stored without compression fits.
constexpr std::uint64_t fileLimit = std::uint64_t(1) << 30;

// Runs once per info struct; a key that occurs again overwrites the earlier value, so later chunks
// win.
void collectText(png_structp png, png_infop info, PngImage& image)
{
    png_textp text = nullptr;
    int count = 0;
    if (png_get_text(png, info, &text, &count) > 0)
        for (int i = 0; i < count; ++i)
            image.text[text[i].key] = std::string(text[i].text, text[i].text_length);
}

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// libpng installs its own stdio flush when given a null callback, and that one would take the
// string for a FILE.
void flushNothing(png_structp)
{
}

} // namespace

bool readPng(const std::string& path, std::uint32_t maxSide, PngImage& image)
{
    // A regular file only, opened without waiting on a FIFO or following a link.
    platform::FileHandle opened = platform::openRegularFile(path, fileLimit);
    if (!opened.isValid())
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(opened.get(), "rb"), std::fclose);
    if (!file)
        return false;
    // The stream closes the descriptor from here on; until fdopen succeeds, `opened` keeps it.
    opened.release();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    // A libpng error in a later call lands here, as does a failed allocation above; the picture is
    // reset so that no half-decoded rows remain.
    if (!info || !endInfo || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endInfo);
        image = PngImage();
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return false;
    }
    // Palettes, low-depth grey and transparency are expanded, 16 bits drop to 8, grey becomes RGB,
    // and pictures without alpha get 0xFF as fourth byte: a grey sample 0x40 ends as 40 40 40 FF.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return false;
    }
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.pixels.data() + std::size_t(y) * width * 4;
    png_read_image(png, rows.data());
    // Text placed after the pixel data lands in `endInfo`, hence the two collections below.
    png_read_end(png, endInfo);
    collectText(png, info, image);
    collectText(png, endInfo, image);
    png_destroy_read_struct(&png, &info, &endInfo);
    return true;
}

std::optional<std::string> encodePng(const PngImage& image)
{
    if (image.width < 1 || image.height < 1 || image.pixels.size() != std::size_t(image.width) * image.height * 4)
        return std::nullopt;
    std::vector<png_text> texts;
    for (const auto& [key, value] : image.text) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>(key.c_str());
        text.text = const_cast<char*>(value.c_str());
        text.text_length = value.size();
        texts.push_back(text);
    }
    std::vector<png_const_bytep> rows(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        rows[y] = image.pixels.data() + std::size_t(y) * image.width * 4;
    // The bytes live outside this frame: a longjmp back to setjmp leaves them valid.
    const auto bytes = std::make_unique<std::string>();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, bytes.get(), appendBytes, flushNothing);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!texts.empty())
        png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    // Set after the header is written: IHDR says RGBA while the rows in memory are BGRA.
    png_set_bgr(png);
    png_write_rows(png, const_cast<png_bytepp>(rows.data()), image.height);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::move(*bytes);
}

} // namespace qx::extract
