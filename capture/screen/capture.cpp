/*
 * Turns hotkeys, host requests and settings into steps of one capture, whose state, timers and
 * session are kept in Impl. The constructor wires every timer and session signal to Impl or to a
 * callback. After that, the hotkey methods check the recorder, the long capture and the countdown
 * before the capture state, and then start, redirect, finish or cancel. From Idle they call Impl's
 * start; in Preparing or Shown they act on the session, whose finished signal leads to onFinished.
 * While InDialog or Closing they leave the capture alone.
 */
#include "capture/screen/capture_impl.h"

#include "capture/ocr/capture_ocr.h"
#include "capture/stores/picture_save_as.h"

namespace qx::capture {

namespace {

constexpr int hiddenMs = 200;
constexpr int remakeMs = 300;
constexpr int trimMs = 1500;
constexpr int releaseMs = 120000;
constexpr int releaseUnusedMs = 15000; // while no capture has started yet
constexpr int shellPollMs = 10;
constexpr int grabRetryMs = 10;
constexpr int draftMs = 600000;

} // namespace

Capture::Capture(QQmlEngine* engine, Callbacks callbacks, Recorder::Callbacks recorder, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    d->q = this;
    d->engine = engine;
    d->callbacks = std::move(callbacks);
    d->recorderCallbacks = std::move(recorder);
    d->hiddenTimer.setSingleShot(true);
    d->hiddenTimer.setInterval(hiddenMs);
    connect(&d->hiddenTimer, &QTimer::timeout, this, [this] { d->afterOverlaysHidden(); });
    d->remakeTimer.setSingleShot(true);
    d->remakeTimer.setInterval(remakeMs);
    connect(&d->remakeTimer, &QTimer::timeout, this, [this] { d->remakeOverlays(); });
    d->trimTimer.setSingleShot(true);
    d->trimTimer.setInterval(trimMs);
    // Graphics are given up in two stages: the trim comes first and only then arms the release
    // timer. If a capture is under way when this fires, neither happens.
    connect(&d->trimTimer, &QTimer::timeout, this, [this] {
        if (d->state != Idle)
            return;
        d->trimGraphics();
        // A release delay of 0 or more overrides the built-in one. With a negative value the wait
        // is 120000 ms once a capture has started and 15000 ms before that.
        const int builtIn = d->everStarted ? releaseMs : releaseUnusedMs;
        d->releaseTimer.start(d->releaseDelayMs >= 0 ? d->releaseDelayMs : builtIn);
    });
    d->releaseTimer.setSingleShot(true);
    connect(&d->releaseTimer, &QTimer::timeout, this, [this] { d->releaseGraphics(); });
    d->draftTimer.setSingleShot(true);
    d->draftTimer.setInterval(draftMs);
    connect(&d->draftTimer, &QTimer::timeout, this, [this] { d->dropDraft(); });
    d->countdownTimer.setSingleShot(true);
    d->countdownTimer.setTimerType(Qt::PreciseTimer);
    connect(&d->countdownTimer, &QTimer::timeout, this, [this] { d->countdownTick(); });
    d->warmTimer.setSingleShot(true);
    connect(&d->warmTimer, &QTimer::timeout, this, [this] { d->prewarm(); });
    // Unlike the timers above, this one and keyboardTimer are not single-shot: they call their
    // handlers every 10 ms until stopped.
    d->shellTimer.setInterval(shellPollMs);
    connect(&d->shellTimer, &QTimer::timeout, this, [this] { d->waitForShellWindow(); });
    d->keyboardTimer.setInterval(grabRetryMs);
    connect(&d->keyboardTimer, &QTimer::timeout, this, [this] { d->tryKeyboard(); });

    CaptureSession& s = d->session;
    s.setOcrAvailable(CaptureOcr::recognitionAvailable());
    s.annotation()->setSmartHooks(d->timedSmartHooks(d->callbacks.smart));
    s.setUnavailable(d->unavailableActions());
    connect(&s, &CaptureSession::finished, this,
        [this](CaptureSession::Action action, int screen, const QRect& rect) { d->onFinished(action, screen, rect); });
    connect(&s, &CaptureSession::colorCopied, this, [this](const QString& text) {
        if (d->callbacks.colorCopied)
            d->callbacks.colorCopied(text);
    });
    connect(&s, &CaptureSession::colorFormatChanged, this, [this](ColorFormat format) {
        if (d->callbacks.saveColorFormat)
            d->callbacks.saveColorFormat(colorFormatName(format));
    });
    connect(&s, &CaptureSession::windowsOnlyChanged, this, [this](bool on) {
        if (d->callbacks.saveWindowsOnly)
            d->callbacks.saveWindowsOnly(on);
    });
    d->connectBrowsing();
    connect(&s, &CaptureSession::cursorMoveRequested, this,
        [](const QPoint& global) { platform::overlay::warpPointer(global.x(), global.y()); });
    // The hook only posts a call to the application object. The guard is tested when that call
    // runs, in the application's thread, so a controller destroyed in the meantime is skipped and
    // not touched.
    d->history.setCompletionHook([guard = QPointer<Capture>(this)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard] {
                if (guard && guard->d->callbacks.historyWritten)
                    guard->d->callbacks.historyWritten();
            },
            Qt::QueuedConnection);
    });
    // start() restarts a timer that is already running, so a burst of screen changes gives one
    // remake, 300 ms after the last of them.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { d->remakeTimer.start(); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { d->remakeTimer.start(); });
}

