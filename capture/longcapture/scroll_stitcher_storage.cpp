// Strip storage and the final picture of the scroll stitcher.
#include "capture/longcapture/scroll_stitcher.h"

#include "qx/platform/temp_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qx::capture {

namespace {

// The strip is kept in chunks of this many rows, and row r lives in chunk floorDiv(r, chunkRows).
// Row numbers go negative once the strip grows above its first frame.
constexpr int chunkRows = 256;
constexpr int block = 64;

// Rounds toward negative infinity for a positive b, where plain division would put rows -1 and 0
// in the same chunk. With b = 256, -1 and -256 give -1, and -257 gives -(512 / 256) = -2.
int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Travels as the cleanup argument of a mapped QImage, because unmapping needs the length as well
// as the address. unmapChunk deletes it.
struct MappedView {
    void* data;
    std::uint64_t bytes;
};

void unmapChunk(void* info)
{
    auto* view = static_cast<MappedView*>(info);
    platform::unmapTemporaryFile(view->data, view->bytes);
    delete view;
}

// Copies a picture into one of swapped size, pixel (x, y) from (y, x), in cache-friendly blocks.
template <typename RowOf> void transposeInto(QImage& out, int sourceWidth, int sourceHeight, RowOf sourceRow)
{
    for (int by = 0; by < sourceHeight; by += block) {
        for (int bx = 0; bx < sourceWidth; bx += block) {
            for (int y = by; y < std::min(by + block, sourceHeight); ++y) {
                // A source row may be null, and its pixels then come out as zero.
                const auto* src = reinterpret_cast<const std::uint32_t*>(sourceRow(y));
                for (int x = bx; x < std::min(bx + block, sourceWidth); ++x)
                    reinterpret_cast<std::uint32_t*>(out.scanLine(x))[y] = src ? src[x] : 0;
            }
        }
    }
}

} // namespace

QImage transposeImage(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // transposeInto moves whole 32-bit words, so other depths are converted first.
    const QImage source = picture.depth() == 32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    QImage out(source.height(), source.width(), source.format());
    if (out.isNull())
        return {};
    transposeInto(out, source.width(), source.height(), [&](int y) { return source.constScanLine(y); });
    return out;
}

// A sideways capture is turned upright here by swapping the frame size, so the row code handles
// vertical growth only. picture() and preview() swap the axes back.
ScrollStitcher::ScrollStitcher(QSize frameSize, Limits limits, int rightMargin, bool sideways)
    : m_size(sideways ? frameSize.transposed() : frameSize)
    , m_limits(limits)
    , m_rightMargin(rightMargin)
    , m_sideways(sideways)
{
}

ScrollStitcher::~ScrollStitcher()
{
    reset();
}

// Gives the most rows the strip may hold, the smaller of the pixel budget divided by the width and
// the row cap. A budget of 100,000,000 pixels at width 1000 allows 100,000 rows. Sideways, rows
// become picture columns and are capped at 65535 as well. An empty width gives 0.
int ScrollStitcher::rowLimit() const
{
    const int width = m_size.width();
    const std::int64_t byPixels = width < 1 ? 0 : m_limits.maxPixels / width;
    const int maxRows = m_sideways ? std::min(m_limits.maxRows, 65535) : m_limits.maxRows;
    return int(std::max<std::int64_t>(0, std::min<std::int64_t>(byPixels, maxRows)));
}

// The strip runs from m_top to m_bottomPos + m_tailRows. With m_top = -100, m_bottomPos = 500 and
// m_tailRows = 800 that is 1400 rows.
int ScrollStitcher::height() const
{
    if (m_tail.isNull())
        return 0;
    return std::max(m_tailRows, 0) + m_bottomPos - m_top;
}

void ScrollStitcher::setKeptTop(int rows)
{
    m_keptTop = std::clamp(rows, 0, m_size.height() / 4);
}

