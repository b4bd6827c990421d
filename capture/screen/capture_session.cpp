/*
 * Drives a capture over one or more monitors, from the first hover to the chosen action. The state
 * is a phase plus a selection, held as a screen index and a rectangle relative to that screen; a
 * selection that crosses monitors belongs to a virtual screen covering the whole desktop. begin()
 * resets this state, finish() settles the action and target and reports them by signal, and end()
 * clears up. After a change updateScreens() first brings the annotation model in line with the
 * selection, then builds what each monitor has to draw. Changes the session itself makes to the
 * annotation model are wrapped in settingModel_, so they do not count as the user's choice of
 * tool.
 */
#include "capture/screen/capture_session.h"

#include "capture/settings/toolbar_buttons.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx::capture {

namespace {

// In pixels, and used by finish() for recordings as well as long captures: 48 by 48 passes, 47 by
// 200 is refused.
constexpr int minimumLongSize = 48;
constexpr int noticeMs = 2500;

// The number returned is the word's position in the list, so "save" is 2 and "back" is 6.
// setMouseActions() tests for such numbers, so the order must stay and new words belong at the
// end. An unknown or missing word gives the fallback.
int mouseActionFor(const QString& word, int fallback)
{
    static const QStringList words{QStringLiteral("none"), QStringLiteral("copy"), QStringLiteral("save"),
        QStringLiteral("pin"), QStringLiteral("ocr"), QStringLiteral("cancel"), QStringLiteral("back"),
        QStringLiteral("ocrcopy"), QStringLiteral("ocrsearch"), QStringLiteral("ocrweb"), QStringLiteral("copypin"),
        QStringLiteral("ocrtranslate"), QStringLiteral("hang")};
    const int found = int(words.indexOf(word));
    return found >= 0 ? found : fallback;
}

} // namespace

CaptureSession::CaptureSession(QObject* parent)
    : CaptureActions(parent)
{
    connect(&annotation_, &AnnotationModel::notice, this, &CaptureSession::showNotice);
    connect(&codeMarks_, &CodeMarks::changed, this, &CaptureSession::codeMarksChanged);
    connect(&annotation_, &AnnotationModel::toolChanged, this, [this] {
        // The session sets tools too, when it starts, resumes or clears the model. Those changes
        // must not overwrite what the user last picked.
        if (settingModel_ || annotation_.picture().isNull())
            return;
        autoTool_ = false;
        toolToPutOn_ = annotation_.tool();
        // Putting a tool away gives a negative number. toolToPutOn_ follows that, but lastTool_
        // keeps the last real tool.
        if (toolToPutOn_ >= 0)
            lastTool_ = toolToPutOn_;
    });
    // A separate handler without the settingModel_ test, because the key hints depend on the
    // current tool whoever set it.
    connect(&annotation_, &AnnotationModel::toolChanged, this, [this] {
        restartHintWait();
        refreshKeyHints();
    });
    for (auto changed : {&AnnotationModel::editingChanged, &AnnotationModel::numberEditChanged,
             &AnnotationModel::gestureChanged, &AnnotationModel::pickingChanged})
        connect(&annotation_, changed, this, &CaptureSession::refreshKeyHints);
    clock_.start();
    hintTimer_.setSingleShot(true);
    connect(&hintTimer_, &QTimer::timeout, this, &CaptureSession::refreshKeyHints);
    const captureplugin::ToolbarRows rows = captureplugin::toolbarButtonOrder(QString());
    toolbarRows_ = {rows[0].join(QLatin1Char(',')), rows[1].join(QLatin1Char(','))};
    // showNotice() starts this timer again for each message, so a new notice stays its full 2500
    // ms even if an older one was about to expire.
    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(noticeMs);
    connect(&noticeTimer_, &QTimer::timeout, this, [this] {
        for (CaptureScreen* s : std::as_const(screens_))
            s->setNotice({});
    });
}

// ---- lookups ----

CaptureScreen* CaptureSession::screenOf(int index) const
{
    // The spanning screen exists only with two or more monitors; with one it would merely repeat
    // that monitor. The cast is needed because a const method hands out a pointer to a member.
    if (index == CaptureScreen::spanning)
        return screens_.size() >= 2 ? const_cast<CaptureScreen*>(&spanning_) : nullptr;
    for (CaptureScreen* s : screens_) {
        if (s->index() == index)
            return s;
    }
    return nullptr;
}

