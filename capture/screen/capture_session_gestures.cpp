/*
 * Turns pointer events into the steps of a capture gesture. The mouse handlers convert window
 * coordinates into screen pixels and pass them to the pointer handlers. A press chooses the phase,
 * moves act according to that phase, and a release settles back into Selected. Rectangles that may
 * cross monitors are worked out in desktop pixels and handed to assign, which gives them a screen.
 * pressSelection_, adjustStart_ and abandoned_ hold earlier states, so that back and a double
 * click can return to them. Feedback comes after the state change, because cursor and magnifier
 * depend on the new phase.
 */
#include "capture/screen/capture_session.h"

#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

// Presses, moves, releases, double clicks and going back, with the pointer
// feedback on every screen.
namespace qx::capture {

// The overlay passes no modifiers, so they are read from the keyboard here. An event that toPixels
// cannot convert is dropped.
void CaptureSession::mouseMoved(int screen, double x, double y)
{
    QPoint point;
    if (toPixels(screen, x, y, &point))
        pointerMoved(screen, point, QGuiApplication::queryKeyboardModifiers());
}

void CaptureSession::mousePressed(int screen, double x, double y, int button)
{
    QPoint point;
    if (toPixels(screen, x, y, &point))
        pointerPressed(screen, point, button, QGuiApplication::queryKeyboardModifiers());
}

void CaptureSession::mouseReleased(int screen, double x, double y, int button)
{
    QPoint point;
    if (toPixels(screen, x, y, &point))
        pointerReleased(screen, point, button, QGuiApplication::queryKeyboardModifiers());
}

void CaptureSession::mouseDoubleClicked(int screen, double x, double y)
{
    QPoint point;
    if (toPixels(screen, x, y, &point))
        pointerDoubleClicked(screen, point);
}

// Counts only for the screen last hovered, so a late leave from the previous screen cannot hide
// the magnifier on the new one. A drag or adjustment may leave the window freely. The next
// pointerMoved clears the flag.
void CaptureSession::mouseLeft(int screen)
{
    if (!active_ || screen != hoverScreen_ || (phase_ != CapturePhase::Hover && phase_ != CapturePhase::Selected))
        return;
    pointerLeft_ = true;
    updateScreens();
}

void CaptureSession::pointerMoved(int screen, const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    if (!active_ || !screenOf(screen))
        return;
    // A repeated event at the same pixel is not movement and leaves the hint wait running.
    if (hasSelection() && (screen != hoverScreen_ || point != hoverPoint_))
        restartHintWait();
    lastDragScreen_ = screen;
    lastDragPoint_ = point;
    pointerLeft_ = false;
    // A non-left button acts on release. Straying beyond the threshold or onto another screen
    // before then cancels its action.
    if (pendingButton_ != 0) {
        const QPoint d = point - pendingPoint_;
        if (screen != pendingScreen_ || std::abs(d.x()) + std::abs(d.y()) > dragThreshold(screen))
            pendingButton_ = 0;
    }
    switch (phase_) {
    case CapturePhase::Hover:
        updateHover(screen, clampInto(screen, point));
        break;
    case CapturePhase::Pressed: {
        // Both points must share the press screen's coordinates. With the press screen at origin
        // (0,0) and the pointer at (10,5) on a screen at (1920,0), local is (1930,5).
        const QPoint local = screenOf(screen)->origin() + point - screenOf(pressScreen_)->origin();
        const QPoint d = local - pressPoint_;
        // The distance is the sum of both axes, and reaching the threshold is enough: with a
        // threshold of 4, a move of (2,2) already starts the drag.
        if (std::abs(d.x()) + std::abs(d.y()) < dragThreshold(pressScreen_)) {
            // Without an earlier selection the press may still end as a click, so the hover target
            // keeps following the pointer for clickTarget.
            if (pressSelection_.screen < 0)
                updateHover(screen, clampInto(screen, point));
            break;
        }
        if (pressSelection_.screen >= 0 && hasAnnotations()) {
            // Annotations are never lost to a stray drag.
            selection_ = pressSelection_;
            pressSelection_ = {};
            // Leaving Pressed here means the rest of this press neither drags nor extends; the
            // release finds Selected and changes no selection.
            phase_ = CapturePhase::Selected;
            showNotice(tr("已有标注：拖边框调整选区，Esc 放弃标注"));
            break;
        }
        phase_ = CapturePhase::Dragging;
        pressSelection_ = {};
        recalled_ = -1;
        // Annotations given up in back are kept until a new selection really starts, which is now.
        if (abandoned_.screen >= 0) {
            abandoned_ = {};
            dropAnnotations();
        }
        dragTo(screen, point, modifiers);
        // dragTo signals only a change of screen, but the phase is announced by this signal too,
        // so it is sent here regardless.
        emit selectionChanged();
        break;
    }
    // An open path goes on between presses, so it needs moves even while no gesture is held.
    case CapturePhase::Selected:
        if (annotation_.pathActive() && onAnnotationScreen(screen))
            annotation_.pointerDrag(annotationPoint(screen, point), int(modifiers));
        break;
    case CapturePhase::Annotating:
        if (onAnnotationScreen(screen))
            annotation_.pointerDrag(annotationPoint(screen, point), int(modifiers));
        break;
    case CapturePhase::Dragging:
        dragTo(screen, point, modifiers);
        break;
    case CapturePhase::Adjusting:
        adjustTo(screen, point, modifiers);
        break;
    default:
        break;
    }
    pointerAt(screen, point);
    updateScreens();
}

// Spans the selection from the press point to the pointer. While the pointer is on another monitor
// the rectangle is built in desktop pixels; otherwise it is held inside the screen that was
// pressed.
void CaptureSession::dragTo(int screen, const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    const CaptureScreen* press = screenOf(pressScreen_);
    const CaptureScreen* here = screenOf(screen);
    if (!press || !here)
        return;
    const QPoint global = here->origin() + point;
    // A locked ratio wins over Shift, which asks for a square.
    const QSize ratio = !ratio_.isEmpty() ? ratio_ : (modifiers & Qt::ShiftModifier) ? QSize(1, 1) : QSize();
    const bool elsewhere = !press->nativeRect().contains(global);
    bool onOther = false;
    // Being off the press screen is not enough: where monitors leave a gap in the desktop, the
    // drag stays clamped to the press screen.
    for (CaptureScreen* s : std::as_const(screens_))
        onOther = onOther || (s != press && s->nativeRect().contains(global));
    const int before = selection_.screen;
    if (screens_.size() >= 2 && elsewhere && onOther) {
        const QRect desktop = spanning_.nativeRect();
        const QPoint anchor = press->origin() + pressPoint_;
        // right() and bottom() of a QRect are the last pixels inside it: a desktop 1920 wide
        // starting at 0 clamps x to at most 1919.
        const QPoint current(std::clamp(global.x(), desktop.left(), desktop.right()),
            std::clamp(global.y(), desktop.top(), desktop.bottom()));
        const QRect r
            = ratio.isEmpty() ? rectFromPoints(anchor, current) : rectFromPointsAspect(anchor, current, ratio, desktop);
        selection_ = assign(r);
    } else {
        const QPoint local = clampInto(pressScreen_, global - press->origin());
        const QRect bounds = screenBounds(pressScreen_);
        const QRect r = ratio.isEmpty() ? rectFromPoints(pressPoint_, local)
                                        : rectFromPointsAspect(pressPoint_, local, ratio, bounds);
        selection_ = {pressScreen_, r};
    }
    // Signals only when the selection gains or changes its screen, not on each move.
    if (selection_.screen != before)
        emit selectionChanged();
}

// Recomputes from adjustStart_ and the whole distance since the press, not from the previous move,
// so clamping does not add up and moving the pointer back brings the rectangle back.
void CaptureSession::adjustTo(int screen, const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    const CaptureScreen* start = screenOf(adjustStart_.screen);
    const CaptureScreen* here = screenOf(screen);
    const CaptureScreen* press = screenOf(pressScreen_);
    if (!start || !here || !press)
        return;
    const QPoint delta = (here->origin() + point) - (press->origin() + pressPoint_);
    // Shift keeps the proportions the selection had at the press, unlike in dragTo, where it makes
    // a square.
    const QSize ratio = !ratio_.isEmpty() ? ratio_
        : (modifiers & Qt::ShiftModifier) ? adjustStart_.rect.size()
                                          : QSize();
    const int before = selection_.screen;
    if (screens_.size() >= 2) {
        const QRect desktop = spanning_.nativeRect();
        const QRect startGlobal = toGlobal(adjustStart_.screen, adjustStart_.rect);
        QRect r = dragRect(startGlobal, adjustHandle_, delta, desktop);
        if (!ratio.isEmpty())
            r = keepAspect(r, startGlobal, adjustHandle_, ratio, desktop);
        const ScreenRect placed = assign(r);
        // A place without a home screen is refused, and the selection stays where the last
        // accepted move put it.
        if (homeScreenOf(placed) < 0)
            return;
        selection_ = placed;
    } else {
        const QRect bounds = screenBounds(adjustStart_.screen);
        QRect r = dragRect(adjustStart_.rect, adjustHandle_, delta, bounds);
        if (!ratio.isEmpty())
            r = keepAspect(r, adjustStart_.rect, adjustHandle_, ratio, bounds);
        selection_ = {adjustStart_.screen, r};
    }
    // Stays set even if the pointer returns to the start. magnifierWanted uses it to tell a real
    // move from a mere press inside.
    adjustMoved_ = adjustMoved_ || selection_ != adjustStart_;
    if (adjustMoved_)
        recalled_ = -1;
    if (selection_.screen != before)
        emit selectionChanged();
}

void CaptureSession::pointerPressed(int screen, const QPoint& point, int button, Qt::KeyboardModifiers modifiers)
{
    if (!active_ || !screenOf(screen))
        return;
    pendingButton_ = 0;
    shiftAlone_ = false;
    setSizeEditing(false);
    // Slots match mouseActions_, where 0 is the left double click. Other buttons are ignored.
    if (button != Qt::LeftButton) {
        const int slot = button == Qt::RightButton ? 1
            : button == Qt::MiddleButton           ? 2
            : button == Qt::BackButton             ? 3
            : button == Qt::ForwardButton          ? 4
                                                   : -1;
        if (slot < 0)
            return;
        const bool armed = phase_ == CapturePhase::Selected && hasSelection();
        const int action = mouseActions_[slot];
        // Going back happens on the press, either because nothing is selected yet or because the
        // button is set to 6, its default. Other actions wait for the release.
        if (button == Qt::RightButton && (!armed || action == 6)) {
            back(false);
            return;
        }
        if (armed && action != 0) {
            pendingButton_ = button;
            pendingAction_ = action;
            pendingScreen_ = screen;
            pendingPoint_ = point;
        }
        return;
    }
    hintsSeenByPress();
    pressScreen_ = screen;
    pressPoint_ = clampInto(screen, point);
    // The order of the tests decides who gets the press: annotation controls, then resize handles,
    // then the annotation model, then moving the selection, and last a press outside it. Moving
    // the model ahead of the handles would let it take presses meant for resizing.
    if (phase_ == CapturePhase::Selected) {
        const CaptureScreen* s = screenOf(screen);
        const bool onSelection = selection_.screen == screen || selection_.screen == CaptureScreen::spanning;
        if (onSelection && onAnnotationScreen(screen)
            && annotation_.pressControl(annotationPoint(screen, point), int(modifiers))) {
            // The model can accept a press without starting a gesture; then there is nothing to
            // drag and the phase stays Selected.
            phase_ = annotation_.gestureActive() ? CapturePhase::Annotating : CapturePhase::Selected;
            pointerAt(screen, point);
            updateScreens();
            return;
        }
        SelectionHandle handle = SelectionHandle::None;
        if (onSelection) {
            QRect rect = selection_.rect;
            // A spanning selection is stored relative to the desktop's origin. With that at
            // (-1920,0), a press at (10,5) on a screen at (0,0) becomes (1930,5).
            QPoint at = pressPoint_;
            if (selection_.screen == CaptureScreen::spanning && screen != CaptureScreen::spanning)
                at = point + s->origin() - spanning_.origin();
            // The reach scales with the screen so that it feels the same: 6 at a dpr of 1, 9 at
            // 1.5.
            handle = handleAt(rect, at, int(std::lround(6 * s->dpr())));
        }
        const bool resize = handle != SelectionHandle::None && handle != SelectionHandle::Inside;
        if (resize) {
            phase_ = CapturePhase::Adjusting;
            adjustHandle_ = handle;
            adjustStart_ = selection_;
            adjustMoved_ = false;
        } else if (onSelection && onAnnotationScreen(screen)
            && annotation_.pressed(annotationPoint(screen, point), int(modifiers))) {
            phase_ = annotation_.gestureActive() ? CapturePhase::Annotating : CapturePhase::Selected;
        } else if (handle == SelectionHandle::Inside) {
            phase_ = CapturePhase::Adjusting;
            adjustHandle_ = handle;
            adjustStart_ = selection_;
            adjustMoved_ = false;
        } else {
            // Outside the selection the outcome is still open: a drag replaces the selection, a
            // click extends it. Keeping it in pressSelection_ serves both, and lets back restore
            // it.
            if (!annotation_.picture().isNull())
                annotation_.finishEditing();
            phase_ = CapturePhase::Pressed;
            pressSelection_ = selection_;
        }
    } else {
        // An empty pressSelection_ tells later steps that there was nothing to extend. Hovering at
        // the press point makes a plain click pick what lies there, even if no move came first.
        phase_ = CapturePhase::Pressed;
        pressSelection_ = {};
        updateHover(screen, pressPoint_);
        if (tabNotice_) {
            clearNotices();
            tabNotice_ = false;
        }
    }
    pointerAt(screen, point);
    updateScreens();
}

// Ends the gesture in Selected. An unknown screen is not turned away at the top as in
// pointerPressed, since the phase has to settle anyway.
void CaptureSession::pointerReleased(int screen, const QPoint& point, int button, Qt::KeyboardModifiers)
{
    if (!active_)
        return;
    if (button != Qt::LeftButton) {
        if (button == pendingButton_ && phase_ == CapturePhase::Selected && hasSelection()) {
            pendingButton_ = 0;
            runMouseAction(pendingAction_);
        }
        return;
    }
    lastReleaseAt_ = clock_.elapsed();
    // Cleared before extendTo may set it again. It thus outlives the second press of a double
    // click, where pointerDoubleClicked reads it, and ends with the following release.
    justExtended_ = false;
    bool quick = false;
    switch (phase_) {
    case CapturePhase::Pressed:
        if (pressSelection_.screen < 0) {
            if (abandoned_.screen >= 0) {
                abandoned_ = {};
                dropAnnotations();
            }
            phase_ = CapturePhase::Selected;
            // The target of a click has its own proportions, which a locked ratio would
            // contradict.
            unlockRatio();
            setSelection(clickTarget());
            quick = true;
        } else {
            // The selection must be back in place first, because extendTo grows selection_.
            phase_ = CapturePhase::Selected;
            selection_ = pressSelection_;
            pressSelection_ = {};
            extendTo(screen, point);
        }
        break;
    case CapturePhase::Dragging:
        phase_ = CapturePhase::Selected;
        quick = true;
        break;
    case CapturePhase::Adjusting:
        phase_ = CapturePhase::Selected;
        adjustHandle_ = SelectionHandle::None;
        break;
    case CapturePhase::Annotating:
        if (onAnnotationScreen(screen))
            annotation_.released(annotationPoint(screen, point));
        phase_ = CapturePhase::Selected;
        break;
    default:
        break;
    }
    if (screenOf(screen))
        pointerAt(screen, point);
    updateScreens();
    // Comes last because it may finish the capture. Only a fresh click or drag counts; extending,
    // adjusting and annotating do not.
    if (quick)
        quickFinish();
}

// Grows the selection to reach the clicked point, keeping a locked ratio. With several screens it
// works in desktop pixels, so the result may span them.
void CaptureSession::extendTo(int screen, const QPoint& point)
{
    const CaptureScreen* here = screenOf(screen);
    if (!here)
        return;
    ScreenRect result = selection_;
    if (screens_.size() < 2) {
        if (screen != selection_.screen)
            return;
        result.rect = extendToPoint(selection_.rect, clampInto(screen, point), ratio_, screenBounds(screen));
    } else {
        const QRect global = toGlobal(selection_.screen, selection_.rect);
        const QPoint at = here->origin() + clampInto(screen, point);
        result = assign(extendToPoint(global, at, ratio_, spanning_.nativeRect()));
        if (homeScreenOf(result) < 0)
            return;
    }
    // An unchanged result leaves justExtended_ off, so a double click there still counts as one.
    if (result != selection_) {
        justExtended_ = true;
        setSelection(result);
    }
}

void CaptureSession::pointerDoubleClicked(int screen, const QPoint& point)
{
    if (!active_ || !screenOf(screen))
        return;
    // The first click of this pair extended the selection, so the pair must not also run the
    // double click action. A move begun by the second press is undone.
    if (justExtended_) {
        if (phase_ == CapturePhase::Adjusting) {
            selection_ = adjustStart_;
            phase_ = CapturePhase::Selected;
        }
        updateScreens();
        return;
    }
    const bool inside = (selection_.screen == screen && selection_.rect.contains(point))
        || (selection_.screen == CaptureScreen::spanning
            && toGlobal(CaptureScreen::spanning, selection_.rect).contains(screenOf(screen)->origin() + point));
    if (hasSelection() && inside) {
        // The second press has already begun moving the selection; the action must get the place
        // from before it.
        if (phase_ == CapturePhase::Adjusting) {
            selection_ = adjustStart_;
            phase_ = CapturePhase::Selected;
        }
        updateScreens();
        runMouseAction(mouseActions_[0]);
        return;
    }
    updateScreens();
}

void CaptureSession::runMouseAction(int action)
{
    // Indexed by the action number, with -1 for numbers that finish nothing: 1 gives Copy, 12
    // gives Hang, and 0 does nothing. Number 6 is handled below as a step back.
    static constexpr std::array<int, 13> finishing{
        -1, Copy, Save, Pin, Ocr, Cancel, -1, OcrCopy, OcrSearch, OcrWeb, CopyPin, OcrTranslate, Hang};
    if (action == 6) {
        back(false);
        return;
    }
    if (action > 0 && action < int(finishing.size()) && finishing[action] >= 0)
        finish(Action(finishing[action]));
}

// A quick mode outranks copyOnSelect_: mode 2 pins even when copying on selection is on. Mode 0
// copies if that is set and otherwise leaves the selection resting.
void CaptureSession::quickFinish()
{
    static constexpr std::array<int, 6> byMode{-1, OcrCopy, Pin, Copy, Record, Long};
    if (quickMode_ > 0 && quickMode_ < int(byMode.size()))
        finish(Action(byMode[quickMode_]));
    else if (copyOnSelect_)
        finish(Copy);
}

// Undoes one layer per call, innermost first: the size field, a quick pick, whatever the
// annotation model can still give up, then the current phase.
void CaptureSession::back(bool fromKey)
{
    if (sizeEditing_) {
        setSizeEditing(false);
        return;
    }
    if (quickMode_ != 0) {
        finish(Cancel);
        return;
    }
    // The flag is false only when the tool was put on automatically and nothing has been drawn. If
    // the model uses up the step, the selection stays.
    if ((phase_ == CapturePhase::Selected || phase_ == CapturePhase::Annotating) && !annotation_.picture().isNull()
        && annotation_.escapePressed(!(autoTool_ && !annotation_.hasItems()))) {
        phase_ = CapturePhase::Selected;
        updateScreens();
        return;
    }
    switch (phase_) {
    case CapturePhase::Hover:
        finish(Cancel);
        return;
    case CapturePhase::Selected:
        // The annotated selection moves to abandoned_ and the model keeps its picture, so it can
        // be brought back until the next selection starts.
        if (hasAnnotations() && annotationScreen_ == selection_.screen) {
            abandoned_ = selection_;
            annotation_.setTool(-1);
            selection_ = {};
            phase_ = CapturePhase::Hover;
            showNotice(tr("已放弃这次的标注 · Ctrl+Z 恢复"));
            if (hoverScreen_ >= 0)
                updateHover(hoverScreen_, hoverPoint_);
            break;
        }
        // A key cancels the capture at once, while the mouse first drops the selection and needs a
        // second step to leave.
        if (fromKey) {
            finish(Cancel);
            return;
        }
        selection_ = {};
        phase_ = CapturePhase::Hover;
        showNotice(tr("已取消选区 · 再点一次右键退出截图"));
        if (hoverScreen_ >= 0)
            updateHover(hoverScreen_, hoverPoint_);
        break;
    case CapturePhase::Adjusting:
        selection_ = adjustStart_;
        phase_ = selection_.screen >= 0 ? CapturePhase::Selected : CapturePhase::Hover;
        adjustHandle_ = SelectionHandle::None;
        break;
    case CapturePhase::Annotating:
        phase_ = CapturePhase::Selected;
        break;
    case CapturePhase::Pressed:
    case CapturePhase::Dragging:
        // pointerMoved empties pressSelection_ when a drag begins, so going back from Dragging
        // ends in Hover, while going back from Pressed returns to the earlier selection.
        selection_ = pressSelection_;
        pressSelection_ = {};
        phase_ = selection_.screen >= 0 ? CapturePhase::Selected : CapturePhase::Hover;
        if (phase_ == CapturePhase::Hover && hoverScreen_ >= 0)
            updateHover(hoverScreen_, hoverPoint_);
        break;
    }
    emit selectionChanged();
    if (hoverScreen_ >= 0)
        pointerAt(hoverScreen_, hoverPoint_);
    updateScreens();
}

bool CaptureSession::magnifierWanted(const QPoint& point) const
{
    if (!magnifier_ || pointerLeft_ || sizeEditing_)
        return false;
    const CaptureScreen* s = screenOf(hoverScreen_);
    // Widens the area by about one logical pixel, at least one real one, so that a pointer just
    // outside the edge still counts: a dpr of 1.5 gives 2.
    const int grow = std::max(1, int(std::lround(s ? s->dpr() : 1.0)));
    const auto within = [&](const ScreenRect& place) {
        if (place.screen < 0)
            return false;
        const QRect global = toGlobal(place.screen, place.rect).adjusted(-grow, -grow, grow, grow);
        return s && global.contains(s->origin() + point);
    };
    switch (phase_) {
    case CapturePhase::Hover:
    case CapturePhase::Dragging:
        return true;
    case CapturePhase::Pressed:
        return pressSelection_.screen < 0 || within(pressSelection_);
    case CapturePhase::Adjusting:
        // Resizing needs the magnifier to place an edge; moving the whole selection hides it once
        // the selection has really moved.
        return !(adjustHandle_ == SelectionHandle::Inside && adjustMoved_);
    case CapturePhase::Selected: {
        if (!within(selection_))
            return false;
        // Over a resting selection it shows for plain pixels or colour picking, but gives way to a
        // chosen tool, an open path, text being edited, or an annotation under the pointer.
        if (annotation_.picture().isNull() || annotationScreen_ != selection_.screen || annotation_.picking())
            return true;
        if (annotation_.tool() >= 0 || annotation_.pathActive() || !annotation_.editing().isEmpty())
            return false;
        return !onAnnotationScreen(hoverScreen_) || !annotation_.hitsContent(annotationPoint(hoverScreen_, point));
    }
    case CapturePhase::Annotating:
        return false;
    }
    return false;
}

// Records the pointer and sets cursor and brush tip on each screen. It reads the phase and
// selection, so call it after changing them and before updateScreens.
void CaptureSession::pointerAt(int screen, const QPoint& point)
{
    hoverScreen_ = screen;
    hoverPoint_ = clampInto(screen, point);
    int shape = crossCursor;
    double brushSize = 0;
    QRgb brushColor = 0;
    if (phase_ == CapturePhase::Adjusting) {
        shape = handleCursor(adjustHandle_);
    } else if (phase_ == CapturePhase::Selected) {
        const CaptureScreen* s = screenOf(screen);
        QPoint at = hoverPoint_;
        bool on = selection_.screen == screen;
        if (selection_.screen == CaptureScreen::spanning && s) {
            at = s->origin() + hoverPoint_ - spanning_.origin();
            on = true;
        }
        if (on && s) {
            const SelectionHandle handle = handleAt(selection_.rect, at, int(std::lround(6 * s->dpr())));
            shape = handleCursor(handle);
            // Resize handles keep their own cursor; elsewhere in or around the selection the
            // annotation model may replace it.
            const bool modelFirst = handle == SelectionHandle::None || handle == SelectionHandle::Inside;
            if (modelFirst && onAnnotationScreen(screen)) {
                const QPoint p = annotationPoint(screen, hoverPoint_);
                if (annotation_.gestureActive() || annotation_.hitsContent(p) || annotation_.tool() >= 0) {
                    shape = annotation_.cursorAt(p);
                    if (shape == crossCursor) {
                        const auto [size, color] = annotation_.brushCursor(p);
                        // The model's width is in view units; the tip is drawn in picture pixels.
                        brushSize = size > 0 ? annot::scaled(size, annotation_.document().dpr) : 0;
                        brushColor = color;
                    }
                }
            }
        }
    }
    // The other screens get (-1,-1) so that none keeps showing an old pointer position.
    for (CaptureScreen* s : std::as_const(screens_)) {
        const bool here = s->index() == screen;
        s->setPointer(here, here ? hoverPoint_ : QPoint(-1, -1), shape, here ? brushSize : 0, brushColor);
    }
    // Off the annotated screen the model gets a point outside the picture, so it does not keep the
    // last hovered spot.
    if (!annotation_.picture().isNull())
        annotation_.hover(onAnnotationScreen(screen) ? annotationPoint(screen, hoverPoint_) : QPoint(-1, -1));
}

} // namespace qx::capture
