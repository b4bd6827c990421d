/*
 * Measures each press twice, by the first changed pixel on the screen and by the figure the
 * plug-in logs, and counts it late if either is over the goal. The same rounds run on two desktops
 * in turn, each with a window manager and a plug-in started for it, and one Tally carries across
 * both. A press depends on the one before: the capture must be closed and the screen back as it
 * was before the next begins.
 */
#include "bench/overlay/person_presses.h"

#include "bench/overlay/our_plugin.h"
#include "bench/overlay/screen_watch.h"
#include "tests/capture/screen/focused_window.h"
#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include <cstdio>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace qx::bench;

constexpr int rounds = 5; // of each way of pressing
constexpr int goalMs = 300;
constexpr auto between = 2000ms; // a person's captures are seconds apart
constexpr Fingers ways[]
    = {{"letter up, then the modifiers", false, 120ms}, {"modifiers up, the letter held", true, 800ms}};

// The figure the plug-in logged after `before` figures, waited for.
std::optional<int> nextFigure(const OurPlugin& plugin, std::size_t before)
{
    // The log line may come after the pixels change, so it gets up to 10 s.
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
        const std::vector<int> figures = plugin.overlayUpFigures();
        // With 3 figures before the press, this waits for a fourth and returns figures[3].
        if (figures.size() > before)
            return figures[before];
        std::this_thread::sleep_for(10ms); // polls the log
    }
    return std::nullopt;
}

struct Tally {
    int presses = 0;
    int late = 0; // past the goal
};

// False when a capture failed.
bool pressOn(const char* desktop, Tally& tally)
{
    // On a 1920 x 1080 screen the strips lie at x 0, 960 and 1919 and at y 0, 540 and 1079. The
    // window below covers x 100 to 740 and y 100 to 400, which leaves room for its frame.
    ScreenWatch screen;
    screen.paint(0x5a7fa6);
    // Outside the strips the screen is watched on: its focus and frame never count as a change.
    FocusedWindow other(100, 100, 640, 300);
    OurPlugin plugin;
    if (!plugin.ready())
        return false;
    std::printf("  %s:\n", desktop);
    for (int round = 0; round < rounds; ++round) {
        for (const Fingers& fingers : ways) {
            // Asked for before every press, as the capture before it took the keyboard.
            if (!other.focus()) {
                std::fprintf(stderr, "person presses: the other window did not take the focus\n");
                return false;
            }
            const std::vector<std::uint8_t> desktopPixels = screen.sample();
            // Counted before the key goes down, so that this press's own figure can't be taken for
            // an old one.
            const std::size_t before = plugin.overlayUpFigures().size();
            const std::optional<double> ms = screen.timePress('a', fingers);
            // The log is waited for only when the screen changed at all.
            const std::optional<int> up = ms ? nextFigure(plugin, before) : std::nullopt;
            if (!up) {
                std::fprintf(stderr, "person presses: no overlay after the key\n%s\n", plugin.log().c_str());
                return false;
            }
            // Exactly 300 ms is still in time.
            const bool late = *ms > goalMs || *up > goalMs;
            ++tally.presses;
            tally.late += late;
            std::printf("    %-31s first changed pixel %4.0f ms, the plug-in's overlay up %4d ms%s\n", fingers.name,
                *ms, *up, late ? "  <- longer than 300 ms" : "");
            if (!screen.closeWithEscape(desktopPixels)) {
                std::fprintf(stderr, "person presses: Escape did not close the capture\n");
                return false;
            }
            std::this_thread::sleep_for(between);
        }
    }
    return true;
}

} // namespace

int runPersonPresses()
{
    std::printf("person presses, Ctrl+Alt+A under openbox with another window in focus:\n");
    Tally tally;
    int failures = 0;
    for (const bool composited : {false, true}) {
        qx::testsupport::WindowManager manager;
        if (!manager.manages()) {
            std::fprintf(stderr, "person presses: openbox did not start: %s\n", manager.failure().c_str());
            return failures + 1;
        }
        // Declared after the manager, so it is torn down before it.
        std::optional<qx::testsupport::Compositor> compositor;
        // The compositor is made only on the second pass; on the first the && stops before
        // emplace().
        if (composited && !compositor.emplace().up()) {
            std::fprintf(stderr, "person presses: xcompmgr did not start\n");
            return failures + 1;
        }
        // A failed desktop counts once and doesn't keep the other from being tried.
        failures += !pressOn(composited ? "with xcompmgr" : "without a compositor", tally);
    }
    if (tally.late == 0)
        std::printf("  all %d presses brought the overlay up within %d ms\n", tally.presses, goalMs);
    else
        std::printf("  %d of %d presses took longer than %d ms\n", tally.late, tally.presses, goalMs);
    return failures;
}
