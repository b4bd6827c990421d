/*
 * Maps Qt key codes to Windows virtual-key codes and builds hotkeys from them. Both public
 * functions rest on one table, so a key it lacks is neither fixed nor usable in a hotkey; Print
 * Screen is in the table but is not counted as fixed.
 */
#include "capture/settings/fixed_keys.h"

namespace qx::captureplugin {

namespace {

std::optional<unsigned> virtualKey(int code)
{
    // Qt numbers digits and letters by their ASCII codes, capitals for letters, and Windows does
    // the same: Key_A is 0x41 in both.
    if ((code >= Qt::Key_0 && code <= Qt::Key_9) || (code >= Qt::Key_A && code <= Qt::Key_Z))
        return static_cast<unsigned>(code);
    // Both sides number the function keys consecutively, so F5 gives 0x70 + 4 = 0x74.
    if (code >= Qt::Key_F1 && code <= Qt::Key_F24)
        return 0x70u + static_cast<unsigned>(code - Qt::Key_F1);
    switch (code) {
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_Plus:
        return 0xBB;
    case Qt::Key_Minus:
        return 0xBD;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Tab:
        return 0x09;
    case Qt::Key_Backspace:
        return 0x08;
    // Main and keypad Enter share one virtual key, so a hotkey cannot tell them apart.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_Print:
        return 0x2C;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    default:
        return std::nullopt;
    }
}

} // namespace

bool isFixedKey(int qtKey)
{
    // The hotkey table without Print Screen.
    return qtKey != Qt::Key_Print && virtualKey(qtKey).has_value();
}

std::optional<NativeHotkey> nativeHotkey(QKeyCombination key)
{
    const std::optional<unsigned> vk = virtualKey(key.key());
    if (!vk)
        return std::nullopt;
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    NativeHotkey hotkey;
    hotkey.virtualKey = *vk;
    if (mods & Qt::AltModifier)
        hotkey.modifiers |= 1;
    if (mods & Qt::ControlModifier)
        hotkey.modifiers |= 2;
    if (mods & Qt::ShiftModifier)
        hotkey.modifiers |= 4;
    if (mods & Qt::MetaModifier)
        hotkey.modifiers |= 8;
    return hotkey;
}

} // namespace qx::captureplugin
