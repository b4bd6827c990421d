// The extractor with the real PDF engine the build places beside it, on
// documents made here: declarations that do not match the library's
// (structure layouts, return types, pixel order) show up as wrong answers.
#include "tests/extract/pdf_documents.h"
#include "tests/extract/pdf_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace qx::extract::test;
namespace fs = std::filesystem;

namespace {

// Needs QUILLET_BIN_DIR in the environment. A skip raised in SetUp keeps the test body from
// running, so a build without the library reports skipped tests, not failures.
class RealPdfEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(fs::path(std::getenv("QUILLET_BIN_DIR")) / "libpdfium.so"))
            GTEST_SKIP() << "no PDF engine beside QuilletExtract: its package is not installed";
    }
};

const std::string letterBlank = makePdf({{612, 792, ""}});

std::string twoPages()
{
    return makePdf(
        {{612, 792, pdfTextLines({"Hello PDF world", "second line"})}, {612, 792, pdfTextLines({"Page two"})}});
}

} // namespace

TEST_F(RealPdfEngine, TwoPagesThroughThePipeAreTwoLinesWithPageSpans)
{
    ExtractProcess extractor;
    ASSERT_TRUE(extractor.helloOk);
    EXPECT_EQ(extractor.helloFlags, 1u) << "the engine beside the program was loaded";

    TextReply reply = requestText(extractor, twoPages());
    ASSERT_EQ(reply.status, 0);
    // Lines of one page are joined by a space and each page with text ends in a newline, so line
    // numbers and page numbers agree here.
    EXPECT_EQ(reply.text, "Hello PDF world second line\nPage two\n");
    ASSERT_EQ(reply.spans.size(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(reply.spans[i].kind, 1) << "page span";
        EXPECT_EQ(reply.spans[i].line, i + 1);
        EXPECT_EQ(reply.spans[i].value, i + 1);
    }

    TextReply blankSecond = requestText(extractor, makePdf({{612, 792, pdfTextLines({"Only text"})}, {612, 792, ""}}));
    ASSERT_EQ(blankSecond.status, 0);
    EXPECT_EQ(blankSecond.text, "Only text\n");
    EXPECT_EQ(blankSecond.spans.size(), 1u) << "a page without text has no span";

    // The limit counts the closing newline: seven characters of "Hello PDF world" plus "\n" make 8
    // bytes.
    TextReply cut = requestText(extractor, twoPages(), 8);
    ASSERT_EQ(cut.status, 0);
    EXPECT_EQ(cut.text, "Hello P\n") << "the limit stops before the second page";
    EXPECT_EQ(cut.spans.size(), 1u);
    EXPECT_EQ(extractor.finish(), 0);
}

TEST_F(RealPdfEngine, PasswordsAndDamagedFiles)
{
    const std::string doc = twoPages();
    // `size` is the document length claimed in the request; UINT64_MAX is the helpers' own
    // default. The expected statuses are 2 for a locked document, 4 for a damaged one and 1 for
    // one without text. The blank page shows that the two requests differ: no text, yet a good
    // preview.
    struct Case {
        const char* what;
        std::string document;
        std::uint64_t size;
        std::uint8_t textStatus, previewStatus;
    } cases[] = {
        {"user password", makeEncryptedPdf({{612, 792, pdfTextLines({"Secret"})}}, {"user", "owner"}), UINT64_MAX, 2,
            2},
        {"owner password only", makeEncryptedPdf({{612, 792, pdfTextLines({"Readable"})}}, {"", "owner"}), UINT64_MAX,
            0, 0},
        {"truncated in its first page", doc.substr(0, doc.find("5 0 obj") + 20), UINT64_MAX, 4, 4},
        {"longer than the file", doc, doc.size() + 1000, 4, 4},
        {"header only", "%PDF-1.4\n", UINT64_MAX, 4, 4},
        {"blank page", letterBlank, UINT64_MAX, 1, 0},
    };
    // One process serves all the cases, so a locked or damaged document must also leave it able to
    // answer the next request.
    ExtractProcess extractor;
    for (const Case& c : cases) {
        EXPECT_EQ(requestText(extractor, c.document, 100000, c.size).status, c.textStatus) << c.what;
        EXPECT_EQ(requestPreview(extractor, c.document, 100, c.size).status, c.previewStatus) << c.what;
    }
    // Picks the "owner password only" row by position, so reordering the cases above changes what
    // is checked here.
    EXPECT_EQ(requestText(extractor, cases[1].document).text, "Readable\n") << "decrypted with the empty password";
    EXPECT_EQ(extractor.finish(), 0);
}

TEST_F(RealPdfEngine, BlankPagesArePreviewedWholeAndWhite)
{
    // The longer side is fitted to `side` and the other follows: 612 x 792 at 100 gives 612 * 100
    // / 792 = 77.3, so 77. Two rows meet a bound instead: 10 points at 600 pixels per inch are
    // 83.3 pixels however large `side` is, and a side of 20 yields the same 64 as the smallest
    // size.
    struct Case {
        double width, height;
        std::uint64_t side;
        std::uint32_t pictureWidth, pictureHeight;
    } cases[] = {
        {612, 792, 100, 77, 100},
        {595, 842, 64, 45, 64},
        {10, 10, 8192, 83, 83},
        {842, 595, 20, 64, 45},
    };
    ExtractProcess extractor;
    for (const Case& c : cases) {
        Preview p = requestPreview(extractor, makePdf({{c.width, c.height, ""}}), c.side);
        ASSERT_EQ(p.status, 0) << c.width << "x" << c.height;
        EXPECT_EQ(p.width, c.pictureWidth) << c.width << "x" << c.height;
        EXPECT_EQ(p.height, c.pictureHeight) << c.width << "x" << c.height;
        EXPECT_EQ(p.sourceWidth, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(p.sourceHeight, static_cast<std::uint32_t>(c.height));
        // Four bytes a pixel exactly, so any row padding of the engine's bitmap must be gone from
        // the reply.
        EXPECT_EQ(p.pixels.size(), std::size_t(p.width) * p.height * 4);
        EXPECT_TRUE(p.allWhite()) << c.width << "x" << c.height;
    }
    EXPECT_EQ(extractor.finish(), 0);
}

TEST_F(RealPdfEngine, PreviewCropsToACornerBlockAndKeepsAFullPage)
{
    ExtractProcess extractor;
    // Red in BGRA order, alpha 255.
    expectCroppedToCornerBlock(
        requestPreview(extractor, makePdf({{612, 792, pdfFilledBox(792, 36, 36, 200, 100, 1, 0, 0)}}), 1000),
        0x0000FFFF);

    Preview full = requestPreview(extractor, makePdf({{612, 792, pdfFilledBox(792, 0, 0, 612, 792, 0, 0, 1)}}), 1000);
    ASSERT_EQ(full.status, 0);
    // 1000 * 612 / 792 is 772.7, rounded to the nearest pixel.
    EXPECT_EQ(full.width, 773u) << "filled edge to edge: not cropped";
    EXPECT_EQ(full.height, 1000u);
    EXPECT_EQ(full.bgra(0, 0), 0xFF0000FFu) << "blue";
    EXPECT_EQ(extractor.finish(), 0);
}

// Repeats the ordinary setup with one difference, the folder's permissions: the engine file is
// present, yet the hello must report no engine and a PDF must be answered with status 3.
TEST_F(RealPdfEngine, AFolderOthersCanWriteIsNotTrusted)
{
    ExtractorCopy copy(fs::path(std::getenv("QUILLET_BIN_DIR")) / "libpdfium.so");
    // Adds the group's write bit to the owner-only mode mkdtemp gives the folder; without
    // perm_options::add the call would replace the whole mode and lock the owner out.
    fs::permissions(copy.folder(), fs::perms::group_write, fs::perm_options::add);
    ExtractProcess extractor("--pipe %x", copy.program());
    ASSERT_TRUE(extractor.helloOk);
    EXPECT_EQ(extractor.helloFlags, 0u);
    EXPECT_EQ(requestText(extractor, twoPages()).status, 3);
    EXPECT_EQ(extractor.finish(), 0);
}
