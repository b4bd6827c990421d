#include "capture/ocr/recognition_pass.h"

#include "capture/ocr/content_map.h"
#include "capture/ocr/engine.h"
#include "capture/ocr/ink.h"
#include "capture/ocr/line_framing.h"
#include "capture/ocr/line_reading.h"
#include "capture/ocr/rule_removal.h"
#include "capture/ocr/ruled_grid.h"
#include "capture/ocr/spaced_text.h"
#include "capture/ocr/union_find.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <vector>

namespace qx::capture::ocr {

namespace {

constexpr qint64 mostWorkingPixels = 40'000'000;
constexpr int widestDetection = 2000;
// A small read (a dialog, a menu, a crop) is detected at this size of its own
// picture at the most when it is read enlarged.
constexpr qint64 smallReadPixels = 300'000;
constexpr double smallReadDetection = 1.5;
constexpr qint64 screenReadPixels = 1'000'000;
constexpr double screenReadDetection = 1.2;
// Detection runs over strips at most this wide, in bands: the model's memory
// grows with the pixels of a run, about 110 bytes a pixel, so a band holds at
// most the pixels of 320 rows of the widest strip (1056 columns). A narrow
// part is detected in taller bands, as tall as the bands that follow a cut
// line at most: fewer rows are detected twice where bands overlap.
constexpr int widestStrip = 1040;
constexpr int leastBandRows = 320;
constexpr int mostBandRows = 2000;
constexpr int mostBandPixels = leastBandRows * 1056;
constexpr int stripOverlap = 160;
constexpr qsizetype leastRuledLines = 4; // boxes before rules are looked for

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

double withinWorkingPixels(QSize size, double scale)
{
    const double pixels = double(size.width()) * size.height() * scale * scale;
    if (pixels <= double(mostWorkingPixels))
        return scale;
    return scale * std::sqrt(double(mostWorkingPixels) / pixels);
}

QImage enlargedWithinCap(const QImage& picture, double& factor)
{
    factor = std::max(1.0, withinWorkingPixels(picture.size(), factor));
    if (factor <= 1.0)
        return picture;
    // Already as the reading takes it, so that the enlarged picture is not held twice.
    return onWhite(picture.scaled(std::max(1, int(std::lround(picture.width() * factor))),
        std::max(1, int(std::lround(picture.height() * factor))), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

namespace {

double pieces(double length, double piece, double overlap)
{
    return std::max(1.0, std::ceil((length - overlap) / (piece - overlap)));
}

struct Strip {
    int x = 0;
    int width = 0;
};

// The fewest strips of equal width that cover `width` columns, neighbours
// overlapping by 160 columns or more; a whole number of the detector's
// 32-column steps wide, so that no strip is stretched to fit its input.
std::vector<Strip> stripsOf(int width)
{
    const int count = int(pieces(width, widestStrip, stripOverlap));
    if (count == 1)
        return {{0, width}};
    const int least = (width + (count - 1) * stripOverlap + count - 1) / count;
    const int each = std::min(width, (least + detectorStep - 1) / detectorStep * detectorStep);
    std::vector<Strip> strips;
    for (int i = 0; i < count; ++i)
        strips.push_back({int(std::lround(double(i) * (width - each) / (count - 1))), each});
    return strips;
}

// Whether detection pads a part of that size: lower than 31 rows, or wider
// than 8 times its height.
bool flat(QSize part)
{
    return part.height() < 31 || part.width() > 8 * part.height();
}

// A strip's height once padded as detection pads flat strips.
int paddedHeight(int stripWidth, int height)
{
    if (!flat(QSize(stripWidth, height)))
        return height;
    const int t = std::max(30, stripWidth / 8);
    return height + 2 * (std::abs(2 * t - height) / 2);
}

} // namespace

int detectionBandRows(int stripWidth)
{
    const int rows = mostBandPixels / std::max(1, stripWidth) / detectorStep * detectorStep;
    return std::clamp(rows, leastBandRows, mostBandRows);
}

double detectorPasses(QSize detection)
{
    double passes = 0;
    for (const Strip& strip : stripsOf(detection.width()))
        passes += pieces(detection.height(), detectionBandRows(strip.width), 160);
    return passes;
}

double detectorPixels(QSize detection)
{
    double work = 0;
    for (const Strip& strip : stripsOf(detection.width())) {
        const int h = paddedHeight(strip.width, detection.height());
        const int rows = detectionBandRows(strip.width);
        work += std::max(strip.width, 32) * pieces(h, rows, 160) * std::min(h, rows);
    }
    return work;
}

double detectionScale(QSize working)
{
    double s = 1.0;
    if (working.width() > widestDetection)
        s = double(widestDetection) / working.width();
    const double plain = s;
    const int shorter = std::min(working.width(), working.height());
    if (shorter * s < 30)
        s = 30.0 / shorter;
    // Enlarging small text takes no more detector passes, nor more pixels
    // through the detector, than a picture of the pixel cap needs, so a
    // degenerate picture is not read band by band for minutes.
    const double side = std::sqrt(double(mostWorkingPixels));
    const double mostPasses = detectorPasses(QSize(int(side), int(side)));
    const auto scaled = [&](double f) {
        return QSize(std::max(1, int(working.width() * f)), std::max(1, int(working.height() * f)));
    };
    while (
        s > plain && (detectorPasses(scaled(s)) > mostPasses || detectorPixels(scaled(s)) > double(mostWorkingPixels)))
        s = std::max(plain, s * 0.9);
    return withinWorkingPixels(working, s);
}

QList<Box> joinStripBoxes(const QList<StripBox>& boxes)
{
    QList<Box> out;
    if (std::all_of(boxes.begin(), boxes.end(), [](const StripBox& b) { return b.strip == 0; })) {
        for (const StripBox& b : boxes)
            out.append(b.box);
        return out;
    }
    const int n = int(boxes.size());
    std::vector<Bounds> bounds(n);
    for (int i = 0; i < n; ++i)
        bounds[i] = boundsOf(boxes[i].box);
    UnionFind groups(n);
    auto root = [&](int i) { return groups.root(i); };
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return bounds[a].left < bounds[b].left; });
    for (int i = 0; i < n; ++i) {
        const Bounds& a = bounds[order[i]];
        for (int j = i + 1; j < n && bounds[order[j]].left <= a.right; ++j) {
            const Bounds& b = bounds[order[j]];
            if (boxes[order[i]].strip == boxes[order[j]].strip)
                continue;
            const double overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
            if (overlap >= 0.5 * std::min(a.bottom - a.top, b.bottom - b.top))
                groups.join(order[i], order[j]);
        }
    }
    std::vector<Bounds> unions(n);
    std::vector<int> members(n, 0);
    for (int i = 0; i < n; ++i) {
        const int r = root(i);
        if (members[r]++ == 0) {
            unions[r] = bounds[i];
        } else {
            unions[r].left = std::min(unions[r].left, bounds[i].left);
            unions[r].top = std::min(unions[r].top, bounds[i].top);
            unions[r].right = std::max(unions[r].right, bounds[i].right);
            unions[r].bottom = std::max(unions[r].bottom, bounds[i].bottom);
        }
    }
    for (int i = 0; i < n; ++i) {
        if (root(i) != i)
            continue;
        if (members[i] == 1) {
            out.append(boxes[i].box);
        } else {
            const Bounds& g = unions[i];
            out.append(Box{QPointF(g.left, g.top), QPointF(g.right, g.top), QPointF(g.right, g.bottom),
                QPointF(g.left, g.bottom)});
        }
    }
    return out;
}

namespace {

// Room added above and below a line, as a share of its height (more where
// its ink needs it: rowsAboutInk); and at most on either side of a short
// line, shorter than twice its height.
constexpr double roomAcross = 0.1;
constexpr double roomAlong = 0.25;
constexpr double shortAspect = 2.0;
// A slanted line is straightened with this much room above and below it,
// as much as its ink may need, then cut to the rows it needs.
constexpr double slantedRoom = 0.25;

// The box grown across its line by `room` of its height (of its width for a
// tall box) on either side.
Box withRoomAcross(const Box& p, double room)
{
    Box q = p;
    const auto grow = [&](int from, int to) {
        const QPointF step = (p[to] - p[from]) * room;
        q[from] -= step;
        q[to] += step;
    };
    if (tallBox(p)) {
        grow(0, 1);
        grow(3, 2);
    } else {
        grow(0, 3);
        grow(1, 2);
    }
    return q;
}

// The rectangle a box stands for when each corner lies within a pixel of the
// matching corner of its bounds: a level line whose corners only lost their
// fractions. Resampling it along the slant those fractions make would blur
// small text and drop a row.
std::optional<QRect> levelRect(const Box& p)
{
    const Bounds b = boundsOf(p);
    const QPointF corners[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(p[i].x() - corners[i].x()) > 1 || std::abs(p[i].y() - corners[i].y()) > 1)
            return std::nullopt;
    }
    return QRect(int(std::floor(b.left)), int(std::floor(b.top)), int(std::floor(b.right - b.left)),
        int(std::floor(b.bottom - b.top)));
}

// A rectangle with `room` of its height above and below it (of its width on
// either side when tall).
QRect withRoom(const QRect& rect, bool tall)
{
    if (tall) {
        const int room = int(std::lround(rect.width() * roomAcross));
        return rect.adjusted(-room, 0, room, 0);
    }
    const int room = int(std::lround(rect.height() * roomAcross));
    return rect.adjusted(0, -room, 0, room);
}

// A short level line (a letter, a digit, a word of two) with room on its
// left and right too, as far as the picture is blank there: the detected box
// hugs a lone glyph, which the reading model then loses or mistakes.
QRect withRoomAlong(const QImage& working, const QRect& rect)
{
    if (rect.width() >= shortAspect * rect.height())
        return rect;
    const int most = int(std::lround(rect.height() * roomAlong));
    const Ink ink(working, rect);
    int left = 0;
    while (left < most && rect.left() - left - 1 >= 0
        && ink.inColumn(rect.left() - left - 1, rect.top(), rect.bottom() + 1) == 0)
        ++left;
    int right = 0;
    while (right < most && rect.right() + right + 1 < working.width()
        && ink.inColumn(rect.right() + right + 1, rect.top(), rect.bottom() + 1) == 0)
        ++right;
    return rect.adjusted(-left, 0, right, 0);
}

QImage turnedWhenTall(const QImage& line)
{
    if (line.width() * 1.5 <= line.height())
        return line.transformed(QTransform().rotate(-90), Qt::FastTransformation);
    return line;
}

// The picture of a level line `own` of `rgb`: its rows with their room
// (`room`), or for a line at least twice as long as it is high, the rows its
// ink needs when those are more. A shorter one is read padded wide, where the
// letters' share of the height counts for less.
QImage levelLine(const QImage& rgb, const QRect& own, const QRect& room)
{
    if (own.width() >= shortAspect * own.height()) {
        if (const std::optional<LineRows> rows = rowsAboutInk(rgb, own, room))
            return turnedWhenTall(cutRows(rgb, room.left(), room.width(), *rows));
    }
    return turnedWhenTall(rgb.copy(room));
}

} // namespace

QImage straightenLine(const QImage& working, const Box& box)
{
    const bool tall = tallBox(box);
    if (const std::optional<QRect> level = levelRect(box)) {
        const QImage rgb = onWhite(working);
        QRect cut = withRoom(*level, tall).intersected(working.rect());
        if (!tall && !cut.isEmpty())
            cut = withRoomAlong(rgb, cut);
        if (cut.width() < 1 || cut.height() < 1)
            return {};
        return tall ? turnedWhenTall(rgb.copy(cut)) : levelLine(rgb, *level, cut);
    }
    const double room = tall ? roomAcross : slantedRoom;
    const Box p = withRoomAcross(box, room);
    const int w = int(std::floor(std::max(distance(p[0], p[1]), distance(p[3], p[2]))));
    const int h = int(std::floor(std::max(distance(p[0], p[3]), distance(p[1], p[2]))));
    if (w < 1 || h < 1)
        return {};
    const QImage source = onWhite(working);
    const int sw = source.width();
    const int sh = source.height();
    QImage line(w, h, QImage::Format_RGB888);
    for (int r = 0; r < h; ++r) {
        const double t = double(r) / h;
        const QPointF leftEnd = p[0] + (p[3] - p[0]) * t;
        const QPointF rightEnd = p[1] + (p[2] - p[1]) * t;
        uchar* out = line.scanLine(r);
        for (int c = 0; c < w; ++c) {
            const QPointF at = leftEnd + (rightEnd - leftEnd) * (double(c) / w);
            const double x = std::clamp(at.x(), 0.0, double(sw - 1));
            const double y = std::clamp(at.y(), 0.0, double(sh - 1));
            const int x0 = int(x);
            const int y0 = int(y);
            const int x1 = std::min(x0 + 1, sw - 1);
            const int y1 = std::min(y0 + 1, sh - 1);
            const double fx = x - x0;
            const double fy = y - y0;
            const uchar* row0 = source.constScanLine(y0);
            const uchar* row1 = source.constScanLine(y1);
            for (int k = 0; k < 3; ++k) {
                const double top = row0[3 * x0 + k] * (1 - fx) + row0[3 * x1 + k] * fx;
                const double bottom = row1[3 * x0 + k] * (1 - fx) + row1[3 * x1 + k] * fx;
                out[3 * c + k] = uchar(std::round(top * (1 - fy) + bottom * fy));
            }
        }
    }
    if (tall)
        return turnedWhenTall(line);
    // Straightened, the line is level: its own rows lie in the middle.
    const int own = int(std::lround(h / (1 + 2 * room)));
    const QRect ownRows(0, (h - own) / 2, w, own);
    return levelLine(line, ownRows, withRoom(ownRows, false).intersected(line.rect()));
}

namespace {

// The picture the lines are cut from: where the boxes lie in a ruled table,
// its rules painted over and the boxes cut where a rule runs through them;
// `ruled` becomes the part of the picture that changed (empty without a
// table). The rules are looked for in `ownSize` when the working picture
// enlarges it.
QImage withoutTableRules(const QImage& working, const QImage& ownSize, QList<Box>& boxes, QRectF& ruled)
{
    ruled = QRectF();
    if (boxes.size() < leastRuledLines)
        return working;
    std::vector<double> heights;
    for (const Box& box : boxes)
        heights.push_back(distance(box[0], box[3]));
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const double height = heights[heights.size() / 2];
    const QImage rules = ownSize.isNull() ? working : onWhite(ownSize);
    const double k = double(working.width()) / rules.width();
    Grid grid = ruledGrid(rules, height / k);
    if (grid.cells.isEmpty())
        return working;
    for (GridCell& cell : grid.cells)
        cell.rect = QRectF(cell.rect.topLeft() * k, cell.rect.bottomRight() * k);
    for (const GridCell& cell : grid.cells)
        ruled |= cell.rect;
    // As far as a rule is painted over, and a line picture's room beyond its box.
    const double reach = ruleReach(height);
    ruled.adjust(-reach - height, -reach - height, reach + height, reach + height);
    boxes = cutAtRules(boxes, grid);
    return withoutRules(working, grid, reach);
}

// Detection of a column strip: padded when flat, in bands, and again in tall
// bands when a band cut runs through a line.
void detectPart(QList<StripBox>& found, const QImage& detection, const QRect& part, int stripIndex, double scale,
    QSize working, Engine& engine, const ContentMap& content, const std::function<void(qsizetype)>& bandDone)
{
    QImage picture = detection;
    QRect rows = part;
    int pad = 0;
    if (flat(part.size())) {
        const int t = std::max(30, part.width() / 8);
        pad = std::abs(2 * t - part.height()) / 2;
        QImage padded(part.width(), part.height() + 2 * pad, QImage::Format_RGB888);
        padded.fill(Qt::black);
        QPainter painter(&padded);
        painter.drawImage(QPoint(0, pad), detection, part);
        painter.end();
        picture = padded;
        rows = padded.rect();
    }
    const BandContext context{&found, picture, rows, stripIndex, part.topLeft(), pad, scale, working.width(),
        working.height(), &engine, &content, bandDone};
    if (!detectInBands(context, detectionBandRows(part.width())))
        detectInBands(context, 2000);
}

// A level box that reaches into the rows above or below, cut back to its own.
Box withinOwnRow(const Box& box, const QImage& rgb)
{
    const Bounds b = ownRowBounds(box, rgb);
    if (b.top == boundsOf(box).top && b.bottom == boundsOf(box).bottom)
        return box;
    return {QPointF(b.left, b.top), QPointF(b.right, b.top), QPointF(b.right, b.bottom), QPointF(b.left, b.bottom)};
}

using BoxKey = std::array<double, 8>;

BoxKey keyOf(const Box& box)
{
    return {box[0].x(), box[0].y(), box[1].x(), box[1].y(), box[2].x(), box[2].y(), box[3].x(), box[3].y()};
}

bool meets(const Box& box, const QRectF& region)
{
    const Bounds b = boundsOf(box);
    return !region.isEmpty() && QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom)).intersects(region);
}

} // namespace

