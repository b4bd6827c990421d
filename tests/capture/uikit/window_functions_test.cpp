// The kit's window functions on the X display: injected Esc, window facts for
// log lines and bands, icons, the style keeper and bringing a window forward.
#include "capture/uikit/frameless_style_keeper.h"
#include "capture/uikit/window_functions.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>
#include <QtGui/QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <vector>

namespace {

// Records keys in one list, presses as the key code and releases as its negative, so a single
// comparison checks both kind and order. The white fill is what the cloaking test looks for on the
// screen.
class KeyWindow : public QRasterWindow {
public:
    QList<int> keys;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), Qt::white); }
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
    void keyReleaseEvent(QKeyEvent* event) override { keys.append(-event->key()); }
};

// Needs Qt's X11 platform, as other platforms do not offer this interface. The connection belongs
// to Qt and must not be closed here.
xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Returns the property's 32-bit values, or an empty list if it is absent or of another type. The
// atom is created if the server does not know the name, so an unknown name also ends as an empty
// list. The request's limit counts 4-byte units, while the value's length comes in bytes, hence
// the division. xcb hands over both replies, so they are freed here.
std::vector<std::uint32_t> cardinalProperty(WId window, const char* name)
{
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    std::vector<std::uint32_t> values;
    if (!atom)
        return values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c,
        xcb_get_property(c, 0, static_cast<xcb_window_t>(window), atom->atom, XCB_ATOM_CARDINAL, 0, 1 << 20), nullptr);
    std::free(atom);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

QIcon applicationIcon()
{
    QPixmap picture(64, 64);
    picture.fill(QColor(200, 40, 40));
    return QIcon(picture);
}

bool shown(QWindow& window)
{
    window.resize(200, 120);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// The message handler is a plain function pointer and its lambda can capture nothing, so the list
// has to be reachable without an object.
QStringList& warnings()
{
    static QStringList list;
    return list;
}

// Collects the warnings logged while it lives.
struct WarningLog {
    // Initialising this member installs the handler and keeps the previous one, which the
    // destructor puts back. Messages of other types are dropped meanwhile. The constructor's body
    // runs after this and clears what an earlier log left behind.
    QtMessageHandler before
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
              if (type == QtWarningMsg)
                  warnings().append(text);
          });
    WarningLog() { warnings().clear(); }
    ~WarningLog() { qInstallMessageHandler(before); }
};

} // namespace

TEST(WindowFunctions, SendEscapeInjectsOneEscDownAndUp)
{
    KeyWindow window;
    ASSERT_TRUE(shown(window));
    // Injected keys go to the window that has the focus, so the window must be active before Esc
    // is sent. The 2 returned below counts one press and one release.
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(qx::win::sendEscape(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.keys.size() >= 2; }, 5000));
    EXPECT_EQ(window.keys, (QList<int>{Qt::Key_Escape, -Qt::Key_Escape}));
}

TEST(WindowFunctions, ACloakedWindowStaysMappedButShowsNothing)
{
    KeyWindow window;
    ASSERT_TRUE(shown(window));
    const QPoint centre = window.geometry().center();
    auto onScreen = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage().pixel(0, 0);
    };
    const QRgb white = qRgb(255, 255, 255);
    // White has to be on the screen first, or the wait for another colour could succeed before the
    // window was ever painted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen() == white; }, 5000));
    qx::win::cloak(&window, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() != white; }, 5000));
    EXPECT_TRUE(window.isVisible());
    qx::win::cloak(&window, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() == white; }, 5000));
}

