// The editor's view (units, zoom, fit, panning) and its pointer, wheel and keys.
#include "capture/pins/capture_editor.h"

#include "capture/annotation/annotation_styles.h"
#include "capture/util/capture_geometry.h"
#include "capture/util/capture_util.h"

#include <QtQuick/QQuickWindow>

#include <cmath>

namespace qx::capture {

namespace {

using namespace editorview;

// The values equal Qt::OpenHandCursor and Qt::ClosedHandCursor, since cursorShape reaches QML as a
// plain int.
constexpr int openHand = 17;
constexpr int closedHand = 18;

// Qt marks keypad keys with a modifier of their own; left in, it would make an exact comparison
// fail for keypad Enter or plus.
int withoutKeypad(int modifiers)
{
    return modifiers & ~int(Qt::KeypadModifier);
}

// Maps keypad Enter to Return so that a shortcut set with one works with the other.
int sameEnter(int key)
{
    return key == Qt::Key_Enter ? int(Qt::Key_Return) : key;
}

} // namespace

int CaptureEditor::topHeight() const
{
    // In pin mode the one band sits above or below the picture, so topHeight and bottomHeight are
    // never both non-zero there.
    return pinMode_ ? (toolbarBelow_ ? 0 : pinBand) : 100;
}

int CaptureEditor::bottomHeight() const
{
    return pinMode_ ? (toolbarBelow_ ? pinBand : 0) : 56;
}

QSize CaptureEditor::imageSize() const
{
    return model_->picture().size();
}

QPointF CaptureEditor::contentOrigin() const
{
    // Adds in whole device pixels first and divides last, so the origin handed to QML stands for
    // an exact device pixel.
    return {(pan_.x() + viewport_.x()) / ux_, (pan_.y() + viewport_.y()) / uy_};
}

QSizeF CaptureEditor::contentSize() const
{
    const QSize canvas = imageSize();
    return {scaleX() * canvas.width(), scaleY() * canvas.height()};
}

QRectF CaptureEditor::visibleArea() const
{
    return visibleRect(pan_, zoom_, viewport_.size());
}

QString CaptureEditor::zoomText() const
{
    return QStringLiteral("%1%").arg(std::lround(zoom_ * 100));
}

// ---- view ----

void CaptureEditor::setWindowSize(QSize size, double dpr)
{
    windowSize_ = size;
    // A ratio of zero or less falls back to 1, because the scales made from it are used as
    // divisors.
    dpr_ = dpr > 0 ? dpr : 1.0;
    ux_ = size.width() > 0 ? snapScale(size.width(), dpr_) : dpr_;
    uy_ = size.height() > 0 ? snapScale(size.height(), dpr_) : dpr_;
    // 156 is the 100 above and the 56 below the picture, so a window 700 high leaves 544. The max
    // keeps a very low window at zero instead of a negative height. In pin mode updateView sets
    // this rectangle.
    if (!pinMode_)
        viewRect_ = QRectF(0, 100, size.width(), std::max(size.height() - 156, 0));
    updateView();
}

// The order matters: the viewport comes first, then the zoom that may depend on it, and last the
// pan, whose limits depend on both. Without an open session only the viewport is worked out.
void CaptureEditor::updateView()
{
    const QSize canvas = imageSize();
    if (pinMode_) {
        const QSize window(int(std::lround(windowSize_.width() * ux_)), int(std::lround(windowSize_.height() * uy_)));
        const int band = int(std::lround(uy_ * pinBand));
        const int m = deviceMargin(dpr_);
        // A pin's viewport depends on the size of its content, and the fitted content on the
        // viewport. The circle is broken by fitting against the viewport that content as large as
        // the window would get.
        if (open_ && fit_)
            zoom_ = fitZoomFor(canvas, pinViewport(window, window, band, pictureOffsetX_, m, toolbarBelow_).size());
        // With no session there is no zoomed picture to measure, so the window's own size stands
        // in.
        const QSize content = open_ ? zoomedSize(canvas, clampZoom(zoom_)) : window;
        viewport_ = pinViewport(window, content, band, pictureOffsetX_, m, toolbarBelow_);
        viewRect_ = QRectF(viewport_.x() / ux_, viewport_.y() / uy_, viewport_.width() / ux_, viewport_.height() / uy_);
    } else {
        const int left = int(std::lround(viewRect_.left() * ux_));
        const int top = int(std::lround(viewRect_.top() * uy_));
        // Rounds both edges and subtracts, rather than rounding the height by itself, so the far
        // edge lands on its own nearest pixel. With uy_ 1.25, top 100 and height 545: 125 and 806,
        // so 681 pixels.
        viewport_ = QRect(left, top, std::max(0, int(std::lround((viewRect_.left() + viewRect_.width()) * ux_)) - left),
            std::max(0, int(std::lround((viewRect_.top() + viewRect_.height()) * uy_)) - top));
    }
    if (open_) {
        if (!pinMode_ && fit_)
            zoom_ = fitZoomFor(canvas, viewport_.size());
        zoom_ = clampZoom(zoom_);
        // The old pan may lie outside the limits after a resize or a zoom, so it is clamped
        // against the new content size.
        pan_ = clampPan(pan_, zoomedSize(canvas, zoom_), viewport_.size());
        model_->setViewScale(ux_, zoom_);
    }
    emit viewChanged();
}

void CaptureEditor::setZoom(double zoom, std::optional<QPoint> anchor)
{
    if (!open_)
        return;
    zoom = clampZoom(zoom);
    // The same zoom is ignored only when fit is off. With fit on, asking for the current scale
    // still goes on, to clear fit_ and keep that scale through later resizes.
    if (std::abs(zoom - zoom_) < 1e-9 && !fit_)
        return;
    const QPoint at = anchor.value_or(QPoint(viewport_.width() / 2, viewport_.height() / 2));
    // Has to come before zoom_ is overwritten, since it needs the old and the new zoom to hold the
    // anchor in place. updateView clamps the result.
    pan_ = zoomPoint(pan_, at, zoom_, zoom);
    zoom_ = zoom;
    fit_ = false;
    markMoving();
    updateView();
    recomputeCursor();
}

void CaptureEditor::panBy(QPoint delta)
{
    if (!open_ || delta.isNull())
        return;
    const QPoint pan = clampPan(pan_ + delta, zoomedSize(imageSize(), zoom_), viewport_.size());
    // At the limit the clamped pan equals the old one, so no signal goes out and the view isn't
    // marked as moving.
    if (pan == pan_)
        return;
    pan_ = pan;
    markMoving();
    emit viewChanged();
}

void CaptureEditor::fit()
{
    if (!open_)
        return;
    fit_ = true;
    updateView();
}

void CaptureEditor::toggleFit()
{
    if (!open_)
        return;
    // A picture with a fit scale of 0.5 switches between 0.5 and 1.0. One with a fit scale of 1 or
    // more has no reduced view to leave, so the call goes to fit(). The comparison with zoom_ also
    // counts a fit scale reached by hand.
    const double fitScale = fitZoomFor(imageSize(), viewport_.size());
    if (fitScale < 0.999999999 && (fit_ || std::abs(zoom_ - fitScale) < 1e-9))
        setZoom(1.0);
    else
        fit();
}

void CaptureEditor::setChromeWidth(int width)
{
    width = std::max(width, 0);
    if (width == chromeWidth_)
        return;
    chromeWidth_ = width;
    emit chromeWidthChanged();
    // The resize is queued so that it doesn't run inside the QML update that set the width. The
    // mode is read when the queued call runs, not now. A pin window still waiting for its first
    // frames is left alone.
    if (open_ && window_ && window_->width() < width && !(pinMode_ && waitingFirstFrames_))
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!pinMode_)
                    widenForChrome();
                else if (fitPinWindow())
                    placePinWindow();
            },
            Qt::QueuedConnection);
}

