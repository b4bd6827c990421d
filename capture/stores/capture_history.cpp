/*
 * Keeps past captures on disk, one folder per shot with a PNG per screen, meta.json and optional
 * annotations, and turns a stored shot back into an editable picture. Changes to the disk run as
 * queued jobs on background threads, one after another, while listing and reading happen on the
 * calling thread. A shot becomes visible by a rename once it is whole, and older ones are pruned
 * after that. The failure flag is shared between the jobs and cannotKeep. historyEdit works on a
 * shot already in memory and touches no files.
 */
#include "capture/stores/capture_history.h"

#include "capture/annotation/annotation_package.h"
#include "capture/annotation/compositor.h"
#include "capture/settings/clipboard_pictures.h"
#include "capture/stores/store_paths.h"
#include "qx/platform/files.h"
#include "qx/platform/imaging.h"
#include "qx/platform/thread_priority.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace qx::capture {

namespace {

namespace pf = qx::platform;

constexpr qint64 maxMetaBytes = 4194304;
constexpr qint64 maxDocBytes = 268435456;
// Pauses between tries to rename a finished shot, 3175 ms in total.
constexpr int renameWaitsMs[] = {25, 50, 100, 200, 400, 800, 1600};
// More screens than one capture can grab marks a damaged shot.
constexpr qsizetype maxShotScreens = 64;
constexpr unsigned maxReadThreads = 4;

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QJsonArray rectJson(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Gives a null rectangle unless the value is an array of exactly four numbers. A number with a
// fraction passes the check but toInt reads it as 0.
QRect rectFrom(const QJsonValue& value)
{
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != 4)
        return {};
    for (const QJsonValue& v : array) {
        if (!v.isDouble())
            return {};
    }
    return QRect(array[0].toInt(), array[1].toInt(), array[2].toInt(), array[3].toInt());
}

// A file name of the shot folder itself, never a path out of it.
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/'));
}

void removeFolder(const QString& path)
{
    pf::removeTree(native(path));
}

// The shot's folder, written as "<name>.part" and renamed when whole; the
// Win32 error number of a failure, which leaves nothing behind.
pf::ErrorCode writeShot(const QString& folder, const HistoryShot& shot)
{
    const QString part = folder + QLatin1Char('/') + shot.name + QLatin1String(".part");
    if (!makeDataFolder(part)) {
        qWarning().noquote() << "Capture history: cannot make" << part;
        return pf::error::pathNotFound;
    }
    QJsonArray screens;
    for (qsizetype i = 0; i < shot.screens.size(); ++i) {
        const HistoryScreen& screen = shot.screens[i];
        const QString file = QString::number(i) + QLatin1String(".png");
        // Alpha is dropped in the file only. The picture's original format goes into meta.json,
        // and readScreen converts back to it, so an ARGB32 screen is stored opaque and returns as
        // ARGB32.
        const QImage picture
            = screen.picture.hasAlphaChannel() ? screen.picture.convertToFormat(QImage::Format_RGB32) : screen.picture;
        const pf::ErrorCode code
            = pf::writeImageFile(picture, part + QLatin1Char('/') + file, pf::ImageContainer::Png, 80);
        if (code != pf::error::success) {
            qWarning().noquote() << "Capture history: cannot write" << part + QLatin1Char('/') + file
                                 << QString::fromStdString(pf::errorText(code));
            removeFolder(part);
            return code;
        }
        screens.append(QJsonObject{{QLatin1String("rect"), rectJson(screen.rect)}, {QLatin1String("dpr"), screen.dpr},
            {QLatin1String("file"), file}, {QLatin1String("format"), int(screen.picture.format())}});
    }
    // A failure here is only logged and the shot is kept without its annotations, whereas a failed
    // picture or meta.json discards the whole folder.
    if (!shot.doc.isEmpty()
        && pf::writeFileAtomically(native(part + QLatin1String("/doc.json")),
               std::string_view(shot.doc.constData(), std::size_t(shot.doc.size())))
            != pf::error::success)
        qWarning().noquote() << "Capture history: cannot write the annotations of" << shot.name;

    QJsonObject meta{{QLatin1String("version"), 1}, {QLatin1String("screens"), screens},
        {QLatin1String("screen"), shot.screen}, {QLatin1String("selection"), rectJson(shot.selection)}};
    if (shot.spans)
        meta.insert(QLatin1String("spans"), true);
    const QByteArray metaBytes = QJsonDocument(meta).toJson(QJsonDocument::Compact);
    // Written after the pictures, since it lists them and read() refuses a shot without a valid
    // one.
    if (const pf::ErrorCode code = pf::writeFileAtomically(native(part + QLatin1String("/meta.json")),
            std::string_view(metaBytes.constData(), std::size_t(metaBytes.size())));
        code != pf::error::success) {
        qWarning().noquote() << "Capture history: cannot write"
                             << "meta.json" << QString::fromStdString(pf::errorText(code));
        removeFolder(part);
        return code;
    }

    const QByteArray from = QFile::encodeName(part);
    const QByteArray to = QFile::encodeName(folder + QLatin1Char('/') + shot.name);
    if (::rename(from.constData(), to.constData()) == 0)
        return pf::error::success;
    int waited = 0;
    // Any rename failure is retried, whatever its cause. The sleeping holds up the jobs queued
    // behind this one, but not the thread that called add.
    for (const int wait : renameWaitsMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        waited += wait;
        if (::rename(from.constData(), to.constData()) == 0) {
            qInfo().noquote() << QStringLiteral(
                "Capture history: %1 put in place after %2 ms (a file in it was held open)")
                                     .arg(shot.name)
                                     .arg(waited);
            return pf::error::success;
        }
    }
    // Taken before the logging and the removal, either of which could overwrite the last error.
    const pf::ErrorCode code = pf::lastError();
    qWarning().noquote()
        << QStringLiteral("Capture history: cannot finish %1 (still held open after %2 ms)").arg(part).arg(waited);
    removeFolder(part);
    return code;
}

