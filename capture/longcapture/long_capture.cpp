/*
 * Runs a long screenshot from the GUI thread. start() fills a Run, shows the windows and starts
 * the frame thread, which works on that Run and answers through the post functions; these queue
 * applySnapshot(), finish(), revealPanel() and complete() back here. Stopping is done in two
 * steps: stopRun() sets a flag and hides the windows, and complete() later joins the thread, tears
 * the run down and hands over the picture. run_ must outlive the thread, so it is reset after the
 * join.
 */
#include "capture/longcapture/long_capture.h"

#include "capture/longcapture/scroll_dump.h"
#include "capture/longcapture/window_frame_stream.h"
#include "capture/recording/edge_windows.h"
#include "capture/settings/event_log.h"

#include "qx/platform/hotkeys.h"

#include "qx/platform/identity.h"

#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMetaEnum>
#include <QQuickWindow>

#include <exception>

namespace qx::capture {

namespace {

constexpr int minimumSide = 48;
constexpr int reportEvents = 400;
// Characters of the report in one event log record; teardown() cuts the text into pieces of this
// size.
constexpr int eventLogPart = 3000;

} // namespace

// Sets up the four single-shot timers. ownWindowsTimer_ has an interval of 0, so it fires once the
// event loop is reached again, and several starts before that lead to one update.
LongCapture::LongCapture(QQmlEngine* engine, FrameLoop frameLoop, Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , engine_(engine)
    , frameLoop_(std::move(frameLoop))
    , callbacks_(std::move(callbacks))
{
    copiedTimer_.setSingleShot(true);
    copiedTimer_.setInterval(1500);
    connect(&copiedTimer_, &QTimer::timeout, this, &LongCapture::restoreHint);
    revealTimer_.setSingleShot(true);
    revealTimer_.setInterval(250);
    connect(&revealTimer_, &QTimer::timeout, this, &LongCapture::revealPanel);
    ownWindowsTimer_.setSingleShot(true);
    ownWindowsTimer_.setInterval(0);
    connect(&ownWindowsTimer_, &QTimer::timeout, this, &LongCapture::updateOwnWindows);
    placementTimer_.setSingleShot(true);
    connect(&placementTimer_, &QTimer::timeout, this, &LongCapture::keepOwnWindowsOut);
}

// Cancels a run still going and blocks until its thread has returned, since the thread uses both
// this object and the Run. Calls it had queued are dropped with this object, so teardown() is
// called here directly and no picture is delivered.
LongCapture::~LongCapture()
{
    if (run_) {
        run_->stop = 2;
        if (thread_.joinable())
            thread_.join();
        teardown();
        run_.reset();
    }
    delete panel_.data();
    edges_.reset();
}

QString LongCapture::hintText(Hint hint, bool horizontal, bool elevatedProcess)
{
    switch (hint) {
    case Hint::None:
        return {};
    case Hint::Auto:
        return tr("正在自动滚动，移动鼠标可暂停。Enter 完成，Esc 取消");
    case Hint::Manual:
        return horizontal ? tr("在区域内向左或向右滚动（Shift+滚轮），滚完按 Enter 或点“完成”")
                          : tr("在区域内向上或向下滚动，滚完按 Enter 或点“完成”");
    case Hint::MouseOutside:
        return tr("已暂停：把鼠标移回要滚动的区域继续，或点“完成”");
    case Hint::Elevated:
        return elevatedProcess ? tr("这个程序以管理员身份运行，请手动滚动，滚完点“完成”")
                               : tr("这个程序以管理员身份运行，请手动滚动，滚完点“完成”。要自动滚动：以管理员身份运行 "
                                    "Quillet，再到“设置 › 插件”确认截图插件");
    case Hint::NothingWorks:
        return tr("自动滚动不起作用，请自己滚动");
    case Hint::Reconnect:
        return tr("没接上：慢慢往回滚一点，接上后再继续");
    case Hint::NoFrames:
        return tr("5 秒没有新画面");
    case Hint::AtLimit:
        return tr("已到图像或存储上限。点“完成”保留已截取的部分，或按 Esc 取消");
    case Hint::Copied:
        return tr("诊断信息已复制");
    }
    return {};
}

QString LongCapture::hintText() const
{
    return hintText(hint_, horizontal_, platform::isElevated());
}

// Ignored while a run exists, including one that was stopped but is not yet completed. The panel
// is made before the Run, so a failure there leaves no run behind. What the frame thread reads is
// set before the thread starts.
void LongCapture::start(QRect region, QRect monitor, double scale)
{
    if (run_ || monitor.isEmpty())
        return;
    region = region.intersected(monitor);
    if (region.width() < minimumSide || region.height() < minimumSide) {
        qInfo().noquote() << QStringLiteral("Long screenshot: the region %1x%2 is too small")
                                 .arg(region.width())
                                 .arg(region.height());
        return;
    }
    if (engine_) {
        if (!showPanel())
            return;
    }

    run_ = std::make_unique<Run>();
    run_->region = region;
    run_->scale = scale;
    run_->dumpFolder
        = scroll::ScrollDump::runFolder(qEnvironmentVariable("QUILLET_SCROLL_DUMP"), QDateTime::currentDateTime());
    // The choices are what the user last set; autoScroll_ and horizontal_ follow the run's
    // snapshots and can differ from them by its end. A new run begins from the choices again.
    autoScroll_ = autoScrollChoice_;
    horizontal_ = horizontalChoice_;
    run_->autoScroll = autoScroll_;
    run_->speed = static_cast<int>(autoScrollSpeed_);
    run_->sideways = horizontal_;

    status_ = Status::Waiting;
    pictureHeight_ = horizontal_ ? region.width() : region.height();
    hint_ = autoScroll_ ? Hint::Auto : Hint::Manual;
    partial_ = false;
    canAutoScroll_ = true;
    preview_ = QImage();
    emit changed();
    emit previewChanged();

    if (engine_) {
        // The hidden selection overlays leave the screen before the window
        // under the region is looked for and its first frame taken.
        QGuiApplication::sync();
        // Taken here so that the search for the window under the region can pass over the
        // program's own windows; it is taken again below, once the strips exist.
        run_->ownWindowIds = ownWindowIds();
        if (!screenFramesOnly())
            run_->sourceWindow = scroll::sourceWindowFor(region, run_->ownWindowIds);
        if (run_->sourceWindow)
            run_->sourceMirror = platform::WindowMirror::follow(run_->sourceWindow);
        // Strips the monitor's border pushes onto the region show only when
        // the frames come from the window under it, which they are not in.
        showEdges(region, monitor, scale, run_->sourceWindow != 0);
        placePanel(region, monitor);
        revealTimer_.start();
        registerHotkeys(true);
        // The strips stand where they go before the frame thread asks where they are.
        QGuiApplication::sync();
        run_->ownWindowIds = ownWindowIds();
        updateOwnWindows();
    }

    qInfo().noquote() << QStringLiteral("Long screenshot: %1x%2 at %3,%4, auto-scroll %5")
                             .arg(region.width())
                             .arg(region.height())
                             .arg(region.x())
                             .arg(region.y())
                             .arg(autoScroll_ ? QStringLiteral("on") : QStringLiteral("off"))
            + (horizontal_ ? QStringLiteral(", sideways") : QString());

    // The raw pointer stays valid for the whole thread, because run_ is reset after a join. An
    // exception leaving a std::thread ends the process, so both handlers catch it and post a null
    // picture, which still brings the run to complete().
    Run* run = run_.get();
    thread_ = std::thread([this, run] {
        try {
            frameLoop_(*this, *run);
        } catch (const std::exception& failure) {
            qWarning().noquote() << "Long screenshot: worker exception:" << QString::fromUtf8(failure.what());
            postComplete(QImage(), QStringLiteral("failed"));
        } catch (...) {
            qWarning().noquote() << "Long screenshot: unknown worker exception";
            postComplete(QImage(), QStringLiteral("failed"));
        }
    });
}

// The first stop wins: a cancel after a finish changes nothing, nor does the reverse. The run
// itself lives on until complete(), so isRunning() stays true in between.
void LongCapture::stopRun(int stop)
{
    if (!run_ || run_->stop != 0)
        return;
    dumpPanel();
    run_->stop = stop;
    registerHotkeys(false);
    hideWindows();
}

void LongCapture::finish()
{
    stopRun(1);
}

void LongCapture::cancel()
{
    stopRun(2);
}

void LongCapture::exportTo(int output)
{
    // The number comes from outside as a plain int, so the range is checked before complete()
    // casts it to Output.
    if (!run_ || run_->stop != 0 || output < 0 || output > static_cast<int>(Output::Pin))
        return;
    run_->output = output;
    finish();
}

void LongCapture::copyDiagnostics()
{
    if (!run_)
        return;
    QString text;
    {
        // The lock covers making the text and is released before the callback, so the frame thread
        // does not wait for the copying.
        std::lock_guard lock(run_->lock);
        text = scroll::diagnosticsReport(run_->diagnostics, reportEvents);
    }
    if (callbacks_.copyText)
        callbacks_.copyText(text);
    // A second copy while the notice still shows must not save Copied as the hint to return to, or
    // restoreHint() would bring the notice back for good.
    if (hint_ != Hint::Copied)
        savedHint_ = hint_;
    hint_ = Hint::Copied;
    copiedTimer_.start();
    emit changed();
}

void LongCapture::restoreHint()
{
    if (hint_ != Hint::Copied)
        return;
    hint_ = savedHint_;
    emit changed();
}

void LongCapture::cycleAutoScrollSpeed()
{
    switch (autoScrollSpeed_) {
    case Speed::Slow:
        autoScrollSpeed_ = Speed::Normal;
        break;
    case Speed::Normal:
        autoScrollSpeed_ = Speed::Fast;
        break;
    case Speed::Fast:
        autoScrollSpeed_ = Speed::Slow;
        break;
    }
    if (run_)
        run_->speed = static_cast<int>(autoScrollSpeed_);
    emit changed();
}

void LongCapture::setAutoScroll(bool on)
{
    // Stored before the early return: the run may already have the value asked for, while the
    // choice for the next run still differs.
    autoScrollChoice_ = on;
    if (on == autoScroll_)
        return;
    autoScroll_ = on;
    if (run_)
        run_->autoScroll = on;
    emit changed();
}

void LongCapture::setAutoScrollSpeed(Speed speed)
{
    if (speed == autoScrollSpeed_)
        return;
    autoScrollSpeed_ = speed;
    if (run_)
        run_->speed = static_cast<int>(speed);
    emit changed();
}

void LongCapture::setHorizontal(bool on)
{
    horizontalChoice_ = on;
    if (on == horizontal_)
        return;
    qInfo().noquote() << QStringLiteral("Long screenshot: %1 chosen")
                             .arg(on ? QStringLiteral("sideways") : QStringLiteral("up and down"));
    horizontal_ = on;
    if (run_) {
        run_->sideways = on;
        // Set after sideways, so a thread that sees this flag also reads the new direction.
        run_->directionChanged = true;
    }
    emit changed();
}

// Captures copies, so the frame thread may go on changing its own snapshot and preview at once.
void LongCapture::postSnapshot(const Snapshot& snapshot, const QImage& preview)
{
    QMetaObject::invokeMethod(
        this, [this, snapshot, preview] { applySnapshot(snapshot, preview); }, Qt::QueuedConnection);
}

void LongCapture::postFinish()
{
    QMetaObject::invokeMethod(
        this, [this] { finish(); }, Qt::QueuedConnection);
}

void LongCapture::postReveal()
{
    QMetaObject::invokeMethod(
        this, [this] { revealPanel(); }, Qt::QueuedConnection);
}

void LongCapture::postComplete(const QImage& picture, const QString& reason)
{
    QMetaObject::invokeMethod(
        this, [this, picture, reason] { complete(picture, reason); }, Qt::QueuedConnection);
}

// A snapshot that arrives when no run exists is dropped.
void LongCapture::applySnapshot(const Snapshot& snapshot, const QImage& preview)
{
    if (!run_)
        return;
    status_ = snapshot.status;
    pictureHeight_ = snapshot.pictureHeight;
    partial_ = snapshot.partial;
    canAutoScroll_ = snapshot.canAutoScroll;
    horizontal_ = snapshot.horizontal;
    // Read from the Run and not from the snapshot, which may have been queued before the user's
    // latest switch.
    autoScroll_ = run_->autoScroll;
    const Hint shown = hint_ == Hint::Copied ? savedHint_ : hint_;
    if (snapshot.hint != shown) {
        qInfo().noquote() << "Long screenshot:"
                          << QMetaEnum::fromType<Hint>().valueToKey(static_cast<int>(snapshot.hint));
    }
    // While the copied notice shows, the new hint waits in savedHint_ and appears when
    // copiedTimer_ fires.
    if (hint_ == Hint::Copied)
        savedHint_ = snapshot.hint;
    else
        hint_ = snapshot.hint;
    emit changed();
    // A null preview means no new one; the picture shown so far stays.
    if (!preview.isNull()) {
        preview_ = preview;
        emit previewChanged();
    }
}

// Ends the run on the GUI thread. The output and the corner are copied out before the Run is
// destroyed, and the callbacks come last, when isRunning() is already false, so they may start
// another run. A null picture is reported to the user for the two failure reasons and otherwise
// passes silently; finished is called either way.
void LongCapture::complete(const QImage& picture, const QString& reason)
{
    if (!run_)
        return;
    if (thread_.joinable())
        thread_.join();
    dumpPanel();
    const auto output = static_cast<Output>(run_->output);
    const QPoint topLeft = run_->region.topLeft();
    teardown();
    run_.reset();
    // Nothing lies on an empty region: every window's affinity goes back to none.
    updateOwnWindows();

    qInfo().noquote()
        << QStringLiteral("Long screenshot: %1, %2x%3").arg(reason).arg(picture.width()).arg(picture.height());
    emit changed();
    if (picture.isNull() || !callbacks_.deliver) {
        if ((reason == QLatin1String("image allocation failed") || reason == QLatin1String("failed"))
            && callbacks_.notify)
            callbacks_.notify(tr("无法生成长截图。请检查可用内存和系统临时文件夹的剩余空间"));
    } else {
        callbacks_.deliver(picture, output, topLeft);
    }
    if (callbacks_.finished)
        callbacks_.finished();
}

// Called after the frame thread has been joined and while run_ still exists, because the report is
// made from its diagnostics.
void LongCapture::teardown()
{
    registerHotkeys(false);
    hideWindows();
    revealTimer_.stop();
    copiedTimer_.stop();
    preview_ = QImage();
    emit previewChanged();
    if (!run_)
        return;
    QString report;
    {
        std::lock_guard lock(run_->lock);
        report = scroll::diagnosticsReport(run_->diagnostics, reportEvents);
    }
    // Rounds up: 7000 characters give (7000 + 2999) / 3000 = 3 parts, the last of 1000 characters,
    // and an empty report gives none.
    const qsizetype parts = (report.size() + eventLogPart - 1) / eventLogPart;
    for (qsizetype i = 0; i < parts; ++i) {
        diagnostics::record(QStringLiteral("long-capture"),
            QJsonObject{{QStringLiteral("part"), static_cast<qint64>(i + 1)},
                {QStringLiteral("of"), static_cast<qint64>(parts)},
                {QStringLiteral("text"), report.mid(i * eventLogPart, eventLogPart)}});
    }
}

} // namespace qx::capture
