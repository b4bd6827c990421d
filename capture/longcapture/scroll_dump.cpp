/*
 * Writes the frames of a run and a text log about them to a folder on disk. open() must succeed
 * first: it makes the folder, starts a new log and only then sets folder_, without which frame()
 * and windowPicture() do nothing. frame() numbers each picture and appends a line with the same
 * number to the log. Write errors in those two end in failed() and are not reported to their
 * caller.
 */
#include "capture/longcapture/scroll_dump.h"

#include "qx/platform/files.h"
#include "qx/platform/imaging.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qx::capture::scroll {

namespace {

std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// No copy is made, so the byte array must outlive the view.
std::string_view bytesOf(const QByteArray& bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// Makes the folder and its missing parents, each one 0700.
bool makePrivateFolder(const QString& folder)
{
    // An absolute, cleaned path lets the recursion climb from parent to parent and stop at the
    // root, whose parent is itself.
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makePrivateFolder(parent))
        return false;
    // mkdir() also fails if the folder has come into being since the check above, hence the second
    // look.
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(path).isDir();
}

} // namespace

QString ScrollDump::runFolder(const QString& root, const QDateTime& startLocal)
{
    if (root.isEmpty())
        return {};
    return QDir(root).filePath(startLocal.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

bool ScrollDump::open(const QString& folder, QSize region, int margin, double scale)
{
    // Cleared first, so a failed open leaves the dump off even if an earlier one was open.
    folder_.clear();
    counter_ = 0;
    failureLogged_ = false;
    if (folder.isEmpty() || !makePrivateFolder(folder))
        return false;
    const QByteArray header = QStringLiteral("# region %1x%2, ignore right %3 px, scale %4\n")
                                  .arg(region.width())
                                  .arg(region.height())
                                  .arg(margin)
                                  .arg(scale, 0, 'g')
                                  .toUtf8();
    // Replaces a log already in the folder, whereas frame() appends to it.
    if (platform::writeFileAtomically(nativePath(QDir(folder).filePath(QStringLiteral("steps.txt"))), bytesOf(header))
        != platform::error::success)
        return false;
    folder_ = folder;
    return true;
}

void ScrollDump::frame(
    const QImage& picture, const ScrollStitcher::Step& step, int expected, const std::vector<QRect>& hidden)
{
    if (!isOpen())
        return;
    // Counted before writing, so a picture that fails still uses up its number and later files
    // keep matching their log lines.
    ++counter_;
    // Padded with zeros to four digits, so the seventh frame is "0007" and file names sort in
    // frame order up to 9999.
    const QString number = QStringLiteral("%1").arg(counter_, 4, 10, QLatin1Char('0'));
    const QString framePath = QDir(folder_).filePath(QStringLiteral("frame_%1.png").arg(number));
    if (platform::writeImageFile(picture, framePath, platform::ImageContainer::Png) != platform::error::success)
        failed(framePath);
    const QString stepsPath = QDir(folder_).filePath(QStringLiteral("steps.txt"));
    QString places;
    for (const QRect& place : hidden)
        places += QStringLiteral(" %1,%2 %3x%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
    // A step that is both hinted and refused is logged as guessed.
    const QByteArray line = QStringLiteral("%1 %2 dy %3 score %4 votes %5%6 height %7 bands %8/%9 expect %10%11\n")
                                .arg(number, ScrollStitcher::statusName(step.status))
                                .arg(step.shift)
                                .arg(step.score, 0, 'f', 3)
                                .arg(step.votes)
                                .arg(step.hinted       ? QStringLiteral(" guessed")
                                        : step.refused ? QStringLiteral(" refused")
                                                       : QString())
                                .arg(step.height)
                                .arg(step.fixedTop)
                                .arg(step.fixedBottom)
                                .arg(expected)
                                .arg(places.isEmpty() ? QString() : QStringLiteral(" hidden") + places)
                                .toUtf8();
    if (platform::appendToRegularFile(nativePath(stepsPath), bytesOf(line)) != platform::error::success)
        failed(stepsPath);
}

void ScrollDump::windowPicture(const QString& name, const QImage& picture)
{
    if (!isOpen())
        return;
    if (!saveWindowPicture(folder_, name, picture))
        failed(QDir(folder_).filePath(name));
}

bool ScrollDump::saveWindowPicture(const QString& folder, const QString& name, const QImage& picture)
{
    // The tests run left to right: an empty folder name creates nothing, and no picture is written
    // unless the folder exists.
    return !folder.isEmpty() && makePrivateFolder(folder)
        && platform::writeImageFile(picture, QDir(folder).filePath(name), platform::ImageContainer::Png)
        == platform::error::success;
}

void ScrollDump::failed(const QString& path)
{
    if (failureLogged_)
        return;
    failureLogged_ = true;
    qWarning().noquote() << "Long screenshot: the scroll dump could not write" << QDir::toNativeSeparators(path);
}

} // namespace qx::capture::scroll
