/*
 * Turns a tree of menu items into the platform's popup entries and hands them to the platform
 * call, whose result is returned unchanged.
 */
#include "capture/settings/popup_menu.h"

#include "qx/platform/menu.h"

namespace qx::shell {

namespace {

std::vector<platform::PopupEntry> entriesOf(const std::vector<MenuItem>& items)
{
    std::vector<platform::PopupEntry> entries;
    entries.reserve(items.size());
    for (const MenuItem& item : items) {
        platform::PopupEntry entry;
        entry.id = item.id;
        entry.text = item.text;
        entry.checked = item.checked;
        entry.enabled = item.enabled;
        entry.isDefault = item.isDefault;
        entry.separator = item.isSeparator();
        // Submenus convert by recursion, which ends at items without children, as an empty list
        // gives an empty list.
        entry.children = entriesOf(item.children);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

int popupMenu(QWindow* owner, const std::vector<MenuItem>& items, QPoint at)
{
    return platform::trackPopupMenu(entriesOf(items), at, owner);
}

} // namespace qx::shell