QPoint CaptureEditor::toDevicePoint(double x, double y) const
{
    // floor(v + 0.5) rounds halves upward on both sides of zero: -2.5 gives -2, where lround would
    // give -3. Steps therefore stay even when the pointer crosses the window's left or top edge.
    return {int(std::floor(x * dpr_ + 0.5)) - viewport_.x(), int(std::floor(y * dpr_ + 0.5)) - viewport_.y()};
}

// ---- cursor ----

void CaptureEditor::setCursor(int shape, double size, QRgb color)
{
    if (shape == cursorShape_ && size == brushSize_ && color == brushColor_)
        return;
    cursorShape_ = shape;
    brushSize_ = size;
    brushColor_ = color;
    emit cursorChanged();
}

void CaptureEditor::resetCursor()
{
    setCursor(0, 0, 0);
}

void CaptureEditor::updateCursor(QPoint imagePoint)
{
    // Stored before the early returns, so that letting go of Space can restore the cursor for the
    // latest position.
    hover_ = imagePoint;
    // Panning comes before Space and Space before the model, which isn't told of hovering while
    // either hand is shown.
    if (panning_) {
        setCursor(closedHand, 0, 0);
        return;
    }
    if (spaceHeld_) {
        setCursor(openHand, 0, 0);
        return;
    }
    model_->hover(imagePoint);
    // The model may answer with a negative shape; it becomes 0, the plain arrow.
    const int shape = std::max(model_->cursorAt(imagePoint), 0);
    const auto [width, color] = model_->brushCursor(imagePoint);
    // The brush outline grows with the zoom, to match the width of the stroke on the screen. Below
    // a width of 1 no outline is set.
    if (width >= 1)
        setCursor(shape, annot::scaled(width, ux_) * zoom_, color);
    else
        setCursor(shape, 0, 0);
}

