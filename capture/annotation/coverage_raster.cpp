#include "capture/annotation/coverage_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qx::capture::annot {

namespace {

// Signed areas per cell of a row-major grid `stride` wide (two columns more
// than the picture, for what lies on and beyond its right edge): a row's
// running sum is the winding of the polygons over each pixel.
class Accumulator {
public:
    Accumulator(int width, int height)
        : width(width)
        , height(height)
        , stride(width + 2)
        , cells(size_t(stride) * size_t(height), 0.0)
    {
    }

    void edge(QPointF a, QPointF b)
    {
        if (a.y() == b.y())
            return;
        // The parts left of the picture count as edges on its left side, the
        // parts right of it as edges on its right side: both reach the rows
        // they cross, so the cover they give the pixels stays the same.
        double cuts[2];
        int count = 0;
        for (const double x : {0.0, double(width)}) {
            if ((a.x() - x) * (b.x() - x) < 0)
                cuts[count++] = (x - a.x()) / (b.x() - a.x());
        }
        if (count == 2 && cuts[0] > cuts[1])
            std::swap(cuts[0], cuts[1]);
        QPointF from = a;
        for (int i = 0; i <= count; ++i) {
            const QPointF to = i < count ? a + (b - a) * cuts[i] : b;
            line(clampX(from), clampX(to));
            from = to;
        }
    }

    QImage mask(Qt::FillRule rule) const
    {
        QImage image(width, height, QImage::Format_Alpha8);
        if (image.isNull())
            return image;
        for (int y = 0; y < height; ++y) {
            const double* row = &cells[size_t(y) * size_t(stride)];
            uchar* out = image.scanLine(y);
            double sum = 0;
            for (int x = 0; x < width; ++x) {
                sum += row[x];
                double v = std::abs(sum);
                if (rule == Qt::OddEvenFill) {
                    v = std::fmod(v, 2.0);
                    if (v > 1)
                        v = 2 - v;
                } else if (v > 1) {
                    v = 1;
                }
                out[x] = uchar(v * 255 + 0.5);
            }
        }
        return image;
    }

private:
    QPointF clampX(const QPointF& p) const { return QPointF(std::clamp(p.x(), 0.0, double(width)), p.y()); }

    // One edge with both ends inside the columns: each row it crosses gets
    // its height there, split between the cells it passes by area.
    void line(QPointF a, QPointF b)
    {
        if (a.y() == b.y())
            return;
        double dir = 1;
        if (a.y() > b.y()) {
            std::swap(a, b);
            dir = -1;
        }
        if (b.y() <= 0 || a.y() >= height)
            return;
        const double dxdy = (b.x() - a.x()) / (b.y() - a.y());
        double x = a.x();
        if (a.y() < 0)
            x -= a.y() * dxdy;
        const int firstRow = std::max(0, int(std::floor(a.y())));
        const int lastRow = std::min(height, int(std::ceil(b.y())));
        for (int y = firstRow; y < lastRow; ++y) {
            double* row = &cells[size_t(y) * size_t(stride)];
            const double dy = std::min(double(y + 1), b.y()) - std::max(double(y), a.y());
            const double next = x + dxdy * dy;
            const double d = dy * dir;
            const double x0 = std::min(x, next), x1 = std::max(x, next);
            const double x0floor = std::floor(x0);
            const int x0i = int(x0floor);
            const int x1i = int(std::ceil(x1));
            if (x1i <= x0i + 1) {
                const double mid = 0.5 * (x + next) - x0floor;
                row[x0i] += d - d * mid;
                row[x0i + 1] += d * mid;
            } else {
                const double s = 1 / (x1 - x0);
                const double x0f = x0 - x0floor;
                const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
                const double x1f = x1 - x1i + 1;
                const double am = 0.5 * s * x1f * x1f;
                row[x0i] += d * a0;
                if (x1i == x0i + 2) {
                    row[x0i + 1] += d * (1 - a0 - am);
                } else {
                    const double a1 = s * (1.5 - x0f);
                    row[x0i + 1] += d * (a1 - a0);
                    for (int xi = x0i + 2; xi < x1i - 1; ++xi)
                        row[xi] += d * s;
                    const double a2 = a1 + (x1i - x0i - 3) * s;
                    row[x1i - 1] += d * (1 - a2 - am);
                }
                row[x1i] += d * am;
            }
            x = next;
        }
    }

