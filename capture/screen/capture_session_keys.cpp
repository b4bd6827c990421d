/*
 * Turns key presses in the overlay into actions, pointer moves and selection changes. keyPressed
 * passes a key through stages, and the first that claims it wins: Shift tracking, the hint toggle,
 * quick mode, WASD and R, the size field, the annotation, the bound rows and last the fixed keys.
 * The order decides which meaning a shared key gets, so moving a stage changes behaviour.
 * keyReleased completes the Shift tap that keyPressed begins, through shiftAlone_.
 */
#include "capture/screen/capture_session.h"

#include <array>

// Keys in the overlay: the bound rows, the fixed keys, moving the pointer and
// the selection, and the colour pick.
namespace qx::capture {

namespace {

// Shift is left out on purpose of the tests below: a letter with Shift is not a chord, and the
// handlers check Shift separately.
constexpr int chordMask = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
// Covers the key code bits of a combined Qt key value; the modifier bits lie above it.
constexpr int keyMask = 0x01ffffff;

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Return and Enter have different codes but count as one key for a binding.
bool sameKey(int a, int b)
{
    return a == b || (isEnter(a) && isEnter(b));
}

} // namespace

// Returns true when the key is used up, which includes keys that are deliberately ignored during a
// gesture, and false when it is left to the caller.
bool CaptureSession::keyPressed(int key, int modifiers, bool autoRepeat)
{
    if (!active_)
        return false;
    const bool chord = modifiers & chordMask;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool gesture = gestureUnderWay();
    // Holding R would otherwise run through the recent selections, and holding Tab would flip the
    // detection mode back and forth.
    if (autoRepeat) {
        if (key == Qt::Key_R && !chord)
            return true;
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !hasSelection() && !sizeEditing_)
            return true;
    }
    if (key == Qt::Key_Shift) {
        // Marks a possible lone Shift tap. Keys that get past the modifier checks below clear it
        // again, as does the wheel.
        if (!gesture && !chord)
            shiftAlone_ = true;
        // Replays the last drag point with Shift added, so the shape being dragged adapts at once
        // instead of at the next mouse move.
        if ((phase_ == CapturePhase::Dragging || phase_ == CapturePhase::Adjusting) && lastDragScreen_ >= 0)
            pointerMoved(lastDragScreen_, lastDragPoint_, Qt::KeyboardModifiers(modifiers) | Qt::ShiftModifier);
        return true;
    }
    if (key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
        return false;
    shiftAlone_ = false;
    if ((key == Qt::Key_Slash || key == Qt::Key_Question || key == Qt::Key_F1) && !chord) {
        if (typing())
            return false;
        toggleKeyHints();
        return true;
    }
    if (hasSelection())
        restartHintWait();
    refreshKeyHints();

    const int step = shift ? 10 : 1;
    // Writes a direction of -1, 0 or 1 for each axis and returns false for keys that do not move.
    // Callers scale the result by step, which is 10 with Shift and 1 without.
    const auto movesPointer = [&](int k, int* dx, int* dy) {
        *dx = k == Qt::Key_A || k == Qt::Key_Left ? -1 : k == Qt::Key_D || k == Qt::Key_Right ? 1 : 0;
        *dy = k == Qt::Key_W || k == Qt::Key_Up ? -1 : k == Qt::Key_S || k == Qt::Key_Down ? 1 : 0;
        return *dx != 0 || *dy != 0;
    };
    int dx = 0, dy = 0;
    const bool wasd = key == Qt::Key_W || key == Qt::Key_A || key == Qt::Key_S || key == Qt::Key_D;
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;

    // Quick mode ends here for every key that gets this far, used or not, so neither the
    // annotation nor the bound rows see it.
    if (quickMode_ != 0) {
        if (wasd && !chord && movesPointer(key, &dx, &dy)) {
            nudgePointer(dx * step, dy * step);
        } else if (key == Qt::Key_C && !gesture && !chord) {
            if (!shift)
                colorPick();
            else if (quickMode_ == 1)
                finish(OcrCopy);
        } else if (key == Qt::Key_Escape) {
            back(true);
        } else if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            if (!hasSelection() && phase_ == CapturePhase::Hover)
                toggleWindowsOnly();
        } else if (isEnter(key) && !gesture && !chord) {
            quickFinish();
        } else if (arrow && !chord && (gesture || !hasSelection()) && movesPointer(key, &dx, &dy)) {
            nudgePointer(dx * step, dy * step);
        }
        return true;
    }

