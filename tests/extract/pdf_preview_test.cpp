/*
 * Runs the extractor against a scripted engine whose documents are plain text, so page text, load
 * errors and ink can be set line by line. The fixture puts the program and that engine in a folder
 * of their own, and each test starts the program from there and sends requests over the pipe. Text
 * replies are read at fixed offsets, while previews go through the shared helpers. Expected values
 * depend on the engine's deliberate oddities, such as padded rows and wrong alpha.
 */
#include "tests/extract/pdf_test_support.h"

#include <gtest/gtest.h>

using namespace qx::extract::test;

namespace {

// The extractor copied into a private folder beside the stand-in PDF engine.
class WithPdfEngine : public ::testing::Test {
protected:
    std::string program() const { return copy_.program(); }

    // googletest builds a new fixture for each test, so each gets its own folder, removed when the
    // fixture is destroyed.
    ExtractorCopy copy_{PDF_ENGINE_DOUBLE};
};

// Skips the 20-byte header and 12 bytes a span: with two spans the text starts at 44. The string
// count must be 0, since strings would sit between the spans and the text.
std::string textOf(const std::string& payload)
{
    std::uint32_t spans = le32(payload, 8), strings = le32(payload, 12);
    EXPECT_EQ(strings, 0u);
    return payload.substr(20 + 12 * spans);
}

} // namespace

TEST_F(WithPdfEngine, HelloSaysTheEngineIsThere)
{
    ExtractProcess extractor("--pipe %x", program());
    ASSERT_TRUE(extractor.helloOk);
    EXPECT_EQ(extractor.helloFlags, 1u);
    EXPECT_EQ(extractor.finish(), 0);
}

TEST_F(WithPdfEngine, TextIsOneLineAPageWithPageSpans)
{
    ExtractProcess extractor("--pipe %x", program());
    // Doubled backslashes reach the engine as its own escapes. Line ends and runs of spaces shrink
    // to one space, a break between Chinese characters disappears, and U+0002 before a break joins
    // the word's halves. The second page is empty and the third has no text page.
    const std::string pdf = "%PDF-1.7\npage 612 792\ntext Hello\\r\\nworld  again\\s\\n中文\\n字符 hyphen\\j\\nated\n"
                            "page 612 792\npage 612 792\nnotext\npage 612 792\ntext last\\tpage\n";
    auto reply = extractor.request("QXRQ", pdf, 1000);
    ASSERT_EQ(reply.status, 0);
    EXPECT_EQ(textOf(reply.payload), "Hello world again 中文字符 hyphenated\nlast page\n");
    ASSERT_EQ(le32(reply.payload, 8), 2u);
    EXPECT_EQ(le32(reply.payload, 20), 1u);
    EXPECT_EQ(le32(reply.payload, 24), 1u);
    // The second span starts at 20 + 12 = 32. Its line is 2 but its page is 4, because pages
    // without text take no line yet still count as pages.
    EXPECT_EQ(le32(reply.payload, 32), 2u);
    EXPECT_EQ(le32(reply.payload, 36), 4u);
    EXPECT_EQ(reply.payload[30], 1) << "page span";

    auto images = extractor.request("QXRQ", "%PDF-1.7\npage 612 792\ntext only\npage 612 792\n", 1000);
    ASSERT_EQ(images.status, 0);
    EXPECT_EQ(le32(images.payload, 8), 1u);

    EXPECT_EQ(extractor.request("QXRQ", "%PDF-1.7\npage 612 792\n", 1000).status, 1);
    EXPECT_EQ(extractor.request("QXRQ", "%PDF-1.7\npassword\n", 1000).status, 2);
    EXPECT_EQ(extractor.request("QXRQ", "%PDF-1.7\nsecurity\n", 1000).status, 2);
    EXPECT_EQ(extractor.request("QXRQ", "%PDF-1.7\nbroken\n", 1000).status, 4);
    // The last argument claims a length of exactly 4 GiB for a tiny document, so the refusal rests
    // on the claimed size alone.
    EXPECT_EQ(extractor.request("QXRQ", "%PDF-1.7\npage 1 1\n", 1000, 0, 0x100000000ull).status, 3) << "4 GiB or more";
}

TEST_F(WithPdfEngine, PreviewSizesAndCrop)
{
    ExtractProcess extractor("--pipe %x", program());
    Preview a4 = requestPreview(extractor, "%PDF-1.7\npage 595 842\n", 64);
    ASSERT_EQ(a4.status, 0);
    EXPECT_EQ(a4.width, 45u);
    EXPECT_EQ(a4.height, 64u);
    EXPECT_EQ(a4.sourceWidth, 595u);
    EXPECT_EQ(a4.sourceHeight, 842u);
    EXPECT_EQ(a4.pixels.size(), 45u * 64 * 4);
    // The engine's bitmaps start out as 0x55 bytes, so white here means the extractor filled the
    // background before rendering.
    EXPECT_EQ(a4.pixels.substr(0, 4), std::string("\xFF\xFF\xFF\xFF", 4)) << "white, alpha 255";

    Preview tiny = requestPreview(extractor, "%PDF-1.7\npage 10 10\n", 8192);
    EXPECT_EQ(tiny.width, 83u) << "600 pixels per inch at most";
    EXPECT_EQ(tiny.height, 83u);

    Preview full = requestPreview(extractor, "%PDF-1.7\npage 612 792\nink 0 0 612 792\n", 1000);
    EXPECT_EQ(full.width, 773u) << "filled edge to edge: not cropped";
    EXPECT_EQ(full.height, 1000u);
    EXPECT_TRUE(full.dark(0, 0));
    // The engine leaves alpha 0x11 on ink, so 255 must come from the extractor.
    EXPECT_EQ(static_cast<unsigned char>(full.pixels[3]), 255);

    expectCroppedToCornerBlock(
        requestPreview(extractor, "%PDF-1.7\npage 612 792\nink 36 36 236 136\n", 1000), 0x000000FF);

    EXPECT_EQ(requestPreview(extractor, "%PDF-1.7\npassword\n", 100).status, 2);
    // A page less than one point wide is answered as damaged, like a page that cannot be loaded.
    EXPECT_EQ(requestPreview(extractor, "%PDF-1.7\npage 0.5 100\n", 100).status, 4);
    EXPECT_EQ(requestPreview(extractor, "%PDF-1.7\npage 612 792\nunloadable\n", 100).status, 4);
    EXPECT_EQ(requestPreview(extractor, "%PDF-1.7\n", 100).status, 4) << "no first page";
    EXPECT_EQ(extractor.finish(), 0);
}
