#pragma once

#include "capture/contracts/exit_codes.h"

#include <QtCore/QString>

namespace qx::captureplugin {

// The plug-in run: requires and answers "initialize", then serves the host
// over standard input and output until "shutdown" or the end of input.
// Returns the exit code (2 when the first message was not "initialize",
// noDisplayExitCode without a display).
int runPlugin(const QString& hostFolder);

// The recording worker run; 2 when no recording worker is built in,
// noDisplayExitCode for anything but a GIF conversion without a display.
int runWorker(const QString& hostFolder);

} // namespace qx::captureplugin