// Returns a 32-bit image over heap memory or, with spill, over a mapped temporary file. The image
// owns its buffer through the cleanup function, which runs when the last QImage sharing it goes
// away. A failed allocation gives a null image.
QImage ScrollStitcher::makeChunkImage(QSize size, bool spill)
{
    if (!spill) {
        // calloc hands out fresh zero pages without touching them, so a chunk costs no fill.
        void* data = std::calloc(std::size_t(size.width()) * std::size_t(size.height()), 4);
        if (!data)
            return {};
        return QImage(static_cast<uchar*>(data), size.width(), size.height(), qsizetype(size.width()) * 4,
            QImage::Format_RGB32, std::free, data);
    }
    const std::uint64_t bytes = std::uint64_t(size.width()) * std::uint64_t(size.height()) * 4;
    platform::ErrorCode error = 0;
    void* data = platform::mapTemporaryFile(bytes, "Quillet-scroll-", &error);
    if (!data)
        return {};
    QImage image(static_cast<uchar*>(data), size.width(), size.height(), qsizetype(size.width()) * 4,
        QImage::Format_RGB32, unmapChunk, new MappedView{data, bytes});
    return image;
}

// Returns the writable chunk row, creating storage on demand. With m_firstChunk = 0, row -300
// belongs to chunk -2, so two empty entries are put in front and the row is number -300 + 512 =
// 212 inside its chunk. Chunks that are only passed over stay null and cost no pixels.
std::uint8_t* ScrollStitcher::chunkRow(int row)
{
    const int c = floorDiv(row, chunkRows);
    if (m_chunks.empty())
        m_firstChunk = c;
    while (c < m_firstChunk) {
        m_chunks.emplace_front();
        --m_firstChunk;
    }
    while (c - m_firstChunk >= int(m_chunks.size()))
        m_chunks.emplace_back();
    QImage& chunk = m_chunks[std::size_t(c - m_firstChunk)];
    if (chunk.isNull()) {
        const std::int64_t pixels = std::int64_t(m_size.width()) * chunkRows;
        // The new chunk is counted before the comparison, so memory chunks stay within the budget.
        // Later chunks go to temporary files and are not added to m_memPixels.
        const bool spill = m_limits.memoryPixels < m_memPixels + pixels;
        chunk = makeChunkImage(QSize(m_size.width(), chunkRows), spill);
        if (chunk.isNull()) {
            // The flag stays set until reset(), so the failure can still be seen after this call
            // has returned.
            m_storageFailed = true;
            return nullptr;
        }
        if (!spill)
            m_memPixels += pixels;
    }
    return chunk.scanLine(row - chunkRows * c);
}

// Looks in the pending frame first, because its rows may not have reached their chunks yet and the
// chunk can hold older or zero pixels. Unlike chunkRow it creates nothing and returns null for a
// row without storage.
const std::uint8_t* ScrollStitcher::storedRow(int row) const
{
    if (row >= m_pending.pos + m_pending.first && row < m_pending.pos + m_pending.end)
        return m_pending.frame.constScanLine(row - m_pending.pos);
    const int c = floorDiv(row, chunkRows) - m_firstChunk;
    if (c < 0 || c >= int(m_chunks.size()) || m_chunks[std::size_t(c)].isNull())
        return nullptr;
    const QImage& chunk = m_chunks[std::size_t(c)];
    return chunk.constScanLine(row - chunkRows * (c + m_firstChunk));
}

// Takes frame rows [from, to) into the strip with frame row 0 at strip row pos, clipped to the
// strip's top and row limit. The frame is only held as pending, and its pixels are copied when a
// later frame replaces it. False means that rows were cut off or storage failed; after a cut the
// remaining rows are still taken.
bool ScrollStitcher::writeRows(const QImage& frame, int pos, int from, int to)
{
    const int limitEnd = m_top + rowLimit();
    const bool aboveTop = pos + from < m_top;
    const bool clipped = pos + to > limitEnd;
    const int first = std::max(aboveTop ? m_top - pos : from, 0);
    const int end = clipped ? limitEnd - pos : to;
    // Touches one row in each chunk the frame reaches, jumping from strip row 300 to 512, for
    // example. Storage is thus secured before the old pending frame is given up, and
    // copyPendingOutside can later write without checking for null.
    for (int row = first; row < end; row = (floorDiv(pos + row, chunkRows) + 1) * chunkRows - pos) {
        if (!chunkRow(pos + row))
            return false;
    }
    if (first < end) {
        copyPendingOutside(pos + first, pos + end);
        m_pending = {frame, pos, first, end};
    }
    return !aboveTop && !clipped;
}

