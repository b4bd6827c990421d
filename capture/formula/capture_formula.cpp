/*
 * Reads formulas from pictures on a worker thread and hands the LaTeX on as converted text or a
 * rendered picture. A picture is queued as a job when the model files are present, and is
 * otherwise parked until a status reply or retryAfterInstall finds them. Jobs cross to the worker
 * under the mutex, and results return as queued calls carrying the round they belong to. The
 * model's state comes from replies of the model tool, polled while a download runs.
 */
#include "capture/formula/capture_formula.h"

#include "capture/formula/formula_reader.h"
#include "capture/formula/formula_renderer.h"
#include "capture/formula/latex_parser.h"
#include "capture/formula/mathml_writer.h"
#include "capture/formula/normalizer.h"
#include "capture/formula/typst_writer.h"
#include "capture/ocr/components.h"
#include "capture/settings/native_pickers.h"
#include "capture/settings/whole_file.h"
#include "qx/platform/thread_priority.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QQuickWindow>

namespace qx::capture {

namespace {

// The names setFormat accepts. One added here without a branch in converted() would come out as
// plain LaTeX.
const QStringList formats{
    QStringLiteral("latex"), QStringLiteral("markdown"), QStringLiteral("word"), QStringLiteral("typst")};

QByteArray pngBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // A null picture or failed encoding gives an empty array, never a partial one; exportPicture
    // takes that as a failed save.
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return {};
    return bytes;
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    return writeWholeFile(path, bytes) == platform::error::success;
}

} // namespace

CaptureFormula::CaptureFormula(QString appDir, QObject* parent)
    : QObject(parent)
    , savePicker([](QWindow* owner, const QString& title, const QString& name, const QString& filter,
                     const QString& extension) { return shell::pickSaveFile(owner, title, name, filter, extension); })
    , appDir_(std::move(appDir))
{
    // Started in the body, when the members are all initialised, because work() uses the mutex,
    // the condition and the folder from its own thread.
    worker_ = std::jthread([this](std::stop_token stop) { work(stop); });
    pollTimer_.setInterval(400);
    connect(&pollTimer_, &QTimer::timeout, this, [this] { askModel(QStringLiteral("status")); });
}

CaptureFormula::~CaptureFormula()
{
    // The worker uses this object's members, so it is joined before they are destroyed. The flag
    // asks a reading in progress to give up, which shortens the wait.
    worker_.request_stop();
    cancelFlag_ = true;
    wake_.notify_all();
    worker_.join();
}

void CaptureFormula::setFormat(const QString& format)
{
    if (format == format_ || !formats.contains(format))
        return;
    format_ = format;
    emit formatChanged();
}

bool CaptureFormula::modelAvailable() const
{
    return !ocr::formulaComponentDir().isEmpty() && !ocr::recognitionFilesDir(appDir_).isEmpty();
}

void CaptureFormula::setIdleRelease(std::chrono::milliseconds idle)
{
    std::lock_guard lock(mutex_);
    idleRelease_ = idle;
    wake_.notify_all();
}

void CaptureFormula::read(const QImage& picture)
{
    // A result still on its way from an earlier picture no longer matches: if round 4 finishes
    // while this is 5, finishReading drops it.
    ++round_;
    picture_ = picture;
    waitingPicture_ = QImage();
    latex_.clear();
    message_.clear();
    unsure_ = false;
    if (picture.isNull()) {
        busy_ = false;
        message_ = tr("没有图片可以识别。");
        emit changed();
        return;
    }
    if (modelAvailable()) {
        startReading(picture);
        return;
    }
    busy_ = false;
    waitingPicture_ = picture;
    // The files have gone since the last reply, so the state is corrected at once rather than when
    // the status answer arrives.
    if (model_ == u"ready") {
        model_ = QStringLiteral("missing");
        emit modelChanged();
    }
    askModel(QStringLiteral("status"));
    emit changed();
}

