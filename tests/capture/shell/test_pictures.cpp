/*
 * Writes repeatable noise as PNG and reads raw pictures back, giving a null image for a file whose
 * header and size disagree.
 */
#include "tests/capture/shell/test_pictures.h"

#include "tests/host/temp_folder.h"

#include <QtCore/QString>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <cstdint>

std::string writeNoise(const std::string& path, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat soonest, so the upper 24 become the
            // colour, under full alpha.
            line[x] = 0xff000000u | (state >> 8);
        }
    }
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    return path;
}

QImage readRawPicture(const std::string& path)
{
    const std::string bytes = qx::testhost::readFile(path);
    if (bytes.size() < 24 || bytes.compare(0, 4, "QIMG") != 0)
        return {};
    const auto field = [&bytes](int at) { return qFromLittleEndian<quint32>(bytes.data() + at); };
    const int width = int(field(8)), height = int(field(12)), stride = int(field(16));
    // Height 2 with stride 8 needs exactly 24 + 16 = 40 bytes.
    if (width < 1 || height < 1 || std::size_t(24) + std::size_t(stride) * std::size_t(height) != bytes.size())
        return {};
    // This QImage only borrows the buffer; copy() gives the caller pixels that outlive bytes.
    return QImage(
        reinterpret_cast<const uchar*>(bytes.data() + 24), width, height, stride, QImage::Format_ARGB32_Premultiplied)
        .copy();
}