bool isPartName(const QString& name)
{
    return name.endsWith(QLatin1String(".part"));
}

// What opening the folder does: it is closed to others, and the shots a
// killed writer left unfinished go.
void openFolder(const QString& folder)
{
    // A missing folder is not created here, that waits for the first shot, and a symbolic link is
    // left alone so that nothing is deleted through it.
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return;
    makeDataFolder(folder);
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        if (isPartName(name))
            removeFolder(dir.filePath(name));
    }
}

// Removes leftovers and the replaced shot first, then everything past the newest `keep` names.
// With keep 2 and the names 9, 10 and 11, the order is 11, 10, 9 and 9 goes; a keep of 0 or less
// removes all. Jobs run one at a time, so no job of this object is still writing a ".part" folder
// met here.
void prune(const QString& folder, int keep, const QString& replaced)
{
    QDir dir(folder);
    const QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks;
    for (const QString& name : dir.entryList(filters)) {
        if (isPartName(name) || (!replaced.isEmpty() && name == replaced))
            removeFolder(dir.filePath(name));
    }
    QStringList names = dir.entryList(filters);
    // Filtered again because a removal may have failed; such a folder must not take the place of a
    // shot that should stay.
    names.removeIf([&replaced](const QString& name) { return isPartName(name) || name == replaced; });
    std::sort(names.begin(), names.end(), CaptureHistory::newerName);
    for (qsizetype i = std::max(0, keep); i < names.size(); ++i)
        removeFolder(dir.filePath(names[i]));
}

struct ScreenFile {
    QString path;
    QSize size;
    int format = 0;
};

QImage readScreen(const QString& path, QSize size, int format)
{
    // The size is checked from the header before anything is decoded.
    QImage picture = readPictureFileChecked(path, "png", clipboard::maxKeptPicturePixels, size);
    // The format number comes from meta.json, so it is range-checked before the cast; one out of
    // range leaves the picture as decoded.
    if (!picture.isNull() && format > QImage::Format_Invalid && format < QImage::NImageFormats
        && picture.format() != QImage::Format(format))
        picture = picture.convertToFormat(QImage::Format(format));
    return picture;
}

// Decodes the screens on a few threads at most, each taking the next file.
std::vector<QImage> readScreens(const std::vector<ScreenFile>& files)
{
    std::vector<QImage> pictures(files.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic counter hands each index to one thread, and the vector already has its full
        // size, so the threads write to separate elements and need no lock.
        for (std::size_t i = next++; i < files.size(); i = next++)
            pictures[i] = readScreen(files[i].path, files[i].size, files[i].format);
    };
    // hardware_concurrency may return 0, hence the lower bound of 1. The calling thread counts as
    // one of them: six files on eight cores give four, three in the pool plus the caller; a single
    // file starts no thread.
    const std::size_t threads
        = std::min<std::size_t>(files.size(), std::clamp(std::thread::hardware_concurrency(), 1U, maxReadThreads));
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    return pictures;
}

} // namespace

// The order does not matter: the counts must agree and each given rectangle must equal that of
// some stored screen.
bool HistoryShot::sameScreens(const QList<QRect>& rects) const
{
    if (rects.size() != screens.size())
        return false;
    return std::all_of(rects.begin(), rects.end(), [this](const QRect& rect) {
        return std::any_of(screens.begin(), screens.end(), [&rect](const HistoryScreen& s) { return s.rect == rect; });
    });
}

