// The accessibility probe on a real desktop: a private session bus whose
// accessibility bus the at-spi launcher starts on demand, a program of its
// own with a button, and the capture's hover picking the button's rectangle
// through the probe.

#include "capture/screen/capture_screen.h"
#include "qx/platform/automation.h"
#include "tests/capture/screen/capture_driver.h"
#include "tests/capture/screen/log_lines.h"
#include "tests/support/accessible_program.h"
#include "tests/support/session_bus.h"

using namespace capture_test;
using qx::platform::movePointer;
namespace automation = qx::platform::automation;

namespace {

const QRect windowRect(300, 200, 400, 300);
const QRect buttonRect(340, 260, 160, 40); // on the desktop

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window of the test program, registered on the accessibility bus.
class ControlsWindow : public qx::testsupport::AccessibleProgram {
public:
    ControlsWindow()
        : AccessibleProgram(qEnvironmentVariable("QUILLET_A11Y_WINDOW"),
            {rectText(windowRect), rectText(buttonRect.translated(-windowRect.topLeft()))})
    {
    }
    std::uint64_t id() const { return window(); }
};

// Whether a control with the rectangle is somewhere in the tree.
bool holds(automation::Element& element, const QRect& wanted, int depth = 0)
{
    if (const auto r = element.bounds(); r && QRect(r->x, r->y, r->width, r->height) == wanted)
        return true;
    auto children = element.children();
    if (!children || depth > 8)
        return false;
    for (const auto& child : *children) {
        if (holds(*child, wanted, depth + 1))
            return true;
    }
    return false;
}

// The program registers with the bus a moment after its window shows.
bool waitForTree(std::uint64_t window)
{
    return QTest::qWaitFor(
        [&] {
            const auto provider = automation::connectProvider(150);
            const auto root = provider ? provider->windowElement(window) : nullptr;
            return root && holds(*root, buttonRect);
        },
        20000);
}

TEST(DesktopAccessibility, TheProviderFindsAProgramsWindowAndItsControls)
{
    ControlsWindow controls;
    ASSERT_NE(controls.id(), 0u);
    ASSERT_TRUE(waitForTree(controls.id()));
    const auto provider = automation::connectProvider(150);
    ASSERT_TRUE(provider);
    const auto root = provider->windowElement(controls.id());
    ASSERT_TRUE(root);
    const auto frame = root->bounds();
    ASSERT_TRUE(frame);
    EXPECT_EQ(QRect(frame->x, frame->y, frame->width, frame->height), windowRect);
    EXPECT_EQ(root->offscreen(), std::optional<bool>(false));
    // A window that is not there has no element.
    EXPECT_FALSE(provider->windowElement(0x7ffffff));
}

TEST(DesktopAccessibility, HoveringAControlPicksItsRectangle)
{
    ControlsWindow controls;
    ASSERT_NE(controls.id(), 0u);
    ASSERT_TRUE(waitForTree(controls.id()));
    LogLines log(QStringLiteral("Screen capture: AT-SPI gave "));
    CaptureDriver driver;
    movePointer({windowRect.x() + 10, windowRect.bottom() - 10});
    ASSERT_TRUE(driver.startAndWait());
    qx::capture::CaptureScreen* screen = driver.capture->session().screenOf(0);
    ASSERT_TRUE(driver.waitFor([&] { return screen->hover() == windowRect; }));
    movePointer({buttonRect.center().x(), buttonRect.center().y()});
    const QString wanted = QStringLiteral("%1,%2 %3x%4")
                               .arg(buttonRect.x())
                               .arg(buttonRect.y())
                               .arg(buttonRect.width())
                               .arg(buttonRect.height());
    const auto answered = [&] {
        const QStringList lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(wanted); });
    };
    const bool picked = driver.waitFor([&] { return screen->hover() == buttonRect && answered(); });
    ASSERT_TRUE(picked) << log.lines().join(QLatin1Char('\n')).toStdString();
    CaptureDriver::review(CaptureDriver::overlays().value(0), QStringLiteral("uia-button-hover"));

    // A click takes the control.
    ASSERT_EQ(qx::platform::pressButton(qx::platform::PointerButton::Left, true), qx::platform::error::success);
    ASSERT_EQ(qx::platform::pressButton(qx::platform::PointerButton::Left, false), qx::platform::error::success);
    ASSERT_TRUE(
        driver.waitFor([&] { return driver.capture->session().phase() == qx::capture::CapturePhase::Selected; }));
    EXPECT_EQ(driver.capture->session().selection().rect, buttonRect);
}

} // namespace

int main(int argc, char** argv)
{
    testing::AddGlobalTestEnvironment(new qx::testsupport::SessionBus);
    return runCaptureTests(argc, argv);
}
