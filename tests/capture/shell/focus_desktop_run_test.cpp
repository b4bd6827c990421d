// Which window takes the keys on a desktop with a window manager (openbox),
// with and without a compositor, as a person meets it: kept pins that come
// back leave the program in front its keys, a pin's key card stays away when
// the pin's own menu gives the keys back, a click on a title bar leaves the
// window taking Tab, and the windows that never take the focus stand where
// they belong: the quick-read bubble over a full-screen program, the group
// prompt over its pin; the card stays away after the group prompt, the save
// dialog and the editor give the keys back.
#include "managed_desktop_run.h"
#include "x_pointer.h"

#include "qx/platform/synthetic_input.h"

#include "tests/support/compositor.h"

#include <filesystem>
#include <functional>

using namespace qx::testhost;

namespace {

class FocusRun : public ManagedDesktopRun {
protected:
    // The pins the manager has taken (their key cards are titled otherwise).
    std::vector<PluginWindow> pins(pid_t pid)
    {
        std::vector<PluginWindow> found;
        for (const PluginWindow& window : screen.managedWindows(pid))
            if (window.title.rfind("Quillet 贴图", 0) == 0 && window.title.rfind("Quillet 贴图按键", 0) != 0)
                found.push_back(window);
        return found;
    }

    // The pin's key card on the screen, whether or not a manager took it.
    bool cardShown(pid_t pid)
    {
        return !pluginWindows(pid, "Quillet.PinKeys").empty() || titled(pid, "Quillet 贴图按键");
    }

    // The picture files the pin keep holds.
    std::size_t keptPictures()
    {
        std::size_t count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(data / "pins", error))
            count += entry.path().extension() == ".png";
        return count;
    }

    static void click(QPoint at, std::uint8_t button = 1)
    {
        movePointer(at.x(), at.y());
        xpointer::send(XCB_BUTTON_PRESS, button);
        xpointer::send(XCB_BUTTON_RELEASE, button);
    }

    // A window of the process that is none of the pin's own (the pin, its
    // card and pills), other than `besides`: the pin's menu or its submenu.
    std::optional<PluginWindow> menuOf(pid_t pid, const PluginWindow& pin, std::uint32_t besides = 0)
    {
        for (const PluginWindow& window : pluginWindows(pid))
            if (window.id != pf::topLevelOf(pin.id) && window.id != besides
                && window.className.rfind("Quillet.Pin", 0) != 0 && window.height > 60)
                return window;
        return std::nullopt;
    }

    // Pins the picture, clicks the pin for the keys and its key card, and
    // clicks it once more, which dismisses the card; the pin, or none when a
    // step failed.
    std::optional<PluginWindow> pinWithDismissedCard(StandInHost& host, const std::string& shot)
    {
        const pid_t pid = host.process().pid();
        const std::optional<PluginWindow> pin = pinned(host, shot);
        if (!pin)
            return std::nullopt;
        const QPoint middle(pin->x + pin->width / 2, pin->y + pin->height / 2);
        click(middle);
        EXPECT_TRUE(eventually([&] { return inputFocus() == pin->id; })) << host.process().fullLog();
        EXPECT_TRUE(eventually([&] { return cardShown(pid); }, patience)) << host.process().fullLog();
        // A press on the pin dismisses the card.
        click(middle);
        if (!eventually([&] { return !cardShown(pid); }))
            return std::nullopt;
        return pin;
    }