QRect CaptureSession::screenBounds(int screen) const
{
    const CaptureScreen* s = screenOf(screen);
    return s ? QRect(QPoint(0, 0), s->pixels()) : QRect();
}

QPoint CaptureSession::clampInto(int screen, const QPoint& point) const
{
    const QRect bounds = screenBounds(screen);
    // An unknown screen has empty bounds, and std::clamp needs its upper limit not to be below 0.
    // The point is then returned unchanged.
    if (bounds.isEmpty())
        return point;
    // The last valid pixel is one less than the size: on a screen 1920 wide, x = 1920 becomes
    // 1919.
    return QPoint(std::clamp(point.x(), 0, bounds.width() - 1), std::clamp(point.y(), 0, bounds.height() - 1));
}

bool CaptureSession::toPixels(int screen, double x, double y, QPoint* point) const
{
    // For an unknown screen the result is false and *point is left untouched, so callers must
    // check before using it.
    const CaptureScreen* s = screenOf(screen);
    if (!s)
        return false;
    *point = QPoint(roundScaled(x, s->dpr()), roundScaled(y, s->dpr()));
    return true;
}

QRect CaptureSession::toGlobal(int screen, const QRect& rect) const
{
    const CaptureScreen* s = screenOf(screen);
    return s ? rect.translated(s->origin()) : QRect();
}

// Picks the first monitor that holds the whole rectangle and otherwise the spanning screen. With
// two monitors 1920 wide side by side, x = 1800 with a width of 300 crosses the edge and becomes a
// spanning place. With a single monitor such a rectangle gets an empty place.
ScreenRect CaptureSession::assign(const QRect& global) const
{
    for (CaptureScreen* s : screens_) {
        if (s->nativeRect().contains(global))
            return {s->index(), global.translated(-s->origin())};
    }
    if (screens_.size() >= 2)
        return {CaptureScreen::spanning, global.translated(-spanning_.origin())};
    return {};
}

// Names the one real monitor that stands for a selection, or -1. An ordinary selection is at home
// on its own screen; a spanning one has to be resolved to a monitor.
int CaptureSession::homeScreenOf(const ScreenRect& place) const
{
    if (place.screen != CaptureScreen::spanning)
        return screenOf(place.screen) ? place.screen : -1;
    if (screens_.size() < 2)
        return -1;
    const QRect global = toGlobal(place.screen, place.rect);
    // The bottom right pixel decides. A selection from x = 1800 with a width of 300 ends at 2099,
    // which makes the right one of two 1920 wide monitors its home.
    const QPoint corner(global.x() + global.width() - 1, global.y() + global.height() - 1);
    for (CaptureScreen* s : screens_) {
        if (s->nativeRect().contains(corner))
            return s->index();
    }
    // The corner can fall in a gap where monitors differ in size or position. Then the largest
    // overlap wins, and on a tie the monitor that comes first in the list.
    int best = -1;
    qint64 bestArea = 0;
    for (CaptureScreen* s : screens_) {
        const QRect overlap = s->nativeRect().intersected(global);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (!overlap.isEmpty() && area > bestArea) {
            best = s->index();
            bestArea = area;
        }
    }
    return best;
}

int CaptureSession::dragThreshold(int screen) const
{
    const CaptureScreen* s = screenOf(screen);
    // Scales with the monitor but never drops below 2 pixels: a dpr of 1.5 gives 4.5, rounded to
    // 5, and an unknown screen counts as 1.0 and gives 3.
    return std::max(2, int(std::lround(3 * (s ? s->dpr() : 1.0))));
}

// Joins the monitors' pictures on first use and keeps the result. begin(), end() and restore()
// reset desktop_, which is what makes a later call build it again from new pictures. With fewer
// than two monitors it stays null.
const QImage& CaptureSession::desktopPicture()
{
    if (desktop_.isNull() && screens_.size() >= 2) {
        QImage::Format format = QImage::Format_RGB32;
        for (CaptureScreen* s : std::as_const(screens_)) {
            if (s->hasImage()) {
                format = s->image().format();
                break;
            }
        }
        const QRect desktop = spanning_.nativeRect();
        desktop_ = QImage(desktop.size(), format);
        // Monitors need not fill the desktop's bounding rectangle, and a new QImage holds
        // undefined pixels, so the gaps are painted first.
        desktop_.fill(Qt::black);
        QPainter painter(&desktop_);
        // Copies the pixels with their alpha instead of blending them over the black fill.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (CaptureScreen* s : std::as_const(screens_))
            painter.drawImage(s->origin() - desktop.topLeft(), s->image());
    }
    return desktop_;
}