// Copies the pending rows that strip rows [from, to) do not cover into their chunks.
void ScrollStitcher::copyPendingOutside(int from, int to)
{
    const std::size_t bytes = std::size_t(m_size.width()) * 4;
    for (int row = m_pending.first; row < m_pending.end; ++row) {
        const int stripRow = m_pending.pos + row;
        // Rows the new frame covers are skipped, since it supplies them. If rows 0 to 799 are
        // pending and the new frame covers 100 to 899, only the first 100 rows are copied.
        if (stripRow < from || stripRow >= to)
            std::memcpy(chunkRow(stripRow), m_pending.frame.constScanLine(row), bytes);
    }
    m_pending = {};
}

// Records lane means and codes for the strip rows that frame rows [from, to) land on, with the
// same limits as writeRows. m_signatures is a gapless run starting at m_firstSigRow, so it is
// padded at either end with entries whose stored flag tells whether they were filled.
void ScrollStitcher::storeSignatures(const Analysis& a, int pos, int from, int to)
{
    from = std::max(from, 0);
    if (pos + from < m_top)
        from = m_top - pos;
    to = std::min(to, a.height);
    if (pos + to > m_top + rowLimit())
        to = m_top + rowLimit() - pos;
    if (from >= to)
        return;
    if (m_signatures.empty())
        m_firstSigRow = pos + from;
    while (m_firstSigRow > pos + from) {
        m_signatures.emplace_front();
        --m_firstSigRow;
    }
    while (m_firstSigRow + int(m_signatures.size()) < pos + to)
        m_signatures.emplace_back();
    for (int r = from; r < to; ++r) {
        Signature& s = m_signatures[std::size_t(pos + r - m_firstSigRow)];
        // An unknown lane keeps what the row held: the strip keeps its pixels there.
        const unsigned hidden = a.unknown(r);
        for (int k = 0; k < lanes; ++k) {
            if (hidden >> k & 1)
                continue;
            s.means[k] = a.mean(r, k);
            s.codes[k] = a.code(r, k);
        }
        // A lane stays unknown only while every frame stored for this row has hidden it. Stored
        // bits 0110 with hidden bits 0011 leave 0010; the first frame stores its hidden bits as
        // they are.
        s.unknown = std::uint16_t(s.stored ? s.unknown & hidden : hidden);
        s.stored = true;
    }
}

// Rows from m_bottomPos + m_tailFrom on come from the tail image, earlier ones from pending or
// chunk storage. Rows outside the strip give null.
const std::uint8_t* ScrollStitcher::rowAt(int row) const
{
    if (m_tail.isNull() || row < m_top)
        return nullptr;
    if (row >= m_bottomPos + m_tailRows)
        return nullptr;
    if (row < m_bottomPos + m_tailFrom)
        return storedRow(row);
    const int t = row - m_bottomPos;
    return t >= 0 && t < m_tail.height() ? m_tail.constScanLine(t) : nullptr;
}

namespace {

// Adds [from, to) to spans kept in ascending order; spans that meet are joined.
void addSpan(std::vector<std::pair<int, int>>& spans, int from, int to)
{
    auto at = std::lower_bound(spans.begin(), spans.end(), std::pair(from, to));
    at = spans.insert(at, {from, to});
    // Step back when the previous span touches the new one, so that the loop below grows the
    // earlier span. Adding [10, 20) to [0, 10) and [20, 30) leaves the single span [0, 30).
    if (at != spans.begin() && std::prev(at)->second >= at->first)
        at = std::prev(at);
    while (std::next(at) != spans.end() && std::next(at)->first <= at->second) {
        at->second = std::max(at->second, std::next(at)->second);
        spans.erase(std::next(at));
    }
}

bool inSpans(const std::vector<std::pair<int, int>>* spans, int x)
{
    if (!spans)
        return false;
    for (const auto& [from, to] : *spans) {
        if (x >= from && x < to)
            return true;
    }
    return false;
}

bool unknownAt(const ScrollStitcher::Analysis& a, int x, int y)
{
    for (const QRect& place : a.unknownRects) {
        if (place.contains(x, y))
            return true;
    }
    return false;
}

} // namespace