// These steps need a whole Impl, so they run here, before the members are destroyed.
Capture::~Capture()
{
    d->releaseKeyboard();
    d->session.end();
    d->destroyOverlays();
}

// The order of the checks decides what a second press means: a recording or long capture is
// finished and so kept, a countdown is cancelled, and only then does the state count, where an
// open capture is cancelled.
void Capture::toggle()
{
    if (d->recorderActive()) {
        d->recorder->finish();
        return;
    }
    if (d->longActive()) {
        d->longCapture->finish();
        return;
    }
    if (d->countdown) {
        d->cancelDelayed();
        return;
    }
    switch (d->state) {
    case Idle:
        d->start(Plain);
        break;
    case Preparing:
    case Shown:
        d->session.act(CaptureSession::Cancel);
        break;
    default:
        break;
    }
}

void Capture::captureCopy()
{
    startQuick(CopyShot);
}
void Capture::capturePin()
{
    startQuick(PinShot);
}

// `kind` is not a QuickPurpose and must not be cast to one: 1 gives Translate, which is 3 in the
// enum, and 0 or 7 gives Text.
void Capture::recognize(int kind)
{
    startQuick(kind == 1 ? Translate : kind == 2 ? Table : Text);
}

void Capture::record()
{
    if (d->recorderActive())
        d->recorder->finish();
    else
        startQuick(RecordArea);
}

// Follows the rules of startQuick, except that a long capture already running is finished here,
// where startQuick would ignore the call.
void Capture::longScreenshot()
{
    if (d->longActive()) {
        d->longCapture->finish();
        return;
    }
    if (d->recorderActive() || d->countdown || !d->purposeAvailable(LongShot))
        return;
    if (d->state == Idle) {
        d->start(LongShot);
        return;
    }
    if (d->state != Preparing && d->state != Shown)
        return;
    // Asking for the same purpose again cancels. A plain capture with a selection goes straight on
    // to the long capture; in other cases only the purpose changes and the user still has to
    // select.
    if (d->purpose == LongShot) {
        d->session.act(CaptureSession::Cancel);
    } else if (d->purpose == Plain && d->session.hasSelection()) {
        d->session.act(CaptureSession::Long);
    } else {
        d->purpose = LongShot;
        d->session.setQuickMode(5);
        if (d->state == Shown)
            d->session.showNotice(Impl::quickHint(LongShot));
    }
}

