#pragma once

#include <QJsonObject>

// The worker side of the plug-in's worker processes: the lines they answer with.
namespace qx::capture {

// Writes the object as one compact JSON line on standard output and flushes
// it. Any thread: lines of two threads never mix.
void writeJsonLine(const QJsonObject& object);

} // namespace qx::capture