void CaptureEditor::recomputeCursor()
{
    if (!open_)
        return;
    // The model's input anchor wins over the last hover point; a negative coordinate means there
    // is none.
    const QPoint anchor = model_->inputAnchor();
    if (anchor.x() >= 0 && anchor.y() >= 0)
        updateCursor(anchor);
    else if (hover_)
        updateCursor(*hover_);
}

void CaptureEditor::clearPointer()
{
    leftDown_ = false;
    spaceHeld_ = false;
    panning_ = false;
}

// ---- pointer ----

void CaptureEditor::mousePressed(double x, double y, int button, int modifiers)
{
    if (!open_)
        return;
    const QPoint d = toDevicePoint(x, y);
    // Space turns the left button into a pan. leftDown_ stays false then, so neither the drag nor
    // its release reaches the model as drawing.
    if (button == Qt::MiddleButton || (button == Qt::LeftButton && spaceHeld_)) {
        panning_ = true;
        panStartPoint_ = d;
        panStartPan_ = pan_;
        setCursor(closedHand, 0, 0);
    } else if (button == Qt::LeftButton) {
        const QPoint q = toImagePoint(d, pan_, zoom_);
        leftDown_ = true;
        model_->press(q, modifiers);
        updateCursor(q);
    } else if (button == Qt::RightButton) {
        // Right click first tries to finish a path; only when there was none to finish does it act
        // as an escape.
        if (!model_->finishPath(false))
            model_->escapePressed(true);
    }
}

void CaptureEditor::mouseMoved(double x, double y, int modifiers)
{
    if (!open_)
        return;
    const QPoint d = toDevicePoint(x, y);
    if (panning_) {
        // Measured from the drag's start, so the clamp loses nothing: after a drag 50 pixels past
        // the limit, the pointer has to come back those 50 before the picture moves again.
        pan_ = clampPan(panStartPan_ + (d - panStartPoint_), zoomedSize(imageSize(), zoom_), viewport_.size());
        markMoving();
        emit viewChanged();
        return;
    }
    const QPoint q = toImagePoint(d, pan_, zoom_);
    // Asks the model too, because a gesture can be active there while leftDown_ is false.
    if (leftDown_ || model_->gestureActive())
        model_->pointerDrag(q, modifiers);
    updateCursor(q);
}

