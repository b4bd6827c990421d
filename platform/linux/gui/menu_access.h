#pragma once

#include "qx/platform/menu.h"

#include <QRect>

#include <vector>

class QWindow;

namespace qx::platform {

// One open level of a popup menu, as screen readers are told of it.
class PopupLevelAccess {
public:
    virtual ~PopupLevelAccess() = default;
    virtual const std::vector<PopupEntry>& rows() const = 0;
    // The row's place on the screen, in logical pixels.
    virtual QRect rowGeometry(int row) const = 0;
    // The highlighted row; -1 for none.
    virtual int highlighted() const = 0;
    // Runs the row, or opens its submenu, as Return on it does.
    virtual void press(int row) = 0;
};

// The window shows `level` from now until forgetPopupLevel: readers meet it
// as a popup menu whose children are its rows (spacers left out), menu items
// or separators. Call it before the window shows.
void announcePopupLevel(QWindow& window, PopupLevelAccess& level);
// The level is closing: readers hear the menu end, and it has no rows from now on.
void forgetPopupLevel(QWindow& window);
// Tells readers that the row of the window's level has the focus now.
void announceHighlight(QWindow& window, int row);

} // namespace qx::platform