    // Comes before the annotation and the bound rows, so without a chord these letters keep their
    // fixed meaning unless something is being typed.
    if ((wasd || key == Qt::Key_R) && !chord) {
        if (typing())
            return false;
        if (wasd && movesPointer(key, &dx, &dy))
            nudgePointer(dx * step, dy * step);
        else if (key == Qt::Key_R && !gesture)
            recallSelection(shift);
        return true;
    }

    const bool model = !annotation_.picture().isNull();
    if (key == Qt::Key_F && !chord && !shift) {
        if (model && typing())
            return false;
        if ((phase_ == CapturePhase::Hover || phase_ == CapturePhase::Selected)
            && (!model || (!annotation_.gestureActive() && !annotation_.pathActive())))
            setSizeEditing(true);
        return true;
    }
    // The annotation has first claim on the remaining keys. Escape is held back from it so that
    // back() handles it below.
    if (model && key != Qt::Key_Escape && (phase_ == CapturePhase::Selected || phase_ == CapturePhase::Annotating)
        && annotation_.keyPressed(key, modifiers)) {
        updateScreens();
        return true;
    }

    // Key and modifiers in one value, as bindings are stored: Ctrl+S gives 0x04000000 | 0x53 =
    // 0x04000053. The modifier parts are compared first, ignoring a keypad bit in the binding,
    // then the keys through sameKey.
    const int pressed = (key & keyMask) | (modifiers & (chordMask | Qt::ShiftModifier));
    for (int row = 0; row < keyRows; ++row) {
        const int bound = rowKey(row);
        if (bound == -1)
            continue;
        if ((bound & ~keyMask & ~int(Qt::KeypadModifier)) != (pressed & ~keyMask) || !sameKey(bound & keyMask, key))
            continue;
        // A binding without modifiers gives way to typing, so the character can reach the edit.
        if (typing() && !chord && !shift)
            return false;
        // No bound action runs during a gesture. The key still counts as used, except for the save
        // row, which is handed back to the caller.
        if (gesture)
            return row != SaveRow;
        // Looked up by row number, so the order here must follow the row constants.
        static constexpr std::array<Action, keyRows> byRow{Pin, Save, Long, Record, Hang};
        if (row == LongRow || row == RecordRow)
            act(byRow[row]);
        else
            finish(byRow[row]);
        return true;
    }

    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool meta = modifiers & Qt::MetaModifier;
    switch (key) {
    case Qt::Key_Comma:
    case Qt::Key_Less:
    case Qt::Key_Period:
    case Qt::Key_Greater:
        if (ctrl || alt)
            return false;
        // Comma steps by 1 and period by -1. While blocked the key is still used up.
        if (!gesture && !typing() && !(model && annotation_.gestureActive()))
            emit historyStep(key == Qt::Key_Comma || key == Qt::Key_Less ? 1 : -1);
        return true;
    case Qt::Key_C:
        if (ctrl) {
            if (!gesture)
                finish(Copy);
        } else if (shift) {
            if (!gesture)
                finish(OcrCopy);
        } else if (!gesture) {
            colorPick();
        }
        return true;
    // Plain and Shift+D were taken by the WASD stage, so only chords arrive here.
    case Qt::Key_D:
        if (!ctrl || !shift || alt || meta)
            return false;
        if (!gesture)
            act(Delay);
        return true;
    // Plain F was taken by the size field stage above.
    case Qt::Key_F:
        if (!shift || chord)
            return false;
        if (!gesture)
            finish(Formula);
        return true;
    case Qt::Key_H:
        if (ctrl || !hasSelection())
            return false;
        if (gesture)
            return false;
        toolbarHidden_ = !toolbarHidden_;
        emit toolbarHiddenChanged();
        return true;
    case Qt::Key_Q:
        if (ctrl || shift)
            return false;
        if (!gesture)
            act(Qr);
        return true;
    // Brings back the abandoned selection, only while hovering and only if the annotation did not
    // take the key itself.
    case Qt::Key_Z:
        if (!ctrl || shift || abandoned_.screen < 0 || phase_ != CapturePhase::Hover)
            return false;
        phase_ = CapturePhase::Selected;
        selection_ = abandoned_;
        abandoned_ = {};
        clearNotices();
        emit selectionChanged();
        if (hoverScreen_ >= 0)
            pointerAt(hoverScreen_, hoverPoint_);
        updateScreens();
        return true;
    case Qt::Key_Escape:
        back(true);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (chord || hasSelection() || sizeEditing_ || typing())
            return false;
        if (phase_ == CapturePhase::Hover)
            toggleWindowsOnly();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!gesture)
            finish(Copy);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With a selection, Shift means resize and the amount stays 1; without one, the pointer
        // moves by step. During a gesture the arrows move the pointer instead of the selection.
        movesPointer(key, &dx, &dy);
        if (!gesture) {
            if (hasSelection())
                nudgeSelection(dx, dy, shift);
            else
                nudgePointer(dx * step, dy * step);
        } else if (!chord && !typing()) {
            nudgePointer(dx * step, dy * step);
        }
        return true;
    default:
        return false;
    }
}

