/*
 * Runs a PulseAudio daemon on a generated script, with its home, runtime folder and socket inside
 * a temporary folder. The constructor waits for the socket to appear, and tones can be added later
 * by running pactl against that address.
 */
#include "tests/support/sound_server.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace qx::testhost {

namespace {

constexpr char program[] = "/usr/bin/pulseaudio";

} // namespace

SoundServer::SoundServer(Sounds sounds)
    : socket_(folder_ / "pulse.sock")
{
    // Without the program `process_` stays null, which the destructor checks for.
    if (!std::filesystem::exists(program))
        return;
    std::filesystem::create_directories(folder_ / "home");
    std::filesystem::create_directories(folder_ / "run");
    const std::string script = folder_ / "server.pa";
    {
        // The inner block closes the stream, so the script is complete on disk before the server
        // starts to read it.
        std::ofstream out(script);
        out << "load-module module-null-sink sink_name=quillet_test sink_properties=device.description=Quillet-Test\n";
        if (sounds.outputTone > 0)
            out << "load-module module-sine sink=quillet_test frequency=" << sounds.outputTone << "\n";
        if (sounds.inputTone > 0)
            out << "load-module module-sine-source source_name=quillet_tone rate=48000 frequency=" << sounds.inputTone
                << "\nset-default-source quillet_tone\n";
        if (sounds.suspendOnIdle)
            out << "load-module module-suspend-on-idle\n";
        // Loaded last: the script runs in order, so the devices above exist by the time the socket
        // shows that the server listens.
        out << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket_ << "\n";
    }
    PluginProcess::Options options;
    options.program = program;
    // `-n` skips the default script, and an idle time of -1 keeps the server running while no
    // client is connected.
    options.arguments = {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no",
        "--log-target=stderr", "-F", script};
    options.environment = {{"HOME", folder_ / "home"}, {"XDG_RUNTIME_DIR", folder_ / "run"}};
    // These would otherwise tie the server to the surrounding session.
    options.unset = {"PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"};
    process_ = std::make_unique<PluginProcess>(options);
    // The socket appears once the server listens; a bounded wait.
    for (int i = 0; i < 1000 && !running_; ++i) {
        running_ = std::filesystem::exists(socket_);
        // Each round waits up to 20 ms for an exit, so 1000 rounds give about 20 seconds. A server
        // that has ended stops the wait early, with `running_` still false.
        if (!running_ && process_->waitExit(std::chrono::milliseconds(20)))
            return;
    }
}

bool SoundServer::playTone(int hz)
{
    PluginProcess::Options options;
    options.program = "/usr/bin/pactl";
    options.arguments = {"load-module", "module-sine", "sink=quillet_test", "frequency=" + std::to_string(hz)};
    options.environment = {{"PULSE_SERVER", address()}, {"HOME", folder_ / "home"}};
    PluginProcess pactl(options);
    // The tone counts as started only when pactl exits with 0 within ten seconds.
    return pactl.waitExit(10s) == 0;
}

SoundServer::~SoundServer()
{
    if (process_)
        process_->kill(SIGTERM);
}

} // namespace qx::testhost
