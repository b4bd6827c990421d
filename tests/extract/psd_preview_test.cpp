/*
 * Builds Photoshop files in memory and checks the picture or the status that previewRequest gives
 * for them. A Psd holds header fields and sample planes as plain members; a test sets them,
 * bytes() writes them out in file order, decode() runs the request over the result, and bgra()
 * picks one output pixel to compare. Header fields and planes are independent of each other, so a
 * test can make the header claim more than the data holds, or cut the finished bytes short.
 */
#include "extract/preview.h"
#include "tests/extract/compound_builder.h"
#include "tests/extract/test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace qx::extract;
using namespace qx::extract::test;

namespace {

// The defaults describe a raw 2 x 2 RGB file with 8-bit samples, which needs three planes of four
// bytes. Nothing ties channels to planes.size(): bytes() puts channels in the header and then
// writes just the planes it was given.
struct Psd {
    std::uint32_t width = 2, height = 2;
    std::uint16_t version = 1, channels = 3, depth = 8, mode = 3, compression = 0;
    std::string colourData;
    // Planes of samples, channel after channel, row after row (one byte each,
    // or two for depth 16, as given).
    std::vector<std::string> planes;

    std::string bytes() const
    {
        std::string out = "8BPS" + bigEndian(version, 2) + std::string(6, '\0') + bigEndian(channels, 2)
            + bigEndian(height, 4) + bigEndian(width, 4) + bigEndian(depth, 2) + bigEndian(mode, 2);
        out += bigEndian(colourData.size(), 4) + colourData;
        out += bigEndian(4, 4) + "res!";
        // Version 2 widens this length from 4 to 8 bytes, and the row table's entries below from 2
        // to 4. In a version 1 file without colour data the compression word lands at offset 42:
        // 26 of header, 4, 8 for the resources, 4.
        out += version == 2 ? bigEndian(0, 8) : bigEndian(0, 4);
        out += bigEndian(compression, 2);
        const std::size_t rowBytes = std::size_t(width) * depth / 8;
        if (compression == 1) {
            // The packed lengths of all rows stand before the first packed row, so both are
            // gathered apart and joined at the end. Three planes of two rows give six table
            // entries.
            std::string table, data;
            for (const std::string& plane : planes)
                for (std::uint32_t r = 0; r < height; ++r) {
                    std::string packed = packRow(plane.substr(r * rowBytes, rowBytes));
                    table += bigEndian(packed.size(), version == 2 ? 4 : 2);
                    data += packed;
                }
            return out + table + data;
        }
        for (const std::string& plane : planes)
            out += plane;
        return out;
    }

    // Packs a row in PackBits form using literal runs alone: a control byte n - 1, then n bytes as
    // they are. A run holds at most 128 bytes, so a row of 300 becomes runs of 128, 128 and 44
    // with control bytes 127, 127 and 43, 303 bytes in all. An empty row packs to nothing.
    static std::string packRow(const std::string& row)
    {
        std::string out;
        for (std::size_t i = 0; i < row.size();) {
            std::size_t n = std::min<std::size_t>(row.size() - i, 128);
            out.push_back(static_cast<char>(n - 1));
            out += row.substr(i, n);
            i += n;
        }
        return out;
    }
};

// `side` is the largest width or height wanted; a larger picture is reduced by a whole step.
Status decode(const std::string& bytes, std::uint64_t side, Picture& picture)
{
    BytesSource source(bytes);
    return previewRequest(source, side, picture);
}

// Gives the four bytes of one pixel, blue first and alpha last. There is no range check: x and y
// must lie inside the picture, and the decode before it must have filled the pixels.
std::string bgra(const Picture& p, std::uint32_t x, std::uint32_t y)
{
    return std::string(reinterpret_cast<const char*>(&p.pixels[(std::size_t(y) * p.width + x) * 4]), 4);
}

} // namespace

