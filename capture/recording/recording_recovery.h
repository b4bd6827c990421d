#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// Recordings whose plug-in went away while they ran: a worker finishes its
// take under the temporary name ("<recording>.mp4.<32 hex digits>.partial.mp4"),
// or plays up to its last fragment when it was killed too. The plug-in's next
// start gives each the recording's own name with a "recovered" mark.
namespace qx::capture::recording {

// Names each such take in `folder` "<recording>_recovered.mp4" (then
// "_recovered_2.mp4", … when that is taken), never over a file, once no
// process has it open any more (a worker may still finish it: it is waited
// for `patience`, else left for the next start). A take that holds no
// picture has nothing to recover and is removed; one that cannot be read is
// left for the next start; links, FIFOs and other people's files are left
// alone. The recovered files' paths.
// Whether `folder` holds a file named as an interrupted take.
bool hasInterruptedRecordings(const QString& folder);

QStringList recoverInterruptedRecordings(
    const QString& folder, std::chrono::milliseconds patience = std::chrono::seconds(10));

// What to tell the person once about the recovered files: a title and a text.
struct RecoveryNotice {
    QString title;
    QString text;
};
RecoveryNotice recoveryNotice(const QStringList& recovered);

} // namespace qx::capture::recording
