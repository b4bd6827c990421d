// System-wide hotkeys grabbed on the test's X server, pressed through XTest.
#include "x_keys.h"

#include "qx/platform/hotkeys.h"
#include "qx/platform/input_grab.h"

#include <QtCore/QDeadlineTimer>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

using namespace qx::platform;

namespace {

constexpr unsigned ctrlAlt = hotkey::control | hotkey::alt | hotkey::noRepeat;
constexpr uint16_t ctrlAltMask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr xcb_keysym_t shiftL = 0xffe1;

// Lets the GUI thread take events until `done` holds; false when it never does.
bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

class GlobalHotkeysTest : public ::testing::Test {
protected:
    std::vector<int> presses;
    GlobalHotkeys hotkeys{[this](int id) { presses.push_back(id); }};
    XKeys user;
};

} // namespace

TEST_F(GlobalHotkeysTest, APressOfARegisteredKeyReachesItsIdWhateverLocksAreOn)
{
    ASSERT_EQ(hotkeys.registerKey(1, ctrlAlt, 'A'), 0u);
    ASSERT_EQ(hotkeys.registerKey(12, hotkey::control | hotkey::noRepeat, 0x70), 0u); // Ctrl+F1
    user.chord({XKeys::controlL, XKeys::altL}, 'a');
    ASSERT_TRUE(waitUntil([&] { return presses.size() == 1; }));
    EXPECT_EQ(presses, std::vector<int>{1});

    user.type({XKeys::numLock});
    user.chord({XKeys::controlL}, 0xffbe);
    user.type({XKeys::numLock});
    ASSERT_TRUE(waitUntil([&] { return presses.size() == 2; }));
    EXPECT_EQ(presses.back(), 12);
}

TEST_F(GlobalHotkeysTest, AKeyAnotherClientHoldsIsRefusedWith1409AndProbedAsTaken)
{
    ASSERT_TRUE(user.grab(ctrlAltMask, 'b'));
    EXPECT_EQ(hotkeys.registerKey(3, ctrlAlt, 'B'), error::hotkeyAlreadyRegistered);
    EXPECT_EQ(hotkeys.probe(ctrlAlt, 'B'), error::hotkeyAlreadyRegistered);
    user.ungrab(ctrlAltMask, 'b');
    EXPECT_EQ(hotkeys.probe(ctrlAlt, 'B'), 0u);
    // The probe let the key go again, so another client can take it.
    EXPECT_TRUE(user.grab(ctrlAltMask, 'b'));
    user.ungrab(ctrlAltMask, 'b');
}

TEST_F(GlobalHotkeysTest, OneCombinationServesOneIdAndUnregisteringReleasesIt)
{
    ASSERT_EQ(hotkeys.registerKey(1, ctrlAlt, 'C'), 0u);
    EXPECT_EQ(hotkeys.registerKey(2, ctrlAlt, 'C'), error::hotkeyAlreadyRegistered);
    EXPECT_EQ(hotkeys.probe(ctrlAlt, 'C'), error::hotkeyAlreadyRegistered);
    EXPECT_FALSE(user.grab(ctrlAltMask, 'c'));
    // Registering an id again replaces its key.
    ASSERT_EQ(hotkeys.registerKey(1, ctrlAlt, 'D'), 0u);
    EXPECT_TRUE(user.grab(ctrlAltMask, 'c'));
    user.ungrab(ctrlAltMask, 'c');
    EXPECT_TRUE(hotkeys.unregisterKey(1));
    EXPECT_FALSE(hotkeys.unregisterKey(1));
    EXPECT_TRUE(user.grab(ctrlAltMask, 'd'));
    user.ungrab(ctrlAltMask, 'd');
}

TEST_F(GlobalHotkeysTest, KeysWithoutAPlaceOnTheKeyboardAreInvalid)
{
    EXPECT_EQ(hotkeys.registerKey(1, ctrlAlt, 0xFF), error::invalidParameter);
    EXPECT_EQ(hotkeys.probe(ctrlAlt, 0), error::invalidParameter);
}

