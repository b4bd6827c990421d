/*
 * Starts a worker process for a recording or a GIF conversion, feeds it control lines, and turns
 * its answers or its failure into one Result. record and makeGif build the request, supervise
 * hands it to a Run, and the call returns only when that run is over. A Run passes the Control
 * flags and, for a recording, the clicks and keys to the worker, while the worker's lines update
 * the result and reach the progress handler. A recording that fails early can be tried a second
 * time with software encoding.
 */
#include "capture/recording/worker_supervisor.h"

#include "capture/workers/worker_pipes.h"
#include "qx/platform/errors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTemporaryDir>
#include <QUuid>

#include <chrono>

namespace qx::capture::recording {

namespace {

using Clock = std::chrono::steady_clock;
constexpr qsizetype pipeLimit = 65'536;

// Gives tr the context Recording, the same one the worker names in its own translate calls.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Recording)
};

std::int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The name keeps the folder of the final path and adds 32 hex digits, so a.mp4 becomes a.mp4, a
// dot, the digits and .partial.mp4. A new one for each attempt keeps a second run off the first
// one's file.
QString freshTemporary(const QString& path)
{
    return path + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".partial.mp4");
}

// Each entry is x, y, time, secondary by position. applyControlLine drops entries that do not have
// exactly four values, so both sides have to change together.
QJsonArray clickEntries(const ClickBatch& batch)
{
    QJsonArray entries;
    for (std::int64_t i = 0; i < batch.count; ++i) {
        const Click& c = batch.items[static_cast<std::size_t>(i)];
        entries.append(QJsonArray{c.x, c.y, static_cast<qint64>(c.time), c.secondary});
    }
    return entries;
}

QJsonArray keyEntries(const KeyBatch& batch)
{
    QJsonArray entries;
    for (std::int64_t i = 0; i < batch.count; ++i) {
        const KeyEvent& k = batch.items[static_cast<std::size_t>(i)];
        entries.append(QJsonArray{static_cast<qint64>(k.time), k.key, k.modifiers, k.down, k.repeat, k.shown, k.oemChar,
            static_cast<int>(k.text[0]), static_cast<int>(k.text[1])});
    }
    return entries;
}

// One run of one worker. An empty reason_ means that nothing has gone wrong: setting it ends the
// loop and makes run call fail. The class keeps references to its arguments, so they must outlive
// it; supervise uses it as a temporary within a single call.
class Run {
public:
    Run(const WorkerProgram& program, const QJsonObject& request, const Options* options, Control& control,
        const ProgressHandler& progress)
        : program_(program)
        , request_(request)
        , options_(options)
        , control_(control)
        , progress_(progress)
        , recording_(request.value(QLatin1String("operation")).toString() == QLatin1String("record"))
        , worker_(QStringLiteral("Recording worker"), QtWarningMsg, {program.timeoutMs, pipeLimit})
    {
        result_.percent = -1;
        result_.scale = 1;
    }

    Result run()
    {
        // A recording already stopped starts no worker and returns without an error. A conversion
        // is started regardless, and its worker hears of the stop through the first control line.
        if (recording_ && control_.stop.load())
            return result_;
        if (!start())
            return result_;
        if (worker_.send(QJsonDocument(request_).toJson(QJsonDocument::Compact) + '\n'))
            loop();
        else
            reason_ = QStringLiteral("control pipe");
        if (!reason_.isEmpty())
            fail();
        worker_.end(0);
        return result_;
    }

private:
    const WorkerProgram& program_;
    const QJsonObject& request_;
    const Options* options_;
    Control& control_;
    const ProgressHandler& progress_;
    const bool recording_;
    WorkerPipes worker_;
    QString reason_;
    Result result_;

    bool start()
    {
        // The worker ends itself when its input closes, so it never outlives us.
        platform::ErrorCode code = 0;
        const WorkerPipes::Start started = worker_.start(
            workerRequest(program_.program, program_.arguments + QStringList{QStringLiteral("--recording-worker")},
                {{"QUILLET_RECORDING_LOCALE", QLocale().name().toStdString()}}),
            &code);
        if (started == WorkerPipes::Start::started)
            return true;
        result_.error = Text::tr("无法启动录屏工作进程：%1").arg(QString::fromStdString(platform::userErrorText(code)));
        return false;
    }