TEST(WindowFunctions, DescriptionsAndBandsOfWindows)
{
    EXPECT_EQ(qx::win::describeWindow(0), QStringLiteral("no window"));
    EXPECT_EQ(qx::win::windowBand(0), 0);
    EXPECT_FALSE(qx::win::isShellHostWindow(0));
    EXPECT_FALSE(qx::win::isExplorerFlyout(0));

    struct Case {
        Qt::WindowType type;
        int band;
    };
    for (const Case c : {Case{Qt::Window, 1}, Case{Qt::ToolTip, 2}, Case{Qt::Popup, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        KeyWindow window;
        window.setFlags(c.type);
        ASSERT_TRUE(shown(window));
        const auto handle = static_cast<qx::win::NativeHandle>(window.winId());
        EXPECT_EQ(qx::win::windowBand(handle), c.band);
        // Our own program is neither a shell host nor the explorer.
        EXPECT_FALSE(qx::win::isShellHostWindow(handle));
        EXPECT_FALSE(qx::win::isExplorerFlyout(handle));
        const QString description = qx::win::describeWindow(handle);
        // The name in brackets is this test program's own, so renaming the program means changing
        // this text and the one in the last test.
        EXPECT_TRUE(description.endsWith(QStringLiteral(" (uikit_controls_test)"))) << description.toStdString();
    }
}

TEST(WindowFunctions, IconsForTheDpiUnlessTheWindowHasItsOwn)
{
    QGuiApplication::setWindowIcon(applicationIcon());
    KeyWindow plain;
    ASSERT_TRUE(shown(plain));
    qx::win::setWindowIcon(&plain, plain.winId(), 192);
    const std::vector<std::uint32_t> icons = cardinalProperty(plain.winId(), "_NET_WM_ICON");
    // Big 64 × 64, then small 32 × 32, red.
    ASSERT_EQ(icons.size(), 2 + 64 * 64 + 2 + 32 * 32u);
    EXPECT_EQ(icons[0], 64u);
    EXPECT_EQ(icons[1], 64u);
    EXPECT_EQ(icons[2], 0xFFC82828u);
    EXPECT_EQ(icons[2 + 64 * 64], 32u);

    KeyWindow own;
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    own.setIcon(QIcon(blue));
    ASSERT_TRUE(shown(own));
    // The window has its own blue icon, so the call must leave the property as it was, although an
    // application icon is set too.
    const std::vector<std::uint32_t> before = cardinalProperty(own.winId(), "_NET_WM_ICON");
    qx::win::setWindowIcon(&own, own.winId(), 0);
    EXPECT_EQ(cardinalProperty(own.winId(), "_NET_WM_ICON"), before);
    // The icon belongs to the whole application, so it is taken away again for the tests that
    // follow.
    QGuiApplication::setWindowIcon(QIcon());
}

TEST(WindowFunctions, TheKeeperAppliesTheChoicesToEachNewNativeWindow)
{
    QGuiApplication::setWindowIcon(applicationIcon());
    KeyWindow window;
    // With false the call only looks for a keeper and makes none; styleFramelessWindow then brings
    // one into being.
    EXPECT_FALSE(qx::win::styleKeeper(&window, false));
    qx::win::styleFramelessWindow(&window, false);
    qx::win::FramelessStyleKeeper* keeper = qx::win::styleKeeper(&window, false);
    ASSERT_TRUE(keeper);
    EXPECT_EQ(keeper->objectName(), QStringLiteral("__qx_framelessStyleKeeper"));
    EXPECT_EQ(keeper->lastHandle(), window.winId());
    EXPECT_TRUE(window.flags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(cardinalProperty(window.winId(), "_NET_WM_ICON").empty());
    qx::win::disableTransitions(&window);
    EXPECT_EQ(cardinalProperty(window.winId(), "_KDE_NET_WM_SKIP_CLOSE_ANIMATION"), std::vector<std::uint32_t>{1});

    const WId first = window.winId();
    // Properties on the X server go with the native window, so the icon must be set again on the
    // new one. The keeper, tied to the QWindow, lives through both: its handle drops to 0 and then
    // follows the new id.
    window.destroy();
    EXPECT_EQ(keeper->lastHandle(), 0u);
    window.create();
    EXPECT_NE(window.winId(), first);
    EXPECT_EQ(keeper->lastHandle(), window.winId());
    EXPECT_FALSE(cardinalProperty(window.winId(), "_NET_WM_ICON").empty());
    // Passing true while a keeper exists gives back the same one, not a second.
    EXPECT_EQ(qx::win::styleKeeper(&window, true), keeper);
    QGuiApplication::setWindowIcon(QIcon());
}

TEST(WindowFunctions, BringToFrontSaysWhatItDid)
{
    EXPECT_EQ(qx::win::bringToFront(nullptr), qx::win::NotBrought);
    KeyWindow back;
    KeyWindow front;
    ASSERT_TRUE(shown(back));
    ASSERT_TRUE(shown(front));
    front.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    EXPECT_EQ(qx::win::bringToFront(&front), qx::win::AlreadyInFront);
    EXPECT_EQ(qx::win::bringToFront(&back), qx::win::Brought);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&back));
    // A hidden window is shown first.
    front.hide();
    EXPECT_EQ(qx::win::bringToFront(&front), qx::win::Brought);
    EXPECT_TRUE(front.isVisible());
}

TEST(WindowFunctions, AWindowThatCannotTakeTheFrontIsReportedAndLogged)
{
    KeyWindow front;
    ASSERT_TRUE(shown(front));
    front.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    KeyWindow refusing;
    // Set before the window is shown, so it never takes the focus from front, which is the window
    // the warning has to name.
    refusing.setFlag(Qt::WindowDoesNotAcceptFocus);
    ASSERT_TRUE(shown(refusing));
    WarningLog log;
    EXPECT_EQ(qx::win::bringToFront(&refusing), qx::win::NotBrought);
    // Other warnings may be logged in the meantime, so only those with this beginning are counted;
    // if the count is wrong, the whole log is printed.
    const QStringList ours = warnings().filter(QStringLiteral("Could not bring the window to the front over "));
    ASSERT_EQ(ours.size(), 1) << warnings().join(QLatin1Char('\n')).toStdString();
    // Over the window in front, described by its class and program.
    EXPECT_EQ(ours.front(),
        QStringLiteral("Could not bring the window to the front over uikit_controls_test (uikit_controls_test)"));
}