void CaptureFormula::startReading(const QImage& picture)
{
    if (model_ != u"ready") {
        model_ = QStringLiteral("ready");
        pollTimer_.stop();
        emit modelChanged();
    }
    busy_ = true;
    emit changed();
    {
        std::lock_guard lock(mutex_);
        // Asks the reading in progress to stop, as its result is outdated. The slot holds a single
        // job, so a newer picture replaces one the worker has not taken yet.
        cancelFlag_ = true;
        job_ = Job{round_, picture};
    }
    wake_.notify_all();
}

void CaptureFormula::clear()
{
    ++round_;
    // Taken before the picture is reset, so that clearing an already empty reader sends no signal.
    const bool shown = busy_ || !picture_.isNull();
    picture_ = QImage();
    waitingPicture_ = QImage();
    pollTimer_.stop();
    {
        std::lock_guard lock(mutex_);
        job_.reset();
        cancelFlag_ = true;
    }
    if (shown) {
        busy_ = false;
        emit changed();
    }
}

void CaptureFormula::retryAfterInstall()
{
    if (waitingPicture_.isNull() || !modelAvailable())
        return;
    // The exchange empties the parked picture, so a later status reply cannot start it again.
    startReading(std::exchange(waitingPicture_, QImage()));
}

void CaptureFormula::finishReading(int round, const QString& latex, bool unsure, const QString& error)
{
    if (round != round_)
        return;
    busy_ = false;
    latex_ = latex;
    unsure_ = unsure;
    // An error text wins over the "no formula found" message, which is for a reading that ran but
    // returned no LaTeX.
    message_ = !error.isEmpty() ? error : latex.isEmpty() ? tr("图中没有找到公式。") : QString();
    emit changed();
}

void CaptureFormula::work(std::stop_token stop)
{
    platform::setCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
    formula::FormulaReader reader(appDir_, formula::FormulaReader::defaultThreadCount());
    std::unique_lock lock(mutex_);
    while (true) {
        // Gives up the mutex while waiting and returns false on a timeout without a job, so the
        // stop request has to be tested first.
        const bool woken = wake_.wait_for(lock, stop, idleRelease_, [this] { return job_.has_value(); });
        if (stop.stop_requested())
            break;
        if (!woken) {
            // Idle for the whole period: the model is unloaded, and the signal is sent once rather
            // than after each further timeout.
            if (reader.isLoaded()) {
                reader.release();
                QMetaObject::invokeMethod(this, &CaptureFormula::modelUnloaded, Qt::QueuedConnection);
            }
            continue;
        }
        Job job = std::move(*job_);
        job_.reset();
        // Reset under the same lock that takes the job, so the request that cancelled the previous
        // reading does not cancel this one.
        cancelFlag_ = false;
        // Reading runs unlocked; otherwise read() and clear() would block the calling thread until
        // it ended.
        lock.unlock();
        const formula::Reading reading = reader.read(job.picture, cancelFlag_);
        // A cancelled reading reports nothing, because whoever cancelled it has already set the
        // state. Others are queued so that finishReading runs on this object's thread.
        if (!reading.cancelled)
            QMetaObject::invokeMethod(
                this,
                [this, round = job.round, reading] {
                    finishReading(round, reading.latex, reading.unsure, reading.error);
                },
                Qt::QueuedConnection);
        lock.lock();
    }
    lock.unlock();
    reader.release();
}

void CaptureFormula::askModel(const QString& action)
{
    if (!modelTool) {
        // With no tool set, the answer is the one for an unknown tool, which modelReply turns into
        // the "update" state.
        modelReply({}, QStringLiteral("Unknown tool"));
        return;
    }
    // The reply may come after this object is gone, so the callback holds a guarded pointer.
    QPointer<CaptureFormula> self(this);
    modelTool(action, [self](const QJsonObject& result, const QString& error) {
        if (self)
            self->modelReply(result, error);
    });
}