// Finds the strip row that shows the same thing as frame row y. Fixed bars do not move with the
// content, so they map to the strip's two ends. With m_top = 0, a top bar of 60 rows and pos =
// 100, y = 10 gives row 10 and y = 70 gives row 170, if the bottom bar is not there.
int ScrollStitcher::keptRowOf(int y, int pos) const
{
    const int H = m_size.height();
    if (!m_barsMeasured)
        return pos + y;
    if (y < m_fixedTop)
        return m_top + y;
    if (y >= H - m_fixedBottom)
        return m_bottomPos + y;
    // Strip rows that hold a bar show none of the content at their place.
    const int row = pos + y;
    const bool inBar = (row >= m_top && row < m_top + m_fixedTop)
        || (!m_tail.isNull() && row >= m_bottomPos + H - m_fixedBottom && row < m_bottomPos + H);
    // The smallest int lies below m_top, so rowAt answers null and repair treats the row as
    // unseen.
    return inBar ? std::numeric_limits<int>::min() : row;
}

// The way back from keptRowOf, giving the frame row that shows a strip row, or -1 if there is
// none. Until the bars are measured it gives -1 for each row, so fillHoles fills nothing.
int ScrollStitcher::frameRowOf(int row, int pos) const
{
    const int H = m_size.height();
    if (!m_barsMeasured)
        return -1;
    if (row >= m_top && row < m_top + m_fixedTop)
        return row - m_top;
    if (row >= m_bottomPos + H - m_fixedBottom && row < m_bottomPos + H)
        return row - m_bottomPos;
    const int y = row - pos;
    return y >= m_fixedTop && y < H - m_fixedBottom ? y : -1;
}

// Sets bit k when a hole in the row overlaps lane k. Both ranges are half-open, so a hole starting
// exactly at a lane's right bound does not count for that lane.
unsigned ScrollStitcher::holeLanes(int row, const Analysis& a) const
{
    const auto it = m_holes.find(row);
    if (it == m_holes.end())
        return 0;
    unsigned lanesHit = 0;
    for (const auto& [from, to] : it->second) {
        for (int k = 0; k < lanes; ++k)
            lanesHit |= unsigned(a.laneBounds[k] < to && a.laneBounds[k + 1] > from) << k;
    }
    return lanesHit;
}

bool ScrollStitcher::isHole(int row, int x) const
{
    const auto it = m_holes.find(row);
    return it != m_holes.end() && inSpans(&it->second, x);
}

// Replaces the unknown rectangles of a frame with what the strip already shows there. Pixels the
// strip lacks get the unseen value and are listed in holes, keyed by frame row; commitHoles turns
// these into strip rows. The rectangles must lie inside the picture, as they index its rows and
// columns directly.
ScrollStitcher::Repaired ScrollStitcher::repair(const QImage& picture, const Analysis& a, int pos) const
{
    Repaired out{picture, {}};
    if (a.unknownRects.empty())
        return out;
    out.picture = picture.copy();
    for (const QRect& place : a.unknownRects) {
        for (int y = place.top(); y <= place.bottom(); ++y) {
            const int row = keptRowOf(y, pos);
            const auto* known = reinterpret_cast<const QRgb*>(rowAt(row));
            const auto holes = m_holes.find(row);
            const Spans* unseenHere = holes == m_holes.end() ? nullptr : &holes->second;
            auto* line = reinterpret_cast<QRgb*>(out.picture.scanLine(y));
            int holeFrom = -1;
            for (int x = place.left(); x <= place.right(); ++x) {
                // A strip pixel that is itself a hole holds only a placeholder, so it must be
                // recorded again and not copied as content.
                const bool hole = !known || inSpans(unseenHere, x);
                line[x] = hole ? unseen : known[x];
                if (hole && holeFrom < 0)
                    holeFrom = x;
                if (!hole && holeFrom >= 0) {
                    addSpan(out.holes[y], holeFrom, x);
                    holeFrom = -1;
                }
            }
            // Closes a run that reaches the edge. QRect::right() is the last column inside, while
            // spans end one past it: a run in columns 10 to 29 is stored as [10, 30).
            if (holeFrom >= 0)
                addSpan(out.holes[y], holeFrom, place.right() + 1);
        }
    }
    return out;
}

