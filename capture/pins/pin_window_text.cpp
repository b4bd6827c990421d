// A pin's text: the scan of its picture, pick mode, the three ways to select
// and copying what is selected; the translated picture beside the original.

#include "capture/pins/pin_window.h"

#include "capture/pins/pin_window_drawing.h"

#include "qx/platform/surface.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qx::capture {

namespace {

constexpr QRgb defaultAccent = 0xff0f6cbd; // RGB(15, 108, 189)

} // namespace

QPointF PinWindow::toPicture(QPoint screen) const
{
    // The lower limit keeps a zoom of zero from dividing by zero. With the pin at x 100 and a zoom
    // of 2, screen x 150 is picture x 25.
    const double z = std::max(zoom_, 1e-9);
    return QPointF((screen.x() - position_.x()) / z, (screen.y() - position_.y()) / z);
}

bool PinWindow::scanAllowed() const
{
    // A reader is required, but canReadLines is optional: when it is not set, reading is allowed.
    return callbacks_.readLines && (!callbacks_.canReadLines || callbacks_.canReadLines());
}

// Tells the running scan to stop and forgets its token, so a late answer is ignored. Only an
// unfinished scan goes back to 0; lines already read stay valid.
void PinWindow::cancelScan()
{
    if (scanCancel_) {
        scanCancel_->store(true);
        scanCancel_.reset();
    }
    if (scanState_ == 1)
        scanState_ = 0;
}

void PinWindow::startReadLines(bool automatic)
{
    if (!surface_ || form_ != 0 || picture_.isNull() || !scanAllowed())
        return;
    if (scanCancel_)
        scanCancel_->store(true);
    // State and token are set before the reader is called, so an answer that comes during that
    // very call is accepted too.
    scanState_ = 1;
    scanAutomatic_ = automatic;
    // The token does two jobs: it tells the reader to stop, and by its identity it shows whether
    // an answer belongs to the latest scan.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    scanCancel_ = cancel;
    if (!automatic) {
        setStatus(2);
        redraw();
    }
    std::weak_ptr<bool> alive = alive_;
    callbacks_.readLines(
        flattenOnContrast(picture_), scale(),
        [this, alive, cancel](QList<RedactLine> lines) {
            // The pin may be gone when the answer comes, so alive is checked before any member is
            // touched. Only then is the token compared with scanCancel_.
            const std::shared_ptr<bool> living = alive.lock();
            if (!living || !*living || cancel->load() || cancel != scanCancel_)
                return;
            scanCancel_.reset();
            onLinesRead(lines);
        },
        cancel);
}

void PinWindow::onLinesRead(const QList<RedactLine>& lines)
{
    lines_ = lines;
    scanState_ = 2;
    // The flag is used up here, and the hint is wanted only if the scan was automatic and
    // automatic reading is still on.
    takeLines(std::exchange(scanAutomatic_, false) && textAuto_);
}

void PinWindow::takeLines(bool hintWhenAutomatic)
{
    // A waiting request to copy everything comes first, then pick mode, and the hint for an
    // automatic scan last. The flag is cleared as it is read, so one request copies once.
    if (std::exchange(copyAllWhenRead_, false)) {
        selection_ = textpick::all(textpick::layoutOf(lines_));
        const QString text = textpick::textOf(selection_);
        // selection_ only carries the text for a moment; copying everything must not leave the
        // lines marked.
        selection_.clear();
        if (!text.isEmpty() && (callbacks_.copyWholeText || callbacks_.copyText)) {
            (callbacks_.copyWholeText ? callbacks_.copyWholeText : callbacks_.copyText)(text);
            setStatus(6);
        } else {
            setStatus(7);
        }
        redraw();
    } else if (pickMode_) {
        setStatus(3);
        redraw();
    } else if (hintWhenAutomatic && !lines_.isEmpty() && !dragging_ && !selecting_ && form_ == 0) {
        setStatus(1);
        redraw();
    }
    refreshCursor();
}

void PinWindow::setLines(const QList<RedactLine>& lines, bool showHint)
{
    // Stops a running scan first, so that its answer cannot later replace the lines given here.
    cancelScan();
    lines_ = lines;
    scanState_ = 2;
    scanAutomatic_ = false;
    takeLines(showHint);
}

void PinWindow::autoScan()
{
    if (!textAuto_ || scanState_ != 0 || form_ != 0 || !surface_ || picture_.isNull() || !scanAllowed())
        return;
    const QSize size = picture_.size();
    // Very small and very large pictures are not read on their own; 4000 by 4000 is just allowed.
    // The width is widened before multiplying, so the product cannot overflow an int.
    if (size.width() < 16 || size.height() < 10 || qint64(size.width()) * size.height() > 16000000)
        return;
    startReadLines(true);
}

