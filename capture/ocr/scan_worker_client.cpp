/*
 * Runs text and code scans in a separate worker process, passing the pixels in a sealed memfd and
 * the rest as JSON lines over pipes. Run starts one worker, sends its request and turns what it
 * hears into a result or an error text. While a text scan runs, its JoinableScan lets a code scan
 * of the same picture ride along: codesInWorker registers a CodeJoin and sleeps, and the text
 * scan's loop sends the request and settles the outcome. A join settled as undelivered makes the
 * caller start a worker of its own. The joins are shared between threads under joinsMutex.
 */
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
#include <condition_variable>
#include <mutex>
#include <vector>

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
    // A copy would close the same descriptor a second time, perhaps after its number had been
    // given to another file.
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
    // pwrite may take fewer bytes than asked: if 4096 of 10000 are written, the next turn starts
    // at 4096 with 5904 left. An interrupted call is repeated; a write of 0 bytes counts as a
    // failure.
    for (off_t at = 0; whole && left > 0;) {
        const ssize_t wrote = ::pwrite(fd, bytes + at, std::size_t(left), at);
        if (wrote < 0 && errno == EINTR)
            continue;
        whole = wrote > 0;
        at += wrote;
        left -= wrote;
    }
    // Sealed only after the last write, since F_SEAL_WRITE refuses later ones. From here on
    // neither the size nor the bytes can change, and F_SEAL_SEAL keeps the set of seals fixed.
    if (!whole || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A code request that joined a text scan's worker, and its outcome.
struct CodeJoin {
    QRect area; // in the text scan's picture
    bool sent = false;
    // Also carries an error, which the waiting caller gets as its result. Only `undelivered` makes
    // it start a run of its own.
    std::optional<CodesAnswer> answer;
    bool undelivered = false; // the worker never took it: the codes are read elsewhere
    bool settled() const { return answer || undelivered; }
};

// The joinable scans, their joins and their outcomes, under one mutex.
std::mutex joinsMutex;
// Shared by all joins, so each waiter checks its own join when woken. The _any variant is needed
// for a wait that a stop token can end.
std::condition_variable_any joinSettled;
// Not owned: the constructor adds and the destructor removes each entry, and codesInWorker uses
// the pointers only while it holds joinsMutex.
std::vector<JoinableScan*> joinableScans;

} // namespace

// A text scan's offer to read codes of the same picture as well. It takes at most one join in its
// life, which goes from unsent to sent to settled, or straight to settled when it is never sent.
class JoinableScan {
public:
    JoinableScan(qint64 pictureKey, const QRect& area)
        : pictureKey_(pictureKey)
        , area_(area)
    {
        std::lock_guard lock(joinsMutex);
        joinableScans.push_back(this);
    }
    ~JoinableScan()
    {
        // Settles a join still open, so that its caller does not sleep on after the scan is gone.
        // Both calls lock joinsMutex themselves, so it must not be held yet.
        close();
        giveUp();
        std::lock_guard lock(joinsMutex);
        std::erase(joinableScans, this);
    }
    JoinableScan(const JoinableScan&) = delete;
    JoinableScan& operator=(const JoinableScan&) = delete;

    // Joins a request for `area` of the picture with `pictureKey`; none when
    // this scan does not read it or is closed or already joined.
    std::shared_ptr<CodeJoin> join(qint64 pictureKey, const QRect& area)
    {
        // Takes no lock itself: the caller must hold joinsMutex. The area has to lie wholly inside
        // the scanned one.
        if (closed_ || join_ || pictureKey != pictureKey_ || !area_.contains(area))
            return nullptr;
        join_ = std::make_shared<CodeJoin>();
        // The worker knows only the cut-out picture: with a scan area starting at (100, 50), a
        // request at (300, 200) becomes (200, 150).
        join_->area = area.translated(-area_.topLeft());
        return join_;
    }
    QPoint origin() const { return area_.topLeft(); }