// Strip rows [pos + from, pos + to) now carry the repaired frame, so their old holes are dropped
// before its own are entered. Rows outside that range keep theirs.
void ScrollStitcher::commitHoles(const Repaired& repaired, int pos, int from, int to)
{
    if (repaired.holes.empty() && m_holes.empty())
        return;
    m_holes.erase(m_holes.lower_bound(pos + from), m_holes.lower_bound(pos + to));
    for (auto it = repaired.holes.lower_bound(from); it != repaired.holes.end() && it->first < to; ++it)
        m_holes[pos + it->first] = it->second;
}

// Fills holes with pixels that this frame, placed at pos, shows in the clear, and keeps the parts
// that are still hidden. If the frame hides columns 150 to 179 of hole [100, 200), only [150, 180)
// remains.
void ScrollStitcher::fillHoles(const Analysis& a, int pos)
{
    if (m_holes.empty())
        return;
    // A strip row can exist in several places at once, and storedRow, rowAt and pictureRow read
    // different ones. Each copy that has the row is written, or the hole would still show through
    // one of them.
    const auto setPixel = [&](int row, int x, QRgb value) {
        if (row >= m_pending.pos + m_pending.first && row < m_pending.pos + m_pending.end)
            reinterpret_cast<QRgb*>(m_pending.frame.scanLine(row - m_pending.pos))[x] = value;
        const int c = floorDiv(row, chunkRows) - m_firstChunk;
        if (c >= 0 && c < int(m_chunks.size()) && !m_chunks[std::size_t(c)].isNull())
            reinterpret_cast<QRgb*>(m_chunks[std::size_t(c)].scanLine(row - chunkRows * (c + m_firstChunk)))[x] = value;
        if (row - m_bottomPos >= 0 && row - m_bottomPos < m_tail.height())
            reinterpret_cast<QRgb*>(m_tail.scanLine(row - m_bottomPos))[x] = value;
        // m_firstTop is indexed by strip row directly, which agrees with pictureRow using it only
        // while m_top is 0.
        if (row >= 0 && row < m_firstTop.height())
            reinterpret_cast<QRgb*>(m_firstTop.scanLine(row))[x] = value;
    };
    for (auto it = m_holes.begin(); it != m_holes.end();) {
        const int y = frameRowOf(it->first, pos);
        if (y < 0) {
            ++it;
            continue;
        }
        const auto* line = reinterpret_cast<const QRgb*>(a.picture.constScanLine(y));
        Spans left;
        for (const auto& [from, to] : it->second) {
            int holeFrom = -1;
            for (int x = from; x < to; ++x) {
                const bool hole = x >= a.width || unknownAt(a, x, y);
                if (!hole)
                    setPixel(it->first, x, line[x]);
                if (hole && holeFrom < 0)
                    holeFrom = x;
                if (!hole && holeFrom >= 0) {
                    left.emplace_back(holeFrom, x);
                    holeFrom = -1;
                }
            }
            if (holeFrom >= 0)
                left.emplace_back(holeFrom, to);
        }
        // A row without holes must leave the map, since other code takes an entry to mean that
        // something is missing. erase also returns the iterator to continue from.
        if (left.empty()) {
            it = m_holes.erase(it);
        } else {
            it->second = std::move(left);
            ++it;
        }
    }
}

// Keeps hole entries only for rows [m_top, m_top + height()), so the strip's bounds must be up to
// date before the call.
void ScrollStitcher::dropHolesOutside()
{
    if (m_holes.empty())
        return;
    m_holes.erase(m_holes.begin(), m_holes.lower_bound(m_top));
    m_holes.erase(m_holes.lower_bound(m_top + height()), m_holes.end());
}

// Takes the first rows from the saved m_firstTop while the strip still begins at row 0. Once it
// has grown upward those rows are no longer at the top, and the strip's own pixels are used.
const std::uint8_t* ScrollStitcher::pictureRow(int i) const
{
    if (m_top == 0 && i < m_keptTop && i < m_firstTop.height())
        return m_firstTop.constScanLine(i);
    return rowAt(m_top + i);
}

