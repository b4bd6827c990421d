#pragma once

// The annotation document file (doc.json) and the annotation package: a ZIP
// archive made in memory holding doc.json and then base.png.

#include "capture/annotation/annotation_records.h"
#include "capture/settings/clipboard_pictures.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>

#include <optional>

namespace qx::capture::annot {

struct Package {
    Document document;
    QImage picture;
    QByteArray bytes;
};

// What no editor makes: a document with more items, series, points or text
// than these (or an item with more than maxItemText) is refused as damaged.
constexpr qsizetype maxItems = 100000;
constexpr qsizetype maxSeries = 100000;
constexpr qsizetype maxItemPoints = 262144;
constexpr qsizetype maxDocumentPoints = 1048576;
constexpr qsizetype maxDocumentText = 1048576;

QJsonObject writeDocument(const Document& document);
std::optional<Document> readDocument(const QJsonObject& object, QString* error = nullptr);
// The same read from the doc.json text, one item at a time: it never holds
// more of the parsed text than one item's (a text that is not a JSON object,
// or not valid JSON, is damaged).
std::optional<Document> readDocument(const QByteArray& json, QString* error = nullptr);

QByteArray pack(const Document& document, const QImage& picture, const QByteArray& pngBytes);
// `pixelCap` bounds the base picture: a package handed in from outside gets
// the picture reader's cap, one of the plug-in's own stores the larger one of
// what it keeps.
std::optional<Package> unpack(
    const QByteArray& bytes, QString* error = nullptr, qint64 pixelCap = clipboard::maxKeptPicturePixels);
Package projectFor(const Document& document, const QImage& picture, const QRect& region);

// The bytes of a package file named from outside, read without blocking and
// only from a regular file of at most 256 MiB; empty when unreadable.
QByteArray readPackageFile(const QString& path);

// Writes package bytes atomically to a file only its owner may read (0600):
// a package keeps the unredacted picture.
bool savePackageFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Internal steps, shared with the tests.
std::optional<Item> readItem(const QJsonObject& object);
QJsonObject writeItem(const Item& item);
Style readStyle(Kind kind, const QJsonObject& object);
QJsonObject writeStyle(Kind kind, const Style& style);

} // namespace qx::capture::annot
