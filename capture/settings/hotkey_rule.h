#pragma once

#include <QString>
#include <QStringView>

namespace qx {

// The canonical text of a shortcut ("win+ctrl+alt+shift+key", lower case) and
// the rules for which shortcuts may serve as global hotkeys.
class HotkeyRule {
public:
    struct Alias {
        QStringView canonical;
        int virtualKey = 0; // 0: the word is no alias
    };

    // The canonical form, or empty for a text that is no shortcut.
    static QString normalize(const QString& text);
    static Alias keyAlias(QStringView word);
    // Whether the shortcut may be a global hotkey.
    static bool allowed(const QString& shortcut);
};

} // namespace qx
