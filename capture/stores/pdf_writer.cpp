/*
 * Writes the PDF in one forward pass: object numbers are fixed beforehand, each object's file
 * offset is noted as it begins, and the cross-reference table at the end is built from those
 * offsets. tilesOf cuts the picture, and TileDeflater sends compressed rows straight into the same
 * QFile that PdfFile writes to, so both advance one file position and must be used strictly in
 * turn. A stream's length is known only once it is written, so it goes into an object of its own
 * behind the stream. A failed write ends the work with false and leaves the partial file to the
 * caller.
 */
#include "capture/stores/pdf_writer.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace qx::capture {

namespace {

struct Tile {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Goes from the top left, row by row; the last column and row get what remains, so a picture 20000
// x 100 gives tiles 16000 and 4000 wide, both 100 high.
std::vector<Tile> tilesOf(const QImage& picture)
{
    std::vector<Tile> tiles;
    for (int y = 0; y < picture.height(); y += pdfTileSide) {
        for (int x = 0; x < picture.width(); x += pdfTileSide)
            tiles.push_back(
                {x, y, std::min(pdfTileSide, picture.width() - x), std::min(pdfTileSide, picture.height() - y)});
    }
    return tiles;
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// Premultiplied colours already carry their alpha, so laying them on white only adds 255 - alpha:
// red 64 at alpha 128 gives 64 + 127 = 191. The cap at 255 keeps a pixel whose colour exceeds its
// alpha from wrapping round.
void premultipliedToRgb(const QRgb* pixels, int count, std::uint8_t* out)
{
    for (int i = 0; i < count; ++i) {
        const QRgb p = pixels[i];
        const int lift = 255 - qAlpha(p);
        out[3 * i] = std::uint8_t(std::min(255, qRed(p) + lift));
        out[3 * i + 1] = std::uint8_t(std::min(255, qGreen(p) + lift));
        out[3 * i + 2] = std::uint8_t(std::min(255, qBlue(p) + lift));
    }
}

// Deflates one tile's rows into the file, counting the compressed bytes.
class TileDeflater {
public:
    explicit TileDeflater(QFile& file)
        : file_(file)
    {
        // Remembers whether zlib holds a state, because the destructor may end only a stream that
        // was begun.
        ok_ = deflateInit(&stream_, 6) == Z_OK;
    }
    ~TileDeflater()
    {
        if (ok_)
            deflateEnd(&stream_);
    }
    TileDeflater(const TileDeflater&) = delete;
    TileDeflater& operator=(const TileDeflater&) = delete;

    bool started() const { return ok_; }
    qint64 written() const { return written_; }

    bool feed(const std::uint8_t* bytes, std::size_t size) { return run(bytes, size, Z_NO_FLUSH); }
    bool finish() { return run(nullptr, 0, Z_FINISH); }

private:
    // Returns true once the input is used up and its available output is in the file, or, when
    // finishing, once the stream's end is written. After false the stream is broken off and must
    // not be fed again.
    bool run(const std::uint8_t* bytes, std::size_t size, int flush)
    {
        // zlib declares its input pointer without const but only reads through it.
        stream_.next_in = const_cast<Bytef*>(bytes);
        stream_.avail_in = uInt(size);
        for (;;) {
            stream_.next_out = output_;
            stream_.avail_out = sizeof output_;
            const int status = deflate(&stream_, flush);
            // Z_BUF_ERROR is not fatal by itself: it means no progress was possible, as after a
            // round that filled the output buffer exactly and left nothing behind. The checks
            // below tell that from a real stall.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return false;
            const qint64 produced = qint64(sizeof output_ - stream_.avail_out);
            if (produced > 0) {
                if (file_.write(reinterpret_cast<const char*>(output_), produced) != produced)
                    return false;
                written_ += produced;
            }
            // Finishing may take several rounds, each with an empty output buffer, until zlib
            // reports the end of the stream.
            if (flush == Z_FINISH) {
                if (status == Z_STREAM_END)
                    return true;
                if (status == Z_BUF_ERROR && produced == 0)
                    return false;
                continue;
            }
            // Used-up input is not enough: a full output buffer can mean that more output is
            // waiting, so only spare room ends the loop.
            if (stream_.avail_in == 0 && stream_.avail_out != 0)
                return true;
            if (status == Z_BUF_ERROR && produced == 0)
                return false;
        }
    }

    QFile& file_;
    z_stream stream_{};
    bool ok_ = false;
    qint64 written_ = 0;
    std::uint8_t output_[65536];
};

class PdfFile {
public:
    explicit PdfFile(QFile& file)
        : file_(file)
    {
    }

    bool write(const QByteArray& bytes) { return file_.write(bytes) == bytes.size(); }
    // The vector is indexed by object number. Call this directly before the object's first byte is
    // written, or the table will point to the wrong place.
    void mark(std::vector<qint64>& offsets, int object) { offsets[std::size_t(object)] = file_.pos(); }
    qint64 pos() const { return file_.pos(); }

private:
    QFile& file_;
};

// Each row is stored as the filter byte and its difference from the row above, modulo 256: 4 below
// 250 is stored as 10. The length is set only on success.
bool writeTileImage(QFile& file, const QImage& picture, const Tile& tile, qint64* compressed)
{
    const std::size_t rowBytes = std::size_t(tile.width) * 3;
    // The row above the first one counts as zeros, so each tile starts afresh and decodes on its
    // own.
    std::vector<std::uint8_t> previous(rowBytes, 0);
    std::vector<std::uint8_t> current(rowBytes);
    std::vector<std::uint8_t> filtered(rowBytes + 1);
    filtered[0] = 2; // PNG "Up"
    TileDeflater deflater(file);
    if (!deflater.started())
        return false;
    for (int row = 0; row < tile.height; ++row) {
        pdfRgbRow(picture, tile.x, tile.y + row, tile.width, current.data());
        for (std::size_t j = 0; j < rowBytes; ++j)
            filtered[j + 1] = std::uint8_t(current[j] - previous[j]);
        // The finished row becomes the reference for the next; the other buffer is overwritten by
        // the next pdfRgbRow.
        current.swap(previous);
        if (!deflater.feed(filtered.data(), filtered.size()))
            return false;
    }
    if (!deflater.finish())
        return false;
    *compressed = deflater.written();
    return true;
}

} // namespace

void pdfRgbRow(const QImage& picture, int x, int y, int count, std::uint8_t* out)
{
    if (count <= 0)
        return;
    const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(y)) + x;
    switch (picture.format()) {
    case QImage::Format_RGB32:
        for (int i = 0; i < count; ++i) {
            out[3 * i] = std::uint8_t(qRed(pixels[i]));
            out[3 * i + 1] = std::uint8_t(qGreen(pixels[i]));
            out[3 * i + 2] = std::uint8_t(qBlue(pixels[i]));
        }
        return;
    case QImage::Format_ARGB32_Premultiplied:
        premultipliedToRgb(pixels, count, out);
        return;
    case QImage::Format_ARGB32:
        for (int i = 0; i < count; ++i) {
            const int a = qAlpha(pixels[i]);
            // Straight alpha over white, with 127 added to round: colour 100 at alpha 128 gives
            // (12800 + 32385 + 127) / 255 = 177. Alpha 255 returns the colour, alpha 0 returns
            // white.
            const auto over = [a](int c) { return std::uint8_t((a * c + 255 * (255 - a) + 127) / 255); };
            out[3 * i] = over(qRed(pixels[i]));
            out[3 * i + 1] = over(qGreen(pixels[i]));
            out[3 * i + 2] = over(qBlue(pixels[i]));
        }
        return;
    default:
        break;
    }
    // Other formats are converted one row segment at a time, which avoids a second full-size
    // picture in memory.
    const QImage segment = picture.copy(x, y, count, 1).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (segment.isNull()) {
        // With no way to report a failed conversion, the segment comes out white.
        std::fill(out, out + 3 * std::size_t(count), std::uint8_t(255));
        return;
    }
    premultipliedToRgb(reinterpret_cast<const QRgb*>(segment.constScanLine(0)), count, out);
}

QByteArray pdfNumber(double value)
{
    // Two fixed decimals ensure there is a point, so the stripping stops there and spares whole
    // zeros: 100.00 becomes 100, 12.50 becomes 12.5.
    QByteArray text = QByteArray::number(value, 'f', 2);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

QByteArray pdfDate(const QDateTime& time)
{
    QByteArray text = "D:" + time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    const int offset = time.offsetFromUtc();
    if (offset == 0)
        return text + 'Z';
    // The sign is written separately, so the split works on the absolute value: 19800 seconds are
    // 330 minutes, written +05'30'.
    const int minutes = std::abs(offset) / 60;
    text += offset > 0 ? '+' : '-';
    text += QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'';
    text += QByteArray::number(minutes % 60).rightJustified(2, '0') + '\'';
    return text;
}

bool writePdf(const QImage& picture, const QString& path)
{
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const std::vector<Tile> tiles = tilesOf(picture);
    // Entry 0, three fixed objects and four per tile: two tiles give 12 entries, for objects 0 to
    // 11.
    const int size = 4 * int(tiles.size()) + 4;
    std::vector<qint64> offsets(std::size_t(size), 0);
    PdfFile out(file);

    QByteArray kids;
    // A tile's page is the last of its four objects, hence 7, 11, 15 and so on; the page tree can
    // name them before they exist.
    for (std::size_t i = 0; i < tiles.size(); ++i)
        kids += (i ? " " : "") + number(4 * qint64(i) + 7) + " 0 R";
    // The four bytes above 127 mark the file as binary for tools that would treat it as text.
    if (!out.write(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 15)))
        return false;
    out.mark(offsets, 1);
    if (!out.write("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"))
        return false;
    out.mark(offsets, 2);
    if (!out.write(
            "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + number(qint64(tiles.size())) + " >>\nendobj\n"))
        return false;
    out.mark(offsets, 3);
    if (!out.write("3 0 obj\n<< /Creator (Quillet) /Producer (Quillet) /CreationDate ("
            + pdfDate(QDateTime::currentDateTime()) + ") >>\nendobj\n"))
        return false;

    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const Tile& tile = tiles[i];
        // The tile's objects are the image at k, its length at k + 1, the page content at k + 2
        // and the page at k + 3.
        const int k = 4 + 4 * int(i);
        const QByteArray w = number(tile.width);
        out.mark(offsets, k);
        if (!out.write(number(k) + " 0 obj\n<< /Type /XObject /Subtype /Image /Width " + w + " /Height "
                + number(tile.height)
                + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 12 "
                  "/Colors 3 /BitsPerComponent 8 /Columns "
                + w + " >> /Length " + number(k + 1) + " 0 R >>\nstream\n"))
            return false;
        qint64 compressed = 0;
        // The line break before "endstream" is not part of the compressed length.
        if (!writeTileImage(file, picture, tile, &compressed) || !out.write("\nendstream\nendobj\n"))
            return false;
        out.mark(offsets, k + 1);
        if (!out.write(number(k + 1) + " 0 obj\n" + number(compressed) + "\nendobj\n"))
            return false;
        // 72 points against 96 pixels per inch make 0.75: a full tile of 16000 pixels is 12000
        // points long.
        const QByteArray pageWidth = pdfNumber(tile.width * 0.75);
        const QByteArray pageHeight = pdfNumber(tile.height * 0.75);
        // An image fills the unit square, so the matrix stretches it to the page size.
        const QByteArray content = "q\n" + pageWidth + " 0 0 " + pageHeight + " 0 0 cm\n/Im0 Do\nQ";
        out.mark(offsets, k + 2);
        if (!out.write(number(k + 2) + " 0 obj\n<< /Length " + number(content.size()) + " >>\nstream\n" + content
                + "\nendstream\nendobj\n"))
            return false;
        out.mark(offsets, k + 3);
        if (!out.write(number(k + 3) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pageWidth + ' '
                + pageHeight + "] /Resources << /ProcSet [/PDF /ImageC] /XObject << /Im0 " + number(k)
                + " 0 R >> >> /Contents " + number(k + 2) + " 0 R >>\nendobj\n"))
            return false;
    }

    const qint64 xref = out.pos();
    QByteArray table = "xref\n0 " + number(size) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, the space before the line break included, because
    // readers find entries by multiplying.
    for (int object = 1; object < size; ++object)
        table += number(offsets[std::size_t(object)]).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<< /Size " + number(size) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + number(xref)
        + "\n%%EOF\n";
    // Flushing brings out errors of buffered writes while they can still be returned.
    if (!out.write(table) || !file.flush())
        return false;
    file.close();
    return file.error() == QFileDevice::NoError;
}

} // namespace qx::capture