QImage CaptureSession::pictureOf(int screen)
{
    if (screen == CaptureScreen::spanning)
        return desktopPicture();
    const CaptureScreen* s = screenOf(screen);
    return s ? s->image() : QImage();
}

bool CaptureSession::deliversPicture(int action)
{
    switch (action) {
    case Copy:
    case Save:
    case Pin:
    case CopyPin:
    case SavePrevious:
    case SaveAs:
    case Hang:
    case SavePdf:
        return true;
    default:
        return false;
    }
}

// ---- begin and end ----

void CaptureSession::begin(const QList<CaptureScreen*>& screens, const HoverSources& sources)
{
    // Kept as plain pointers and used until end() clears the list, so the screens have to live
    // that long.
    screens_ = screens;
    sources_ = sources;
    extraWindow_ = QRect();
    pendingButton_ = 0;
    QRect desktop;
    for (CaptureScreen* s : std::as_const(screens_))
        desktop = desktop.united(s->nativeRect());
    // The spanning screen takes its dpr from the first monitor, even where the others differ.
    spanning_.place(desktop, screens_.isEmpty() ? 1.0 : screens_.first()->dpr(), desktop.size());
    desktop_ = QImage();
    wholeDesktop_ = false;
    phase_ = CapturePhase::Hover;
    justExtended_ = false;
    lastReleaseAt_ = -1;
    selection_ = {};
    pressSelection_ = {};
    adjustHandle_ = SelectionHandle::None;
    hoverScreen_ = -1;
    pointerLeft_ = false;
    shiftAlone_ = false;
    candidatesScreen_ = -1;
    candidates_.clear();
    candidateIndex_ = 0;
    delayed_ = false;
    hintsArmed_ = true;
    hintState_ = 0;
    hintWaitStart_ = clock_.elapsed();
    hintsByTimer_ = false;
    hintSeen1_ = hintSeen2_ = false;
    hintsForced_ = 0;
    recalled_ = -1;
    abandoned_ = {};
    readCodeText_.clear();
    dropAnnotations();
    setSizeEditing(false);
    unlockRatio();
    // Has to follow dropAnnotations(), which raises this flag when it puts away the styles of an
    // earlier capture.
    stylesChanged_ = false;
    toolToPutOn_ = rememberLastTool_ ? lastTool_ : -1;
    autoTool_ = false;
    if (toolbarHidden_) {
        toolbarHidden_ = false;
        emit toolbarHiddenChanged();
    }
    // The screens may carry texts from before. They also need the current colour format here,
    // because setColorFormat() reaches only the screens in the list at that time.
    for (CaptureScreen* s : std::as_const(screens_)) {
        s->setFlash({});
        s->setNotice({});
        s->setColorFormat(colorFormat_);
    }
    // Calling begin() on a running session starts it afresh without a second activeChanged.
    if (!active_) {
        active_ = true;
        emit activeChanged();
    }
    // Comes after active_ is set, because the dimming of the screens is copied from it.
    updateScreens();
    emit selectionChanged();
}

void CaptureSession::end()
{
    noticeTimer_.stop();
    // Has to run before screens_ is cleared, since the session reaches the monitors only through
    // that list.
    for (CaptureScreen* s : std::as_const(screens_)) {
        s->setView({});
        s->setPointer(false, QPoint(-1, -1), crossCursor, 0, 0);
        s->clearColor();
        s->setFlash({});
        s->setNotice({});
    }
    dropAnnotations();
    updateCodeMarks(false);
    abandoned_ = {};
    screens_.clear();
    desktop_ = QImage();
    sources_ = {};
    candidates_.clear();
    candidatesScreen_ = -1;
    selection_ = {};
    pressSelection_ = {};
    phase_ = CapturePhase::Hover;
    setSizeEditing(false);
    unlockRatio();
    setCornerRadius(0);
    // begin() leaves quickMode_ alone, so a mode set ahead of it holds for that one capture and is
    // taken back here.
    if (quickMode_ != 0) {
        const bool wasOcr = quickMode_ == 1;
        quickMode_ = 0;
        emit quickModeChanged();
        if (wasOcr)
            emit ocrOnlyChanged();
    }
    if (active_) {
        active_ = false;
        emit activeChanged();
    }
    emit selectionChanged();
    refreshKeyHints();
}