    // The request to send, once: none without one or once sent.
    std::optional<QRect> takeRequest()
    {
        std::lock_guard lock(joinsMutex);
        if (!join_ || join_->sent || join_->settled())
            return std::nullopt;
        // Marked before the request is written, so it goes out once at most; sendJoined settles
        // the join with an error if the write fails.
        join_->sent = true;
        return join_->area;
    }
    // A request was sent and waits for its answer.
    bool awaited()
    {
        std::lock_guard lock(joinsMutex);
        return join_ && join_->sent && !join_->settled();
    }
    void answer(CodesAnswer answer)
    {
        settle([&](CodeJoin& join) { join.answer = std::move(answer); });
    }
    // No more joins; one never sent is read elsewhere.
    void close()
    {
        {
            // The inner scope frees the mutex before settle locks it again. A request already sent
            // stays open here, as its answer may still come.
            std::lock_guard lock(joinsMutex);
            closed_ = true;
            if (!join_ || join_->sent)
                return;
        }
        settle([](CodeJoin& join) { join.undelivered = true; });
    }
    // A sent request the worker ended without is read elsewhere too.
    void giveUp()
    {
        settle([](CodeJoin& join) { join.undelivered = true; });
    }

private:
    // The first outcome stands and later ones are dropped, which is why giveUp may follow an
    // answer without harm. Call it without joinsMutex held.
    template <typename Outcome> void settle(Outcome outcome)
    {
        {
            std::lock_guard lock(joinsMutex);
            if (!join_ || join_->settled())
                return;
            outcome(*join_);
        }
        joinSettled.notify_all();
    }

    const qint64 pictureKey_;
    const QRect area_;
    bool closed_ = false; // under joinsMutex
    std::shared_ptr<CodeJoin> join_; // under joinsMutex
};

namespace {

// Bounds each wait for output in a joinable scan, so a join made meanwhile on another thread is
// noticed soon.
constexpr int joinPollMs = 20;

// One worker run: started, fed, listened to, and ended whatever happens.
class Run {
public:
    Run(const ScanWorkerProgram& program, std::stop_token stop, QString what)
        : program_(program)
        , stop_(std::move(stop))
        , what_(std::move(what))
        , worker_(QStringLiteral("Scan worker"), QtInfoMsg, {program.silenceMs, answerLimit})
    {
    }

    WorkerScan scan(const QImage& picture, double scale, JoinableScan* joins)
    {
        WorkerScan result;
        ScanRequest request = requestFor(picture);
        request.scale = scale;
        if (!start(picture, request, result.read.error)) {
            // Nothing was sent yet, so a waiting join becomes undelivered and its caller tries a
            // worker of its own.
            fail(joins, result.read.error);
            return result;
        }
        for (QByteArray line;;) {
            if (joins)
                sendJoined(*joins);
            const WorkerPipes::Heard heard = worker_.next(line, joins ? joinPollMs : -1, stop_);
            if (heard == WorkerPipes::Heard::nothing && joins)
                continue;
            if (heard != WorkerPipes::Heard::line) {
                result.read.error = failure(heard);
                break;
            }
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value(QLatin1String("alive")).toBool())
                continue;
            // A codes line counts only while a sent request is waiting; otherwise the line has to
            // pass as the text answer below.
            if (std::optional<CodesAnswer> codes = codesFromJson(object); codes && joins && joins->awaited()) {
                joins->answer(std::move(*codes));
                continue;
            }
            std::optional<ScanRead> read = answerFromJson(object, &result.loadingMs);
            if (!read) {
                result.read.error = QStringLiteral("the %1 worker's answer is not one").arg(what_);
                break;
            }
            // The text result is complete here, and what happens to the joined request cannot
            // change it. The return still waits until that request is settled.
            result.read = std::move(*read);
            if (joins)
                finishJoined(*joins);
            return result;
        }
        fail(joins, result.read.error);
        return result;
    }

