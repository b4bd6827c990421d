/*
 * Shared helpers for the PDF tests: they set up a private copy of the extractor and turn raw
 * replies into structures that tests can compare. The request helpers send one document, copy the
 * status and decode the payload only when the status is 0 and the payload is long enough. They
 * assert nothing themselves, so a malformed reply shows up as empty fields.
 */
#include "tests/extract/pdf_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <stdlib.h>

namespace fs = std::filesystem;

namespace qx::extract::test {

ExtractorCopy::ExtractorCopy(const fs::path& engine)
{
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char folder[] = "/tmp/quillet-extract-pdf-XXXXXX";
    if (!::mkdtemp(folder))
        throw std::runtime_error("mkdtemp failed");
    folder_ = folder;
    fs::copy_file(fs::path(std::getenv("QUILLET_BIN_DIR")) / "QuilletExtract", folder_ / "QuilletExtract");
    if (!engine.empty())
        fs::copy_file(engine, folder_ / "libpdfium.so");
}

ExtractorCopy::~ExtractorCopy()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

TextReply requestText(
    ExtractProcess& extractor, const std::string& document, std::uint64_t limit, std::uint64_t sizeOverride)
{
    auto reply = extractor.request("QXRQ", document, limit, 0, sizeOverride);
    TextReply text;
    text.status = reply.status;
    const std::string& p = reply.payload;
    if (reply.status != 0 || p.size() < 20 || p.compare(0, 4, "DXT1") != 0)
        return text;
    const std::uint32_t spans = le32(p, 8), strings = le32(p, 12);
    // Returns with status 0 but no text or spans, so a test that checks only the status would miss
    // a bad payload. The cast keeps 12 * spans from wrapping in 32 bits.
    if (strings != 0 || p.size() < 20 + 12 * std::size_t(spans))
        return text;
    for (std::uint32_t i = 0; i < spans; ++i) {
        const std::size_t at = 20 + 12 * std::size_t(i);
        text.spans.push_back({le32(p, at), le32(p, at + 4), static_cast<std::uint8_t>(p[at + 10])});
    }
    text.text = p.substr(20 + 12 * std::size_t(spans));
    return text;
}

// The first byte ends up on top. In a picture 2 wide, pixel (1, 1) starts at (1 * 2 + 1) * 4 = 12;
// at() throws when the pixels are too short.
std::uint32_t Preview::bgra(std::uint32_t x, std::uint32_t y) const
{
    const std::size_t at = (std::size_t(y) * width + x) * 4;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(pixels.at(at + i));
    return v;
}

bool Preview::allWhite() const
{
    for (unsigned char c : pixels)
        if (c != 0xFF)
            return false;
    // An empty picture is not white, so a failed preview cannot pass this check.
    return !pixels.empty();
}

Preview requestPreview(
    ExtractProcess& extractor, const std::string& document, std::uint64_t side, std::uint64_t sizeOverride)
{
    auto reply = extractor.request("QXRP", document, side, 0, sizeOverride);
    Preview p;
    p.status = reply.status;
    if (reply.status == 0 && reply.payload.size() >= 16) {
        p.width = le32(reply.payload, 0);
        p.height = le32(reply.payload, 4);
        p.sourceWidth = le32(reply.payload, 8);
        p.sourceHeight = le32(reply.payload, 12);
        p.pixels = reply.payload.substr(16);
    }
    return p;
}

// A failed ASSERT leaves only this helper; the calling test goes on.
void expectCroppedToCornerBlock(const Preview& corner, std::uint32_t ink)
{
    ASSERT_EQ(corner.status, 0);
    EXPECT_EQ(corner.sourceWidth, 612u);
    EXPECT_EQ(corner.sourceHeight, 792u);
    EXPECT_EQ(corner.width, 1000u) << "the block, not the page, fills the picture";
    // The bare block would be 500 high at width 1000, and an equal margin raises that: 10 points
    // all round make 220 x 120, so 545.
    EXPECT_GT(corner.height, 450u);
    EXPECT_LT(corner.height, 600u);
    EXPECT_EQ(corner.bgra(0, 0), 0xFFFFFFFFu) << "a white margin";
    EXPECT_EQ(corner.bgra(corner.width - 1, corner.height - 1), 0xFFFFFFFFu);
    EXPECT_EQ(corner.bgra(corner.width / 2, corner.height / 2), ink);
}

} // namespace qx::extract::test
