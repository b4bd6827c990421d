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
    for (int offset : {0, 1, 7, 15}) {
        for (int n : {0, 1, 15, 16, 17, 31, 64, 100, 255, 280}) {
            EXPECT_EQ(sad(a.data() + offset, b.data() + 3, n), sadScalar(a.data() + offset, b.data() + 3, n))
                << offset << " " << n;
        }
    }
    std::vector<std::uint8_t> black(64, 0);
    std::vector<std::uint8_t> white(64, 255);
    EXPECT_EQ(sad(black.data(), white.data(), 64), 64u * 255u);
}

TEST(StitchKernels, LumaWeighsTheChannels)
{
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
