#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

namespace qx::clipboard {

// Clipboard format names that may hold an encoded picture, in the order they are tried.
inline constexpr std::array<const char*, 9> pictureFormats
    = {"GIF", "image/gif", "JFIF", "JPEG", "image/jpeg", "PNG", "image/png", "BMP", "image/bmp"};

// Largest memory block, stream or encoded picture that is read.
inline constexpr qint64 maxBlockBytes = 268435456;
// Largest picture that is decoded.
inline constexpr qint64 maxPicturePixels = 100000000;
// Largest picture the plug-in itself keeps (a long capture's most).
inline constexpr qint64 maxKeptPicturePixels = 536870911;

// An encoded GIF, JPEG, PNG or BMP picture, EXIF orientation applied; null
// for anything else, above the limits or broken.
QImage decodePicture(const QByteArray& bytes);

// A device-independent bitmap (header, optional masks and palette, pixels),
// checked against its own data before it is decoded; null when broken.
QImage decodeDib(const QByteArray& dib);

} // namespace qx::clipboard

class QImageReader;

namespace qx {

// Decodes what the reader holds only when the size its header declares is
// valid and at most `pixelCap` pixels, also when a reduced size is asked for
// (decoders hold the whole picture first); null otherwise, so no decoder
// allocates for a picture it was handed before its size is checked.
QImage readCheckedPicture(QImageReader& reader, qint64 pixelCap = clipboard::maxPicturePixels);

// A picture file read as readOutsideFile reads and decoded by readCheckedPicture;
// with a valid `expected` size only when the file declares that size; with a
// valid `scaled` size decoded at that size through the reader's scaled size
// (a PNG is averaged down as its rows are read).
QImage readPictureFileChecked(const QString& path, const char* format = nullptr,
    qint64 pixelCap = clipboard::maxPicturePixels, QSize expected = QSize(), QSize scaled = QSize());

// Encoded picture bytes with their EXIF orientation applied, reduced to fit
// maxSide x maxSide when they exceed it (maxSide < 1: no bound). Null on any
// failure or when the stored picture exceeds the pixel limit.
QImage loadPicture(const QByteArray& bytes, int maxSide);
// The same for a picture file named from outside (read as readOutsideFile does).
QImage loadPictureFile(const QString& path, int maxSide);

// Raises the process-wide decoder allocation limit to 2048 MB, once.
void allowLargePictureAllocations();

} // namespace qx