// Works only from rest. nowTarget holds just for the call to start() and is cleared after it, so
// it cannot affect a later capture. nowAction must live on until the capture finishes, and is
// dropped here only if start() left the state Idle. An unknown action such as "print" leaves it
// empty, so the capture runs as an ordinary one.
void Capture::captureNow(int target, const QString& action)
{
    if (target == 0 || d->state != Idle || d->recorderActive() || d->countdown || d->longActive())
        return;
    d->nowTarget = target;
    if (action == QLatin1String("copy"))
        d->nowAction = CaptureSession::Copy;
    else if (action == QLatin1String("save"))
        d->nowAction = CaptureSession::Save;
    else if (action == QLatin1String("pin"))
        d->nowAction = CaptureSession::Pin;
    else
        d->nowAction.reset();
    d->start(Plain);
    d->nowTarget = 0;
    if (d->state == Idle)
        d->nowAction.reset();
}

void Capture::startDelayed(int seconds)
{
    d->startDelayed(seconds);
}

bool Capture::pinKey()
{
    if (d->state == Idle)
        return false;
    // In Preparing, InDialog and Closing the key counts as handled although nothing is pinned,
    // which keeps the caller from pinning on its own.
    if (d->state != Shown)
        return true;
    // With purpose Text, for example, startQuick turns the capture into a PinShot. PinShot itself
    // must take the other branch, because startQuick cancels when it is given the current purpose.
    if (d->purpose != Plain && d->purpose != PinShot)
        startQuick(PinShot);
    else
        d->session.pinSelection();
    return true;
}

// Does nothing without a held picture, for example after setKeepLastInMemory(false).
void Capture::pinLastShot()
{
    if (!d->lastShot.picture.isNull())
        d->pinShot(d->lastShot.picture, d->lastShot.position, d->lastShot.project, std::nullopt);
}

void Capture::restoreDraft()
{
    if (!d->draft)
        return;
    // Moved into a local first, so that `base` and the document stay valid after dropDraft(). The
    // draft is not put back if rendering gives a null image.
    const Impl::Draft draft = std::move(*d->draft);
    d->dropDraft();
    constexpr std::int64_t draftBudget = 33554432;
    annot::Compositor compositor(draftBudget);
    const QImage& base = draft.package.picture;
    const QImage rendered = compositor.render(draft.package.document, base, QRect(QPoint(0, 0), base.size()));
    if (rendered.isNull())
        return;
    const QByteArray project = annot::pack(draft.package.document, base, {});
    PinHandle* pin = d->pinShot(rendered, draft.position, project, std::nullopt);
    // Must come before the callback, which takes the id and the clipboard sequence from lastShot.
    d->keepLastShot(rendered, draft.position, project);
    if (d->callbacks.shotTaken)
        d->callbacks.shotTaken(
            {rendered, project, draft.position, QString(), d->lastShot.id, d->lastShot.clipboardSequence, pin});
}

bool Capture::hasDraft() const
{
    return d->draft.has_value();
}

// A negative delay counts as 0, and a further call replaces a wait that is still running.
void Capture::prewarmIn(int ms)
{
    d->warmWanted = true;
    d->warmTimer.start(std::max(0, ms));
}

// Turning this off frees the picture and the project at once, but leaves the other fields of
// lastShot as they are.
void Capture::setKeepLastInMemory(bool keep)
{
    d->keepLast = keep;
    if (!keep) {
        d->lastShot.picture = QImage();
        d->lastShot.project.clear();
    }
}

// The pointers are borrowed: they hold only while the shots and the last shot keep their images
// unchanged. constBits() matters here, since bits() could detach a shared image and give the
// address of a new copy.
std::vector<std::pair<const void*, std::size_t>> Capture::pixelRanges() const
{
    std::vector<std::pair<const void*, std::size_t>> ranges;
    const auto add = [&](const QImage& image) {
        if (!image.isNull() && image.sizeInBytes() > 0)
            ranges.emplace_back(image.constBits(), std::size_t(image.sizeInBytes()));
    };
    for (const Grabber::Shot& shot : d->shots)
        add(shot.image);
    add(d->lastShot.picture);
    return ranges;
}