QImage ScrollStitcher::picture() const
{
    const int width = m_size.width();
    const int rows = height();
    if (width <= 0 || rows <= 0)
        return {};
    const QSize size = m_sideways ? QSize(rows, width) : QSize(width, rows);
    // The finished picture is weighed against the memory budget on its own, without the chunks
    // already held. If the temporary file cannot be had, heap memory is tried before giving up.
    const bool spill = m_limits.memoryPixels < std::int64_t(width) * rows;
    QImage out = makeChunkImage(size, spill);
    if (out.isNull() && spill)
        out = makeChunkImage(size, false);
    if (out.isNull())
        return {};
    if (m_sideways) {
        transposeInto(out, width, rows, [&](int y) { return pictureRow(y); });
        return out;
    }
    const std::size_t bytes = std::size_t(width) * 4;
    for (int i = 0; i < rows; ++i) {
        const std::uint8_t* row = pictureRow(i);
        // The output is written row by row, and a row without stored pixels becomes zeros.
        if (row)
            std::memcpy(out.scanLine(i), row, bytes);
        else
            std::memset(out.scanLine(i), 0, bytes);
    }
    return out;
}

QImage ScrollStitcher::preview(QSize target) const
{
    if (m_sideways)
        return transposeImage(previewUpright(target.transposed()));
    return previewUpright(target);
}

// Builds a small view of the end that is growing, copying only the rows that can fit. The scale
// never exceeds 1. A strip 1000 wide with target 250 x 400 gives x = 0.25 and at most 1601 source
// rows, which scale to 400.
QImage ScrollStitcher::previewUpright(QSize target) const
{
    const int width = m_size.width();
    const int rows = height();
    if (m_tail.isNull() || rows <= 0 || target.isEmpty() || width <= 0)
        return {};
    const double x = std::min(double(target.width()) / width, 1.0);
    const int c = std::min(int(target.height() / x) + 1, rows);
    QImage strip(width, c, QImage::Format_RGB32);
    if (strip.isNull())
        return {};
    const int first = m_growingUp ? m_top : m_top + rows - c;
    const std::size_t bytes = std::size_t(width) * 4;
    for (int i = 0; i < c; ++i) {
        const int r = first + i;
        const std::uint8_t* row = nullptr;
        if (r < m_bottomPos + m_tailFrom)
            row = storedRow(r);
        else if (r - m_bottomPos >= 0 && r - m_bottomPos < m_tail.height())
            row = m_tail.constScanLine(r - m_bottomPos);
        if (row)
            std::memcpy(strip.scanLine(i), row, bytes);
        else
            std::memset(strip.scanLine(i), 0, bytes);
    }
    const QImage scaled = strip.scaled(std::max(1, int(std::lround(width * x))), std::max(1, int(std::lround(c * x))),
        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The extra source row can make the result too tall: at scale 1 a target height of 400 takes
    // 401 rows. The surplus is cut from the side away from the growing end.
    if (scaled.height() <= target.height())
        return scaled;
    const int cut = target.height();
    return scaled.copy(0, m_growingUp ? 0 : scaled.height() - cut, scaled.width(), cut);
}

// Returns to the state before the first frame. Size, limits, margin, direction and m_keptTop
// survive. m_memPixels must be cleared along with the chunks, or released memory would still count
// against the budget.
void ScrollStitcher::reset()
{
    m_pending = {};
    m_chunks.clear();
    m_memPixels = 0;
    m_storageFailed = false;
    m_firstChunk = 0;
    m_signatures.clear();
    m_firstSigRow = 0;
    m_top = 0;
    m_growingUp = false;
    m_firstTop = QImage();
    m_tail = QImage();
    m_bottomPos = 0;
    m_tailRows = 0;
    m_tailFrom = 0;
    m_holes.clear();
    m_prev.reset();
    m_prevPos = 0;
    m_ref.reset();
    m_refPos = 0;
    m_topFrame.reset();
    m_bottomFrame.reset();
    m_fixedTop = 0;
    m_fixedBottom = 0;
    m_barsMeasured = false;
    m_topCandidate = {};
    m_bottomCandidate = {};
    m_laneMask.fill(false);
    m_laneMaskSet = false;
    m_lastShift = 0;
    m_lostCount = 0;
    m_frameCount = 0;
    m_hintUsed = false;
    m_full = false;
}

} // namespace qx::capture