void CaptureFormula::modelReply(const QJsonObject& result, const QString& error)
{
    QString state = QStringLiteral("missing");
    if (error.startsWith(QLatin1String("Unknown tool"))) {
        state = QStringLiteral("update");
    } else if (error.isEmpty()) {
        modelSize_ = result.value(QLatin1String("size")).toString();
        progress_ = result.value(QLatin1String("progress")).toDouble();
        // A running download is tested before "installed". The tool's word alone does not make the
        // model ready: its files must also be found here.
        if (result.value(QLatin1String("busy")).toBool())
            state = QStringLiteral("downloading");
        else if (result.value(QLatin1String("installed")).toBool() && modelAvailable())
            state = QStringLiteral("ready");
        else
            modelStatus_ = result.value(QLatin1String("status")).toString();
    } else {
        modelStatus_ = error;
    }
    if (state == u"downloading") {
        // Starting an active timer would begin its interval anew, so it is left running.
        if (!pollTimer_.isActive())
            pollTimer_.start();
    } else {
        pollTimer_.stop();
    }
    model_ = state;
    emit modelChanged();
    // Picks up the picture that read() parked while the files were missing.
    if (state == u"ready" && !waitingPicture_.isNull() && modelAvailable())
        startReading(std::exchange(waitingPicture_, QImage()));
}

void CaptureFormula::downloadModel()
{
    modelStatus_.clear();
    askModel(QStringLiteral("install"));
}

void CaptureFormula::cancelDownload()
{
    askModel(QStringLiteral("cancel"));
}

QString CaptureFormula::converted(const QString& latex, const QString& format) const
{
    // For "x^2" with spaces around it, markdown gives the trimmed text between two "$$" lines.
    // Word gets MathML and typst its own notation, both from the same normalised parse; other
    // names return the LaTeX itself.
    const QString text = latex.trimmed();
    if (text.isEmpty())
        return {};
    if (format == u"markdown")
        return QStringLiteral("$$\n") + text + QStringLiteral("\n$$");
    if (format == u"word")
        return latex::toMathml(latex::normalize(latex::parse(text, false)), true);
    if (format == u"typst")
        return QStringLiteral("$ ") + latex::toTypst(latex::normalize(latex::parse(text, false)))
            + QStringLiteral(" $");
    return text;
}

void CaptureFormula::copy(const QString& latex)
{
    const QString text = converted(latex, format_);
    if (text.isEmpty())
        return;
    const formula::Rendered rendered = formula::render(latex.trimmed(), 44.0 / 3.0, Qt::black);
    // The picture goes along with the converted text. If encoding fails it is empty and the text
    // is still copied.
    const QByteArray look = pngBytes(formula::toImage(rendered, 3, 2, Qt::white));
    emit copyFormulaRequested(text, format_, look);
    emit noticed(tr("已复制"), false);
}

bool CaptureFormula::exportPicture(const QString& latex, const QString& how, QQuickWindow* owner)
{
    const formula::Rendered rendered = formula::render(latex.trimmed(), 30, Qt::black);
    const bool svg = how == u"svg";
    // A picture past the renderer's pixel cap cannot be made either.
    if (rendered.isEmpty() || (!svg && !formula::fitsImage(rendered, 3, 15))) {
        emit noticed(tr("公式有误，无法生成图片"), true);
        return false;
    }
    if (how == u"copy") {
        emit copyImageRequested(formula::toImage(rendered, 3, 15, Qt::white));
        emit noticed(tr("已复制图片"), false);
        return true;
    }
    const QString extension = svg ? QStringLiteral("svg") : QStringLiteral("png");
    const QString name = QStringLiteral("公式_%1.%2")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")), extension);
    const QString path = savePicker(owner, tr("保存公式"), name, svg ? tr("SVG 矢量图") : tr("PNG 图片"), extension);
    // No path chosen is not a failure, so this returns true without a notice.
    if (path.isEmpty())
        return true;
    const QByteArray bytes
        = svg ? formula::toSvg(rendered, 15) : pngBytes(formula::toImage(rendered, 3, 15, Qt::white));
    // Empty bytes stop the write, so a failed encoding does not replace an existing file with an
    // empty one.
    const bool saved = !bytes.isEmpty() && writeAtomically(path, bytes);
    if (!saved) {
        qWarning().noquote() << "Screen capture: the formula picture was not saved to" << path;
        emit noticed(tr("无法保存到 %1").arg(QDir::toNativeSeparators(path)), true);
        return false;
    }
    emit noticed(tr("已保存"), false);
    return true;
}

void CaptureFormula::close()
{
    emit closeRequested();
}

} // namespace qx::capture
