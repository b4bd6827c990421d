/*
 * Runs the worker's side of a recording or a GIF conversion, from one request line on standard
 * input to one final line on standard output. runWorker waits for the request, refuses numbers and
 * paths its fields cannot take, loads the media module and only then starts a reader thread for
 * the control lines. That thread shares the Control flags and the click and key streams with the
 * recording or conversion, and from then on the input buffer is the reader's alone. It is stopped
 * and joined when runWorker returns, after the final line is written.
 */
#include "capture/recording/worker_process.h"

#include "capture/contracts/exit_codes.h"
#include "capture/recording/gif_export.h"
#include "capture/recording/recording_engine.h"
#include "capture/workers/worker_output.h"
#include "qx/platform/media_backend.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <poll.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <thread>

namespace qx::capture::recording {

namespace {

constexpr std::size_t inputLimit = 65'536;

// Reads what waits on the input now, at most 4096 bytes; sets `ended` on
// end of input, a failure or overflow.
void readAvailable(InputBuffer& input)
{
    pollfd p{input.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready < 0) {
        input.ended = true;
        return;
    }
    if (ready == 0)
        return;
    char chunk[4096];
    const ssize_t got = ::read(input.fd, chunk, sizeof chunk);
    // A read of 0 is the end of the input. The limit counts bytes not yet taken as lines: 65,000
    // waiting and 600 new make 65,600, which is over 65,536, so the new chunk is dropped and the
    // input counts as ended.
    if (got <= 0 || input.bytes.size() + static_cast<std::size_t>(got) > inputLimit) {
        input.ended = true;
        return;
    }
    input.bytes.append(chunk, static_cast<std::size_t>(got));
}

QJsonObject parseObject(std::string_view text)
{
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    // fromRawData copies nothing, so the text must stay in place until the parse is done; readLine
    // erases the line from its buffer only after this returns.
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
    return document.isObject() ? document.object() : QJsonObject();
}

void applyControlLine(const QJsonObject& line, Control& control, const Options& options)
{
    // A key missing from a line counts as false, so each line has to carry the whole state of
    // pause and discard. Stop differs: it is only ever set here, and no later line takes it back.
    control.paused = line.value(QLatin1String("paused")).toBool(false) ? 1 : 0;
    control.discard = line.value(QLatin1String("discard")).toBool(false) ? 1 : 0;
    if (line.value(QLatin1String("stop")).toBool(false))
        control.stop = 1;
    if (options.clickStream) {
        // Clicks arrive relative to the region: with its corner at (100, 50), an entry that starts
        // 10, 20 is added at (110, 70). The order is x, y, time, secondary, as clickEntries writes
        // it.
        const QPoint origin = options.region.topLeft();
        for (const QJsonValue& entry : line.value(QLatin1String("clicks")).toArray()) {
            const QJsonArray click = entry.toArray();
            if (click.size() != 4)
                continue;
            options.clickStream->add(QPoint(click[0].toInt(), click[1].toInt()) + origin, click[3].toBool(),
                static_cast<std::int64_t>(click[2].toDouble()));
        }
    }
    if (options.keyStream) {
        for (const QJsonValue& entry : line.value(QLatin1String("keys")).toArray()) {
            const QJsonArray k = entry.toArray();
            if (k.size() != 9)
                continue;
            KeyEvent event;
            event.time = static_cast<std::int64_t>(k[0].toDouble());
            event.key = static_cast<std::uint16_t>(k[1].toInt());
            event.modifiers = static_cast<std::uint8_t>(k[2].toInt());
            event.down = k[3].toBool();
            event.repeat = k[4].toBool();
            event.shown = k[5].toBool();
            event.oemChar = static_cast<std::uint16_t>(k[6].toInt());
            event.text = {static_cast<char16_t>(k[7].toInt()), static_cast<char16_t>(k[8].toInt())};
            options.keyStream->add(event);
        }
    }
}

} // namespace

bool readLine(InputBuffer& input, QJsonObject& line)
{
    for (;;) {
        // Lines already in the buffer are handed out before the end is looked at, so complete
        // lines that came before the input closed still count. An unfinished tail without a
        // newline does not.
        const std::size_t end = input.bytes.find('\n');
        if (end != std::string::npos) {
            line = parseObject(std::string_view(input.bytes).substr(0, end));
            input.bytes.erase(0, end + 1);
            return true;
        }
        if (input.ended)
            return false;
        // No growth means that nothing waits or that the input has just ended; the caller tells
        // the two apart by the ended flag.
        const std::size_t before = input.bytes.size();
        readAvailable(input);
        if (input.bytes.size() == before)
            return false;
    }
}

// The run's last line: its progress, the file made (empty for none) and the error.
void writeLastLine(const Progress& progress, const QString& path, const QString& error)
{
    QJsonObject last = progressToJson(progress);
    last.insert(QStringLiteral("done"), true);
    last.insert(QStringLiteral("path"), path);
    last.insert(QStringLiteral("error"), error);
    writeJsonLine(last);
}

void controlReader(
    int intervalMs, InputBuffer& input, Control& control, const Options& options, bool recording, std::stop_token stop)
{
    while (!stop.stop_requested()) {
        QJsonObject line;
        while (readLine(input, line))
            applyControlLine(line, control, options);
        if (input.ended) {
            // Nobody waits for the result any more. A take is never lost
            // because its plug-in went: it is finished for the next start.
            if (recording)
                control.abandoned = 1;
            else
                control.discard = 1;
            // Stop goes last: code that sees it set also finds abandoned or discard set and can
            // tell how to finish.
            control.stop = 1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
}

int runWorker()
{
    using clock = std::chrono::steady_clock;
    const auto began = clock::now();
    // The worker has a screen to record when it runs in a GUI application;
    // without a display it converts GIFs only.
    const bool display = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    const auto noDisplay = [] {
        qCritical("Recording: no X display to record (DISPLAY is unset or does not answer); not started");
        return captureplugin::noDisplayExitCode;
    };
    InputBuffer input;
    QJsonObject request;
    while (!readLine(input, request)) {
        if (input.ended || clock::now() - began > std::chrono::milliseconds(5000))
            return display ? 2 : noDisplay();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const QString operation = request.value(QLatin1String("operation")).toString();
    const bool gif = operation == QLatin1String("gif");
    if (!gif && !display)
        return noDisplay();
    if (!gif && operation != QLatin1String("record"))
        return 2;

    // This has to come before optionsFromRequest, which narrows the numbers by casts. A refusal is
    // answered with a final line and exit code 0, so the supervisor passes on its error instead of
    // reporting a lost worker.
    if (const QString refused = refusedRequestKey(request); !refused.isEmpty()) {
        qWarning().noquote() << "Recording worker: request refused for" << refused;
        writeLastLine({}, {}, QCoreApplication::translate("Recording", "录屏请求无效（%1）。").arg(refused));
        return 0;
    }
    // Without its media module the worker can neither record nor convert.
    if (std::string problem; !platform::media::loadBackend(&problem)) {
        qCritical().noquote() << "Recording: the media module did not load:" << QString::fromStdString(problem);
        writeLastLine(
            {}, {}, QCoreApplication::translate("Recording", "录屏组件缺失或已损坏，无法录屏。请重新安装 Quillet。"));
        return 0;
    }
    Options options = optionsFromRequest(request);
    // applyControlLine ignores clicks and keys while their stream is null, so both are made before
    // the reader starts.
    options.clickStream = std::make_shared<ClickStream>(options.region);
    options.keyStream = std::make_shared<KeyStream>();
    Control control;
    const int interval = options.clickHighlights || options.keys != 0 ? 8 : 16;
    // Declared after everything it refers to, the jthread is destroyed first, which asks it to
    // stop and joins it before input, control and options go away.
    std::jthread reader([&](std::stop_token stop) { controlReader(interval, input, control, options, !gif, stop); });

    const auto progress = [](const Progress& p) { writeJsonLine(progressToJson(p)); };
    Result result;
    if (gif) {
        GifExport::Options gifOptions;
        gifOptions.path = options.path;
        gifOptions.fps = options.fps;
        gifOptions.longest = request.value(QLatin1String("longest")).toInt(0);
        gifOptions.scratch = request.value(QLatin1String("scratch")).toString();
        gifOptions.sourceScale = request.value(QLatin1String("sourceScale")).toInt(1);
        result = GifExport::write(request.value(QLatin1String("input")).toString(), gifOptions, control, progress);
    } else {
        // A missing, non-numeric or negative length records the screen; zero or more makes a
        // synthetic recording, so 0 is not the same as absent.
        const QJsonValue synthetic = request.value(QLatin1String("syntheticMs"));
        const int syntheticMs = synthetic.isDouble() ? synthetic.toInt() : -1;
        result = syntheticMs < 0 ? recordScreen(options, control, progress)
                                 : recordSynthetic(options, syntheticMs, control, progress);
    }
    writeLastLine(result, result.path, result.error);
    return 0;
}

int workerMain()
{
    // A plug-in that went away closes the worker's input, which ends the
    // run; writing to it after that fails instead of ending the worker
    // before its take is whole.
    ::signal(SIGPIPE, SIG_IGN);
    int code = 1;
    // The code is written on the other thread and read only after join, so the two never touch it
    // at once.
    std::thread worker([&code] { code = runWorker(); });
    worker.join();
    return code;
}

} // namespace qx::capture::recording
