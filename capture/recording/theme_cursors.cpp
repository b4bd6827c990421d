/*
 * Finds the theme file of a named X cursor, decodes its frames and accepts them as an animation
 * only if one equals the picture the server reports. themeAnimation() leads: themeCursorFile()
 * fetches the bytes, readXcursorFile() decodes them, and a pixel comparison decides. Counts,
 * offsets and sizes in the file are checked against its length before they are used. Failure at
 * any step is an empty result, not an error.
 */
#include "capture/recording/theme_cursors.h"

#include "capture/settings/ini_file.h"

#include "qx/platform/data_files.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <limits>

namespace qx::capture::recording {

namespace {

constexpr std::int64_t fileLimit = 16 * 1024 * 1024;
constexpr std::uint32_t imageType = 0xFFFD0002;
// At 12 bytes an entry, the largest table accepted takes 49,152 bytes.
constexpr std::uint32_t maximumTableEntries = 4096;
constexpr int maximumSide = 0x7FFF;
// Further frames are dropped, while the ones already read are still used.
constexpr std::size_t maximumFrames = 256;

std::uint32_t u32(QByteArrayView data, qsizetype at)
{
    std::uint32_t value = 0;
    // Copied because `at` need not be aligned for a 32-bit read. The caller must have checked the
    // four bytes with inside().
    std::memcpy(&value, data.data() + at, 4);
    return value; // the files are little-endian, as this machine
}

bool inside(QByteArrayView data, std::uint64_t at, std::uint64_t length)
{
    // Subtracts instead of adding `at` and `length`, which could wrap. With 100 bytes, 20 bytes at
    // 90 fail because only 10 remain; testing `at` first keeps the subtraction from going below
    // zero.
    return at <= static_cast<std::uint64_t>(data.size()) && length <= static_cast<std::uint64_t>(data.size()) - at;
}

// A theme's file as desktops read it: through its links (themes link cursor
// names to each other), to a regular file of at most fileLimit bytes, never
// waiting on a FIFO or a device.
QByteArray readRegularFile(const QString& path)
{
    const std::optional<std::string> bytes = platform::readDataFile(QFile::encodeName(path).toStdString(), fileLimit);
    return bytes ? QByteArray::fromStdString(*bytes) : QByteArray();
}

QStringList searchPath()
{
    const QString configured = qEnvironmentVariable("XCURSOR_PATH");
    // A configured path replaces the built-in folders entirely.
    if (!configured.isEmpty())
        return configured.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString home = QDir::homePath();
    return {home + QStringLiteral("/.local/share/icons"), home + QStringLiteral("/.icons"),
        QStringLiteral("/usr/share/icons"), QStringLiteral("/usr/share/pixmaps")};
}

} // namespace

CursorAnimation readXcursorFile(QByteArrayView data, int size)
{
    CursorAnimation none;
    if (!inside(data, 0, 16) || data.first(4) != QByteArrayView("Xcur"))
        return none;
    const std::uint32_t headerSize = u32(data, 4);
    const std::uint32_t entries = u32(data, 12);
    // Covers the whole table at once, so the entry reads in both loops below need no check of
    // their own.
    if (entries > maximumTableEntries || !inside(data, headerSize, std::uint64_t(entries) * 12))
        return none;
    // The nominal size nearest to the one asked for.
    std::uint32_t chosen = 0;
    // For size 30 and nominal sizes 24, 32 and 48 the distances are 6, 2 and 18, so 32 is chosen.
    // On a tie the earlier entry stays. The first image entry is taken whatever its distance, as
    // `chosen` is still 0.
    for (std::uint32_t i = 0; i < entries; ++i) {
        const qsizetype at = qsizetype(headerSize + i * 12);
        if (u32(data, at) != imageType)
            continue;
        const std::uint32_t nominal = u32(data, at + 4);
        const auto distance = [size](std::uint32_t n) { return std::abs(std::int64_t(n) - size); };
        if (chosen == 0 || distance(nominal) < distance(chosen))
            chosen = nominal;
    }
    CursorAnimation animation;
    std::int64_t total = 0;
    for (std::uint32_t i = 0; i < entries && animation.frames.size() < maximumFrames; ++i) {
        const qsizetype at = qsizetype(headerSize + i * 12);
        if (u32(data, at) != imageType || u32(data, at + 4) != chosen)
            continue;
        const std::uint32_t position = u32(data, at + 8);
        // One damaged frame of the chosen size rejects the whole file, so an animation never plays
        // with a gap.
        if (!inside(data, position, 36) || u32(data, position) != 36 || u32(data, position + 4) != imageType)
            return none;
        const std::uint32_t width = u32(data, position + 16), height = u32(data, position + 20);
        const std::uint32_t hotX = u32(data, position + 24), hotY = u32(data, position + 28);
        const std::uint32_t delay = u32(data, position + 32);
        // The product is computed in 64 bits: two sides of 32767 at 4 bytes a pixel would overflow
        // 32.
        if (width < 1 || height < 1 || width > maximumSide || height > maximumSide || hotX > width || hotY > height
            || !inside(data, position + 36, std::uint64_t(width) * height * 4))
            return none;
        CursorPicture picture;
        picture.image = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
        for (std::uint32_t y = 0; y < height; ++y)
            std::memcpy(picture.image.scanLine(int(y)), data.data() + position + 36 + std::uint64_t(y) * width * 4,
                std::size_t(width) * 4);
        picture.hotSpot = QPoint(int(hotX), int(hotY));
        animation.frames.push_back(std::move(picture));
        // Delays are milliseconds, and the sum counts 100 ns units: delays of 50 and 0 give end
        // times 500,000 and 510,000. The minimum of 1 ms keeps the end times strictly rising.
        total += std::clamp<std::int64_t>(delay, 1, 60'000) * 10'000;
        animation.endTimes.push_back(total);
    }
    return animation;
}

QByteArray themeCursorFile(const std::string& name)
{
    const QString file = QString::fromStdString(name);
    // The name becomes one path component, so anything that would lead out of the "cursors" folder
    // is refused.
    if (file.isEmpty() || file.contains(QLatin1Char('/')) || file == QLatin1String(".") || file == QLatin1String(".."))
        return {};
    QString theme = qEnvironmentVariable("XCURSOR_THEME", QStringLiteral("default"));
    const QStringList path = searchPath();
    // A theme, then the first theme it inherits, a few deep.
    for (int depth = 0; depth < 5 && !theme.isEmpty() && !theme.contains(QLatin1Char('/')); ++depth) {
        // Every folder is tried for this theme before its parent, and the first folder that names
        // a parent decides it. The depth limit also ends themes that inherit each other.
        QString inherited;
        for (const QString& folder : path) {
            const QString themeFolder = folder + QLatin1Char('/') + theme;
            QByteArray bytes = readRegularFile(themeFolder + QStringLiteral("/cursors/") + file);
            if (!bytes.isEmpty())
                return bytes;
            if (inherited.isEmpty()) {
                const QByteArray text = readRegularFile(themeFolder + QStringLiteral("/index.theme"));
                if (!text.isEmpty()) {
                    ini::IniCopy index(text);
                    inherited = index.settings()
                                    .value(QStringLiteral("Icon Theme/Inherits"))
                                    .toString()
                                    .section(QLatin1Char(','), 0, 0);
                }
            }
        }
        theme = inherited.trimmed();
    }
    return {};
}

CursorAnimation themeAnimation(const platform::cursor::CursorImage& cursor)
{
    CursorAnimation none;
    if (cursor.name.empty() || cursor.width < 1 || cursor.height < 1)
        return none;
    const QByteArray file = themeCursorFile(cursor.name);
    if (file.isEmpty())
        return none;
    // The nominal size need not equal the pixel size, so the larger side is only a request; the
    // comparison below settles whether the frames fit.
    CursorAnimation animation = readXcursorFile(file, std::max(cursor.width, cursor.height));
    if (animation.frames.size() < 2)
        return none;
    // Size and hot spot must agree before the rows are compared, which keeps memcmp() within both
    // pictures.
    const auto shown = [&cursor](const CursorPicture& frame) {
        if (frame.image.width() != cursor.width || frame.image.height() != cursor.height
            || frame.hotSpot != QPoint(cursor.hotX, cursor.hotY))
            return false;
        for (int y = 0; y < cursor.height; ++y)
            if (std::memcmp(frame.image.constScanLine(y), cursor.argb.data() + std::size_t(y) * cursor.width,
                    std::size_t(cursor.width) * 4)
                != 0)
                return false;
        return true;
    };
    if (std::none_of(animation.frames.begin(), animation.frames.end(), shown))
        return none;
    return animation;
}

} // namespace qx::capture::recording
