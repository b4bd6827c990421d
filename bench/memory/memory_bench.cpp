// The capture plug-in's memory beside flameshot's, on one X server in one
// run: the plug-in started through its launcher under the stand-in host,
// warm and idle, with its overlay up after the capture key, with a selection
// dragged, with the editor open on a small picture and after the editor
// closed; a second plug-in idle and 30 s after its settings window, shown and
// closed with Escape, gave its graphics back (beside that idle figure); flameshot's daemon idle and its `flameshot gui`
// process with its overlay up and a selection dragged. Keys and drags go through XTest.
// The selection rows sum the plug-in and the processes under it (the text
// scan's worker while it lives): settled, and at the most private memory
// they held while the selection's text scan ran.
//
//   memory_bench [--mappings] [--settings] [--heap-trace DIR] [--selection-heap-trace DIR]
//                [--software | --opengl]
//
// --mappings also lists the plug-in's largest mappings at each stage, a file's code
// ("(code)", its executable mapping) apart from the rest of it, and the selection's
// mappings with the most private memory;
// --settings measures the settings window's plug-in alone;
// --heap-trace preloads a heap tracer into the settings window's plug-in and
// writes to DIR the blocks allocated from the window's show on that are still
// live at the last reading, by call stack ("live.txt"), with the allocator's
// counts at the show and then ("armed.xml", "dumped.xml");
// --selection-heap-trace does the same for the capture's plug-in from the overlay
// up to the selection made;
// --software and --opengl start the plug-in with that renderer (the host's
// appearance "renderer") in place of the one it picks for the display.
#include "bench/memory/process_memory.h"
#include "bench/overlay/our_plugin.h"
#include "bench/overlay/peer.h"
#include "bench/overlay/screen_watch.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace qx::bench;

constexpr Fingers person{"a person's press", false, 120ms};
// Past the plug-in's first idle trim, 20 s after it started.
constexpr auto idleAfter = 25s;
// Past the release of a hidden window's graphics, 20 s after it was hidden.
constexpr auto closedAfter = 25s;
// The settings window's graphics went, logged 21 s after it was hidden; the
// reading comes this long after.
constexpr char settingsReleased[] = "Capture: the settings window gave its graphics and pages back";
constexpr auto afterRelease = 30s;

enum Stage { idle, overlayUp, selection, editorOpen, editorClosed, settingsIdle, settingsClosed, scanning };
constexpr double mb = 1e6;

struct Row {
    explicit Row(const char* name)
        : stage(name)
    {
    }
    const char* stage;
    std::optional<ProcessMemory> ours;
    std::optional<ProcessMemory> peer;
    const char* peerProcess = "";
};

void movePointer(ScreenWatch& screen, int x, int y)
{
    xcb_test_fake_input(screen.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen.root(), std::int16_t(x),
        std::int16_t(y), 0);
    xcb_flush(screen.connection());
    std::this_thread::sleep_for(15ms); // a person's hand moves at about 60 events a second
}

