#pragma once

#include <QString>

#include <vector>

namespace qx::shell {

// One entry of a popup menu; a list of them is a menu.
struct MenuItem {
    int id = 0; // returned when the entry is chosen
    QString text; // the title ("&" marks the access key), optionally a TAB and the shortcut text
    bool checked = false;
    bool enabled = true;
    bool isDefault = false; // shown bold
    std::vector<MenuItem> children; // a submenu
    QString icon; // one icon-font character or "ph:" and an icon name; only the themed menu draws it
    bool alternateStyle = false; // the themed menu's second font, colour and row height

    // Id 0, no text and no children.
    bool isSeparator() const { return id == 0 && text.isEmpty() && children.empty(); }
};

} // namespace qx::shell
