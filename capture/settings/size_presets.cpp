/*
 * Turns typed lists of sizes into presets and back. Whitespace is dropped and letters are lowered
 * before a piece is cut at its first separator, so "1920 X 1080" reads like "1920x1080". A piece
 * that cannot be read becomes the empty, invalid preset, which the list parser skips without
 * ending the list.
 */
#include "capture/settings/size_presets.h"

namespace qx::captureplugin {

namespace {

// Zero stands for anything but a whole number from 1 to 99999, so the caller tests one value for
// all failures.
int side(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok && value >= 1 && value <= 99999 ? value : 0;
}

} // namespace

SizePreset parseSizePreset(QStringView text)
{
    QString compact;
    for (const QChar c : text) {
        if (!c.isSpace())
            compact += c.toLower();
    }
    static const QString separators = QStringLiteral("x×*:：");
    qsizetype at = -1;
    for (qsizetype i = 0; i < compact.size() && at < 0; ++i) {
        if (separators.contains(compact[i]))
            at = i;
    }
    // A separator in first place leaves no width and fails like a missing one.
    if (at <= 0)
        return {};
    const int width = side(QStringView(compact).left(at));
    // A second separator stays in the height and spoils it: "16:9:1" leaves "9:1", which is no
    // number.
    const int height = side(QStringView(compact).mid(at + 1));
    if (width == 0 || height == 0)
        return {};
    const QChar separator = compact[at];
    return {QSize(width, height), separator == QLatin1Char(':') || separator == QChar(0xFF1A)};
}

QList<SizePreset> parseSizePresets(QStringView text, int limit)
{
    QList<SizePreset> presets;
    for (QStringView piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (presets.size() >= limit)
            break;
        const SizePreset preset = parseSizePreset(piece);
        if (preset.isValid() && !presets.contains(preset))
            presets << preset;
    }
    return presets;
}

QString sizePresetsText(const QList<SizePreset>& presets)
{
    QStringList texts;
    for (const SizePreset& preset : presets)
        texts << QStringLiteral("%1%2%3")
                     .arg(preset.size.width())
                     .arg(preset.ratio ? QLatin1Char(':') : QLatin1Char('x'))
                     .arg(preset.size.height());
    return texts.join(QLatin1Char(','));
}

} // namespace qx::captureplugin
