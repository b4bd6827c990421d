#include "capture/recording/worker_supervisor.h"

#include "qx/platform/spawn.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUuid>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace qx::capture::recording {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t pipeLimit = 65'536;

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Recording)
};

std::int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

QString freshTemporary(const QString& path)
{
    return path + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".partial.mp4");
}

// Our ends of the worker's three pipes, closed with the run.
struct Pipes {
    int input = -1; // we write the worker's standard input
    int output = -1; // we read its standard output
    int errors = -1; // we read its standard error
    ~Pipes()
    {
        for (int fd : {input, output, errors}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
};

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
    {
        result_.percent = -1;
        result_.scale = 1;
    }

    Result run()
    {
        if (recording_ && control_.stop.load())
            return result_;
        if (!start())
            return result_;
        queue(QJsonDocument(request_).toJson(QJsonDocument::Compact) + '\n');
        loop();
        if (!reason_.isEmpty())
            fail();
        end(3000);
        return result_;
    }

private:
    const WorkerProgram& program_;
    const QJsonObject& request_;
    const Options* options_;
    Control& control_;
    const ProgressHandler& progress_;
    const bool recording_;
    platform::Process worker_;
    Pipes pipes_;
    QByteArray unread_;
    QByteArray unsent_;
    QString reason_;
    Result result_;

    bool start()
    {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            result_.error = Text::tr("无法启动录屏工作进程：%1")
                                .arg(QString::fromStdString(platform::userErrorText(platform::lastError())));
            return false;
        }
        platform::SpawnRequest spawn(program_.program.toStdString());
        for (const QString& argument : program_.arguments)
            spawn.arguments.push_back(argument.toStdString());
        spawn.arguments.emplace_back("--recording-worker");
        spawn.descriptors = {{0, in[0]}, {1, out[1]}, {2, err[1]}};
        spawn.environment = platform::environmentWith({{"QUILLET_RECORDING_LOCALE", QLocale().name().toStdString()}});
        // Its own process group keeps the terminal's signals away; the worker
        // ends itself when its input closes, so it never outlives us.
        spawn.newProcessGroup = true;
        platform::ErrorCode code = 0;
        worker_ = platform::spawn(spawn, &code);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        pipes_.input = in[1];
        pipes_.output = out[0];
        pipes_.errors = err[0];
        if (!worker_.isOpen()) {
            result_.error
                = Text::tr("无法启动录屏工作进程：%1").arg(QString::fromStdString(platform::userErrorText(code)));
            return false;
        }
        ::fcntl(pipes_.input, F_SETFL, ::fcntl(pipes_.input, F_GETFL) | O_NONBLOCK);
        return true;
    }

    // Adds bytes for the worker and writes what its pipe takes now.
    void queue(const QByteArray& bytes)
    {
        unsent_ += bytes;
        if (static_cast<std::size_t>(unsent_.size()) > pipeLimit) {
            reason_ = QStringLiteral("control pipe");
            return;
        }
        while (!unsent_.isEmpty()) {
            const ssize_t wrote = ::write(pipes_.input, unsent_.constData(), static_cast<std::size_t>(unsent_.size()));
            if (wrote < 0) {
                if (errno != EAGAIN)
                    reason_ = QStringLiteral("control pipe");
                return;
            }
            unsent_.remove(0, wrote);
        }
    }

    void readErrors()
    {
        char buffer[4096];
        QByteArray text;
        ssize_t got;
        while ((got = ::read(pipes_.errors, buffer, sizeof buffer)) > 0) {
            text.append(buffer, got);
            pollfd p{pipes_.errors, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                break;
        }
        if (got == 0)
            closeEnd(pipes_.errors);
        if (text.isEmpty())
            return;
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString decoded = utf8(text);
        if (utf8.hasError())
            decoded = QString::fromLocal8Bit(text);
        qWarning().noquote() << "Recording worker:" << decoded.trimmed();
    }

    // A pipe the worker closed reads as ready for ever: stop polling it.
    static void closeEnd(int& fd)
    {
        ::close(fd);
        fd = -1;
    }

    // Waits up to 16 ms for the worker and takes what it wrote.
    void pump()
    {
        pollfd fds[2] = {{pipes_.output, POLLIN, 0}, {pipes_.errors, POLLIN, 0}};
        if (::poll(fds, 2, 16) <= 0)
            return;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t got = ::read(pipes_.output, buffer, sizeof buffer);
            if (got > 0)
                unread_.append(buffer, got);
            else if (got == 0 || errno != EINTR)
                closeEnd(pipes_.output);
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
            readErrors();
    }

    // Takes the complete lines; true when the final line came.
    bool takeLines(Clock::time_point& silence)
    {
        for (qsizetype end; (end = unread_.indexOf('\n')) >= 0;) {
            QByteArray line = unread_.left(end);
            unread_.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.isEmpty()) {
                reason_ = QStringLiteral("worker protocol");
                return false;
            }
            static_cast<Progress&>(result_) = progressFromJson(object);
            silence = Clock::now();
            if (object.value(QLatin1String("done")).toBool()) {
                result_.path = object.value(QLatin1String("path")).toString();
                result_.error = object.value(QLatin1String("error")).toString();
                return true;
            }
            if (progress_)
                progress_(result_);
        }
        return false;
    }

