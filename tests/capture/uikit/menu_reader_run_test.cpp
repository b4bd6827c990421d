// A pin's menu as a screen reader meets it, with the real launcher and
// library under the stand-in host: the desktop's accessibility bus (started
// on demand by a session bus of the test's own, turned on as a reader turns
// it on), the menu opened with the right button and walked with the keys.
#include "tests/capture/shell/controller_run.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/platform/desktop/dbus_mock.h"

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <atspi/atspi.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <deque>
#include <memory>

using namespace qx::testhost;

namespace {

// X keysyms, as the keys are typed through the X server and not through Qt.
constexpr xcb_keysym_t keyDown = 0xff54, keyEscape = 0xff1b;

// What a reader hears of an element: its role, name and states.
struct Heard {
    // An element that cannot be read, or was not found, keeps this role and so fails any check for
    // a real one.
    AtspiRole role = ATSPI_ROLE_INVALID;
    std::string name;
    bool checked = false, disabled = false, focused = false;
};

// Asks the application over the accessibility bus at the time of the call, so a second call on the
// same element can give other states.
Heard heard(AtspiAccessible* element)
{
    Heard h;
    GError* error = nullptr;
    h.role = atspi_accessible_get_role(element, &error);
    // GLib wants the error pointer to be null again before it is passed to the next call.
    g_clear_error(&error);
    if (gchar* name = atspi_accessible_get_name(element, &error)) {
        h.name = name;
        g_free(name);
    }
    g_clear_error(&error);
    if (AtspiStateSet* states = atspi_accessible_get_state_set(element)) {
        h.checked = atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
        // The bus has a state for enabled and none for disabled, so a missing ENABLED is read as
        // disabled.
        h.disabled = !atspi_state_set_contains(states, ATSPI_STATE_ENABLED);
        h.focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        g_object_unref(states);
    }
    return h;
}

// A screen reader's side: the accessibility bus turned on, focus changes heard.
class Reader {
public:
    Reader()
    {
        // atspi_init gives 1 when it was already initialised, which is no failure. The bus address
        // has to be in the environment by now, which SetUp sees to.
        on_ = atspi_init() >= 0;
        // The listener keeps a pointer to this object, so a Reader must stay where it was made
        // while it listens.
        listener_ = atspi_event_listener_new(&Reader::onEvent, this, nullptr);
        GError* error = nullptr;
        on_ = on_ && atspi_event_listener_register(listener_, "object:state-changed:focused", &error);
        g_clear_error(&error);
    }
    ~Reader()
    {
        for (AtspiAccessible* element : focused_)
            g_object_unref(element);
        atspi_event_listener_deregister(listener_, "object:state-changed:focused", nullptr);
        g_object_unref(listener_);
    }
    bool on() const { return on_; }

    // The next element that took the focus, within 30 s; null for none.
    std::unique_ptr<AtspiAccessible, decltype(&g_object_unref)> nextFocus()
    {
        // onEvent runs only while the main context is turned, and nothing else here turns it. Each
        // try therefore handles the events that are waiting, without blocking, before it looks at
        // the queue.
        eventually([&] {
            while (g_main_context_iteration(nullptr, FALSE)) { }
            return !focused_.empty();
        });
        AtspiAccessible* next = nullptr;
        if (!focused_.empty()) {
            next = focused_.front();
            // The queue's reference passes to the returned pointer, so the destructor releases
            // only elements that nobody asked for.
            focused_.pop_front();
        }
        return {next, &g_object_unref};
    }

private:
    // Called for gains and losses of focus alike; detail1 is 1 for a gain. The event belongs to
    // the callback and is freed here, so an element to be kept needs a reference of its own.
    static void onEvent(AtspiEvent* event, void* data)
    {
        auto* self = static_cast<Reader*>(data);
        if (event->detail1 == 1 && event->source)
            self->focused_.push_back(ATSPI_ACCESSIBLE(g_object_ref(event->source)));
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    AtspiEventListener* listener_ = nullptr;
    std::deque<AtspiAccessible*> focused_;
    bool on_ = false;
};

// Turns the desktop's accessibility on as a screen reader does (its bus launcher starts on demand).
bool turnAccessibilityOn(const std::string& address)
{
    BusConnection bus(address);
    // Sets the boolean property ScreenReaderEnabled of org.a11y.Status. The call reaches
    // org.a11y.Bus by name, which makes the session bus start that service if it can.
    return bus.get()
        && sd_bus_call_method(bus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
               nullptr, nullptr, "ssv", "org.a11y.Status", "ScreenReaderEnabled", "b", 1)
        >= 0;
}

class MenuReaderRun : public ControllerRun {
protected:
    // The address has to be in the environment before the Reader and the host start, so that both
    // use this private bus. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(session.listening()) << "no dbus-daemon";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
        ASSERT_TRUE(turnAccessibilityOn(session.address())) << "no accessibility bus (at-spi2-core)";
    }
    // Later tests in this process must not look for a bus that ends with this fixture.
    void TearDown() override { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

    PrivateBus session{"quillet-reader-bus"};
    TempFolder files;
};

} // namespace

TEST_F(MenuReaderRun, APinsMenuIsAPopupMenuOfNamedItemsWithTheirStatesAndTheFocusFollowsTheKeys)
{
    writeSettings("PinKeep=false\n");
    // Listening starts before the host does, so the first focus change in the menu cannot be
    // missed.
    Reader reader;
    ASSERT_TRUE(reader.on());
    QImage picture(200, 120, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString(files / "shot.png"), "PNG"));
    const struct {
        const char* locale;
        const char *copy, *copyAsFile, *topmost, *clickThrough;
    } languages[] = {
        {"zh", "复制", "复制为文件", "置顶", "鼠标穿透（按住 Ctrl 可操作）"},
        {"en", "Copy", "Copy as file", "Always on top", nullptr},
        {"ru", "Копировать", "Копировать как файл", "Поверх всех окон", nullptr},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.locale);
        // Set before start, so that each round has a fresh host in its own language.
        locale = language.locale;
        movePointer(700, 500);
        auto host = start(true);
        ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", files / "shot.png"}}));
        ASSERT_TRUE(eventually([&] { return !pluginWindows(host->process().pid(), "Quillet.Pin").empty(); }));
        const PluginWindow pin = pluginWindows(host->process().pid(), "Quillet.Pin").front();
        // The menu is recognised by the number of windows: more than this while it is open, and
        // exactly this again once it has closed.
        const std::size_t windows = pluginWindows(host->process().pid()).size();

