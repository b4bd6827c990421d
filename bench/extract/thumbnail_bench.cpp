// Thumbnail requests to the extractor: the first request for a file runs the
// desktop's thumbnailer, a second one is answered from the freedesktop cache.
// Uses the system's own thumbnailer for PNG files (gdk-pixbuf-thumbnailer on
// Debian); without one it says so and measures nothing.
//   thumbnail_bench [files]   (default 10)
#include "extract/png_file.h"
#include "tests/extract/extract_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace qx::extract;
using qx::extract::test::ExtractProcess;
namespace fs = std::filesystem;

namespace {

// Shifts the bytes out rather than copying memory, so the low byte comes first on any host: 256
// becomes 00 01 00 00.
std::string le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Lays out a 16-byte head of tag, id, size and path length, then the path with each byte widened
// to two. The length counts these two-byte units, not bytes: "ab" is sent as 61 00 62 00 with
// length 2. Widening byte by byte gives valid UTF-16 only for ASCII paths.
std::string request(std::uint32_t id, std::uint32_t size, const std::string& path)
{
    std::string units;
    for (unsigned char c : path)
        units += std::string{static_cast<char>(c), '\0'};
    return "QTHR" + le32(id) + le32(size) + le32(static_cast<std::uint32_t>(path.size())) + units;
}

// Milliseconds until the answer to one request is read whole; its status in `status`.
double timed(ExtractProcess& extractor, std::uint32_t id, const std::string& path, std::uint32_t& status)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string asked = request(id, 256, path);
    extractor.write(asked.data(), asked.size());
    const std::string header = extractor.readBytes(40);
    status = header.size() == 40 ? static_cast<unsigned char>(header[8]) : 99;
    // The low two bytes of a little-endian field are joined, so 00 01 gives 256.
    const auto width = static_cast<std::uint32_t>(static_cast<unsigned char>(header[12]))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(header[13])) << 8;
    const auto height = static_cast<std::uint32_t>(static_cast<unsigned char>(header[16]))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(header[17])) << 8;
    // The pixels, four bytes each, follow only when the status is 1. They must be read to the end,
    // or the next call would take leftover pixels for its header.
    if (status == 1)
        extractor.readBytes(std::size_t(width) * height * 4);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle
// value: of 10, the sixth smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A 2400 x 1600 photo-like picture: smooth gradients with noise, so it compresses as photos do.
void writePicture(const std::string& path, std::uint32_t seed)
{
    PngImage image;
    image.width = 2400;
    image.height = 1600;
    image.pixels.resize(std::size_t(image.width) * image.height * 4);
    // The added 1 keeps seed 0 from starting the xorshift at zero, a state it would never leave.
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        const std::size_t pixel = i / 4;
        // Red rises from left to right, 127 at column 1200, plus noise of 0 to 15; green does the
        // same from top to bottom.
        image.pixels[i] = static_cast<unsigned char>((pixel % image.width) * 255 / image.width + (x & 15));
        image.pixels[i + 1] = static_cast<unsigned char>((pixel / image.width) * 255 / image.height + (x >> 8 & 15));
        // The seed sets the blue level, so each file's picture differs: 0 for the first, 37 for
        // the second.
        image.pixels[i + 2] = static_cast<unsigned char>(seed * 37 + (x >> 16 & 31));
        image.pixels[i + 3] = 255;
    }
    std::ofstream(path, std::ios::binary) << encodePng(image).value_or("");
}

} // namespace

int main(int argc, char** argv)
{
    // At least one file, even for an argument that is no number, keeps the lists non-empty for the
    // slowest time printed at the end.
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    char pattern[] = "/tmp/quillet-thumbnail-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const fs::path root = pattern;
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        paths.push_back((root / ("photo-" + std::to_string(i) + ".png")).string());
        writePicture(paths.back(), static_cast<std::uint32_t>(i));
    }
    const char* bin = std::getenv("QUILLET_BIN_DIR");
    // Created after XDG_CACHE_HOME is set, because a child process gets its environment when it
    // starts. The new cache folder is empty, so first requests can't be answered from the user's
    // own cache.
    ExtractProcess extractor("--thumbnails %x", std::string(bin ? bin : "build/bin") + "/QuilletExtract");
    std::vector<double> made, cached;
    std::uint32_t id = 0, status = 0;
    bool served = true;
    for (const std::string& path : paths) {
        made.push_back(timed(extractor, ++id, path, status));
        served = served && status == 1;
        // The same path again under a new id, straight after the request that should have filled
        // the cache.
        cached.push_back(timed(extractor, ++id, path, status));
        served = served && status == 1;
    }
    extractor.finish();
    fs::remove_all(root);
    // One failed request in either pass drops all the figures, yet the exit code stays 0.
    if (!served) {
        std::printf("thumbnails: no thumbnailer made a thumbnail of a PNG file here; nothing measured\n");
        return 0;
    }
    std::printf("thumbnails of %d 2400x1600 PNG files at 256: first request (thumbnailer) median %.1f ms, "
                "second request (cache) median %.1f ms, slowest %.1f ms\n",
        files, median(made), median(cached), *std::max_element(cached.begin(), cached.end()));
    return 0;
}
