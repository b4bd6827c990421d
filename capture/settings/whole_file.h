#pragma once

#include "qx/platform/errors.h"

#include <QByteArray>
#include <QString>

namespace qx {

// Puts `bytes` in place of `path` whole or not at all: a new temporary file
// beside it (0600), every byte written and flushed to disk, then renamed over
// it. A symlink there is replaced itself, never written through; a failure
// leaves the old file as it was.
platform::ErrorCode writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace qx