// Destroying a std::thread that is still joinable ends the process, so the queue is drained first.
CaptureHistory::~CaptureHistory()
{
    wait();
}

// A longer name counts as newer, and equal lengths compare as text. This puts "1000" ahead of
// "999", which plain text order would not.
bool CaptureHistory::newerName(const QString& a, const QString& b)
{
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

// Each new thread takes over the handle of the one before and joins it before its own job, so jobs
// run in call order and writer_ is the tail of the chain. The old handle is moved out before the
// assignment, as assigning to a joinable std::thread ends the process.
void CaptureHistory::queue(std::function<void()> job)
{
    writer_ = std::thread([previous = std::move(writer_), job = std::move(job)]() mutable {
        if (previous.joinable())
            previous.join();
        pf::setCurrentThreadPriority(pf::ThreadPriority::BelowNormal);
        job();
    });
}

void CaptureHistory::wait()
{
    // Joining the last thread is enough, because it has joined all those before it.
    if (writer_.joinable())
        writer_.join();
}

void CaptureHistory::setFolder(const QString& folder)
{
    // Setting the same folder again changes nothing and keeps a recorded failure; another folder
    // starts with a clear one.
    if (folder == folder_)
        return;
    folder_ = folder;
    failure_->store(pf::error::success);
    if (!folder.isEmpty())
        queue([folder] { openFolder(folder); });
}

bool CaptureHistory::cannotKeep() const
{
    if (failure_->load() != pf::error::success)
        return true;
    // A folder that does not exist yet is no obstacle, as writing a shot makes it. isSymLink is
    // asked separately because exists() is false for a link whose target is gone.
    const QFileInfo info(folder_);
    return !folder_.isEmpty() && (info.exists() || info.isSymLink()) && (!info.isDir() || info.isSymLink());
}

void CaptureHistory::add(HistoryShot shot, const QString& replacedName)
{
    if (limit_ < 1 || folder_.isEmpty() || shot.screens.isEmpty())
        return;
    // The job gets its own copies of the folder, limit and hooks, so later setter calls do not
    // affect a shot already queued. The failure pointer is copied too, and both sides see the same
    // flag.
    queue([folder = folder_, keep = limit_, shot = std::move(shot), replacedName, hook = hook_, failed = failedHook_,
              failure = failure_]() mutable {
        pf::ErrorCode code = pf::error::genFailure;
        // An exception that leaves a thread's function ends the process. When one is caught here,
        // code keeps genFailure and the shot counts as failed.
        try {
            code = writeShot(folder, shot);
        } catch (const std::exception& e) {
            qWarning().noquote() << "Capture history: writing" << shot.name << "failed:" << e.what();
        }
        // Told once until a shot is kept again.
        if (failure->exchange(code) == pf::error::success && code != pf::error::success && failed)
            failed(code);
        const bool written = code == pf::error::success;
        // Pruning waits for a successful write, so a failed one costs neither the replaced shot
        // nor an old one.
        if (written) {
            try {
                prune(folder, keep, replacedName);
            } catch (const std::exception&) {
            }
        }
        // Frees the pictures before the hook runs, not only when the closure is destroyed.
        shot = HistoryShot();
        if (hook)
            hook();
    });
}

void CaptureHistory::setLimit(int n)
{
    const int limit = std::max(0, n);
    const bool lower = limit < limit_;
    limit_ = limit;
    // Only a lower limit leaves anything to remove; 0 or a negative number clears the folder.
    if (lower && !folder_.isEmpty()) {
        queue([folder = folder_, limit] {
            try {
                prune(folder, limit, QString());
            } catch (const std::exception&) {
            }
        });
    }
}

QStringList CaptureHistory::list() const
{
    if (limit_ < 1 || folder_.isEmpty())
        return {};
    // Reads the folder as it is now, without waiting for queued jobs; a shot just added may be
    // absent until wait() returns.
    return shotNames(folder_);
}

QStringList CaptureHistory::shotNames(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    names.removeIf([](const QString& name) { return isPartName(name); });
    std::sort(names.begin(), names.end(), newerName);
    return names;
}

std::optional<HistoryShot> CaptureHistory::read(const QString& folder, const QString& name)
{
    if (!plainName(name))
        return std::nullopt;
    const QString shotFolder = folder + QLatin1Char('/') + name;
    // Unparsable JSON gives an empty object, whose version reads as 0, so damaged metadata is
    // refused by the check below.
    const QJsonObject meta
        = QJsonDocument::fromJson(readFileUpTo(shotFolder + QLatin1String("/meta.json"), maxMetaBytes)).object();
    if (meta.value(QLatin1String("version")).toInt(0) != 1)
        return std::nullopt;
    HistoryShot shot;
    shot.name = name;
    shot.screen = meta.value(QLatin1String("screen")).toInt(-1);
    shot.selection = rectFrom(meta.value(QLatin1String("selection")));
    shot.spans = meta.value(QLatin1String("spans")).toBool(false);

    const QJsonArray listed = meta.value(QLatin1String("screens")).toArray();
    if (listed.size() > maxShotScreens)
        return std::nullopt;
    std::vector<ScreenFile> files;
    for (const QJsonValue& value : listed) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        HistoryScreen screen;
        screen.rect = rectFrom(object.value(QLatin1String("rect")));
        screen.dpr = object.value(QLatin1String("dpr")).toDouble(1.0);
        const QString file = object.value(QLatin1String("file")).toString();
        const int format = object.value(QLatin1String("format")).toInt(QImage::Format_RGB32);
        // The file name comes from meta.json and could otherwise point outside the shot's folder.
        // An empty rectangle would give no size to check the picture against.
        if (!plainName(file) || screen.rect.isEmpty())
            return std::nullopt;
        files.push_back({shotFolder + QLatin1Char('/') + file, screen.rect.size(), format});
        shot.screens.append(screen);
    }
    // Each pass above adds one entry to files and one to shot.screens, so the same index fits
    // both.
    const std::vector<QImage> pictures = readScreens(files);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        shot.screens[qsizetype(i)].picture = pictures[i];
        // A picture that failed to decode is null with size 0x0, which cannot equal the non-empty
        // rectangle, so one bad screen rejects the shot.
        if (shot.screens[qsizetype(i)].picture.size() != shot.screens[qsizetype(i)].rect.size())
            return std::nullopt;
    }
    // A spanning shot needs at least two screens and its screen index is not checked; any other
    // needs an index within the list, which the default of -1 fails.
    const bool valid = shot.spans ? shot.screens.size() > 1
                                  : !shot.screens.isEmpty() && shot.screen >= 0 && shot.screen < shot.screens.size();
    if (!valid)
        return std::nullopt;
    shot.doc = readFileUpTo(shotFolder + QLatin1String("/doc.json"), maxDocBytes);
    return shot;
}