void CaptureSession::setQuickMode(int mode)
{
    if (mode == quickMode_)
        return;
    // Mode 1 is the one ocrOnlyChanged is about. Going from 0 to 2 emits quickModeChanged alone,
    // while 0 to 1 or 1 to 2 emits both.
    const bool ocrBefore = quickMode_ == 1;
    quickMode_ = mode;
    emit quickModeChanged();
    if (ocrBefore != (mode == 1))
        emit ocrOnlyChanged();
    refreshKeyHints();
}

void CaptureSession::setCopyOnSelect(bool on)
{
    copyOnSelect_ = on;
    refreshKeyHints();
}

void CaptureSession::setLineAvailable(bool on)
{
    if (on == lineAvailable_)
        return;
    lineAvailable_ = on;
    emit lineAvailableChanged();
    refreshKeyHints();
}

void CaptureSession::setGridLines(bool on)
{
    if (on == gridLines_)
        return;
    gridLines_ = on;
    emit gridLinesChanged();
}

void CaptureSession::setWindowsOnly(bool on)
{
    if (on == windowsOnly_)
        return;
    windowsOnly_ = on;
    emit windowsOnlyChanged(on);
    // The highlight under a resting pointer has to be found again by the new rule. Outside Hover
    // there is none to replace, and a selection already made stays as it is.
    if (active_ && phase_ == CapturePhase::Hover && hoverScreen_ >= 0) {
        candidatesScreen_ = -1;
        wholeDesktop_ = false;
        updateHover(hoverScreen_, hoverPoint_);
        updateScreens();
    }
}

void CaptureSession::setSaveDirect(bool on)
{
    // Passed on before the comparison, so the model gets the value even when the session's own
    // flag already has it.
    annotation_.setSaveDirect(on);
    if (on == saveDirect_)
        return;
    saveDirect_ = on;
    emit saveDirectChanged();
}

void CaptureSession::setMouseActions(const QStringList& words)
{
    static constexpr std::array<int, 5> defaults{1, 6, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        int action = mouseActionFor(i < words.size() ? words[i] : QString(), defaults[i]);
        // "back" (6) is kept in the second slot only. In the first slot it turns into copy (1) and
        // from the third on into none (0), so three times "back" gives 1, 6, 0, 0, 0.
        if (action == 6 && i == 0)
            action = 1;
        else if (action == 6 && i >= 2)
            action = 0;
        mouseActions_[i] = action;
    }
}

void CaptureSession::setColorFormat(ColorFormat format)
{
    if (format == colorFormat_)
        return;
    colorFormat_ = format;
    for (CaptureScreen* s : std::as_const(screens_))
        s->setColorFormat(format);
    emit colorFormatChanged(format);
}

// Selects a rectangle given in desktop pixels, as if the user had drawn it. It works only while
// the session is hovering, so an existing selection or a running gesture is not replaced, and
// false means nothing changed.
bool CaptureSession::selectRect(const QRect& global)
{
    if (!active_ || phase_ != CapturePhase::Hover || global.isEmpty())
        return false;
    QList<QRect> rects;
    for (CaptureScreen* s : std::as_const(screens_))
        rects.append(s->nativeRect());
    const RecalledSelection found = selectionOnScreen(global, rects);
    if (!found.valid || found.screen < 0 || found.screen >= screens_.size())
        return false;
    pressSelection_ = {};
    phase_ = CapturePhase::Selected;
    unlockRatio();
    // found.screen is a position in the list passed above, not a screen's own index, so it has to
    // be translated.
    setSelection({screens_[found.screen]->index(), found.rect});
    // Replays the last known position, so that what depends on the pointer fits the new phase
    // without waiting for a mouse move.
    if (hoverScreen_ >= 0)
        pointerAt(hoverScreen_, hoverPoint_);
    updateScreens();
    return true;
}

// ---- hover ----

// ---- pointer ----

void CaptureSession::setSelection(const ScreenRect& place)
{
    // Does not redraw: callers have to set phase_ and call updateScreens() themselves. It also
    // resets recalled_, so code that needs a value there must set it afterwards.
    selection_ = place;
    recalled_ = -1;
    emit selectionChanged();
}

