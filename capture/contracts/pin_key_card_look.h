#pragma once

#include <QColor>

namespace qx::capture {

// The colours and sizes the pin key card is drawn with.
struct PinKeyCardLook {
    QColor menuBackground;
    QColor menuEdge;
    QColor text;
    QColor subtext;
    QColor faint;
    QColor divider;
    QColor keyEdge;
    QColor keyText;
    QColor shadow;
    double menuRadius = 8;
    double controlRadius = 4;
    int menuTextSize = 14;
    int menuCaptionSize = 12;
    int keycapHeight = 20;

    static PinKeyCardLook defaultLook(bool dark);
};

} // namespace qx::capture
