/*
 * Builds the QML text of one shadow scene in two versions and measures how far two pictures of it
 * differ. Both versions share their geometry and colours, so differences come from how the shadows
 * are drawn. The two measures, the largest channel difference and the number of pixels beyond a
 * level, are joined in looksAsExpected, which needs both to be small.
 */
#include "shadow_scene.h"

#include <algorithm>
#include <cstdlib>

QByteArray shadowScene(bool effects)
{
    const QByteArray glow = effects ? "RectangularGlow" : "BoxGlow";
    const QByteArray shadow = effects ? "DropShadow" : "BoxShadow";
    // The effect samples the face item itself, while the kit's item is told only its corner radius
    // and opacity.
    const QByteArray source = effects ? "source: face" : "cornerRadius: face.radius; sourceOpacity: face.color.a";
    // The first operand must be a QByteArray, as two plain literals cannot be added. The effects
    // import is left out of the kit's version, so that one does not need the module.
    return QByteArray(effects ? "import Qt5Compat.GraphicalEffects\n" : "") + R"(
import QtQuick
import Quillet
Rectangle {
    color: "#F3F3F3"
    component Menu: Item {
        id: menu
        property real glowRadius
        property real corner
        property color shade
        property real drop
        )" + glow + R"( {
            anchors.fill: box
            anchors.topMargin: menu.drop
            anchors.bottomMargin: -menu.drop
            glowRadius: menu.glowRadius
            spread: 0
            cornerRadius: box.radius + glowRadius
            color: menu.shade
        }
        Rectangle { id: box; anchors.fill: parent; radius: menu.corner; color: "white" }
    }
    component Pill: Item {
        id: pill
        property color shade
        )" + shadow + R"( {
            anchors.fill: face
            )" + source + R"(
            verticalOffset: 1
            radius: 2.4
            samples: 7
            color: pill.shade
        }
        Rectangle { id: face; anchors.fill: parent; radius: 6; color: "white" }
    }
    Menu { x: 24; y: 24; width: 180; height: 120; glowRadius: 6; corner: 8; shade: Qt.rgba(0, 0, 0, 0.10); drop: 2 }
    Menu { x: 240; y: 24; width: 140; height: 90; glowRadius: 1.5; corner: 6; shade: Qt.rgba(0, 0, 0, 0.5); drop: 1 }
    Menu { x: 420; y: 30; width: 20; height: 14; glowRadius: 6; corner: 4; shade: Qt.rgba(0.2, 0.1, 0, 0.4); drop: 0 }
    Pill { x: 40; y: 200; width: 96; height: 28; shade: Qt.rgba(0, 0, 0, 0.25) }
    Pill { x: 200; y: 200; width: 12; height: 10; shade: Qt.rgba(0, 0, 0, 0.6) }
}
)";
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    // Channels differ by 255 at most, so 256 cannot be mistaken for a measured value and fails any
    // limit.
    if (a.size() != b.size())
        return 256;
    // One shared 32-bit format lets the scan lines be read as QRgb. Alpha is not compared.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            largest = std::max({largest, std::abs(qRed(p[col]) - qRed(q[col])),
                std::abs(qGreen(p[col]) - qGreen(q[col])), std::abs(qBlue(p[col]) - qBlue(q[col]))});
    }
    return largest;
}

int pixelsDifferingBeyond(const QImage& a, const QImage& b, int levels)
{
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        // The comparison adds 0 or 1 for a pixel, however many channels differ: differences of 3,
        // 0 and 5 with levels 2 count once.
        for (int col = 0; col < x.width(); ++col)
            count += std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                         std::abs(qBlue(p[col]) - qBlue(q[col]))})
                > levels;
    }
    return count;
}

bool looksAsExpected(const QImage& drawn, const QImage& expected)
{
    // The first limit catches a few badly wrong pixels, the second a faint difference over a wide
    // area. In a picture of 480 by 260, 300 pixels are about 0.24 percent of 124800.
    return largestChannelDifference(drawn, expected) <= 32 && pixelsDifferingBeyond(drawn, expected, 2) <= 300;
}