bool readPicture(
    Engine& engine, const QImage& picture, QList<Line>& out, bool wantPositions, QString* error, const QImage& ownSize)
{
    if (picture.isNull())
        return true;
    try {
        const int givenWidth = picture.width();
        QImage working = onWhite(picture);
        const double f = withinWorkingPixels(working.size(), 1.0);
        if (f < 1.0) {
            working = fitPicture(working, std::max(1, int(std::floor(working.width() * f))),
                std::max(1, int(std::floor(working.height() * f))));
        }
        const int ww = working.width();
        const int wh = working.height();

        double s = detectionScale(QSize(ww, wh));
        // A small picture enlarged is detected at no more than one and a half
        // times its own size (about half the detector's work of twice its size;
        // lone small letters are still found there); its lines are read
        // enlarged. Larger ones detected so were measured to peak higher. A
        // screen or most of one (a million pixels or more) holds screen-sized
        // text, which the detector finds at about its own size, as on a 1080p
        // desktop: enlarged, it is detected at no more than 1.2 times its size,
        // for two fifths less of the detector's work than at 1.56 times (a
        // 1280 x 800 picture read 2000 wide).
        if (!ownSize.isNull() && ownSize.width() < ww) {
            const qint64 own = qint64(ownSize.width()) * ownSize.height();
            const double most = own <= smallReadPixels ? smallReadDetection
                : own >= screenReadPixels              ? screenReadDetection
                                                       : 0.0;
            if (most > 0)
                s = std::min(s, std::max(most * ownSize.width() / ww, 30.0 / std::min(ww, wh)));
        }
        const QImage detection = s == 1.0
            ? working
            : fitPicture(working, std::max(1, int(std::floor(ww * s))), std::max(1, int(std::floor(wh * s))));

        // The picture is detected in column strips, band after band, but for
        // bands that hold nothing; the lines of a band are read while later
        // bands are detected, but for tall ones, which may yet be cut at the
        // rows they stand across.
        LineReader reader(engine, wantPositions);
        QList<Box> boxes;
        std::map<BoxKey, int> early;
        const auto readEarly = [&](const Box& box) {
            if (tallBox(box) || early.count(keyOf(box)))
                return;
            if (const QImage line = straightenLine(working, box); !line.isNull())
                early[keyOf(box)] = reader.add(line);
        };
        const ContentMap content(detection);
        const std::vector<Strip> strips = stripsOf(detection.width());
        QList<StripBox> found;
        for (int index = 0; index < int(strips.size()); ++index) {
            const QRect part(strips[index].x, 0, strips[index].width, detection.height());
            // A box clear of the neighbouring strips is whole once its band is done.
            const double low = index > 0 ? (strips[index - 1].x + strips[index - 1].width) / s : -1.0;
            const double high = index + 1 < int(strips.size()) ? strips[index + 1].x / s : 1e18;
            const auto bandDone = [&](qsizetype first) {
                for (qsizetype k = first; k < found.size(); ++k) {
                    const Bounds b = boundsOf(found[k].box);
                    if (b.left > low && b.right < high)
                        readEarly(found[k].box);
                }
            };
            detectPart(found, detection, part, index, s, QSize(ww, wh), engine, content, bandDone);
        }
        for (const Box& box : joinStripBoxes(found)) {
            boxes.append(box);
            readEarly(box);
        }
        boxes = cutAcrossRows(boxes, working);
        // A ruled table's lines are read again without its rules.
        QRectF ruled;
        const QImage source = withoutTableRules(working, ownSize, boxes, ruled);
        QList<Box> kept;
        QList<int> numbers;
        for (const Box& box : boxes) {
            const auto read = early.find(keyOf(box));
            if (read != early.end() && !meets(box, ruled)) {
                numbers.append(read->second);
            } else if (const QImage line = straightenLine(source, box); !line.isNull()) {
                numbers.append(reader.add(line));
            } else {
                continue;
            }
            kept.append(box);
        }
        // Lines read early whose boxes were since joined, cut or re-read without rules.
        for (const auto& [key, number] : early) {
            if (!numbers.contains(number))
                reader.drop(number);
        }
        QList<LineReading> readings;
        QList<QList<CharPosition>> positions;
        reader.finish(readings, wantPositions ? &positions : nullptr);

        const double factor = double(givenWidth) / ww;
        QList<Line> lines;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const LineReading& reading = readings[numbers[i]];
            const QString& raw = reading.text;
            const QString trimmed = raw.trimmed();
            if (trimmed.isEmpty() || reading.score < 0.5f)
                continue;
            const Box& box = kept[i];
            Line line;
            for (const QPointF& p : tallBox(box) ? box : withinOwnRow(box, working))
                line.corners.append(p * factor);
            line.text = trimmed;
            line.score = reading.score;
            const double sides = std::max(distance(box[0], box[3]), distance(box[1], box[2]));
            const double across = std::max(distance(box[0], box[1]), distance(box[3], box[2]));
            if (wantPositions && std::floor(sides) < std::floor(across) * 1.5) {
                qsizetype lead = 0;
                while (lead < raw.size() && raw[lead].isSpace())
                    ++lead;
                for (CharPosition position : positions[numbers[i]]) {
                    position.index -= int(lead);
                    if (position.index >= 0 && position.index < trimmed.size())
                        line.positions.append(position);
                }
            }
            lines.append(line);
        }
        out.append(lines);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace qx::capture::ocr
