#pragma once

// Whether an area of a screen picture that should show one plain colour
// shows anything else: a smudge, a band, a shadow left behind.

#include <QtCore/QHash>
#include <QtCore/QRect>
#include <QtGui/QImage>

#include <cstdlib>
#include <string>
#include <vector>

namespace qx::testsupport {

// What in `area` of `shot` differs from the area's commonest colour by more
// than `tolerance` in a channel, one line; empty when the area is plain.
inline std::vector<std::string> plainAreaProblems(const QImage& shot, const QRect& area, int tolerance = 4)
{
    const QRect inside = area.intersected(shot.rect());
    if (inside.isEmpty())
        return {"the area " + std::to_string(area.x()) + "," + std::to_string(area.y()) + " "
            + std::to_string(area.width()) + "x" + std::to_string(area.height()) + " is not on the picture"};
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xff000000];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    const auto off = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(ground)) > tolerance || std::abs(qGreen(c) - qGreen(ground)) > tolerance
            || std::abs(qBlue(c) - qBlue(ground)) > tolerance;
    };
    int stray = 0;
    QRect spread;
    QRgb first = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (!off(c))
                continue;
            if (stray++ == 0)
                first = c;
            spread |= QRect(x, y, 1, 1);
        }
    }
    if (stray == 0)
        return {};
    const auto hex = [](QRgb c) { return QString::asprintf("#%06x", c & 0xffffff).toStdString(); };
    return {std::to_string(stray) + " pixels differ from the ground " + hex(ground) + " by more than "
        + std::to_string(tolerance) + ", within " + std::to_string(spread.x()) + "," + std::to_string(spread.y())
        + " " + std::to_string(spread.width()) + "x" + std::to_string(spread.height()) + ", the first " + hex(first)};
}

} // namespace qx::testsupport
