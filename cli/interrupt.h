#pragma once

#include <cstdint>
#include <functional>

// Ctrl+C, a kill or the terminal closing: a process-wide flag that every wait
// consults, and a hook that tells the host what is no longer wanted.
namespace qx::cli {

// From here on SIGINT, SIGTERM and SIGHUP set the flag instead of ending the
// process; a run that has not finished 2 s later is ended with exit code 130.
void installInterruptHandler();
// The handler's work for one event; the signal thread calls it.
void onConsoleControl();

bool interrupted();
// Pauses `ms`; false when an interruption came before or during the pause.
bool sleepUnlessInterrupted(std::int64_t ms);
void setInterruptHook(std::function<void()> hook);
void clearInterruptHook();
// The run has finished its work: the handler lets the process end by itself.
void signalFinished();

} // namespace qx::cli
