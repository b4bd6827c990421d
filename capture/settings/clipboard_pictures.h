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

// An encoded GIF, JPEG, PNG or BMP picture, EXIF orientation applied; null
// for anything else, above the limits or broken.
QImage decodePicture(const QByteArray& bytes);

// A device-independent bitmap (header, optional masks and palette, pixels),
// checked against its own data before it is decoded; null when broken.
QImage decodeDib(const QByteArray& dib);

} // namespace qx::clipboard

namespace qx {

// A picture file with its EXIF orientation applied, decoded directly at a
// reduced size when it exceeds maxSide x maxSide (maxSide < 1: no bound).
// Null on any failure or when the decoded picture would exceed the pixel limit.
QImage loadPictureFile(const QString& path, int maxSide);

// Raises the process-wide decoder allocation limit to 2048 MB, once.
void allowLargePictureAllocations();

} // namespace qx
