#include "bench/overlay/side_by_side.h"

#include "bench/overlay/our_plugin.h"
#include "bench/overlay/peer.h"
#include "bench/overlay/screen_watch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace qx::bench;

constexpr int rounds = 11;
constexpr Fingers person{"a person's press", false, 120ms};
constexpr auto between = 2000ms; // a person's captures are seconds apart
// The first press comes as a person's first comes, after the programs sat
// idle: past the plug-in's trims after its warm-up and at 20 s, and past the
// release of its overlays' graphics 15 s after the warm-up.
constexpr auto idleFirst = 30s;

struct Figures {
    std::vector<double> ms;
    double median() const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
    }
};

// A program that captures on Ctrl+Alt+letter, ready to be pressed.
struct Contestant {
    const char* name;
    xcb_keysym_t letter;
    std::function<void()> onPress; // runs right after the press: a hotkey daemon's part
    Figures figures;
    double first = 0; // the first press after start-up
};

// The first press after start-up, kept apart, then `rounds` warm ones,
// taking turns.
bool measure(ScreenWatch& screen, const std::vector<Contestant*>& contestants)
{
    const std::vector<std::uint8_t> desktop = screen.sample();
    std::this_thread::sleep_for(idleFirst);
    for (int i = 0; i <= rounds; ++i) {
        for (Contestant* c : contestants) {
            const std::optional<double> ms = screen.timePress(c->letter, person, c->onPress);
            if (!ms) {
                std::fprintf(stderr, "side by side: nothing showed after %s's key\n", c->name);
                return false;
            }
            if (i > 0)
                c->figures.ms.push_back(*ms);
            else
                c->first = *ms;
            if (!screen.closeWithEscape(desktop)) {
                std::fprintf(stderr, "side by side: Escape did not close %s's capture\n", c->name);
                return false;
            }
            std::this_thread::sleep_for(between);
        }
    }
    return true;
}

void print(const Contestant& c)
{
    const Figures& f = c.figures;
    const auto [low, high] = std::minmax_element(f.ms.begin(), f.ms.end());
    std::printf("  %-10s %6.0f ms  (min %.0f, max %.0f; each:", c.name, f.median(), *low, *high);
    for (double ms : f.ms)
        std::printf(" %.0f", ms);
    std::printf(")\n  %-10s %6.0f ms  the first press after start-up\n", "", c.first);
}

} // namespace

int runSideBySide()
{
    ScreenWatch screen;
    screen.paint(0x5a7fa6);
    std::printf(
        "side by side, Ctrl+Alt+key to the first changed pixel, median of %d warm presses each and the first:\n",
        rounds);
    // One after the other, each alone on the machine: neither's idle work
    // falls into the other's presses.
    Contestant plugin{"ours", 'a', {}, {}};
    std::vector<int> ownFigures; // the plug-in's own "overlay up", press by press
    {
        OurPlugin ours;
        if (!ours.ready())
            return 1;
        if (!measure(screen, {&plugin})) {
            std::fprintf(stderr, "%s\n", ours.log().c_str());
            return 1;
        }
        ownFigures = ours.overlayUpFigures();
    }
    print(plugin);
    if (!ownFigures.empty()) {
        std::vector<double> warm(ownFigures.begin() + 1, ownFigures.end());
        std::printf("  %-10s %6.0f ms  the plug-in's own \"overlay up\", warm (median); %d ms the first\n", "",
            Figures{warm}.median(), ownFigures.front());
    }
    if (!peerInstalled()) {
        std::printf("  flameshot is not installed (Debian's flameshot); no ratio\n");
        return 0;
    }
    Peer peer(screen);
    Contestant flameshot{"flameshot", 'f', [&] { peer.onPress(); }, {}};
    if (!peer.ready() || !measure(screen, {&flameshot}))
        return 1;
    print(flameshot);
    std::printf("  ratio      %6.2f  (ours / flameshot)\n", plugin.figures.median() / flameshot.figures.median());
    std::printf("  first      %6.2f  (ours / flameshot, the first press after start-up)\n",
        flameshot.first > 0 ? plugin.first / flameshot.first : 0.0);
    return 0;
}
