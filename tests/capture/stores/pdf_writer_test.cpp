/*
 * Checks a PDF writer that stores a picture as compressed image objects, one per page, cutting
 * large pictures into tiles. The helpers take the finished file apart again: pagesOf() finds the
 * image objects and their streams, and rgbRowsOf() turns a stream back into RGB rows to compare
 * with the source. Exact text checks fix the object numbering and the cross-reference table, and
 * the external qpdf tool judges the file as a whole. Row conversion, number format and date format
 * are also tested directly.
 */
#include "capture/stores/pdf_writer.h"

#include "tests/capture/stores/scratch_folder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

using namespace qx::capture;
using qx::capture::testing::ScratchFolder;

namespace {

struct Page {
    int width = 0;
    int height = 0;
    QByteArray mediaBox;
    QByteArray content;
    QByteArray stream;
};

// Reads the run of digits right after the key and stops at the first other character. The key has
// to occur at or after from, because the position found is used as it is.
int intAfter(const QByteArray& text, const QByteArray& key, qsizetype from)
{
    const qsizetype at = text.indexOf(key, from) + key.size();
    qsizetype end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return text.mid(at, end - at).toInt();
}

// The image objects of a file this writer made, in page order.
std::vector<Page> pagesOf(const QByteArray& pdf)
{
    std::vector<Page> pages;
    // Latin-1 turns each byte into exactly one character, so match positions in the string are
    // also byte offsets in the file.
    const QRegularExpression image(QStringLiteral("(\\d+) 0 obj\\n<< /Type /XObject"));
    for (auto it = image.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const auto match = it.next();
        const qsizetype at = match.capturedStart();
        Page page;
        page.width = intAfter(pdf, "/Width ", at);
        page.height = intAfter(pdf, "/Height ", at);
        const qsizetype streamAt = pdf.indexOf("stream\n", at) + 7;
        // The length of the image stream is an object of its own, numbered one above the image:
        // image 4 has its length in object 5. Taking the length from there avoids searching
        // compressed bytes for an end mark.
        const int length = intAfter(pdf, QByteArray::number(match.captured(1).toInt() + 1) + " 0 obj\n", at);
        page.stream = pdf.mid(streamAt, length);
        const qsizetype contentAt = pdf.indexOf("stream\n", streamAt + length) + 7;
        page.content = pdf.mid(contentAt, pdf.indexOf("\nendstream", contentAt) - contentAt);
        const qsizetype box = pdf.indexOf("/MediaBox [", contentAt) + 11;
        page.mediaBox = pdf.mid(box, pdf.indexOf(']', box) - box);
        pages.push_back(page);
    }
    return pages;
}

// Inflates an image stream and undoes the "Up" filter, giving the RGB rows.
QByteArray rgbRowsOf(const Page& page)
{
    // Each filtered row is one byte longer than its pixels, because the filter type comes first.
    const qsizetype rowBytes = qsizetype(page.width) * 3;
    QByteArray filtered((rowBytes + 1) * page.height, 0);
    // Passed in as the room available and set by uncompress() to the number of bytes produced.
    uLongf size = uLongf(filtered.size());
    if (uncompress(reinterpret_cast<Bytef*>(filtered.data()), &size,
            reinterpret_cast<const Bytef*>(page.stream.constData()), uLong(page.stream.size()))
        != Z_OK)
        return {};
    QByteArray rows(rowBytes * page.height, 0);
    for (int y = 0; y < page.height; ++y) {
        // Filter type 2 is "Up", where each byte holds the difference from the byte above. Any
        // other type gives an empty result, which fails the comparison in the test.
        if (filtered[(rowBytes + 1) * y] != 2)
            return {};
        for (qsizetype j = 0; j < rowBytes; ++j) {
            // The first row has nothing above it and counts from 0. Sums wrap at 256: a difference
            // of 10 below a 250 gives 260, stored as 4.
            const auto above = y ? uchar(rows[rowBytes * (y - 1) + j]) : 0;
            rows[rowBytes * y + j] = char(uchar(filtered[(rowBytes + 1) * y + 1 + j]) + above);
        }
    }
    return rows;
}

// Needs qpdf on the search path; if it cannot be started, waitForFinished() returns false and the
// check fails.
bool qpdfAccepts(const QString& path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    return qpdf.waitForFinished(120000) && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PdfWriter, SmallPictureIsOnePageWithTheRowsIntact)
{
    ScratchFolder folder;
    QImage picture(100, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y) {
        // Red reaches 198 and green 245, so neither overflows, and blue is masked to a byte. Rows
        // and columns differ, so swapped or shifted ones would show.
        for (int x = 0; x < 100; ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 5, (x * y) & 255));
    }
    const QString path = folder.file("a.pdf");
    ASSERT_TRUE(writePdf(picture, path));
    const QByteArray pdf = read(path);
    // The length is given because the second line holds bytes above 127, which mark the file as
    // binary: 9 bytes for the first line and 6 for the second.
    EXPECT_TRUE(pdf.startsWith(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 15)));
    // Objects 1 to 3 belong to the document and each page adds four: image, length, content and
    // the page itself, which makes the first page object 7.
    EXPECT_TRUE(pdf.contains("2 0 obj\n<< /Type /Pages /Kids [7 0 R] /Count 1 >>\nendobj\n"));
    EXPECT_TRUE(pdf.contains("/Width 100 /Height 50 "));
    EXPECT_TRUE(pdf.contains("/Columns 100 >> /Length 5 0 R >>"));
    // A pixel is 0.75 points wide, so 100 by 50 pixels become 75 by 37.5. The length of 30 runs
    // from the first q to the last Q and leaves out the line break before endstream.
    EXPECT_TRUE(
        pdf.contains("6 0 obj\n<< /Length 30 >>\nstream\nq\n75 0 0 37.5 0 0 cm\n/Im0 Do\nQ\nendstream\nendobj\n"));
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 75 37.5]"));
    EXPECT_TRUE(pdf.contains("xref\n0 8\n0000000000 65535 f \n"));
    EXPECT_TRUE(pdf.contains("trailer\n<< /Size 8 /Root 1 0 R /Info 3 0 R >>\nstartxref\n"));
    EXPECT_TRUE(pdf.endsWith("\n%%EOF\n"));
    // Every xref entry points at its object's line.
    const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
    for (int object = 1; object < 8; ++object) {
        // The entry for object 1 starts 29 bytes in: 5 for "xref" and 4 for "0 8", each with its
        // line break, then 20 for the free entry of object 0. Every entry is 20 bytes long and
        // begins with a ten-digit offset.
        const qsizetype offset = pdf.mid(xref + 29 + 20 * (object - 1), 10).toLongLong();
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(object) + " 0 obj\n")) << object;
    }
    const std::vector<Page> pages = pagesOf(pdf);
    ASSERT_EQ(pages.size(), 1u);
    QByteArray expected;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x)
            expected.append(char(qRed(picture.pixel(x, y))))
                .append(char(qGreen(picture.pixel(x, y))))
                .append(char(qBlue(picture.pixel(x, y))));
    }
    EXPECT_TRUE(rgbRowsOf(pages[0]) == expected);
    EXPECT_TRUE(qpdfAccepts(path));
}