void PinWindow::setTextAuto(bool on)
{
    if (on == textAuto_) {
        // Setting it on again is a chance to make up for a scan that could not start earlier;
        // autoScan does nothing if one is running or done.
        if (on)
            autoScan();
        return;
    }
    textAuto_ = on;
    if (on) {
        autoScan();
        return;
    }
    // A scan that pick mode or a copy request is waiting for goes on, even though automatic
    // reading is now off.
    if (scanState_ == 1 && !pickMode_ && !copyAllWhenRead_)
        cancelScan();
    if (!pickMode_ && (!selection_.isEmpty() || statusKind_ == 1 || statusKind_ == 4)) {
        selecting_ = directDrag_ = false;
        selection_.clear();
        if (statusKind_ == 1 || statusKind_ == 4)
            setStatus(0);
        if (surface_)
            surface_->grabMouse(false);
        redraw();
    }
    refreshCursor();
}

void PinWindow::enterTextPick()
{
    if (!surface_ || form_ != 0 || pickMode_ || picture_.isNull())
        return;
    if (scanState_ == 2) {
        pickMode_ = true;
        selection_.clear();
        setStatus(3);
    } else if (scanState_ == 1) {
        pickMode_ = true;
        // A running automatic scan is taken over instead of started again, and from here on it
        // counts as one the user asked for.
        scanAutomatic_ = false;
        selection_.clear();
        setStatus(2);
    } else {
        if (!scanAllowed())
            return;
        pickMode_ = true;
        selection_.clear();
        startReadLines(false);
        return;
    }
    redraw();
    refreshCursor();
}

void PinWindow::exitTextPick()
{
    if (!pickMode_)
        return;
    pickMode_ = false;
    selecting_ = directDrag_ = false;
    selection_.clear();
    dragRect_ = QRect();
    // An unfinished scan goes back to being automatic if that is on, and is cancelled otherwise.
    // With a copy request waiting, both the scan and its status are left alone.
    if (scanState_ == 1 && !copyAllWhenRead_) {
        if (textAuto_)
            scanAutomatic_ = true;
        else
            cancelScan();
    }
    if (!copyAllWhenRead_)
        setStatus(0);
    if (surface_)
        surface_->grabMouse(false);
    redraw();
    refreshCursor();
}

// True means the request was dealt with, which includes finding no text and waiting for a scan.
// False means that nothing was started.
bool PinWindow::copyWholeText()
{
    if (!surface_ || form_ != 0 || picture_.isNull() || !callbacks_.copyText)
        return false;
    if (scanState_ == 2) {
        const QString text = textpick::textOf(textpick::all(textpick::layoutOf(lines_)));
        if (text.isEmpty()) {
            setStatus(7);
        } else {
            (callbacks_.copyWholeText ? callbacks_.copyWholeText : callbacks_.copyText)(text);
            setStatus(6);
        }
        redraw();
        return true;
    }
    if (scanState_ == 1) {
        copyAllWhenRead_ = true;
        scanAutomatic_ = false;
        setStatus(2);
        redraw();
        return true;
    }
    if (!scanAllowed())
        return false;
    // Set before the scan starts, because takeLines looks at it as soon as the lines arrive.
    copyAllWhenRead_ = true;
    startReadLines(false);
    return true;
}

bool PinWindow::copySelectedText()
{
    const QString text = selectedText();
    if (text.isEmpty() || !callbacks_.copyText)
        return false;
    callbacks_.copyText(text);
    setStatus(5);
    redraw();
    return true;
}

void PinWindow::clearSelection()
{
    if (selection_.isEmpty() && !selecting_)
        return;
    selecting_ = directDrag_ = selectionMoved_ = false;
    selection_.clear();
    dragRect_ = QRect();
    if (statusKind_ == 1 || statusKind_ == 4)
        setStatus(0);
    if (surface_)
        surface_->grabMouse(false);
    redraw();
}

// Unlike clearSelection this does not redraw, so a caller that changes the picture can do so once
// at its end. It leaves the scan and its lines alone.
void PinWindow::endPickAndSelection()
{
    pickMode_ = false;
    selecting_ = directDrag_ = selectionMoved_ = false;
    selection_.clear();
    dragRect_ = QRect();
    setStatus(0);
    statusPill_.hide();
    if (surface_)
        surface_->grabMouse(false);
}

