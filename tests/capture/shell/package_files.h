#pragma once

// Annotation package files for the tests that hand them to the plug-in.

#include "capture/annotation/annotation_package.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace qx::testhost {

// A package over `picture` (white when null) holding the given items,
// numbered from 1 in the document's current series, written to `path`.
inline std::string writePackage(
    const std::string& path, QSize canvas, QList<capture::annot::Item> items, QImage picture = QImage())
{
    capture::annot::Document document;
    document.canvas = canvas;
    document.crop = QRect(QPoint(0, 0), canvas);
    std::uint32_t id = 0;
    for (capture::annot::Item& item : items) {
        item.id = ++id;
        item.seq = id;
        item.series = document.currentSeries;
    }
    document.items = std::move(items);
    document.nextId = document.nextSeq = id + 1;
    if (picture.isNull()) {
        picture = QImage(canvas, QImage::Format_RGB32);
        picture.fill(Qt::white);
    }
    const QByteArray bytes = capture::annot::pack(document, picture, QByteArray());
    EXPECT_FALSE(bytes.isEmpty());
    writeFile(path, bytes.toStdString());
    return path;
}

} // namespace qx::testhost
