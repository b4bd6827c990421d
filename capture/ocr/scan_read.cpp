/*
 * Reads the text lines of a picture enlarged for recognition, then maps each line's corners back
 * to the picture's own pixels with the factor kept in the result.
 */
#include "capture/ocr/scan_read.h"

#include "capture/ocr/read_front_ends.h"
#include "capture/util/capture_util.h"

namespace qx::capture::ocr {

namespace {

constexpr int targetWidth = 2000;

} // namespace

RedactLine redactLine(const Line& line, double factor)
{
    RedactLine out{line.corners, line.text, line.positions};
    // With a factor of 2, a corner at (200, 80) in the enlarged picture comes back as (100, 40).
    for (QPointF& p : out.corners)
        p /= factor;
    return out;
}

QImage ownSizeOf(const QImage& read, const QImage& picture)
{
    return read.size() == picture.size() ? QImage() : picture;
}

ScanRead readScan(Engine* engine, const QImage& picture, double scale)
{
    ScanRead scan;
    scan.factor = upscaleFor(picture.size(), scale, targetWidth);
    const QImage read = enlargedWithinCap(picture, scan.factor);
    QList<Line> lines;
    if (!engine || !readForScan(*engine, read, lines, scan.error, ownSizeOf(read, picture)))
        return scan;
    for (const Line& line : lines)
        scan.lines.append(redactLine(line, scan.factor));
    return scan;
}

} // namespace qx::capture::ocr