void PinWindow::dropTextState()
{
    cancelScan();
    // cancelScan resets only an unfinished scan, so a finished one has to be forgotten here.
    scanState_ = 0;
    scanAutomatic_ = copyAllWhenRead_ = false;
    lines_.clear();
    endPickAndSelection();
}

void PinWindow::selectAll()
{
    selection_ = textpick::all(textpick::layoutOf(lines_));
}

bool PinWindow::directSelectionPossible() const
{
    return textAuto_ && form_ == 0 && !pickMode_ && !clickThrough_ && scanState_ == 2 && !lines_.isEmpty();
}

void PinWindow::startPickDrag(QPoint cursor)
{
    selecting_ = true;
    directDrag_ = false;
    // A pick drag has no threshold: the first step runs at once, so even a press without movement
    // can pick what lies under it.
    selectionMoved_ = true;
    anchor_ = cursor;
    selection_.clear();
    textDragStep(cursor);
    surface_->grabMouse(true);
}

void PinWindow::startDirectDrag(QPoint cursor)
{
    selecting_ = true;
    directDrag_ = true;
    selectionMoved_ = false;
    anchor_ = cursor;
    if (!selection_.isEmpty() || statusKind_ == 4) {
        selection_.clear();
        if (statusKind_ == 4)
            setStatus(0);
        redraw();
    } else {
        // Nothing in the picture has changed, so it is enough to lay out the pills, which hides
        // the status while selecting_ is set.
        layoutPills();
    }
    surface_->grabMouse(true);
}

void PinWindow::textDragStep(QPoint cursor)
{
    const textpick::Layout layout = textpick::layoutOf(lines_);
    if (directDrag_) {
        const int threshold = std::max(3, roundAway(3 * scale()));
        // A direct drag selects nothing until it has gone past the threshold, so a plain click on
        // a line marks no text. After that it keeps selecting, even back near the anchor.
        if (!selectionMoved_ && (cursor - anchor_).manhattanLength() <= threshold)
            return;
        selectionMoved_ = true;
        selection_ = textpick::range(layout, toPicture(anchor_), toPicture(cursor));
    } else {
        const QPointF a = toPicture(anchor_);
        const QPointF b = toPicture(cursor);
        // normalized() puts the corners in order, so dragging up or to the left works as well.
        dragRect_ = QRect(QPoint(roundAway(a.x()), roundAway(a.y())), QPoint(roundAway(b.x()), roundAway(b.y())))
                        .normalized();
        selection_ = textpick::pickIn(layout, dragRect_);
    }
    redraw();
}

void PinWindow::endTextDrag()
{
    // Both flags are read before they are cleared, as they decide what the release means: a pick
    // drag copies at once, while a direct drag only leaves its text selected.
    const bool direct = directDrag_;
    const bool moved = selectionMoved_;
    selecting_ = directDrag_ = selectionMoved_ = false;
    dragRect_ = QRect();
    if (surface_)
        surface_->grabMouse(false);
    if (!direct) {
        const QString text = selectedText();
        if (!text.isEmpty() && callbacks_.copyText) {
            callbacks_.copyText(text);
            setStatus(5);
        } else {
            setStatus(3);
        }
    } else if (moved && !selection_.isEmpty()) {
        setStatus(4);
    } else if (statusKind_ == 4) {
        setStatus(0);
    }
    redraw();
}

void PinWindow::selectLineAt(QPoint cursor)
{
    const textpick::Layout layout = textpick::layoutOf(lines_);
    // Where no line is near enough, selection_ stays as it was.
    if (const std::optional<int> hit = textpick::itemAt(layout, toPicture(cursor), textpick::tolerance(zoom_))) {
        const textpick::Item& item = layout.items[std::size_t(*hit)];
        selection_ = {{item.rect, item.line->text}};
    }
}

