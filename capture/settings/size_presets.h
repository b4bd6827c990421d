#pragma once

#include <QList>
#include <QSize>
#include <QString>

namespace qx::captureplugin {

// A selection size preset: an exact size in pixels, or an aspect ratio.
struct SizePreset {
    QSize size;
    bool ratio = false;
    bool isValid() const { return !size.isEmpty(); }
    bool operator==(const SizePreset&) const = default;
};

// "1920x1080", "16:9" (also "×", "*" and the full-width colon); invalid otherwise.
SizePreset parseSizePreset(QStringView text);
// Valid, distinct presets of a comma-separated list, at most `limit`.
QList<SizePreset> parseSizePresets(QStringView text, int limit);
// The canonical text: "1920x1080,16:9".
QString sizePresetsText(const QList<SizePreset>& presets);

} // namespace qx::captureplugin