        movePointer(pin.x + pin.width / 2, pin.y + pin.height / 2);
        // Button 3 is the right button in X.
        xpointer::send(XCB_BUTTON_PRESS, 3);
        xpointer::send(XCB_BUTTON_RELEASE, 3);
        ASSERT_TRUE(eventually([&] { return pluginWindows(host->process().pid()).size() > windows; }))
            << host->process().fullLog();
        XKeys keys;
        // The menu opens with no item focused by the keys; the first Down goes to the first item.
        keys.type({keyDown});
        const auto first = reader.nextFocus();
        ASSERT_TRUE(first) << host->process().fullLog();
        const Heard copy = heard(first.get());
        EXPECT_EQ(copy.role, ATSPI_ROLE_MENU_ITEM);
        EXPECT_EQ(copy.name, language.copy);
        EXPECT_TRUE(copy.focused);

        GError* error = nullptr;
        // The parent comes with a reference of its own, which the pointer releases also when an
        // ASSERT leaves the test early.
        const std::unique_ptr<AtspiAccessible, decltype(&g_object_unref)> menu(
            atspi_accessible_get_parent(first.get(), &error), &g_object_unref);
        g_clear_error(&error);
        ASSERT_TRUE(menu);
        EXPECT_EQ(heard(menu.get()).role, ATSPI_ROLE_POPUP_MENU);
        std::vector<Heard> items;
        std::string names;
        for (int i = 0; i < atspi_accessible_get_child_count(menu.get(), nullptr); ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(menu.get(), i, nullptr);
            ASSERT_NE(child, nullptr);
            items.push_back(heard(child));
            // Heard holds copies, so the element can go at once.
            g_object_unref(child);
            // Builds one line of the whole menu for failure messages, with marks for separators,
            // checked items and disabled ones.
            names += items.back().name + (items.back().role == ATSPI_ROLE_SEPARATOR ? "—" : "")
                + (items.back().checked ? "✓" : "") + (items.back().disabled ? "(off)" : "") + " | ";
        }
        SCOPED_TRACE(names);
        // The checks below index the first two items.
        ASSERT_GE(items.size(), 3u);
        EXPECT_EQ(items[0].name, language.copy);
        EXPECT_EQ(items[1].name, language.copyAsFile);
        // A name that is not in the menu gives a default Heard, whose invalid role then fails the
        // role check.
        const auto named = [&](const std::string& name) {
            const auto found = std::find_if(items.begin(), items.end(), [&](const Heard& h) { return h.name == name; });
            return found == items.end() ? Heard() : *found;
        };
        const Heard topmost = named(language.topmost);
        EXPECT_EQ(topmost.role, ATSPI_ROLE_MENU_ITEM);
        EXPECT_TRUE(topmost.checked);
        EXPECT_FALSE(topmost.disabled);
        if (language.clickThrough) {
            EXPECT_FALSE(named(language.clickThrough).checked);
        }
        for (const Heard& item : items) {
            // Names without access-key markers or shortcut texts; separators are disabled and nameless.
            EXPECT_EQ(item.name.find_first_of("&\t"), std::string::npos) << item.name;
            // Both comparisons work in both directions: a nameless or disabled item must be a
            // separator, so an ordinary item that is greyed out fails here too.
            EXPECT_EQ(item.role == ATSPI_ROLE_SEPARATOR, item.name.empty()) << item.name;
            EXPECT_EQ(item.role == ATSPI_ROLE_SEPARATOR, item.disabled) << item.name;
        }

        keys.type({keyDown});
        const auto second = reader.nextFocus();
        ASSERT_TRUE(second);
        EXPECT_EQ(heard(second.get()).name, language.copyAsFile);
        // Asked again through the first element, which must have lost the state when the focus
        // moved on.
        EXPECT_FALSE(heard(first.get()).focused);

        keys.type({keyEscape});
        // Escape closes the menu alone; a pin that closed with it would leave fewer windows than
        // before.
        EXPECT_TRUE(eventually([&] { return pluginWindows(host->process().pid()).size() == windows; }));
        // The end of its input tells the host to finish, and a clean finish gives exit code 0.
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}
