#pragma once

#include "capture/settings/ini_writer.h"

#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

// Cached reads and queued writes of one ini file that another process (the
// host) may write as well.
namespace qx::ini {

// Lower case, without empty segments or a trailing "/": the form under which
// spellings of one key meet.
QString normalizeKey(const QString& key);

class Store {
public:
    struct Entry {
        QString key; // the one spelling this key is written with
        QVariant value;
    };

    QVariant value(const QString& key, const QVariant& defaultValue = {});
    bool contains(const QString& key);
    // The cache shows the value at once; the file is written by the writer thread,
    // which then calls `done` (when given) with the write's outcome.
    void setValue(const QString& key, const QVariant& value, DoneFunction done = {});
    // Removes the key and every key below it.
    void remove(const QString& key);

    const QString& path() const { return path_; }

private:
    friend Store& store(const QString& path);
    explicit Store(QString path)
        : path_(std::move(path))
    {
    }

    void refresh();
    void jobDone();

    const QString path_;
    QMutex mutex_;
    QMap<QString, Entry> cache_;
    bool loaded_ = false;
    qint64 size_ = -1;
    QDateTime modified_;
    int pending_ = 0;
};

// The store of a file, made on first request and kept for the process's life.
// Paths are matched exactly after being made absolute and clean.
Store& store(const QString& path);

} // namespace qx::ini
