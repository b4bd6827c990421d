/*
 * Pins down which keys the capture window and the pin window accept for their actions, and how a
 * key becomes a native hotkey. CaptureKeys::check is given a whole key set, an action and a
 * candidate key, and returns a refusal text or nothing. It weighs the candidate against the other
 * keys of the same scope and against keys that have a fixed use there. The tests start from the
 * default set and clear or replace single entries to free a key or cause a clash.
 */
#include "capture/settings/capture_keys.h"
#include "capture/settings/fixed_keys.h"

#include <gtest/gtest.h>

using namespace qx::capture;
using qx::captureplugin::isFixedKey;
using qx::captureplugin::nativeHotkey;
using qx::captureplugin::NativeHotkey;

namespace {

// Takes the key first so that the modifiers can be left out; QKeyCombination wants them in the
// opposite order.
QKeyCombination k(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    return QKeyCombination(mods, key);
}

// Folds "no problem" into the text "ok", so accepted and refused keys fit in one column of
// expected strings and a mismatch prints the text that came back.
std::string problem(const CaptureKeys::Keys& keys, KeyAction action, QKeyCombination key)
{
    const std::optional<QString> text = CaptureKeys::check(keys, action, key);
    return text ? text->toStdString() : std::string("ok");
}

// Refusals with a fixed wording. A clash between two actions names the action that holds the key,
// so its text is spelled out at each use.
const std::string inUse = "截图时这个键已经有用处";
const std::string unsupported = "截图时不支持这个键";
const std::string characters = "截图时数字、符号和带 Shift 的字母另有用处，请用单个字母、带上 Ctrl 或 Alt，或用功能键";
const std::string pinInUse = "贴图窗口里这个键已经有用处";
const std::string pinUnsupported = "贴图窗口不支持这个键";

} // namespace

TEST(CaptureKeys, TableHasTwentyRowsInOrderWithTheirDefaults)
{
    const auto& table = CaptureKeys::table();
    // A row's index equals its action's number. Code that indexes a key set with
    // static_cast<int>(action) depends on this, so a new action must take the same place in the
    // enum and in the table.
    for (int i = 0; i < CaptureKeys::count; ++i)
        EXPECT_EQ(static_cast<int>(table[i].action), i);
    EXPECT_EQ(CaptureKeys::findRow("PinHang"), &table[19]);
    // Ids are matched with their case.
    EXPECT_EQ(CaptureKeys::findRow("pinhang"), nullptr);
    EXPECT_EQ(CaptureKeys::keyPath(table[0]), "Capture/Keys/Pin");
    const CaptureKeys::Keys keys = CaptureKeys::defaults();
    EXPECT_EQ(keys[0], k(Qt::Key_F3));
    EXPECT_EQ(keys[static_cast<int>(KeyAction::PinRotateLeft)], k(Qt::Key_R, Qt::ShiftModifier));
    EXPECT_EQ(CaptureKeys::row(KeyAction::PinClose).scope, CaptureKeys::PinScope);
    EXPECT_EQ(CaptureKeys::label(table[4]).toStdString(), "挂到晾衣绳");
    // The defaults pass their own rules: no clash inside a scope, no refused key.
    for (const auto& row : table)
        EXPECT_EQ(problem(keys, row.action, row.defaultKey), "ok") << row.id;
}

// A key may serve one action per scope: F3 belongs to Pin, so Save is refused it while PinSave may
// have it. An action's own key is no clash, as Ctrl+S for Save shows. Modifiers decide too: F1 and
// Ctrl+Z are taken, Ctrl+F1 and Ctrl+Alt+Z are free. The empty combination passes, which lets an
// action go without a key.
TEST(CaptureKeys, CaptureScopeRules)
{
    CaptureKeys::Keys keys = CaptureKeys::defaults();
    const struct {
        KeyAction action;
        QKeyCombination key;
        std::string expected;
    } cases[] = {
        {KeyAction::Save, k(Qt::Key_F3), "已被“贴到屏幕”使用"},
        {KeyAction::PinSave, k(Qt::Key_F3), "ok"},
        {KeyAction::Pin, k(Qt::Key_L), "ok"},
        {KeyAction::Pin, k(Qt::Key_A), inUse},
        {KeyAction::Pin, k(Qt::Key_L, Qt::ShiftModifier), characters},
        {KeyAction::Pin, k(Qt::Key_5), characters},
        {KeyAction::Pin, k(Qt::Key_Space), characters},
        {KeyAction::Pin, k(Qt::Key_Z, Qt::ControlModifier), inUse},
        {KeyAction::Pin, k(Qt::Key_BracketLeft, Qt::ControlModifier), inUse},
        {KeyAction::Pin, k(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier), "ok"},
        {KeyAction::Save, k(Qt::Key_S, Qt::ControlModifier), "ok"},
        {KeyAction::Pin, k(Qt::Key_S, Qt::MetaModifier), unsupported},
        {KeyAction::Pin, k(Qt::Key_Print), unsupported},
        {KeyAction::Pin, k(Qt::Key_F1), inUse},
        {KeyAction::Pin, k(Qt::Key_F1, Qt::ControlModifier), "ok"},
        {KeyAction::Pin, k(Qt::Key_F1, Qt::AltModifier), "ok"},
        {KeyAction::Pin, k(Qt::Key_F4, Qt::AltModifier), inUse},
        {KeyAction::Pin, k(Qt::Key_F4), "已被“挂到晾衣绳”使用"},
        {KeyAction::Pin, k(Qt::Key_Enter, Qt::KeypadModifier), inUse},
        {KeyAction::Pin, k(Qt::Key_Tab, Qt::ControlModifier), inUse},
        {KeyAction::Pin, k(Qt::Key_Left, Qt::AltModifier), inUse},
        {KeyAction::Pin, k(Qt::Key_Home), "ok"},
        {KeyAction::Pin, QKeyCombination(), "ok"},
    };
    // Candidates are checked but not stored, so each row is judged against the same defaults.
    for (const auto& c : cases)
        EXPECT_EQ(problem(keys, c.action, c.key), c.expected) << CaptureKeys::row(c.action).id;

    // Hang held F4 by default, which is why Pin was refused it above; with Hang cleared the same
    // question gets "ok".
    keys[static_cast<int>(KeyAction::Hang)] = QKeyCombination();
    EXPECT_EQ(problem(keys, KeyAction::Pin, k(Qt::Key_F4)), "ok");
}

