/*
 * Waits for a selection to rest, then reads its codes away from the GUI thread. setPicture
 * restarts a timer, whose timeout runs scan; scan hands copies of its input to a detached thread,
 * which posts the marks back to publish. A changed selection goes through forget, which raises the
 * generation, so a result that arrives late no longer matches and is dropped.
 */
#include "capture/ocr/code_marks.h"

#include "capture/ocr/scan_worker_client.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>

#include <mutex>
#include <thread>

namespace qx::capture {

namespace {

constexpr int restMs = 300;
constexpr int mostMarks = 5;
constexpr int leastSide = 40;

// A failure is said once, not at each rest of the selection (a missing code
// reader fails every scan the same way).
void warnOnce(const QString& error)
{
    static std::mutex mutex;
    static QString said;
    const std::lock_guard lock(mutex);
    if (error == said)
        return;
    said = error;
    qWarning().noquote() << "Screen capture: the code scan failed:" << error;
}

} // namespace

CodeMarks::CodeMarks(QObject* parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(restMs);
    connect(&timer_, &QTimer::timeout, this, &CodeMarks::scan);
}

CodeMarks::~CodeMarks()
{
    // A detached thread may outlive this object; it holds a QPointer, not a plain pointer, so only
    // the stop request is needed here.
    stop_.request_stop();
}

void CodeMarks::forget()
{
    timer_.stop();
    stop_.request_stop();
    // A stop source stays stopped once asked, so the next scan needs a fresh one; tokens of
    // earlier scans keep the old state.
    stop_ = std::stop_source();
    ++generation_;
    picture_ = QImage();
    rect_ = QRect();
    if (!marks_.isEmpty()) {
        marks_.clear();
        emit changed();
    }
}

void CodeMarks::setPicture(const QImage& picture, const QRect& rect)
{
    // An unchanged picture and rectangle keep the marks and any running timer or scan.
    if (rect == rect_ && picture.cacheKey() == picture_.cacheKey())
        return;
    forget();
    picture_ = picture;
    rect_ = rect;
    if (!picture_.isNull() && rect_.width() >= leastSide && rect_.height() >= leastSide)
        timer_.start();
}

void CodeMarks::clear()
{
    forget();
}

void CodeMarks::scan()
{
    const QRect area = rect_.intersected(picture_.rect());
    if (area.isEmpty())
        return;
    const int generation = generation_;
    QPointer<CodeMarks> self(this);
    std::thread([picture = picture_, area, generation, self, worker = ocr::scanWorkerProgram(),
                    stop = stop_.get_token()] {
        QElapsedTimer timer;
        timer.start();
        QList<CodeMark> found;
        QString where = QStringLiteral("in this process");
        if (worker) {
            ocr::WorkerCodes codes = ocr::codesInWorker(*worker, picture, area, stop);
            // Checked before the error, so a scan cut short by a newer selection is not reported
            // as a failure.
            if (stop.stop_requested())
                return;
            if (!codes.error.isEmpty()) {
                warnOnce(codes.error);
                return;
            }
            found = std::move(codes.marks);
            where = codes.joined ? QStringLiteral("in the text scan's worker process")
                                 : QStringLiteral("in a worker process of its own");
        } else {
            found = readCodesIn(picture, area);
        }
        qInfo().noquote() << QStringLiteral("Screen capture: code scan read in %1 ms, %2x%3, %4 codes, %5")
                                 .arg(timer.elapsed())
                                 .arg(area.width())
                                 .arg(area.height())
                                 .arg(found.size())
                                 .arg(where);
        found = found.mid(0, mostMarks);
        // Posted to the application object, so self is tested on the GUI thread, where the object
        // lives and cannot vanish between test and call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, found] {
                if (self)
                    self->publish(generation, found);
            },
            Qt::QueuedConnection);
    }).detach();
}

void CodeMarks::publish(int generation, const QList<CodeMark>& found)
{
    if (generation != generation_ || found == marks_)
        return;
    marks_ = found;
    emit changed();
}

} // namespace qx::capture
