// The plug-in's windows on a desktop with a window manager (openbox), with
// and without a compositor, as a user meets them: the real launcher and
// library under the stand-in host, driven through XTest, judged by what the
// X server says is on the screen and by its pixels.
#include "controller_run.h"
#include "x_keys.h"
#include "x_pointer.h"

#include "qx/platform/input_grab.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"
#include "qx/platform/window_shape.h"

#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include <xcb/xcb.h>

#include <QtGui/QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace qx::testhost;
namespace pf = qx::platform;

namespace {

constexpr auto patience = 30s;

// The test's own client of the X server, for what the screen shows.
class Screen {
public:
    Screen()
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        size_ = QSize(screen->width_in_pixels, screen->height_in_pixels);
    }
    ~Screen() { xcb_disconnect(c_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    QSize size() const { return size_; }

    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* name, xcb_atom_t type = XCB_ATOM_CARDINAL)
    {
        auto* reply = xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, atom(name), type, 0, 1024), nullptr);
        std::vector<std::uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    std::string text(xcb_window_t window, const char* name)
    {
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, atom(name), atom("UTF8_STRING"), 0, 1024), nullptr);
        std::string value;
        if (reply)
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        return value;
    }

    // The managed windows of the process (the manager's client list), each with its area on the root.
    std::vector<PluginWindow> managedWindows(pid_t pid)
    {
        std::vector<PluginWindow> found;
        for (const std::uint32_t id : cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
            const std::vector<std::uint32_t> owner = cardinals(id, "_NET_WM_PID");
            if (owner.empty() || owner[0] != std::uint32_t(pid))
                continue;
            PluginWindow window;
            window.id = id;
            window.title = text(id, "_NET_WM_NAME");
            auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, id), nullptr);
            auto* origin = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, id, root_, 0, 0), nullptr);
            if (geometry && origin) {
                window.x = origin->dst_x;
                window.y = origin->dst_y;
                window.width = geometry->width;
                window.height = geometry->height;
            }
            std::free(geometry);
            std::free(origin);
            found.push_back(window);
        }
        return found;
    }

    // The whole screen as it is now.
    QImage picture()
    {
        auto* reply = xcb_get_image_reply(c_,
            xcb_get_image(
                c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, uint16_t(size_.width()), uint16_t(size_.height()), ~0u),
            nullptr);
        QImage image;
        if (reply && xcb_get_image_data_length(reply) >= size_.width() * size_.height() * 4)
            image = QImage(xcb_get_image_data(reply), size_.width(), size_.height(), QImage::Format_RGB32).copy();
        std::free(reply);
        return image;
    }

    // Keeps the screen under the review folder for a person to look at.
    void review(const std::string& name)
    {
        const char* folder = std::getenv("QUILLET_REVIEW_DIR");
        if (!folder)
            return;
        std::filesystem::create_directories(folder);
        picture().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }

    // Whether `upper` lies above `lower` among the root's children.
    bool stackedAbove(xcb_window_t upper, xcb_window_t lower)
    {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        int upperAt = -1, lowerAt = -1;
        const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
            upperAt = children[i] == upper ? i : upperAt;
            lowerAt = children[i] == lower ? i : lowerAt;
        }
        std::free(tree);
        return upperAt > lowerAt && lowerAt >= 0;
    }

    // Paints the desktop behind every window one colour, also as the root
    // picture a compositor draws.
    void paintRoot(std::uint32_t colour)
    {
        xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXEL, &colour);
        xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
        const xcb_pixmap_t tile = xcb_generate_id(c_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        xcb_create_pixmap(c_, screen->root_depth, tile, root_, 8, 8);
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, tile, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t all{0, 0, 8, 8};
        xcb_poly_fill_rectangle(c_, tile, gc, 1, &all);
        xcb_free_gc(c_, gc);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1, &tile);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

    QRgb pixel(QPoint at)
    {
        auto* reply = xcb_get_image_reply(c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u), nullptr);
        QRgb value = 0;
        if (reply && xcb_get_image_data_length(reply) >= 4)
            std::memcpy(&value, xcb_get_image_data(reply), 4);
        std::free(reply);
        return value | 0xff000000u;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    QSize size_;
};

