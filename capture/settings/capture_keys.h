#pragma once

#include <QKeyCombination>
#include <QString>

#include <array>
#include <optional>

namespace qx::capture {

// The keys that act only inside the capture's own windows, in table order.
enum class KeyAction {
    Pin,
    Save,
    Long,
    Record,
    Hang,
    PinClose,
    PinCopy,
    PinSave,
    PinCollapse,
    PinTextPick,
    PinRotateRight,
    PinRotateLeft,
    PinFlipHorizontal,
    PinFlipVertical,
    PinEdit,
    PinOcr,
    PinCollapseEdge,
    PinOcrCopy,
    PinFormula,
    PinHang,
};

// The in-capture key table and the rules for which keys an action may take.
class CaptureKeys {
public:
    static constexpr int count = 20;
    // Indexed by KeyAction; QKeyCombination() (Qt::Key_unknown, no modifiers) means no key.
    using Keys = std::array<QKeyCombination, count>;

    enum Scope { CaptureScope = 0, PinScope = 1 };

    struct Entry {
        KeyAction action;
        const char* id;
        Scope scope;
        QKeyCombination defaultKey;
        const char* label; // source text, translated in this class's context
    };

    static const std::array<Entry, count>& table();
    static const Entry& row(KeyAction action) { return table()[static_cast<int>(action)]; }
    static const Entry* findRow(const QString& id);
    static QString keyPath(const Entry& row);
    static QString label(const Entry& row);
    static Keys defaults();

    // Shift, Control, Meta, Alt, the lock keys and AltGr: keys that only modify others.
    static bool isModifierKey(int key);
    // Enter as Return, only Shift, Ctrl, Alt and Meta kept.
    static QKeyCombination normalized(QKeyCombination key);
    static bool isNone(QKeyCombination key) { return key == QKeyCombination() || key.toCombined() == 0; }

    // Nothing when `action` may take `key` beside the other keys, else the problem text.
    static std::optional<QString> check(const Keys& keys, KeyAction action, QKeyCombination key);
};

} // namespace qx::capture