void button(ScreenWatch& screen, bool down)
{
    xcb_test_fake_input(
        screen.connection(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(screen.connection());
}

// A selection dragged over the middle half of the screen; false when the
// screen did not change.
bool dragSelection(ScreenWatch& screen)
{
    const int x0 = screen.width() / 4, y0 = screen.height() / 4;
    const int x1 = screen.width() * 3 / 4, y1 = screen.height() * 3 / 4;
    const std::vector<std::uint8_t> before = screen.sample();
    movePointer(screen, x0, y0);
    button(screen, true);
    for (int step = 1; step <= 20; ++step)
        movePointer(screen, x0 + (x1 - x0) * step / 20, y0 + (y1 - y0) * step / 20);
    button(screen, false);
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
        if (screen.sample() != before)
            return true;
        std::this_thread::sleep_for(10ms); // polls the screen
    }
    return false;
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

bool waitLogCount(OurPlugin& ours, const std::string& what, std::size_t times, std::chrono::seconds within = 15s)
{
    const auto deadline = Clock::now() + within;
    while (Clock::now() < deadline) {
        if (count(ours.log(), what) >= times)
            return true;
        std::this_thread::sleep_for(20ms); // polls the log
    }
    return false;
}

// The selection's text scan, as the plug-in logs it.
constexpr char scanRead[] = "Screen capture: scan for redaction read in ";

// The plug-in and the processes under it from now until the selection's text
// scan has logged its read: the reading with the most private memory.
ProcessMemory whileScanning(OurPlugin& ours, pid_t pid)
{
    const std::size_t before = count(ours.log(), scanRead);
    const auto deadline = Clock::now() + 30s;
    ProcessMemory most = readTreeMemory(pid);
    while (count(ours.log(), scanRead) == before && Clock::now() < deadline) {
        std::this_thread::sleep_for(20ms); // samples the processes
        const ProcessMemory now = readTreeMemory(pid);
        if (now.privately > most.privately)
            most = now;
    }
    return most;
}

// The last text scan's log line from its time on.
std::string lastScan(const std::string& log)
{
    const std::size_t at = log.rfind(scanRead);
    if (at == std::string::npos)
        return "no text scan logged";
    const std::size_t from = at + std::strlen(scanRead);
    return log.substr(from, log.find('\n', from) - from);
}

bool fail(const char* what, OurPlugin* ours = nullptr)
{
    std::fprintf(stderr, "memory: %s\n", what);
    if (ours)
        std::fprintf(stderr, "%s\n", ours->log().c_str());
    return false;
}

// The plug-in's stages; false when one did not come about.
// The plug-in's log line that names its renderer and why, without its prefix.
std::string rendererLine(const std::string& log)
{
    const std::string prefix = "Capture: drawing with ";
    const std::size_t at = log.find(prefix);
    if (at == std::string::npos)
        return "an unnamed renderer";
    const std::size_t from = at + prefix.size();
    return log.substr(from, log.find('\n', from) - from);
}

// The settings window shown, closed with Escape, and left until 30 s after
// its graphics went; false when it did not show or close.
bool settingsShownAndClosed(ScreenWatch& screen, OurPlugin& ours, const std::vector<std::uint8_t>& desktop)
{
    const std::size_t released = count(ours.log(), settingsReleased);
    if (!ours.host().request("showSettings"))
        return fail("the settings window was not asked for", &ours);
    const auto deadline = Clock::now() + 15s;
    while (screen.sample() == desktop) {
        if (Clock::now() > deadline)
            return fail("the settings window did not show", &ours);
        std::this_thread::sleep_for(20ms); // polls the screen
    }
    if (!screen.closeWithEscape(desktop))
        return fail("Escape did not close the settings window", &ours);
    if (!waitLogCount(ours, settingsReleased, released + 1, 40s))
        return fail("the settings window's graphics were not released", &ours);
    std::this_thread::sleep_for(afterRelease);
    return true;
}

// The heap tracer's folders, empty when the plug-in runs without it: for the
// settings window's plug-in, and from the overlay to the selection.
std::string heapTraceDir;
std::string selectionTraceDir;

// Preloads the tracer into the plug-in started next, writing to `folder`, or
// into none when it is empty.
void traceNextPlugin(const std::string& folder)
{
    if (folder.empty()) {
        unsetenv("LD_PRELOAD");
        return;
    }
    setenv("LD_PRELOAD", QUILLET_HEAP_TRACE, 1);
    setenv("QX_HEAP_TRACE_DIR", folder.c_str(), 1);
    setenv("QX_HEAP_TRACE_PROGRAM", "QuilletCapture", 1);
}

void heapTrace(const std::string& folder, const char* signal)
{
    if (folder.empty())
        return;
    if (std::FILE* file = std::fopen((folder + "/" + signal).c_str(), "w"))
        std::fclose(file);
    else
        std::fprintf(stderr, "memory: no heap tracer signal in %s\n", folder.c_str());
}

bool waitHeapTrace(const std::string& folder)
{
    if (folder.empty())
        return true;
    const std::string live = folder + "/live.txt";
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline) {
        if (std::FILE* file = std::fopen(live.c_str(), "r")) {
            std::fclose(file);
            std::this_thread::sleep_for(2s); // the tracer writes it in one go, briefly
            return true;
        }
        std::this_thread::sleep_for(100ms); // polls for the tracer's file
    }
    return fail("the heap tracer wrote nothing");
}

bool measureOurs(ScreenWatch& screen, const std::string& picture, const std::string& renderer, std::vector<Row>& rows,
    std::string& chosen, std::string& scan)
{
    traceNextPlugin(selectionTraceDir);
    OurPlugin ours(renderer);
    traceNextPlugin({});
    if (!ours.ready())
        return fail("the plug-in did not start");
    chosen = rendererLine(ours.log());
    const pid_t pid = ours.host().process().pid();
    const std::vector<std::uint8_t> desktop = screen.sample();
    std::this_thread::sleep_for(idleAfter);
    rows[idle].ours = settledMemory(pid);

    if (!screen.timePress('a', person) || !waitLogCount(ours, "overlay up", 1))
        return fail("the capture key brought no overlay", &ours);
    rows[overlayUp].ours = settledMemory(pid);
    heapTrace(selectionTraceDir, "arm");
    if (!dragSelection(screen))
        return fail("the drag made no selection", &ours);
    // A text scan's worker counts with the plug-in while it lives.
    rows[scanning].ours = whileScanning(ours, pid);
    rows[selection].ours = settledMemory(pid, true);
    heapTrace(selectionTraceDir, "dump");
    if (!waitHeapTrace(selectionTraceDir))
        return false;
    scan = lastScan(ours.log());
    if (!screen.closeWithEscape(desktop))
        return fail("Escape did not close the capture", &ours);

    if (!ours.host().request("picture", {{"action", "edit"}, {"file", picture}})
        || !waitLogCount(ours, "Editor: settled", 1))
        return fail("the editor did not open", &ours);
    rows[editorOpen].ours = settledMemory(pid);
    std::this_thread::sleep_for(300ms); // the editor takes the keyboard
    screen.type({escape});
    if (!waitLogCount(ours, "Editor: closed", 1))
        return fail("Escape did not close the editor", &ours);
    std::this_thread::sleep_for(closedAfter);
    rows[editorClosed].ours = settledMemory(pid);
    return true;
}

// The settings window in a plug-in of its own, so that neither it nor the
// capture leaves anything in the other's figures: idle, then 30 s after the
// window gave its graphics back.
bool measureSettings(ScreenWatch& screen, const std::string& renderer, std::vector<Row>& rows, std::string& chosen)
{
    traceNextPlugin(heapTraceDir);
    OurPlugin ours(renderer);
    traceNextPlugin({});
    if (!ours.ready())
        return fail("the plug-in did not start");
    if (chosen.empty())
        chosen = rendererLine(ours.log());
    const pid_t pid = ours.host().process().pid();
    const std::vector<std::uint8_t> desktop = screen.sample();
    std::this_thread::sleep_for(idleAfter);
    rows[settingsIdle].ours = settledMemory(pid);
    heapTrace(heapTraceDir, "arm");
    if (!settingsShownAndClosed(screen, ours, desktop))
        return false;
    rows[settingsClosed].ours = settledMemory(pid);
    heapTrace(heapTraceDir, "dump");
    return waitHeapTrace(heapTraceDir);
}

// flameshot's stages; false when one did not come about.
bool measurePeer(ScreenWatch& screen, std::vector<Row>& rows)
{
    Peer peer(screen);
    if (!peer.ready())
        return fail("flameshot did not start");
    const std::vector<std::uint8_t> desktop = screen.sample();
    std::this_thread::sleep_for(idleAfter);
    rows[idle].peer = settledMemory(peer.daemon());
    rows[idle].peerProcess = "its daemon";
    // On a loaded machine `flameshot gui` may take longer than a press waits: a second press then.
    bool shown = false;
    for (int press = 0; press < 2 && !shown; ++press)
        shown = screen.timePress('f', person, [&] { peer.onPress(); }) && peer.lastGui();
    if (!shown)
        return fail("Ctrl+Alt+F brought no flameshot gui");
    rows[overlayUp].peer = settledMemory(peer.lastGui());
    rows[overlayUp].peerProcess = "flameshot gui";
    if (!dragSelection(screen))
        return fail("the drag made no selection in flameshot gui");
    rows[selection].peer = settledMemory(peer.lastGui());
    rows[selection].peerProcess = "flameshot gui";
    rows[scanning].peer = rows[selection].peer;
    rows[scanning].peerProcess = "flameshot gui, with its selection";
    if (!screen.closeWithEscape(desktop))
        return fail("Escape did not close flameshot gui");
    return true;
}

std::string figures(const std::optional<ProcessMemory>& m)
{
    if (!m || !m->read)
        return "        -        -        -";
    char text[64];
    std::snprintf(
        text, sizeof text, " %8.1f %8.1f %8.1f", double(m->rss) / mb, double(m->privately) / mb, double(m->pss) / mb);
    return text;
}

void printMappings(const std::vector<Row>& rows)
{
    constexpr std::size_t shown = 16;
    for (const Row& row : rows) {
        if (!row.ours)
            continue;
        std::vector<std::pair<std::string, Bytes>> largest(row.ours->paths.begin(), row.ours->paths.end());
        std::sort(largest.begin(), largest.end(),
            [](const auto& a, const auto& b) { return a.second.resident > b.second.resident; });
        largest.resize(std::min(largest.size(), shown));
        std::printf("ours, %s, largest mappings, MB resident / private:\n", row.stage);
        for (const auto& [path, b] : largest)
            std::printf("  %6.1f / %6.1f  %s\n", double(b.resident) / mb, double(b.privately) / mb, path.c_str());
    }
    // What the selection holds privately, down to the small libraries that only this process maps.
    const Row& chosen = rows[selection];
    if (!chosen.ours)
        return;
    std::vector<std::pair<std::string, Bytes>> held(chosen.ours->paths.begin(), chosen.ours->paths.end());
    std::sort(
        held.begin(), held.end(), [](const auto& a, const auto& b) { return a.second.privately > b.second.privately; });
    held.resize(std::min(held.size(), std::size_t(40)));
    std::printf("ours, %s, most private mappings, MB private / resident:\n", chosen.stage);
    for (const auto& [path, b] : held)
        std::printf("  %7.3f / %7.3f  %s\n", double(b.privately) / mb, double(b.resident) / mb, path.c_str());
}

void print(const std::vector<Row>& rows, int width, int height, const std::string& renderer)
{
    std::printf("memory beside flameshot on one %d x %d screen, ours drawing with %s; MB (10^6 bytes): resident "
                "(RSS), private (Private_Clean + Private_Dirty), PSS\n",
        width, height, renderer.c_str());
    std::printf("  %-24s %26s   %26s  %s\n", "", "ours: RSS  private    PSS", "flameshot: RSS  private  PSS",
        "ratio RSS, private");
    for (const Row& row : rows) {
        std::printf("  %-24s%s   %s", row.stage, figures(row.ours).c_str(), figures(row.peer).c_str());
        if (row.ours && row.peer && row.peer->rss > 0 && row.peer->privately > 0)
            std::printf("  %5.2f %5.2f  (%s)", double(row.ours->rss) / double(row.peer->rss),
                double(row.ours->privately) / double(row.peer->privately), row.peerProcess);
        if (row.ours && row.ours->processes > 1)
            std::printf("  (ours: %d processes)", row.ours->processes);
        if (&row == &rows[settingsClosed] && row.ours && rows[settingsIdle].ours)
            std::printf("  %+.1f MB private beside idle",
                (double(row.ours->privately) - double(rows[settingsIdle].ours->privately)) / mb);
        std::printf("\n");
    }
    std::printf("ours by kind of mapping, MB resident / private:\n  %-24s", "");
    for (std::size_t k = 0; k < mappingKinds; ++k)
        std::printf(" %20s", kindName(MappingKind(k)));
    std::printf("\n");
    for (const Row& row : rows) {
        if (!row.ours)
            continue;
        std::printf("  %-24s", row.stage);
        for (const Bytes& b : row.ours->kinds)
            std::printf("       %6.1f / %5.1f", double(b.resident) / mb, double(b.privately) / mb);
        std::printf("\n");
    }
}

std::string smallPicture()
{
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp")
        + "/quillet-memory-bench-" + std::to_string(getpid()) + ".png";
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(80, 160, 240));
    return image.save(QString::fromStdString(path)) ? path : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    bool mappings = false;
    bool settingsOnly = false;
    std::string renderer;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mappings") == 0)
            mappings = true;
        else if (std::strcmp(argv[i], "--settings") == 0)
            settingsOnly = true;
        else if (std::strcmp(argv[i], "--heap-trace") == 0 && i + 1 < argc)
            heapTraceDir = argv[++i];
        else if (std::strcmp(argv[i], "--selection-heap-trace") == 0 && i + 1 < argc)
            selectionTraceDir = argv[++i];
        else if (std::strcmp(argv[i], "--software") == 0)
            renderer = "software";
        else if (std::strcmp(argv[i], "--opengl") == 0)
            renderer = "opengl";
        else {
            std::fprintf(stderr,
                "usage: memory_bench [--mappings] [--settings] [--heap-trace DIR] [--selection-heap-trace DIR] "
                "[--software | --opengl]\n");
            return 2;
        }
    }
    if (!std::getenv("QUILLET_BIN_DIR"))
        setenv("QUILLET_BIN_DIR", QUILLET_BUILT_PROGRAMS, 1);
    ScreenWatch screen;
    screen.paint(0x5a7fa6);
    const std::string picture = smallPicture();
    if (picture.empty()) {
        std::fprintf(stderr, "memory: the editor's picture could not be written\n");
        return 1;
    }
    std::vector<Row> rows;
    for (const char* stage :
        {"idle, warm", "overlay up", "selection made", "editor open, 320 x 200", "editor closed, 25 s on",
            "idle (a second plug-in)", "settings closed, +30 s", "selection, while scanning"})
        rows.push_back(Row{stage});
    std::string chosen, scan;
    bool ok = (settingsOnly || measureOurs(screen, picture, renderer, rows, chosen, scan))
        && measureSettings(screen, renderer, rows, chosen);
    std::remove(picture.c_str());
    if (ok && !settingsOnly && peerInstalled())
        ok = measurePeer(screen, rows);
    else if (ok && !settingsOnly)
        std::printf("flameshot is not installed (Debian's flameshot); no ratios\n");
    print(rows, screen.width(), screen.height(), chosen);
    if (!settingsOnly)
        std::printf("the selection's text scan: %s\n", scan.c_str());
    if (!heapTraceDir.empty())
        std::printf(
            "the settings rows count the heap tracer's own tables; what it found is in %s\n", heapTraceDir.c_str());
    if (mappings)
        printMappings(rows);
    return ok ? 0 : 1;
}
