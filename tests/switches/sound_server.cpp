/*
 * Runs a private PulseAudio daemon with one null sink, reachable through a Unix socket in the
 * object's own folder. The constructor starts it and waits for the socket file; running_ stays
 * false if the program is missing, exits early or takes too long. The destructor ends it with
 * SIGTERM.
 */
#include "tests/switches/sound_server.h"

#include <csignal>
#include <filesystem>
#include <thread>

namespace qx::testhost {

namespace {

constexpr char program[] = "/usr/bin/pulseaudio";

} // namespace

SoundServer::SoundServer()
    : socket_(folder_ / "pulse.sock")
{
    if (!std::filesystem::exists(program))
        return;
    std::filesystem::create_directories(folder_ / "home");
    std::filesystem::create_directories(folder_ / "run");
    PluginProcess::Options options;
    options.program = program;
    // -n skips the default configuration, so only the modules named here load. Staying in the
    // foreground keeps the daemon the direct child that the destructor signals.
    options.arguments = {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no",
        "--log-target=stderr", "-L",
        "module-null-sink sink_name=quillet_test sink_properties=device.description=Quillet-Test", "-L",
        "module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
    options.environment = {{"HOME", folder_ / "home"}, {"XDG_RUNTIME_DIR", folder_ / "run"}};
    options.unset = {"PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"};
    process_ = std::make_unique<PluginProcess>(options);
    // The socket appears once the server listens; a bounded wait.
    for (int i = 0; i < 1000 && !running_; ++i) {
        running_ = std::filesystem::exists(socket_);
        // Each pass waits up to 20 ms, so 1000 passes give about 20 seconds; a daemon that exits
        // ends the wait early.
        if (!running_ && process_->waitExit(std::chrono::milliseconds(20)))
            return;
    }
}

SoundServer::~SoundServer()
{
    if (process_)
        process_->kill(SIGTERM);
}

} // namespace qx::testhost
