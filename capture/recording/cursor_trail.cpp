/*
 * Keeps the pointer's recent positions and turns them into a smooth fading line, coloured from a
 * picture. addTrailPoint maintains the ring, and trailVertices reads it without changing it,
 * giving each vertex a fade and a position from 0 at the oldest point to 1 at the newest.
 * trailPalette derives a few colours and samplePalette blends them for a position from 0 to 1. The
 * functions keep no state of their own, so point times and `now` must come from the same clock.
 */
#include "capture/recording/cursor_trail.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qx::capture::recording {

namespace {

constexpr std::int64_t trailLife = 5'000'000;
constexpr std::size_t ringSize = 256;

// Falls evenly from 1 for a new point to 0 at trailLife: an age of 1'250'000 gives 0.75. The clamp
// also covers a point stamped later than `now`.
double life(const TrailPoint& p, std::int64_t now)
{
    return std::clamp(1.0 - static_cast<double>(now - p.time) / trailLife, 0.0, 1.0);
}

// The sRGB curve to linear light; encoded() is its inverse. Luminance weights are valid only on
// linear values.
double linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double encoded(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

struct Colour {
    double r = 0, g = 0, b = 0;
    double luminance() const { return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b); }
};

QRgb packed(const Colour& c)
{
    const auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

} // namespace

void addTrailPoint(TrailRing& ring, double x, double y, std::int64_t time)
{
    while (!ring.empty() && time - ring.front().time >= trailLife)
        ring.pop_front();
    if (!ring.empty()) {
        const double dx = x - ring.back().x;
        const double dy = y - ring.back().y;
        // A move of less than half a unit adds nothing and does not renew the last point's time,
        // so the trail of a resting pointer still fades out.
        if (dx * dx + dy * dy < 0.25)
            return;
    }
    if (ring.size() == ringSize)
        ring.pop_front();
    ring.push_back({x, y, time});
}

std::vector<TrailVertex> trailVertices(const TrailRing& ring, std::int64_t now)
{
    auto first = ring.begin();
    // For whole ticks this is the same cut as in addTrailPoint. It is needed again because nothing
    // leaves the ring while no points are added.
    while (first != ring.end() && now - first->time > trailLife - 1)
        ++first;
    const std::vector<TrailPoint> p(first, ring.end());
    std::vector<TrailVertex> vertices;
    if (p.size() < 2)
        return vertices;
    const std::size_t m = p.size() - 1;
    const double md = static_cast<double>(m);
    const auto mid = [](const TrailPoint& a, const TrailPoint& b) {
        return TrailPoint{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
    };
    // Each point is the control point of a quadratic curve between the midpoints to its
    // neighbours; the first and last curves reach the end points themselves. Neighbouring curves
    // share an end and a direction there, so the line has no corners.
    for (std::size_t j = 0; j <= m; ++j) {
        const double jd = static_cast<double>(j);
        const TrailPoint s = j == 0 ? p[0] : mid(p[j - 1], p[j]);
        const TrailPoint e = j == m ? p[m] : mid(p[j], p[j + 1]);
        const TrailPoint& c = p[j];
        const double fs = j == 0 ? life(p[0], now) : (life(p[j - 1], now) + life(c, now)) / 2;
        const double fe = j == m ? life(p[m], now) : (life(c, now) + life(p[j + 1], now)) / 2;
        // Positions go by point number, not by distance. With m = 4, the curve of point 1 runs
        // from 0.125 to 0.375.
        const double as = j == 0 ? 0 : ((jd - 1) / md + jd / md) / 2;
        const double ae = j == m ? 1 : (jd / md + (jd + 1) / md) / 2;
        const double length = std::hypot(c.x - s.x, c.y - s.y) + std::hypot(e.x - c.x, e.y - c.y);
        // About one step per 4 units of length, from 1 to 8: a length of 10 gives 3.
        const int n = std::clamp(static_cast<int>(std::ceil(length * 0.25)), 1, 8);
        // Later curves skip k = 0, which is the end of the curve before.
        for (int k = j == 0 ? 0 : 1; k <= n; ++k) {
            const double t = static_cast<double>(k) / n;
            const double u = 1 - t;
            const TrailVertex v{u * u * s.x + 2 * u * t * c.x + t * t * e.x,
                u * u * s.y + 2 * u * t * c.y + t * t * e.y, static_cast<float>(fs + (fe - fs) * t),
                static_cast<float>(as + (ae - as) * t)};
            if (!vertices.empty()) {
                const double dx = v.x - vertices.back().x;
                const double dy = v.y - vertices.back().y;
                // Vertices closer than 0.01 are merged, so no segment has a length near zero.
                if (dx * dx + dy * dy < 0.0001)
                    continue;
            }
            vertices.push_back(v);
        }
    }
    if (vertices.size() < 2)
        vertices.clear();
    return vertices;
}

std::vector<QRgb> defaultTrailPalette()
{
    return {0xFFA9B1BDu, 0xFF858F9Du, 0xFF5D6777u};
}

std::vector<QRgb> trailPalette(const QImage& picture)
{
    if (picture.isNull())
        return defaultTrailPalette();
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    struct Bucket {
        Colour sum;
        std::int64_t count = 0;
        int index = 0;
    };
    std::array<Bucket, 12> buckets{};
    for (int i = 0; i < 12; ++i)
        buckets[static_cast<std::size_t>(i)].index = i;
    std::int64_t total = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha < 128)
                continue;
            // Counted before the grey and dark test, so the share required of a hue below is taken
            // from all sufficiently opaque pixels.
            ++total;
            const QRgb plain = qUnpremultiply(line[x]);
            const double r = qRed(plain) / 255.0, g = qGreen(plain) / 255.0, b = qBlue(plain) / 255.0;
            const double high = std::max({r, g, b});
            const double chroma = high - std::min({r, g, b});
            const double saturation = high > 0 ? chroma / high : 0;
            if (saturation <= 0.25 || high <= 0.2)
                continue;
            double hue = 0;
            // The hue is in sixths of the circle. Adding 6 before the remainder keeps reds that
            // lean to blue from going negative, and chroma cannot be 0 after the saturation test.
            if (high == r)
                hue = std::fmod((g - b) / chroma + 6, 6);
            else if (high == g)
                hue = (b - r) / chroma + 2;
            else
                hue = (r - g) / chroma + 4;
            // Twelve buckets of 30 degrees: pure green has hue 2 and lands in bucket 4.
            const int index = std::clamp(static_cast<int>(std::floor(hue / 6 * 12)), 0, 11);
            Bucket& bucket = buckets[static_cast<std::size_t>(index)];
            bucket.sum.r += r;
            bucket.sum.g += g;
            bucket.sum.b += b;
            ++bucket.count;
        }
    }
    std::vector<Bucket> kept;
    for (const Bucket& bucket : buckets) {
        // A hue needs at least 3 percent: 30 of 1000 counted pixels.
        if (bucket.count > 0 && bucket.count * 100 >= total * 3)
            kept.push_back(bucket);
    }
    if (kept.empty())
        return defaultTrailPalette();
    std::stable_sort(kept.begin(), kept.end(), [](const Bucket& a, const Bucket& b) { return a.count > b.count; });
    if (kept.size() > 4)
        kept.resize(4);
    std::vector<Colour> colours;
    for (const Bucket& bucket : kept) {
        const double n = static_cast<double>(bucket.count);
        colours.push_back({bucket.sum.r / n, bucket.sum.g / n, bucket.sum.b / n});
    }
    std::stable_sort(
        colours.begin(), colours.end(), [](const Colour& a, const Colour& b) { return a.luminance() > b.luminance(); });
    Colour& dark = colours.back();
    std::array<double, 3> c{linear(dark.r), linear(dark.g), linear(dark.b)};
    const double luminance = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    // Brings the darkest colour's luminance into 0.11..0.29. Mixing towards white in linear light
    // lands exactly on 0.11, as the weights sum to 1; scaling lands on 0.29, so 0.58 halves each
    // channel.
    for (double& channel : c) {
        if (luminance < 0.11)
            channel += (1 - channel) * (0.11 - luminance) / (1 - luminance);
        else if (luminance > 0.29)
            channel *= 0.29 / luminance;
    }
    dark = {encoded(c[0]), encoded(c[1]), encoded(c[2])};
    std::vector<QRgb> palette;
    for (const Colour& colour : colours)
        palette.push_back(packed(colour));
    return palette;
}

QRgb samplePalette(std::span<const QRgb> palette, double position)
{
    if (palette.empty())
        return 0xFF858F9Du;
    // With three colours, position 0.75 gives x = 1.5, halfway between the second and third. At
    // position 1, j is held at the last colour.
    const double x = std::clamp(position, 0.0, 1.0) * static_cast<double>(palette.size() - 1);
    const std::size_t last = palette.size() - 1;
    const std::size_t i = std::min(last, static_cast<std::size_t>(std::floor(x)));
    const std::size_t j = std::min(last, i + 1);
    const float f = static_cast<float>(x - static_cast<double>(i));
    const auto mix = [f](int a, int b) { return static_cast<int>(std::lroundf(static_cast<float>(a) + (b - a) * f)); };
    return qRgb(mix(qRed(palette[i]), qRed(palette[j])), mix(qGreen(palette[i]), qGreen(palette[j])),
        mix(qBlue(palette[i]), qBlue(palette[j])));
}

} // namespace qx::capture::recording