    // The pin's menu opened by a right click on it, and the place of its entry
    // that shows `text`, in the submenu `under` opens when one is named.
    std::optional<QPoint> menuEntry(pid_t pid, const PluginWindow& pin, const QString& text, const QString& under = {})
    {
        click(QPoint(pin.x + pin.width / 2, pin.y + pin.height / 2), 3);
        std::optional<PluginWindow> menu;
        std::optional<QPoint> entry;
        const QString first = under.isEmpty() ? text : under;
        const bool found = eventually(
            [&] {
                menu = menuOf(pid, pin);
                return menu
                    && (entry = whereTextShows(screen, QRect(menu->x, menu->y, menu->width, menu->height), first));
            },
            patience);
        if (!found || under.isEmpty()) {
            if (!found)
                screen.review("pin-menu-without-" + first.toStdString());
            return entry;
        }
        movePointer(entry->x(), entry->y());
        const std::uint32_t parent = menu->id;
        if (!eventually(
                [&] {
                    const std::optional<PluginWindow> submenu = menuOf(pid, pin, parent);
                    return submenu
                        && (entry = whereTextShows(
                                screen, QRect(submenu->x, submenu->y, submenu->width, submenu->height), text));
                },
                patience)) {
            screen.review("pin-submenu-without-" + text.toStdString());
            return std::nullopt;
        }
        return entry;
    }

    // The visible focus rings of the window, as the probe reads them.
    static std::vector<QRectF> focusRings(const qx::testsupport::ProbeWindow& window)
    {
        std::vector<QRectF> rings;
        for (const qx::testsupport::ProbeItem& item : window.items)
            if (item.is(QStringLiteral("FocusRing")) && item.opacity > 0)
                rings.push_back(item.rect);
        return rings;
    }
};

// The plug-in starts again with pins kept from its last run: they come back
// where they were without taking the focus, so the Escape the person types
// into their program reaches it and closes no pin.
TEST_F(FocusRun, KeptPinsComingBackLeaveTheProgramInFrontItsKeysAndItsEscapeClosesNoPin)
{
    writeSettings("PinKeep=true\n");
    const std::string first = writePicture("first.png", {300, 200}, QColor(40, 120, 200));
    const std::string second = writePicture("second.png", {240, 160}, QColor(200, 120, 40));
    {
        auto host = start(true);
        const pid_t pid = host->process().pid();
        movePointer(1300, 300);
        ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", first}}));
        ASSERT_TRUE(eventually([&] { return pins(pid).size() == 1; }, patience)) << host->process().fullLog() << [&] {
            std::string all;
            for (const PluginWindow& w : screen.managedWindows(pid))
                all += w.title + " " + std::to_string(w.width) + "x" + std::to_string(w.height) + "\n";
            for (const PluginWindow& w : pluginWindows(pid))
                all += "OR " + w.title + " " + w.className + " " + std::to_string(w.width) + "\n";
            return all;
        }();
        movePointer(1300, 800);
        ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", second}}));
        ASSERT_TRUE(eventually([&] { return pins(pid).size() == 2 && keptPictures() == 2; }, patience))
            << host->process().fullLog();
        ASSERT_TRUE(host->request("shutdown"));
        EXPECT_EQ(host->process().waitExit(), 0);
    }
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        std::optional<qx::testsupport::Compositor> compositor;
        if (composited) {
            ASSERT_TRUE(compositor.emplace().up());
        }
        ProgramWindow program(0x6d4c41, QRect(60, 60, 900, 700));
        ASSERT_TRUE(eventually([&] { return inputFocus() == program.id(); })) << "the focus is on " << inputFocus();
        movePointer(400, 400);
        auto host = start(true);
        const pid_t pid = host->process().pid();
        ASSERT_TRUE(eventually([&] { return pins(pid).size() == 2; }, patience)) << host->process().fullLog();
        ASSERT_TRUE(qx::testsupport::managerCaughtUp());
        EXPECT_EQ(inputFocus(), program.id());
        EXPECT_EQ(pf::foregroundWindow(), program.id());

        const int typed = program.keysPressed();
        Typist().type({Typist::escape});
        ASSERT_TRUE(eventually([&] { return program.keysPressed() > typed; })) << "the Escape went elsewhere";
        ASSERT_TRUE(qx::testsupport::managerCaughtUp());
        EXPECT_EQ(pins(pid).size(), 2u);
        ASSERT_TRUE(host->request("shutdown"));
        EXPECT_EQ(host->process().waitExit(), 0);
        EXPECT_EQ(keptPictures(), 2u) << "a kept pin's files went";
    }
}

