/*
 * Turns recordings left under a temporary name in a folder into normally named MP4 files, and
 * words the message about them. Each candidate goes through a fixed sequence: name and ownership,
 * a wait for other holders, a trial read of one frame, then rename, removal or leaving it in
 * place. The wait comes before the read so that the trial judges a finished file. The folder
 * itself is the only state, so a take left in place is found again by the next call.
 */
#include "capture/recording/recording_recovery.h"

#include "qx/platform/files.h"
#include "qx/platform/media.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace qx::capture::recording {

namespace {

// Gives the free functions here a tr() in the context qx::capture::Recorder; translations are
// looked up by that context, so a changed name would lose them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(qx::capture::Recorder)
};

// A take's temporary name; its first group the recording's name without ".mp4".
const QRegularExpression& takeName()
{
    static const QRegularExpression name(QStringLiteral("^(.+)\\.mp4\\.[0-9a-f]{32}\\.partial\\.mp4$"));
    return name;
}

bool ownRegularFile(const std::string& path)
{
    // lstat() does not follow a link, so a link to a regular file fails the S_ISREG test too.
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// Waits until no process has the file open; false when one still has after `patience`.
bool nobodyWrites(const std::string& path, std::chrono::milliseconds patience)
{
    const auto until = std::chrono::steady_clock::now() + patience;
    // The deadline is looked at only after a holder was found, so even a `patience` of zero gets
    // one full check.
    while (!platform::fileHolders(path, 1).empty()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // a worker finishes its file
    }
    return true;
}

enum class TakeContents { picture, noPicture, unknown };

// What a take holds. Only a file the demuxer read and found without a picture
// (no header, no stream, no frame) counts as holding none: a failure to open
// or read it (no handles left, an I/O error, no memory) says nothing about it.
TakeContents readTake(const QString& path)
{
    platform::media::HResult hr = 0;
    const auto reader = platform::media::VideoReader::open(QFile::encodeName(path).toStdString(), &hr);
    if (!reader)
        return hr == platform::media::failResult ? TakeContents::noPicture : TakeContents::unknown;
    platform::media::VideoReader::Frame frame;
    bool end = false;
    hr = reader->next(&frame, &end);
    // The high bit marks a failed result. A successful read that reports the end at once means
    // there was no first frame.
    if (!(hr & 0x80000000u))
        return end ? TakeContents::noPicture : TakeContents::picture;
    return hr == platform::media::failResult ? TakeContents::noPicture : TakeContents::unknown;
}

// Moves the take to the first free "<base>_recovered….mp4"; its new path, or empty.
QString moveToRecoveredName(const QDir& dir, const std::string& take, const QString& base)
{
    // The move itself reports a taken name, so no separate existence check can go stale before it.
    // Only that answer tries the next number; another error gives up, and the take keeps its
    // temporary name.
    for (int n = 1; n <= 1000; ++n) {
        const QString name
            = base + (n == 1 ? QStringLiteral("_recovered.mp4") : QStringLiteral("_recovered_%1.mp4").arg(n));
        const QString target = dir.filePath(name);
        const platform::ErrorCode code = platform::moveFileNoReplace(take, QFile::encodeName(target).toStdString());
        if (code == platform::error::success)
            return target;
        if (code != platform::error::alreadyExists) {
            qWarning().noquote() << "Recording: an interrupted recording could not be renamed:"
                                 << QString::fromStdString(platform::errorText(code));
            return {};
        }
    }
    return {};
}

// The files in `dir` named as interrupted takes.
QStringList takeFiles(const QDir& dir)
{
    // This pattern is wider than takeName(): "x.partial.mp4" is listed too, so code that acts on a
    // file must match the full name first.
    return dir.entryList({QStringLiteral("*.partial.mp4")}, QDir::Files | QDir::NoSymLinks);
}

} // namespace

bool hasInterruptedRecordings(const QString& folder)
{
    // An empty path would make QDir mean the current directory, hence the test before it.
    return !folder.isEmpty() && !takeFiles(QDir(folder)).isEmpty();
}

QStringList recoverInterruptedRecordings(const QString& folder, std::chrono::milliseconds patience)
{
    QStringList recovered;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return recovered;
    for (const QString& name : takeFiles(dir)) {
        const QRegularExpressionMatch match = takeName().match(name);
        const std::string take = QFile::encodeName(dir.filePath(name)).toStdString();
        if (!match.hasMatch() || !ownRegularFile(take))
            continue;
        // The wait blocks the calling thread and is counted anew for each take: three held takes
        // at 10 seconds each cost about 30 seconds.
        if (!nobodyWrites(take, patience)) {
            qInfo().noquote() << "Recording: an interrupted recording is still written, left for the next start:"
                              << name;
            continue;
        }
        const TakeContents contents = readTake(dir.filePath(name));
        if (contents == TakeContents::unknown) {
            qWarning().noquote() << "Recording: an interrupted recording could not be read, left for the next start:"
                                 << name;
            continue;
        }
        if (contents == TakeContents::noPicture) {
            qInfo().noquote() << "Recording: an interrupted recording without a picture was removed:" << name;
            platform::removeFileIn(QFile::encodeName(folder).toStdString(), QFile::encodeName(name).toStdString());
            continue;
        }
        const QString target = moveToRecoveredName(dir, take, match.captured(1));
        if (target.isEmpty())
            continue;
        qInfo().noquote() << "Recording: an interrupted recording was recovered as" << QFileInfo(target).fileName();
        recovered << target;
    }
    return recovered;
}

RecoveryNotice recoveryNotice(const QStringList& recovered)
{
    RecoveryNotice notice;
    // An empty list still gets the title but leaves the text empty.
    notice.title = Text::tr("录屏已找回");
    if (recovered.size() == 1) {
        notice.text = Text::tr("上次录屏没有正常结束，已保存为 %1。").arg(QFileInfo(recovered.first()).fileName());
    } else if (!recovered.isEmpty()) {
        // The folder is taken from the first path, as one recovery run works in one folder. The
        // count is filled in before the path, so a "%1" within the path is not replaced.
        notice.text = Text::tr("上次有 %1 段录屏没有正常结束，已保存在 %2。")
                          .arg(recovered.size())
                          .arg(QDir::toNativeSeparators(QFileInfo(recovered.first()).absolutePath()));
    }
    return notice;
}

} // namespace qx::capture::recording