TEST(PsdPreview, RgbRawAndPackedGiveTheExactComposite)
{
    Psd psd;
    psd.width = 100;
    psd.height = 50;
    std::string r, g, b;
    for (std::uint32_t y = 0; y < 50; ++y)
        for (std::uint32_t x = 0; x < 100; ++x) {
            r.push_back(static_cast<char>(x));
            g.push_back(static_cast<char>(y));
            b.push_back(static_cast<char>(x ^ y));
        }
    // The fourth plane is an alpha channel of 0x7F; the expected pixels still end in 0xFF, so it
    // must not reach the output.
    psd.planes = {r, g, b, std::string(5000, '\x7F')};
    psd.channels = 4;
    // Both forms must give the same pixels. Packed, each 100-byte row is a single literal run of
    // 101 bytes. The side of 8192 is above both dimensions, so nothing is averaged.
    for (std::uint16_t compression : {0, 1}) {
        psd.compression = compression;
        Picture picture;
        ASSERT_EQ(decode(psd.bytes(), 8192, picture), Status::Done);
        EXPECT_EQ(picture.width, 100u);
        EXPECT_EQ(picture.height, 50u);
        EXPECT_EQ(picture.sourceWidth, 100u);
        EXPECT_EQ(picture.sourceHeight, 50u);
        std::string expected;
        for (std::uint32_t y = 0; y < 50; ++y)
            for (std::uint32_t x = 0; x < 100; ++x)
                expected += std::string{static_cast<char>(x ^ y), static_cast<char>(y), static_cast<char>(x), '\xFF'};
        EXPECT_EQ(std::string(picture.pixels.begin(), picture.pixels.end()), expected) << "compression " << compression;
    }
}

TEST(PsdPreview, BlocksAreAveraged)
{
    Psd psd;
    psd.width = 1000;
    psd.height = 500;
    psd.mode = 1;
    psd.channels = 1;
    std::string gray;
    for (std::uint32_t y = 0; y < 500; ++y)
        for (std::uint32_t x = 0; x < 1000; ++x)
            gray.push_back(static_cast<char>((x % 10) * 20 + (y % 10)));
    psd.planes = {gray};
    Picture picture;
    ASSERT_EQ(decode(psd.bytes(), 100, picture), Status::Done);
    EXPECT_EQ(picture.width, 100u);
    EXPECT_EQ(picture.height, 50u);
    // Each 10 x 10 block averages (0..180 step 20) + (0..9): 90 + 4.5, floored.
    EXPECT_EQ(bgra(picture, 7, 3), std::string("\x5E\x5E\x5E\xFF", 4));
}

// The step is the longer side divided by the wanted side, rounded up, and each output dimension is
// the source's divided by the step, but at least 1. Here 10001 / 1000 gives 11, 10001 / 11 gives
// 909 columns, and 10 / 11 gives 0, raised to 1. Dividing by a full block of 121 would turn 110
// into 100.
TEST(PsdPreview, NarrowPictureDividesBySamplesSummed)
{
    // 10001 x 10 at side 1000: step 11, one output row; every sample 110,
    // so the average is exact only when divided by the 110 samples summed.
    Psd psd;
    psd.width = 10001;
    psd.height = 10;
    psd.mode = 1;
    psd.channels = 1;
    psd.planes = {std::string(10001 * 10, '\x6E')};
    Picture picture;
    ASSERT_EQ(decode(psd.bytes(), 1000, picture), Status::Done);
    EXPECT_EQ(picture.width, 909u);
    EXPECT_EQ(picture.height, 1u);
    EXPECT_EQ(bgra(picture, 0, 0), std::string("\x6E\x6E\x6E\xFF", 4));
    EXPECT_EQ(bgra(picture, 908, 0), std::string("\x6E\x6E\x6E\xFF", 4));

    Psd tall;
    tall.width = 3;
    tall.height = 5000;
    tall.mode = 1;
    tall.channels = 1;
    tall.planes = {std::string(3 * 5000, '\x50')};
    // 5000 / 64 rounds up to a step of 79, and 5000 / 79 gives 63 rows. A block then holds 3 x 79
    // = 237 samples rather than 79 x 79.
    ASSERT_EQ(decode(tall.bytes(), 64, picture), Status::Done);
    EXPECT_EQ(picture.width, 1u) << "the block reaches past the row; only its 3 samples count";
    EXPECT_EQ(picture.height, 63u);
    EXPECT_EQ(bgra(picture, 0, 10), std::string("\x50\x50\x50\xFF", 4));
}

