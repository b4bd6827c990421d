/*
 * Draws a repeatable page of pseudo-random ink and cuts views and reference pictures from it. The
 * constructor paints the page and both bars once; frame() and expected() only copy from them, so
 * the two agree pixel for pixel. All variation comes from pixelHash(), so the same row count gives
 * the same page.
 */
#include "tests/capture/longcapture/synthetic_page.h"

#include <QPainter>

#include <cstdint>

// Each step can be undone, so different inputs never give the same result; 0 stays 0.
std::uint32_t pixelHash(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

namespace {

QImage bar(int rows, QRgb background, std::uint32_t seed)
{
    QImage image(SyntheticPage::width, rows, QImage::Format_RGB32);
    image.fill(background);
    for (int y = 4; y < rows - 4; ++y) {
        for (int x = 8; x < SyntheticPage::width - 8; ++x) {
            // Blocks of 6×3 pixels share one hash, and about a third of them turn light.
            if (pixelHash(seed + std::uint32_t(x / 6) * 131 + std::uint32_t(y / 3) * 977) % 3 == 0)
                image.setPixel(x, y, qRgb(240, 240, 240));
        }
    }
    return image;
}

} // namespace

SyntheticPage::SyntheticPage(int pageRows)
    : m_page(width, pageRows, QImage::Format_RGB32)
    , m_header(bar(header, qRgb(30, 60, 140), 7))
    , m_footer(bar(footer, qRgb(60, 60, 60), 11))
{
    m_page.fill(qRgb(255, 255, 255));
    const int lineHeight = 18;
    for (int line = 0; line * lineHeight < pageRows; ++line) {
        const int y0 = line * lineHeight + 3;
        if (line % 23 == 11) {
            // A picture: a smooth gradient with a few marks.
            for (int y = y0; y < std::min(y0 + 4 * lineHeight, pageRows); ++y) {
                for (int x = 40; x < 280; ++x) {
                    const bool mark = pixelHash(std::uint32_t(x / 4) * 31 + std::uint32_t(y / 4) * 7919) % 11 == 0;
                    m_page.setPixel(x, y, mark ? qRgb(200, 30, 30) : qRgb(x % 256, (y * 3) % 256, 128));
                }
            }
            line += 3;
            continue;
        }
        int x = 6 + int(pixelHash(std::uint32_t(line)) % 20);
        for (int word = 0; x < width - 10; ++word) {
            // A line holds far fewer than 64 words, so no two words share a seed.
            const std::uint32_t seed = pixelHash(std::uint32_t(line * 64 + word));
            const int w = 12 + int(seed % 40);
            const int ink = 40 + int((seed >> 8) % 120);
            const int density = 2 + int((seed >> 16) % 4);
            for (int y = y0; y < std::min(y0 + 12, pageRows); ++y) {
                for (int xx = x; xx < std::min(x + w, width - 4); ++xx) {
                    // Hashing the page position makes neighbouring rows differ; density 2 to 5
                    // inks about every second to fifth pixel.
                    if (pixelHash(std::uint32_t(xx) * 7349 + std::uint32_t(y) * 1299721) % std::uint32_t(density) == 0)
                        m_page.setPixel(xx, y, qRgb(ink, ink, ink + 20));
                }
            }
            x += w + 6 + int((seed >> 24) % 10);
        }
    }
}

// The offset must leave 190 page rows below it, as the image is not filled beforehand.
QImage SyntheticPage::frame(int offset) const
{
    QImage image(width, viewHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.drawImage(0, 0, m_header);
    painter.drawImage(QPoint(0, header), m_page, QRect(0, offset, width, contentRows));
    painter.drawImage(0, viewHeight - footer, m_footer);
    return image;
}

QImage SyntheticPage::expected(int from, int to) const
{
    // The last view adds its full height: from 0 to 1200 gives 1390 page rows. Needs from <= to.
    const int pageRows = to + contentRows - from;
    QImage image(width, header + pageRows + footer, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.drawImage(0, 0, m_header);
    painter.drawImage(QPoint(0, header), m_page, QRect(0, from, width, pageRows));
    painter.drawImage(0, header + pageRows, m_footer);
    return image;
}
