#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The desktop clipboard. Reads and writes go through the application's
// QClipboard on the GUI thread; callers on other threads are served there
// and wait for the answer.
namespace qx::platform {

struct ClipboardFormat {
    QString name; // a MIME type or an X selection target name ("PNG")
    bool offered = false;
    QByteArray bytes; // empty when not offered or larger than the limit
};

struct ClipboardSnapshot {
    std::uint32_t sequence = 0; // clipboardSequenceNumber() when the contents were read
    QList<ClipboardFormat> formats; // the asked formats, in the asked order
    QString text; // text/plain
    QStringList files; // local files of text/uri-list, in order
};

// The raw contents of the asked formats, each kept when it has 1 to
// maxBytes bytes; nothing when no application runs or its thread does not
// answer (the clipboard cannot be read).
std::optional<ClipboardSnapshot> readClipboard(const QStringList& formatNames, qint64 maxBytes);

// Counts the changes of the clipboard's owner (XFixes), from 1 at the first
// call; 0 without a display.
std::uint32_t clipboardSequenceNumber();

// Puts the files on the clipboard to be pasted as copies: text/uri-list and
// x-special/gnome-copied-files. False when no application runs.
bool setClipboardFiles(const QStringList& paths);

} // namespace qx::platform
