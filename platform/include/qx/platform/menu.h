#pragma once

#include <QChar>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <vector>

class QWindow;

// Popup menus drawn by Qt: one borderless popup window per open level, run
// in a nested event loop on the GUI thread that returns the chosen id. The
// keyboard works as in native menus (arrows, Return, Esc, mnemonics); the
// caller's look measures and draws every row. Screen readers meet each level
// as a popup menu of menu items over the desktop's accessibility bus (Qt's
// accessibility): their names without "&", their checked and disabled
// states, the highlighted row focused, a press action that runs the row.
namespace qx::platform {

struct PopupEntry {
    int id = 0;
    QString text; // the title, "&" marking its access key, optionally a TAB and the shortcut text
    bool checked = false;
    bool enabled = true;
    bool isDefault = false;
    bool separator = false;
    bool spacer = false; // drawn space around the rows, which no reader announces
    std::vector<PopupEntry> children; // a submenu
    const void* data = nullptr; // the caller's record of the row, for its look
};

struct PopupRowState {
    bool selected = false;
    bool disabled = false;
    bool hideAccelerators = false; // the menu was opened by the mouse and no key was pressed yet
};

// What a typed character does in one level.
struct PopupCharAnswer {
    enum Kind { Ignore, Select, Execute };
    Kind kind = Ignore;
    int row = -1;
};

class PopupLook {
public:
    virtual ~PopupLook() = default;
    virtual QColor background() const = 0;
    // The line of one device pixel around every level; none when invalid.
    virtual QColor edge() const { return {}; }
    // Sizes and pictures in device pixels.
    virtual QSize measure(const PopupEntry& row) const = 0;
    virtual QImage draw(const PopupEntry& row, QSize size, PopupRowState state) const = 0;
    // Default: the character after the title's first single "&".
    virtual PopupCharAnswer typed(const std::vector<PopupEntry>& rows, int current, QChar character) const;
};

// The answer for a typed character, case-folded, given each row's key
// (QChar() for rows that take no keys): one matching row runs, several
// select the next one after the current row (wrapping), none is ignored.
PopupCharAnswer answerTypedKey(const std::vector<QChar>& rowKeys, int current, QChar character);

// The character after the first single "&" of a title ("&&" is a literal "&"); QChar() for none.
QChar mnemonicOf(const QString& title);
// The text without its "&" markers ("&&" gives one "&").
QString withoutMnemonics(QString text);

// Shows the rows at the global point (flipped to stay on its screen), owned
// by `owner` (may be null), and returns the chosen id, or 0 when the menu
// was dismissed. Without a look the application's palette and font draw it.
int trackPopupMenu(const std::vector<PopupEntry>& rows, QPoint at, QWindow* owner, const PopupLook* look = nullptr);

} // namespace qx::platform
