/*
 * Switches the lid-close action of a power scheme to 0 and later restores what was there, keeping
 * the old values both in memory and in a small JSON file. The file is written before the scheme is
 * touched and removed once the values are back or the scheme can no longer be read. Applying,
 * following a scheme change and releasing share the active flag, the applied scheme and the saved
 * record. The constructor runs the same restore step on a file it finds, before any new override
 * can begin.
 */
#include "switches/backends/lid_override.h"

#include "qx/platform/files.h"
#include "qx/platform/power.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {

namespace {

std::string schemeText(const QUuid& scheme)
{
    return scheme.toString(QUuid::WithoutBraces).toStdString();
}

// Accepts exactly 1, 2 or 3. A 0 is refused because it is the override's own value, and 1.5 or a
// string gives none as well.
std::optional<std::int32_t> savedAction(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != 1 && number != 2 && number != 3)
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

constexpr qint64 recordLimit = 4096;

// The record file's bytes when it is a regular file of at most `recordLimit`
// bytes, opened without blocking and without following a final link.
std::optional<QByteArray> readRecordFile(const QString& path)
{
    // Without O_NONBLOCK, opening a FIFO at this path would wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    struct stat info { };
    // Checks the opened descriptor rather than the path, so the file tested is the file read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= recordLimit) {
        // The spare byte exposes a file that grew after the size check: a count of 4097 is over
        // the limit and gives none, instead of a cut-off record.
        QByteArray read(recordLimit + 1, Qt::Uninitialized);
        const ssize_t count = ::read(fd, read.data(), read.size());
        if (count >= 0 && count <= recordLimit) {
            read.resize(count);
            bytes = std::move(read);
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace

bool SystemPlans::lidPresent()
{
    return platform::powerLidPresent();
}

bool SystemPlans::lidActionLocked()
{
    return platform::powerLidActionLocked();
}

QUuid SystemPlans::activeScheme()
{
    return QUuid::fromString(QString::fromStdString(platform::powerActiveScheme()));
}

std::optional<PowerPlans::LidAction> SystemPlans::readLidAction(const QUuid& scheme)
{
    std::uint32_t ac = 0, dc = 0;
    // Both values must be read; one alone gives none, so callers never act on half a pair.
    if (platform::powerReadLidAction(schemeText(scheme), platform::PowerSource::Ac, &ac) != platform::error::success
        || platform::powerReadLidAction(schemeText(scheme), platform::PowerSource::Dc, &dc) != platform::error::success)
        return std::nullopt;
    return LidAction{static_cast<std::int32_t>(ac), static_cast<std::int32_t>(dc)};
}

bool SystemPlans::writeLidAction(const QUuid& scheme, const LidAction& action)
{
    const std::string text = schemeText(scheme);
    platform::ErrorCode code = platform::powerWriteLidAction(text, platform::PowerSource::Ac, action.ac);
    // Mains goes first and battery only after it succeeded, so a failure can leave the scheme half
    // changed. apply() allows for that when it undoes.
    if (code == platform::error::success)
        code = platform::powerWriteLidAction(text, platform::PowerSource::Dc, action.dc);
    // Selects the scheme again only if it is the active one; otherwise writing to an inactive
    // scheme would switch the user over to it.
    if (code == platform::error::success && platform::powerActiveScheme() == text)
        code = platform::powerSetActiveScheme(text);
    if (code != platform::error::success) {
        qWarning("LidOverride: the lid's action not written %s %u", text.c_str(), code);
        return false;
    }
    return true;
}

LidOverride::LidOverride(std::unique_ptr<PowerPlans> plans, QString recordPath)
    : plans_(std::move(plans))
    , recordPath_(std::move(recordPath))
{
    lidPresent_ = plans_->lidPresent();
    struct stat entry { };
    // lstat also finds a dangling link, which the read then refuses and removeRecord() deletes as
    // an entry of its own.
    if (recordPath_.isEmpty() || ::lstat(QFile::encodeName(recordPath_).constData(), &entry) != 0)
        return;
    const std::optional<QByteArray> bytes = readRecordFile(recordPath_);
    const std::optional<Record> record = bytes ? parseRecord(*bytes) : std::nullopt;
    if (!record) {
        qWarning().noquote() << "LidOverride: an unreadable record dropped" << recordPath_;
        removeRecord();
        return;
    }
    // When the write back fails the file stays, so the next start can try again.
    if (putBack(*record))
        removeRecord();
}

LidOverride::~LidOverride()
{
    release();
}

std::optional<LidOverride::Record> LidOverride::parseRecord(const QByteArray& bytes)
{
    if (bytes.size() > 4096)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    Record record{QUuid::fromString(object.value(QLatin1String("scheme")).toString()),
        savedAction(object.value(QLatin1String("ac"))), savedAction(object.value(QLatin1String("dc")))};
    // Text that is not valid JSON yields an empty object and so a null scheme, which ends here
    // too. One valid action is enough: {"ac":1} with a scheme restores mains and leaves battery
    // alone.
    if (record.scheme.isNull() || (!record.ac && !record.dc))
        return std::nullopt;
    return record;
}

LidOverride::Result LidOverride::apply()
{
    if (active_)
        return Result::Applied;
    if (!lidPresent_)
        return Result::NoLid;
    if (plans_->lidActionLocked())
        return Result::PolicyLocked;
    const QUuid scheme = plans_->activeScheme();
    const std::optional<PowerPlans::LidAction> current = scheme.isNull() ? std::nullopt : plans_->readLidAction(scheme);
    if (!current)
        return Result::Failed;
    Record record{scheme, std::nullopt, std::nullopt};
    // Only actions other than 0 are recorded. With ac 1 and dc 0 the record holds just ac, and
    // battery is not touched on restore.
    if (current->ac != 0)
        record.ac = current->ac;
    if (current->dc != 0)
        record.dc = current->dc;
    // Both actions are 0 already, so the override counts as active with no file and no saved
    // record, and release() will write nothing.
    if (!record.ac && !record.dc) {
        active_ = true;
        appliedScheme_ = scheme;
        return Result::Applied;
    }
    // The record must be on disk before the scheme changes; if the process died in between, the
    // user's actions would be lost.
    if (!writeRecord(record))
        return Result::Failed;
    if (plans_->writeLidAction(scheme, {0, 0})) {
        saved_ = record;
        active_ = true;
        appliedScheme_ = scheme;
        return Result::Applied;
    }
    // The failed write may have changed one of the two values. Those now at 0 that had a recorded
    // action are set back; if that fails too, the file is kept for the next start.
    if (const std::optional<PowerPlans::LidAction> now = plans_->readLidAction(scheme)) {
        PowerPlans::LidAction undo = *now;
        if (undo.ac == 0 && record.ac)
            undo.ac = *record.ac;
        if (undo.dc == 0 && record.dc)
            undo.dc = *record.dc;
        if ((undo.ac != now->ac || undo.dc != now->dc) && !plans_->writeLidAction(scheme, undo))
            return Result::Failed;
    } else {
        qWarning().noquote() << "LidOverride: the scheme is gone, nothing to put back" << scheme.toString();
    }
    removeRecord();
    return Result::Failed;
}

LidOverride::Result LidOverride::follow()
{
    if (!active_)
        return Result::Applied;
    const QUuid current = plans_->activeScheme();
    // An unknown active scheme leaves the override where it is, rather than releasing it with
    // nowhere to move.
    if (current.isNull() || current == appliedScheme_)
        return Result::Applied;
    // The old scheme gets its actions back first, since only one record is held at a time.
    release();
    return apply();
}

void LidOverride::release()
{
    if (!active_)
        return;
    // State is cleared before the restore, so a second call, such as the destructor's after an
    // explicit release, does nothing.
    active_ = false;
    appliedScheme_ = QUuid();
    const std::optional<Record> record = std::exchange(saved_, std::nullopt);
    if (record && putBack(*record))
        removeRecord();
}

// Returns true when nothing is left to do, including when the scheme cannot be read, and false
// only when the write fails. The callers delete the record file on true.
bool LidOverride::putBack(const Record& record)
{
    const std::optional<PowerPlans::LidAction> now = plans_->readLidAction(record.scheme);
    if (!now) {
        qWarning().noquote() << "LidOverride: the scheme is gone, nothing to put back" << record.scheme.toString();
        return true;
    }
    // Only a value still at 0 is replaced, so a choice made meanwhile survives. With ac 1 and dc 2
    // recorded and 0 and 3 found, the result is 1 and 3.
    const PowerPlans::LidAction restored{
        record.ac && now->ac == 0 ? *record.ac : now->ac, record.dc && now->dc == 0 ? *record.dc : now->dc};
    if (restored.ac == now->ac && restored.dc == now->dc)
        return true;
    return plans_->writeLidAction(record.scheme, restored);
}

bool LidOverride::writeRecord(const Record& record)
{
    // With no path this counts as success: the override still works, but its record lives in
    // memory alone.
    if (recordPath_.isEmpty())
        return true;
    QJsonObject object{{QStringLiteral("scheme"), record.scheme.toString(QUuid::WithoutBraces)}};
    if (record.ac)
        object.insert(QStringLiteral("ac"), *record.ac);
    if (record.dc)
        object.insert(QStringLiteral("dc"), *record.dc);
    QDir().mkpath(QFileInfo(recordPath_).absolutePath());
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (const platform::ErrorCode code = platform::writeFileAtomically(QFile::encodeName(recordPath_).toStdString(),
            std::string_view(text.constData(), std::size_t(text.size())), true);
        code != platform::error::success) {
        qWarning().noquote() << "LidOverride: the record not written" << recordPath_
                             << QString::fromStdString(platform::errorText(code));
        return false;
    }
    return true;
}

void LidOverride::removeRecord()
{
    if (!recordPath_.isEmpty())
        QFile::remove(recordPath_);
}

} // namespace qx
