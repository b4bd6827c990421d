#include "qx/platform/input.h"

#include <gtest/gtest.h>

using qx::platform::virtualKeyOfScanCode;

TEST(Input, ScanCodesGiveTheVirtualKeyOfTheirPlace)
{
    const struct {
        unsigned scanCode;
        unsigned virtualKey;
    } cases[] = {{33, 'P'}, {38, 'A'}, {10, '1'}, {19, '0'}, {20, 0xBD}, {21, 0xBB}, {9, 0x1B}, {65, 0x20}, {67, 0x70},
        {96, 0x7B}, {110, 0x24}, {119, 0x2E}, {90, 0x60}, {47, 0xBA}, {37, 0xA2}, {105, 0xA3}, {50, 0xA0}, {191, 0x7C},
        {202, 0x87}, {93, 0}, {0, 0}, {500, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(virtualKeyOfScanCode(c.scanCode), c.virtualKey) << c.scanCode;
}