void CaptureEditor::mouseReleased(double x, double y, int button)
{
    if (!open_)
        return;
    const QPoint q = toImagePoint(toDevicePoint(x, y), pan_, zoom_);
    if (panning_) {
        // Either button ends the pan, whichever began it; releases of other buttons are ignored
        // until then.
        if (button == Qt::MiddleButton || button == Qt::LeftButton) {
            panning_ = false;
            updateCursor(q);
        }
        return;
    }
    // A release counts only after a press that reached the model. A double click clears leftDown_,
    // so the release that follows it isn't passed on.
    if (button == Qt::LeftButton && leftDown_) {
        leftDown_ = false;
        model_->released(q);
    }
    updateCursor(q);
}

void CaptureEditor::mouseDoubleClicked(double x, double y)
{
    if (!open_ || spaceHeld_)
        return;
    // The click's own press may have begun a gesture; it is dropped before the hit test, so the
    // double click isn't taken as a drag.
    if (model_->gestureActive())
        model_->cancelGesture();
    leftDown_ = false;
    const QPoint q = toImagePoint(toDevicePoint(x, y), pan_, zoom_);
    model_->doubleClicked(q, model_->hitsSelected(q));
}

void CaptureEditor::mouseLeft()
{
    // Without this, letting go of Space would bring back a cursor for a pointer that is no longer
    // there. The model gets (-1, -1) as a position outside the picture.
    hover_.reset();
    if (open_)
        model_->hover(QPoint(-1, -1));
}

void CaptureEditor::wheeled(double x, double y, int angleDeltaY, int angleDeltaX, int modifiers)
{
    if (!open_)
        return;
    const qint64 started = clock_.nsecsElapsed();
    pendingNotch_ = clock_.elapsed();
    if ((modifiers & Qt::ControlModifier) && angleDeltaY != 0) {
        // A turn in the other direction drops the leftover instead of working against it: with 80
        // stored, a delta of -40 starts again at -40.
        if ((wheelAccumulator_ < 1) != (angleDeltaY < 1))
            wheelAccumulator_ = angleDeltaY;
        else
            wheelAccumulator_ += angleDeltaY;
        if (std::abs(wheelAccumulator_) >= 120) {
            // Fine-grained wheels send less than 120 at a time. Two deltas of 60 make one notch; a
            // stored 200 makes one notch and keeps 80. Division truncates toward zero, so -200
            // gives -1 and keeps -80.
            const int notches = wheelAccumulator_ / 120;
            wheelAccumulator_ %= 120;
            setZoom(stepZoom(zoom_, notches, 8.0, 0.0), toDevicePoint(x, y));
        }
    } else if (modifiers & Qt::AltModifier) {
        // Falls back to the horizontal delta because Qt can report a wheel turned with Alt held on
        // that axis.
        model_->wheel(angleDeltaY != 0 ? angleDeltaY : angleDeltaX, clock_.elapsed());
    } else {
        const bool shift = modifiers & Qt::ShiftModifier;
        // A full notch of 120 moves 64 logical units, or 96 device pixels at a scale of 1.5;
        // smaller deltas move in proportion. Shift sends the vertical turn sideways, and a purely
        // horizontal delta stays horizontal.
        const int dy = int(std::lround((shift ? 0 : angleDeltaY) * 64 * uy_ / 120));
        const int dx = int(std::lround(((shift && angleDeltaY != 0) ? angleDeltaY : angleDeltaX) * 64 * ux_ / 120));
        panBy(QPoint(dx, dy));
    }
    wheelSamples_.append((clock_.nsecsElapsed() - started) / 1e6);
}