// Types a text the way a user does, holding Shift for the characters that need it.
class Typist : public XKeys {
public:
    void text(const std::string& text)
    {
        for (const char ch : text) {
            const auto symbol = xcb_keysym_t(static_cast<unsigned char>(ch));
            const bool shifted = level(symbol) == 1;
            if (shifted)
                send(XCB_KEY_PRESS, shiftL);
            type({symbol});
            if (shifted)
                send(XCB_KEY_RELEASE, shiftL);
        }
    }
    void hold(xcb_keysym_t key, bool down) { send(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key); }
    static constexpr xcb_keysym_t shiftL = 0xffe1, returnKey = 0xff0d;

private:
    // The column of the key map that holds the symbol: 0 plain, 1 with Shift.
    int level(xcb_keysym_t symbol) const
    {
        for (std::size_t i = 0; perCode_ && i < symbols_.size(); ++i)
            if (symbols_[i] == symbol)
                return int(i % perCode_);
        return -1;
    }
};

// Another program's window painted one colour: full screen, or a plain one at `rect`.
class ProgramWindow {
public:
    explicit ProgramWindow(std::uint32_t colour, QRect rect = {})
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const bool fullScreen = rect.isEmpty();
        if (fullScreen)
            rect = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        id_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {colour, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, screen->root, int16_t(rect.x()), int16_t(rect.y()),
            uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const std::uint32_t pid = std::uint32_t(getpid());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id_, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        // Where the program asks to be: the manager keeps it there.
        std::uint32_t hints[18] = {1u | 2u | 4u | 8u, std::uint32_t(rect.x()), std::uint32_t(rect.y()),
            std::uint32_t(rect.width()), std::uint32_t(rect.height())};
        xcb_change_property(
            c_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        if (fullScreen) {
            const xcb_atom_t state = atom("_NET_WM_STATE_FULLSCREEN");
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id_, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &state);
        }
        static const char wmClass[] = "player\0Player";
        xcb_change_property(
            c_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
        xcb_map_window(c_, id_);
        xcb_flush(c_);
    }
    ~ProgramWindow() { xcb_disconnect(c_); }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;
    xcb_window_t id() const { return id_; }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_connection_t* c_;
    xcb_window_t id_ = 0;
};

class ManagedDesktopRun : public ControllerRun {
protected:
    void SetUp() override { ASSERT_TRUE(manager.manages()) << manager.failure(); }

    // The capture overlay covers the screen and holds the keyboard.
    bool overlayUp(QPoint probe)
    {
        const pf::WindowId shown = pf::windowHitAt(probe.x(), probe.y());
        const std::optional<pf::WindowFacts> facts = pf::windowFacts(shown);
        return facts && facts->rect.width == screen.size().width() && facts->rect.height == screen.size().height()
            && pf::keyboardGrabbedElsewhere();
    }

    // The managed window of the process whose title starts so.
    std::optional<PluginWindow> titled(pid_t pid, const std::string& title)
    {
        for (const PluginWindow& window : screen.managedWindows(pid))
            if (window.title.rfind(title, 0) == 0)
                return window;
        return std::nullopt;
    }

    // A picture file of one colour in the test's folder.
    std::string writePicture(const std::string& name, QSize size, QColor colour)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        const std::string path = files / name;
        EXPECT_TRUE(picture.save(QString::fromStdString(path)));
        return path;
    }

    qx::testsupport::WindowManager manager;
    Screen screen;
    TempFolder files;
};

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

TEST_F(ManagedDesktopRun, ThePressAgainHintShowsOverAFullScreenProgramAndLeavesItTheFocus)
{
    constexpr std::uint32_t green = 0x2e7d32;
    const ProgramWindow player(green);
    const QPoint middle(screen.size().width() / 2, screen.size().height() / 2);
    ASSERT_TRUE(eventually([&] {
        return pf::foregroundWindow() == player.id() && screen.pixel(middle) == (0xff000000u | green);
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
            screen.review("key-again-hint");
            // Centred on the player's monitor near its top, above the player in the stacking order.
            EXPECT_NEAR(hint->x + hint->width / 2, middle.x(), 1);
            EXPECT_EQ(hint->y, 48);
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
    ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", shot}}));
    std::optional<PluginWindow> pin;
    ASSERT_TRUE(eventually([&] { return (pin = titled(pid, "Quillet 贴图")).has_value(); }));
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
    EXPECT_TRUE(screen.stackedAbove(pill->id, pinFrame));
    EXPECT_TRUE(screen.stackedAbove(coverFrame, pill->id)) << "the pill is over the other program's window";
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
    ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", shot}}));
    std::optional<PluginWindow> pin;
    ASSERT_TRUE(eventually([&] { return (pin = titled(pid, "Quillet 贴图")).has_value(); }, patience))
        << host->process().fullLog();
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

} // namespace
