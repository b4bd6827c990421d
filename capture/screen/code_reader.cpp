/*
 * Lets ZXing search a grey copy of the picture for QR codes and returns the texts of the valid
 * results.
 */
#include "capture/screen/code_reader.h"

// Must precede the ZXing header: it makes text() return UTF-8, which fromStdString expects.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace qx::capture {

QStringList readQrTexts(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // The view only points into this copy, which must therefore live until the reading is done.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(
        grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid())
            texts.append(QString::fromStdString(result.text()));
    }
    return texts;
}

} // namespace qx::capture