TEST(PdfWriter, LargePicturesAreCutIntoTilesRowByRow)
{
    ScratchFolder folder;
    // A tile is at most 16000 pixels on a side, and tiles run left to right, then down. 20000 by
    // 17000 leaves 4000 columns and 1000 rows over, so four pages result; 16001 by 1 leaves a
    // second tile one pixel wide.
    const struct {
        QSize size;
        std::vector<QSize> tiles;
    } cases[] = {
        {{20000, 17000}, {{16000, 16000}, {4000, 16000}, {16000, 1000}, {4000, 1000}}},
        {{16000, 2}, {{16000, 2}}},
        {{16001, 1}, {{16000, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        // One bit a pixel keeps the very large picture small in memory.
        QImage picture(c.size, QImage::Format_Mono);
        // Sets every pixel to index 1, which the colour table below makes black, so each RGB byte
        // read back must be 0.
        picture.fill(1);
        picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        const QString path = folder.file("big.pdf");
        ASSERT_TRUE(writePdf(picture, path));
        const QByteArray pdf = read(path);
        const std::vector<Page> pages = pagesOf(pdf);
        ASSERT_EQ(pages.size(), c.tiles.size());
        QByteArray kids;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(QSize(pages[i].width, pages[i].height), c.tiles[i]) << i;
            // With four objects per page the page objects are 7, 11, 15 and 19. The table size is
            // one more than the last number, so 20 for four pages.
            kids += (i ? " " : "") + QByteArray::number(4 * qint64(i) + 7) + " 0 R";
        }
        EXPECT_TRUE(pdf.contains("/Kids [" + kids + "] /Count " + QByteArray::number(qint64(pages.size()))));
        EXPECT_TRUE(pdf.contains("/Size " + QByteArray::number(4 * qint64(pages.size()) + 4) + " /Root"));
        EXPECT_EQ(pages[0].mediaBox.toStdString(),
            "0 0 " + pdfNumber(c.tiles[0].width() * 0.75).toStdString() + " "
                + pdfNumber(c.tiles[0].height() * 0.75).toStdString());
        // Only the last tile is unpacked; in the large case it is the corner piece of 4000 by 1000
        // pixels.
        EXPECT_TRUE(rgbRowsOf(pages.back()) == QByteArray(3 * pages.back().width * pages.back().height, 0));
        EXPECT_TRUE(qpdfAccepts(path)) << c.size.width();
    }
}

TEST(PdfWriter, RowColoursLieOnWhite)
{
    // The half-transparent case is black with alpha 128 over white, which leaves 255 - 128 = 127.
    // Full transparency gives pure white, and opaque colours pass through unchanged.
    const struct {
        QImage::Format format;
        QRgb pixel;
        std::vector<int> rgb;
    } cases[] = {
        {QImage::Format_ARGB32_Premultiplied, qRgba(0, 0, 0, 0), {255, 255, 255}},
        {QImage::Format_ARGB32, qRgba(0, 0, 0, 128), {127, 127, 127}},
        {QImage::Format_ARGB32, qRgba(255, 0, 100, 255), {255, 0, 100}},
        {QImage::Format_RGB32, qRgb(1, 2, 3), {1, 2, 3}},
        {QImage::Format_RGB888, qRgb(10, 20, 30), {10, 20, 30}},
    };
    for (const auto& c : cases) {
        QImage picture(3, 1, c.format);
        picture.fill(Qt::transparent);
        picture.setPixel(1, 0, c.pixel);
        std::uint8_t out[3] = {};
        pdfRgbRow(picture, 1, 0, 1, out);
        EXPECT_EQ(std::vector<int>(out, out + 3), c.rgb) << int(c.format);
    }
}

TEST(PdfWriter, NumbersAndDates)
{
    EXPECT_EQ(pdfNumber(1440.0), "1440");
    // Zeros at the end are left out, and so is the point when no decimals follow.
    EXPECT_EQ(pdfNumber(37.5), "37.5");
    EXPECT_EQ(pdfNumber(0.75), "0.75");
    EXPECT_EQ(pdfNumber(0.0), "0");
    const QDate day(2024, 3, 9);
    const QTime time(7, 5, 3);
    EXPECT_EQ(pdfDate(QDateTime(day, time, Qt::UTC)), "D:20240309070503Z");
    EXPECT_EQ(pdfDate(QDateTime(day, time, Qt::OffsetFromUTC, 8 * 3600)), "D:20240309070503+08'00'");
    // The offset is -19800 seconds. Sign, hours and minutes are written separately, so five and a
    // half hours west reads -05'30' and is not rounded to a full hour.
    EXPECT_EQ(pdfDate(QDateTime(day, time, Qt::OffsetFromUTC, -(5 * 3600 + 1800))), "D:20240309070503-05'30'");
}

TEST(PdfWriter, RefusesEmptyPicturesBeforeCreatingAFile)
{
    ScratchFolder folder;
    EXPECT_FALSE(writePdf(QImage(), folder.file("a.pdf")));
    // The picture is valid here but its folder does not exist; the write fails and does not create
    // the folder.
    EXPECT_FALSE(writePdf(QImage(4, 4, QImage::Format_RGB32), folder.file("missing/a.pdf")));
    EXPECT_TRUE(folder.entries().isEmpty());
}