void PinWindow::paintSelection(QImage& surface) const
{
    if (form_ != 0 || (selection_.isEmpty() && !(selecting_ && !directDrag_ && !dragRect_.isEmpty())))
        return;
    // The image includes the shadow and the border around the picture, so each picture position is
    // shifted by both.
    const int inset = borderWidth_ + shadowMargin_;
    const QRect content(QPoint(inset, inset), pictureRect().size());
    const QColor wanted = callbacks_.accentColor ? callbacks_.accentColor() : QColor();
    const QColor accent = wanted.isValid() ? wanted : QColor::fromRgba(defaultAccent);
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QColor fill = accent;
    fill.setAlpha(110);
    for (const textpick::Selected& piece : selection_) {
        const QRectF& r = piece.rect;
        // Positions round down and sizes round up, with at least one pixel, so thin lines stay
        // visible at a small zoom. At zoom 0.5 a left of 5 and a width of 7 become 2 and 4, before
        // the inset is added.
        const QRect shown(int(std::floor(r.left() * zoom_)) + inset, int(std::floor(r.top() * zoom_)) + inset,
            std::max(1, int(std::ceil(r.width() * zoom_))), std::max(1, int(std::ceil(r.height() * zoom_))));
        // Rounding up can reach past the picture, so the mark is cut off at its edge and does not
        // colour the frame.
        painter.fillRect(shown.intersected(content), fill);
    }
    if (selecting_ && !directDrag_ && !dragRect_.isEmpty()) {
        const QRect r(roundAway(dragRect_.x() * zoom_) + inset, roundAway(dragRect_.y() * zoom_) + inset,
            roundAway(dragRect_.width() * zoom_), roundAway(dragRect_.height() * zoom_));
        painter.setPen(QPen(accent, std::max(1, roundAway(scale())), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        // QPainter draws an outlined rectangle one pixel larger than its size, hence the reduction
        // by one.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void PinWindow::refreshCursor()
{
    if (!surface_ || form_ != 0)
        return;
    // There may be no mouse event to take a point from, so the present cursor position is asked
    // for.
    updateCursor(qx::platform::surface::cursorPosition());
}

// ---- translation ----

void PinWindow::dropTranslation()
{
    // A translation still on its way carries the older number, and setTranslated then refuses it.
    ++revision_;
    otherPicture_ = QImage();
    otherLines_.clear();
    otherScanState_ = 0;
    translatedText_.clear();
    translationShown_ = false;
    if (hintSticky_) {
        showHint(QString());
        hintPill_.hide();
    }
}

bool PinWindow::setTranslated(const QImage& translated, const QString& text, int revision)
{
    if (!surface_ || form_ != 0 || picture_.isNull() || revision != revision_ || translated.size() != pictureSize_)
        return false;
    cancelScan();
    endPickAndSelection();
    otherLines_ = std::exchange(lines_, {});
    otherScanState_ = std::exchange(scanState_, 0);
    // When a translation is already shown, otherPicture_ holds the original, so that is kept and
    // the older translation is dropped.
    otherPicture_ = translationShown_ ? otherPicture_ : picture_;
    picture_ = translated.convertToFormat(QImage::Format_RGB32);
    translatedText_ = text;
    translationShown_ = true;
    scaledCache_ = QImage();
    project_.clear();
    redraw();
    autoScan();
    return true;
}

void PinWindow::toggleTranslated()
{
    if (!surface_ || form_ != 0 || picture_.isNull() || otherPicture_.isNull())
        return;
    // Must come before the swap: it turns an unfinished scan back into state 0, so the picture put
    // aside never keeps a scan that has been stopped.
    cancelScan();
    endPickAndSelection();
    if (!hintSticky_)
        showHint(QString());
    std::swap(picture_, otherPicture_);
    std::swap(lines_, otherLines_);
    // The scan state travels with its picture and lines, so autoScan below reads a picture only if
    // it has not been read yet.
    std::swap(scanState_, otherScanState_);
    translationShown_ = !translationShown_;
    scaledCache_ = QImage();
    redraw();
    autoScan();
    refreshCursor();
}

void PinWindow::replacePicture(const QImage& replacement, const QByteArray& project)
{
    if (!surface_ || replacement.isNull())
        return;
    if (form_ != 0)
        expand();
    cancelScan();
    lines_.clear();
    scanState_ = 0;
    endPickAndSelection();
    // Asked before picture_ is replaced, so the loss of transparency can be noticed further down.
    const bool hadAlpha = picture().hasAlphaChannel();
    picture_ = dropOpaqueAlpha(replacement);
    pictureSize_ = picture_.size();
    scaledCache_ = QImage();
    project_ = project;
    text_.clear();
    dropTranslation();
    if (hadAlpha && !picture_.hasAlphaChannel()) {
        // The request for a frame is used up the first time the picture becomes opaque.
        if (frameWhenOpaque_) {
            frameWhenOpaque_ = false;
            framed_ = true;
            computeFrame();
        }
        showHint(QCoreApplication::translate("qx::capture::PinWindow", "编辑后不再是透明底"), false, 1800);
    }
    redraw();
    autoScan();
}

} // namespace qx::capture
