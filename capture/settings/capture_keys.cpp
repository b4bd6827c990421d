/*
 * Holds the table of configurable shortcuts and judges whether a key may be given to an action.
 * The table is the single source for ids, scopes, default keys and labels; lookup, defaults and
 * the clash test all walk it. check first normalizes the wanted key, then looks for another action
 * of the same scope that has it, and last applies the fixed rules of that scope. A returned text
 * is the reason for refusal, and nullopt means the key can be used.
 */
#include "capture/settings/capture_keys.h"

#include "capture/settings/fixed_keys.h"

#include <QCoreApplication>

namespace qx::capture {

namespace {

// Gives the free functions here a tr. Its context must equal the one in the QT_TRANSLATE_NOOP
// marks, or their translations are not found.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(qx::capture::CaptureKeys)
};

constexpr QKeyCombination key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    return QKeyCombination(m, k);
}

// Only marked for translation here; tr runs at each use, so the text follows the language of that
// moment.
constexpr const char* inUse = QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "截图时这个键已经有用处");

// Expects a normalized key: a leftover keypad modifier would make the test for a bare letter fail.
// The order counts, as bare letters must be settled before the range test below would refuse them.
std::optional<QString> captureRule(QKeyCombination key)
{
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    const int code = key.key();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    if ((mods & Qt::MetaModifier) || code == Qt::Key_Print)
        return Text::tr("截图时不支持这个键");
    if (mods == Qt::NoModifier && code >= Qt::Key_A && code <= Qt::Key_Z) {
        // Bare letters the capture already uses; B or E, for example, passes.
        if (QStringLiteral("ACDFGHIQRSWZ").contains(QChar(code)))
            return Text::tr(inUse);
        return std::nullopt;
    }
    // Codes from 32 up to Key_Escape are the character keys. Space, 5 and Shift+B end here, while
    // Ctrl+5 or Alt+B goes on.
    if (code >= 32 && code < Qt::Key_Escape && !ctrl && !alt)
        return Text::tr("截图时数字、符号和带 Shift 的字母另有用处，请用单个字母、带上 Ctrl 或 Alt，或用功能键");
    if (CaptureKeys::isModifierKey(code))
        return Text::tr(inUse);
    // These keys are refused with whatever modifiers. Enter is covered too, since normalized
    // turned it into Return.
    switch (code) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Delete:
        return Text::tr(inUse);
    case Qt::Key_F1:
        // Shift does not free the key: Shift+F1 is refused, Ctrl+F1 passes.
        if (!ctrl && !alt)
            return Text::tr(inUse);
        return std::nullopt;
    case Qt::Key_F4:
        if (alt)
            return Text::tr(inUse);
        return std::nullopt;
    default:
        break;
    }
    // Shift is not looked at, so Ctrl+Shift+C is refused like Ctrl+C, while Ctrl+Alt+C passes.
    if (ctrl && !alt) {
        switch (code) {
        case Qt::Key_Plus:
        case Qt::Key_Minus:
        case Qt::Key_0:
        case Qt::Key_Equal:
        case Qt::Key_A:
        case Qt::Key_C:
        case Qt::Key_D:
        case Qt::Key_V:
        case Qt::Key_X:
        case Qt::Key_Y:
        case Qt::Key_Z:
        // Shift can turn a bracket into a brace and minus into an underscore, so both forms are
        // listed.
        case Qt::Key_BracketLeft:
        case Qt::Key_BracketRight:
        case Qt::Key_Underscore:
        case Qt::Key_BraceLeft:
        case Qt::Key_BraceRight:
            return Text::tr(inUse);
        default:
            break;
        }
    }
    return std::nullopt;
}

