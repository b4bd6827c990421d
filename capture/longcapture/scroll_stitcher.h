#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qx::capture {

// Rows and columns swapped; pictures of another depth are converted to RGB32 first.
QImage transposeImage(const QImage& picture);

// Joins the frames of a scrolling region into one tall picture (a sideways capture
// runs on transposed frames). Used by one thread at a time.
//
// A frame may come with places that show none of the region's content (the
// program's own windows over it): those pixels are unknown. They give no votes
// and match nothing in the search, and the strip takes what it already holds
// there instead. A place of the strip that no frame ever showed uncovered is
// kept as a hole, filled from the next frame that shows it; one left at the
// end stays flat dark grey in the picture. Where unknown places hide much of the
// scrolled rows, what little shows cannot tell where the frame belongs by itself:
// the place found must be confirmed by the rows the strip already holds there,
// else the frame is refused and changes nothing.
class ScrollStitcher {
public:
    static constexpr int lanes = 16;
    // What a place of the picture that no frame showed holds.
    static constexpr QRgb unseen = 0xFF2B2B2B;

    // One frame reduced for comparison: luma, and per row and lane a mean and a texture code.
    struct Analysis {
        QImage picture;
        int width = 0;
        int height = 0;
        int analysedWidth = 0;
        std::array<int, lanes + 1> laneBounds{};
        std::unique_ptr<std::uint8_t[]> luma; // height × analysedWidth
        std::vector<std::uint8_t> means; // height × lanes
        std::vector<std::uint8_t> codes; // height × lanes
        std::vector<std::uint32_t> sums; // height × lanes: the lane's luma total
        std::vector<std::uint16_t> texturedLanes; // per row, bit k for a textured lane k
        std::vector<std::uint16_t> flatLanes; // per row, bit k for lane k of one value throughout
        // Per row, bit k for lane k touching an unknown pixel (empty when none is): such a
        // lane row has texture code 0 and is neither textured nor flat.
        std::vector<std::uint16_t> unknownLanes;
        std::vector<QRect> unknownRects; // the unknown pixels, clipped to the frame
        std::vector<int> bucketStart; // 16385 starts into rows, by key lane·1024 + (mean >> 2)·16 + code
        std::vector<int> rows;

        const std::uint8_t* lumaRow(int r) const { return luma.get() + std::size_t(r) * analysedWidth; }
        std::uint8_t mean(int r, int k) const { return means[std::size_t(r) * lanes + k]; }
        std::uint8_t code(int r, int k) const { return codes[std::size_t(r) * lanes + k]; }
        std::uint32_t sum(int r, int k) const { return sums[std::size_t(r) * lanes + k]; }
        int laneWidth(int k) const { return laneBounds[k + 1] - laneBounds[k]; }
        unsigned unknown(int r) const { return unknownLanes.empty() ? 0u : unsigned(unknownLanes[std::size_t(r)]); }
        // At least 3 lanes have a textured row among rows [from, to).
        bool textured(int from, int to) const;
    };
    using AnalysisPtr = std::shared_ptr<const Analysis>;

    struct Hint {
        int shift = 0;
        bool valid = false;
    };

    struct Match {
        bool unchanged = false;
        bool found = false;
        bool bandsMeasured = false;
        int shift = 0; // old row = new row + shift
        double score = 0;
        int votes = 0;
        // The rows standing still at the frame's top and bottom, when they tell the bars.
        bool barsSeen = false;
        int staticTop = 0;
        int staticBottom = 0;
        std::array<bool, lanes> excluded{};
    };

    struct Candidate {
        int shift = 0; // or a strip position
        double score = 0;
        int matches = 0;
        double goodFraction = 0;
        int goodRows = 0;
    };

    struct Limits {
        int maxRows = 1048576;
        std::int64_t maxPixels = 536870911;
        std::int64_t memoryPixels = 60000000;
    };

    enum Status { Waiting = 0, Appended = 1, Unchanged = 2, Behind = 3, Lost = 4, Full = 5 };

    struct Step {
        int status = Waiting;
        int shift = 0; // content rows from the previous position; positive downwards
        double score = 0;
        int votes = 0;
        bool hinted = false;
        int fixedTop = 0;
        int fixedBottom = 0;
        int height = 0;
        // With status Lost: the frame showed too little of the region to confirm a place,
        // nothing changed and no lost step is counted; the next frame is taken instead.
        bool refused = false;
    };

    ScrollStitcher(QSize frameSize, Limits limits, int rightMargin, bool sideways);
    ~ScrollStitcher();
    ScrollStitcher(const ScrollStitcher&) = delete;
    ScrollStitcher& operator=(const ScrollStitcher&) = delete;

    Step add(const QImage& frame, Hint expected, bool trustHint);
    // The same for a frame with unknown pixels, given in the frame's own coordinates
    // (before the transposition of a sideways capture).
    Step add(const QImage& frame, const std::vector<QRect>& unknown, Hint expected, bool trustHint);
    static QString statusName(int status);

    QImage picture() const;
    QImage preview(QSize target) const;
    void reset();
    void setKeptTop(int rows);
    int height() const;
    int rowLimit() const;

    int frameCount() const { return m_frameCount; }
    bool hintUsed() const { return m_hintUsed; }
    bool full() const { return m_full; }
    int fixedTop() const { return m_fixedTop; }
    int fixedBottom() const { return m_fixedBottom; }

