/*
 * Keeps the list of rectangles a click at the pointer could take, and the position reached in it.
 * updateHover rebuilds the list, wheelAt moves through it by way of stepHover, and hoverRect and
 * clickTarget read the result. Candidates are relative to the origin of candidatesScreen_, whereas
 * sources_ and extraWindow_ use desktop coordinates, so each crossing needs the origin subtracted
 * or added.
 */
#include "capture/screen/capture_session.h"

#include "capture/screen/element_reader.h"

#include <QDateTime>

#include <algorithm>

// Which window or element a click would take, and stepping through them.
namespace qx::capture {

namespace {

const char* const tabWindowsOnly = QT_TRANSLATE_NOOP("qx::capture::CaptureSession", "只检测窗口 · Tab 切换");
const char* const tabElements = QT_TRANSLATE_NOOP("qx::capture::CaptureSession", "检测界面元素 · Tab 切换");

} // namespace

void CaptureSession::updateHover(int screen, const QPoint& point)
{
    const CaptureScreen* s = screenOf(screen);
    if (!s)
        return;
    const QRect bounds(QPoint(0, 0), s->pixels());
    const QPoint offset = s->origin();
    QList<QRect> windows;
    windows.reserve(qsizetype(sources_.windows.size()));
    // With a screen origin of (1920, 0), a window at desktop x 2000 becomes x 80 here.
    for (const QRect& w : sources_.windows)
        windows.append(w.translated(-offset));
    // Stays empty in windows-only mode, so hoverCandidates has no child rectangles to ask for.
    std::function<QList<QRect>(int)> children;
    if (!windowsOnly_ && sources_.children) {
        children = [this, offset](int index) {
            QList<QRect> list;
            for (const QRect& r : sources_.children(std::size_t(index)))
                list.append(r.translated(-offset));
            return list;
        };
    }
    int under = -1;
    QList<QRect> list = hoverCandidates(windows, children, point, bounds, &under);
    if (!windowsOnly_ && sources_.askUia && phase_ == CapturePhase::Hover && under >= 0)
        sources_.askUia(std::size_t(under), point + offset);
    if (!windowsOnly_ && sources_.elements && bounds.contains(point)) {
        // The element query is limited to the part of the window on this screen, or covers the
        // whole screen when no window is under the pointer.
        const QRect around = under >= 0 ? windows[under].intersected(bounds) : bounds;
        QList<QRect> found;
        for (const QRect& r : sources_.elements(around.translated(offset), point + offset))
            found.append(r.translated(-offset));
        if (!found.isEmpty())
            list = mergeElementRects(list, found, s->dpr());
    }
    // Put in front, so it is the candidate at index 0.
    if (extraWindow_.contains(point + offset))
        list.prepend(extraWindow_.translated(-offset));
    int index = 0;
    // A rectangle reached by stepping stays chosen while the pointer moves, as long as the new
    // list still holds it; otherwise indexOf gives -1 and the index falls back to 0. The lookup
    // needs the old candidates_, so it must come before they are replaced.
    if (candidatesScreen_ == screen && candidateIndex_ != 0 && candidateIndex_ < candidates_.size()) {
        index = std::max(0, int(list.indexOf(candidates_[candidateIndex_])));
    }
    candidatesScreen_ = screen;
    candidates_ = list;
    candidateIndex_ = index;
}

void CaptureSession::setExtraWindow(const QRect& rect)
{
    extraWindow_ = rect;
}

void CaptureSession::refreshHover()
{
    if (!active_ || phase_ != CapturePhase::Hover || hoverScreen_ < 0)
        return;
    updateHover(hoverScreen_, hoverPoint_);
    updateScreens();
}

QRect CaptureSession::hoverRect() const
{
    return candidateIndex_ < candidates_.size() ? candidates_[candidateIndex_] : QRect();
}

// Falls back in order: whole desktop, chosen candidate, full hovered screen, full first screen,
// and a default value when there are no screens.
ScreenRect CaptureSession::clickTarget() const
{
    if (wholeDesktop_ && screens_.size() >= 2)
        return {CaptureScreen::spanning, QRect(QPoint(0, 0), spanning_.pixels())};
    if (candidatesScreen_ >= 0 && candidateIndex_ < candidates_.size())
        return {candidatesScreen_, candidates_[candidateIndex_]};
    if (screenOf(hoverScreen_))
        return {hoverScreen_, screenBounds(hoverScreen_)};
    if (!screens_.isEmpty())
        return {screens_.first()->index(), QRect(QPoint(0, 0), screens_.first()->pixels())};
    return {};
}

void CaptureSession::stepHover(int steps)
{
    const int n = int(candidates_.size());
    if (n == 0 || steps == 0)
        return;
    // With two or more screens there is one extra step past the list for the whole desktop. For 3
    // candidates the steps are 0 to 3; step 3 sets wholeDesktop_ and leaves the index at 2, and
    // one step back from 3 returns to candidate 2.
    const int highest = screens_.size() >= 2 ? n : n - 1;
    const int base = wholeDesktop_ ? n : candidateIndex_;
    const int step = std::clamp(base + steps, 0, highest);
    wholeDesktop_ = step > n - 1;
    candidateIndex_ = std::min(step, n - 1);
}

void CaptureSession::wheeled(int screen, double x, double y, int angleDeltaY)
{
    QPoint point;
    if (toPixels(screen, x, y, &point))
        wheelAt(screen, point, angleDeltaY);
}

void CaptureSession::wheelAt(int screen, const QPoint& point, int delta)
{
    if (!active_ || delta == 0 || !screenOf(screen))
        return;
    shiftAlone_ = false;
    restartHintWait();
    refreshKeyHints();
    // The annotation gets the wheel first; stepping happens only if it declines and the phase is
    // Hover.
    if (!annotation_.picture().isNull() && onAnnotationScreen(screen) && selection_.screen == annotationScreen_
        && (phase_ == CapturePhase::Selected || phase_ == CapturePhase::Annotating)
        && annotation_.wheel(delta, QDateTime::currentMSecsSinceEpoch())) {
        updateScreens();
        return;
    }
    if (phase_ != CapturePhase::Hover)
        return;
    // The list may belong to another screen, and stepping through it would pick a rectangle from
    // there.
    if (candidatesScreen_ != screen)
        updateHover(screen, clampInto(screen, point));
    stepHover(delta > 0 ? 1 : -1);
    updateScreens();
}

void CaptureSession::toggleWindowsOnly()
{
    windowsOnly_ = !windowsOnly_;
    emit windowsOnlyChanged(windowsOnly_);
    if (hoverScreen_ >= 0) {
        // Makes updateHover start at index 0 rather than carry over a rectangle chosen in the
        // other mode.
        candidatesScreen_ = -1;
        wholeDesktop_ = false;
        updateHover(hoverScreen_, hoverPoint_);
    }
    showNotice(tr(windowsOnly_ ? tabWindowsOnly : tabElements));
    tabNotice_ = true;
    updateScreens();
}

} // namespace qx::capture