    // The codes of all of `picture`, placed at `origin`.
    WorkerCodes codes(const QImage& picture, QPoint origin)
    {
        WorkerCodes result;
        ScanRequest request = requestFor(picture);
        // Without text the worker answers the codes and exits before it loads the engine.
        request.text = false;
        request.codes = picture.rect();
        if (!start(picture, request, result.error))
            return result;
        for (QByteArray line;;) {
            const WorkerPipes::Heard heard = worker_.next(line, -1, stop_);
            if (heard != WorkerPipes::Heard::line) {
                result.error = failure(heard);
                return result;
            }
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value(QLatin1String("alive")).toBool())
                continue;
            std::optional<CodesAnswer> answer = codesFromJson(object);
            if (!answer) {
                result.error = QStringLiteral("the %1 worker's answer is not one").arg(what_);
                return result;
            }
            result.marks = std::move(answer->marks);
            result.error = std::move(answer->error);
            // The worker saw only the cut-out, so its marks count from the cut-out's corner: with
            // origin (300, 200), a mark at (10, 5) moves to (310, 205).
            for (CodeMark& mark : result.marks)
                mark.rect.translate(origin);
            return result;
        }
    }

private:
    ScanRequest requestFor(const QImage& picture) const
    {
        ScanRequest request;
        request.size = picture.size();
        // Rows may be padded, so the width alone does not give the layout: 101 pixels of RGB888
        // fill 303 bytes in a 304-byte row. The worker refuses a memfd whose size is not this
        // value times the height.
        request.bytesPerLine = picture.bytesPerLine();
        request.format = picture.format();
        request.folder = CaptureOcr::programFolder();
        request.components = componentsDir();
        request.starter = platform::currentProcessId();
        return request;
    }

    bool start(const QImage& picture, const ScanRequest& request, QString& error)
    {
        if (stop_.stop_requested()) {
            error = QStringLiteral("the %1 was stopped").arg(what_);
            return false;
        }
        // Held until start returns, which covers the spawn; the worker then reads the picture
        // through its own descriptor, numbered pictureDescriptor.
        Descriptor memory(pictureMemory(picture));
        if (memory.get() < 0) {
            error = QStringLiteral("the %1 worker's picture or pipes could not be made").arg(what_);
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
            error = QStringLiteral("the %1 worker's pipes could not be made").arg(what_);
            return false;
        case WorkerPipes::Start::noProcess:
            error = QStringLiteral("the %1 worker %2 did not start (error %3)").arg(what_, program_.program).arg(code);
            return false;
        }
        // A few hundred bytes: the pipe takes them whole.
        if (!worker_.send(QJsonDocument(requestToJson(request)).toJson(QJsonDocument::Compact) + '\n')) {
            error = QStringLiteral("the %1 worker took no request").arg(what_);
            return false;
        }
        // Set once for the whole run, so alive lines do not push it back.
        worker_.setDeadline(WorkerPipes::Clock::now() + std::chrono::milliseconds(program_.longestMs));
        return true;
    }

    QString failure(WorkerPipes::Heard heard)
    {
        switch (heard) {
        case WorkerPipes::Heard::stopped:
            return QStringLiteral("the %1 was stopped").arg(what_);
        case WorkerPipes::Heard::broken:
            return QStringLiteral("the %1 worker's pipes failed").arg(what_);
        case WorkerPipes::Heard::overflow:
            return QStringLiteral("the %1 worker's answer is too long").arg(what_);
        case WorkerPipes::Heard::ended: {
            const auto code = worker_.exitCode();
            return QStringLiteral("the %1 worker ended without an answer (%2)").arg(what_).arg(code ? int(*code) : -1);
        }
        // Listed without a default, so that a compiler can warn when a new outcome is added.
        case WorkerPipes::Heard::line:
        case WorkerPipes::Heard::silent:
        case WorkerPipes::Heard::late:
        case WorkerPipes::Heard::nothing:
            break;
        }
        return QStringLiteral("the %1 worker did not answer in time").arg(what_);
    }

    void sendJoined(JoinableScan& joins)
    {
        const std::optional<QRect> area = joins.takeRequest();
        // A failed send settles the join with an error, not as undelivered, so the caller gets the
        // message and starts no second worker.
        if (area && !worker_.send(QJsonDocument(codesRequestToJson(*area)).toJson(QJsonDocument::Compact) + '\n'))
            joins.answer({{}, QStringLiteral("the %1 worker took no code request").arg(what_)});
    }

    // After the final line: a code request the worker took is answered before
    // it ends; one it ended without is read elsewhere.
    void finishJoined(JoinableScan& joins)
    {
        // Closed first, so that no new join can slip in while the last answer is awaited.
        joins.close();
        for (QByteArray line; joins.awaited();) {
            const WorkerPipes::Heard heard = worker_.next(line, -1, stop_);
            // An end without an answer is left to giveUp, which sends the caller to its own
            // worker; the other failures below become the caller's error.
            if (heard == WorkerPipes::Heard::ended)
                break;
            if (heard != WorkerPipes::Heard::line) {
                joins.answer({{}, failure(heard)});
                break;
            }
            if (std::optional<CodesAnswer> codes = codesFromJson(QJsonDocument::fromJson(line).object()))
                joins.answer(std::move(*codes));
        }
        joins.giveUp();
    }

    // The run failed: so did a code request it took.
    void fail(JoinableScan* joins, const QString& error)
    {
        if (!joins)
            return;
        // A sent request shares the run's error. An unsent one is released by close as
        // undelivered, and for a sent one close only bars new joins.
        if (joins->awaited())
            joins->answer({{}, error});
        joins->close();
    }

    // Held by reference: the program must outlive the run, as it does in both callers, where the
    // run is a local.
    const ScanWorkerProgram& program_;
    std::stop_token stop_;
    const QString what_;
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
    // Handed out as a copy, so a caller's scan keeps its program even if another thread sets a new
    // one meanwhile.
    std::lock_guard lock(programMutex);
    return programValue;
}