void CaptureSession::act(int action)
{
    // The bounds are checked before the cast, so a number from outside cannot become a value
    // beyond the range from Copy to OcrTable.
    if (!active_ || action < Copy || action > OcrTable)
        return;
    finish(Action(action));
}

// Refused in the middle of a gesture, while the rectangle or a mark is still changing. Without a
// selection finish() takes the click target instead.
void CaptureSession::pinSelection()
{
    const bool gesture = phase_ == CapturePhase::Pressed || phase_ == CapturePhase::Dragging
        || phase_ == CapturePhase::Adjusting || phase_ == CapturePhase::Annotating;
    if (active_ && !gesture)
        finish(Pin);
}

// Settles the action in steps, then emits finished with the target. The order counts: Copy becomes
// CopyPin before the test for availability, so it is the combined action that must be available.
// The session stays active here; end() is what closes it.
void CaptureSession::finish(Action action)
{
    if (!active_)
        return;
    setSizeEditing(false);
    if (action == Copy && pinAfterCopy_)
        action = CopyPin;
    // A quick mode skips this test.
    if (quickMode_ == 0 && !available(action))
        return;
    if (action == Hang && !lineAvailable_) {
        showNotice(tr("截图晾衣绳已关闭，在截图设置里打开后才能挂"));
        return;
    }
    if (!annotation_.picture().isNull())
        annotation_.finishEditing();
    // Must come before the SaveAs step. The other way round, an explicit SaveAs would first become
    // Save and then be saved directly without asking.
    if (action == Save && saveDirect_)
        action = SavePrevious;
    if (action == SaveAs)
        action = Save;
    ScreenRect target;
    if (action != Cancel && action != Delay)
        target = hasSelection() ? selection_ : clickTarget();
    // Delay carries no target; every other action without one ends as Cancel.
    if (action != Delay && (target.screen < 0 || target.rect.isEmpty())) {
        action = Cancel;
        target = {};
    }
    if (action == Long || action == Record) {
        const bool spans = target.screen == CaptureScreen::spanning;
        const bool small = target.rect.width() < minimumLongSize || target.rect.height() < minimumLongSize;
        // In a quick mode the selection is dropped and the session goes back to hovering, so the
        // user can pick again at once. Otherwise the selection stays and can be resized.
        if (spans || small) {
            if (quickMode_ != 0) {
                selection_ = {};
                phase_ = CapturePhase::Hover;
                if (hoverScreen_ >= 0)
                    updateHover(hoverScreen_, hoverPoint_);
                emit selectionChanged();
                updateScreens();
            }
            const bool record = action == Record;
            if (spans)
                showNotice(record ? tr("选区跨了多个屏幕，不能录屏") : tr("选区跨了多个屏幕，不能长截图"));
            else
                showNotice(record ? tr("选区太小，不能录屏") : tr("选区太小，不能长截图"));
            return;
        }
    }
    // SaveAs has become Save by now, so neither is remembered here, while a direct save, turned
    // into SavePrevious, is. The rectangle is stored in desktop pixels and so does not depend on
    // the screen index.
    if (action != Save && action != Cancel && action != Delay && action != SavePdf)
        rememberSelection(toGlobal(target.screen, target.rect));
    emit finished(action, target.screen, target.rect);
}

