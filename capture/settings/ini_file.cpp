/*
 * Reads ini files within a size and time limit and lends their text to QSettings through a private
 * temporary copy. readIniFile() sorts the path into an IniRead state, which tells callers a
 * missing file from one that is there but was not read. IniCopy writes the bytes to its own
 * folder, and text() gives back what QSettings made of them; the original file is not written
 * here.
 */
#include "capture/settings/ini_file.h"

#include "qx/platform/files.h"
#include "qx/platform/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <chrono>

namespace qx::ini {

namespace {

namespace pf = qx::platform;

// Store reads under its mutex, so a stalled file would otherwise hold up all callers of that
// store.
constexpr std::chrono::milliseconds readTimeLimit{2000};

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

IniRead refused(IniRead::State state, pf::ErrorCode error)
{
    IniRead result;
    result.state = state;
    result.error = error;
    return result;
}

// The folder the private copies are made in: the runtime folder, else the system's.
QString copiesFolder()
{
    const std::string runtime = pf::runtimeFolder();
    return runtime.empty() ? QDir::tempPath() : QFile::decodeName(QByteArray::fromStdString(runtime));
}

} // namespace

IniRead readIniFile(const QString& path)
{
    struct stat st { };
    // lstat() does not follow a link, so a symlink fails S_ISREG below even when it points to a
    // regular file.
    if (::lstat(native(path).c_str(), &st) != 0) {
        const pf::ErrorCode code = pf::lastError();
        if (code == pf::error::fileNotFound || code == pf::error::pathNotFound)
            return {};
        return refused(IniRead::State::unreadable, code);
    }
    if (S_ISDIR(st.st_mode))
        return refused(IniRead::State::unreadable, pf::error::directoryInvalid);
    if (!S_ISREG(st.st_mode))
        return refused(IniRead::State::notAFile, pf::error::accessDenied);

    std::uint64_t size = 0;
    pf::ErrorCode code = pf::error::success;
    const pf::FileHandle file = pf::openRegularFile(native(path), std::uint64_t(iniFileLimit), &size, &code);
    if (!file.isValid()) {
        if (code == pf::error::fileNotFound || code == pf::error::pathNotFound)
            return {}; // removed meanwhile
        return refused(IniRead::State::unreadable, code);
    }
    IniRead result;
    result.bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
    std::uint64_t read = 0;
    code = pf::readUpTo(file.get(), result.bytes.data(), size, &read, readTimeLimit);
    if (code != pf::error::success)
        return refused(IniRead::State::unreadable, code);
    // The file may have shrunk since its size was taken; the cut drops the uninitialized rest.
    result.bytes.truncate(qsizetype(read));
    result.state = IniRead::State::read;
    return result;
}

QString IniRead::problem() const
{
    switch (state) {
    case State::notAFile:
        return QStringLiteral("not a regular file");
    case State::unreadable:
        return QString::fromStdString(pf::errorText(error));
    default:
        return {};
    }
}

IniCopy::IniCopy(const QByteArray& text)
    : folder_(copiesFolder() + QStringLiteral("/ini-XXXXXX"))
{
    if (folder_.isValid()) {
        file_ = folder_.filePath(QStringLiteral("copy.ini"));
        QFile file(file_);
        // A short write also leaves the copy invalid, so a truncated text is never parsed.
        valid_ = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(text) == text.size();
    }
    // Made for an invalid copy too, so that settings() always has an object to refer to.
    settings_ = std::make_unique<QSettings>(valid_ ? file_ : QString(), QSettings::IniFormat);
}

IniCopy::~IniCopy()
{
    settings_.reset(); // before its folder goes
}

std::optional<QByteArray> IniCopy::text()
{
    if (!valid_)
        return std::nullopt;
    settings_->sync();
    // Only an access error counts as failure; a format error still lets the text through.
    if (settings_->status() == QSettings::AccessError)
        return std::nullopt;
    QFile file(file_);
    // A file that is gone after sync() means an empty text; one that exists but cannot be opened
    // is a failure.
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? std::nullopt : std::optional<QByteArray>(QByteArray());
    return file.readAll();
}

} // namespace qx::ini
