#pragma once

// Writing pictures the user saves (PNG, JPEG, BMP, TIFF or PDF by the path's
// suffix, through a temporary file moved into place) and the raw picture file
// handed to the host, with the rules on save targets and file names.

#include <QImage>
#include <QString>
#include <QStringView>

#include <optional>

namespace qx::capture {

enum class RasterKind { Png = 0, Jpeg = 1, Bmp = 2, Tiff = 3 };

// Writes the picture to the path; empty on success, else the user-facing error.
QString writePicture(const QImage& picture, const QString& path);

// The raw picture file: a 24-byte header ("QIMG", version 1, width, height,
// stride, format 6) and premultiplied ARGB32 rows, top row first, all little
// endian. The file appears under its name only once it is whole; on failure
// what stood at the path stays, nothing else is left and `errorOut`, when
// given, gets the Win32 error number (0 for a picture that cannot be written).
bool writeRawPicture(const QString& path, const QImage& picture, unsigned* errorOut = nullptr);

// The error text for a failure with a Win32 error number.
QString saveErrorText(const QString& path, unsigned win32Error);

// The text after the last '.' of the file name part, empty when none.
QStringView fileSuffixOf(QStringView path);
std::optional<RasterKind> rasterKindOf(QStringView suffix);
bool isPdfPath(QStringView path);

// Whether the path lies below the folder (not the folder itself). Both are
// made absolute, cleaned and resolved through existing symlinks, and compared
// by whole path components, exactly.
bool isInsideFolder(const QString& path, const QString& folder);

// Whether a picture opened from the path may be saved back to it.
bool checkSaveTarget(const QString& path, const QString& dataFolder);

// The file name of the path, shortened in the middle to maxChars with "…".
QString elidedFileName(const QString& path, int maxChars);

} // namespace qx::capture
