#pragma once

#include "capture/recording/worker_protocol.h"

#include <QJsonObject>

#include <stop_token>
#include <string>

// The worker side of the recording worker protocol: one request on standard
// input, control lines after it; progress lines and one final line on
// standard output.
namespace qx::capture::recording {

struct InputBuffer {
    int fd = 0;
    std::string bytes; // read and not yet taken as lines; at most 65,536
    bool ended = false; // the input ended, failed or overflowed
};

// Takes the next complete line as a JSON object (an empty one when it is
// none), reading what waits without ever blocking; false when no complete
// line is there now.
bool readLine(InputBuffer& input, QJsonObject& line);

// Applies every control line to `control` and the streams until stopped.
// The end of input (the plug-in went away) sets stop, and then abandoned for
// a recording, whose take is kept, or discard for a conversion.
void controlReader(
    int intervalMs, InputBuffer& input, Control& control, const Options& options, bool recording, std::stop_token stop);

// The whole worker: the exit code (0 after the final line, 2 without a usable request).
int runWorker();
// runWorker on a thread of its own.
int workerMain();

} // namespace qx::capture::recording
