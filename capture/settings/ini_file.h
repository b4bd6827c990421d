#pragma once

#include "qx/platform/errors.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// The plug-in's ini files as files: read without blocking, never through a
// final symlink and only as a regular file of bounded size, and replaced
// whole by an atomic write (a link is replaced itself, never written
// through, see whole_file.h). QSettings parses and prints the text on a private copy, so the
// format stays the one the host writes.
namespace qx::ini {

// The largest ini file read; a bigger one is not the plug-in's.
inline constexpr qint64 iniFileLimit = 8 << 20;

struct IniRead {
    enum class State {
        missing, // no file: reads give defaults, a write creates it
        read, // a regular file, read whole
        notAFile, // a symlink, FIFO or device: reads give defaults, a write replaces it
        unreadable, // a folder, too large, or a read that failed: a write fails and keeps it
    };
    State state = State::missing;
    QByteArray bytes;
    platform::ErrorCode error = platform::error::success; // why it was not read

    // Why a file that is there was not read, in English for the log; empty when it was.
    QString problem() const;
};

// Reads an ini file as above.
IniRead readIniFile(const QString& path);

// A private copy of an ini text, for QSettings to read and change.
class IniCopy {
public:
    explicit IniCopy(const QByteArray& text);
    ~IniCopy();
    IniCopy(const IniCopy&) = delete;
    IniCopy& operator=(const IniCopy&) = delete;

    // False when the copy could not be made; settings() is then empty.
    bool isValid() const { return valid_; }
    QSettings& settings() { return *settings_; }
    // The text with the settings' changes; nothing when they could not be printed.
    std::optional<QByteArray> text();

private:
    QTemporaryDir folder_;
    QString file_;
    bool valid_ = false;
    std::unique_ptr<QSettings> settings_;
};

} // namespace qx::ini
