#pragma once

#include "tests/extract/extract_process.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qx::extract::test {

// A copy of the built extractor in a private folder of its own, with
// `engine` beside it as its PDF engine, or none when `engine` is empty.
class ExtractorCopy {
public:
    explicit ExtractorCopy(const std::filesystem::path& engine = {});
    ~ExtractorCopy();
    ExtractorCopy(const ExtractorCopy&) = delete;
    ExtractorCopy& operator=(const ExtractorCopy&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::string program() const { return (folder_ / "QuilletExtract").string(); }

private:
    std::filesystem::path folder_;
};

// A "DXT1" text reply taken apart.
struct TextReply {
    std::uint8_t status = 0xFF;
    struct Span {
        std::uint32_t line, value;
        std::uint8_t kind;
    };
    std::vector<Span> spans;
    std::string text;
};
TextReply requestText(ExtractProcess& extractor, const std::string& document, std::uint64_t limit = 100000,
    std::uint64_t sizeOverride = UINT64_MAX);

// A preview reply: the picture header and its BGRA pixels.
struct Preview {
    std::uint8_t status = 0xFF;
    std::uint32_t width = 0, height = 0, sourceWidth = 0, sourceHeight = 0;
    std::string pixels;

    // Blue, green, red and alpha of a pixel, as 0xBBGGRRAA.
    std::uint32_t bgra(std::uint32_t x, std::uint32_t y) const;
    bool dark(std::uint32_t x, std::uint32_t y) const { return (bgra(x, y) >> 24) < 128; }
    bool allWhite() const;
};
Preview requestPreview(ExtractProcess& extractor, const std::string& document, std::uint64_t side,
    std::uint64_t sizeOverride = UINT64_MAX);

// Checks the preview, at largest side 1000, of a letter page whose only ink is
// a 200 x 100 point block 36 points from its top left corner, in colour `ink`.
void expectCroppedToCornerBlock(const Preview& corner, std::uint32_t ink);

} // namespace qx::extract::test
