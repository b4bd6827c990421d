#pragma once

// Debian's flameshot as the benches run it beside the plug-in: its daemon on
// a session bus of its own, and `flameshot gui` started at each press of
// Ctrl+Alt+F, which the bench holds as a desktop's hotkey daemon does.

#include "bench/overlay/screen_watch.h"
#include "tests/host/temp_folder.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace qx::bench {

// Starts a program with its output going to `outputTo` (-1: /dev/null) and
// its errors to /dev/null; 0 when it could not be started.
pid_t spawn(std::vector<std::string> args, int outputTo = -1);
// Ends a program started by spawn and waits for it.
void end(pid_t pid);

// Whether `flameshot --version` runs.
bool peerInstalled();

class Peer {
public:
    explicit Peer(ScreenWatch& screen);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool ready() const { return ready_; }
    // The hotkey daemon's part of a press of Ctrl+Alt+F: `flameshot gui`.
    void onPress();

    pid_t daemon() const { return daemon_; }
    // The `flameshot gui` of the last press; 0 before the first.
    pid_t lastGui() const { return clients_.empty() ? 0 : clients_.back(); }

private:
    ScreenWatch& screen_;
    testhost::TempFolder home_;
    pid_t bus_ = 0;
    pid_t daemon_ = 0;
    std::vector<pid_t> clients_;
    bool ready_ = false;
};

} // namespace qx::bench