// Decides what a purpose key does. From Idle it starts a capture, and given the current purpose it
// cancels. Over a plain capture with a selection, a finishing purpose ends the capture at once.
// Otherwise the purpose is switched in place, except for recognition over a plain capture, which
// is ignored.
void Capture::startQuick(QuickPurpose kind)
{
    if (kind == Plain || d->recorderActive() || d->countdown || d->longActive() || !d->purposeAvailable(kind))
        return;
    if (d->state == Idle) {
        d->start(kind);
        return;
    }
    if (d->state != Preparing && d->state != Shown)
        return;
    const int p = d->purpose;
    if (kind == p) {
        d->session.act(CaptureSession::Cancel);
        return;
    }
    const bool finishing = kind == PinShot || kind == CopyShot || kind == RecordArea || kind == LongShot;
    if (finishing && p == Plain && d->session.hasSelection()) {
        // The last arm can only mean LongShot, because `finishing` admits just these four
        // purposes. A new finishing purpose needs its own arm.
        const CaptureSession::Action action = kind == PinShot ? CaptureSession::Pin
            : kind == CopyShot                                ? CaptureSession::Copy
            : kind == RecordArea                              ? CaptureSession::Record
                                                              : CaptureSession::Long;
        d->session.act(action);
        return;
    }
    // Text pressed over a plain capture stops here, while Text over CopyShot goes on and switches.
    // CopyShot over a plain capture without a selection also goes on.
    if (!finishing && p == Plain)
        return;
    d->purpose = kind;
    d->session.setQuickMode(Impl::quickModeFor(kind));
    if (d->state == Shown)
        d->session.showNotice(Impl::quickHint(kind));
}

void Capture::setIncludeCursor(bool on)
{
    d->includeCursor = on;
}
void Capture::setHdrFile(bool on)
{
    d->hdrFile = on;
}
void Capture::setControlsUia(bool on)
{
    d->controlsUia = on;
}
void Capture::setDelaySeconds(int seconds)
{
    d->delaySeconds = snapDelay(seconds);
}

void Capture::setMagnifier(bool on)
{
    d->magnifier = on;
    d->session.setMagnifier(on);
}

void Capture::setHistoryFolder(const QString& folder)
{
    d->history.setFolder(folder);
}
// Once this has been called the built-in delays no longer apply, since -5 is stored as 0 and 0
// already overrides them. Setting the interval of a running timer starts its wait anew with the
// new length.
void Capture::setReleaseDelay(int ms)
{
    d->releaseDelayMs = qMax(0, ms);
    d->releaseTimer.setInterval(d->releaseDelayMs);
}
void Capture::setHistoryLimit(int limit)
{
    d->history.setLimit(limit);
}

void Capture::setAnnotationKeys(const CaptureKeys::Keys& keys)
{
    d->session.setAnnotationKeys(keys);
}
CaptureSession& Capture::session()
{
    return d->session;
}
Capture::State Capture::state() const
{
    return d->state;
}

QString Capture::askSavePath(QWindow* owner, bool pdf, const QString& suggestedName)
{
    return askPictureSavePath(
        owner, pdf ? tr("保存为 PDF") : tr("保存截图"), pdf ? SaveType::Pdf : SaveType::Png, suggestedName);
}

// The position in the table is the action's number, so the order must follow the actions and a new
// one needs its word at its own index. For example 8 gives "long", while -1 and 20 give "other".
QString Capture::outcomeName(int action)
{
    static const char* const words[] = {"copied", "saved", "cancelled", "pinned", "ocr", "ocr", "ocr", "ocr", "long",
        "qr", "delay", "copied_pinned", "record", "saved", "saved", "ocr", "formula", "hung", "saved", "ocr"};
    if (action < 0 || action >= int(std::size(words)))
        return QStringLiteral("other");
    return QString::fromLatin1(words[action]);
}

} // namespace qx::capture
