#pragma once

// The "out" folder of the data folder, where pictures and annotation packages
// wait for the host: "<pid>-<n>.qimg" and "<pid>-<n>.qxproj". They are written
// under temporary names and renamed when whole; the host takes them from
// there, so the folder keeps no index and no finished file is ever swept.

#include <QDateTime>
#include <QString>

namespace qx::capture {

// Opens the folder: makes it (owner-only, an existing one closed to others)
// and deletes the temporary files of writes that a killed process left,
// those last changed before `since`, so that writes begun since stay. Touches
// the disk: for a worker thread.
void openOutFolder(const QString& folder, const QDateTime& since);

} // namespace qx::capture