// Puts a running session back to an earlier selection with its marks. Everything is first reset to
// Hover, and a step that does not fit is left out: a bad rectangle leaves the session hovering,
// and a document that does not match leaves a selection without the old marks.
void CaptureSession::restore(
    const HoverSources& sources, int screen, const QRect& rect, const std::optional<annot::Document>& document)
{
    dropAnnotations();
    setSizeEditing(false);
    unlockRatio();
    recalled_ = -1;
    pendingButton_ = 0;
    sources_ = sources;
    // Reset before pictureOf() below, which would otherwise return the old joined picture for a
    // spanning selection.
    desktop_ = QImage();
    selection_ = {};
    pressSelection_ = {};
    adjustHandle_ = SelectionHandle::None;
    candidatesScreen_ = -1;
    candidates_.clear();
    candidateIndex_ = 0;
    wholeDesktop_ = false;
    abandoned_ = {};
    phase_ = CapturePhase::Hover;
    const CaptureScreen* s = screenOf(screen);
    // The rectangle must lie wholly inside the screen, which may have changed its size or be gone
    // since the state was taken.
    if (s && !rect.isEmpty() && QRect(QPoint(0, 0), s->pixels()).contains(rect)) {
        selection_ = {screen, rect};
        phase_ = CapturePhase::Selected;
        const QImage picture = pictureOf(screen);
        // Marks are placed on a canvas of a given size, so they are resumed only on a picture of
        // exactly that size.
        if (document && !document->items.isEmpty() && document->canvas == picture.size()) {
            settingModel_ = true;
            annotation_.resume(picture, *document, keptStyles_);
            settingModel_ = false;
            annotationScreen_ = screen;
        }
    }
    emit selectionChanged();
    if (phase_ == CapturePhase::Hover && hoverScreen_ >= 0)
        updateHover(hoverScreen_, hoverPoint_);
    if (hoverScreen_ >= 0)
        pointerAt(hoverScreen_, hoverPoint_);
    updateScreens();
}

// Gives the state that restore() takes back. A selection put aside in abandoned_ goes before the
// current one, and the document is added only if its marks belong to the same screen.
CaptureSession::SelectionState CaptureSession::selectionState() const
{
    SelectionState state;
    state.place = abandoned_.screen >= 0 ? abandoned_ : selection_;
    if (hasAnnotations() && annotationScreen_ == state.place.screen)
        state.document = annotation_.document();
    return state;
}

// ---- what the screens show ----

bool CaptureSession::onAnnotationScreen(int screen) const
{
    if (annotation_.picture().isNull() || annotationScreen_ < 0)
        return false;
    // Marks on the joined desktop picture can be reached from any known screen.
    if (annotationScreen_ == CaptureScreen::spanning)
        return screenOf(screen) != nullptr;
    return screen == annotationScreen_;
}

QPoint CaptureSession::annotationPoint(int screen, const QPoint& point) const
{
    const CaptureScreen* from = screenOf(screen);
    const CaptureScreen* to = screenOf(annotationScreen_);
    // Goes through desktop pixels. Point (10, 20) on a monitor at (1920, 0) becomes (1930, 20) on
    // a desktop starting at (0, 0).
    return from && to ? from->origin() + point - to->origin() : point;
}

// The tool is stored by name and looked up here, so a saved choice still fits after the table is
// reordered. An empty or unknown name leaves -1, meaning no tool.
void CaptureSession::setLastTool(const QString& kindName)
{
    lastTool_ = -1;
    const QList<annot::ToolInfo>& table = annot::tools();
    for (int i = 0; i < int(table.size()) && !kindName.isEmpty(); ++i) {
        if (annot::kindName(table[i].kind) == kindName)
            lastTool_ = i;
    }
}

QString CaptureSession::lastToolName() const
{
    const QList<annot::ToolInfo>& table = annot::tools();
    return lastTool_ >= 0 && lastTool_ < int(table.size()) ? annot::kindName(table[lastTool_].kind) : QString();
}

const annot::ToolStyles& CaptureSession::toolStyles() const
{
    // With a picture loaded the model holds the current styles; keptStyles_ is brought up to date
    // only when the model is dropped.
    return annotation_.picture().isNull() ? keptStyles_ : annotation_.toolStyles();
}

void CaptureSession::dropAnnotations()
{
    // The styles have to be read before clear(), and are kept so that the next capture starts with
    // them.
    if (!annotation_.picture().isNull() && annotation_.toolStylesChanged()) {
        keptStyles_ = annotation_.toolStyles();
        stylesChanged_ = true;
    }
    if (!annotation_.picture().isNull()) {
        settingModel_ = true;
        annotation_.clear();
        settingModel_ = false;
    }
    annotationScreen_ = -1;
}

