#include "capture/uikit/shadow_pictures.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qx::uikit {

namespace {

// How one direction of a picture is laid out: its length and border in pixels.
struct Span {
    int pixels = 1;
    int border = 0;
};

// The whole length when it is no longer than two borders and a middle;
// otherwise the two borders and a middle of one pixel.
Span spanOf(qreal length, int border, qreal dpr)
{
    const int full = std::max(1, int(std::lround(length * dpr)));
    if (full <= 2 * border + 1)
        return {full, full / 2};
    return {2 * border + 1, border};
}

qreal smoothStep(qreal edge, qreal x)
{
    if (edge <= 0)
        return x > 0 ? 1 : 0;
    const qreal t = std::clamp(x / edge, qreal(0), qreal(1));
    return t * t * (3 - 2 * t);
}

QRgb premultiplied(const QColor& color, qreal strength)
{
    const qreal a = std::clamp(color.alphaF() * strength, qreal(0), qreal(1));
    const auto channel = [a](float c) { return int(std::lround(c * a * 255)); };
    return qRgba(channel(color.redF()), channel(color.greenF()), channel(color.blueF()), int(std::lround(a * 255)));
}

// The glow's strength along one direction at each pixel's centre.
std::vector<qreal> glowProfile(const Span& span, qreal ramp, qreal dpr)
{
    std::vector<qreal> values(std::size_t(span.pixels));
    for (int i = 0; i < span.pixels; ++i)
        values[std::size_t(i)] = smoothStep(ramp, std::min(i + 0.5, span.pixels - i - 0.5) / dpr);
    return values;
}

// One direction of the graphical effects' blur of an item: the item's texture
// with a transparent border of `pad` device pixels before it and as many
// after, its length cut to whole logical pixels; blurred along that texture;
// then drawn over the output pixels whose centres fall on it.
struct BlurAxis {
    qreal pad = 0;
    int texels = 1;
    qreal origin = 0; // where the texture's drawing is moved, in device pixels
    int first = 0; // the first output pixel, counted from the item's origin
    int count = 0;
};

BlurAxis blurAxis(qreal length, qreal radius, qreal offset, qreal dpr)
{
    BlurAxis axis;
    axis.pad = radius * dpr;
    axis.texels = std::max(1, int(std::lround(std::trunc(length + 2 * radius) * dpr)));
    axis.origin = offset * dpr;
    const qreal start = axis.origin - axis.pad;
    axis.first = int(std::ceil(start - 0.5));
    axis.count = std::max(0, int(std::ceil(start + axis.texels - 0.5)) - axis.first);
    return axis;
}

float texel(const std::vector<float>& line, int at)
{
    return at >= 0 && at < int(line.size()) ? line[std::size_t(at)] : 0.0F;
}

float between(const std::vector<float>& line, qreal at)
{
    const int below = int(std::floor(at));
    const float part = float(at - below);
    return texel(line, below) * (1 - part) + texel(line, below + 1) * part;
}

// The blur along one line of texels: taps -taps..taps read `spacing` texels
// apart between texels, weighed by a Gaussian of `deviation` over the tap's
// number; then the line as drawn on the axis's output pixels.
std::vector<float> blurLine(const std::vector<float>& line, int taps, qreal spacing, qreal deviation, const BlurAxis& axis)
{
    std::vector<float> weights(std::size_t(2 * taps + 1));
    float sum = 0;
    for (int i = -taps; i <= taps; ++i)
        sum += weights[std::size_t(i + taps)] = float(std::exp(-(i * i) / (2 * deviation * deviation)));
    std::vector<float> blurred(line.size(), 0.0F);
    for (int k = 0; k < int(line.size()); ++k) {
        float value = 0;
        for (int i = -taps; i <= taps; ++i)
            value += weights[std::size_t(i + taps)] / sum * between(line, k + i * spacing);
        blurred[std::size_t(k)] = value;
    }
    std::vector<float> drawn(std::size_t(axis.count));
    for (int p = 0; p < axis.count; ++p) {
        const qreal at = std::clamp(axis.first + p - axis.origin + axis.pad, qreal(0), qreal(axis.texels - 1));
        drawn[std::size_t(p)] = between(blurred, at);
    }
    return drawn;
}

} // namespace

