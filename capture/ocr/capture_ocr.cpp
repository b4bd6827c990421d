/*
 * Hands pictures to the recognition worker and takes its answers back, for full reads, quick text
 * or table reads, redaction scans and pinned pictures. Jobs carry a number: for the first three
 * kinds a newer request makes older answers stale, while pin scans wait side by side under their
 * own ids. Full reads publish their result through properties and signals, the others through a
 * callback that is used once. A full read that finds no engine keeps its picture, so that
 * retryAfterInstall() can run it again.
 */
#include "capture/ocr/capture_ocr.h"

#include "capture/ocr/engine.h"
#include "capture/ocr/ocr_worker.h"
#include "capture/ocr/table_cells.h"
#include "capture/util/capture_util.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>
#include <utility>

namespace qx::capture {

namespace {

constexpr int targetWidth = 2000;
// The same limit stands in the header as mostTranslatedChars and beside translate(), so the three
// have to change together.
constexpr int translationLimit = 3000;

// Guards programFolderValue, so that the string is not replaced while another thread copies it.
std::mutex programFolderMutex;
QString programFolderValue;

} // namespace

CaptureOcr::CaptureOcr(QObject* parent, std::chrono::milliseconds idleTime)
    : QObject(parent)
    , worker_(std::make_unique<OcrWorker>(this, idleTime))
{
}

// Defined here, where OcrWorker is a complete type that unique_ptr can delete.
CaptureOcr::~CaptureOcr() = default;

bool CaptureOcr::recognitionAvailable()
{
    return ocr::available(programFolder());
}

QString CaptureOcr::programFolder()
{
    {
        std::lock_guard lock(programFolderMutex);
        // An empty value counts as unset, so setting an empty folder brings back the application's
        // own.
        if (!programFolderValue.isEmpty())
            return programFolderValue;
    }
    return QCoreApplication::applicationDirPath();
}

void CaptureOcr::setProgramFolder(const QString& folder)
{
    std::lock_guard lock(programFolderMutex);
    programFolderValue = folder;
}

void CaptureOcr::setShownPicture(const QImage& picture)
{
    // Going from no picture to no picture is silent; any other call signals, even with the same
    // picture.
    if (picture.isNull() && picture_.isNull())
        return;
    picture_ = picture;
    emit pictureChanged();
}

void CaptureOcr::read(const QImage& picture, double scale, bool translateAfter, const QString& knownTranslation)
{
    // Raises the translation ticket too, so a late answer for the previous text is dropped.
    closeTranslation();
    geometry_ = {};
    if (!picture.isNull() || !picture_.isNull())
        setShownPicture(picture);
    knownTranslation_ = knownTranslation.trimmed();
    // A known translation wins over asking for a new one; one of blanks only is trimmed to nothing
    // and counts as none.
    translateAfterRead_ = translateAfter && knownTranslation_.isEmpty();
    // Has to come before the job takes round_ as its ticket, and before heldPicture_ is set below,
    // because it raises the one and clears the other.
    startRound();
    if (picture.isNull()) {
        busy_ = false;
        message_ = tr("没有图片可以识别。");
    } else if (recognitionAvailable()) {
        busy_ = true;
        emit changed();
        worker_->queueFull({round_, picture, upscaleFor(picture.size(), scale, targetWidth)});
        return;
    } else {
        busy_ = false;
        // A held picture is what makes needsPackage() true.
        heldPicture_ = picture;
        heldScale_ = scale;
        message_ = tr("增强文字识别尚未安装。安装后可以离线使用，并继续识别这张图片。");
    }
    emit changed();
}

void CaptureOcr::readFinished(int ticket, const QString& text, const ocr::Table& table, const QString& error,
    const QList<ocr::PlacedLine>& placed)
{
    // Another read, text or code list has started a new round since, and its content must not be
    // overwritten.
    if (ticket != round_)
        return;
    busy_ = false;
    text_ = text;
    // Built from the same text that is shown, so that positions in the two agree.
    geometry_ = ocr::Result::build(text, placed);
    table_ = error.isEmpty() && !table.rows.isEmpty() ? ocr::tableText(table) : QString();
    tableHtml_ = table_.isEmpty() ? QString() : ocr::tableHtml(table);
    if (!error.isEmpty())
        message_ = tr("识别失败：%1").arg(error);
    else if (text.isEmpty())
        message_ = tr("图片里没有找到文字。");
    else
        message_.clear();
    emit changed();

    // Taken out whatever the outcome, so it cannot attach itself to a later read. An empty
    // message_ below means that recognition succeeded and found text.
    const QString known = std::exchange(knownTranslation_, QString());
    if (!known.isEmpty() && message_.isEmpty()) {
        translating_ = false;
        translation_ = known;
        translationNote_.clear();
        translationNeeds_.clear();
        emit translationChanged();
        return;
    }
    if (std::exchange(translateAfterRead_, false) && message_.isEmpty()) {
        const QString cut = mergeLinesLimited(text_, translationLimit);
        if (!cut.isEmpty())
            startTranslation(cut);
    }
}

// An empty return means the job is queued; otherwise the caller must deliver the error itself.
QString CaptureOcr::queueQuick(int ticket, const QImage& picture, double scale, bool table)
{
    if (picture.isNull())
        return tr("没有图片可以识别。");
    if (!recognitionAvailable())
        return tr("增强文字识别尚未安装。");
    worker_->queueQuick({ticket, picture, upscaleFor(picture.size(), scale, targetWidth), table});
    return QString();
}

void CaptureOcr::readTableQuick(const QImage& picture, double scale, TableCallback callback)
{
    // Text and table reads share one ticket, so starting either abandons the other, whose callback
    // is dropped without being called.
    textCallback_ = nullptr;
    tableCallback_ = std::move(callback);
    const int ticket = ++quickTicket_;
    const QString error = queueQuick(ticket, picture, scale, true);
    if (error.isEmpty())
        return;
    TableResult failed;
    failed.error = error;
    // Queued, so the callback never runs inside the caller's own call. The ticket is checked on
    // arrival, so a newer request made in between still wins.
    QMetaObject::invokeMethod(
        this, [this, ticket, failed] { tableReadFinished(ticket, failed); }, Qt::QueuedConnection);
}

void CaptureOcr::readTextQuick(const QImage& picture, double scale, TextCallback callback)
{
    tableCallback_ = nullptr;
    textCallback_ = std::move(callback);
    const int ticket = ++quickTicket_;
    const QString error = queueQuick(ticket, picture, scale, false);
    if (error.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this, [this, ticket, error] { textReadFinished(ticket, QString(), error); }, Qt::QueuedConnection);
}

void CaptureOcr::tableReadFinished(int ticket, const TableResult& result)
{
    if (ticket != quickTicket_ || !tableCallback_)
        return;
    // The slot is emptied before the call, because the callback may start another quick read and
    // fill it again.
    TableCallback callback = std::move(tableCallback_);
    tableCallback_ = nullptr;
    callback(result);
}

void CaptureOcr::textReadFinished(int ticket, const QString& text, const QString& error)
{
    if (ticket != quickTicket_ || !textCallback_)
        return;
    TextCallback callback = std::move(textCallback_);
    textCallback_ = nullptr;
    callback(text, error);
}

void CaptureOcr::scanForRedaction(const QImage& picture, const QRect& rect, double scale, RegionCallback callback)
{
    const int ticket = ++regionTicket_;
    regionCallback_ = std::move(callback);
    // Only the part inside the picture is scanned: in a picture 100 wide, a rectangle at x = 80
    // with width 50 keeps 20 columns. With nothing left, the caller gets an empty scan.
    const QRect clipped = rect.intersected(picture.rect());
    if (!picture.isNull() && !clipped.isEmpty() && recognitionAvailable()) {
        worker_->queueRegion({ticket, picture, clipped, scale});
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, ticket] { regionScanFinished(ticket, RedactScan()); }, Qt::QueuedConnection);
}

