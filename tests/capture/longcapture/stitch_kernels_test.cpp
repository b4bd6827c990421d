/*
 * Holds the stitching kernels to their scalar counterparts on random bytes and to a few results
 * worked out by hand. The generators have fixed seeds, so a failure repeats on the next run.
 */
#include "capture/longcapture/stitch_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace qx::capture::stitch;

TEST(StitchKernels, VectorSadEqualsScalarSad)
{
    std::mt19937 random(3);
    std::vector<std::uint8_t> a(300);
    std::vector<std::uint8_t> b(300);
    for (auto& v : a)
        v = std::uint8_t(random());
    for (auto& v : b)
        v = std::uint8_t(random());
    // Lengths fall on and around multiples of 8 and 16, and offsets shift the start. The furthest
    // read, 15 + 280, stays inside the 300 bytes.
    for (int offset : {0, 1, 7, 15}) {
        for (int n : {0, 1, 7, 8, 9, 12, 15, 16, 17, 23, 31, 64, 100, 119, 120, 255, 280}) {
            EXPECT_EQ(sad(a.data() + offset, b.data() + 3, n), sadScalar(a.data() + offset, b.data() + 3, n))
                << offset << " " << n;
        }
    }
    for (int n : {0, 16, 40, 64, 100, 280}) {
        const std::uint32_t total = sadScalar(a.data(), b.data(), n);
        // The limit is inclusive: total - 1 must fail and total must pass. A total of 0 is
        // guarded, as 0 - 1 would wrap to the largest unsigned value.
        for (std::uint32_t limit : {total > 0 ? total - 1 : 0u, total, total + 1, total / 3})
            EXPECT_EQ(sadAtMost(a.data(), b.data(), n, limit), total <= limit) << n << " " << limit;
    }
    std::vector<std::uint8_t> black(64, 0);
    std::vector<std::uint8_t> white(64, 255);
    EXPECT_EQ(sad(black.data(), white.data(), 64), 64u * 255u);
}

TEST(StitchKernels, VectorLumaAndSumsEqualTheScalarOnes)
{
    std::mt19937 random(5);
    std::vector<std::uint32_t> pixels(300);
    for (auto& p : pixels)
        p = random();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
    for (int offset : {0, 1, 5}) {
        for (int n : {0, 1, 8, 15, 16, 17, 24, 33, 64, 100, 120, 250}) {
            std::vector<std::uint8_t> vector(std::size_t(n) + 1, 7);
            std::vector<std::uint8_t> scalar(std::size_t(n) + 1, 7);
            luma(pixels.data() + offset, vector.data(), n);
            lumaScalar(pixels.data() + offset, scalar.data(), n);
            EXPECT_EQ(vector, scalar) << offset << " " << n; // the byte after n stays untouched
            EXPECT_EQ(byteSum(bytes + offset, n), byteSumScalar(bytes + offset, n)) << offset << " " << n;
        }
    }
}

TEST(StitchKernels, LumaWeighsTheChannels)
{
    // The weights 77, 150 and 29 add up to 256, so white stays 255 and grey 128 stays 128. Pure
    // red gives 19635 >> 8 = 76. The last pixel has alpha 0, which must not matter.
    const std::uint32_t pixels[] = {0xff000000, 0xffffffff, 0xffff0000, 0xff00ff00, 0xff0000ff, 0x00808080};
    std::uint8_t out[6];
    luma(pixels, out, 6);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], (77 * 255) >> 8);
    EXPECT_EQ(out[3], (150 * 255) >> 8);
    EXPECT_EQ(out[4], (29 * 255) >> 8);
    EXPECT_EQ(out[5], (256 * 128) >> 8);
}
