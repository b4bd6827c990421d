// The plug-in's windows on a desktop with a window manager (openbox), with
// and without a compositor, as a user meets them: the real launcher and
// library under the stand-in host, driven through XTest, judged by what the
// X server says is on the screen and by its pixels.
#include "managed_desktop_run.h"
#include "x_pointer.h"

#include "qx/platform/synthetic_input.h"
#include "qx/platform/window_shape.h"

#include "tests/capture/screen/x_display.h"
#include "tests/support/compositor.h"

#include <xcb/xcb.h>

#include <QtGui/QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace qx::testhost;

namespace {

// With QUILLET_MONITORS=two the screen is two RandR monitors side by side,
// set before any window manager or plug-in starts, as at a log-in.
class Monitors : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* wanted = std::getenv("QUILLET_MONITORS");
        if (!wanted || std::string(wanted) != "two")
            return;
        screen_test::XDisplay display;
        display.setMonitor("left", QRect(0, 0, 1280, 1080), true);
        display.setMonitor("right", QRect(1280, 0, 640, 1080), false);
        display.sync();
        ASSERT_EQ(pf::monitorRects().size(), 2u);
    }
};
const ::testing::Environment* const monitors = ::testing::AddGlobalTestEnvironment(new Monitors);

TEST_F(ManagedDesktopRun, TheCapturesSaveDialogStandsOverTheOverlayTakesTheKeysAndSavesATypedFullPath)
{
    writeSettings("PinKeep=false\n");
    auto host = start(true);
    const pid_t pid = host->process().pid();
    const QPoint from(300, 200), to(700, 500);
    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "start"}}}}));
    ASSERT_TRUE(eventually([&] { return overlayUp(from); }, patience)) << host->process().fullLog();

    // Select and save; again while the overlay was not yet taking input.
    Typist user;
    std::optional<PluginWindow> dialog;
    for (int attempt = 0; attempt < 10 && !dialog; ++attempt) {
        ASSERT_EQ(pf::drag({from.x(), from.y()}, {to.x(), to.y()}), pf::error::success);
        user.chord({XKeys::controlL}, 's');
        eventually([&] { return (dialog = titled(pid, "保存截图")).has_value(); }, 2s);
    }
    ASSERT_TRUE(dialog) << host->process().fullLog() << [&] {
        std::string all;
        for (const PluginWindow& w : screen.managedWindows(pid))
            all += w.title + " " + std::to_string(w.width) + "x" + std::to_string(w.height) + "\n";
        for (const PluginWindow& w : pluginWindows(pid))
            all += "OR " + w.title + " " + std::to_string(w.width) + "x" + std::to_string(w.height) + "\n";
        return all;
    }();
    const QPoint centre(dialog->x + dialog->width / 2, dialog->y + dialog->height / 2);
    EXPECT_TRUE(eventually([&] { return pf::windowHitAt(centre.x(), centre.y()) == pf::topLevelOf(dialog->id); }))
        << "the window at the dialog's centre: " << pf::windowHitAt(centre.x(), centre.y());
    EXPECT_TRUE(eventually([&] { return inputFocus() == dialog->id; }));
    // The dialog's light list shows at its centre once it has drawn, where the dimmed overlay was.
    EXPECT_TRUE(eventually([&] { return qGray(screen.pixel(centre)) > 200; }, patience));
    screen.review("save-dialog");

    // The name field has the keys and takes a full path in another folder.
    TempFolder elsewhere;
    const std::string target = elsewhere / "Chosen-1.png";
    user.chord({XKeys::controlL}, 'a');
    user.text(target);
    screen.review("save-dialog-typed");
    user.type({Typist::returnKey});
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(target); }, patience))
        << host->process().fullLog() << (screen.review("save-dialog-after"), "");
    QImage saved;
    ASSERT_TRUE(eventually([&] { return saved.load(QString::fromStdString(target)); }));
    EXPECT_NEAR(saved.width(), to.x() - from.x(), 2);
    EXPECT_NEAR(saved.height(), to.y() - from.y(), 2);
    EXPECT_TRUE(eventually([&] { return !titled(pid, "保存截图"); }));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// The full-screen program is on the last monitor, the pointer on the first:
// with two monitors the hint follows the program, not the pointer or the
// primary monitor.
TEST_F(ManagedDesktopRun, ThePressAgainHintShowsOverAFullScreenProgramOnItsMonitorAndLeavesItTheFocus)
{
    const std::vector<pf::WindowRect> monitors = pf::monitorRects();
    ASSERT_FALSE(monitors.empty());
    const pf::WindowRect& first = monitors.front();
    const pf::WindowRect& last = monitors.back();
    const QRect monitor(last.x, last.y, last.width, last.height);
    movePointer(first.x + first.width / 2, first.y + first.height / 2);
    constexpr std::uint32_t green = 0x2e7d32;
    const ProgramWindow player(green, QRect(monitor.x() + 40, monitor.y() + 40, 400, 300), true);
    ASSERT_TRUE(eventually([&] {
        const std::optional<pf::WindowFacts> facts = pf::windowFacts(player.id());
        return pf::foregroundWindow() == player.id() && facts
            && QRect(facts->rect.x, facts->rect.y, facts->rect.width, facts->rect.height) == monitor
            && screen.pixel(monitor.center()) == (0xff000000u | green);
    })) << "in front: "
        << pf::foregroundWindow();
    writeSettings("PinKeep=false\nGuardedKeys=1\nHotkey=Ctrl+Alt+A\n");
    auto host = start(true);
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));
    // The hint lasts 1.5 s, which its first drawing may outlast on a loaded
    // machine: once it is gone the key is pressed again (a press later than
    // 1.5 s after the last one is held once more).
    const auto shownHint = [&]() -> std::optional<PluginWindow> {
        for (const PluginWindow& window : pluginWindows(host->process().pid()))
            if (window.title.rfind("再按一次", 0) == 0)
                return window;
        return std::nullopt;
    };
    const auto drawnOverGreen = [&](const PluginWindow& hint) {
        int other = 0;
        for (int x = hint.x + 8; x < hint.x + hint.width - 8; x += 2)
            other += screen.pixel({x, hint.y + hint.height / 2}) != (0xff000000u | green);
        return other > 10;
    };
    std::optional<PluginWindow> hint;
    bool drawn = false;
    for (int attempt = 0; attempt < 5 && !drawn; ++attempt) {
        host->notify("hotkey", {{"key", "Ctrl+Alt+A"}});
        ASSERT_TRUE(eventually([&] { return (hint = shownHint()).has_value(); })) << host->process().fullLog();
        drawn = eventually([&] { return drawnOverGreen(*hint); }, 1s);
        if (drawn) {
            screen.review(monitors.size() > 1 ? "key-again-hint-second-monitor" : "key-again-hint");
            // Centred on the player's monitor near its top, above the player in the stacking order.
            EXPECT_NEAR(hint->x + hint->width / 2, monitor.center().x(), 1);
            EXPECT_EQ(hint->y, monitor.y() + 48);
            EXPECT_TRUE(monitor.contains(QRect(hint->x, hint->y, hint->width, hint->height)));
            EXPECT_TRUE(screen.stackedAbove(hint->id, pf::topLevelOf(player.id())));
        } else {
            ASSERT_TRUE(eventually([&] { return !shownHint(); }));
        }
    }
    EXPECT_TRUE(drawn) << host->process().fullLog();
    EXPECT_EQ(pf::foregroundWindow(), player.id());
    EXPECT_EQ(inputFocus(), player.id());
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(ManagedDesktopRun, APillOfAPinThatIsNotTopmostStaysJustAboveItUnderTheWindowsOverThePin)
{
    writeSettings("PinKeep=false\n");
    const std::string shot = writePicture("shot.png", {300, 200}, QColor(40, 120, 200));
    movePointer(960, 540);
    auto host = start(true);
    const pid_t pid = host->process().pid();
    const std::optional<PluginWindow> pin = pinned(*host, shot);
    ASSERT_TRUE(pin);
    host->notify("menu", {{"id", "pinsTopmost"}});
    const xcb_atom_t above = screen.atom("_NET_WM_STATE_ABOVE");
    ASSERT_TRUE(eventually([&] {
        const std::vector<std::uint32_t> state = screen.cardinals(pin->id, "_NET_WM_STATE", XCB_ATOM_ATOM);
        return std::find(state.begin(), state.end(), above) == state.end();
    }));

    // Another program's window over the upper half of the screen, the pin's top included.
    constexpr std::uint32_t brown = 0x8d6e63;
    const QRect cover(0, 0, 1920, 500);
    const ProgramWindow other(brown, cover);
    ASSERT_TRUE(eventually([&] { return screen.pixel({960, 470}) == (0xff000000u | brown); }));
    // The wheel over the pin's uncovered part zooms it and says so in a pill.
    const auto hintPill = [&]() -> std::optional<PluginWindow> {
        for (const PluginWindow& window : pluginWindows(pid))
            if (window.title.rfind("Quillet 贴图提示", 0) == 0)
                return window;
        return std::nullopt;
    };
    std::optional<PluginWindow> pill;
    for (int attempt = 0; attempt < 5 && !pill; ++attempt) {
        ASSERT_EQ(pf::turnWheel(pf::WheelDirection::Up, 1, pf::ScreenPoint{960, 600}), pf::error::success);
        eventually([&] { return (pill = hintPill()).has_value(); }, 2s);
    }
    ASSERT_TRUE(pill) << host->process().fullLog();
    const xcb_window_t pinFrame = pf::topLevelOf(pin->id);
    const xcb_window_t coverFrame = pf::topLevelOf(other.id());
    EXPECT_TRUE(eventually([&] { return screen.stackedAbove(pill->id, pinFrame); })) << "the pill is under its pin";
    EXPECT_TRUE(eventually([&] { return screen.stackedAbove(coverFrame, pill->id); }))
        << "the pill is over the other program's window";
    const QRect pillRect(pill->x, pill->y, pill->width, pill->height);
    if (cover.contains(pillRect)) {
        EXPECT_EQ(screen.pixel(pillRect.center()), 0xff000000u | brown);
    }
    screen.review("pill-under-a-window");
    // Neither the pill nor the pin took the focus from the other program.
    EXPECT_EQ(inputFocus(), other.id());
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// The key card a clicked pin shows takes no focus: the pin keeps
// the keys, and Esc closes it.
TEST_F(ManagedDesktopRun, APinsKeyCardShowsBesideItAndLeavesItTheKeys)
{
    constexpr std::uint32_t desktop = 0x3c6e47;
    screen.paintRoot(desktop);
    writeSettings("PinKeep=false\n");
    const std::string shot = writePicture("shot.png", {300, 200}, QColor(40, 120, 200));
    movePointer(700, 500);
    auto host = start(true);
    const pid_t pid = host->process().pid();
    const std::optional<PluginWindow> pin = pinned(*host, shot);
    ASSERT_TRUE(pin);
    movePointer(pin->x + pin->width / 2, pin->y + pin->height / 2);
    pressLeft(true);
    pressLeft(false);
    ASSERT_TRUE(eventually([&] { return inputFocus() == pin->id; })) << host->process().fullLog();
    // Drawn in a corner of the screen: its middle is not the desktop.
    std::vector<PluginWindow> cards;
    ASSERT_TRUE(eventually(
        [&] {
            cards = pluginWindows(pid, "Quillet.PinKeys");
            if (const auto framed = titled(pid, "Quillet 贴图按键"); cards.empty() && framed)
                cards = {*framed}; // a card the manager took
            return cards.size() == 1
                && screen.pixel({cards[0].x + cards[0].width / 2, cards[0].y + cards[0].height / 2})
                != (0xff000000u | desktop);
        },
        patience))
        << host->process().fullLog() << "the focus is on " << inputFocus() << ", the pin is " << pin->id;
    screen.review("pin-key-card");
    EXPECT_EQ(inputFocus(), pin->id);
    Typist().type({Typist::escape});
    EXPECT_TRUE(eventually([&] { return !titled(pid, "Quillet 贴图"); })) << host->process().fullLog();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// Where nothing is drawn the clothesline shows the desktop: blended by a
// compositor, cut to its drawn shape without one, and cut again or made
// whole as a compositor ends or starts.
TEST_F(ManagedDesktopRun, TheDroppedClotheslineShowsTheDesktopAroundWhatItDrawsWithAndWithoutACompositor)
{
    constexpr std::uint32_t desktop = 0x3c6e47;
    screen.paintRoot(desktop);
    writeSettings("PinKeep=false\nLine=true\n");
    const std::string shot = writePicture("shot.png", {400, 300}, QColor(200, 40, 40));
    auto host = start(true);
    const pid_t pid = host->process().pid();
    ASSERT_TRUE(host->request("picture", {{"action", "hang"}, {"file", shot}}));
    std::optional<PluginWindow> line;
    ASSERT_TRUE(eventually(
        [&] {
            line = titled(pid, "Quillet 截图晾衣绳");
            return line && line->width == 1920 && line->height == 202 && line->y == 0;
        },
        patience))
        << host->process().fullLog();
    // A hung line goes back up two seconds after it came down unless the
    // pointer is on it: rest it on the rope above the card, as a person who
    // looks at the line does.
    movePointer(960, 10);
    // The bottom of the band's right half holds nothing: the card hangs in the middle.
    const auto desktopShows = [&] {
        const QImage now = screen.picture();
        int shown = 0;
        for (int x = 1100; x < 1900; x += 100)
            shown += now.pixel(x, 198) == (0xff000000u | desktop);
        return shown == 8;
    };
    // The rope and the card are drawn across the band.
    const auto drawn = [&] {
        const QImage now = screen.picture();
        int other = 0;
        for (int y = 2; y < 200; y += 6)
            for (int x = 10; x < 1910; x += 40)
                other += now.pixel(x, y) != (0xff000000u | desktop);
        return other > 40;
    };
    const auto cut = [&] { return pf::windowShapeBox(line->id).has_value(); };
    EXPECT_TRUE(eventually([&] { return cut() && desktopShows() && drawn(); }, patience));
    screen.review("line-without-compositor");
    {
        const qx::testsupport::Compositor compositor;
        ASSERT_TRUE(compositor.up());
        EXPECT_TRUE(eventually([&] { return !cut() && desktopShows() && drawn(); }, patience));
        screen.review("line-with-compositor");
    }
    // Once the compositor has ended the line is cut again.
    EXPECT_TRUE(eventually([&] { return cut() && desktopShows(); }, patience))
        << "cut " << cut() << ", the desktop shows " << desktopShows();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// A pin's shadow shows the desktop through it: blended by a compositor, cut
// away without one. The cut pin still takes the wheel where it draws, after a
// zoom has grown it as well.
TEST_F(ManagedDesktopRun, APinShowsTheDesktopThroughItsShadowAndTakesTheWheelWhereItDrawsWithAndWithoutACompositor)
{
    constexpr std::uint32_t desktop = 0x3c6e47;
    const QColor blue(40, 120, 200);
    screen.paintRoot(desktop);
    writeSettings("PinKeep=false\n");
    const std::string shot = writePicture("shot.png", {300, 200}, blue);
    movePointer(960, 540);
    auto host = start(true);
    const pid_t pid = host->process().pid();
    std::optional<PluginWindow> pin = pinned(*host, shot);
    ASSERT_TRUE(pin);
    const auto cut = [&] { return pf::windowShapeBox(pin->id).has_value(); };
    const auto near = [](QRgb a, QRgb b, int by) {
        return std::abs(qRed(a) - qRed(b)) <= by && std::abs(qGreen(a) - qGreen(b)) <= by
            && std::abs(qBlue(a) - qBlue(b)) <= by;
    };
    // The shadow's outer corners, next to nothing but the desktop, and the picture's middle.
    const auto cornersShow = [&](int by) {
        const QImage now = screen.picture();
        const QRgb wanted = 0xff000000u | desktop;
        return near(now.pixel(pin->x + 1, pin->y + 1), wanted, by)
            && near(now.pixel(pin->x + pin->width - 2, pin->y + pin->height - 2), wanted, by);
    };
    const auto pictureShows = [&] {
        return near(screen.pixel({pin->x + pin->width / 2, pin->y + pin->height / 2}), blue.rgb(), 8);
    };
    EXPECT_TRUE(eventually([&] { return cut() && cornersShow(0) && pictureShows(); }, patience));
    screen.review("pin-without-compositor");

    // A notch up grows the pin about the pointer near its bottom right, which
    // then lies outside where the smaller pin drew; Ctrl and a notch down fade it.
    const QPoint corner(pin->x + pin->width - 24, pin->y + pin->height - 24);
    const int width = pin->width;
    ASSERT_EQ(pf::turnWheel(pf::WheelDirection::Up, 1, pf::ScreenPoint{corner.x(), corner.y()}), pf::error::success);
    ASSERT_TRUE(eventually([&] { return (pin = titled(pid, "Quillet 贴图")) && pin->width > width; }));
    Typist user;
    user.hold(XKeys::controlL, true);
    ASSERT_EQ(pf::turnWheel(pf::WheelDirection::Down, 1, pf::ScreenPoint{corner.x(), corner.y()}), pf::error::success);
    user.hold(XKeys::controlL, false);
    const std::uint32_t faded = std::uint32_t(std::llround(0.9 * 0xffffffffu));
    EXPECT_TRUE(eventually([&] { return screen.cardinals(pin->id, "_NET_WM_WINDOW_OPACITY") == std::vector{faded}; }))
        << host->process().fullLog();
    EXPECT_TRUE(eventually([&] { return cut() && cornersShow(0); }, patience));
    {
        const qx::testsupport::Compositor compositor;
        ASSERT_TRUE(compositor.up());
        // Whole again, its faint shadow corners blend into the desktop instead of going black.
        EXPECT_TRUE(eventually([&] { return !cut() && cornersShow(24); }, patience));
        screen.review("pin-with-compositor");
    }
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// A right click on the title bar of a frameless window gives the window
// menu a framed window has: openbox offers none of its own, so ours shows,
// and its Minimize minimises the window.
TEST_F(ManagedDesktopRun, ARightClickOnAFramelessTitleBarGivesTheWindowMenu)
{
    writeSettings("PinKeep=false\n");
    const std::string edit = writePicture("edit.png", {400, 300}, QColor(40, 120, 200));
    auto host = start(true);
    const pid_t pid = host->process().pid();
    ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", edit}}));
    std::optional<PluginWindow> editor;
    ASSERT_TRUE(eventually(
        [&] {
            for (const PluginWindow& window : screen.managedWindows(pid))
                if (window.id == inputFocus())
                    editor = window;
            return editor.has_value();
        },
        patience))
        << host->process().fullLog();
    // The editor has drawn its light title bar.
    const QPoint bar(editor->x + editor->width * 2 / 5, editor->y + 12);
    ASSERT_TRUE(eventually([&] { return qGray(screen.pixel(bar)) > 160; }, patience));
    screen.review("editor-title-bar");
    const auto menuShown = [&]() -> std::optional<PluginWindow> {
        for (const PluginWindow& window : pluginWindows(pid))
            if (window.width < 600 && window.height > 100)
                return window;
        return std::nullopt;
    };
    movePointer(bar.x(), bar.y());
    xpointer::send(XCB_BUTTON_PRESS, 3);
    xpointer::send(XCB_BUTTON_RELEASE, 3);
    std::optional<PluginWindow> menu;
    ASSERT_TRUE(eventually([&] { return (menu = menuShown()).has_value(); })) << host->process().fullLog();
    EXPECT_NEAR(menu->x, bar.x(), 4);
    EXPECT_NEAR(menu->y, bar.y(), 4);
    const QPoint middle(menu->x + menu->width / 2, menu->y + menu->height / 2);
    EXPECT_TRUE(eventually([&] { return pf::windowHitAt(middle.x(), middle.y()) == menu->id; }));
    screen.review("window-menu");
    // The kit's menu frame: a line on every side that the menu's own
    // background inside it and the editor under it both differ from.
    const auto luminance = [](QRgb c) {
        const auto linear = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const auto contrast = [&](QRgb a, QRgb b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QRgb inside = screen.pixel({menu->x + 2, menu->y + 3});
    const QRgb edge = screen.pixel({menu->x, menu->y + 3});
    EXPECT_GE(contrast(edge, inside), 1.1);
    for (const QPoint side : {QPoint(menu->x + menu->width / 2, menu->y),
             QPoint(menu->x + menu->width - 1, menu->y + menu->height / 2),
             QPoint(menu->x + menu->width / 2, menu->y + menu->height - 1)})
        EXPECT_EQ(screen.pixel(side), edge) << side.x() << "," << side.y();
    XKeys user;
    user.type({'n'});
    EXPECT_TRUE(eventually([&] {
        const std::optional<pf::WindowFacts> facts = pf::windowFacts(editor->id);
        return facts && facts->minimized;
    })) << host->process().fullLog();
    EXPECT_FALSE(menuShown());
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// "保存为 PDF…" from a topmost pin's menu: the dialog stands over the pin
// with the PDF type chosen and has the keys, also after a click on the pin,
// so Esc closes it and not the pin; next time a full path typed without a
// suffix saves a PDF there. Without a compositor and with one.
TEST_F(ManagedDesktopRun, APinsPdfSaveDialogStandsOverTheTopmostPinAndSavesAPdfAtATypedFullPath)
{
    writeSettings("PinKeep=false\nKeyHints=false\n");
    const QColor blue(40, 120, 200);
    const std::string shot = writePicture("shot.png", {900, 600}, blue);
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        std::optional<qx::testsupport::Compositor> compositor;
        if (composited) {
            ASSERT_TRUE(compositor.emplace().up());
        }
        movePointer(960, 540);
        auto host = startProbed();
        const pid_t pid = host->process().pid();
        const std::optional<PluginWindow> pin = pinned(*host, shot);
        ASSERT_TRUE(pin);
        const QRect pinRect(pin->x, pin->y, pin->width, pin->height);
        const xcb_atom_t above = screen.atom("_NET_WM_STATE_ABOVE");
        const std::vector<std::uint32_t> state = screen.cardinals(pin->id, "_NET_WM_STATE", XCB_ATOM_ATOM);
        ASSERT_NE(std::find(state.begin(), state.end(), above), state.end()) << "a new pin is topmost";
        const auto pinShows = [&] { return screen.pixel(pinRect.center()) == (0xff000000u | blue.rgb()); };
        ASSERT_TRUE(eventually(pinShows, patience));

        // The dialog the menu's entry opens, where the user finds it.
        const auto openDialog = [&]() -> std::optional<PluginWindow> {
            movePointer(pin->x + 100, pin->y + 100);
            xpointer::send(XCB_BUTTON_PRESS, 3);
            xpointer::send(XCB_BUTTON_RELEASE, 3);
            std::optional<PluginWindow> menu;
            std::optional<QPoint> entry;
            EXPECT_TRUE(eventually(
                [&] {
                    for (const PluginWindow& window : pluginWindows(pid))
                        if (window.id != pf::topLevelOf(pin->id))
                            menu = window;
                    return menu
                        && (entry = whereTextShows(screen, QRect(menu->x, menu->y, menu->width, menu->height),
                                QStringLiteral("保存为 PDF")));
                },
                patience))
                << host->process().fullLog() << (screen.review("pin-menu"), "");
            if (!entry)
                return std::nullopt;
            movePointer(entry->x(), entry->y());
            pressLeft(true);
            pressLeft(false);
            std::optional<PluginWindow> dialog;
            EXPECT_TRUE(eventually([&] { return (dialog = titled(pid, "保存为 PDF")).has_value(); }, patience))
                << host->process().fullLog();
            return dialog;
        };
        std::optional<PluginWindow> dialog = openDialog();
        ASSERT_TRUE(dialog);
        const QPoint centre(dialog->x + dialog->width / 2, dialog->y + dialog->height / 2);
        EXPECT_TRUE(pinRect.contains(centre)) << "the dialog is placed over the pin it was opened from";
        EXPECT_TRUE(eventually([&] { return pf::windowHitAt(centre.x(), centre.y()) == pf::topLevelOf(dialog->id); }))
            << "the window at the dialog's centre: " << pf::windowHitAt(centre.x(), centre.y());
        EXPECT_TRUE(eventually([&] { return inputFocus() == dialog->id; }));
        // Its light list is drawn where the blue pin was.
        EXPECT_TRUE(eventually([&] { return qGray(screen.pixel(centre)) > 200; }, patience));
        // The PDF type is chosen, the name proposed with its suffix in the
        // screenshot folder, the save button and the labels in the plug-in's
        // language (Qt's own texts).
        const auto shows = [](const qx::testsupport::ProbeWindow& window, const char* name, const QString& text) {
            const qx::testsupport::ProbeItem* item = window.findText(text);
            return item && (!name || item->name == QLatin1String(name));
        };
        const QString screenshots = QString::fromStdString(home / "Pictures/Screenshots");
        const auto chosen = probe.waitWindow("qx-file-dialog", patience, [&](const qx::testsupport::ProbeWindow& w) {
            return shows(w, "fileTypeCombo", QStringLiteral("PDF 文档 (*.pdf)"))
                && shows(w, "fileNameEdit", QStringLiteral("shot.pdf")) && shows(w, nullptr, QStringLiteral("保存(&S)"))
                && shows(w, "fileNameLabel", QStringLiteral("文件名称(&N)：")) && shows(w, "lookInCombo", screenshots);
        });
        EXPECT_TRUE(chosen) << [&] {
            std::string texts;
            for (const qx::testsupport::ProbeWindow& w : probe.windows())
                for (const qx::testsupport::ProbeItem& item : w.items)
                    if (!item.text.isEmpty())
                        texts += item.text.toStdString() + "|";
            return texts;
        }();
        screen.review(composited ? "pin-pdf-dialog-composited" : "pin-pdf-dialog");

        // A click on the pin beside the dialog leaves the dialog over it with the keys.
        movePointer(pin->x + 40, pin->y + 40);
        pressLeft(true);
        pressLeft(false);
        // Looked at once the manager has handled the click.
        ASSERT_TRUE(qx::testsupport::managerCaughtUp());
        EXPECT_TRUE(eventually([&] {
            return pf::windowHitAt(centre.x(), centre.y()) == pf::topLevelOf(dialog->id) && inputFocus() == dialog->id;
        })) << "the window at the dialog's centre: "
            << pf::windowHitAt(centre.x(), centre.y()) << ", the focus " << inputFocus();

        // Esc goes to the dialog: the pin stays.
        Typist user;
        user.type({Typist::escape});
        EXPECT_TRUE(eventually([&] { return !titled(pid, "保存为 PDF"); }))
            << pointerAndWindows(pid) << host->process().fullLog();
        EXPECT_TRUE(eventually(pinShows, patience));
        EXPECT_TRUE(titled(pid, "Quillet 贴图"));

        // A full path typed without a suffix takes the chosen type's.
        dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(eventually([&] { return inputFocus() == dialog->id; }));
        TempFolder elsewhere;
        user.chord({XKeys::controlL}, 'a');
        user.text(elsewhere / "Chosen-1");
        user.type({Typist::returnKey});
        const std::string target = elsewhere / "Chosen-1.pdf";
        EXPECT_TRUE(eventually([&] { return readFile(target).rfind("%PDF-", 0) == 0; }, patience))
            << host->process().fullLog() << (screen.review("pin-pdf-dialog-after"), "");
        EXPECT_TRUE(eventually([&] { return !titled(pid, "保存为 PDF"); }));
        EXPECT_TRUE(eventually(pinShows, patience));
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}

} // namespace