std::shared_ptr<JoinableScan> openJoinableScan(qint64 pictureKey, const QRect& area)
{
    return std::make_shared<JoinableScan>(pictureKey, area);
}

WorkerScan scanInWorker(
    const ScanWorkerProgram& program, const QImage& picture, double scale, std::stop_token stop, JoinableScan* joins)
{
    Run run(program, std::move(stop), QStringLiteral("text scan"));
    return run.scan(picture, scale, joins);
}

WorkerCodes codesInWorker(
    const ScanWorkerProgram& program, const QImage& picture, const QRect& area, std::stop_token stop)
{
    std::shared_ptr<CodeJoin> join;
    QPoint origin;
    {
        std::unique_lock lock(joinsMutex);
        for (JoinableScan* scan : joinableScans) {
            // QImage copies that still share their pixels have the same cacheKey, and changing one
            // gives it a new key, so a match means the same pixels.
            if ((join = scan->join(picture.cacheKey(), area))) {
                origin = scan->origin();
                break;
            }
        }
        // The wait frees joinsMutex while it sleeps, so the text scan can settle the join. If
        // stopped, this caller leaves, and the shared CodeJoin stays valid for a late outcome.
        if (join && !joinSettled.wait(lock, stop, [&] { return join->settled(); }))
            return {{}, QStringLiteral("the code scan was stopped"), true};
        if (join && join->answer) {
            // Moving the answer out is fine, as a join has a single caller.
            WorkerCodes codes{std::move(join->answer->marks), std::move(join->answer->error), true};
            for (CodeMark& mark : codes.marks)
                mark.rect.translate(origin);
            return codes;
        }
    }
    // Reached without a join or with an undelivered one, and outside the lock, so this run does
    // not hold up other scans' joins.
    Run run(program, std::move(stop), QStringLiteral("code scan"));
    return run.codes(picture.copy(area), area.topLeft());
}

} // namespace qx::capture::ocr