void CaptureEditor::spaceHeld(bool held)
{
    // Skips repeated reports of the same state, as key repeat would produce.
    if (held == spaceHeld_)
        return;
    spaceHeld_ = held;
    if (held) {
        setCursor(openHand, 0, 0);
        return;
    }
    // Letting go of Space ends the pan even if the button is still down; later moves are then
    // plain hovering.
    panning_ = false;
    if (hover_ && open_)
        updateCursor(*hover_);
    else
        resetCursor();
}

// ---- keys ----

bool CaptureEditor::matchesKey(KeyAction action, int key, int modifiers) const
{
    const int configured = keys_[std::size_t(action)];
    if (configured == AnnotationModel::noKey)
        return false;
    const QKeyCombination combination = QKeyCombination::fromCombined(configured);
    // Modifiers have to match exactly, so Ctrl+Shift+S doesn't trigger a Ctrl+S shortcut. Keypad
    // Enter with Ctrl matches a stored Ctrl+Return once both helpers have run.
    return int(combination.keyboardModifiers()) == withoutKeypad(modifiers)
        && sameEnter(int(combination.key())) == sameEnter(key);
}

bool CaptureEditor::keyPressed(int key, int modifiers)
{
    if (!open_)
        return false;
    if (dialogBusy_)
        return true;
    modifiers = withoutKeypad(modifiers);
    // The model goes first, so a key it uses, such as one typed into a text, doesn't also save,
    // pin or zoom.
    if (model_->keyPressed(key, modifiers))
        return true;
    if (key == Qt::Key_F4 && modifiers == Qt::AltModifier) {
        endAndHide();
        return true;
    }
    if (matchesKey(KeyAction::Save, key, modifiers)) {
        act(1);
        return true;
    }
    if (matchesKey(KeyAction::Pin, key, modifiers)) {
        act(3);
        return true;
    }
    if (matchesKey(KeyAction::Hang, key, modifiers)) {
        act(17);
        return true;
    }
    // Comes after the configured shortcuts, which can thus take over a built-in key. Alt and Meta
    // combinations are kept out because ownKey looks only at Ctrl.
    if (!(modifiers & (Qt::AltModifier | Qt::MetaModifier)) && ownKey(key, modifiers))
        return true;
    // The shortcut that opens a pin for editing also finishes the edit, but only if it isn't a key
    // the editor uses itself.
    if (pinMode_ && pinEditFinishes() && matchesKey(KeyAction::PinEdit, key, modifiers)) {
        enter();
        return true;
    }
    return false;
}

