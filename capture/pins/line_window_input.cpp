/*
 * Turns pointer events in global coordinates into hover, click, removal, reorder, drag-out and the
 * enlarged preview. The handlers subtract the origin of rect_ and ask itemAt for the card; hover_,
 * pressed_, onRemove_, reordering_ and draggingOut_ carry state from one event to the next. A
 * press arms pressed_, a move may turn it into a reorder or a file drag, and the release commits
 * the reorder or reports a click. hover_ and pressed_ are indices into entries_, so code that
 * moves entries must update them too.
 */
#include "capture/pins/line_geometry.h"
#include "capture/pins/line_peek.h"
#include "capture/pins/line_window.h"
#include "qx/platform/surface.h"

#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QtDebug>

#include <algorithm>

namespace qx::captureplugin {

int LineWindow::itemAt(QPoint point) const
{
    // Cards fading out stay in entries_ with removalStart set; skipping them lets the pointer
    // reach a card behind.
    const auto usable = [this](int i) { return i >= 0 && i < entries_.size() && entries_[i].removalStart < 0; };
    // The hovered card is painted last, on top, so it wins where cards overlap; the others are
    // tried from the last painted back.
    if (usable(hover_) && raisedCard(hover_).contains(point))
        return hover_;
    for (int i = int(entries_.size()) - 1; i >= 0; --i) {
        if (usable(i) && raisedCard(i).contains(point))
            return i;
    }
    return -1;
}

void LineWindow::hover(QPoint global)
{
    const QPoint point = global - rect_.topLeft();
    const int index = itemAt(point);
    const bool remove
        = index >= 0 && removeButton(itemRect(entries_[index], currentX(entries_[index]))).contains(point);
    // Leaving early on no change matters: updateZoomTimer() hides the preview and restarts the
    // delay, so small movements would keep it from showing.
    if (index == hover_ && remove == onRemove_)
        return;
    hover_ = index;
    onRemove_ = remove;
    updateZoomTimer();
    if (visible())
        repaint();
}

void LineWindow::onPress(QPoint global, Qt::MouseButton button)
{
    const QPoint point = global - rect_.topLeft();
    if (button == Qt::RightButton) {
        zoomTimer_.stop();
        zoom_->hide();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    pressed_ = itemAt(point);
    pressPoint_ = point;
    updateZoomTimer();
    pressedRemove_
        = pressed_ >= 0 && removeButton(itemRect(entries_[pressed_], currentX(entries_[pressed_]))).contains(point);
}

void LineWindow::onRelease(QPoint global, Qt::MouseButton button)
{
    const QPoint point = global - rect_.topLeft();
    if (button == Qt::RightButton) {
        const int i = itemAt(point);
        if (i >= 0 && entries_[i].id != 0 && callbacks_.menuRequested)
            callbacks_.menuRequested(entries_[i].id);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (reordering_) {
        endReorder(true);
        hover(global);
        return;
    }
    const int i = pressed_;
    // Cleared before updateZoomTimer(), which starts no timer while a card is pressed, and before
    // the callbacks run.
    pressed_ = -1;
    updateZoomTimer();
    if (draggingOut_ || i < 0 || itemAt(point) != i)
        return;
    const std::uint64_t id = entries_[i].id;
    // Removal needs both press and release on the button; otherwise a release on the same card
    // counts as a click.
    const bool remove = pressedRemove_ && removeButton(itemRect(entries_[i], currentX(entries_[i]))).contains(point);
    if (remove) {
        if (callbacks_.takeDownRequested)
            callbacks_.takeDownRequested(id);
    } else if (callbacks_.clicked) {
        callbacks_.clicked(id);
    }
}

void LineWindow::onDoubleClick(QPoint global, Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    const QPoint point = global - rect_.topLeft();
    // With no pressed card, the release that follows a double click reports no further click.
    pressed_ = -1;
    const int i = itemAt(point);
    if (i < 0)
        return;
    const std::uint64_t id = entries_[i].id;
    if (removeButton(itemRect(entries_[i], currentX(entries_[i]))).contains(point)) {
        if (callbacks_.takeDownRequested)
            callbacks_.takeDownRequested(id);
    } else if (callbacks_.doubleClicked) {
        callbacks_.doubleClicked(id);
    }
}

void LineWindow::onLeave()
{
    if (hover_ < 0 || draggingOut_ || reordering_)
        return;
    hover_ = -1;
    onRemove_ = false;
    updateZoomTimer();
    if (visible())
        repaint();
}

void LineWindow::onMove(QPoint global, Qt::MouseButtons buttons)
{
    const QPoint point = global - rect_.topLeft();
    // While a card fades out, dragKind is told there is one card, since entries_ still counts
    // those on their way out.
    const bool fading
        = std::any_of(entries_.cbegin(), entries_.cend(), [](const Entry& e) { return e.removalStart >= 0; });
    const int count = fading ? 1 : int(entries_.size());
    if (reordering_) {
        if (pressed_ < 0 || pressed_ >= entries_.size()) {
            endReorder(false);
            return;
        }
        if (capture::line::dragKind(pressPoint_, point, s_, count, true) == capture::line::DragKind::DragOut) {
            // Leaving the line restores the old order first. endReorder resets pressed_, so it is
            // set again for dragOut to dim the right card.
            const int i = endReorder(false);
            if (i >= 0) {
                pressed_ = i;
                dragOut(entries_[i].id);
            }
            return;
        }
        QList<double> targets = slotTargets();
        // With s_ 2, pointer x 300 and a grab offset of 20, the card goes to 300 / 2 - 20 = 130,
        // held between the first and last slots.
        dragX_ = std::clamp(point.x() / s_ - grabOffset_, targets.first(), targets.last());
        const int n = capture::line::nearestIndex(targets, dragX_);
        if (n >= 0 && n != pressed_) {
            // The order changes during the drag, not at its end, so both indices move with the
            // card.
            entries_.move(pressed_, n);
            hover_ = pressed_ = n;
            setSlotTargets(true);
        }
        repaint();
        startFrames();
        return;
    }
    hover(global);
    if (!(buttons & Qt::LeftButton) || pressed_ < 0 || pressed_ >= entries_.size() || pressedRemove_ || draggingOut_)
        return;
    switch (capture::line::dragKind(pressPoint_, point, s_, count, false)) {
    case capture::line::DragKind::None:
        return;
    case capture::line::DragKind::DragOut:
        dragOut(entries_[pressed_].id);
        return;
    case capture::line::DragKind::Reorder:
        break;
    }
    reordering_ = true;
    snapshot_.clear();
    for (const Entry& e : entries_)
        snapshot_.append(e.id);
    // Keeps the card from jumping to the pointer: pressed at 150 with s_ 1.5 is 100, and a card at
    // 80 gives an offset of 20.
    grabOffset_ = pressPoint_.x() / s_ - currentX(entries_[pressed_]);
    hover_ = pressed_;
    onRemove_ = false;
    zoomTimer_.stop();
    zoom_->hide();
    if (callbacks_.busy)
        callbacks_.busy(true);
    if (window_)
        window_->grabMouse(true);
    // reordering_ is now set, so this call takes the branch above and places the card at once.
    onMove(global, buttons);
}

// Returns the dragged card's index in the settled order, or -1 if no reorder was running or the
// card is gone. Without commit the order in snapshot_ comes back.
int LineWindow::endReorder(bool commit)
{
    if (!reordering_)
        return -1;
    reordering_ = false;
    if (window_)
        window_->grabMouse(false);
    const std::uint64_t id = pressed_ >= 0 && pressed_ < entries_.size() ? entries_[pressed_].id : 0;
    if (!commit) {
        // An id missing from snapshot_ has index -1 and sorts first: snapshot 7, 8, 9 with entries
        // 8, 9, 7, 12 gives 12, 7, 8, 9.
        std::stable_sort(entries_.begin(), entries_.end(),
            [this](const Entry& a, const Entry& b) { return snapshot_.indexOf(a.id) < snapshot_.indexOf(b.id); });
        setSlotTargets(true);
    }
    const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    const int index = found == entries_.end() ? -1 : int(found - entries_.begin());
    if (found != entries_.end()) {
        found->slideFrom = dragX_;
        found->slideStart = now();
    }
    // Must be worked out before snapshot_ is cleared. Dropping a card back in its old place
    // reports no move.
    const bool moved = commit && index >= 0 && index < snapshot_.size() && snapshot_[index] != id;
    snapshot_.clear();
    pressed_ = -1;
    hover_ = commit ? index : -1;
    if (callbacks_.busy)
        callbacks_.busy(false);
    if (visible()) {
        repaint();
        startFrames();
    }
    if (moved && callbacks_.moved)
        callbacks_.moved(id, index);
    return index;
}

void LineWindow::dragOut(std::uint64_t id)
{
    const QString path = callbacks_.filePath ? QDir::toNativeSeparators(callbacks_.filePath(id)) : QString();
    if (path.isEmpty())
        return;
    const QUrl url = QUrl::fromLocalFile(path);
    if (!url.isValid()) {
        qWarning() << "Screen capture: the picture's file could not be handed to a drag";
        return;
    }
    auto* data = new QMimeData;
    data->setUrls({url});
    // The form GNOME file managers read: the action on the first line, then the URL.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    draggingOut_ = true;
    zoomTimer_.stop();
    zoom_->hide();
    if (callbacks_.busy)
        callbacks_.busy(true);
    repaint();
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Runs its own event loop until the drop, so entries_ may have changed on return; the old
    // indices are discarded.
    drag->exec(Qt::CopyAction);
    draggingOut_ = false;
    pressed_ = -1;
    hover_ = -1;
    if (callbacks_.busy)
        callbacks_.busy(false);
    if (visible())
        repaint();
}

void LineWindow::updateZoomTimer()
{
    // Read before hide(). Going from card to card with a preview open waits 120 instead of 350.
    const bool wasShown = zoom_->id() != 0;
    zoomTimer_.stop();
    zoom_->hide();
    if (peekEnabled_ && target_ && hover_ >= 0 && !onRemove_ && pressed_ < 0 && !draggingOut_ && !reordering_)
        zoomTimer_.start(wasShown ? 120 : 350);
}

void LineWindow::zoomTimerFired()
{
    // Checked again, because state and entries_ can change between start and firing.
    if (!peekEnabled_ || !target_ || hover_ < 0 || hover_ >= entries_.size() || onRemove_ || pressed_ >= 0
        || draggingOut_ || reordering_ || !visible())
        return;
    const Entry& entry = entries_[hover_];
    if (entry.removalStart >= 0 || !callbacks_.filePath)
        return;
    // Card rectangles are relative to the window; peekRect gets this one in global coordinates,
    // along with monitor_.
    const QRect card = itemRect(entry, currentX(entry)).translated(rect_.topLeft());
    const QRect peek = capture::line::peekRect(entry.size, card, monitor_, s_);
    if (peek.isNull())
        return;
    const QString path = callbacks_.filePath(entry.id);
    if (!path.isEmpty())
        zoom_->show(entry.id, path, peek, s_);
}

} // namespace qx::captureplugin
