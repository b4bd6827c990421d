#pragma once

// The raw picture files the plug-in hands to the host ("QIMG" header,
// premultiplied ARGB32 rows), as a test reads them.

#include "tests/host/temp_folder.h"

#include <QtCore/QtEndian>
#include <QtGui/QImage>

#include <string>

namespace qx::testhost {

// The picture of a raw picture file; null when it is none.
inline QImage readRawPicture(const std::string& path)
{
    const std::string bytes = readFile(path);
    if (bytes.size() < 24 || bytes.compare(0, 4, "QIMG") != 0)
        return {};
    const auto field = [&bytes](int at) { return qFromLittleEndian<quint32>(bytes.data() + at); };
    const int width = int(field(8)), height = int(field(12)), stride = int(field(16));
    if (std::size_t(24) + std::size_t(stride) * std::size_t(height) > bytes.size())
        return {};
    return QImage(
        reinterpret_cast<const uchar*>(bytes.data() + 24), width, height, stride, QImage::Format_ARGB32_Premultiplied)
        .copy();
}

} // namespace qx::testhost