TEST(PsdPreview, ModesDepthsAndPalettes)
{
    Psd cmyk;
    cmyk.width = 1;
    cmyk.height = 2;
    cmyk.mode = 4;
    cmyk.channels = 4;
    // CMYK samples are stored inverted, 0xFF meaning no ink. The last plane passes its length
    // because a plain literal would end at the zero byte.
    cmyk.planes = {"\xFF\xFF", "\xFF\xFF", "\xFF\xFF", std::string("\xFF\x00", 2)};
    Picture picture;
    ASSERT_EQ(decode(cmyk.bytes(), 64, picture), Status::Done);
    EXPECT_EQ(bgra(picture, 0, 0), std::string("\xFF\xFF\xFF\xFF", 4)) << "no ink";
    EXPECT_EQ(bgra(picture, 0, 1), std::string("\x00\x00\x00\xFF", 4)) << "K stored as 0";

    Psd wide;
    wide.width = 2;
    wide.height = 1;
    wide.mode = 1;
    wide.channels = 1;
    wide.depth = 16;
    // Samples are big-endian and the high byte is kept: 0x12FF gives 0x12, where rounding would
    // give 0x13.
    wide.planes = {std::string("\x12\xFF\xAB\x00", 4)};
    ASSERT_EQ(decode(wide.bytes(), 64, picture), Status::Done);
    EXPECT_EQ(bgra(picture, 0, 0), std::string("\x12\x12\x12\xFF", 4));
    EXPECT_EQ(bgra(picture, 1, 0), std::string("\xAB\xAB\xAB\xFF", 4));

    Psd indexed;
    indexed.width = 2;
    indexed.height = 1;
    indexed.mode = 2;
    indexed.channels = 1;
    // The palette holds 256 reds, then 256 greens, then 256 blues. Index 5 therefore reads offsets
    // 5, 261 and 517, and its colour comes out in the order blue, green, red.
    indexed.colourData = std::string(768, '\0');
    indexed.colourData[5] = '\x10';
    indexed.colourData[256 + 5] = '\x20';
    indexed.colourData[512 + 5] = '\x30';
    indexed.planes = {std::string("\x05\x00", 2)};
    ASSERT_EQ(decode(indexed.bytes(), 64, picture), Status::Done);
    EXPECT_EQ(bgra(picture, 0, 0), std::string("\x30\x20\x10\xFF", 4));

    Psd psb;
    psb.version = 2;
    psb.compression = 1;
    // Pixel (1, 1) is the last sample of each plane: red d, green h, blue l, which reads "lhd" as
    // BGRA.
    psb.planes = {"abcd", "efgh", "ijkl"};
    ASSERT_EQ(decode(psb.bytes(), 64, picture), Status::Done);
    EXPECT_EQ(bgra(picture, 1, 1), std::string("lhd\xFF", 4));
}