// Expects a normalized key, like captureRule, but first limits the choice to the keys isFixedKey
// accepts.
std::optional<QString> pinRule(QKeyCombination key)
{
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    const int code = key.key();
    if (!qx::captureplugin::isFixedKey(code) || (mods & Qt::MetaModifier))
        return Text::tr("贴图窗口不支持这个键");
    const QString used = Text::tr("贴图窗口里这个键已经有用处");
    switch (code) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_F10:
        return used;
    // Taken only together with Alt; plain F4 and Space are defaults of the pin scope in the table.
    case Qt::Key_F4:
    case Qt::Key_Space:
        if (mods & Qt::AltModifier)
            return used;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

const std::array<CaptureKeys::Entry, CaptureKeys::count>& CaptureKeys::table()
{
    using A = KeyAction;
    // Built on the first call and kept until the program ends, so the pointers findRow hands out
    // stay good. The same key may appear once in each scope, as Ctrl+S does for Save and PinSave.
    static const std::array<Entry, count> rows{{
        {A::Pin, "Pin", CaptureScope, key(Qt::Key_F3), QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "贴到屏幕")},
        {A::Save, "Save", CaptureScope, key(Qt::Key_S, Qt::ControlModifier),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "保存")},
        {A::Long, "Long", CaptureScope, key(Qt::Key_L, Qt::ControlModifier),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "长截图")},
        {A::Record, "Record", CaptureScope, key(Qt::Key_R, Qt::ControlModifier),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "录屏")},
        {A::Hang, "Hang", CaptureScope, key(Qt::Key_F4), QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "挂到晾衣绳")},
        {A::PinClose, "PinClose", PinScope, key(Qt::Key_Escape),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "关闭贴图")},
        {A::PinCopy, "PinCopy", PinScope, key(Qt::Key_C, Qt::ControlModifier),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "复制")},
        {A::PinSave, "PinSave", PinScope, key(Qt::Key_S, Qt::ControlModifier),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "保存")},
        {A::PinCollapse, "PinCollapse", PinScope, key(Qt::Key_Space),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "收起/展开")},
        {A::PinTextPick, "PinTextPick", PinScope, key(Qt::Key_T),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "选取文字")},
        {A::PinRotateRight, "PinRotateRight", PinScope, key(Qt::Key_R),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "向右转")},
        {A::PinRotateLeft, "PinRotateLeft", PinScope, key(Qt::Key_R, Qt::ShiftModifier),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "向左转")},
        {A::PinFlipHorizontal, "PinFlipHorizontal", PinScope, key(Qt::Key_H),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "左右翻转")},
        {A::PinFlipVertical, "PinFlipVertical", PinScope, key(Qt::Key_V),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "上下翻转")},
        {A::PinEdit, "PinEdit", PinScope, key(Qt::Key_E), QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "编辑")},
        {A::PinOcr, "PinOcr", PinScope, key(Qt::Key_O), QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "识别文字")},
        {A::PinCollapseEdge, "PinCollapseEdge", PinScope, key(Qt::Key_U),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "收到屏幕顶边")},
        {A::PinOcrCopy, "PinOcrCopy", PinScope, key(Qt::Key_C, Qt::ShiftModifier),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "复制全部文字")},
        {A::PinFormula, "PinFormula", PinScope, key(Qt::Key_F, Qt::ShiftModifier),
            QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "识别公式")},
        {A::PinHang, "PinHang", PinScope, key(Qt::Key_F4), QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "挂到晾衣绳")},
    }};
    return rows;
}

const CaptureKeys::Entry* CaptureKeys::findRow(const QString& id)
{
    for (const Entry& entry : table()) {
        if (id == QLatin1String(entry.id))
            return &entry;
    }
    return nullptr;
}

QString CaptureKeys::keyPath(const Entry& row)
{
    // Pin gives Capture/Keys/Pin. Renaming an id therefore changes the path and leaves a value
    // stored under the old one unread.
    return QStringLiteral("Capture/Keys/") + QLatin1String(row.id);
}

QString CaptureKeys::label(const Entry& row)
{
    return Text::tr(row.label);
}

CaptureKeys::Keys CaptureKeys::defaults()
{
    Keys keys;
    for (const Entry& entry : table())
        keys[static_cast<int>(entry.action)] = entry.defaultKey;
    return keys;
}

bool CaptureKeys::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

QKeyCombination CaptureKeys::normalized(QKeyCombination key)
{
    // Keypad Enter and the main Return count as one key. Masking the modifiers also drops the
    // keypad flag, so a keypad 5 with Ctrl equals the plain Ctrl+5.
    const Qt::Key code = key.key() == Qt::Key_Enter ? Qt::Key_Return : key.key();
    const Qt::KeyboardModifiers kept
        = key.keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeyCombination(kept, code);
}

std::optional<QString> CaptureKeys::check(const Keys& keys, KeyAction action, QKeyCombination key)
{
    // Having no key is a valid choice, and several actions may be without one.
    if (isNone(key))
        return std::nullopt;
    const QKeyCombination wanted = normalized(key);
    const Scope scope = row(action).scope;
    for (const Entry& entry : table()) {
        // The keys passed in must be normalized already, as only the wanted one is converted. The
        // action's own row is skipped, so its present key causes no clash. With the defaults,
        // Ctrl+S for Record is refused because Save has it.
        if (entry.action != action && entry.scope == scope && keys[static_cast<int>(entry.action)] == wanted)
            return Text::tr("已被“%1”使用").arg(label(entry));
    }
    return scope == CaptureScope ? captureRule(wanted) : pinRule(wanted);
}

} // namespace qx::capture