std::optional<HistoryEdit> CaptureHistory::historyEdit(const HistoryShot& shot)
{
    if (shot.screens.isEmpty() || shot.selection.isEmpty())
        return std::nullopt;
    QImage picture;
    QPoint origin;
    if (shot.spans) {
        // Joins the screens into one picture. With screens at (0,0) of 1920x1080 and (-1280,0) of
        // 1280x1024, the bounds start at (-1280,0) and measure 3200x1080; the first is drawn at
        // (1280,0), the second at (0,0).
        QRect bounds;
        for (const HistoryScreen& screen : shot.screens)
            bounds = bounds.united(screen.rect);
        if (bounds.isEmpty())
            return std::nullopt;
        const QImage& first = shot.screens.front().picture;
        picture = QImage(bounds.size(), first.isNull() ? QImage::Format_RGB32 : first.format());
        if (picture.isNull())
            return std::nullopt;
        // Screens of unequal size leave parts of the bounds uncovered, and those stay black.
        picture.fill(Qt::black);
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const HistoryScreen& screen : shot.screens)
            painter.drawImage(screen.rect.topLeft() - bounds.topLeft(), screen.picture);
        origin = bounds.topLeft();
    } else {
        if (shot.screen < 0 || shot.screen >= shot.screens.size())
            return std::nullopt;
        picture = shot.screens[shot.screen].picture;
        origin = shot.screens[shot.screen].rect.topLeft();
    }
    // The selection is relative to the picture's top left corner, not to the desktop, and is
    // clipped to the picture.
    const QRect cut = shot.selection.intersected(QRect(QPoint(0, 0), picture.size()));
    if (cut.isEmpty())
        return std::nullopt;
    HistoryEdit edit;
    // Back to desktop coordinates: a screen at (1920,0) with a cut at (100,50) gives (2020,50).
    edit.origin = origin + cut.topLeft();
    const std::optional<annot::Document> document
        = shot.doc.isEmpty() ? std::nullopt : annot::readDocument(QJsonDocument::fromJson(shot.doc).object());
    // With annotations the result is both a flattened picture and a packed project; without any,
    // or with an unreadable document, it is a plain crop and project keeps its default.
    if (document && !document->items.isEmpty()) {
        const annot::Package package = annot::projectFor(*document, picture, cut);
        annot::Compositor compositor;
        edit.picture = compositor.render(package.document, package.picture, package.picture.rect());
        edit.project = annot::pack(package.document, package.picture, QByteArray());
    } else {
        edit.picture = picture.copy(cut);
    }
    if (edit.picture.isNull())
        return std::nullopt;
    return edit;
}

} // namespace qx::capture