    // Takes one line of the worker; true for the final one.
    bool takeLine(const QByteArray& line)
    {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty()) {
            reason_ = QStringLiteral("worker protocol");
            return false;
        }
        // Only the Progress part is replaced; path and error wait for the final line. When a
        // worker is lost, this still holds the last state it reported, which fail relies on for
        // the frame count.
        static_cast<Progress&>(result_) = progressFromJson(object);
        if (object.value(QLatin1String("done")).toBool()) {
            result_.path = object.value(QLatin1String("path")).toString();
            result_.error = object.value(QLatin1String("error")).toString();
            return true;
        }
        if (progress_)
            progress_(result_);
        return false;
    }

    void loop()
    {
        auto controlSent = Clock::now();
        bool stopSeen = false;
        bool sentAny = false;
        bool lastStop = false, lastDiscard = false, lastPaused = false;
        bool wasPaused = false;
        while (reason_.isEmpty()) {
            const bool discard = control_.discard.load() != 0;
            const bool paused = control_.paused.load() != 0;
            const bool stop = control_.stop.load() != 0;
            // A stopped recording has its final line within the timeout, however busy the worker says it is.
            if (recording_ && stop && !stopSeen) {
                // Once only: setting the deadline on every pass would keep pushing it ahead.
                stopSeen = true;
                worker_.setDeadline(Clock::now() + std::chrono::milliseconds(program_.timeoutMs));
            }

            QJsonArray clicks, keys;
            if (options_) {
                if (options_->clickStream)
                    clicks = clickEntries(options_->clickStream->snapshot());
                if (options_->keyStream)
                    keys = keyEntries(options_->keyStream->snapshot());
            }
            if (!sentAny || stop != lastStop || discard != lastDiscard || paused != lastPaused || !clicks.isEmpty()
                || !keys.isEmpty() || msSince(controlSent) >= 250) {
                // All three flags go into every line because the worker reads a missing pause or
                // discard as false. A line with clicks alone would resume a paused recording.
                QJsonObject line{{QStringLiteral("stop"), stop}, {QStringLiteral("discard"), discard},
                    {QStringLiteral("paused"), paused}};
                if (!clicks.isEmpty())
                    line.insert(QStringLiteral("clicks"), clicks);
                if (!keys.isEmpty())
                    line.insert(QStringLiteral("keys"), keys);
                if (!worker_.send(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n')) {
                    reason_ = QStringLiteral("control pipe");
                    return;
                }
                sentAny = true;
                lastStop = stop;
                lastDiscard = discard;
                lastPaused = paused;
                controlSent = Clock::now();
            }

            // A paused worker says nothing: its silence counts from the resume.
            const bool pausedNow = recording_ && control_.paused.load() && !control_.stop.load();
            // wasPaused adds one more restart on the first pass after a resume, so the time spent
            // paused is not held against the worker.
            if (pausedNow || wasPaused)
                worker_.restartSilence();
            wasPaused = pausedNow;

            QByteArray line;
            // At most one line is taken a pass, so the flags are looked at again between two lines
            // of a busy worker.
            switch (worker_.next(line, 16)) {
            case WorkerPipes::Heard::line:
                // The final line leaves reason_ empty, so run does not call fail. A line that
                // breaks the protocol sets it, and the loop condition then ends the run.
                if (takeLine(line)) {
                    worker_.end(100);
                    return;
                }
                break;
            case WorkerPipes::Heard::nothing:
            case WorkerPipes::Heard::stopped:
                break;
            case WorkerPipes::Heard::ended:
                reason_ = QStringLiteral("worker exited (%1)").arg(worker_.exitCode().value_or(0));
                return;
            case WorkerPipes::Heard::silent:
            case WorkerPipes::Heard::late:
                reason_ = QStringLiteral("timeout at %1").arg(result_.stage);
                return;
            case WorkerPipes::Heard::overflow:
                reason_ = QStringLiteral("worker protocol");
                return;
            case WorkerPipes::Heard::broken:
                reason_ = QStringLiteral("control pipe");
                return;
            }
        }
    }

    void fail()
    {
        // The worker is ended first, so that the file is not judged or removed while it may still
        // be written.
        worker_.end(0);
        qWarning().noquote() << "Recording:" << reason_ << "encoder:" << result_.encoder << "frames:" << result_.frames;
        const QString temporary = request_.value(QLatin1String("temporary")).toString();
        if (!temporary.isEmpty()) {
            // A take with frames in it is kept under its temporary name, which becomes the
            // result's path. Without frames the file is removed. A conversion has no temporary in
            // its request and skips this.
            if (result_.frames > 0 && QFileInfo::exists(temporary))
                result_.path = temporary;
            else
                QFile::remove(temporary);
        }
        result_.error = Text::tr("录屏工作进程未响应或意外退出（%1）。请重试；已恢复操作。").arg(reason_);
        if (!result_.path.isEmpty())
            result_.error += QLatin1Char('\n')
                + Text::tr("未完成的录制文件保留在：%1").arg(QDir::toNativeSeparators(result_.path));
        // A recording stopped before its first frame is no failure; a GIF
        // conversion's failure always reaches the user.
        if (recording_ && control_.stop.load() && result_.frames == 0)
            result_.error.clear();
    }
};

} // namespace

