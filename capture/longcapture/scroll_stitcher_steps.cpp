// The stitching steps: where each new frame belongs in the strip.
#include "capture/longcapture/scroll_stitcher.h"

#include "capture/longcapture/stitch_kernels.h"

#include <algorithm>
#include <bit>

namespace qx::capture {

namespace {

// A frame hiding more of the scrolled rows' lanes than this is placed only where
// the strip confirms it: too little of it shows to tell a place by itself.
constexpr double maxHiddenShare = 0.25;
// What confirms a place: the shift search's own figures for accepting a shift.
constexpr int minConfirmingMatches = 24;
constexpr double minConfirmedScore = 0.6;
// A place scoring within this of the confirmed one's, this far from it, leaves
// the frame's place open.
constexpr double rivalScoreMargin = 0.02;
constexpr int minRivalDistance = 3;
// So many matching lane rows tell a place by themselves.
constexpr int strongMatches = 1000;

} // namespace

// What one call of add knows about its frame.
struct ScrollStitcher::StepState {
    // The frame's own analysis, before any hidden part is repaired; keptAnalysis derives from it
    // the one that later frames are compared with.
    AnalysisPtr a;
    int H = 0;
    // Rows between the bars, at least 1. It stands in as the vote count when a match reports an
    // unchanged picture.
    int usable = 1;
    // Its shift is counted from m_prevPos, even when the match was made against the reference or
    // an edge frame.
    Match m;
    // Makes this frame the new reference wherever it lands, because the old one was tried without
    // success or was bypassed.
    bool reanchor = false;
    // Set when the place came from an edge frame: such a jump neither predicts the next shift nor
    // teaches the bars.
    bool noPrediction = false;
};

// A value outside the listed statuses gives an empty string.
QString ScrollStitcher::statusName(int status)
{
    switch (status) {
    case Waiting:
        return QStringLiteral("waiting");
    case Appended:
        return QStringLiteral("appended");
    case Unchanged:
        return QStringLiteral("unchanged");
    case Behind:
        return QStringLiteral("behind");
    case Lost:
        return QStringLiteral("lost");
    case Full:
        return QStringLiteral("full");
    default:
        return {};
    }
}

// Every step passes through here, so a storage failure turns into the lasting full state, and a
// full strip reports Full whatever status was asked for. Height and bars are read at the time of
// the call, so state must be updated first; shift, score and votes are left to the caller.
ScrollStitcher::Step ScrollStitcher::result(int status)
{
    if (m_storageFailed)
        m_full = true;
    Step step;
    step.status = m_full ? Full : status;
    step.fixedTop = m_fixedTop;
    step.fixedBottom = m_fixedBottom;
    step.height = height();
    return step;
}

// Kept at 1 or more even if the two bars together cover the frame, since callers divide it and use
// it as a count.
int ScrollStitcher::usableRows() const
{
    return std::max(m_size.height() - m_fixedTop - m_fixedBottom, 1);
}

// A third of the usable rows within fixed limits: 900 rows give 300, 90 rows give 48, 1200 rows
// give 320.
int ScrollStitcher::searchWindow() const
{
    return std::clamp(usableRows() / 3, 48, 320);
}

// Until the bars have been measured, the whole frame height takes part in comparisons.
int ScrollStitcher::frameRowsFrom() const
{
    return m_barsMeasured ? m_fixedTop : 0;
}

int ScrollStitcher::frameRowsTo() const
{
    return m_barsMeasured ? m_size.height() - m_fixedBottom : m_size.height();
}

ScrollStitcher::Step ScrollStitcher::add(const QImage& frame, Hint expected, bool trustHint)
{
    return add(frame, {}, expected, trustHint);
}

// Finds the strip row D on which the frame's row 0 falls, trying the cheaper and nearer evidence
// first: the reference frame, the previous frame, the two edge frames, then a vote over the whole
// strip. D then decides the outcome: above m_top the strip grows upwards, below m_bottomPos it
// grows downwards, and in between the frame is behind. The first frame sits at 0, so positions
// above it are negative.
ScrollStitcher::Step ScrollStitcher::add(
    const QImage& frame, const std::vector<QRect>& unknown, Hint expected, bool trustHint)
{
    QImage picture = frame;
    std::vector<QRect> hidden = unknown;
    // Sideways scrolling is stitched as vertical scrolling of the transposed picture. m_size is
    // already in transposed form, and a frame of another size becomes a null image that the size
    // check below turns away.
    if (m_sideways) {
        picture = frame.size() == m_size.transposed() ? transposeImage(frame) : QImage();
        // The hidden places must be transposed along with the picture, x with y and width with
        // height, or they would mask the wrong lanes.
        for (QRect& place : hidden)
            place = QRect(place.y(), place.x(), place.height(), place.width());
    }
    // Checked before the frame is counted or compared, so a wrong size or depth leaves the
    // positions and the lost count as they were.
    if (picture.size() != m_size || picture.depth() != 32)
        return result(Lost);
    if (m_full)
        return result(Full);
    ++m_frameCount;
    StepState s;
    s.a = analyse(picture, m_rightMargin, hidden);
    const Analysis& a = *s.a;
    const int H = m_size.height();
    s.H = H;

    // The first frame defines position 0 and fills every role at once: reference, previous, top
    // edge and bottom edge. Later steps rely on these being set together.
    if (!m_prev) {
        const Repaired first = repair(picture, a, 0);
        picture = first.picture;
        const bool ok = writeRows(picture, 0, 0, H);
        storeSignatures(a, 0, 0, H);
        commitHoles(first, 0, 0, H);
        m_firstTop = picture.copy(0, 0, picture.width(), std::max(H / 4, 1));
        m_tail = picture;
        m_bottomPos = 0;
        m_tailFrom = 0;
        m_tailRows = std::min(rowLimit(), H);
        m_full = !ok;
        m_ref = m_prev = m_topFrame = m_bottomFrame = s.a;
        m_refPos = m_prevPos = 0;
        return result(m_full ? Full : Appended);
    }

    s.usable = usableRows();
    const int window = searchWindow();
    Match& m = s.m;

    bool refTried = false;
    // Measuring against an older reference keeps small errors from adding up over a chain of short
    // shifts. It is tried only while the previous position is within the search window of it.
    if (m_ref && m_ref != m_prev && std::abs(m_prevPos - m_refPos) <= window) {
        refTried = true;
        const int off = m_prevPos - m_refPos;
        Hint hint;
        // The hint is relative to the previous frame and must be moved to the reference. With the
        // reference at 100, the previous frame at 140 and 30 expected, the hint is 70; a found
        // shift of 72 gives p = 172, which becomes a shift of 32.
        if (expected.valid && expected.shift != 0)
            hint = {off + expected.shift, true};
        else if (m_lastShift != 0)
            hint = {off + m_lastShift, true};
        const Match r = findShift(*m_ref, a, hint);
        // An unchanged result here means the frame equals the reference, not the previous frame:
        // if the two lie apart, the page has scrolled back and the shift is m_refPos - m_prevPos.
        if (r.unchanged || (r.found && std::abs(r.shift) <= window && r.score >= 0.8)) {
            const int p = m_refPos + (r.found ? r.shift : 0);
            if (p == m_prevPos) {
                m.unchanged = true;
            } else {
                m = r;
                m.unchanged = false;
                m.found = true;
                m.shift = p - m_prevPos;
                if (r.unchanged) {
                    m.score = 1.0;
                    m.votes = s.usable;
                }
            }
        }
    }
    if (!m.found && !m.unchanged) {
        m = findShift(*m_prev, a, expected);
        // If the reference was tried and did not match, this frame replaces it once it is placed.
        s.reanchor = refTried;
    }
    // Last of the direct comparisons: the page may have jumped back to one of the strip's ends.
    // The bottom edge is asked first, and the top only if that fails.
    if (!m.found && !m.unchanged) {
        if (!matchAnchor(m_bottomFrame, m_bottomPos, s))
            matchAnchor(m_topFrame, m_top, s);
    }
    // A frame that hides much of the region, or is compared with one that does,
    // keeps a place only where the rows stored there agree with what it shows.
    const bool obscured = hiddenShare(a) > maxHiddenShare || hiddenShare(*m_prev) > maxHiddenShare;
    // Rows that stay as they are tell no place: the bars as learned, and those
    // this comparison saw standing still.
    const Bars bars{std::max(m_barsMeasured ? m_fixedTop : 0, m.barsSeen ? m.staticTop : 0),
        std::max(m_barsMeasured ? m_fixedBottom : 0, m.barsSeen ? m.staticBottom : 0)};
    // An unconfirmed match is wiped together with its flags, so what follows treats the frame as
    // if no comparison had succeeded.
    if (obscured && (m.found || m.unchanged) && !confirmedAt(a, m_prevPos + (m.found ? m.shift : 0), bars)) {
        m = Match{};
        s.reanchor = false;
        s.noPrediction = false;
    }
    // With a strip no taller than one frame there is no range of positions to vote on. A voted
    // place lies between m_top and m_bottomPos, so the strip does not grow; the frame becomes both
    // previous and reference, and only holes are filled.
    if (!m.found && !m.unchanged && height() > H) {
        bool found = false;
        const Candidate v = voteShift(a, &found);
        if (found) {
            const int old = m_prevPos;
            m_prev = m_ref = keptAnalysis(s.a, repair(picture, a, v.shift));
            m_prevPos = m_refPos = v.shift;
            // The distance jumped says nothing about the scrolling pace, so it must not serve as
            // the next hint.
            m_lastShift = 0;
            m_lostCount = 0;
            fillHoles(a, v.shift);
            Step step = result(Behind);
            step.shift = v.shift - old;
            step.score = v.score;
            step.votes = v.matches;
            return step;
        }
    }

    const int fT = m_fixedTop;
    const int fB = m_fixedBottom;
    // A still frame may show content that has changed in place, so at either end of the strip the
    // rows belonging to that edge frame are written again. Elsewhere only holes are filled.
    if (m.unchanged) {
        const Repaired r = repair(picture, a, m_prevPos);
        const AnalysisPtr kept = keptAnalysis(s.a, r);
        if (m_prevPos == m_bottomPos) {
            writeRows(r.picture, m_bottomPos, m_tailFrom, H - fB);
            storeSignatures(a, m_bottomPos, m_tailFrom, H);
            commitHoles(r, m_bottomPos, m_tailFrom, H);
            m_tail = r.picture;
            m_bottomFrame = kept;
        } else if (m_prevPos == m_top) {
            // The top frame leaves out the bottom bar and the lowest sixth of the usable rows.
            // With H = 1000 and bars of 60 and 40, that is 1000 - 900 / 6 - 40 = 810 rows.
            const int h = H - (H - fT - fB) / 6 - fB;
            writeRows(r.picture, m_top, 0, h);
            storeSignatures(a, m_top, 0, h);
            commitHoles(r, m_top, 0, h);
            // The bottom frame must not later overwrite what the top frame has just written. With
            // m_top = 0, m_bottomPos = 300 and h = 810, its own rows start no earlier than 510.
            m_tailFrom = std::max(m_tailFrom, std::min(h + m_top - m_bottomPos, H - fB));
            m_topFrame = kept;
        }
        fillHoles(a, m_prevPos);
        if (m_refPos == m_prevPos || s.reanchor) {
            m_ref = kept;
            m_refPos = m_prevPos;
        }
        m_prev = kept;
        m_lostCount = 0;
        return result(Unchanged);
    }

    bool hinted = false;
    // A largely hidden frame is refused before the hint is considered, and it does not raise the
    // lost count.
    if (!m.found && obscured) {
        Step step = result(Lost);
        step.refused = true;
        return step;
    }
    if (!m.found) {
        // A trusted hint places the frame without picture evidence. The hinted flag therefore
        // keeps this frame from teaching the bars, filling holes or pulling in an edge of the
        // strip.
        if (trustHint && expected.valid && expected.shift != 0) {
            m.shift = expected.shift;
            hinted = true;
            m_hintUsed = true;
            s.reanchor = true;
        } else {
            ++m_lostCount;
            return result(Lost);
        }
    }

    m_lostCount = 0;
    const int shift = m.shift;
    m_lastShift = s.noPrediction ? 0 : shift;
    // Bars are learned before the frame is repaired and written, because the row ranges below read
    // m_fixedTop and m_fixedBottom afresh.
    if (m.bandsMeasured && !hinted && !s.noPrediction)
        learnBars(m, a, shift);

    auto stepOf = [&](int status) {
        Step step = result(status);
        step.shift = shift;
        step.score = m.score;
        step.votes = m.votes;
        step.hinted = hinted;
        return step;
    };
    const int D = m_prevPos + shift;
    const Repaired r = repair(picture, a, D);
    const AnalysisPtr kept = keptAnalysis(s.a, r);
    // The reference moves on once the frame is a full search window away, since a later comparison
    // with it would fall outside the accepted shift.
    auto refresh = [&] {
        if (s.reanchor || !m_ref || std::abs(D - m_refPos) >= window) {
            m_ref = kept;
            m_refPos = D;
        }
    };
    const int headRows = H - (m_size.height() - m_fixedTop - m_fixedBottom) / 6 - m_fixedBottom;

    // The rows must cover the new part plus the old top bar, which would otherwise remain inside
    // the strip. With H = 1000, bars of 60 and 40 and a move of 50 rows up, g is 110 but 810 rows
    // are written; a move of 800 gives 860.
    if (D < m_top) {
        const int g = m_fixedTop + (m_top - D);
        const int rows = std::clamp(g, std::min(headRows, H - m_fixedBottom), H - m_fixedBottom);
        const int oldTop = m_top;
        // The top stops where the strip would exceed its row limit, counted up from its bottom
        // end.
        m_top = std::max(D, m_bottomPos + m_tailRows - rowLimit());
        const bool ok = writeRows(r.picture, D, 0, rows);
        // The top was moved before writing, so it goes back here; otherwise the strip would count
        // rows that were not stored.
        if (m_storageFailed) {
            m_top = oldTop;
            return stepOf(Full);
        }
        storeSignatures(a, D, 0, rows);
        commitHoles(r, D, 0, rows);
        if (!hinted)
            fillHoles(a, D);
        dropHolesOutside();
        m_tailFrom = std::max(m_tailFrom, std::min(D + rows - m_bottomPos, H - m_fixedBottom));
        m_prev = kept;
        m_prevPos = D;
        m_topFrame = kept;
        refresh();
        m_growingUp = true;
        if (ok && height() < rowLimit())
            return stepOf(Appended);
        m_full = true;
        return stepOf(Full);
    }

    // Inside the strip the frame normally only updates where the view is. If the previous frame
    // was an edge frame and edgeUnchanged accepts the move, that edge instead follows the frame
    // inwards to D and the strip gets shorter.
    if (D <= m_bottomPos) {
        const AnalysisPtr previous = m_prev;
        if (m_prevPos == m_bottomPos && !hinted && edgeUnchanged(*previous, a, m_bottomPos - D, false)) {
            m_tail = r.picture;
            m_bottomPos = D;
            // The retreated bottom frame owns its rows from below the top bar or from a sixth of
            // its height, whichever is lower down. A frame of 1000 rows with a bar of 60 starts at
            // 166.
            m_tailFrom = std::max(m_fixedTop, H / 6);
            m_tailRows = std::min(m_top + rowLimit() - D, H);
            storeSignatures(a, D, m_tailFrom, H);
            commitHoles(r, D, m_tailFrom, H);
            m_bottomFrame = kept;
            m_prev = kept;
            m_prevPos = D;
        } else if (m_prevPos == m_top && !hinted && edgeUnchanged(*previous, a, D - m_top, true)) {
            m_top = D;
            writeRows(r.picture, D, 0, headRows);
            storeSignatures(a, D, 0, headRows);
            commitHoles(r, D, 0, headRows);
            m_tailFrom = std::max(m_tailFrom, std::min(headRows - m_bottomPos + D, H - m_fixedBottom));
            m_topFrame = kept;
            m_prev = kept;
            m_prevPos = D;
        } else {
            m_prev = kept;
            m_prevPos = D;
            // A reference still within reach is kept. Otherwise control falls to the shared ending
            // below, which also serves the two edge moves and makes this frame the reference.
            if (!s.reanchor && m_ref && std::abs(D - m_refPos) < window) {
                if (!hinted)
                    fillHoles(a, D);
                return stepOf(Behind);
            }
        }
        if (!hinted)
            fillHoles(a, D);
        dropHolesOutside();
        m_ref = kept;
        m_refPos = D;
        return stepOf(Behind);
    }

    m_prev = kept;
    m_prevPos = D;
    refresh();
    // A still band taller than a third of the frame is not believed to be a header.
    const int staticTop = (m.barsSeen && m.staticTop <= H / 3) ? m.staticTop : 0;
    // Rows are preferably taken from a quarter of the way down, clear of the bar and of whatever
    // stood still at the top in this comparison.
    const int P = std::max({m_fixedTop, staticTop, H / 4});
    // The frame row at which the strip's present content ends. Writing must start there at the
    // latest, or a gap would open. With H = 1000, bars of 60 and 40 and m_bottomPos = 0, D = 100
    // gives g = 860 and writing starts at 250; D = 800 gives g = 160 and it starts at 160.
    const int g = m_bottomPos + H - m_fixedBottom - D;
    const int from = P < g ? P : std::max(g, m_fixedTop);
    const bool ok = writeRows(r.picture, D, from, H - m_fixedBottom);
    // Returns before m_bottomPos moves, so the strip keeps its former end.
    if (m_storageFailed)
        return stepOf(Full);
    storeSignatures(a, D, from, H);
    commitHoles(r, D, from, H);
    // The written rows stop above the bottom bar; the tail keeps the whole picture, bar included.
    m_tail = r.picture;
    m_bottomPos = D;
    m_tailFrom = from;
    m_tailRows = std::min(m_top + rowLimit() - D, H);
    if (!hinted)
        fillHoles(a, D);
    dropHolesOutside();
    m_bottomFrame = kept;
    m_growingUp = false;
    if (ok && height() < rowLimit())
        return stepOf(Appended);
    m_full = true;
    return stepOf(Full);
}

// Later frames should be compared with the repaired picture, in which only the spans still missing
// count as hidden. A frame with nothing hidden shares its analysis instead of being analysed
// again.
ScrollStitcher::AnalysisPtr ScrollStitcher::keptAnalysis(const AnalysisPtr& a, const Repaired& repaired) const
{
    if (a->unknownRects.empty())
        return a;
    std::vector<QRect> holes;
    for (const auto& [row, spans] : repaired.holes) {
        for (const auto& [from, to] : spans)
            holes.emplace_back(from, row, to - from, 1);
    }
    return analyse(repaired.picture, m_rightMargin, holes);
}

// The first sighting of the bars is taken as it is. After that a bar shrinks at once but grows
// only on repeated evidence, because a bar set too tall would cut real content out of the strip.
void ScrollStitcher::learnBars(const Match& m, const Analysis& a, int shift)
{
    const int H = m_size.height();
    if (m.barsSeen && !m_barsMeasured) {
        m_fixedTop = m.staticTop;
        m_fixedBottom = m.staticBottom;
        m_barsMeasured = true;
    } else if (m.barsSeen) {
        auto learn = [&](int seen, int& fixed, BarCandidate& candidate, bool header) {
            if (seen < fixed) {
                fixed = seen;
                candidate = {};
                return;
            }
            // A plain band looks the same whether it scrolls or not, so the extra rows must have
            // texture before they can count as standing still.
            const bool textured = header ? a.textured(fixed, seen) : a.textured(H - seen, H - fixed);
            if (std::abs(shift) >= 8 && seen > fixed && seen <= H / 3 && textured) {
                // Sightings within 2 rows of the candidate add up until there are three of them
                // and 48 scrolled rows. Shifts of 20 suffice at the third sighting (60 rows),
                // shifts of 10 only at the fifth (50). A differing height starts a new candidate,
                // and shifts under 8 leave the candidate alone.
                if (candidate.count >= 1 && std::abs(candidate.row - seen) <= 2) {
                    ++candidate.count;
                    candidate.scrolled += std::abs(shift);
                    if (candidate.count >= 3 && candidate.scrolled >= 48) {
                        fixed = std::min(seen, candidate.row);
                        candidate = {};
                    }
                } else {
                    candidate = {seen, 1, std::abs(shift)};
                }
            } else if (std::abs(shift) >= 8) {
                candidate = {};
            }
        };
        learn(m.staticTop, m_fixedTop, m_topCandidate, true);
        learn(m.staticBottom, m_fixedBottom, m_bottomCandidate, false);
    }
    // The mask starts with the lanes excluded at the first shift of 12 or more and can only
    // shrink: a lane stays masked only while each further shift of that size excludes it too.
    if (std::abs(shift) >= 12) {
        if (!m_laneMaskSet) {
            m_laneMask = m.excluded;
            m_laneMaskSet = true;
        } else {
            for (int k = 0; k < lanes; ++k)
                m_laneMask[k] = m_laneMask[k] && m.excluded[k];
        }
    }
}

// Compares the frame with an edge frame without a hint and, on success, rewrites the match
// relative to m_prevPos. A place equal to m_prevPos becomes unchanged rather than a shift of 0. An
// anchor that is also the previous frame or the reference is skipped.
bool ScrollStitcher::matchAnchor(const AnalysisPtr& anchor, int anchorPos, StepState& s)
{
    if (!anchor || anchor == m_prev || anchor == m_ref)
        return false;
    const Match r = findShift(*anchor, *s.a, Hint{});
    if (!(r.unchanged || (r.found && r.score >= 0.72)))
        return false;
    const int p = anchorPos + (r.found ? r.shift : 0);
    if (p == m_prevPos) {
        s.m = Match{};
        s.m.unchanged = true;
    } else {
        s.m = r;
        s.m.unchanged = false;
        s.m.found = true;
        s.m.shift = p - m_prevPos;
        if (r.unchanged) {
            s.m.score = 1.0;
            s.m.votes = s.usable;
        }
    }
    s.reanchor = true;
    s.noPrediction = true;
    return true;
}

// Lays the frame on the strip at the given position and counts the lanes whose luma agrees. With
// contentOnly set, the bars are left out on both sides: the frame's own and those stored at the
// two ends of the strip, which would match or clash regardless of the position.
ScrollStitcher::Candidate ScrollStitcher::scorePosition(
    const Analysis& a, int position, std::optional<Bars> contentOnly) const
{
    const int H = m_size.height();
    const int u0 = contentOnly ? contentOnly->top : frameRowsFrom();
    const int u1 = contentOnly ? H - contentOnly->bottom : frameRowsTo();
    const auto onStripBar = [&](int r) {
        return contentOnly
            && ((r >= m_top && r < m_top + contentOnly->top)
                || (r >= m_bottomPos + H - contentOnly->bottom && r < m_bottomPos + H));
    };
    int compared = 0;
    int matches = 0;
    int rows = 0;
    int goodRows = 0;
    std::vector<std::uint8_t> stripLuma(std::size_t(a.analysedWidth));
    for (int j = u0; j < u1; ++j) {
        const int r = position + j;
        if (onStripBar(r))
            continue;
        const std::uint8_t* row = rowAt(r);
        if (!row)
            continue;
        const Signature* sig = (r >= m_firstSigRow && r < m_firstSigRow + int(m_signatures.size()))
            ? &m_signatures[std::size_t(r - m_firstSigRow)]
            : nullptr;
        int n = 0;
        int mm = 0;
        // One bit per lane: a lane hidden in the frame, marked unknown in the strip's signature or
        // lying in a hole is no evidence either way.
        const unsigned hidden = a.unknown(j) | (sig ? sig->unknown : 0u) | holeLanes(r, a);
        for (int k = 0; k < lanes; ++k) {
            if ((m_laneMaskSet && m_laneMask[k]) || (hidden >> k & 1))
                continue;
            // A lane with code 0 on both sides is not counted; a code on either side is enough to
            // compare it, so content present on one side only can lower the score.
            if (a.code(j, k) == 0 && !(sig && sig->codes[k] != 0))
                continue;
            ++n;
            // Only the lanes compared are brought to luma: a frame hidden in part compares few.
            const int x0 = a.laneBounds[k];
            const int w = a.laneWidth(k);
            stitch::luma(reinterpret_cast<const std::uint32_t*>(row) + x0, stripLuma.data() + x0, w);
            // A lane matches when the difference averages at most 3 per pixel: 120 in total for a
            // lane 40 pixels wide.
            mm += stitch::sad(a.lumaRow(j) + x0, stripLuma.data() + x0, w) <= std::uint32_t(3 * w);
        }
        if (n > 0) {
            matches += mm;
            compared += n;
            ++rows;
            // A row is good when at least three quarters of its compared lanes match, such as 6 of
            // 8.
            goodRows += 4 * mm >= 3 * n;
        }
    }
    Candidate c;
    c.shift = position;
    c.matches = matches;
    c.goodRows = goodRows;
    c.score = compared ? double(matches) / compared : 0;
    c.goodFraction = rows ? double(goodRows) / rows : 0;
    return c;
}

// The share of hidden lanes among the rows between the bars, from 0 to 1. Hidden parts over the
// bars do not count.
double ScrollStitcher::hiddenShare(const Analysis& a) const
{
    const int from = frameRowsFrom();
    const int to = std::min(frameRowsTo(), a.height);
    if (a.unknownLanes.empty() || to <= from)
        return 0;
    int hidden = 0;
    for (int r = from; r < to; ++r)
        hidden += std::popcount(a.unknown(r));
    return double(hidden) / (double(to - from) * lanes);
}

// The place needs enough matching lanes and a fair score, and then, unless the matches are strong,
// must have no comparable rival in the search window.
bool ScrollStitcher::confirmedAt(const Analysis& a, int position, Bars bars) const
{
    const Candidate c = scorePosition(a, position, bars);
    if (c.matches < minConfirmingMatches || c.score < minConfirmedScore)
        return false;
    if (c.matches >= strongMatches)
        return true;
    // Little that shows must also tell the place from the others the strip holds
    // about it: a few lanes of margin and the start of a line match a page
    // scrolled by a line about as well as in place.
    const int reach = searchWindow();
    for (int p = std::max(m_top, position - reach); p <= std::min(m_bottomPos, position + reach); ++p) {
        if (std::abs(p - position) < minRivalDistance)
            continue;
        const Candidate rival = scorePosition(a, p, bars);
        // A rival counts only if it also has at least half the matches. Against a score of 0.90
        // with 200 matches, one of 0.89 with 100 leaves the place open, while one with 90 does
        // not.
        if (rival.score >= c.score - rivalScoreMargin && 2 * rival.matches >= c.matches)
            return false;
    }
    return true;
}

// Finds the frame anywhere in the strip without a starting guess. Stored row signatures vote for
// positions, the strongest few peaks are scored on real pixels, and the best is accepted only if
// it stands out from the others. With found left false, the returned candidate means nothing.
ScrollStitcher::Candidate ScrollStitcher::voteShift(const Analysis& a, bool* found) const
{
    *found = false;
    const int H = m_size.height();
    const int u0 = frameRowsFrom();
    const int u1 = frameRowsTo();
    if (u1 - u0 <= 15 || m_signatures.empty() || m_tail.isNull() || m_top >= m_bottomPos)
        return {};

    // One counter for each position from m_top to m_bottomPos, both included.
    std::vector<int> votes(std::size_t(m_bottomPos - m_top + 1), 0);
    const int sigEnd = m_firstSigRow + int(m_signatures.size());
    const int firstRow = std::max(m_top + u0, m_firstSigRow);
    const int lastRow = std::min(sigEnd, m_bottomPos + u1);
    for (int i = firstRow; i < lastRow; i += 2) {
        const Signature& sig = m_signatures[std::size_t(i - m_firstSigRow)];
        for (int k = 0; k < lanes; ++k) {
            if (m_laneMaskSet && m_laneMask[k])
                continue;
            const int c = sig.codes[k];
            if (c == 0 || (sig.unknown >> k & 1))
                continue;
            const int m = sig.means[k] >> 2;
            // Neighbouring brightness steps are looked up too, so a slight change does not lose
            // the row: a mean of 130 is step 32, and steps 31 to 33 are tried.
            for (int mm = std::max(m - 1, 0); mm <= std::min(m + 1, 63); ++mm) {
                // Lane, brightness step and code form one index: lane 2, step 32 and code 5 give
                // 2048 + 512 + 5 = 2565. The next entry of bucketStart ends the bucket.
                const int key = k * 1024 + mm * 16 + c;
                const int from = a.bucketStart[key];
                const int to = a.bucketStart[key + 1];
                // A signature shared by more than 48 frame rows would spread votes over many
                // positions and is passed over.
                if (to - from < 1 || to - from > 48)
                    continue;
                for (int b = from; b < to; ++b) {
                    const int n = a.rows[std::size_t(b)];
                    if (n < u0 || n >= u1)
                        continue;
                    // Strip row 500 matching frame row 120 votes for position 380.
                    const int p = i - n;
                    if (p >= m_top && p <= m_bottomPos)
                        ++votes[std::size_t(p - m_top)];
                }
            }
        }
    }

    struct Peak {
        int position;
        int votes;
    };
    std::vector<Peak> peaks;
    for (int p = m_top; p <= m_bottomPos; ++p) {
        const int v = votes[std::size_t(p - m_top)];
        if (v < 8)
            continue;
        // Positions within 7 rows of a kept peak compete with it for one place, so a single broad
        // peak cannot take up all six.
        auto near
            = std::find_if(peaks.begin(), peaks.end(), [&](const Peak& k) { return std::abs(k.position - p) <= 7; });
        if (near != peaks.end()) {
            if (v > near->votes)
                *near = {p, v};
        } else if (peaks.size() < 6) {
            peaks.push_back({p, v});
        } else {
            auto weakest = std::min_element(
                peaks.begin(), peaks.end(), [](const Peak& x, const Peak& y) { return x.votes < y.votes; });
            if (v > weakest->votes)
                *weakest = {p, v};
        }
    }
    if (peaks.empty())
        return {};

    std::vector<Candidate> scored;
    for (const Peak& peak : peaks) {
        Candidate best{peak.position, 0, 0, 0, 0};
        bool have = false;
        // The neighbours on both sides are scored as well, as a vote peak can be a row off.
        // Clamping at the ends of the strip may score one position twice, which does no harm.
        for (int q = peak.position - 1; q <= peak.position + 1; ++q) {
            const Candidate c = scorePosition(a, std::clamp(q, m_top, m_bottomPos));
            if (!have) {
                if (c.score > 0 || c.matches > 0) {
                    best = c;
                    have = true;
                }
            } else if (c.score > best.score || (c.score == best.score && c.matches > best.matches)) {
                best = c;
            }
        }
        scored.push_back(best);
    }
    std::size_t bi = 0;
    for (std::size_t i = 1; i < scored.size(); ++i) {
        if (scored[i].score > scored[bi].score)
            bi = i;
    }
    const Candidate best = scored[bi];
    const Candidate* rival = nullptr;
    for (const Candidate& c : scored) {
        // Only a place more than 15 rows away is a rival; closer ones are taken as the same place.
        if (std::abs(c.shift - best.shift) > 15 && (!rival || c.score > rival->score))
            rival = &c;
    }
    const double rivalScore = rival ? rival->score : 0;
    const double rivalGood = rival ? rival->goodFraction : 0;
    if (best.matches < 64 || best.goodRows < 24)
        return {};
    // Repeating content fits in several places almost equally well. With a best of 0.95 and a
    // rival of 0.92, the candidates from 0.90 up with 64 matches are considered, and the one
    // nearest the previous position wins, provided it lies within two frame heights.
    if (best.score >= 0.88 && rivalScore >= best.score - 0.05) {
        const Candidate* closest = nullptr;
        for (const Candidate& c : scored) {
            if (c.score >= best.score - 0.05 && c.matches >= 64
                && (!closest || std::abs(c.shift - m_prevPos) < std::abs(closest->shift - m_prevPos)))
                closest = &c;
        }
        if (closest && std::abs(closest->shift - m_prevPos) <= 2 * H) {
            *found = true;
            return *closest;
        }
        return {};
    }
    // A good score needs a lead of 0.06 or a weak rival: 0.80 passes against 0.69 but not against
    // 0.75.
    if (best.score >= 0.78 && (best.score >= rivalScore + 0.06 || rivalScore < 0.7)) {
        *found = true;
        return best;
    }
    // A low score, as when much of the page has changed, is accepted only with many matches and a
    // wide lead: 0.40 passes against 0.15, since 2.5 times that is 0.375, if the share of good
    // rows leads likewise.
    if (best.score >= 0.3 && best.goodFraction >= 0.45 && best.matches >= 160 && best.score >= 2.5 * rivalScore
        && best.goodFraction >= 2.5 * rivalGood) {
        *found = true;
        return best;
    }
    return {};
}

} // namespace qx::capture
