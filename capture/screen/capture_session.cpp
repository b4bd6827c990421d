#include "capture/screen/capture_session.h"

#include "capture/screen/element_reader.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx::capture {

namespace {

constexpr int minimumLongSize = 48;
constexpr int noticeMs = 2500;
constexpr int crossCursor = 2;
constexpr int chordMask = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
constexpr int keyMask = 0x01ffffff;

const QString tabWindowsOnly = QStringLiteral("只检测窗口 · Tab 切换");
const QString tabElements = QStringLiteral("检测界面元素 · Tab 切换");

int mouseActionFor(const QString& word, int fallback)
{
    static const QStringList words{QStringLiteral("none"), QStringLiteral("copy"), QStringLiteral("save"),
        QStringLiteral("pin"), QStringLiteral("ocr"), QStringLiteral("cancel"), QStringLiteral("back"),
        QStringLiteral("ocrcopy"), QStringLiteral("ocrsearch"), QStringLiteral("ocrweb"), QStringLiteral("copypin"),
        QStringLiteral("ocrtranslate"), QStringLiteral("hang")};
    const int found = int(words.indexOf(word));
    return found >= 0 ? found : fallback;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool sameKey(int a, int b)
{
    return a == b || (isEnter(a) && isEnter(b));
}

} // namespace

CaptureSession::CaptureSession(QObject* parent)
    : QObject(parent)
{
    keys_ = {Qt::Key_F3, int(Qt::ControlModifier) | Qt::Key_S, int(Qt::ControlModifier) | Qt::Key_L,
        int(Qt::ControlModifier) | Qt::Key_R, Qt::Key_F4};
    connect(&annotation_, &AnnotationModel::notice, this, &CaptureSession::showNotice);
    connect(&annotation_, &AnnotationModel::toolChanged, this, [this] {
        if (settingModel_ || annotation_.picture().isNull())
            return;
        autoTool_ = false;
        toolToPutOn_ = annotation_.tool();
        if (toolToPutOn_ >= 0)
            lastTool_ = toolToPutOn_;
    });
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
    if (bounds.isEmpty())
        return point;
    return QPoint(std::clamp(point.x(), 0, bounds.width() - 1), std::clamp(point.y(), 0, bounds.height() - 1));
}

bool CaptureSession::toPixels(int screen, double x, double y, QPoint* point) const
{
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

int CaptureSession::homeScreenOf(const ScreenRect& place) const
{
    if (place.screen != CaptureScreen::spanning)
        return screenOf(place.screen) ? place.screen : -1;
    if (screens_.size() < 2)
        return -1;
    const QRect global = toGlobal(place.screen, place.rect);
    const QPoint corner(global.x() + global.width() - 1, global.y() + global.height() - 1);
    for (CaptureScreen* s : screens_) {
        if (s->nativeRect().contains(corner))
            return s->index();
    }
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
    return std::max(2, int(std::lround(3 * (s ? s->dpr() : 1.0))));
}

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
        desktop_.fill(Qt::black);
        QPainter painter(&desktop_);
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

void CaptureSession::rememberSelection(const QRect& global)
{
    if (global.isEmpty())
        return;
    history_.removeAll(global);
    history_.prepend(global);
    constexpr int kept = 20;
    while (history_.size() > kept)
        history_.removeLast();
}

// ---- begin and end ----

void CaptureSession::begin(const QList<CaptureScreen*>& screens, const HoverSources& sources)
{
    screens_ = screens;
    sources_ = sources;
    pendingButton_ = 0;
    QRect desktop;
    for (CaptureScreen* s : std::as_const(screens_))
        desktop = desktop.united(s->nativeRect());
    spanning_.place(desktop, screens_.isEmpty() ? 1.0 : screens_.first()->dpr(), desktop.size());
    desktop_ = QImage();
    wholeDesktop_ = false;
    phase_ = CapturePhase::Hover;
    justExtended_ = false;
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
    abandoned_ = {};
    dropAnnotations();
    stylesChanged_ = false;
    toolToPutOn_ = rememberLastTool_ ? lastTool_ : -1;
    autoTool_ = false;
    if (toolbarHidden_) {
        toolbarHidden_ = false;
        emit toolbarHiddenChanged();
    }
    for (CaptureScreen* s : std::as_const(screens_)) {
        s->setFlash({});
        s->setNotice({});
        s->setColorFormat(colorFormat_);
    }
    if (!active_) {
        active_ = true;
        emit activeChanged();
    }
    updateScreens();
    emit selectionChanged();
}

void CaptureSession::end()
{
    noticeTimer_.stop();
    for (CaptureScreen* s : std::as_const(screens_)) {
        s->setView({});
        s->setPointer(false, QPoint(-1, -1), crossCursor, 0, 0);
        s->clearColor();
        s->setFlash({});
        s->setNotice({});
    }
    dropAnnotations();
    abandoned_ = {};
    screens_.clear();
    desktop_ = QImage();
    sources_ = {};
    candidates_.clear();
    candidatesScreen_ = -1;
    selection_ = {};
    pressSelection_ = {};
    phase_ = CapturePhase::Hover;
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
}

void CaptureSession::setQuickMode(int mode)
{
    if (mode == quickMode_)
        return;
    const bool ocrBefore = quickMode_ == 1;
    quickMode_ = mode;
    emit quickModeChanged();
    if (ocrBefore != (mode == 1))
        emit ocrOnlyChanged();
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
    if (active_ && phase_ == CapturePhase::Hover && hoverScreen_ >= 0) {
        candidatesScreen_ = -1;
        wholeDesktop_ = false;
        updateHover(hoverScreen_, hoverPoint_);
        updateScreens();
    }
}

void CaptureSession::setSaveDirect(bool on)
{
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
    setSelection({screens_[found.screen]->index(), found.rect});
    if (hoverScreen_ >= 0)
        pointerAt(hoverScreen_, hoverPoint_);
    updateScreens();
    return true;
}

// ---- hover ----

void CaptureSession::updateHover(int screen, const QPoint& point)
{
    const CaptureScreen* s = screenOf(screen);
    if (!s)
        return;
    const QRect bounds(QPoint(0, 0), s->pixels());
    const QPoint offset = s->origin();
    QList<QRect> windows;
    windows.reserve(qsizetype(sources_.windows.size()));
    for (const QRect& w : sources_.windows)
        windows.append(w.translated(-offset));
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
        const QRect around = under >= 0 ? windows[under].intersected(bounds) : bounds;
        QList<QRect> found;
        for (const QRect& r : sources_.elements(around.translated(offset), point + offset))
            found.append(r.translated(-offset));
        if (!found.isEmpty())
            list = mergeElementRects(list, found, s->dpr());
    }
    int index = 0;
    if (candidatesScreen_ == screen && candidateIndex_ != 0 && candidateIndex_ < candidates_.size()) {
        index = std::max(0, int(list.indexOf(candidates_[candidateIndex_])));
    }
    candidatesScreen_ = screen;
    candidates_ = list;
    candidateIndex_ = index;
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
    if (!annotation_.picture().isNull() && onAnnotationScreen(screen) && selection_.screen == annotationScreen_
        && (phase_ == CapturePhase::Selected || phase_ == CapturePhase::Annotating)
        && annotation_.wheel(delta, QDateTime::currentMSecsSinceEpoch())) {
        updateScreens();
        return;
    }
    if (phase_ != CapturePhase::Hover)
        return;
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
        candidatesScreen_ = -1;
        wholeDesktop_ = false;
        updateHover(hoverScreen_, hoverPoint_);
    }
    showNotice(windowsOnly_ ? tabWindowsOnly : tabElements);
    tabNotice_ = true;
    updateScreens();
}

