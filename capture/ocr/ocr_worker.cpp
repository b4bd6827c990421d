/*
 * Runs text reads and redaction scans one at a time on a single background thread and posts their
 * results to the owner. The queue methods store a job under mutex_ and wake the thread; run takes
 * the most urgent job, loads the engine if the job needs one here, reads with the lock released,
 * then answers by a queued call. The engine is kept between jobs until the idle time passes, or
 * only until nothing waits when scans alone used it. A selection's scan can instead go to a worker
 * process while no engine is loaded.
 */
#include "capture/ocr/ocr_worker.h"

#include "capture/ocr/engine.h"
#include "capture/ocr/engine_threads.h"
#include "capture/ocr/ort_runtime.h"
#include "capture/ocr/read_front_ends.h"
#include "capture/ocr/reading_order.h"
#include "capture/ocr/recognition_pass.h"
#include "capture/ocr/retained_heap.h"
#include "capture/ocr/scan_read.h"
#include "capture/ocr/scan_worker_client.h"
#include "capture/ocr/table_cells.h"

#include "qx/platform/thread_priority.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMetaObject>

#include <variant>

namespace qx::capture {

namespace {

// One job's information line, and its warning when it failed.
void logJob(const char* what, qint64 total, qint64 loading, QSize size, double factor, qsizetype lines,
    const QString& suffix, const char* failure, const QString& error)
{
    qInfo().noquote() << QStringLiteral("Screen capture: %1 in %2 ms (loading %3 ms), %4x%5 at %6x, %7 lines")
                             .arg(QLatin1String(what))
                             .arg(total)
                             .arg(loading)
                             .arg(size.width())
                             .arg(size.height())
                             .arg(factor, 0, 'f', 2)
                             .arg(lines)
            + suffix;
    if (!error.isEmpty())
        qWarning().noquote() << failure << error;
}

} // namespace

// Holds one job of any kind outside the lock. Assigning {} puts an empty FullJob in its place,
// which lets go of the pictures the old job held.
struct OcrWorker::Job {
    std::variant<FullJob, QuickJob, RegionJob, PinJob> work;
};

// The thread starts inside the initializer list, so the members run uses must be declared before
// thread_, or it could touch them before they are constructed.
OcrWorker::OcrWorker(CaptureOcr* owner, std::chrono::milliseconds idleTime)
    : owner_(owner)
    , idleTime_(idleTime)
    , thread_([this](std::stop_token stop) { run(stop); })
{
}

OcrWorker::~OcrWorker()
{
    // The stop is seen at the next wait, so join lasts until the job in hand returns. Jobs still
    // queued are dropped without an answer.
    thread_.request_stop();
    wake_.notify_all();
    thread_.join();
}

void OcrWorker::queueFull(FullJob job)
{
    {
        std::lock_guard lock(mutex_);
        // There is one slot per kind: a newer job replaces one not yet taken, which then gets no
        // answer. A job already taken runs on and reports under its own ticket.
        full_ = std::move(job);
    }
    wake_.notify_all();
}

void OcrWorker::queueQuick(QuickJob job)
{
    {
        std::lock_guard lock(mutex_);
        quick_ = std::move(job);
    }
    wake_.notify_all();
}

void OcrWorker::queueRegion(RegionJob job)
{
    // Likely read in a worker: the resting selection's code scan may join it.
    if (ocr::scanWorkerProgram())
        job.joins = ocr::openJoinableScan(job.picture.cacheKey(), job.rect);
    {
        std::lock_guard lock(mutex_);
        region_ = std::move(job);
    }
    wake_.notify_all();
}

void OcrWorker::clearRegion()
{
    // Removes only a job still waiting; a scan already taken still reports its result. No wake is
    // needed, since the thread waits for work to appear, not to vanish.
    std::lock_guard lock(mutex_);
    region_.reset();
}

void OcrWorker::queuePin(PinJob job)
{
    {
        std::lock_guard lock(mutex_);
        // Pins queue up instead of replacing each other, so cancelled ones are cleared out here to
        // keep the queue from growing with scans nobody wants.
        std::erase_if(pins_, [](const PinJob& pin) { return pin.cancel && pin.cancel->load(); });
        pins_.push_back(std::move(job));
    }
    wake_.notify_all();
}

bool OcrWorker::pending() const
{
    // Reads the queues without locking: call it with mutex_ held, as the wait's predicate and the
    // end of run do.
    return full_ || quick_ || region_ || !pins_.empty();
}

void OcrWorker::run(std::stop_token stop)
{
    platform::setCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
    const QString folder = CaptureOcr::programFolder();
    const int threads = ocr::engineThreadCount();
    // Local to this thread, so the engine is used without a lock.
    std::unique_ptr<ocr::Engine> engine;
    // Loaded only for scans the person did not ask for (a selection's or a
    // pin's): it goes as soon as no job waits, and a read loads it again.
    bool scansOnly = false;
    // The engine goes with the resident pages of the runtime's code.
    const auto dropEngine = [&engine] {
        engine.reset();
        ocr::OrtRuntime::dropCode();
    };
    CaptureOcr* owner = owner_;

    for (;;) {
        std::unique_lock lock(mutex_);
        // Set anew each round, so the idle time counts from the end of the last job, not from its
        // arrival.
        const auto deadline = std::chrono::steady_clock::now() + idleTime_;
        const bool any = wake_.wait_until(lock, stop, deadline, [this] { return pending(); });
        if (stop.stop_requested())
            break;
        // The idle time passed with nothing queued. Later timeouts find no engine and just wait
        // again, so modelUnloaded is emitted once per unloading.
        if (!any) {
            lock.unlock();
            if (engine) {
                dropEngine();
                ocr::RetainedHeap::trim();
                QMetaObject::invokeMethod(
                    owner, [owner] { emit owner->modelUnloaded(); }, Qt::QueuedConnection);
            }
            continue;
        }
        Job job;
        // Full reads go first, then quick reads, then the selection, then the oldest pin. One job
        // is taken per round, so a pin waits as long as the others keep coming.
        if (full_) {
            job.work = std::move(*full_);
            // Moving out of an optional leaves it engaged; without the reset pending() would stay
            // true and the emptied job would run again.
            full_.reset();
        } else if (quick_) {
            job.work = std::move(*quick_);
            quick_.reset();
        } else if (region_) {
            job.work = std::move(*region_);
            region_.reset();
        } else {
            job.work = std::move(pins_.front());
            pins_.pop_front();
        }
        // Released for the whole read, so the queue methods never wait for recognition.
        lock.unlock();

        // Checked before the engine is loaded, so a cancelled pin does not cost a model load; the
        // owner still gets an empty answer.
        if (const PinJob* pin = std::get_if<PinJob>(&job.work); pin && pin->cancel && pin->cancel->load()) {
            const int id = pin->id;
            QMetaObject::invokeMethod(
                owner, [owner, id] { owner->pinScanFinished(id, {}, {}); }, Qt::QueuedConnection);
            continue;
        }

        // Starts once the job is taken: the logged total includes loading but not the time spent
        // in the queue.
        QElapsedTimer timer;
        timer.start();
        QString error;
        qint64 loading = 0;
        const bool scan = std::holds_alternative<RegionJob>(job.work) || std::holds_alternative<PinJob>(job.work);
        // A selection's scan goes to a worker process unless a read keeps the engine here.
        const std::optional<ocr::ScanWorkerProgram> scanWorker
            = !engine && std::holds_alternative<RegionJob>(job.work) ? ocr::scanWorkerProgram() : std::nullopt;
        // If loading fails, engine stays null: the branches below skip the engine's reading and
        // report the loading error, and the next job that needs an engine tries again.
        if (!engine && !scanWorker) {
            engine = ocr::loadEngine(folder, threads, &error);
            // Parsing the model files leaves free heap behind.
            ocr::RetainedHeap::trim();
            loading = timer.elapsed();
            scansOnly = scan;
        } else if (!scan) {
            // A requested read claims an engine that a scan loaded. If a pin loaded it and a full
            // read follows, it stays until the idle time passes; a later scan does not set the
            // flag back.
            scansOnly = false;
        }

        if (FullJob* full = std::get_if<FullJob>(&job.work)) {
            QStringList texts;
            ocr::Table table;
            QList<ocr::Line> records;
            ocr::Separators separators;
            if (engine
                && !ocr::readWithTables(
                    *engine, full->picture, full->factor, texts, table, error, &records, &separators)) {
                texts.clear();
                records.clear();
            }
            QString text = texts.join(u'\n');
            QList<ocr::PlacedLine> placed;
            if (!records.isEmpty()) {
                QStringList rows;
                int start = 0;
                // Spans are placed by offset in the whole text, so start moves past each row and
                // its newline. With rows "Name" and "Ada", the second starts at 4 + 1 = 5, and a
                // span at offset 1 in it is placed at 6. The rows must be joined with exactly one
                // character for this to hold.
                for (const ocr::RowText& row : ocr::lineToText(records, separators)) {
                    for (const auto& [offset, tag] : row.spans)
                        placed.append({start + offset, ocr::redactLine(records[tag], 1.0)});
                    rows.append(row.text);
                    start += int(row.text.size()) + 1;
                }
                text = rows.join(u'\n');
            }
            const QString suffix = table.rows.isEmpty()
                ? QString()
                : QStringLiteral(", a table of %1 rows, %2 columns, %3 merged cells")
                      .arg(table.rows.size())
                      .arg(table.rows.first().size())
                      .arg(table.spans.size());
            logJob("text read", timer.elapsed(), loading, full->picture.size(), full->factor, texts.size(), suffix,
                "Screen capture: text recognition failed:", error);
            const int ticket = full->ticket;
            // The lambda runs later on the owner's thread, when the job may already be cleared, so
            // it holds copies and no reference to the job.
            QMetaObject::invokeMethod(
                owner,
                [owner, ticket, text, table, error, placed] {
                    owner->readFinished(ticket, text, table, error, placed);
                },
                Qt::QueuedConnection);
        } else if (QuickJob* quick = std::get_if<QuickJob>(&job.work)) {
            QStringList texts;
            const int ticket = quick->ticket;
            if (quick->table) {
                ocr::Table table;
                if (engine && !ocr::readWithTables(*engine, quick->picture, quick->factor, texts, table, error)) {
                    texts.clear();
                    table = {};
                }
                CaptureOcr::TableResult result;
                result.text = texts.join(u'\n');
                result.error = error;
                // The table is filled in only after a read without error; the check for rows also
                // guards first(), from which the columns are counted.
                if (error.isEmpty() && !table.rows.isEmpty()) {
                    result.tableText = ocr::tableText(table);
                    result.tableHtml = ocr::tableHtml(table);
                    result.rows = int(table.rows.size());
                    result.columns = int(table.rows.first().size());
                }
                const QString suffix = result.rows >= 1
                    ? QStringLiteral(", a table of %1 rows, %2 columns").arg(result.rows).arg(result.columns)
                    : QString();
                logJob("quick table read", timer.elapsed(), loading, quick->picture.size(), quick->factor, texts.size(),
                    suffix, "Screen capture: quick table recognition failed:", error);
                QMetaObject::invokeMethod(
                    owner, [owner, ticket, result] { owner->tableReadFinished(ticket, result); }, Qt::QueuedConnection);
            } else {
                const QImage read = ocr::enlargedWithinCap(quick->picture, quick->factor);
                if (engine && !ocr::readTextLines(*engine, read, texts, error, ocr::ownSizeOf(read, quick->picture)))
                    texts.clear();
                logJob("quick text read", timer.elapsed(), loading, quick->picture.size(), quick->factor, texts.size(),
                    QString(), "Screen capture: quick text recognition failed:", error);
                const QString text = texts.join(u'\n');
                QMetaObject::invokeMethod(
                    owner, [owner, ticket, text, error] { owner->textReadFinished(ticket, text, error); },
                    Qt::QueuedConnection);
            }
        } else if (PinJob* pin = std::get_if<PinJob>(&job.work)) {
            const int id = pin->id;
            // Asked again because loading the engine may have taken a while, and the pin can be
            // cancelled meanwhile.
            if (pin->cancel && pin->cancel->load()) {
                QMetaObject::invokeMethod(
                    owner, [owner, id] { owner->pinScanFinished(id, {}, {}); }, Qt::QueuedConnection);
                continue;
            }
            const ocr::ScanRead read = ocr::readScan(engine.get(), pin->picture, pin->scale);
            // Without an engine the loading error is kept instead of being overwritten by the
            // scan's own.
            if (engine)
                error = read.error;
            const QList<RedactLine> found = read.lines;
            logJob("pin text scan read", timer.elapsed(), loading, pin->picture.size(), read.factor, found.size(),
                QString(), "Screen capture: pin text scan failed:", error);
            QMetaObject::invokeMethod(
                owner, [owner, id, found, error] { owner->pinScanFinished(id, found, error); }, Qt::QueuedConnection);
        } else if (RegionJob* region = std::get_if<RegionJob>(&job.work)) {
            // A selection of the whole picture shares its pixels instead of copying them.
            const QImage crop
                = region->rect == region->picture.rect() ? region->picture : region->picture.copy(region->rect);
            RedactScan scan;
            // The grayscale copy goes back to the owner with the lines; the reading itself uses
            // the crop in its own format.
            scan.picture = crop.convertToFormat(QImage::Format_Grayscale8);
            ocr::ScanRead read;
            if (scanWorker) {
                ocr::WorkerScan answer = ocr::scanInWorker(*scanWorker, crop, region->scale, stop, region->joins.get());
                read = std::move(answer.read);
                // The engine was loaded in the other process, so its loading time comes with the
                // answer.
                loading = answer.loadingMs;
                error = read.error;
            } else {
                region->joins.reset();
                read = ocr::readScan(engine.get(), crop, region->scale);
                if (engine)
                    error = read.error;
            }
            scan.lines = read.lines;
            scan.error = error;
            logJob("scan for redaction read", timer.elapsed(), loading, crop.size(), read.factor, scan.lines.size(),
                scanWorker ? QStringLiteral(", in a worker process") : QString(),
                "Screen capture: scan for redaction failed:", error);
            const int ticket = region->ticket;
            QMetaObject::invokeMethod(
                owner, [owner, ticket, scan] { owner->regionScanFinished(ticket, scan); }, Qt::QueuedConnection);
        }
        // What the job held and the read freed goes back while nothing waits;
        // the engine stays, unless only scans used it.
        job = {};
        lock.lock();
        // Looked up under the lock but acted on after it: a job queued in between is still found
        // by the next wait, at worst after a fresh engine load.
        const bool more = pending();
        lock.unlock();
        if (!more) {
            if (scansOnly && engine)
                dropEngine();
            ocr::RetainedHeap::trim();
        }
    }
    // Reached only through a stop request, so the engine is destroyed on the thread that used it,
    // before the destructor's join returns.
    engine.reset();
}

} // namespace qx::capture