TEST(PsdPreview, StatusesOfUnsupportedAndDamagedFiles)
{
    Psd good;
    good.planes = {"abcd", "efgh", "ijkl"};
    // Each call changes a fresh copy of the good file, so one case can't leak into the next. The
    // planes stay as they were, whatever the header then says.
    auto with = [&](auto change) {
        Psd p = good;
        change(p);
        return p.bytes();
    };
    struct Case {
        const char* what;
        std::string bytes;
        Status status;
    } cases[] = {
        {"Lab", with([](Psd& p) { p.mode = 9; }), Status::Unsupported},
        {"bitmap", with([](Psd& p) { p.mode = 0; }), Status::Unsupported},
        {"32-bit", with([](Psd& p) { p.depth = 32; }), Status::Unsupported},
        {"zip compression", with([](Psd& p) { p.compression = 2; }), Status::Unsupported},
        {"too few channels", with([](Psd& p) { p.channels = 2; }), Status::Unsupported},
        {"version 3", with([](Psd& p) { p.version = 3; }), Status::Damaged},
        {"57 channels", with([](Psd& p) { p.channels = 57; }), Status::Damaged},
        {"width 0", with([](Psd& p) { p.width = 0; }), Status::Damaged},
        {"height 300001", with([](Psd& p) { p.height = 300001; }), Status::Damaged},
        {"indexed without palette", with([](Psd& p) {
             p.mode = 2;
             p.channels = 1;
         }),
            Status::Damaged},
        {"short image data", good.bytes().substr(0, good.bytes().size() - 1), Status::Damaged},
        {"header only", good.bytes().substr(0, 20), Status::Damaged},
        {"neither PSD nor PDF", "just some text", Status::Unsupported},
        {"four bytes", "8BPX", Status::Unsupported},
    };
    for (const Case& c : cases) {
        Picture picture;
        EXPECT_EQ(decode(c.bytes, 64, picture), c.status) << c.what;
    }

    // The first row packed as 2 bytes, "copy one byte" and 'a': it unpacks
    // to one byte fewer than the row's length.
    Psd packed = good;
    packed.compression = 1;
    std::string bytes = packed.bytes();
    // Three planes of two rows make six rows, each with a 2-byte table entry and 3 packed bytes
    // (control byte and two samples), so the table starts 18 + 12 bytes before the end. table + 1
    // is the low byte of the first length, and table + 12 the first control byte.
    const std::size_t table = bytes.size() - 6 * 3 - 6 * 2;
    bytes[table + 1] = 2;
    bytes[table + 12] = 0;
    Picture picture;
    EXPECT_EQ(decode(bytes, 64, picture), Status::Damaged);
}

// A header may claim up to 300000 x 300000 pixels over a file that holds
// none; the decoder must find that out before it sets up its sums.
TEST(PsdPreview, ClaimedPixelsBeyondTheFileAllocateNothing)
{
    Psd raw;
    // No planes are set, so bytes() ends right after the compression word while the header claims
    // 2.7 GB of samples.
    raw.width = raw.height = 30000;
    Psd packed = raw;
    packed.compression = 1;
    std::string packedBytes = packed.bytes();
    // Every row claims 200 packed bytes that the file does not hold.
    for (std::uint32_t i = 0; i < 3 * packed.height; ++i)
        packedBytes += bigEndian(200, 2);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"raw", raw.bytes()}, {"packed", packedBytes}};
    for (const Case& c : cases) {
        // On Linux ru_maxrss is the process's peak in kilobytes and never falls, so the difference
        // is growth past the highest point so far; 64 << 10 allows 64 MiB. At side 8192 the step
        // is 4 and the output 7500 x 7500, whose pixels alone would take 225 MB.
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        Picture picture;
        EXPECT_EQ(decode(c.bytes, 8192, picture), Status::Damaged) << c.what;
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 << 10) << c.what << ": peak grew by kilobytes";
    }
}

// Rows below the last whole block and channels past the colour ones are
// never read, so a file may end before them; a byte short of a read row is
// still damaged.
TEST(PsdPreview, OnlyTheRowsReadMustBePresent)
{
    Psd psd;
    psd.width = psd.height = 130;
    psd.channels = 4;
    const std::string plane(130 * 130, '\x40');
    psd.planes = {plane, plane, plane};
    const std::string whole = psd.bytes();
    // Largest side 64: blocks of 3, 43 output rows, so source row 129 of the
    // last colour plane and the whole alpha plane are left out.
    const std::string needed = whole.substr(0, whole.size() - 130);
    Picture picture;
    ASSERT_EQ(decode(needed, 64, picture), Status::Done);
    EXPECT_EQ(picture.width, 43u);
    EXPECT_EQ(bgra(picture, 42, 42), std::string("\x40\x40\x40\xFF", 4));
    // The byte removed is column 129 of row 128, which lies outside the 43 blocks of 3 columns.
    // The file still counts as damaged, because a row that is read must be there in full.
    EXPECT_EQ(decode(needed.substr(0, needed.size() - 1), 64, picture), Status::Damaged);
}