    void loop()
    {
        auto silence = Clock::now();
        auto controlSent = Clock::now();
        std::optional<Clock::time_point> stopSeen;
        bool sentAny = false;
        bool lastStop = false, lastDiscard = false, lastPaused = false;
        bool wasPaused = false;
        while (reason_.isEmpty()) {
            const bool discard = control_.discard.load() != 0;
            const bool paused = control_.paused.load() != 0;
            const bool stop = control_.stop.load() != 0;
            if (recording_ && stop && !stopSeen)
                stopSeen = Clock::now();

            QJsonArray clicks, keys;
            if (options_) {
                if (options_->clickStream)
                    clicks = clickEntries(options_->clickStream->snapshot());
                if (options_->keyStream)
                    keys = keyEntries(options_->keyStream->snapshot());
            }
            if (!sentAny || stop != lastStop || discard != lastDiscard || paused != lastPaused || !clicks.isEmpty()
                || !keys.isEmpty() || msSince(controlSent) >= 250) {
                QJsonObject line{{QStringLiteral("stop"), stop}, {QStringLiteral("discard"), discard},
                    {QStringLiteral("paused"), paused}};
                if (!clicks.isEmpty())
                    line.insert(QStringLiteral("clicks"), clicks);
                if (!keys.isEmpty())
                    line.insert(QStringLiteral("keys"), keys);
                queue(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
                if (!reason_.isEmpty())
                    return;
                sentAny = true;
                lastStop = stop;
                lastDiscard = discard;
                lastPaused = paused;
                controlSent = Clock::now();
            }

            pump();
            if (static_cast<std::size_t>(unread_.size()) > pipeLimit) {
                reason_ = QStringLiteral("worker protocol");
                return;
            }
            if (takeLines(silence)) {
                worker_.wait(100);
                return;
            }
            if (!reason_.isEmpty())
                return;
            if (worker_.hasExited()) {
                pump(); // a final line may still wait in the pipe
                if (takeLines(silence)) {
                    worker_.wait(100);
                    return;
                }
                reason_ = QStringLiteral("worker exited (%1)").arg(worker_.exitCode().value_or(0));
                return;
            }
            const bool pausedNow = recording_ && control_.paused.load() && !control_.stop.load();
            if (pausedNow || wasPaused)
                silence = Clock::now();
            wasPaused = pausedNow;
            if ((stopSeen && msSince(*stopSeen) > program_.timeoutMs)
                || (!pausedNow && msSince(silence) > program_.timeoutMs)) {
                reason_ = QStringLiteral("timeout at %1").arg(result_.stage);
                return;
            }
        }
    }

    void fail()
    {
        end(3000);
        qWarning().noquote() << "Recording:" << reason_ << "encoder:" << result_.encoder << "frames:" << result_.frames;
        const QString temporary = request_.value(QLatin1String("temporary")).toString();
        if (!temporary.isEmpty()) {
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

    // Ends the worker and everything in its group if it still runs.
    void end(int waitMs)
    {
        if (!worker_.isOpen())
            return;
        if (!worker_.hasExited()) {
            worker_.terminate();
            worker_.wait(waitMs);
        }
        worker_.exitCode();
    }
};

} // namespace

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
    const int attempts = options.software ? 1 : 2;
    Result result;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const QString temporary = freshTemporary(options.path);
        request.insert(QStringLiteral("software"), options.software || attempt == 2);
        if (attempt == 2)
            request.insert(QStringLiteral("scale"), 1);
        request.insert(QStringLiteral("temporary"), temporary);
        result = supervise(program, request, &options, control, progress);
        const bool retry = attempt < attempts && !result.error.isEmpty() && result.elapsed < 1000
            && (result.path.isEmpty() || result.path == temporary) && !control.stop.load()
            && !QFileInfo::exists(options.path);
        if (!retry)
            break;
        qWarning().noquote() << "Recording: retrying with software encoding after" << result.error;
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
    return supervise(program, request, nullptr, control, progress);
}

} // namespace qx::capture::recording
