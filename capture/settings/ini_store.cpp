/*
 * Caches the entries of an ini file under normalized keys and sends changes through the writer
 * queue. Each read first calls refresh(), which loads the file again when its size or time
 * changed. A write changes the cache at once and counts itself in pending_; until that count is
 * back to zero refresh() leaves the cache alone, and then jobDone() has the next read load the
 * file. mutex_ guards the cache and the count and must be held when refresh() is called.
 */
#include "capture/settings/ini_store.h"

#include "capture/settings/ini_file.h"
#include "capture/settings/ini_writer.h"

#include <QFileInfo>
#include <QTimeZone>
#include <QtDebug>

#include <map>
#include <memory>

namespace qx::ini {

namespace {

// Drops every spelling of the key but `keep`, so the file holds one.
void removeOtherSpellings(QSettings& settings, const QString& normalized, const QString& keep)
{
    // allKeys() returns a list of its own, so removing keys inside the loop does not disturb it.
    for (const QString& key : settings.allKeys()) {
        if (key != keep && normalizeKey(key) == normalized)
            settings.remove(key);
    }
}

} // namespace

QString normalizeKey(const QString& key)
{
    QString result;
    result.reserve(key.size());
    for (const QChar c : key) {
        // Skips leading and doubled slashes, so at most one is left at the end to chop:
        // "/Capture//Delay/" becomes "capture/delay".
        if (c == QLatin1Char('/') && (result.isEmpty() || result.endsWith(QLatin1Char('/'))))
            continue;
        result += c.toLower();
    }
    if (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

void Store::refresh()
{
    if (loaded_ && pending_ > 0)
        return; // the cache holds writes that are not in the file yet
    // Size and time are taken before the file is read. If the host writes in between, the older
    // stamp is stored and the next call loads again.
    const QFileInfo info(path_);
    const bool exists = info.exists();
    // The -1 tells a missing file from an empty one; a file that stays missing compares equal and
    // is not looked for again by reading.
    const qint64 size = exists ? info.size() : -1;
    const QDateTime modified
        = exists ? info.fileTime(QFileDevice::FileModificationTime).toTimeZone(QTimeZone::utc()) : QDateTime();
    if (loaded_ && size == size_ && modified == modified_)
        return;
    cache_.clear();
    if (exists) {
        const IniRead read = readIniFile(path_);
        if (read.state != IniRead::State::read && read.state != IniRead::State::missing)
            qWarning().noquote() << "Settings:" << info.fileName()
                                 << "is not read, its settings are taken as empty:" << read.problem();
        // A file that was not read has empty bytes, which leaves the cache empty.
        IniCopy copy(read.bytes);
        QSettings& settings = copy.settings();
        for (const QString& key : settings.allKeys()) {
            Entry& entry = cache_[normalizeKey(key)];
            // When the file holds several spellings of a key, the first in allKeys() order gives
            // the spelling and the last gives the value.
            if (entry.key.isEmpty())
                entry.key = key;
            entry.value = settings.value(key);
        }
    }
    loaded_ = true;
    size_ = size;
    modified_ = modified;
}

QVariant Store::value(const QString& key, const QVariant& defaultValue)
{
    QMutexLocker lock(&mutex_);
    refresh();
    const auto it = cache_.constFind(normalizeKey(key));
    return it == cache_.constEnd() ? defaultValue : it->value;
}

bool Store::contains(const QString& key)
{
    QMutexLocker lock(&mutex_);
    refresh();
    return cache_.contains(normalizeKey(key));
}

void Store::setValue(const QString& key, const QVariant& value, DoneFunction done)
{
    const QString normalized = normalizeKey(key);
    QString spelling;
    {
        QMutexLocker lock(&mutex_);
        refresh();
        Entry& entry = cache_[normalized];
        // A known key keeps its spelling: setting "Delay" where the file has "delay" writes
        // "delay".
        if (entry.key.isEmpty())
            entry.key = key;
        entry.value = value;
        spelling = entry.key;
        // Raised under the same lock as the cache change, so no refresh() in between can drop the
        // new value.
        ++pending_;
    }
    // Submitted without the lock, since jobDone() takes the same mutex_.
    submit(
        path_,
        [normalized, spelling, value](QSettings& settings) {
            removeOtherSpellings(settings, normalized, spelling);
            settings.setValue(spelling, value);
        },
        [this, done = std::move(done)](QSettings::Status status, platform::ErrorCode reason) {
            // Comes before the caller's function, which may therefore read the store: the lock is
            // free again and, after the last write, the file is loaded anew.
            jobDone();
            if (done)
                done(status, reason);
        });
}

void Store::remove(const QString& key)
{
    const QString normalized = normalizeKey(key);
    // Starts with the key as given, so it is removed from the file even when the cache does not
    // know it.
    QStringList spellings{key};
    {
        QMutexLocker lock(&mutex_);
        refresh();
        // The slash keeps the match to whole segments: removing "capture" takes "capture/delay"
        // along but not "capturemode".
        const QString below = normalized + QLatin1Char('/');
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it.key() == normalized || it.key().startsWith(below)) {
                if (!spellings.contains(it->key))
                    spellings << it->key;
                it = cache_.erase(it);
            } else {
                ++it;
            }
        }
        ++pending_;
    }
    submit(
        path_,
        [spellings](QSettings& settings) {
            for (const QString& spelling : spellings)
                settings.remove(spelling);
        },
        [this](QSettings::Status, platform::ErrorCode) { jobDone(); });
}

// After the last pending write, successful or not, the next read loads the
// file as it is: the cache never shows a value that did not reach the disk.
void Store::jobDone()
{
    QMutexLocker lock(&mutex_);
    if (--pending_ == 0)
        loaded_ = false;
}

Store& store(const QString& path)
{
    // Queued writes hold a pointer to their Store, so the stores must outlive every late callback,
    // also at exit.
    static QMutex registryMutex;
    static auto* registry = new std::map<QString, std::unique_ptr<Store>>; // never destroyed
    const QString key = normalizePath(path);
    QMutexLocker lock(&registryMutex);
    // The lock covers both lookup and creation, so two threads cannot make two stores, with
    // separate caches, for one path.
    std::unique_ptr<Store>& slot = (*registry)[key];
    if (!slot)
        slot.reset(new Store(key));
    return *slot;
}

} // namespace qx::ini
