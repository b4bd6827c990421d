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
    bgraToNv12(bgra, 8, 2, 2, y, 2, uv, 2);
    return {y[0], y[1], y[2], y[3], uv[0], uv[1]};
}

} // namespace

TEST(FrameConversion, Bt709StudioRangeValues)
{
    const std::array<std::uint8_t, 3> white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0};
    EXPECT_EQ(convertBlock({white, white, white, white}), (std::array<int, 6>{235, 235, 235, 235, 128, 128}));
    EXPECT_EQ(convertBlock({black, black, black, black}), (std::array<int, 6>{16, 16, 16, 16, 128, 128}));
    EXPECT_EQ(convertBlock({red, red, red, red}), (std::array<int, 6>{63, 63, 63, 63, 102, 240}));
    const auto mixed = convertBlock({red, black, black, black});
    EXPECT_EQ(mixed[0], 63);
    EXPECT_EQ(mixed[1], 16);
    EXPECT_EQ(mixed[5], 156); // the chroma of the block's average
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
    EXPECT_EQ(target, (std::vector<std::uint32_t>{1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 7, 8, 9, 9}));
}
