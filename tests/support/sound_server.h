#pragma once

#include "tests/host/plugin_process.h"
#include "tests/host/temp_folder.h"

#include <memory>
#include <string>

namespace qx::testhost {

// A private sound server with one output ("Quillet-Test"), reached through
// `address()` as PULSE_SERVER. Ended when destroyed.
class SoundServer {
public:
    struct Sounds {
        int outputTone = 0; // Hz of a sine the output plays; 0: it is silent
        int inputTone = 0; // Hz of a sine input made the default input; 0: none
        bool suspendOnIdle = false; // idle devices are suspended, as desktops have them
    };

    SoundServer()
        : SoundServer(Sounds{})
    {
    }
    explicit SoundServer(Sounds sounds);
    ~SoundServer();

    // False when no server program is installed or it did not come up.
    bool running() const { return running_; }
    std::string address() const { return "unix:" + socket_; }
    // Starts a sine of `hz` on the output, as a program that begins to play;
    // false when the server did not take it.
    bool playTone(int hz);

private:
    TempFolder folder_;
    std::string socket_;
    std::unique_ptr<PluginProcess> process_;
    bool running_ = false;
};

} // namespace qx::testhost