ShadowPicture boxGlowPicture(QSizeF size, qreal glowRadius, qreal cornerRadius, qreal spread, QColor color, qreal dpr)
{
    ShadowPicture picture;
    const qreal width = std::max<qreal>(0, size.width());
    const qreal height = std::max<qreal>(0, size.height());
    const qreal glow = std::max<qreal>(0, glowRadius);
    const qreal corner = std::clamp(cornerRadius, qreal(0), std::min(width, height) / 2 + glow);
    const qreal reach = glow + corner;
    const qreal inverse = 1 - std::clamp(spread, qreal(0), qreal(1));
    const qreal ramp = inverse * inverse * glow + 2 * corner;
    picture.area = QRectF(-reach, -reach, width + 2 * reach, height + 2 * reach);
    if (picture.area.isEmpty() || dpr <= 0 || !color.isValid())
        return picture;

    const int border = int(std::ceil(ramp * dpr)) + 1;
    const Span across = spanOf(picture.area.width(), border, dpr);
    const Span down = spanOf(picture.area.height(), border, dpr);
    const std::vector<qreal> columns = glowProfile(across, ramp, dpr);
    const std::vector<qreal> rows = glowProfile(down, ramp, dpr);
    const qreal low = std::clamp(spread, qreal(0), qreal(1)) / 2;
    const qreal high = 1 - low;
    picture.image = QImage(across.pixels, down.pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < down.pixels; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.image.scanLine(y));
        for (int x = 0; x < across.pixels; ++x) {
            const qreal alpha = columns[std::size_t(x)] * rows[std::size_t(y)];
            const qreal strength = high > low ? std::clamp((alpha - low) / (high - low), qreal(0), qreal(1))
                                              : qreal(alpha >= low ? 1 : 0);
            line[x] = premultiplied(color, strength * strength);
        }
    }
    picture.border = QMargins(across.border, down.border, across.border, down.border);
    return picture;
}

ShadowPicture boxShadowPicture(
    QSizeF size, qreal cornerRadius, qreal blurRadius, int samples, qreal offsetY, QColor color, qreal dpr)
{
    ShadowPicture picture;
    const qreal width = std::max<qreal>(0, size.width());
    const qreal height = std::max<qreal>(0, size.height());
    if (dpr <= 0 || !color.isValid() || width <= 0 || height <= 0)
        return picture;
    const qreal corner = std::clamp(cornerRadius, qreal(0), std::min(width, height) / 2);
    // The effects scale the radius and the taps by the ratio and take the
    // scaled radius as the texture's border in item units.
    const qreal radius = std::max<qreal>(0, blurRadius * dpr);
    const int taps = std::max(0, int(samples * dpr) / 2);
    const qreal spacing = taps > 0 ? radius / taps : 0;
    const qreal deviation = std::max(0.00001, (radius + 1) / 3.3333);
    const qreal offset = std::round(offsetY);

    // A long side is made shorter by whole logical pixels, so that its cut
    // stays as it is; its middle pixel then stands for the rest.
    const qreal shortest = 2 * corner + 8 * radius + 8;
    const qreal cutX = std::max<qreal>(0, std::floor(width - shortest));
    const qreal cutY = std::max<qreal>(0, std::floor(height - shortest));
    const BlurAxis fullX = blurAxis(width, radius, 0, dpr);
    const BlurAxis fullY = blurAxis(height, radius, offset, dpr);
    const BlurAxis x = blurAxis(width - cutX, radius, 0, dpr);
    const BlurAxis y = blurAxis(height - cutY, radius, offset, dpr);
    if (x.count <= 0 || y.count <= 0)
        return picture;

    QImage coverage(x.texels, y.texels, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // Down the texture the effects keep the shape in the middle: the
        // border lost to the cut is taken from both ends.
        const qreal shapeHeight = (height - cutY) * dpr;
        painter.drawRoundedRect(QRectF(x.pad, std::max<qreal>(0, (y.texels - shapeHeight) / 2),
                                    (width - cutX) * dpr, shapeHeight),
            corner * dpr, corner * dpr);
    }
    std::vector<std::vector<float>> rows(std::size_t(y.texels));
    for (int row = 0; row < y.texels; ++row) {
        const uchar* line = coverage.constScanLine(row);
        std::vector<float> values(std::size_t(x.texels));
        for (int k = 0; k < x.texels; ++k)
            values[std::size_t(k)] = line[k] / 255.0F;
        rows[std::size_t(row)] = blurLine(values, taps, spacing, deviation, x);
    }
    picture.image = QImage(x.count, y.count, QImage::Format_ARGB32_Premultiplied);
    for (int column = 0; column < x.count; ++column) {
        std::vector<float> values(std::size_t(y.texels));
        for (int row = 0; row < y.texels; ++row)
            values[std::size_t(row)] = rows[std::size_t(row)][std::size_t(column)];
        const std::vector<float> drawn = blurLine(values, taps, spacing, deviation, y);
        for (int row = 0; row < y.count; ++row)
            reinterpret_cast<QRgb*>(picture.image.scanLine(row))[column] = premultiplied(color, drawn[std::size_t(row)]);
    }
    // The middle pixel of a shortened side is the one at the item's centre.
    const auto borders = [dpr](const BlurAxis& axis, qreal length, bool cut) {
        if (!cut)
            return std::pair{axis.count / 2, axis.count - axis.count / 2};
        const int middle = int(std::floor(length * dpr / 2)) - axis.first;
        return std::pair{middle, axis.count - middle - 1};
    };
    const auto [left, right] = borders(x, width - cutX, cutX > 0);
    const auto [top, bottom] = borders(y, height - cutY, cutY > 0);
    picture.border = QMargins(left, top, right, bottom);
    picture.area = QRectF(fullX.first / dpr, fullY.first / dpr, fullX.count / dpr, fullY.count / dpr);
    return picture;
}

} // namespace qx::uikit
