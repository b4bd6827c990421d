/*
 * Turns a picture into grey pixels and has ZXing look for QR and Micro QR codes in them. A first
 * pass reads the picture at its own size; only a hard read that found nothing goes on to enlarged
 * copies, and it stops at the first size that yields a code. At each size an inverted copy is
 * tried when the plain one gives nothing. Rectangles come back in the original picture's pixels.
 */
#include "capture/ocr/code_decoding.h"

// Has to precede the ZXing header: it makes text() return UTF-8 in a std::string, which
// fromStdString expects.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qx::capture {

namespace {

constexpr int widestSide = 65535;
constexpr qint64 mostEnlargedPixels = 12'000'000;
constexpr int mostSymbols = 8;

void readGrey(const QImage& grey, int factor, const ZXing::DecodeHints& hints, QList<CodeMark>& found)
{
    // The row stride is passed because QImage pads its lines to four bytes, so it can exceed the
    // width.
    const ZXing::ImageView view(
        grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const QString text = QString::fromStdString(result.text());
        if (text.isEmpty()
            || std::any_of(found.cbegin(), found.cend(), [&](const CodeMark& mark) { return mark.text == text; }))
            continue;
        const ZXing::Position& corners = result.position();
        int left = corners[0].x, top = corners[0].y, right = left, bottom = top;
        for (int i = 1; i < 4; ++i) {
            left = std::min(left, corners[i].x);
            top = std::min(top, corners[i].y);
            right = std::max(right, corners[i].x);
            bottom = std::max(bottom, corners[i].y);
        }
        // Divides by the enlargement to get back to original pixels: at factor 3 a corner at x 301
        // becomes 100.
        found.append({text, QRect(QPoint(left / factor, top / factor), QPoint(right / factor, bottom / factor))});
    }
}

QList<CodeMark> readAt(const QImage& grey, int factor, bool hard)
{
    if (grey.width() > widestSide || grey.height() > widestSide)
        return {};
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::MicroQRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(hard);
    hints.setMaxNumberOfSymbols(mostSymbols);
    QList<CodeMark> found;
    try {
        readGrey(grey, factor, hints, found);
        // Light codes on a dark ground: this reader has no inverted pass of its own.
        if (found.isEmpty()) {
            QImage inverted = grey;
            inverted.invertPixels();
            readGrey(inverted, factor, hints, found);
        }
    } catch (const std::exception&) {
        return {};
    }
    return found;
}

} // namespace

QList<CodeMark> decodeCodes(const QImage& picture, bool hard)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QList<CodeMark> found = readAt(grey, 1, hard);
    if (!hard || !found.isEmpty())
        return found;
    for (int factor = 2; factor <= 3; ++factor) {
        const qint64 width = std::llround(double(grey.width()) * factor);
        const qint64 height = std::llround(double(grey.height()) * factor);
        // 1920x1080 doubled is 8,294,400 pixels and passes; tripled it is 18,662,400 and ends the
        // loop, with found still empty.
        if (width * height > mostEnlargedPixels || width > widestSide || height > widestSide)
            break;
        found = readAt(
            grey.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), factor, hard);
        if (!found.isEmpty())
            break;
    }
    return found;
}

} // namespace qx::capture
