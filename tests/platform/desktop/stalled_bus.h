#pragma once

#include "tests/host/temp_folder.h"

#include <string>
#include <vector>

namespace qx::testhost {

// A bus socket that takes connections and never answers them, as the socket
// of a bus daemon that froze does; reached at address().
class StalledBus {
public:
    StalledBus();
    ~StalledBus();
    StalledBus(const StalledBus&) = delete;
    StalledBus& operator=(const StalledBus&) = delete;

    bool listening() const { return socket_ >= 0; }
    std::string address() const { return "unix:path=" + folder_ / "bus"; }
    // The folder the socket is "bus" in: a user bus's $XDG_RUNTIME_DIR.
    const std::string& folder() const { return folder_.path(); }
    // Connects until the socket's queue is full, as clients of a frozen bus
    // pile up; false when it did not fill.
    bool fillQueue();

private:
    TempFolder folder_{"quillet-stalled-bus"};
    int socket_ = -1;
    std::vector<int> queued_;
};

} // namespace qx::testhost
