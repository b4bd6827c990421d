/*
 * Checks the conversion of BGRA pictures to NV12, and the doubling and padding of pictures, on
 * small inputs built in memory. Known colours are compared with fixed values first; then each
 * kernel that can run here is compared with a reference worked out in the test from the same
 * integer formula. The last two tests use 3 x 3 pictures with a different number in each pixel, so
 * a misplaced pixel shows.
 */
#include "capture/recording/frame_conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace qx::capture::recording;

namespace {

// One 2 x 2 block of BGRA pixels converted; returns {Y0, Y1, Y2, Y3, U, V}.
std::array<int, 6> convertBlock(const std::array<std::array<std::uint8_t, 3>, 4>& rgb)
{
    std::uint8_t bgra[16];
    for (int i = 0; i < 4; ++i) {
        bgra[i * 4] = rgb[i][2];
        bgra[i * 4 + 1] = rgb[i][1];
        bgra[i * 4 + 2] = rgb[i][0];
        bgra[i * 4 + 3] = 255;
    }
    std::uint8_t y[4];
    std::uint8_t uv[2];
    // The source pitch is 8 bytes, two pixels of four; the single U and V pair stands for all four
    // pixels.
    bgraToNv12(bgra, 8, 2, 2, y, 2, uv, 2);
    return {y[0], y[1], y[2], y[3], uv[0], uv[1]};
}

} // namespace

TEST(FrameConversion, Bt709StudioRangeValues)
{
    // Red gives Y = ((11966 * 255 + 32768) >> 16) + 16 = 47 + 16 = 63. One red pixel among three
    // black ones has a quarter of red's chroma, so V is 128 + 28 = 156 where full red has 128 +
    // 112 = 240.
    const std::array<std::uint8_t, 3> white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0};
    EXPECT_EQ(convertBlock({white, white, white, white}), (std::array<int, 6>{235, 235, 235, 235, 128, 128}));
    EXPECT_EQ(convertBlock({black, black, black, black}), (std::array<int, 6>{16, 16, 16, 16, 128, 128}));
    EXPECT_EQ(convertBlock({red, red, red, red}), (std::array<int, 6>{63, 63, 63, 63, 102, 240}));
    const auto mixed = convertBlock({red, black, black, black});
    EXPECT_EQ(mixed[0], 63);
    EXPECT_EQ(mixed[1], 16);
    EXPECT_EQ(mixed[5], 156); // the chroma of the block's average
}

// Every variant this processor can run gives the formula's bytes, on seeded
// pictures of widths that leave the vector loops a tail, with row pitches
// and strides wider than the rows.
TEST(FrameConversion, EachVariantGivesTheSameBytesAsTheFormula)
{
    using Kernel = void (*)(const std::uint8_t*, int, int, int, std::uint8_t*, int, std::uint8_t*, int);
    std::vector<std::pair<const char*, Kernel>> variants{{"plain", kernels::bgraToNv12Plain}};
    if (kernels::avx2Here())
        variants.emplace_back("avx2", kernels::bgraToNv12Avx2);
    std::uint32_t seed = 12345;
    const auto next = [&] {
        // The arithmetic wraps at 32 bits, and the top byte is used because the low bits of such a
        // generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        return std::uint8_t(seed >> 24);
    };
    for (const auto& [width, height] : {std::pair{2, 2}, std::pair{30, 4}, std::pair{64, 2}, std::pair{98, 6}}) {
        const int pitch = 4 * width + 12;
        std::vector<std::uint8_t> bgra(std::size_t(pitch) * height);
        for (std::uint8_t& byte : bgra)
            byte = next();
        // The spare 3 and 5 bytes in each row are zero in the wanted buffers too, so comparing
        // whole buffers also catches a kernel that writes other values past a row's end.
        std::vector<std::uint8_t> y(std::size_t(width + 3) * height), uv(std::size_t(width + 5) * height / 2);
        std::vector<std::uint8_t> wantY(y.size()), wantUv(uv.size());
        for (int row = 0; row < height; ++row) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = &bgra[std::size_t(row) * pitch + 4 * x];
                wantY[std::size_t(row) * (width + 3) + x]
                    = std::uint8_t(((4064 * p[0] + 40254 * p[1] + 11966 * p[2] + 32768) >> 16) + 16);
            }
        }
        for (int row = 0; row < height; row += 2) {
            for (int x = 0; x < width; x += 2) {
                int sum[3] = {};
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += bgra[std::size_t(row + dy) * pitch + 4 * (x + dx) + c];
                std::uint8_t* out = &wantUv[std::size_t(row / 2) * (width + 5) + x];
                // The sums hold four pixels, hence a shift of 18 where luma has 16. Each row of
                // factors adds up to zero, so grey gives exactly 128.
                out[0] = std::uint8_t(((28785 * sum[0] - 22188 * sum[1] - 6597 * sum[2] + 131072) >> 18) + 128);
                out[1] = std::uint8_t(((28785 * sum[2] - 26148 * sum[1] - 2637 * sum[0] + 131072) >> 18) + 128);
            }
        }
        for (const auto& [name, kernel] : variants) {
            SCOPED_TRACE(testing::Message() << name << " " << width << "x" << height);
            // Cleared for each variant, so bytes left by the one before cannot make the next one
            // pass.
            std::fill(y.begin(), y.end(), 0);
            std::fill(uv.begin(), uv.end(), 0);
            kernel(bgra.data(), pitch, width, height, y.data(), width + 3, uv.data(), width + 5);
            EXPECT_EQ(y, wantY);
            EXPECT_EQ(uv, wantUv);
        }
    }
}

TEST(FrameConversion, DoublingRepeatsEveryPixelInATwoByTwoBlock)
{
    std::vector<std::uint32_t> source(9);
    for (std::uint32_t i = 0; i < 9; ++i)
        source[i] = 0xFF000000u | i;
    std::vector<std::uint32_t> target(36);
    doublePicture(reinterpret_cast<const std::uint8_t*>(source.data()), QSize(3, 3),
        reinterpret_cast<std::uint8_t*>(target.data()));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(
                target[static_cast<std::size_t>(y * 6 + x)], source[static_cast<std::size_t>((y / 2) * 3 + x / 2)]);
    }
}

TEST(FrameConversion, OddSizesArePaddedWithTheLastColumnAndRow)
{
    EXPECT_EQ(evenSize(QSize(1023, 577)), QSize(1024, 578));
    EXPECT_EQ(evenSize(QSize(1001, 601) * 2), QSize(2002, 1202));
    std::vector<std::uint32_t> source{1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<std::uint32_t> target(16);
    padToEven(reinterpret_cast<const std::uint8_t*>(source.data()), QSize(3, 3),
        reinterpret_cast<std::uint8_t*>(target.data()));
    // The corner repeats the source's last pixel, 9, because the added row is a copy of the
    // already widened last row.
    EXPECT_EQ(target, (std::vector<std::uint32_t>{1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 7, 8, 9, 9}));
}