void CaptureSession::keyReleased(int key)
{
    if (!active_ || key != Qt::Key_Shift)
        return;
    // The counterpart of the Shift press: replays the last point without modifiers, so the drag
    // loses the Shift effect at once.
    if ((phase_ == CapturePhase::Dragging || phase_ == CapturePhase::Adjusting) && lastDragScreen_ >= 0)
        pointerMoved(lastDragScreen_, lastDragPoint_, Qt::NoModifier);
    if (!shiftAlone_)
        return;
    shiftAlone_ = false;
    if (phase_ != CapturePhase::Hover && phase_ != CapturePhase::Selected)
        return;
    // The format changes only if some screen shows the magnifier, since the notice with the new
    // name is flashed there.
    CaptureScreen* shown = nullptr;
    for (CaptureScreen* s : std::as_const(screens_)) {
        if (s->magnifierShown())
            shown = s;
    }
    if (!shown)
        return;
    setColorFormat(nextColorFormat(colorFormat_));
    const QString name
        = colorFormat_ == ColorFormat::HexBare ? tr("HEX 不带 #") : colorFormatName(colorFormat_).toUpper();
    shown->setFlash(tr("颜色格式：%1").arg(name));
}

// Only requests a cursor move, in desktop coordinates; hoverPoint_ is not changed here.
void CaptureSession::nudgePointer(int dx, int dy)
{
    const CaptureScreen* s = screenOf(hoverScreen_);
    if (!s)
        return;
    const QPoint moved = clampInto(hoverScreen_, hoverPoint_ + QPoint(dx, dy));
    emit cursorMoveRequested(moved + s->origin());
}

void CaptureSession::nudgeSelection(int dx, int dy, bool resize)
{
    const QRect bounds = selection_.screen == CaptureScreen::spanning ? QRect(QPoint(0, 0), spanning_.pixels())
                                                                      : screenBounds(selection_.screen);
    if (bounds.isEmpty())
        return;
    const QRect r = resize ? nudgeRectAspect(selection_.rect, dx, dy, ratio_, bounds)
                           : nudgeRect(selection_.rect, dx, dy, false, bounds);
    // Nothing moved, for example because the rectangle already fills its bounds.
    if (r == selection_.rect)
        return;
    ScreenRect next{selection_.screen, r};
    if (next.screen == CaptureScreen::spanning) {
        // A spanning rectangle is assigned anew from global coordinates after each move, and the
        // move is dropped if it then has no home screen.
        next = assign(toGlobal(CaptureScreen::spanning, r));
        if (homeScreenOf(next) < 0)
            return;
    }
    setSelection(next);
    updateScreens();
}

// Needs the magnifier on the hovered screen and a colour text in it; otherwise nothing happens and
// the session goes on. The colour is emitted before finish(Cancel) ends the pick.
void CaptureSession::colorPick()
{
    if (!annotation_.picture().isNull() && annotation_.picking())
        return;
    for (CaptureScreen* s : std::as_const(screens_)) {
        if (s->index() == hoverScreen_ && s->magnifierShown() && !s->colorText().isEmpty()) {
            emit colorCopied(s->colorText());
            finish(Cancel);
            return;
        }
    }
}

} // namespace qx::capture