// ---- pointer ----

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
    lastDragScreen_ = screen;
    lastDragPoint_ = point;
    pointerLeft_ = false;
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
        const QPoint local = screenOf(screen)->origin() + point - screenOf(pressScreen_)->origin();
        const QPoint d = local - pressPoint_;
        if (std::abs(d.x()) + std::abs(d.y()) < dragThreshold(pressScreen_)) {
            if (pressSelection_.screen < 0)
                updateHover(screen, clampInto(screen, point));
            break;
        }
        if (pressSelection_.screen >= 0 && hasAnnotations()) {
            // Annotations are never lost to a stray drag.
            selection_ = pressSelection_;
            pressSelection_ = {};
            phase_ = CapturePhase::Selected;
            showNotice(QStringLiteral("已有标注：拖边框调整选区，Esc 放弃标注"));
            break;
        }
        phase_ = CapturePhase::Dragging;
        pressSelection_ = {};
        if (abandoned_.screen >= 0) {
            abandoned_ = {};
            dropAnnotations();
        }
        dragTo(screen, point, modifiers);
        emit selectionChanged();
        break;
    }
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

void CaptureSession::dragTo(int screen, const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    const CaptureScreen* press = screenOf(pressScreen_);
    const CaptureScreen* here = screenOf(screen);
    if (!press || !here)
        return;
    const QPoint global = here->origin() + point;
    const QSize ratio = (modifiers & Qt::ShiftModifier) ? QSize(1, 1) : QSize();
    const bool elsewhere = !press->nativeRect().contains(global);
    bool onOther = false;
    for (CaptureScreen* s : std::as_const(screens_))
        onOther = onOther || (s != press && s->nativeRect().contains(global));
    const int before = selection_.screen;
    if (screens_.size() >= 2 && elsewhere && onOther) {
        const QRect desktop = spanning_.nativeRect();
        const QPoint anchor = press->origin() + pressPoint_;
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
    if (selection_.screen != before)
        emit selectionChanged();
}

void CaptureSession::adjustTo(int screen, const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    const CaptureScreen* start = screenOf(adjustStart_.screen);
    const CaptureScreen* here = screenOf(screen);
    const CaptureScreen* press = screenOf(pressScreen_);
    if (!start || !here || !press)
        return;
    const QPoint delta = (here->origin() + point) - (press->origin() + pressPoint_);
    const QSize ratio = (modifiers & Qt::ShiftModifier) ? adjustStart_.rect.size() : QSize();
    const int before = selection_.screen;
    if (screens_.size() >= 2) {
        const QRect desktop = spanning_.nativeRect();
        const QRect startGlobal = toGlobal(adjustStart_.screen, adjustStart_.rect);
        QRect r = dragRect(startGlobal, adjustHandle_, delta, desktop);
        if (!ratio.isEmpty())
            r = keepAspect(r, startGlobal, adjustHandle_, ratio, desktop);
        const ScreenRect placed = assign(r);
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
    adjustMoved_ = adjustMoved_ || selection_ != adjustStart_;
    if (selection_.screen != before)
        emit selectionChanged();
}

void CaptureSession::pointerPressed(int screen, const QPoint& point, int button, Qt::KeyboardModifiers modifiers)
{
    if (!active_ || !screenOf(screen))
        return;
    pendingButton_ = 0;
    shiftAlone_ = false;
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
    pressScreen_ = screen;
    pressPoint_ = clampInto(screen, point);
    if (phase_ == CapturePhase::Selected) {
        const CaptureScreen* s = screenOf(screen);
        const bool onSelection = selection_.screen == screen || selection_.screen == CaptureScreen::spanning;
        if (onSelection && onAnnotationScreen(screen)
            && annotation_.pressControl(annotationPoint(screen, point), int(modifiers))) {
            phase_ = annotation_.gestureActive() ? CapturePhase::Annotating : CapturePhase::Selected;
            pointerAt(screen, point);
            updateScreens();
            return;
        }
        SelectionHandle handle = SelectionHandle::None;
        if (onSelection) {
            QRect rect = selection_.rect;
            QPoint at = pressPoint_;
            if (selection_.screen == CaptureScreen::spanning && screen != CaptureScreen::spanning)
                at = point + s->origin() - spanning_.origin();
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
            if (!annotation_.picture().isNull())
                annotation_.finishEditing();
            phase_ = CapturePhase::Pressed;
            pressSelection_ = selection_;
        }
    } else {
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
            setSelection(clickTarget());
            quick = true;
        } else {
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
    if (quick)
        quickFinish();
}

void CaptureSession::extendTo(int screen, const QPoint& point)
{
    const CaptureScreen* here = screenOf(screen);
    if (!here)
        return;
    ScreenRect result = selection_;
    if (screens_.size() < 2) {
        if (screen != selection_.screen)
            return;
        result.rect = extendToPoint(selection_.rect, clampInto(screen, point), QSize(), screenBounds(screen));
    } else {
        const QRect global = toGlobal(selection_.screen, selection_.rect);
        const QPoint at = here->origin() + clampInto(screen, point);
        result = assign(extendToPoint(global, at, QSize(), spanning_.nativeRect()));
        if (homeScreenOf(result) < 0)
            return;
    }
    if (result != selection_) {
        justExtended_ = true;
        setSelection(result);
    }
}

void CaptureSession::pointerDoubleClicked(int screen, const QPoint& point)
{
    if (!active_ || !screenOf(screen))
        return;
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
    static constexpr std::array<int, 13> finishing{
        -1, Copy, Save, Pin, Ocr, Cancel, -1, OcrCopy, OcrSearch, OcrWeb, CopyPin, OcrTranslate, Hang};
    if (action == 6) {
        back(false);
        return;
    }
    if (action > 0 && action < int(finishing.size()) && finishing[action] >= 0)
        finish(Action(finishing[action]));
}

void CaptureSession::quickFinish()
{
    static constexpr std::array<int, 6> byMode{-1, OcrCopy, Pin, Copy, Record, Long};
    if (quickMode_ > 0 && quickMode_ < int(byMode.size()))
        finish(Action(byMode[quickMode_]));
    else if (copyOnSelect_)
        finish(Copy);
}

void CaptureSession::setSelection(const ScreenRect& place)
{
    selection_ = place;
    emit selectionChanged();
}

void CaptureSession::back(bool fromKey)
{
    if (quickMode_ != 0) {
        finish(Cancel);
        return;
    }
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
        if (hasAnnotations() && annotationScreen_ == selection_.screen) {
            abandoned_ = selection_;
            annotation_.setTool(-1);
            selection_ = {};
            phase_ = CapturePhase::Hover;
            showNotice(QStringLiteral("已放弃这次的标注 · Ctrl+Z 恢复"));
            if (hoverScreen_ >= 0)
                updateHover(hoverScreen_, hoverPoint_);
            break;
        }
        if (fromKey) {
            finish(Cancel);
            return;
        }
        selection_ = {};
        phase_ = CapturePhase::Hover;
        showNotice(QStringLiteral("已取消选区 · 再点一次右键退出截图"));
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

void CaptureSession::act(int action)
{
    if (!active_ || action < Copy || action > OcrTable)
        return;
    finish(Action(action));
}

void CaptureSession::pinSelection()
{
    const bool gesture = phase_ == CapturePhase::Pressed || phase_ == CapturePhase::Dragging
        || phase_ == CapturePhase::Adjusting || phase_ == CapturePhase::Annotating;
    if (active_ && !gesture)
        finish(Pin);
}

void CaptureSession::finish(Action action)
{
    if (!active_)
        return;
    if (action == Copy && pinAfterCopy_)
        action = CopyPin;
    if (action == Hang && !lineAvailable_) {
        showNotice(QStringLiteral("截图晾衣绳已关闭，在截图设置里打开后才能挂"));
        return;
    }
    if (!annotation_.picture().isNull())
        annotation_.finishEditing();
    if (action == Save && saveDirect_)
        action = SavePrevious;
    if (action == SaveAs)
        action = Save;
    ScreenRect target;
    if (action != Cancel && action != Delay)
        target = hasSelection() ? selection_ : clickTarget();
    if (target.screen < 0 || target.rect.isEmpty()) {
        action = Cancel;
        target = {};
    }
    if (action == Long || action == Record) {
        const bool spans = target.screen == CaptureScreen::spanning;
        const bool small = target.rect.width() < minimumLongSize || target.rect.height() < minimumLongSize;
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
                showNotice(record ? QStringLiteral("选区跨了多个屏幕，不能录屏")
                                  : QStringLiteral("选区跨了多个屏幕，不能长截图"));
            else
                showNotice(record ? QStringLiteral("选区太小，不能录屏") : QStringLiteral("选区太小，不能长截图"));
            return;
        }
    }
    if (action != Save && action != Cancel && action != Delay && action != SavePdf)
        rememberSelection(toGlobal(target.screen, target.rect));
    emit finished(action, target.screen, target.rect);
}

// ---- keys ----

bool CaptureSession::keyPressed(int key, int modifiers, bool autoRepeat)
{
    if (!active_)
        return false;
    const bool chord = modifiers & chordMask;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool gesture = phase_ == CapturePhase::Pressed || phase_ == CapturePhase::Dragging
        || phase_ == CapturePhase::Adjusting || phase_ == CapturePhase::Annotating;
    if (autoRepeat) {
        if (key == Qt::Key_R && !chord)
            return true;
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !hasSelection())
            return true;
    }
    if (key == Qt::Key_Shift) {
        if (!gesture && !chord)
            shiftAlone_ = true;
        if ((phase_ == CapturePhase::Dragging || phase_ == CapturePhase::Adjusting) && lastDragScreen_ >= 0)
            pointerMoved(lastDragScreen_, lastDragPoint_, Qt::KeyboardModifiers(modifiers) | Qt::ShiftModifier);
        return true;
    }
    if (key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
        return false;
    shiftAlone_ = false;
    const int step = shift ? 10 : 1;
    const auto movesPointer = [&](int k, int* dx, int* dy) {
        *dx = k == Qt::Key_A || k == Qt::Key_Left ? -1 : k == Qt::Key_D || k == Qt::Key_Right ? 1 : 0;
        *dy = k == Qt::Key_W || k == Qt::Key_Up ? -1 : k == Qt::Key_S || k == Qt::Key_Down ? 1 : 0;
        return *dx != 0 || *dy != 0;
    };
    int dx = 0, dy = 0;
    const bool wasd = key == Qt::Key_W || key == Qt::Key_A || key == Qt::Key_S || key == Qt::Key_D;
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;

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

    if ((wasd || key == Qt::Key_R) && !chord) {
        if (wasd && movesPointer(key, &dx, &dy))
            nudgePointer(dx * step, dy * step);
        return true;
    }

    if (!annotation_.picture().isNull() && key != Qt::Key_Escape
        && (phase_ == CapturePhase::Selected || phase_ == CapturePhase::Annotating)
        && annotation_.keyPressed(key, modifiers)) {
        updateScreens();
        return true;
    }
    if (key == Qt::Key_Z && (modifiers & Qt::ControlModifier) && !shift && abandoned_.screen >= 0) {
        if (phase_ != CapturePhase::Hover)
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
    }

    const int pressed = (key & keyMask) | (modifiers & (chordMask | Qt::ShiftModifier));
    for (int row = 0; row < keyRows; ++row) {
        const int bound = keys_[row];
        if ((bound & keyMask) == keyMask || bound == -1)
            continue;
        if ((bound & ~keyMask & ~int(Qt::KeypadModifier)) != (pressed & ~keyMask) || !sameKey(bound & keyMask, key))
            continue;
        if (gesture)
            return row != SaveRow;
        static constexpr std::array<Action, keyRows> byRow{Pin, Save, Long, Record, Hang};
        if (row == LongRow || row == RecordRow)
            act(byRow[row]);
        else
            finish(byRow[row]);
        return true;
    }

    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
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
    case Qt::Key_H:
        if (ctrl || !hasSelection())
            return false;
        if (gesture)
            return false;
        toolbarHidden_ = !toolbarHidden_;
        emit toolbarHiddenChanged();
        return true;
    case Qt::Key_Escape:
        back(true);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (chord || hasSelection())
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
        movesPointer(key, &dx, &dy);
        if (!gesture) {
            if (hasSelection())
                nudgeSelection(dx, dy, shift);
            else
                nudgePointer(dx * step, dy * step);
        } else if (!chord) {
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
    if ((phase_ == CapturePhase::Dragging || phase_ == CapturePhase::Adjusting) && lastDragScreen_ >= 0)
        pointerMoved(lastDragScreen_, lastDragPoint_, Qt::NoModifier);
    if (!shiftAlone_)
        return;
    shiftAlone_ = false;
    if (phase_ != CapturePhase::Hover && phase_ != CapturePhase::Selected)
        return;
    CaptureScreen* shown = nullptr;
    for (CaptureScreen* s : std::as_const(screens_)) {
        if (s->magnifierShown())
            shown = s;
    }
    if (!shown)
        return;
    setColorFormat(nextColorFormat(colorFormat_));
    const QString name
        = colorFormat_ == ColorFormat::HexBare ? QStringLiteral("HEX 不带 #") : colorFormatName(colorFormat_).toUpper();
    shown->setFlash(QStringLiteral("颜色格式：%1").arg(name));
}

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
    const QRect r = resize ? nudgeRectAspect(selection_.rect, dx, dy, QSize(), bounds)
                           : nudgeRect(selection_.rect, dx, dy, false, bounds);
    if (r == selection_.rect)
        return;
    ScreenRect next{selection_.screen, r};
    if (next.screen == CaptureScreen::spanning) {
        next = assign(toGlobal(CaptureScreen::spanning, r));
        if (homeScreenOf(next) < 0)
            return;
    }
    setSelection(next);
    updateScreens();
}

void CaptureSession::colorPick()
{
    for (CaptureScreen* s : std::as_const(screens_)) {
        if (s->index() == hoverScreen_ && s->magnifierShown() && !s->colorText().isEmpty()) {
            emit colorCopied(s->colorText());
            finish(Cancel);
            return;
        }
    }
}

// ---- what the screens show ----

bool CaptureSession::magnifierWanted(const QPoint& point) const
{
    if (!magnifier_ || pointerLeft_)
        return false;
    const CaptureScreen* s = screenOf(hoverScreen_);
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
        return !(adjustHandle_ == SelectionHandle::Inside && adjustMoved_);
    case CapturePhase::Selected: {
        if (!within(selection_))
            return false;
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
            const bool modelFirst = handle == SelectionHandle::None || handle == SelectionHandle::Inside;
            if (modelFirst && onAnnotationScreen(screen)) {
                const QPoint p = annotationPoint(screen, hoverPoint_);
                if (annotation_.gestureActive() || annotation_.hitsContent(p) || annotation_.tool() >= 0) {
                    shape = annotation_.cursorAt(p);
                    if (shape == crossCursor) {
                        const auto [size, color] = annotation_.brushCursor(p);
                        brushSize = size;
                        brushColor = color;
                    }
                }
            }
        }
    }
    for (CaptureScreen* s : std::as_const(screens_)) {
        const bool here = s->index() == screen;
        s->setPointer(here, here ? hoverPoint_ : QPoint(-1, -1), shape, here ? brushSize : 0, brushColor);
    }
    if (!annotation_.picture().isNull())
        annotation_.hover(onAnnotationScreen(screen) ? annotationPoint(screen, hoverPoint_) : QPoint(-1, -1));
}

bool CaptureSession::onAnnotationScreen(int screen) const
{
    if (annotation_.picture().isNull() || annotationScreen_ < 0)
        return false;
    if (annotationScreen_ == CaptureScreen::spanning)
        return screenOf(screen) != nullptr;
    return screen == annotationScreen_;
}

QPoint CaptureSession::annotationPoint(int screen, const QPoint& point) const
{
    const CaptureScreen* from = screenOf(screen);
    const CaptureScreen* to = screenOf(annotationScreen_);
    return from && to ? from->origin() + point - to->origin() : point;
}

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
    return annotation_.picture().isNull() ? keptStyles_ : annotation_.toolStyles();
}

void CaptureSession::dropAnnotations()
{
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

void CaptureSession::handOff()
{
    const bool standing
        = phase_ == CapturePhase::Selected || phase_ == CapturePhase::Adjusting || phase_ == CapturePhase::Annotating;
    if (standing && hasSelection() && screenOf(selection_.screen)) {
        if (annotation_.picture().isNull() || annotationScreen_ != selection_.screen) {
            const bool fresh = annotation_.picture().isNull();
            const int previousTool = annotation_.tool();
            dropAnnotations();
            abandoned_ = {};
            const int home = homeScreenOf(selection_);
            const CaptureScreen* dprFrom = screenOf(home >= 0 ? home : selection_.screen);
            settingModel_ = true;
            annotation_.start(pictureOf(selection_.screen), dprFrom ? dprFrom->dpr() : 1.0, keptStyles_);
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
    } else if (!annotation_.picture().isNull() && !annotation_.hasItems() && abandoned_.screen < 0) {
        dropAnnotations();
    }
}

void CaptureSession::updateScreens()
{
    handOff();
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
        s->setView(view);
    }
}

void CaptureSession::clearNotices()
{
    for (CaptureScreen* s : std::as_const(screens_))
        s->setNotice({});
}

void CaptureSession::showNotice(const QString& text)
{
    int target = homeScreenOf(selection_);
    if (target < 0)
        target = hoverScreen_;
    for (CaptureScreen* s : std::as_const(screens_))
        s->setNotice(s->index() == target ? text : QString());
    tabNotice_ = false;
    noticeTimer_.start();
}

} // namespace qx::capture