// Fits the annotation model to the selection. updateScreens() calls it every time, so it restarts
// the model only when there is none or the selection has moved to another screen. A resize on the
// same screen changes just the crop, which keeps the marks.
void CaptureSession::handOff()
{
    const bool standing
        = phase_ == CapturePhase::Selected || phase_ == CapturePhase::Adjusting || phase_ == CapturePhase::Annotating;
    if (standing && hasSelection() && screenOf(selection_.screen)) {
        if (annotation_.picture().isNull() || annotationScreen_ != selection_.screen) {
            // Both values are read before dropAnnotations() clears the model they come from.
            const bool fresh = annotation_.picture().isNull();
            const int previousTool = annotation_.tool();
            dropAnnotations();
            abandoned_ = {};
            const int home = homeScreenOf(selection_);
            // The home monitor supplies the dpr, because the spanning screen only carries that of
            // the first monitor.
            const CaptureScreen* dprFrom = screenOf(home >= 0 ? home : selection_.screen);
            settingModel_ = true;
            annotation_.start(pictureOf(selection_.screen), dprFrom ? dprFrom->dpr() : 1.0, keptStyles_);
            // A new model gets the remembered tool, or none in a quick mode. When the selection
            // merely moved to another screen, the tool in use is carried over.
            const int tool = fresh ? (quickMode_ != 0 ? -1 : toolToPutOn_) : previousTool;
            if (tool >= 0)
                annotation_.setTool(tool);
            settingModel_ = false;
            if (fresh)
                autoTool_ = tool >= 0;
            annotationScreen_ = selection_.screen;
        }
        if (annotation_.crop() != selection_.rect)
            annotation_.setCrop(selection_.rect);
        updateCodeMarks(true);
    } else {
        // An empty model can go. One with marks is kept, so that a new press or drag does not
        // destroy them at once.
        if (!annotation_.picture().isNull() && !annotation_.hasItems() && abandoned_.screen < 0)
            dropAnnotations();
        updateCodeMarks(false);
    }
}

// Builds a fresh view for each monitor from the session's state. handOff() runs first because it
// can change annotationScreen_, which is read further down.
void CaptureSession::updateScreens()
{
    handOff();
    // A press that began without a selection still shows the hover highlight. One that began with
    // a selection keeps drawing pressSelection_ until the phase moves on.
    const bool hovering
        = phase_ == CapturePhase::Hover || (phase_ == CapturePhase::Pressed && pressSelection_.screen < 0);
    const ScreenRect shown
        = phase_ == CapturePhase::Pressed && pressSelection_.screen >= 0 ? pressSelection_ : selection_;
    int home = -1;
    if (hovering)
        home = wholeDesktop_ ? hoverScreen_ : candidatesScreen_;
    else
        home = homeScreenOf(shown);
    const bool magnify = hoverScreen_ >= 0 && magnifierWanted(hoverPoint_);
    const QRect desktop = spanning_.nativeRect();
    for (CaptureScreen* s : std::as_const(screens_)) {
        CaptureScreen::View view;
        if (hovering && wholeDesktop_)
            view.hover = desktop.translated(-s->origin());
        else if (hovering && s->index() == candidatesScreen_)
            view.hover = hoverRect();
        if (!hovering && shown.screen == CaptureScreen::spanning) {
            // Every monitor the selection touches gets the full rectangle in its own coordinates,
            // not a clipped part. With two 1920 wide monitors, x = 1800 becomes 1800 on the left
            // one and -120 on the right one.
            const QRect global = toGlobal(shown.screen, shown.rect);
            if (global.intersects(s->nativeRect()))
                view.selection = global.translated(-s->origin());
        } else if (!hovering && shown.screen == s->index()) {
            view.selection = shown.rect;
        }
        view.dimmed = active_;
        view.adjusting = phase_ == CapturePhase::Dragging || phase_ == CapturePhase::Adjusting;
        view.magnifierShown = magnify && s->index() == hoverScreen_;
        view.home = s->index() == home;
        if (annotationScreen_ == CaptureScreen::spanning)
            view.annotationArea = desktop.translated(-s->origin());
        // setView() compares with what is already shown, so calling this often causes no signals
        // on unchanged screens.
        s->setView(view);
    }
    refreshKeyHints();
}

void CaptureSession::clearNotices()
{
    for (CaptureScreen* s : std::as_const(screens_))
        s->setNotice({});
}

void CaptureSession::showNotice(const QString& text)
{
    // The notice goes to the selection's home monitor, or to the one under the pointer when there
    // is no selection. The other monitors are cleared, so two notices do not stand side by side.
    int target = homeScreenOf(selection_);
    if (target < 0)
        target = hoverScreen_;
    for (CaptureScreen* s : std::as_const(screens_))
        s->setNotice(s->index() == target ? text : QString());
    tabNotice_ = false;
    noticeTimer_.start();
}

} // namespace qx::capture
