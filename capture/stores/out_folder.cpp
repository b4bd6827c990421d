/*
 * Sweeps leftovers by mapping each file name back to the name it was being written for.
 */
#include "capture/stores/out_folder.h"

#include "capture/stores/store_paths.h"

#include <QRegularExpression>

namespace qx::capture {

namespace {

bool isOutFileName(const QString& name)
{
    // Anchored at both ends: "12-3.qimg" passes, "12-3.png" and "x12-3.qimg" do not.
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,10}-\\d{1,20}\\.(qimg|qxproj)$"));
    return pattern.match(name).hasMatch();
}

} // namespace

void openOutFolder(const QString& folder, const QDateTime& since)
{
    if (!makeDataFolder(folder))
        return;
    removeFilesIn(folder, [&since](const QFileInfo& entry) {
        return isOutFileName(atomicWriteTargetOf(entry.fileName())) && entry.lastModified() < since;
    });
}

} // namespace qx::capture