    int width;
    int height;
    int stride;
    std::vector<double> cells;
};

} // namespace

QImage coverageMask(const QList<QPolygonF>& polygons, const QPointF& offset, Qt::FillRule rule, QSize size)
{
    if (size.isEmpty())
        return {};
    Accumulator accumulator(size.width(), size.height());
    for (const QPolygonF& polygon : polygons) {
        const qsizetype n = polygon.size();
        for (qsizetype i = 0; i < n; ++i)
            accumulator.edge(polygon[i] + offset, polygon[(i + 1) % n] + offset);
    }
    return accumulator.mask(rule);
}

StrokeMask::StrokeMask(QSize size, const QPointF& origin, double radius)
    : size_(size)
    , origin_(origin)
    , radius_(radius)
    , cover_(size_t(std::max(0, size.width())) * size_t(std::max(0, size.height())), 0)
    , full_(size_t(std::max(0, size.height())), {0, -1})
{
}

namespace {

// A segment's rows: the x range of the points of a row's centre line within
// a distance of it. The set is convex, so it is the union of the two end
// discs and the band between them; the band is where two slabs meet, each
// between two parallel lines, so its ends move along lines from row to row.
class SegmentRows {
public:
    SegmentRows(const QPointF& a, const QPointF& b, double reach)
        : a_(a)
        , b_(b)
        , reach_(reach)
    {
        const QPointF d = b - a;
        length_ = std::sqrt(QPointF::dotProduct(d, d));
        if (length_ > 0) {
            u_ = d / length_;
            const QPointF n(-u_.y(), u_.x());
            // Within reach of the line: -reach <= n.(q - a) <= reach; beside
            // the segment: 0 <= u.(q - a) <= length.
            slabs_[0] = Slab(n, a, -reach, reach);
            slabs_[1] = Slab(u_, a, 0, length_);
        }
    }

    // Empty (from > to) when no point of the row is that near.
    std::pair<double, double> range(double cy) const
    {
        double from = std::numeric_limits<double>::infinity(), to = -from;
        for (const QPointF& end : {a_, b_}) {
            const double dy = cy - end.y();
            if (std::abs(dy) <= reach_) {
                const double half = std::sqrt(reach_ * reach_ - dy * dy);
                from = std::min(from, end.x() - half);
                to = std::max(to, end.x() + half);
            }
        }
        if (length_ > 0) {
            double low = -std::numeric_limits<double>::infinity(), high = -low;
            if (slabs_[0].narrow(cy, low, high) && slabs_[1].narrow(cy, low, high) && low <= high) {
                from = std::min(from, low);
                to = std::max(to, high);
            }
        }
        return {from, to};
    }

    double distance(const QPointF& p) const
    {
        const QPointF ap = p - a_;
        const double t = std::clamp(QPointF::dotProduct(ap, u_), 0.0, length_);
        const QPointF q = ap - u_ * t;
        return std::sqrt(QPointF::dotProduct(q, q));
    }

private:
    // The points q with lo <= v.(q - a) <= hi, row by row.
    struct Slab {
        Slab() = default;
        Slab(const QPointF& v, const QPointF& a, double lo, double hi)
        {
            if (std::abs(v.x()) < 1e-12) {
                // Parallel to the rows: each row is wholly in or out.
                flat = true;
                rowLow = v.y() != 0 ? std::min(lo, hi) / v.y() + a.y() : -std::numeric_limits<double>::infinity();
                rowHigh = v.y() != 0 ? std::max(lo, hi) / v.y() + a.y() : std::numeric_limits<double>::infinity();
                if (v.y() < 0)
                    std::swap(rowLow, rowHigh);
                inside = v.y() != 0 || (lo <= 0 && 0 <= hi);
                return;
            }
            slope = v.y() / v.x();
            const double x1 = lo / v.x() + a.x() + slope * a.y(), x2 = hi / v.x() + a.x() + slope * a.y();
            first = std::min(x1, x2);
            second = std::max(x1, x2);
        }

        // Narrows [low, high] to the slab on the row; false when the row
        // misses it.
        bool narrow(double cy, double& low, double& high) const
        {
            if (flat)
                return inside && cy >= rowLow && cy <= rowHigh;
            low = std::max(low, first - slope * cy);
            high = std::min(high, second - slope * cy);
            return true;
        }

