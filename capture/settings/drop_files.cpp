/*
 * Converts between lists of paths and the binary block in which Windows passes dropped files, with
 * every integer little-endian. The writer emits UTF-16 names only, while the reader also takes
 * 8-bit ones and checks each offset against the block's size before reading there.
 */
#include "capture/settings/drop_files.h"

#include <QDir>
#include <QtEndian>

#include <cstdint>

namespace qx::shell {

namespace {

constexpr qsizetype headerSize = 20;
constexpr qsizetype maxNameLength = 32767;

void appendUtf16(QByteArray& block, const QString& text)
{
    for (const QChar c : text) {
        char unit[2];
        qToLittleEndian<char16_t>(c.unicode(), unit);
        block.append(unit, 2);
    }
    block.append(2, '\0');
}

} // namespace

QByteArray dropFilesBlock(const QStringList& paths)
{
    if (paths.isEmpty())
        return {};
    QByteArray block(headerSize, '\0');
    qToLittleEndian<std::uint32_t>(headerSize, block.data());
    // A nonzero value at offset 16 marks the names as UTF-16; filesOfDropBlock reads the same flag
    // back.
    qToLittleEndian<std::uint32_t>(1, block.data() + 16);
    for (const QString& path : paths)
        appendUtf16(block, QDir::toNativeSeparators(path));
    // The reader stops at this empty name. For the single path "a" the block is 20 + 4 + 2 = 26
    // bytes.
    block.append(2, '\0');
    return block;
}

QStringList filesOfDropBlock(const QByteArray& block)
{
    QStringList files;
    if (block.size() < headerSize)
        return files;
    const qint64 start = qFromLittleEndian<std::uint32_t>(block.constData());
    const bool wide = qFromLittleEndian<std::uint32_t>(block.constData() + 16) != 0;
    if (start < headerSize || start >= block.size())
        return files;
    const qsizetype unit = wide ? 2 : 1;
    qsizetype at = qsizetype(start);
    while (at + unit <= block.size()) {
        qsizetype end = at;
        bool terminated = false;
        // Looks at up to maxNameLength + 1 units, so a name of exactly 32767 characters still
        // reaches its NUL, while a block without one ends the scan early.
        for (; end + unit <= block.size() && end - at <= maxNameLength * unit; end += unit) {
            const char16_t c = wide ? qFromLittleEndian<char16_t>(block.constData() + end)
                                    : char16_t(static_cast<unsigned char>(block[end]));
            if (c == 0) {
                terminated = true;
                break;
            }
        }
        const qsizetype length = (end - at) / unit;
        QString name;
        if (!terminated || length == 0 || length > maxNameLength)
            break;
        if (wide) {
            for (qsizetype i = 0; i < length; ++i)
                name.append(QChar(qFromLittleEndian<char16_t>(block.constData() + at + 2 * i)));
        } else {
            name = QString::fromLocal8Bit(block.constData() + at, length);
        }
        files.append(QDir::fromNativeSeparators(name));
        at = end + unit;
    }
    return files;
}

QByteArray copyDropEffect()
{
    QByteArray effect(4, '\0');
    qToLittleEndian<std::uint32_t>(1, effect.data());
    return effect;
}

} // namespace qx::shell
