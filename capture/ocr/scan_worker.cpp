#include "capture/ocr/scan_worker.h"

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

// The first line on standard input; empty when none came whole in time.
QByteArray readRequestLine()
{
    QByteArray line;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (const qsizetype end = line.indexOf('\n'); end >= 0)
            return line.left(end);
        const qint64 left = requestWaitMs - waited.elapsed();
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (left <= 0 || std::size_t(line.size()) > requestLimit || ::poll(&p, 1, int(left)) <= 0)
            return {};
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0)
            return {};
        line.append(chunk, got);
    }
}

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

} // namespace

int runScanWorker()
{
    const std::optional<ScanRequest> request = requestFromJson(QJsonDocument::fromJson(readRequestLine()).object());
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
    setComponentsDir(request->components);
    {
        const AliveLines alive;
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
    }
    return 0;
}

} // namespace qx::capture::ocr
