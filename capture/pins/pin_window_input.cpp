// The mouse, the wheel and the keys on a pin.

#include "capture/pins/pin_window.h"

#include "capture/pins/pin_window_drawing.h"
#include "qx/platform/surface.h"

#include <QGuiApplication>

#include <algorithm>

namespace qx::capture {

namespace {

// A held Alt moves the pin even over text.
bool altHeld()
{
    // Asks for the keys held right now rather than those of the last event Qt handled, so the
    // answer is current even when no key event has reached this window.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

} // namespace

// The chain is a priority list: the first state that applies decides the shape, and the move
// cursor is what remains. A collapsed pin comes first, then pick mode, a held button, a running
// resize or selection, and last what lies under the point.
void PinWindow::updateCursor(QPoint c)
{
    if (!surface_)
        return;
    Qt::CursorShape shape = Qt::SizeAllCursor;
    const bool overButton = closeButtonRect().contains(c) || menuButtonRect().contains(c);
    if (form_ != 0)
        shape = Qt::PointingHandCursor;
    else if (pickMode_)
        shape = scanState_ == 2 ? Qt::IBeamCursor : Qt::ArrowCursor;
    else if (closePressed_ || menuPressed_)
        shape = Qt::ArrowCursor;
    else if (resizeCorner_ == 0 && !selecting_ && overButton)
        shape = Qt::ArrowCursor;
    else if (selecting_)
        shape = Qt::IBeamCursor;
    else if (const int corner = resizeCorner_ ? resizeCorner_ : gripCorner(c); corner != 0)
        shape = (corner == 1 || corner == 4) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    else if (!dragging_ && directSelectionPossible() && !altHeld()
        && textpick::onLine(textpick::layoutOf(lines_), toPicture(c), textpick::tolerance(zoom_)))
        shape = Qt::IBeamCursor;
    surface_->setCursor(shape);
}

// Leaves moved_ alone, because onRelease still reads it after this call to tell a click from a
// drag.
void PinWindow::endDrag()
{
    dragging_ = false;
    resizeCorner_ = 0;
    if (surface_)
        surface_->grabMouse(false);
}

void PinWindow::onPress(QPoint point, Qt::MouseButton button)
{
    if (callbacks_.input)
        callbacks_.input(this, PinInput::ButtonDown);
    // Tested after the callback as well as before the work below, so a pin that loses its surface
    // during the callback goes no further.
    if (!surface_)
        return;
    if (button != Qt::LeftButton)
        return;
    clearReadStatus();
    pressPoint_ = point;
    moved_ = justExpanded_ = collapsedByDoubleClick_ = false;
    // In pick mode with the text read, a press anywhere starts a selection rectangle, so this
    // comes before the two buttons and the resize grips.
    if (form_ == 0 && pickMode_ && scanState_ == 2) {
        startPickDrag(point);
        return;
    }
    // The press only arms the button and grabs the mouse. onRelease decides whether to close, so
    // sliding off the button before letting go cancels it.
    if (closeButtonRect().contains(point)) {
        closeHover_ = closePressed_ = true;
        redraw();
        surface_->grabMouse(true);
        return;
    }
    if (menuButtonRect().contains(point)) {
        menuHover_ = menuPressed_ = true;
        redraw();
        surface_->grabMouse(true);
        return;
    }
    if (form_ == 0) {
        resizeCorner_ = gripCorner(point);
        // A resize grip wins over text, and text wins over moving the pin unless Alt is held.
        if (resizeCorner_ == 0 && directSelectionPossible() && !altHeld()
            && textpick::onLine(textpick::layoutOf(lines_), toPicture(point), textpick::tolerance(zoom_))) {
            startDirectDrag(point);
            return;
        }
        clearSelection();
        resizeStart_ = pictureRect();
    }
    // The offset keeps the grabbed spot under the pointer. With the pin at (100, 50) and a press
    // at (130, 90) it is (30, 40), so a move to (150, 100) puts the pin at (120, 60).
    dragOffset_ = point - position_;
    dragging_ = true;
    // The grab comes last, since clearSelection lets go of the mouse when it had something to
    // clear.
    surface_->grabMouse(true);
}

void PinWindow::onRelease(QPoint point, Qt::MouseButton button)
{
    if (callbacks_.input)
        callbacks_.input(this, PinInput::ButtonUp);
    if (button == Qt::RightButton) {
        if (callbacks_.menu && surface_)
            callbacks_.menu(this, point);
        return;
    }
    if (button == Qt::MiddleButton) {
        if (form_ == 0)
            collapse(1);
        else
            expand();
        return;
    }
    if (button != Qt::LeftButton || !surface_)
        return;
    if (closePressed_) {
        closePressed_ = false;
        surface_->grabMouse(false);
        if (closeButtonRect().contains(point)) {
            close();
            return;
        }
        closeHover_ = false;
        // While a button is held, onLeave keeps corner_ so that the button stays. If the pointer
        // has left in the meantime, that cleanup is made up for here.
        if (!tracking_)
            corner_ = 0;
        redraw();
        return;
    }
    if (menuPressed_) {
        menuPressed_ = menuHover_ = false;
        surface_->grabMouse(false);
        // Taken once, before corner_ is reset and the pin redrawn, so the hit test and the place
        // of the menu use the same rectangle.
        const QRect menu = menuButtonRect();
        const bool onMenu = menu.contains(point);
        if (!tracking_)
            corner_ = 0;
        redraw();
        // QRect::bottom() is the last row inside the button, so 1 is added to get below it. A
        // button with its top at 10 and a height of 20 opens the menu at 34 when the scale is 1.
        if (onMenu && callbacks_.menu)
            callbacks_.menu(this, QPoint(menu.left(), menu.bottom() + 1 + roundAway(4 * scale())));
        return;
    }
    if (selecting_) {
        endTextDrag();
        return;
    }
    const bool tabMoved = form_ == 2 && moved_;
    endDrag();
    // onMove slides an edge tab without regard to the other tabs. Only here, when it is let go, is
    // it placed again with their rectangles taken into account.
    if (tabMoved && callbacks_.edgeTabs) {
        const QSize tab = collapsedPicture_.size();
        const std::vector<QRect> others = callbacks_.edgeTabs(this);
        moveTo(placeEdgeTabRect(position_.x() + tab.width() / 2, tab, workAreaOfPin(), others).topLeft());
    }
    // The release that ends a collapsing double click arrives with the pin already collapsed and
    // not moved, which looks just like a click to expand. The flag uses up that one release.
    if (collapsedByDoubleClick_) {
        collapsedByDoubleClick_ = false;
    } else if (form_ != 0 && !moved_) {
        expand();
        // The first click of a double click on a collapsed pin expands it. This makes
        // onDoubleClick ignore the second one, which would otherwise act on the pin that has just
        // opened.
        justExpanded_ = true;
    }
}

void PinWindow::onDoubleClick(QPoint point)
{
    if (form_ != 0 || justExpanded_ || !surface_)
        return;
    if (menuButtonRect().contains(point)) {
        // The second of two quick clicks arrives as a double click, so it is passed on as a plain
        // press to keep the menu button answering each click.
        onPress(point, Qt::LeftButton);
        return;
    }
    if (pickMode_) {
        if (scanState_ == 2) {
            selectLineAt(point);
            if (callbacks_.copyText && !selection_.isEmpty()) {
                callbacks_.copyText(selectedText());
                setStatus(5);
            }
            redraw();
        }
        return;
    }
    switch (doubleClickAction_) {
    case 0:
        setZoom(fitZoom_, point);
        break;
    case 1:
        close();
        break;
    case 2:
        // Ends any drag and mouse grab first, so that neither carries over into the collapsed
        // form.
        endDrag();
        collapse(1);
        collapsedByDoubleClick_ = true;
        break;
    default:
        if (directSelectionPossible()) {
            selectLineAt(point);
            if (!selection_.isEmpty())
                setStatus(4);
            redraw();
        }
        break;
    }
}

void PinWindow::onMove(QPoint point)
{
    if (!surface_)
        return;
    const int cornerBefore = corner_;
    // The quarter of the picture where the pointer enters picks corner_: 1 top left, 2 top right,
    // 3 bottom left, 4 bottom right. It then stays until the pointer leaves, or is chosen anew
    // after that. For a picture 200 wide, an x of 99 from its left edge counts as left and 100 as
    // right.
    if (!tracking_) {
        tracking_ = true;
        const QRect r = pictureRect();
        if (r.isEmpty()) {
            corner_ = 0;
        } else {
            const bool leftHalf = 2 * (point.x() - r.left()) < r.width();
            const bool topHalf = 2 * (point.y() - r.top()) < r.height();
            corner_ = topHalf ? (leftHalf ? 1 : 2) : (leftHalf ? 3 : 4);
        }
    }
    // A button does not light up while a drag passes over it, nor while the other button is held
    // down.
    const bool closeHover = closeButtonRect().contains(point) && (!dragging_ || closePressed_) && !menuPressed_;
    const bool menuHover = menuButtonRect().contains(point) && (!dragging_ || menuPressed_) && !closePressed_;
    if (corner_ != cornerBefore || closeHover != closeHover_ || menuHover != menuHover_) {
        closeHover_ = closeHover;
        menuHover_ = menuHover;
        redraw();
    }
    updateCursor(point);
    if (closePressed_ || menuPressed_)
        return;
    if (selecting_) {
        textDragStep(point);
        return;
    }
    if (!dragging_)
        return;
    // The distance is the sum of both axes and must exceed the threshold. At scale 1 that is 3, so
    // a move by (2, 2) counts; at scale 1.5 it is 5. Once set, moved_ stays set until the next
    // press, even if the pointer comes back.
    const int threshold = std::max(3, roundAway(3 * scale()));
    if ((point - pressPoint_).manhattanLength() > threshold)
        moved_ = true;
    if (form_ == 2) {
        if (moved_) {
            const QSize tab = collapsedPicture_.size();
            // The tab is placed by its centre, so the grab offset is turned into a distance from
            // the centre. A tab 100 wide grabbed 20 from its left edge has its centre 30 to the
            // right of the pointer.
            moveTo(
                placeEdgeTabRect(point.x() + (tab.width() / 2 - dragOffset_.x()), tab, workAreaOfPin(), {}).topLeft());
        }
    } else if (form_ == 1) {
        // A collapsed pin waits for the threshold, so a click with a slight tremble still expands
        // it. An open pin follows from the first pixel.
        if (moved_)
            moveTo(point - dragOffset_);
    } else if (resizeCorner_ != 0) {
        resizeTo(point);
    } else {
        moveTo(point - dragOffset_);
    }
}

void PinWindow::onLeave()
{
    tracking_ = false;
    // A held button keeps corner_ while the pointer is outside, so the press can still end on the
    // button. onRelease clears it afterwards.
    if (corner_ != 0 && !closePressed_ && !menuPressed_) {
        corner_ = 0;
        closeHover_ = menuHover_ = false;
        redraw();
    }
}

void PinWindow::onWheel(int delta, QPoint point, Qt::KeyboardModifiers modifiers)
{
    if (callbacks_.input)
        callbacks_.input(this, PinInput::KeyOrWheel);
    // A standard wheel notch is 120 units, and finer wheels send less at a time. The rest is
    // carried over: 50 gives no step, and a following 80 makes 130, which is one step with 10
    // left. Division truncates towards zero, so -150 gives -1 and leaves -30.
    const int total = delta + wheelRemainder_;
    const int steps = total / 120;
    wheelRemainder_ = total - 120 * steps;
    if (steps == 0)
        return;
    if (modifiers.testFlag(Qt::ControlModifier))
        stepOpacityBy(steps);
    else if (form_ == 0)
        stepZoomBy(steps, point);
}

// Returns true for each action a pin knows, even when its state or an unset callback means that
// nothing happens. False means the action is not one for a pin.
bool PinWindow::runAction(KeyAction action)
{
    switch (action) {
    case KeyAction::PinClose:
        // Takes back one layer at a time: pick mode first, then a selection, and the pin itself
        // only when neither is left.
        if (pickMode_)
            exitTextPick();
        else if (hasSelection())
            clearSelection();
        else
            close();
        return true;
    case KeyAction::PinCopy:
        // Selected text goes first. The copy callback runs when there is no selection or when
        // copying its text did not succeed.
        if (!(hasSelection() && callbacks_.copyText && copySelectedText()) && callbacks_.copy)
            callbacks_.copy(this);
        return true;
    case KeyAction::PinSave:
        if (callbacks_.save)
            callbacks_.save(this);
        return true;
    case KeyAction::PinCollapse:
    case KeyAction::PinCollapseEdge:
        if (form_ == 0)
            collapse(action == KeyAction::PinCollapse ? 1 : 2);
        else
            expand();
        return true;
    case KeyAction::PinTextPick:
        if (pickMode_)
            exitTextPick();
        else if (!(hasSelection() && callbacks_.copyText && copySelectedText()))
            enterTextPick();
        return true;
    case KeyAction::PinRotateRight:
    case KeyAction::PinRotateLeft:
        rotate(action == KeyAction::PinRotateRight);
        return true;
    case KeyAction::PinFlipHorizontal:
    case KeyAction::PinFlipVertical:
        flip(action == KeyAction::PinFlipHorizontal);
        return true;
    case KeyAction::PinEdit:
    case KeyAction::PinOcr:
    case KeyAction::PinOcrCopy:
    case KeyAction::PinFormula: {
        if (form_ != 0)
            return true;
        const auto& hook = action == KeyAction::PinEdit ? callbacks_.edit
            : action == KeyAction::PinOcr               ? callbacks_.readText
            : action == KeyAction::PinOcrCopy           ? callbacks_.copyAllText
                                                        : callbacks_.formula;
        if (hook)
            hook(this);
        return true;
    }
    case KeyAction::PinHang:
        if (callbacks_.hang)
            callbacks_.hang(this);
        return true;
    default:
        return false;
    }
}

void PinWindow::onKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (!surface_)
        return;
    // updateCursor looks at Alt, so the shape has to be worked out again here without waiting for
    // the mouse to move.
    if (key == Qt::Key_Alt && form_ == 0)
        refreshCursor();
    // Drops the other modifier bits, such as the keypad one, so a key on the number pad can match
    // the same binding.
    const Qt::KeyboardModifiers held
        = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeyCombination combination = CaptureKeys::normalized(QKeyCombination(held, Qt::Key(key)));
    std::optional<KeyAction> matched;
    for (const CaptureKeys::Entry& entry : CaptureKeys::table()) {
        const QKeyCombination bound = keys_[std::size_t(entry.action)];
        if (entry.scope == CaptureKeys::PinScope && !CaptureKeys::isNone(bound)
            && CaptureKeys::normalized(bound) == combination) {
            matched = entry.action;
            break;
        }
    }
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    const bool alt = held.testFlag(Qt::AltModifier);
    // A binding of the user's wins over the key card. The question mark is recognised by its text
    // because the key that types it differs between keyboard layouts.
    if (!matched && !ctrl && !alt
        && ((key == Qt::Key_F1 && !held.testFlag(Qt::ShiftModifier)) || text == QLatin1String("?"))) {
        if (callbacks_.keyCard)
            callbacks_.keyCard(this);
        return;
    }
    // Pressing a modifier alone is only the start of a combination, so it neither clears the
    // status nor counts as input.
    if (!CaptureKeys::isModifierKey(key)) {
        clearReadStatus();
        if (callbacks_.input)
            callbacks_.input(this, PinInput::KeyOrWheel);
    }
    if (!surface_)
        return;
    if (matched) {
        runAction(*matched);
        return;
    }
    if (key == Qt::Key_Escape && held == Qt::NoModifier) {
        if (pickMode_) {
            exitTextPick();
            return;
        }
        if (hasSelection()) {
            clearSelection();
            return;
        }
    }
    if (ctrl) {
        // held must be exactly Ctrl, so Ctrl+Shift+A does nothing here. Other unbound Ctrl
        // combinations end in this block too and never reach the arrow and zoom keys below.
        if (key == Qt::Key_A && held == Qt::ControlModifier && form_ == 0 && scanState_ == 2 && !lines_.isEmpty()) {
            selectAll();
            if (hasSelection())
                setStatus(4);
            redraw();
        }
        return;
    }
    if (alt)
        return;
    if (key == Qt::Key_Tab && !held.testFlag(Qt::ShiftModifier) && hasTranslation()) {
        toggleTranslated();
        return;
    }
    const int step = held.testFlag(Qt::ShiftModifier) ? 10 : 1;
    switch (key) {
    case Qt::Key_Left:
        moveTo(position_ - QPoint(step, 0));
        break;
    case Qt::Key_Right:
        moveTo(position_ + QPoint(step, 0));
        break;
    case Qt::Key_Up:
        moveTo(position_ - QPoint(0, step));
        break;
    case Qt::Key_Down:
        moveTo(position_ + QPoint(0, step));
        break;
    // Plus needs Shift on many layouts, so the unshifted equals key zooms in as well, and Shift is
    // not ruled out.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
        if (form_ == 0)
            stepZoomBy(key == Qt::Key_Minus ? -1 : 1, pictureRect().center());
        break;
    default:
        break;
    }
}

} // namespace qx::capture
