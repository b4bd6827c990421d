/*
 * Supplies the built-in colours of the card for a dark or a light theme. Sizes are not set here,
 * so they keep the struct's initial values in either theme.
 */
#include "capture/contracts/pin_key_card_look.h"

namespace qx::capture {

PinKeyCardLook PinKeyCardLook::defaultLook(bool dark)
{
    PinKeyCardLook look;
    if (dark) {
        look.menuBackground = QColor(44, 44, 44, 255);
        look.menuEdge = QColor(255, 255, 255, 23);
        look.text = QColor(243, 243, 243, 255);
        look.subtext = QColor(184, 184, 184, 255);
        look.divider = QColor(255, 255, 255, 21);
        look.keyEdge = QColor(255, 255, 255, 43);
        look.shadow = QColor(0, 0, 0, 110);
    } else {
        look.menuBackground = QColor(249, 249, 249, 255);
        look.menuEdge = QColor(0, 0, 0, 26);
        look.text = QColor(27, 27, 27, 255);
        look.subtext = QColor(102, 102, 102, 255);
        look.divider = QColor(0, 0, 0, 15);
        look.keyEdge = QColor(0, 0, 0, 36);
        look.shadow = QColor(0, 0, 0, 46);
    }
    look.faint = QColor(138, 138, 138, 255);
    // Copied after the branch so that key labels follow the text colour just chosen; before it,
    // they would take an unset, invalid colour.
    look.keyText = look.text;
    return look;
}

} // namespace qx::capture