void CaptureOcr::cancelRegionScan()
{
    // Without a new ticket, an answer already on its way could reach the callback of a later scan.
    ++regionTicket_;
    regionCallback_ = nullptr;
    worker_->clearRegion();
}

void CaptureOcr::regionScanFinished(int ticket, const RedactScan& scan)
{
    if (ticket != regionTicket_ || !regionCallback_)
        return;
    RegionCallback callback = std::move(regionCallback_);
    regionCallback_ = nullptr;
    callback(scan);
}

void CaptureOcr::scanPin(const QImage& picture, double scale, PinCallback callback, CancelFlag cancel)
{
    // Cancelled waiters are swept out at each new scan, so their callbacks do not pile up waiting
    // for answers.
    pinWaiters_.removeIf([](const auto& entry) { return entry.value().cancel && entry.value().cancel->load(); });
    if (cancel && cancel->load())
        return;
    const int id = ++pinCounter_;
    // Without a callback the scan still runs, and its answer finds no entry and ends there.
    if (callback)
        pinWaiters_.insert(id, {std::move(callback), cancel});
    if (!picture.isNull() && recognitionAvailable()) {
        worker_->queuePin({id, picture, scale, cancel});
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, id] { pinScanFinished(id, {}, {}); }, Qt::QueuedConnection);
}

void CaptureOcr::pinScanFinished(int id, const QList<RedactLine>& lines, const QString& error)
{
    const auto entry = pinWaiters_.constFind(id);
    if (entry == pinWaiters_.cend())
        return;
    // Copied and erased first: the callback may call scanPin(), which changes the hash and would
    // invalidate the iterator.
    const PinWaiter waiter = *entry;
    pinWaiters_.erase(entry);
    // The flag may have been set since the job was queued; a cancelled caller hears nothing.
    if (waiter.cancel && waiter.cancel->load())
        return;
    waiter.callback(lines, error);
}

void CaptureOcr::retryAfterInstall()
{
    if (heldPicture_.isNull() || !recognitionAvailable())
        return;
    // read() clears heldPicture_ through startRound() and takes its picture by reference, so it
    // needs a copy of its own. Should the engine be missing again, it holds the picture anew.
    const QImage picture = heldPicture_;
    heldPicture_ = QImage();
    read(picture, heldScale_, translateAfterRead_, knownTranslation_);
}

void CaptureOcr::forgetHeldPicture()
{
    if (heldPicture_.isNull())
        return;
    heldPicture_ = QImage();
    // needsPackage() depends on the held picture, so the properties have to be read again.
    emit changed();
}

void CaptureOcr::dropPicture()
{
    // Text and word geometry stay; only the picture goes.
    setShownPicture(QImage());
}

} // namespace qx::capture
