#include "qx/platform/input.h"

#include <array>

namespace qx::platform {

namespace {

constexpr unsigned evdevOffset = 8;

// Virtual keys by evdev code for the places that have one.
constexpr std::array<unsigned, 112> virtualKeys = [] {
    std::array<unsigned, 112> table{};
    table[1] = 0x1B; // Esc
    for (unsigned i = 0; i < 9; ++i)
        table[2 + i] = 0x31 + i; // 1..9
    table[11] = 0x30;
    table[12] = 0xBD; // minus
    table[13] = 0xBB; // equal / plus
    table[14] = 0x08;
    table[15] = 0x09;
    const char top[] = "QWERTYUIOP";
    for (unsigned i = 0; i < 10; ++i)
        table[16 + i] = static_cast<unsigned>(top[i]);
    table[28] = 0x0D;
    const char middle[] = "ASDFGHJKL";
    for (unsigned i = 0; i < 9; ++i)
        table[30 + i] = static_cast<unsigned>(middle[i]);
    const char bottom[] = "ZXCVBNM";
    for (unsigned i = 0; i < 7; ++i)
        table[44 + i] = static_cast<unsigned>(bottom[i]);
    table[57] = 0x20;
    for (unsigned i = 0; i < 10; ++i)
        table[59 + i] = 0x70 + i; // F1..F10
    const unsigned keypad[][2] = {{71, 0x67}, {72, 0x68}, {73, 0x69}, {74, 0x6D}, {75, 0x64}, {76, 0x65}, {77, 0x66},
        {78, 0x6B}, {79, 0x61}, {80, 0x62}, {81, 0x63}, {82, 0x60}};
    for (const auto& [code, vk] : keypad)
        table[code] = vk;
    table[87] = 0x7A; // F11
    table[88] = 0x7B; // F12
    table[96] = 0x0D; // keypad Enter
    const unsigned navigation[][2] = {{102, 0x24}, {103, 0x26}, {104, 0x21}, {105, 0x25}, {106, 0x27}, {107, 0x23},
        {108, 0x28}, {109, 0x22}, {110, 0x2D}, {111, 0x2E}};
    for (const auto& [code, vk] : navigation)
        table[code] = vk;
    return table;
}();

} // namespace

unsigned virtualKeyOfScanCode(unsigned scanCode)
{
    if (scanCode < evdevOffset || scanCode - evdevOffset >= virtualKeys.size())
        return 0;
    return virtualKeys[scanCode - evdevOffset];
}

} // namespace qx::platform
