#pragma once

// An annotation package of about a megabyte whose picture entry inflates to
// a gigabyte: a whole PNG followed by zeros, deflated as it is written, so
// the test never holds the gigabyte itself. For the tests that hand it in.

#include "capture/annotation/annotation_package.h"

#include <QBuffer>
#include <QJsonDocument>

#include <zip.h>

#include <string>

namespace qx::capture::test {

namespace inflating {

struct Source {
    QByteArray png;
    std::uint64_t size = 0;
    std::uint64_t at = 0;
};

inline zip_int64_t read(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto& s = *static_cast<Source*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        s.at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min<zip_uint64_t>(length, s.size - s.at);
        auto* out = static_cast<char*>(data);
        const zip_uint64_t fromPng
            = s.at < std::uint64_t(s.png.size()) ? std::min<zip_uint64_t>(n, s.png.size() - s.at) : 0;
        std::copy_n(s.png.constData() + s.at, fromPng, out);
        std::fill(out + fromPng, out + n, '\0');
        s.at += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = s.size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        delete &s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

} // namespace inflating

// Writes to `path` a package of an empty document over `picture` whose
// "base.png" is the picture's PNG followed by zeros up to `entrySize`
// bytes; false when it cannot be written.
inline bool writeInflatingPackage(const std::string& path, const QImage& picture, std::uint64_t entrySize = 1ull << 30)
{
    annot::Document document;
    document.canvas = picture.size();
    document.crop = picture.rect();
    const QByteArray json = QJsonDocument(annot::writeDocument(document)).toJson(QJsonDocument::Compact);
    auto* state = new inflating::Source;
    QBuffer buffer(&state->png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        delete state;
        return false;
    }
    state->size = std::max<std::uint64_t>(entrySize, state->png.size());
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        delete state;
        return false;
    }
    zip_source_t* doc = zip_source_buffer(archive, json.constData(), zip_uint64_t(json.size()), 0);
    zip_source_t* png = zip_source_function(archive, inflating::read, state);
    const zip_int64_t docIndex = doc ? zip_file_add(archive, "doc.json", doc, 0) : -1;
    const zip_int64_t pngIndex = png ? zip_file_add(archive, "base.png", png, 0) : -1;
    if (docIndex < 0 || pngIndex < 0
        || zip_set_file_compression(archive, zip_uint64_t(pngIndex), ZIP_CM_DEFLATE, 9) != 0) {
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

} // namespace qx::capture::test
