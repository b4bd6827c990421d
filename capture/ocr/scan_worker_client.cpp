#include "capture/ocr/scan_worker_client.h"

#include "capture/ocr/capture_ocr.h"
#include "capture/ocr/components.h"
#include "capture/ocr/scan_worker_protocol.h"
#include "qx/platform/spawn.h"

#include <QDebug>
#include <QJsonDocument>
#include <QStringDecoder>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

namespace qx::capture::ocr {

namespace {

using Clock = std::chrono::steady_clock;
constexpr qsizetype answerLimit = 64 * 1024 * 1024;

std::mutex programMutex;
std::optional<ScanWorkerProgram> programValue;

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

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

std::int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void logWorkerText(const QByteArray& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(text);
    for (const QString& line : decoded.split(u'\n', Qt::SkipEmptyParts))
        qInfo().noquote() << "Text scan worker:" << line;
}

// One worker run: started, fed, listened to, and ended whatever happens.
class Run {
public:
    Run(const ScanWorkerProgram& program, std::stop_token stop)
        : program_(program)
        , stop_(std::move(stop))
    {
    }

    ~Run()
    {
        if (worker_.isOpen()) {
            if (!worker_.hasExited())
                worker_.terminateGroup();
            worker_.wait(2000);
            worker_.exitCode();
        }
    }

    WorkerScan scan(const QImage& picture, double scale)
    {
        WorkerScan result;
        if (!start(picture, scale, result.read.error))
            return result;
        const auto began = Clock::now();
        auto heard = began;
        for (;;) {
            if (stop_.stop_requested()) {
                result.read.error = QStringLiteral("the text scan was stopped");
                return result;
            }
            pollfd fds[3] = {{output_.get(), POLLIN, 0}, {errors_.get(), POLLIN, 0}, {worker_.descriptor(), POLLIN, 0}};
            const int ready = ::poll(fds, 3, 50);
            if (ready < 0 && errno != EINTR) {
                result.read.error = QStringLiteral("the text scan worker's pipes failed");
                return result;
            }
            if (fds[1].revents)
                takeErrors();
            if (fds[0].revents) {
                const qsizetype before = unread_.size();
                takeOutput();
                if (unread_.size() != before)
                    heard = Clock::now();
                if (std::optional<WorkerScan> answer = takeAnswer(result.read.error))
                    return *answer;
                if (!result.read.error.isEmpty())
                    return result;
            }
            if (fds[2].revents && output_.get() < 0) {
                takeErrors();
                const auto code = worker_.exitCode();
                result.read.error
                    = QStringLiteral("the text scan worker ended without an answer (%1)").arg(code ? int(*code) : -1);
                return result;
            }
            if (msSince(heard) > program_.silenceMs || msSince(began) > program_.longestMs) {
                result.read.error = QStringLiteral("the text scan worker did not answer in time");
                return result;
            }
        }
    }

private:
    bool start(const QImage& picture, double scale, QString& error)
    {
        Descriptor memory(pictureMemory(picture));
        int in[2], out[2], err[2];
        if (memory.get() < 0 || ::pipe2(in, O_CLOEXEC) != 0) {
            error = QStringLiteral("the text scan worker's picture or pipes could not be made");
            return false;
        }
        Descriptor input(in[1]), childInput(in[0]);
        if (::pipe2(out, O_CLOEXEC) != 0) {
            error = QStringLiteral("the text scan worker's pipes could not be made");
            return false;
        }
        output_.reset(out[0]);
        Descriptor childOutput(out[1]);
        if (::pipe2(err, O_CLOEXEC) != 0) {
            error = QStringLiteral("the text scan worker's pipes could not be made");
            return false;
        }
        errors_.reset(err[0]);
        Descriptor childErrors(err[1]);

        platform::SpawnRequest spawn(program_.program.toStdString());
        for (const QString& argument : program_.arguments)
            spawn.arguments.push_back(argument.toStdString());
        spawn.descriptors = {
            {0, childInput.get()}, {1, childOutput.get()}, {2, childErrors.get()}, {pictureDescriptor, memory.get()}};
        spawn.environment = platform::environmentWith({{workerRoleVariable, textScanRole}});
        spawn.newProcessGroup = true;
        platform::ErrorCode code = 0;
        worker_ = platform::spawn(spawn, &code);
        if (!worker_.isOpen()) {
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
        const QByteArray line = QJsonDocument(requestToJson(request)).toJson(QJsonDocument::Compact) + '\n';
        // A few hundred bytes: the pipe takes them whole.
        if (::write(input.get(), line.constData(), std::size_t(line.size())) != line.size()) {
            error = QStringLiteral("the text scan worker took no request");
            return false;
        }
        return true;
    }

    void takeOutput()
    {
        char buffer[65536];
        const ssize_t got = ::read(output_.get(), buffer, sizeof buffer);
        if (got > 0)
            unread_.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            output_.reset();
    }

    void takeErrors()
    {
        char buffer[4096];
        const ssize_t got = ::read(errors_.get(), buffer, sizeof buffer);
        if (got > 0)
            logWorkerText(QByteArray(buffer, got));
        else if (got == 0 || errno != EINTR)
            errors_.reset();
    }

    // The final line once it came; `error` set for a line that is no answer.
    std::optional<WorkerScan> takeAnswer(QString& error)
    {
        if (unread_.size() > answerLimit) {
            error = QStringLiteral("the text scan worker's answer is too long");
            return std::nullopt;
        }
        for (qsizetype end; (end = unread_.indexOf('\n')) >= 0;) {
            const QJsonObject object = QJsonDocument::fromJson(unread_.left(end)).object();
            unread_.remove(0, end + 1);
            if (object.value(QLatin1String("alive")).toBool())
                continue;
            WorkerScan answer;
            std::optional<ScanRead> read = answerFromJson(object, &answer.loadingMs);
            if (!read) {
                error = QStringLiteral("the text scan worker's answer is not one");
                return std::nullopt;
            }
            answer.read = std::move(*read);
            return answer;
        }
        return std::nullopt;
    }

    const ScanWorkerProgram& program_;
    std::stop_token stop_;
    platform::Process worker_;
    Descriptor output_, errors_;
    QByteArray unread_;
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