// The key card a click on a pin brings, once dismissed, stays away while the
// pin's own menu comes and goes.
TEST_F(FocusRun, ADismissedKeyCardStaysAwayAfterThePinsMenu)
{
    writeSettings("PinKeep=false\n");
    const std::string shot = writePicture("shot.png", {300, 200}, QColor(40, 120, 200));
    movePointer(900, 500);
    auto host = start(true);
    const pid_t pid = host->process().pid();
    const std::optional<PluginWindow> pin = pinWithDismissedCard(*host, shot);
    ASSERT_TRUE(pin);
    const QPoint middle(pin->x + pin->width / 2, pin->y + pin->height / 2);

    click(middle, 3);
    std::optional<PluginWindow> menu;
    ASSERT_TRUE(eventually([&] { return (menu = menuOf(pid, *pin)).has_value(); }, patience))
        << host->process().fullLog();
    Typist().type({Typist::escape});
    ASSERT_TRUE(eventually([&] { return !menuOf(pid, *pin) && inputFocus() == pin->id; }))
        << "the focus is on " << inputFocus();
    EXPECT_FALSE(eventually([&] { return cardShown(pid); }, 2s)) << "the card came back after the menu";
    screen.review("pin-after-its-menu");

    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// The card stays away too when the pin gets the keys back from the group
// prompt cancelled with Esc, from the save dialog cancelled with Esc and from
// the editor left with Esc.
TEST_F(FocusRun, ADismissedKeyCardStaysAwayAfterThePromptTheSaveDialogAndTheEditor)
{
    writeSettings("PinKeep=false\n");
    const std::string shot = writePicture("shot.png", {400, 300}, QColor(40, 120, 200));
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        std::optional<qx::testsupport::Compositor> compositor;
        if (composited) {
            ASSERT_TRUE(compositor.emplace().up());
        }
        movePointer(1300, 700);
        auto host = start(true);
        const pid_t pid = host->process().pid();
        const std::optional<PluginWindow> pin = pinWithDismissedCard(*host, shot);
        ASSERT_TRUE(pin);
        const QPoint middle(pin->x + pin->width / 2, pin->y + pin->height / 2);

        struct Away {
            const char* name;
            std::function<std::optional<PluginWindow>()> open; // the window that took the keys
            bool clickBack; // the pin takes the keys again from a click on it, not by itself
        } aways[] = {
            {"the group prompt",
                [&]() -> std::optional<PluginWindow> {
                    const auto entry = menuEntry(pid, *pin, QStringLiteral("新建分组并移入"), QStringLiteral("分组"));
                    if (!entry)
                        return std::nullopt;
                    click(*entry);
                    std::optional<PluginWindow> prompt;
                    eventually([&] { return (prompt = titled(pid, "新建分组并移入贴图")).has_value(); }, patience);
                    return prompt;
                },
                false},
            {"the save dialog",
                [&]() -> std::optional<PluginWindow> {
                    const auto entry = menuEntry(pid, *pin, QStringLiteral("另存为"));
                    if (!entry)
                        return std::nullopt;
                    click(*entry);
                    std::optional<PluginWindow> dialog;
                    eventually([&] { return (dialog = titled(pid, "另存为")).has_value(); }, patience);
                    return dialog;
                },
                false},
            {"the editor",
                [&]() -> std::optional<PluginWindow> {
                    Typist().type({'e'});
                    std::optional<PluginWindow> editor;
                    eventually(
                        [&] {
                            // The editor wraps the pin in its rows: a window taller than the pin.
                            for (const PluginWindow& w : screen.managedWindows(pid))
                                if (w.id != pin->id && w.title.rfind("Quillet 贴图", 0) != 0 && w.height > pin->height)
                                    editor = w;
                            return editor.has_value();
                        },
                        patience);
                    return editor;
                },
                true},
        };
        for (const Away& away : aways) {
            SCOPED_TRACE(away.name);
            const std::optional<PluginWindow> other = away.open();
            ASSERT_TRUE(other) << host->process().fullLog()
                               << (screen.review(std::string("pin-away-") + away.name), "");
            ASSERT_TRUE(eventually([&] {
                return inputFocus() == pf::topLevelOf(other->id) || inputFocus() == other->id;
            })) << "the focus is on "
                << inputFocus();
            Typist().type({Typist::escape});
            // Gone, and the pin shown again.
            ASSERT_TRUE(eventually(
                [&] {
                    const std::vector<PluginWindow> shown = screen.managedWindows(pid);
                    const auto is
                        = [&](std::uint32_t id) { return [id](const PluginWindow& w) { return w.id == id; }; };
                    return std::none_of(shown.cbegin(), shown.cend(), is(other->id))
                        && std::any_of(shown.cbegin(), shown.cend(), is(pin->id));
                },
                patience))
                << away.name << " stays, or the pin does not come back";
            // A click a busy desktop lost is made again.
            bool back = false;
            for (int attempt = 0; attempt < 3 && !back; ++attempt) {
                if (away.clickBack)
                    click(middle);
                back = eventually([&] { return inputFocus() == pin->id; }, away.clickBack ? 10s : patience);
            }
            ASSERT_TRUE(back) << "the focus is on " << inputFocus() << "\n" << pointerAndWindows(pid);
            EXPECT_FALSE(eventually([&] { return cardShown(pid); }, 2s)) << "the card came back after " << away.name;
            screen.review(std::string(composited ? "composited-" : "") + "pin-after-" + away.name);
        }

        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}

// A plain click on the settings window's title bar leaves the window where it
// is with the keys: Tab then brings a focus ring and moves it on. In Chinese
// and English, without a compositor and with one.
TEST_F(FocusRun, AClickOnATitleBarLeavesTheWindowTakingTab)
{
    writeSettings("PinKeep=false\n");
    for (const char* language : {"zh", "en"}) {
        for (const bool composited : {false, true}) {
            SCOPED_TRACE(std::string(language) + (composited ? " with a compositor" : " without a compositor"));
            std::optional<qx::testsupport::Compositor> compositor;
            if (composited) {
                ASSERT_TRUE(compositor.emplace().up());
            }
            locale = language;
            auto host = startProbed();
            const pid_t pid = host->process().pid();
            ASSERT_TRUE(host->request("showSettings"));
            const auto shown = probe.waitSettled("CaptureSettingsWindow", patience);
            ASSERT_TRUE(shown) << host->process().fullLog();
            std::optional<PluginWindow> window;
            ASSERT_TRUE(eventually([&] {
                for (const PluginWindow& w : screen.managedWindows(pid))
                    if (w.width == shown->geometry.width() && w.height == shown->geometry.height())
                        window = w;
                return window.has_value();
            }));
            const QPoint bar(window->x + window->width * 2 / 5, window->y + 12);
            ASSERT_TRUE(eventually([&] { return pf::windowHitAt(bar.x(), bar.y()) == pf::topLevelOf(window->id); }));
            click(bar);
            ASSERT_TRUE(qx::testsupport::managerCaughtUp());
            EXPECT_TRUE(eventually([&] { return inputFocus() == window->id; })) << "the focus is on " << inputFocus();

            // Tab until a ring shows, then once more: it moves on.
            Typist user;
            std::vector<QRectF> rings;
            for (int presses = 0; presses < 6 && rings.empty(); ++presses) {
                user.type({Typist::tab});
                probe.waitWindow("CaptureSettingsWindow", 2s,
                    [&](const qx::testsupport::ProbeWindow& w) { return !(rings = focusRings(w)).empty(); });
            }
            ASSERT_EQ(rings.size(), 1u) << "no focus ring after Tab";
            screen.review(std::string("title-bar-click-tab-") + language);
            const QRectF first = rings.front();
            user.type({Typist::tab});
            EXPECT_TRUE(probe.waitWindow("CaptureSettingsWindow", patience, [&](const qx::testsupport::ProbeWindow& w) {
                rings = focusRings(w);
                return rings.size() == 1 && rings.front() != first;
            })) << "the ring stayed";
            EXPECT_EQ(window->x, titled(pid, window->title)->x) << "the click moved the window";
            host->process().closeInput();
            EXPECT_EQ(host->process().waitExit(), 0);
        }
    }
}

// The quick-read bubble over a focused full-screen program: it shows above
// it, and the program keeps the focus. Without a compositor and with one.
TEST_F(FocusRun, TheQuickReadBubbleShowsOverAFullScreenProgramAndLeavesItTheFocus)
{
    writeSettings("PinKeep=false\nOcrBubble=true\n");
    constexpr std::uint32_t green = 0x2e7d32;
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        std::optional<qx::testsupport::Compositor> compositor;
        if (composited) {
            ASSERT_TRUE(compositor.emplace().up());
        }
        const ProgramWindow player(green);
        ASSERT_TRUE(eventually([&] {
            return pf::foregroundWindow() == player.id() && screen.pixel({960, 540}) == (0xff000000u | green);
        }));
        auto host = start(true);
        const pid_t pid = host->process().pid();
        const QPoint from(500, 300), to(900, 500);
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "ocr"}}}}));
        ASSERT_TRUE(eventually([&] { return overlayUp(from); }, patience)) << host->process().fullLog();
        std::optional<PluginWindow> bubble;
        const auto bubbleShown = [&] {
            for (const PluginWindow& window : pluginWindows(pid))
                if (window.title.rfind("识别文字", 0) == 0)
                    bubble = window;
            return bubble.has_value();
        };
        for (int attempt = 0; attempt < 10 && !bubble; ++attempt) {
            ASSERT_EQ(pf::drag({from.x(), from.y()}, {to.x(), to.y()}), pf::error::success);
            eventually(bubbleShown, 2s);
        }
        ASSERT_TRUE(bubble) << host->process().fullLog();
        EXPECT_TRUE(eventually([&] {
            return bubbleShown() && screen.stackedAbove(bubble->id, pf::topLevelOf(player.id()))
                && screen.pixel({bubble->x + bubble->width / 2, bubble->y + bubble->height / 2})
                != (0xff000000u | green);
        })) << "the bubble is under the program";
        screen.review(composited ? "bubble-over-full-screen-composited" : "bubble-over-full-screen");
        EXPECT_EQ(inputFocus(), player.id());
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}

