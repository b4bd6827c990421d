/*
 * Gives a test a folder of its own and reads, writes and lists files in it by name; `mode` alone
 * takes a full path.
 */
#pragma once

// A scratch folder for one test, removed with everything in it afterwards.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace qx::capture::testing {

class ScratchFolder {
public:
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    QByteArray read(const QString& name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void write(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(file(name)).path());
        QFile f(file(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }

    QStringList entries(const QString& sub = QString()) const
    {
        // Hidden and system entries are listed too, so leftover dot files and dangling links show
        // up.
        return QDir(sub.isEmpty() ? path() : file(sub))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // `lstat` describes a link itself, not its target; the mask keeps the permission bits with
    // setuid, setgid and sticky, and a failed call gives 0.
    static unsigned mode(const QString& path)
    {
        struct stat st { };
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

private:
    QTemporaryDir dir_;
};

} // namespace qx::capture::testing
