#pragma once

// The colours, font and chip radius the clothesline is drawn with.

#include <QColor>
#include <QString>

namespace qx::captureplugin {

struct LineLook {
    QColor menuBackground, menuEdge, text, subtext, accentFill, dangerFill, success;
    QString fontFamily;
    double chipRadius = 4;
    int fontPixelSize = 12;
};

} // namespace qx::captureplugin
