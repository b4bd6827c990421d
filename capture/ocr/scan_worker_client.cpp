#include "capture/ocr/scan_worker_client.h"

#include "capture/ocr/capture_ocr.h"
#include "capture/ocr/components.h"
#include "capture/ocr/scan_worker_protocol.h"
#include "capture/workers/worker_pipes.h"
#include "qx/platform/spawn.h"

#include <QJsonDocument>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

namespace qx::capture::ocr {

namespace {

constexpr qsizetype answerLimit = 64 * 1024 * 1024;

std::mutex programMutex;
std::optional<ScanWorkerProgram> programValue;

// A descriptor closed with its holder.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The picture's bytes in a sealed memfd; -1 when it cannot be made.
int pictureMemory(const QImage& picture)
{
    const int fd = ::memfd_create("quillet-text-scan", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    const char* bytes = reinterpret_cast<const char*>(picture.constBits());
    qsizetype left = picture.sizeInBytes();
    bool whole = ::ftruncate(fd, off_t(left)) == 0;
    for (off_t at = 0; whole && left > 0;) {
        const ssize_t wrote = ::pwrite(fd, bytes + at, std::size_t(left), at);
        if (wrote < 0 && errno == EINTR)
            continue;
        whole = wrote > 0;
        at += wrote;
        left -= wrote;
    }
    if (!whole || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One worker run: started, fed, listened to, and ended whatever happens.
class Run {
public:
    Run(const ScanWorkerProgram& program, std::stop_token stop)
        : program_(program)
        , stop_(std::move(stop))
        , worker_(QStringLiteral("Text scan worker"), QtInfoMsg, {program.silenceMs, answerLimit})
    {
    }

    WorkerScan scan(const QImage& picture, double scale)
    {
        WorkerScan result;
        if (stop_.stop_requested()) {
            result.read.error = QStringLiteral("the text scan was stopped");
            return result;
        }
        if (!start(picture, scale, result.read.error))
            return result;
        worker_.setDeadline(WorkerPipes::Clock::now() + std::chrono::milliseconds(program_.longestMs));
        for (QByteArray line;;) {
            switch (worker_.next(line, -1, stop_)) {
            case WorkerPipes::Heard::line:
                if (std::optional<WorkerScan> answer = takeAnswer(line, result.read.error))
                    return *answer;
                if (!result.read.error.isEmpty())
                    return result;
                continue;
            case WorkerPipes::Heard::stopped:
                result.read.error = QStringLiteral("the text scan was stopped");
                return result;
            case WorkerPipes::Heard::broken:
                result.read.error = QStringLiteral("the text scan worker's pipes failed");
                return result;
            case WorkerPipes::Heard::overflow:
                result.read.error = QStringLiteral("the text scan worker's answer is too long");
                return result;
            case WorkerPipes::Heard::ended: {
                const auto code = worker_.exitCode();
                result.read.error
                    = QStringLiteral("the text scan worker ended without an answer (%1)").arg(code ? int(*code) : -1);
                return result;
            }
            case WorkerPipes::Heard::silent:
            case WorkerPipes::Heard::late:
            case WorkerPipes::Heard::nothing:
                result.read.error = QStringLiteral("the text scan worker did not answer in time");
                return result;
            }
        }
    }

private:
    bool start(const QImage& picture, double scale, QString& error)
    {
        Descriptor memory(pictureMemory(picture));
        if (memory.get() < 0) {
            error = QStringLiteral("the text scan worker's picture or pipes could not be made");
            return false;
        }
        platform::SpawnRequest spawn
            = workerRequest(program_.program, program_.arguments, {{workerRoleVariable, textScanRole}});
        spawn.descriptors = {{pictureDescriptor, memory.get()}};
        platform::ErrorCode code = 0;
        switch (worker_.start(spawn, &code)) {
        case WorkerPipes::Start::started:
            break;
        case WorkerPipes::Start::noPipes:
            error = QStringLiteral("the text scan worker's pipes could not be made");
            return false;
        case WorkerPipes::Start::noProcess:
            error = QStringLiteral("the text scan worker %1 did not start (error %2)").arg(program_.program).arg(code);
            return false;
        }
        ScanRequest request;
        request.size = picture.size();
        request.bytesPerLine = picture.bytesPerLine();
        request.format = picture.format();
        request.scale = scale;
        request.folder = CaptureOcr::programFolder();
        request.components = componentsDir();
        request.starter = platform::currentProcessId();
        // A few hundred bytes: the pipe takes them whole.
        if (!worker_.send(QJsonDocument(requestToJson(request)).toJson(QJsonDocument::Compact) + '\n')) {
            error = QStringLiteral("the text scan worker took no request");
            return false;
        }
        return true;
    }

    // The answer once its line came; `error` set for a line that is no answer.
    static std::optional<WorkerScan> takeAnswer(const QByteArray& line, QString& error)
    {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QLatin1String("alive")).toBool())
            return std::nullopt;
        WorkerScan answer;
        std::optional<ScanRead> read = answerFromJson(object, &answer.loadingMs);
        if (!read) {
            error = QStringLiteral("the text scan worker's answer is not one");
            return std::nullopt;
        }
        answer.read = std::move(*read);
        return answer;
    }

    const ScanWorkerProgram& program_;
    std::stop_token stop_;
    WorkerPipes worker_;
};

} // namespace

void setScanWorkerProgram(std::optional<ScanWorkerProgram> program)
{
    std::lock_guard lock(programMutex);
    programValue = std::move(program);
}

std::optional<ScanWorkerProgram> scanWorkerProgram()
{
    std::lock_guard lock(programMutex);
    return programValue;
}

WorkerScan scanInWorker(const ScanWorkerProgram& program, const QImage& picture, double scale, std::stop_token stop)
{
    Run run(program, std::move(stop));
    WorkerScan scan = run.scan(picture, scale);
    return scan;
}

} // namespace qx::capture::ocr
