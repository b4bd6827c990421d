/*
 * Sets the selection from typed sizes, presets and recent selections, and keeps the ratio lock and
 * corner radius. setSize and applySizePreset both end in applySize, which resizes the present
 * selection or creates one around the pointer. An empty ratio_ means no lock. history_ holds
 * global rectangles, newest first, and recalled_ is the position of the one last brought back, or
 * -1.
 */
#include "capture/screen/capture_session.h"

#include <QVariantMap>

#include <algorithm>

// Typed sizes, size and ratio presets, the ratio lock, rounded corners and
// bringing back recent selections.
namespace qx::capture {

namespace {

constexpr int maxCornerRadius = 64;
// Checked by addSizePreset only; setSizePresets limits the number of presets, not their sides.
constexpr int maxPresetSide = 99999;
constexpr int keptSelections = 10;

} // namespace

void CaptureSession::setSizeEditing(bool on)
{
    // Only opening has conditions; closing is possible in any state, so the field cannot get stuck
    // open.
    if (on && (!active_ || quickMode_ != 0 || (!hasSelection() && hoverScreen_ < 0)))
        return;
    if (on == sizeEditing_)
        return;
    sizeEditing_ = on;
    emit sizeEditingChanged();
    updateScreens();
}

void CaptureSession::unlockRatio()
{
    if (ratio_.isEmpty())
        return;
    ratio_ = QSize();
    emit ratioChanged();
}

void CaptureSession::lockRatio(int width, int height)
{
    // A side of zero or less clears the lock instead of storing an unusable ratio.
    const QSize next = width > 0 && height > 0 ? QSize(width, height) : QSize();
    if (next == ratio_)
        return;
    ratio_ = next;
    emit ratioChanged();
}

void CaptureSession::applySize(const QSize& wanted)
{
    if (!active_ || quickMode_ != 0 || (phase_ != CapturePhase::Hover && phase_ != CapturePhase::Selected))
        return;
    // Raises each side to at least 1, so 0 by 50 becomes 1 by 50.
    const QSize size = wanted.expandedTo(QSize(1, 1));
    if (hasSelection()) {
        const QRect bounds = selection_.screen == CaptureScreen::spanning ? QRect(QPoint(0, 0), spanning_.pixels())
                                                                          : screenBounds(selection_.screen);
        const QRect r = resizedFitted(selection_.rect, size, bounds);
        if (r == selection_.rect)
            return;
        ScreenRect next{selection_.screen, r};
        // With annotations the rectangle stays in spanning coordinates; without them it may be
        // assigned anew.
        if (next.screen == CaptureScreen::spanning && !hasAnnotations())
            next = assign(toGlobal(CaptureScreen::spanning, r));
        selection_ = next;
    } else {
        if (!screenOf(hoverScreen_))
            return;
        // A selection made from nothing replaces earlier work, so the abandoned selection and its
        // annotations go first.
        abandoned_ = {};
        dropAnnotations();
        selection_ = {hoverScreen_, rectCenteredOn(hoverPoint_, size, screenBounds(hoverScreen_))};
        pressSelection_ = {};
        phase_ = CapturePhase::Selected;
    }
    // The selection no longer equals a history entry, so the next recall starts from the newest
    // again.
    recalled_ = -1;
    emit selectionChanged();
    if (hoverScreen_ >= 0)
        pointerAt(hoverScreen_, hoverPoint_);
    updateScreens();
}

void CaptureSession::setSize(int width, int height, int lead)
{
    const int target = hasSelection() ? selection_.screen : hoverScreen_;
    const CaptureScreen* s = screenOf(target);
    if (!s || width < 1 || height < 1)
        return;
    // Any lead other than 2 counts as 1. The size is fitted to a locked ratio before it is
    // applied.
    applySize(fitAspect(QSize(width, height), ratio_, lead == 2 ? 2 : 1, s->pixels()));
}

QVariantList CaptureSession::sizePresets() const
{
    QVariantList list;
    for (const captureplugin::SizePreset& p : presets_) {
        // A ratio preset of 16 by 9 reads "16 : 9", a size preset of 800 by 600 reads "800 × 600".
        const QString label = p.ratio ? QStringLiteral("%1 : %2") : QStringLiteral("%1 × %2");
        list.append(QVariantMap{{QStringLiteral("label"), label.arg(p.size.width()).arg(p.size.height())},
            {QStringLiteral("ratio"), p.ratio}, {QStringLiteral("width"), p.size.width()},
            {QStringLiteral("height"), p.size.height()}});
    }
    return list;
}

void CaptureSession::setSizePresets(const QList<captureplugin::SizePreset>& presets)
{
    // Cut to the limit before comparing, so a list that differs only beyond maxPresets causes no
    // signal. Adding and removing also emit sizePresetsEdited; this does not.
    const QList<captureplugin::SizePreset> kept = presets.mid(0, maxPresets);
    if (kept == presets_)
        return;
    presets_ = kept;
    emit sizePresetsChanged();
}

void CaptureSession::applySizePreset(int index)
{
    if (!active_ || index < 0 || index >= presets_.size())
        return;
    const captureplugin::SizePreset preset = presets_[index];
    if (!preset.ratio) {
        // A fixed size need not match the locked ratio, and a lock left on would shape later
        // resizing.
        unlockRatio();
        applySize(preset.size);
        return;
    }
    lockRatio(preset.size.width(), preset.size.height());
    // With nothing to resize, the preset only sets the lock for the next drag.
    if (!hasSelection()) {
        showNotice(tr("已锁定比例 %1 : %2 · 拖动框选").arg(preset.size.width()).arg(preset.size.height()));
        return;
    }
    const CaptureScreen* s = screenOf(selection_.screen);
    if (s)
        applySize(fitAspect(selection_.rect.size(), ratio_, 1, s->pixels()));
}

// Ignores sides out of range, a full list and duplicates without any signal. What it adds is a
// fixed size, never a ratio.
void CaptureSession::addSizePreset(int width, int height)
{
    if (width < 1 || width > maxPresetSide || height < 1 || height > maxPresetSide || presets_.size() >= maxPresets)
        return;
    const captureplugin::SizePreset preset{QSize(width, height), false};
    if (presets_.contains(preset))
        return;
    presets_.append(preset);
    emit sizePresetsChanged();
    emit sizePresetsEdited();
}

void CaptureSession::removeSizePreset(int index)
{
    if (index < 0 || index >= presets_.size())
        return;
    presets_.removeAt(index);
    emit sizePresetsChanged();
    emit sizePresetsEdited();
}

void CaptureSession::setCornerRadius(int pixels)
{
    const int radius = std::clamp(pixels, 0, maxCornerRadius);
    if (radius == cornerRadius_)
        return;
    cornerRadius_ = radius;
    emit cornerRadiusChanged();
}

void CaptureSession::stepCornerRadius()
{
    // Goes 0, 6, 12, 20 and back to 0. A value in between moves to the next larger step, so 8
    // becomes 12, and anything from 20 up returns to 0.
    for (int step : {6, 12, 20}) {
        if (step > cornerRadius_) {
            setCornerRadius(step);
            return;
        }
    }
    setCornerRadius(0);
}

void CaptureSession::rememberSelection(const QRect& global)
{
    if (global.isEmpty())
        return;
    // Removing equal entries first moves a repeated selection to the front instead of listing it
    // twice.
    history_.removeAll(global);
    history_.prepend(global);
    while (history_.size() > keptSelections)
        history_.removeLast();
    recalled_ = -1;
    emit selectionHistoryChanged();
    emit selectionChanged();
    refreshKeyHints();
}

void CaptureSession::recallSelection(bool backwards)
{
    if (!active_)
        return;
    // Recalling drops the annotations, so it is refused while they belong to a live selection.
    if (hasAnnotations() && abandoned_.screen < 0) {
        showNotice(tr("先完成或放弃标注，再恢复选区"));
        return;
    }
    QList<QRect> rects;
    for (CaptureScreen* s : std::as_const(screens_))
        rects.append(s->nativeRect());
    const int n = int(history_.size());
    for (int i = 1; i <= n; ++i) {
        // The first recall starts at the newest entry in either direction. With 3 entries and
        // recalled_ at 0, forwards tries 1, 2, 0 and backwards 2, 1, 0, so each entry is tried
        // once.
        const int p = recalled_ < 0 ? i - 1 : backwards ? (recalled_ - i + n) % n : (recalled_ + i + n) % n;
        const QRect entry = history_[p];
        ScreenRect placed;
        if (screens_.size() >= 2 && spanning_.nativeRect().contains(entry)) {
            placed = assign(entry);
            // The area spanned by the screens can contain a rectangle that still has no home
            // screen; such an entry is skipped.
            if (homeScreenOf(placed) < 0)
                placed = {};
        } else {
            const RecalledSelection found = selectionOnScreen(entry, rects);
            // found.screen is a position in rects, which was filled in the order of screens_, so
            // it must be turned into the screen's own index.
            if (found.valid && found.screen >= 0 && found.screen < screens_.size())
                placed = {screens_[found.screen]->index(), found.rect};
        }
        if (placed.screen < 0)
            continue;
        abandoned_ = {};
        dropAnnotations();
        // The recalled rectangle keeps its own shape, which a remaining ratio lock might
        // contradict.
        unlockRatio();
        selection_ = placed;
        pressSelection_ = {};
        phase_ = CapturePhase::Selected;
        recalled_ = p;
        emit selectionChanged();
        if (hoverScreen_ >= 0)
            pointerAt(hoverScreen_, hoverPoint_);
        updateScreens();
        clearNotices();
        return;
    }
    // Reached when no entry could be placed, or when the history is empty.
    showNotice(n > 0 ? tr("最近选区所在的显示器已断开")
                     : tr("还没有最近选区，完成一次截图后即可恢复"));
}

} // namespace qx::capture
