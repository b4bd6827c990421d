#pragma once

#include <QKeyCombination>

#include <optional>

namespace qx::captureplugin {

// Keys whose virtual key does not depend on the keyboard layout.
bool isFixedKey(int qtKey);

// A key in the hotkey interface's terms: MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4,
// MOD_WIN 8, and a Windows virtual-key code.
struct NativeHotkey {
    unsigned modifiers = 0;
    unsigned virtualKey = 0;
    bool operator==(const NativeHotkey&) const = default;
};

// Nothing for a key outside the virtual-key table.
std::optional<NativeHotkey> nativeHotkey(QKeyCombination key);

} // namespace qx::captureplugin
