#include "capture/ocr/scan_worker.h"

#include "capture/ocr/code_reader.h"
#include "capture/ocr/components.h"
#include "capture/ocr/engine.h"
#include "capture/ocr/engine_threads.h"
#include "capture/ocr/scan_worker_protocol.h"
#include "capture/workers/worker_output.h"
#include "qx/platform/spawn.h"
#include "qx/platform/thread_priority.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qx::capture::ocr {

namespace {

constexpr std::size_t requestLimit = 65536;
constexpr int requestWaitMs = 5000;
constexpr int codeRequestPollMs = 50;

// The lines of standard input, taken one at a time.
class InputLines {
public:
    // The next line, waiting up to `waitMs` for it to come whole; empty when
    // none came, the input ended or a line grew past the limit.
    std::optional<QByteArray> next(int waitMs)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (const qsizetype end = unread_.indexOf('\n'); end >= 0) {
                QByteArray line = unread_.left(end);
                unread_.remove(0, end + 1);
                return line;
            }
            const qint64 left = waitMs - waited.elapsed();
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (ended_ || left < 0 || std::size_t(unread_.size()) > requestLimit || ::poll(&p, 1, int(left)) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0) {
                ended_ = true;
                return std::nullopt;
            }
            unread_.append(chunk, got);
        }
    }

    // No line is to come: the input ended or a line grew past the limit.
    bool over() const { return ended_ || std::size_t(unread_.size()) > requestLimit; }

private:
    QByteArray unread_;
    bool ended_ = false;
};

// The picture's pixels, mapped read-only from the memfd the plug-in handed over.
class MappedPicture {
public:
    explicit MappedPicture(const ScanRequest& request)
    {
        struct stat about { };
        const std::size_t size = std::size_t(request.bytesPerLine) * std::size_t(request.size.height());
        if (::fstat(pictureDescriptor, &about) != 0 || !S_ISREG(about.st_mode) || std::size_t(about.st_size) != size)
            return;
        void* start = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, pictureDescriptor, 0);
        if (start == MAP_FAILED)
            return;
        start_ = start;
        size_ = size;
        picture_ = QImage(static_cast<const uchar*>(start), request.size.width(), request.size.height(),
            request.bytesPerLine, request.format);
    }
    ~MappedPicture()
    {
        picture_ = QImage();
        if (start_)
            ::munmap(start_, size_);
    }
    MappedPicture(const MappedPicture&) = delete;
    MappedPicture& operator=(const MappedPicture&) = delete;
    const QImage& picture() const { return picture_; }

private:
    void* start_ = nullptr;
    std::size_t size_ = 0;
    QImage picture_;
};

// Writes "alive" lines while the scan runs, so that the plug-in tells a slow
// scan from a hung worker.
class AliveLines {
public:
    AliveLines()
        : thread_([this](std::stop_token stop) {
            std::unique_lock lock(mutex_);
            while (!wake_.wait_for(lock, stop, std::chrono::milliseconds(aliveIntervalMs), [] { return false; })
                && !stop.stop_requested())
                writeJsonLine({{QStringLiteral("alive"), true}});
        })
    {
    }

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;
};

// The codes of one area of the picture, in the picture's pixels.
CodesAnswer codesAnswerFor(const QImage& picture, const QRect& area)
{
    QElapsedTimer timer;
    timer.start();
    CodesAnswer answer;
    answer.error = codeReaderProblem();
    if (!answer.error.isEmpty())
        return answer;
    answer.marks = readCodesIn(picture, area);
    qInfo("codes of %dx%d read in %lld ms: %lld found", area.width(), area.height(), qlonglong(timer.elapsed()),
        qlonglong(answer.marks.size()));
    return answer;
}

// Answers the code requests that come on standard input while a text scan
// runs, until `finish`; those already sent then are answered too.
class CodeRequests {
public:
    CodeRequests(InputLines& input, const QImage& picture)
        : thread_([&input, &picture](std::stop_token stop) {
            for (bool last = false; !last;) {
                last = stop.stop_requested();
                while (const std::optional<QByteArray> line = input.next(last ? 0 : codeRequestPollMs)) {
                    const std::optional<QRect> area
                        = codesRequestFromJson(QJsonDocument::fromJson(*line).object(), picture.size());
                    writeJsonLine(codesToJson(area ? codesAnswerFor(picture, *area)
                                                   : CodesAnswer{{}, QStringLiteral("no usable code request")}));
                }
                if (input.over())
                    return; // no request can come any more
            }
        })
    {
    }
    void finish()
    {
        thread_.request_stop();
        thread_.join();
    }

private:
    std::jthread thread_;
};

} // namespace

int runScanWorker()
{
    InputLines input;
    const std::optional<ScanRequest> request
        = requestFromJson(QJsonDocument::fromJson(input.next(requestWaitMs).value_or(QByteArray())).object());
    if (!request) {
        qWarning("Text scan worker: no usable request");
        return 2;
    }
    // Ends with the plug-in's thread that started it.
    if (!platform::endWithStarter(request->starter))
        return 2;
    platform::setCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
    const MappedPicture mapped(*request);
    if (mapped.picture().isNull()) {
        qWarning("Text scan worker: the picture was not handed over whole");
        return 2;
    }
    const AliveLines alive;
    if (request->codes)
        writeJsonLine(codesToJson(codesAnswerFor(mapped.picture(), *request->codes)));
    if (!request->text)
        return 0;
    setComponentsDir(request->components);
    {
        CodeRequests codes(input, mapped.picture());
        QElapsedTimer timer;
        timer.start();
        QString error;
        const std::unique_ptr<Engine> engine = loadEngine(request->folder, engineThreadCount(), &error);
        const qint64 loading = timer.elapsed();
        ScanRead read = readScan(engine.get(), mapped.picture(), request->scale);
        if (!engine)
            read.error = error;
        // Answered before the engine is taken down: the plug-in need not wait for that.
        writeJsonLine(answerToJson(read, loading));
        codes.finish();
    }
    return 0;
}

} // namespace qx::capture::ocr
