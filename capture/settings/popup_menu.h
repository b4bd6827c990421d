#pragma once

#include "capture/contracts/menu_item.h"

#include <QPoint>

class QWindow;

namespace qx::shell {

// Shows the items as a plain popup menu at the global point and returns the
// chosen id, or 0 when the menu was dismissed or could not be made.
int popupMenu(QWindow* owner, const std::vector<MenuItem>& items, QPoint at);

} // namespace qx::shell