// Software and temporary are left out because record sets them for each attempt. The click and key
// streams travel in the control lines instead.
QJsonObject recordRequest(const Options& o, int syntheticMs)
{
    QJsonArray hotkeys;
    for (const keycaps::Hotkey& h : o.hotkeys)
        hotkeys.append(QJsonArray{h.modifiers, h.key});
    QJsonArray words;
    for (const QString& w : o.words)
        words.append(w);
    return QJsonObject{
        {QStringLiteral("operation"), QStringLiteral("record")},
        {QStringLiteral("path"), o.path},
        {QStringLiteral("region"), QJsonArray{o.region.x(), o.region.y(), o.region.width(), o.region.height()}},
        {QStringLiteral("fps"), o.fps},
        {QStringLiteral("quality"), o.quality},
        {QStringLiteral("scale"), o.scale},
        {QStringLiteral("cursor"), o.cursor},
        {QStringLiteral("systemAudio"), o.systemAudio},
        {QStringLiteral("microphone"), o.microphone},
        {QStringLiteral("clickHighlights"), o.clickHighlights},
        {QStringLiteral("cursorTrail"), o.cursorTrail},
        {QStringLiteral("pointerScale"), o.pointerScale},
        {QStringLiteral("outputScale"), o.outputScale},
        {QStringLiteral("font"), o.font.toString()},
        {QStringLiteral("keys"), o.keys},
        {QStringLiteral("mouse"), o.mouse},
        {QStringLiteral("keysPlace"), keycaps::keyPlaceText(o.keysPlace)},
        {QStringLiteral("doubleTap"), static_cast<qint64>(o.doubleTap)},
        {QStringLiteral("hotkeys"), hotkeys},
        {QStringLiteral("words"), words},
        {QStringLiteral("syntheticMs"), syntheticMs},
        {QStringLiteral("keptOut"), static_cast<qint64>(o.keptOut)},
    };
}

Result supervise(const WorkerProgram& program, const QJsonObject& request, const Options* options, Control& control,
    const ProgressHandler& progress)
{
    return Run(program, request, options, control, progress).run();
}

Result record(const WorkerProgram& program, const Options& options, Control& control, const ProgressHandler& progress,
    int syntheticMs)
{
    QJsonObject request = recordRequest(options, syntheticMs);
    // A recording that already asks for software encoding has nothing to fall back to.
    const int attempts = options.software ? 1 : 2;
    Result result;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const QString temporary = freshTemporary(options.path);
        request.insert(QStringLiteral("software"), options.software || attempt == 2);
        // The second attempt goes without the pixel doubling too.
        if (attempt == 2)
            request.insert(QStringLiteral("scale"), 1);
        request.insert(QStringLiteral("temporary"), temporary);
        result = supervise(program, request, &options, control, progress);
        // A retry needs an error within the first second of recording, no stop, nothing at the
        // final path, and no result other than the temporary file. A worker that dies at 400 ms is
        // tried again; one that dies at 3,000 ms is not, and a partial take with frames stays.
        const bool retry = attempt < attempts && !result.error.isEmpty() && result.elapsed < 1000
            && (result.path.isEmpty() || result.path == temporary) && !control.stop.load()
            && !QFileInfo::exists(options.path);
        if (!retry)
            break;
        qWarning().noquote() << "Recording: retrying with software encoding after" << result.error;
        // The next attempt writes under a name of its own, so this partial take of under a second
        // would be left behind.
        QFile::remove(temporary);
        if (progress) {
            Progress fallback;
            fallback.stage = QStringLiteral("software fallback");
            progress(fallback);
        }
    }
    qInfo().noquote() << "Recording finished: encoder" << result.encoder << "hardware"
                      << (result.hardware ? "true" : "false") << result.rate << "screen" << result.screen << "size"
                      << QStringLiteral("%1x%2").arg(options.region.width()).arg(options.region.height()) << "scale"
                      << result.scale << "fps" << options.fps << "frames" << result.frames << "elapsed ms"
                      << result.elapsed << "stage" << result.stage << "-" << result.timing;
    if (!result.refused.isEmpty())
        qWarning().noquote() << "Recording: refused before that:" << result.refused;
    if (!result.error.isEmpty())
        qWarning().noquote() << result.error;
    return result;
}

Result makeGif(const WorkerProgram& program, const QString& input, const GifExport::Options& gif, Control& control,
    const ProgressHandler& progress)
{
    // The scratch folder sits beside the GIF. QTemporaryDir deletes it with its contents when this
    // function returns, so it has to live until supervise is done.
    const QString folder = QFileInfo(QFileInfo(gif.path).absoluteFilePath()).absolutePath();
    QTemporaryDir scratch(QDir(folder).filePath(QStringLiteral(".quillet-gif-XXXXXX")));
    if (!scratch.isValid()) {
        Result result;
        result.error = Text::tr("无法创建 GIF 临时文件夹，请检查保存位置和剩余空间。");
        return result;
    }
    const QJsonObject request{
        {QStringLiteral("operation"), QStringLiteral("gif")},
        {QStringLiteral("input"), input},
        {QStringLiteral("path"), gif.path},
        {QStringLiteral("fps"), gif.fps},
        {QStringLiteral("longest"), gif.longest},
        {QStringLiteral("sourceScale"), gif.sourceScale},
        {QStringLiteral("scratch"), scratch.path()},
    };
    // No options are passed, so the control lines carry only the three flags.
    return supervise(program, request, nullptr, control, progress);
}

} // namespace qx::capture::recording