        bool flat = false;
        bool inside = true;
        double rowLow = 0, rowHigh = 0;
        double slope = 0, first = 0, second = 0;
    };

    QPointF a_, b_, u_;
    double reach_;
    double length_ = 0;
    Slab slabs_[2];
};

} // namespace

void StrokeMask::segment(QPointF a, QPointF b)
{
    a -= origin_;
    b -= origin_;
    const double reach = radius_ + 0.5;
    const int top = std::max(0, int(std::floor(std::min(a.y(), b.y()) - reach)));
    const int bottom = std::min(size_.height() - 1, int(std::ceil(std::max(a.y(), b.y()) + reach)));
    if (top > bottom || std::max(a.x(), b.x()) + reach < 0 || std::min(a.x(), b.x()) - reach > size_.width())
        return;
    const SegmentRows rows(a, b, reach);
    const SegmentRows inner(a, b, std::max(0.0, radius_ - 0.5));
    for (int y = top; y <= bottom; ++y) {
        const double cy = y + 0.5;
        const auto [from, to] = rows.range(cy);
        // Pixels whose centres x + 0.5 lie in [from, to].
        const int first = std::max(0, int(std::ceil(from - 0.5)));
        const int last = std::min(size_.width() - 1, int(std::floor(to - 0.5)));
        if (first > last)
            continue;
        auto& [fullFrom, fullTo] = full_[size_t(y)];
        if (first >= fullFrom && last <= fullTo)
            continue;
        uchar* row = &cover_[size_t(y) * size_t(size_.width())];
        const auto ramp = [&](int x) {
            const double d = rows.distance(QPointF(x + 0.5, cy));
            const int v = int(std::clamp(radius_ + 0.5 - d, 0.0, 1.0) * 255 + 0.5);
            row[x] = uchar(std::max<int>(row[x], v));
        };
        // What lies in the row's covered run stays as it is; a few pixels
        // beside it are worked out one by one.
        const bool meetsRun = fullFrom <= fullTo && first <= fullTo + 1 && last >= fullFrom - 1;
        if (meetsRun && std::max(0, fullFrom - first) + std::max(0, last - fullTo) <= 4) {
            for (int x = first; x < fullFrom; ++x)
                ramp(x);
            for (int x = fullTo + 1; x <= last; ++x)
                ramp(x);
        } else {
            // Inside the inner range every centre lies at least half a pixel
            // within the radius; the ramp is only worked out at the ends.
            int innerFirst = last + 1, innerLast = last;
            if (radius_ >= 0.5) {
                const auto [in, out] = inner.range(cy);
                if (in <= out) {
                    innerFirst = std::max(first, int(std::ceil(in - 0.5)));
                    innerLast = std::min(last, int(std::floor(out - 0.5)));
                }
            }
            if (innerFirst > innerLast) {
                for (int x = first; x <= last; ++x)
                    ramp(x);
            } else {
                for (int x = first; x < innerFirst; ++x)
                    ramp(x);
                std::fill(row + innerFirst, row + innerLast + 1, uchar(255));
                for (int x = innerLast + 1; x <= last; ++x)
                    ramp(x);
                if (fullFrom <= fullTo && innerFirst <= fullTo + 1 && innerLast >= fullFrom - 1) {
                    fullFrom = std::min(fullFrom, innerFirst);
                    fullTo = std::max(fullTo, innerLast);
                } else if (innerLast - innerFirst > fullTo - fullFrom) {
                    fullFrom = innerFirst;
                    fullTo = innerLast;
                }
            }
        }
        if (fullFrom <= fullTo) {
            while (fullFrom > 0 && row[fullFrom - 1] == 255)
                --fullFrom;
            while (fullTo + 1 < size_.width() && row[fullTo + 1] == 255)
                ++fullTo;
        }
    }
}

QImage StrokeMask::image() const
{
    QImage image(size_, QImage::Format_Alpha8);
    if (image.isNull())
        return image;
    for (int y = 0; y < size_.height(); ++y)
        std::copy_n(&cover_[size_t(y) * size_t(size_.width())], size_.width(), image.scanLine(y));
    return image;
}

} // namespace qx::capture::annot