// Keys held and let go one by one, as fingers do.
class Fingers : public XKeys {
public:
    void down(xcb_keysym_t key) { send(XCB_KEY_PRESS, key); }
    void up(xcb_keysym_t key) { send(XCB_KEY_RELEASE, key); }
};

TEST_F(GlobalHotkeysTest, AHotkeysKeyIsOwnWhileItIsDownAndItsGrabIsTheOnlyOneOnTheKeyboard)
{
    ASSERT_EQ(hotkeys.registerKey(1, ctrlAlt, 'E'), 0u);
    Fingers fingers;
    fingers.down(XKeys::controlL);
    fingers.down(XKeys::altL);
    fingers.down('e');
    ASSERT_TRUE(waitUntil([&] { return presses.size() == 1; }));
    fingers.up(XKeys::altL);
    fingers.up(XKeys::controlL);
    // The key's grab holds the keyboard: a probe finds it, and it is our own.
    EXPECT_TRUE(keyboardGrabbedElsewhere());
    EXPECT_TRUE(ownKeyHeld());
    fingers.up('e');
    ASSERT_TRUE(waitUntil([&] { return !ownKeyHeld(); }));
    EXPECT_FALSE(keyboardGrabbedElsewhere());

    // A key noted down that the server has up (its release went elsewhere) is not held.
    noteOwnKey(user.codeOf('e'), true);
    EXPECT_FALSE(ownKeyHeld());
}

namespace {

// Another client's open menu: an override-redirect window on top, holding
// the whole keyboard.
class KeyboardHolder {
public:
    KeyboardHolder()
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t root = screen->root;
        const xcb_window_t menu = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen->white_pixel, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, menu, root, 100, 100, 200, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, menu);
        auto* reply = xcb_grab_keyboard_reply(
            c_, xcb_grab_keyboard(c_, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        held_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    }
    ~KeyboardHolder() { xcb_disconnect(c_); }
    KeyboardHolder(const KeyboardHolder&) = delete;
    KeyboardHolder& operator=(const KeyboardHolder&) = delete;
    bool held() const { return held_; }

private:
    xcb_connection_t* c_;
    bool held_ = false;
};

} // namespace

// A press while another client holds the keyboard reaches no grab; a key
// that goes through grabs still reaches its id, once, and is no key of ours,
// while any other key stays the holder's. A press that the grab takes is not
// taken a second time from the raw events: a later press that can only come
// from them would come after such a second one.
TEST_F(GlobalHotkeysTest, APressWhileAnotherClientHoldsTheKeyboardReachesItsIdOnce)
{
    ASSERT_EQ(hotkeys.registerKey(1, ctrlAlt | hotkey::throughGrabs, 'F'), 0u);
    ASSERT_EQ(hotkeys.registerKey(2, ctrlAlt | hotkey::throughGrabs, 'G'), 0u);
    ASSERT_EQ(hotkeys.registerKey(3, ctrlAlt, 'H'), 0u);
    user.chord({XKeys::controlL, XKeys::altL}, 'f');
    ASSERT_TRUE(waitUntil([&] { return !presses.empty(); }));
    {
        KeyboardHolder menu;
        ASSERT_TRUE(menu.held());
        Fingers fingers;
        fingers.down(XKeys::controlL);
        fingers.down(XKeys::altL);
        user.type({'h'});
        fingers.down('g');
        ASSERT_TRUE(waitUntil([&] { return presses.size() >= 2; }));
        EXPECT_FALSE(ownKeyHeld()) << "the held keyboard is the other client's";
        fingers.up('g');
        // A letter alone, or with other modifiers, is no hotkey.
        fingers.down(shiftL);
        user.type({'f'});
        fingers.up(shiftL);
        fingers.up(XKeys::altL);
        fingers.up(XKeys::controlL);
        user.type({'f'});
        user.chord({XKeys::controlL, XKeys::altL}, 'f');
        ASSERT_TRUE(waitUntil([&] { return presses.size() >= 3; }));
    }
    user.chord({XKeys::controlL, XKeys::altL}, 'g');
    ASSERT_TRUE(waitUntil([&] { return presses.size() >= 4; }));
    EXPECT_EQ(presses, (std::vector<int>{1, 2, 1, 2}));
}
