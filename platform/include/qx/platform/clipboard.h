#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

// The desktop clipboard. Writes go through the application's QClipboard on
// the GUI thread; callers on other threads are served there and wait for the
// answer. Reads on other threads go to the X server on a connection of their
// own, so the GUI thread never waits for another program's transfer.
namespace qx::platform {

struct ClipboardFormat {
    QString name; // a MIME type or an X selection target name ("PNG")
    bool offered = false;
    bool tooBig = false; // offered with more bytes than the limit: not read
    QByteArray bytes; // empty when not offered or larger than the limit
};

struct ClipboardSnapshot {
    std::uint32_t sequence = 0; // clipboardSequenceNumber() when the contents were read
    QList<ClipboardFormat> formats; // the asked formats, in the asked order
    QString text; // text/plain
    bool textTooBig = false; // the text has more bytes than the limit: not read
    QStringList files; // local files of text/uri-list, in order
};

// The raw contents of the asked formats, each kept when it has 1 to
// maxBytes bytes, and the text and files, each read up to maxBytes too.
// Nothing when the clipboard cannot be read: the clipboard's owner did not
// answer within `timeout`, or under the Null back end no application runs or
// its thread does not answer. On a thread other than the GUI thread the read
// waits for nothing there; on the GUI thread it goes through QClipboard, which
// blocks while another program transfers a large value.
std::optional<ClipboardSnapshot> readClipboard(
    const QStringList& formatNames, qint64 maxBytes, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Counts the changes of the clipboard's owner (XFixes), from 1 at the first
// call; 0 without a display.
std::uint32_t clipboardSequenceNumber();

// Puts the files on the clipboard to be pasted as copies: text/uri-list and
// x-special/gnome-copied-files. False when no application runs.
bool setClipboardFiles(const QStringList& paths);

} // namespace qx::platform