// "新建分组并移入…" from a pin's menu: the prompt opens centred over the pin,
// far from the screen's corner.
TEST_F(FocusRun, TheGroupPromptOfAPinOpensCentredOverThePin)
{
    writeSettings("PinKeep=false\nKeyHints=false\n");
    const std::string shot = writePicture("shot.png", {400, 300}, QColor(40, 120, 200));
    movePointer(1300, 700);
    auto host = start(true);
    const pid_t pid = host->process().pid();
    const std::optional<PluginWindow> pin = pinned(*host, shot);
    ASSERT_TRUE(pin);
    const QRect pinRect(pin->x, pin->y, pin->width, pin->height);
    const std::optional<QPoint> entry = menuEntry(pid, *pin, QStringLiteral("新建分组并移入"), QStringLiteral("分组"));
    ASSERT_TRUE(entry) << host->process().fullLog();
    click(*entry);
    std::optional<PluginWindow> prompt;
    ASSERT_TRUE(eventually([&] { return (prompt = titled(pid, "新建分组并移入贴图")).has_value(); }, patience))
        << host->process().fullLog();
    ASSERT_TRUE(qx::testsupport::managerCaughtUp());
    prompt = titled(pid, "新建分组并移入贴图");
    const QPoint centre(prompt->x + prompt->width / 2, prompt->y + prompt->height / 2);
    // Its height follows the texts it was opened with.
    EXPECT_NEAR(centre.x(), pinRect.center().x(), 3);
    EXPECT_NEAR(centre.y(), pinRect.center().y(), 16);
    screen.review("group-prompt-over-its-pin");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

} // namespace