TEST(CaptureKeys, PinScopeRules)
{
    CaptureKeys::Keys keys = CaptureKeys::defaults();
    EXPECT_EQ(problem(keys, KeyAction::PinClose, k(Qt::Key_Left)), pinInUse);
    EXPECT_EQ(problem(keys, KeyAction::PinClose, k(Qt::Key_Semicolon)), pinUnsupported);
    EXPECT_EQ(problem(keys, KeyAction::PinClose, k(Qt::Key_Space, Qt::AltModifier)), pinInUse);
    EXPECT_EQ(problem(keys, KeyAction::PinClose, k(Qt::Key_F4, Qt::AltModifier)), pinInUse);
    EXPECT_EQ(problem(keys, KeyAction::PinClose, k(Qt::Key_F10, Qt::ShiftModifier)), pinInUse);
    EXPECT_EQ(problem(keys, KeyAction::PinClose, k(Qt::Key_E, Qt::MetaModifier)), pinUnsupported);
    // Plain Space belongs to PinCollapse, an action that can give it up, so the text names that
    // action. Alt+Space above has a fixed use and stays refused whatever the key set holds.
    EXPECT_EQ(problem(keys, KeyAction::PinClose, k(Qt::Key_Space)), "已被“收起/展开”使用");
    keys[static_cast<int>(KeyAction::PinCollapse)] = QKeyCombination();
    EXPECT_EQ(problem(keys, KeyAction::PinClose, k(Qt::Key_Space)), "ok");
    // A clash with a keypad Enter is a clash with Return.
    keys[static_cast<int>(KeyAction::PinEdit)] = k(Qt::Key_Return);
    EXPECT_EQ(problem(keys, KeyAction::PinOcr, k(Qt::Key_Enter, Qt::KeypadModifier)), "已被“编辑”使用");
}

TEST(CaptureKeys, FixedKeysAndNativeHotkeys)
{
    for (int key : {Qt::Key_A, Qt::Key_9, Qt::Key_Space, Qt::Key_Plus, Qt::Key_F24, Qt::Key_Enter, Qt::Key_PageDown})
        EXPECT_TRUE(isFixedKey(key)) << key;
    // F24 is the last function key accepted, so F25 fails. Print fails here too but still has a
    // native code below: the two functions cover different sets of keys.
    for (int key : {Qt::Key_Print, Qt::Key_Semicolon, Qt::Key_F25, Qt::Key_Shift})
        EXPECT_FALSE(isFixedKey(key)) << key;

    // The first number is a modifier mask as Win32 hotkeys use it: Alt 1, Ctrl 2, Shift 4, Win 8.
    // Ctrl+Alt gives 3 and Win+Shift gives 12. The second is the virtual key code.
    EXPECT_EQ(nativeHotkey(k(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier)), (NativeHotkey{3, 0x41}));
    EXPECT_EQ(nativeHotkey(k(Qt::Key_Print, Qt::MetaModifier | Qt::ShiftModifier)), (NativeHotkey{12, 0x2C}));
    EXPECT_EQ(nativeHotkey(k(Qt::Key_F13)), (NativeHotkey{0, 0x7C}));
    EXPECT_EQ(nativeHotkey(k(Qt::Key_Enter)), (NativeHotkey{0, 0x0D}));
    EXPECT_EQ(nativeHotkey(k(Qt::Key_Minus)), (NativeHotkey{0, 0xBD}));
    // A key without a known code gives an empty result instead of a zero code.
    EXPECT_FALSE(nativeHotkey(k(Qt::Key_Semicolon)));
}
