#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace qx {

// How long reading one file named from outside may take.
inline constexpr std::chrono::milliseconds outsideFileTimeLimit{10000};

// The whole of a file named from outside (the host, a clipboard file list, a
// stored index): opened without blocking and without following a last
// symlink, only a regular file of at most `limit` bytes, read within the
// time limit. Nothing for anything else. For worker threads.
std::optional<QByteArray> readOutsideFile(
    const QString& path, qint64 limit, std::chrono::milliseconds timeLimit = outsideFileTimeLimit);

// The first `count` bytes (fewer when it is shorter) of a regular file of any
// size, opened as readOutsideFile opens it; nothing for anything else. Quiet:
// for markers and lock files that are looked at often.
std::optional<QByteArray> readOutsideFileStart(
    const QString& path, qint64 count, std::chrono::milliseconds timeLimit = outsideFileTimeLimit);

} // namespace qx