    static AnalysisPtr analyse(const QImage& frame, int rightMargin, const std::vector<QRect>& unknown = {});
    // Compares two analyses of one size with the stitcher's search context.
    Match findShift(const Analysis& older, const Analysis& newer, Hint hint) const;

private:
    struct Comparison;
    struct Signature {
        std::array<std::uint8_t, lanes> means{};
        std::array<std::uint8_t, lanes> codes{};
        std::uint16_t unknown = 0; // lanes no frame showed in this row
        bool stored = false;
    };
    // Column spans [first, second) of one strip row that no frame showed.
    using Spans = std::vector<std::pair<int, int>>;
    // A frame whose unknown pixels took what the strip holds at its position,
    // with the spans where the strip held nothing either.
    struct Repaired {
        QImage picture;
        std::map<int, Spans> holes; // by frame row
    };
    struct BarCandidate {
        int row = 0;
        int count = 0;
        int scrolled = 0;
    };
    struct StepState;
    // Frame rows [first, end) of the last write, stored at strip rows pos + first on. They are
    // copied once the next write shows which of them it leaves; reads take them from the frame.
    struct PendingRows {
        QImage frame;
        int pos = 0;
        int first = 0;
        int end = 0;
    };

    // Shift search.
    // The verdict when no shift is accepted: found is false, the view may be unchanged.
    Match looksUnchanged(const Comparison& c, Match measured) const;
    double shiftCost(const Comparison& c, int d) const;
    int refineShift(const Comparison& c, int d) const;
    bool edgeUnchanged(const Analysis& older, const Analysis& newer, int rows, bool atTop) const;

    // Storage.
    std::uint8_t* chunkRow(int row);
    const std::uint8_t* storedRow(int row) const;
    static QImage makeChunkImage(QSize size, bool spill);
    bool writeRows(const QImage& frame, int pos, int from, int to);
    void copyPendingOutside(int from, int to);
    void storeSignatures(const Analysis& a, int pos, int from, int to);
    const std::uint8_t* rowAt(int row) const;
    bool isHole(int row, int x) const;
    // Bit k for lane k (with a's lane bounds) touching a place of the strip row that no frame showed.
    unsigned holeLanes(int row, const Analysis& a) const;
    // The strip row that holds what frame row y of a frame at pos shows: the header and
    // footer bars as the strip keeps them, else the content row.
    int keptRowOf(int y, int pos) const;
    // The frame row of a frame at pos that shows strip row `row`; -1 for none.
    int frameRowOf(int row, int pos) const;
    Repaired repair(const QImage& picture, const Analysis& a, int pos) const;
    // What is kept of a placed frame to compare later frames with: where it showed
    // none of the region, what the strip holds there; only its holes stay unknown.
    AnalysisPtr keptAnalysis(const AnalysisPtr& a, const Repaired& repaired) const;
    void commitHoles(const Repaired& repaired, int pos, int from, int to);
    void fillHoles(const Analysis& a, int pos);
    void dropHolesOutside();
    const std::uint8_t* pictureRow(int i) const;
    QImage previewUpright(QSize target) const;

    // Stitching steps.
    Step result(int status);
    bool matchAnchor(const AnalysisPtr& anchor, int anchorPos, StepState& s);
    Candidate voteShift(const Analysis& a, bool* found) const;
    // Header and footer heights.
    struct Bars {
        int top = 0;
        int bottom = 0;
    };
    // With `contentOnly`, only the frame's rows between those bars count, and
    // none that land on the strip's own bars of those heights.
    Candidate scorePosition(const Analysis& a, int position, std::optional<Bars> contentOnly = {}) const;
    // The share of the scrolled rows' lanes that a frame does not show.
    double hiddenShare(const Analysis& a) const;
    // Whether the strip's rows agree with the frame placed at `position`, over
    // the rows between bars of those heights.
    bool confirmedAt(const Analysis& a, int position, Bars bars) const;
    // The frame's rows between the learned bars (at least one).
    int usableRows() const;
    // How far from the last place a frame's place is looked for first.
    int searchWindow() const;
    void learnBars(const Match& m, const Analysis& a, int shift);
    int frameRowsFrom() const;
    int frameRowsTo() const;

    QSize m_size;
    Limits m_limits;
    int m_rightMargin;
    bool m_sideways;

    std::deque<QImage> m_chunks;
    int m_firstChunk = 0;
    std::int64_t m_memPixels = 0;
    PendingRows m_pending;
    bool m_storageFailed = false;
    std::deque<Signature> m_signatures;
    int m_firstSigRow = 0;
    int m_top = 0;
    bool m_growingUp = false;
    QImage m_firstTop;
    int m_keptTop = 0;
    QImage m_tail;
    int m_bottomPos = 0;
    int m_tailRows = 0;
    int m_tailFrom = 0;
    std::map<int, Spans> m_holes; // by strip row

    AnalysisPtr m_prev;
    int m_prevPos = 0;
    AnalysisPtr m_ref;
    int m_refPos = 0;
    AnalysisPtr m_topFrame;
    AnalysisPtr m_bottomFrame;
    int m_fixedTop = 0;
    int m_fixedBottom = 0;
    bool m_barsMeasured = false;
    BarCandidate m_topCandidate;
    BarCandidate m_bottomCandidate;
    std::array<bool, lanes> m_laneMask{};
    bool m_laneMaskSet = false;
    int m_lastShift = 0;
    int m_lostCount = 0;
    int m_frameCount = 0;
    bool m_hintUsed = false;
    bool m_full = false;
};

} // namespace qx::capture
