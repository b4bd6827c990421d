/*
 * Translates scan codes into Windows virtual-key codes through a table built at compile time and
 * indexed by evdev code. A lookup takes off a fixed offset and reads the table; places without a
 * key stay 0, which is also the answer for codes outside it.
 */
#include "qx/platform/input.h"

#include <array>

namespace qx::platform {

namespace {

// Scan codes arrive as evdev codes plus 8, as X11 numbers them: 9 - 8 = 1 is Esc.
constexpr unsigned evdevOffset = 8;

// Virtual keys by evdev code for the places that have one.
constexpr std::array<unsigned, 195> virtualKeys = [] {
    std::array<unsigned, 195> table{};
    table[1] = 0x1B; // Esc
    for (unsigned i = 0; i < 9; ++i)
        table[2 + i] = 0x31 + i; // 1..9
    // The 0 key follows 9 on the keyboard but precedes 1 in the virtual keys, so the loop cannot
    // cover it.
    table[11] = 0x30;
    table[12] = 0xBD; // minus
    table[13] = 0xBB; // equal / plus
    table[14] = 0x08;
    table[15] = 0x09;
    // A letter's virtual key is its uppercase ASCII code, so the characters are stored as they
    // are.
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
    // The same value as the main Enter, so a caller cannot tell the two apart.
    table[96] = 0x0D; // keypad Enter
    const unsigned navigation[][2] = {{102, 0x24}, {103, 0x26}, {104, 0x21}, {105, 0x25}, {106, 0x27}, {107, 0x23},
        {108, 0x28}, {109, 0x22}, {110, 0x2D}, {111, 0x2E}};
    for (const auto& [code, vk] : navigation)
        table[code] = vk;
    const unsigned modifiers[][2] = {{29, 0xA2}, {97, 0xA3}, {42, 0xA0}, {54, 0xA1}, {56, 0xA4}, {100, 0xA5},
        {125, 0x5B}, {126, 0x5C}, {127, 0x5D}, {58, 0x14}, {69, 0x90}, {70, 0x91}};
    for (const auto& [code, vk] : modifiers)
        table[code] = vk; // left and right apart, as keyboard hooks report them
    const unsigned system[][2] = {{99, 0x2C}, {119, 0x13}, {113, 0xAD}, {114, 0xAE}, {115, 0xAF}, {163, 0xB0},
        {165, 0xB1}, {166, 0xB2}, {164, 0xB3}, {55, 0x6A}, {83, 0x6E}, {98, 0x6F}};
    for (const auto& [code, vk] : system)
        table[code] = vk; // print, pause, media keys, keypad * . /
    const unsigned punctuation[][2] = {{26, 0xDB}, {27, 0xDD}, {39, 0xBA}, {40, 0xDE}, {41, 0xC0}, {43, 0xDC},
        {51, 0xBC}, {52, 0xBE}, {53, 0xBF}, {86, 0xE2}};
    for (const auto& [code, vk] : punctuation)
        table[code] = vk;
    // The last index written is 183 + 11 = 194, which sets the table's size of 195.
    for (unsigned i = 0; i < 12; ++i)
        table[183 + i] = 0x7C + i; // F13..F24
    return table;
}();

} // namespace

unsigned virtualKeyOfScanCode(unsigned scanCode)
{
    // Scan codes 8 to 202 reach the table; 8 itself reads the empty entry 0.
    if (scanCode < evdevOffset || scanCode - evdevOffset >= virtualKeys.size())
        return 0;
    return virtualKeys[scanCode - evdevOffset];
}

} // namespace qx::platform