// Expects modifiers without the keypad flag and without Alt or Meta. Shift is not looked at, so
// Shift+Z acts like Z.
bool CaptureEditor::ownKey(int key, int modifiers)
{
    const bool control = modifiers & Qt::ControlModifier;
    const QPoint centre(viewport_.width() / 2, viewport_.height() / 2);
    // Arrow keys move 48 logical units, turned into device pixels for panBy: 72 at a scale of 1.5.
    const int stepX = int(std::lround(ux_ * 48));
    const int stepY = int(std::lround(uy_ * 48));
    // Equal and Underscore are accepted beside Plus and Minus because many layouts share those
    // keys, and Shift decides which of the two arrives.
    if (control && (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
        setZoom(stepZoom(zoom_, 1, 8.0, 0.0), centre);
    } else if (control && (key == Qt::Key_Minus || key == Qt::Key_Underscore)) {
        setZoom(stepZoom(zoom_, -1, 8.0, 0.0), centre);
    } else if (control && key == Qt::Key_0) {
        fit();
    } else if ((control && key == Qt::Key_C) || key == Qt::Key_Return || key == Qt::Key_Enter) {
        enter();
    } else if (control) {
        // Stops other Ctrl combinations here; otherwise Ctrl+Z would go on to the plain Z branch
        // and toggle the fit.
        return false;
    } else if (key == Qt::Key_Z) {
        toggleFit();
    } else if (key == Qt::Key_Escape) {
        return escape();
    } else if (key == Qt::Key_Home) {
        // Asks for a hundred viewports and relies on the clamp in panBy to stop at the picture's
        // edge; End does the same the other way.
        panBy(QPoint(viewport_.width() * 100, viewport_.height() * 100));
    } else if (key == Qt::Key_End) {
        panBy(QPoint(-viewport_.width() * 100, -viewport_.height() * 100));
    } else if (key == Qt::Key_Left) {
        panBy(QPoint(stepX, 0));
    } else if (key == Qt::Key_Right) {
        panBy(QPoint(-stepX, 0));
    } else if (key == Qt::Key_Up) {
        panBy(QPoint(0, stepY));
    } else if (key == Qt::Key_Down) {
        panBy(QPoint(0, -stepY));
    } else if (key == Qt::Key_PageUp) {
        // Nine tenths of the viewport, so a strip of the old view stays in sight: 544 * 9 / 10 =
        // 489. Truncation toward zero gives PageDown the same distance.
        panBy(QPoint(0, viewport_.height() * 9 / 10));
    } else if (key == Qt::Key_PageDown) {
        panBy(QPoint(0, -viewport_.height() * 9 / 10));
    } else {
        return false;
    }
    return true;
}

// Answers from fixed lists and the tool table without asking the model or needing a session. A key
// added to ownKey or to the model's own handling has to be added here too, or a pin shortcut on it
// would wrongly count as free.
bool CaptureEditor::isEditorKey(QKeyCombination combination) const
{
    const int key = int(combination.key());
    const int modifiers = withoutKeypad(int(combination.keyboardModifiers()));
    if (key == Qt::Key_Space)
        return true;
    for (KeyAction action : {KeyAction::Save, KeyAction::Pin, KeyAction::Hang})
        if (matchesKey(action, key, modifiers))
            return true;
    if (modifiers & (Qt::MetaModifier | Qt::AltModifier))
        return key == Qt::Key_F4 && modifiers == Qt::AltModifier;
    if (modifiers & Qt::ControlModifier) {
        static const QList<int> withControl{Qt::Key_Plus, Qt::Key_Minus, Qt::Key_0, Qt::Key_Equal, Qt::Key_A, Qt::Key_C,
            Qt::Key_D, Qt::Key_Y, Qt::Key_Z, Qt::Key_BracketLeft, Qt::Key_BracketRight, Qt::Key_Underscore,
            Qt::Key_Return, Qt::Key_Enter};
        return withControl.contains(key);
    }
    for (const annot::ToolInfo& tool : annot::tools()) {
        // Qt's codes for letter keys are the upper-case characters, hence toUpper before
        // comparing.
        if (key == tool.letter.toUpper().unicode())
            return true;
        // The range check skips tools whose digit is outside 1 to 9, so they claim no number key.
        if (tool.digit >= 1 && tool.digit <= 9 && key == Qt::Key_0 + tool.digit)
            return true;
    }
    static const QList<int> plain{Qt::Key_I, Qt::Key_Z, Qt::Key_BracketLeft, Qt::Key_BracketRight, Qt::Key_Escape,
        Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Delete, Qt::Key_Home, Qt::Key_End, Qt::Key_Left,
        Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
    return plain.contains(key);
}

QString CaptureEditor::pinEditKeyText() const
{
    const int key = keys_[std::size_t(KeyAction::PinEdit)];
    if (key == AnnotationModel::noKey)
        return {};
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

bool CaptureEditor::pinEditFinishes() const
{
    const int key = keys_[std::size_t(KeyAction::PinEdit)];
    // Set to Ctrl+C, the shortcut would count as an editor key and not as the finishing key. The
    // same goes for a key shared with Save, Pin or Hang.
    return key != AnnotationModel::noKey && !isEditorKey(QKeyCombination::fromCombined(key));
}

} // namespace qx::capture
