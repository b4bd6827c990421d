/*
 * Turns a JSON object into one output line, written under a process-wide lock.
 */
#include "capture/workers/worker_output.h"

#include <QJsonDocument>

#include <cstdio>
#include <mutex>

namespace qx::capture {

void writeJsonLine(const QJsonObject& object)
{
    static std::mutex outputMutex;
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    const std::lock_guard lock(outputMutex);
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    // A piped stdout is fully buffered; unflushed, the line would wait there.
    std::fflush(stdout);
}

} // namespace qx::capture
