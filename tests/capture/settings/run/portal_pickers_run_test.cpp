// The capture's save dialog on a desktop whose portal offers its own file
// chooser (a mock on a session bus of the test's own), with a window manager
// (openbox), as a person meets it: the real launcher and library under the
// stand-in host ask the desktop's dialog with the title, the screenshot
// folder, the dated name and the picture types; that dialog, another
// program's window, stands over the overlay with the keys; the picture is
// saved where it answers.
#include "tests/capture/shell/managed_desktop_run.h"
#include "tests/platform/desktop/mock_portal.h"

#include "qx/platform/synthetic_input.h"

#include "tests/support/compositor.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <cstdlib>

using namespace qx::testhost;

namespace {

// The desktop's dialog as the portal's own program shows it: a window that
// names its parent its owner (WM_TRANSIENT_FOR), in the middle of the screen.
class DesktopDialog {
public:
    DesktopDialog(xcb_window_t owner, QRect rect)
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        id_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {0x2e7d32};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, screen->root, int16_t(rect.x()), int16_t(rect.y()),
            uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL, values);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
        std::uint32_t hints[18] = {1u | 2u | 4u | 8u, std::uint32_t(rect.x()), std::uint32_t(rect.y()),
            std::uint32_t(rect.width()), std::uint32_t(rect.height())};
        xcb_change_property(
            c_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        static const char wmClass[] = "portal-dialog\0Portal";
        xcb_change_property(
            c_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
        xcb_map_window(c_, id_);
        xcb_flush(c_);
    }
    ~DesktopDialog() { xcb_disconnect(c_); }
    DesktopDialog(const DesktopDialog&) = delete;
    DesktopDialog& operator=(const DesktopDialog&) = delete;
    xcb_window_t id() const { return id_; }

private:
    xcb_connection_t* c_;
    xcb_window_t id_ = 0;
};

class PortalPickersRun : public ManagedDesktopRun {
protected:
    std::unique_ptr<StandInHost> startOnPortalBus()
    {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", portal.address().c_str(), 1);
        auto host = start(true);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        return host;
    }

    MockPortal portal;
};

} // namespace

TEST_F(PortalPickersRun, TheCapturesSaveGoesThroughTheDesktopsDialogWhichStandsOverTheOverlay)
{
    ASSERT_TRUE(portal.running()) << "no dbus-daemon or python3-dbusmock";
    writeSettings("PinKeep=false\n");
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        std::optional<qx::testsupport::Compositor> compositor;
        if (composited) {
            ASSERT_TRUE(compositor.emplace().up());
        }
        const std::size_t before = portal.fileCalls().size();
        auto host = startOnPortalBus();
        const QPoint from(300, 200), to(700, 500);
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "start"}}}}));
        ASSERT_TRUE(eventually([&] { return overlayUp(from); }, patience)) << host->process().fullLog();
        Typist user;
        for (int attempt = 0; attempt < 10 && portal.fileCalls().size() == before; ++attempt) {
            ASSERT_EQ(pf::drag({from.x(), from.y()}, {to.x(), to.y()}), pf::error::success);
            user.chord({XKeys::controlL}, 's');
            portal.waitFileCalls(before + 1, 2s);
        }
        const std::vector<json::Value> calls = portal.fileCalls();
        ASSERT_EQ(calls.size(), before + 1) << host->process().fullLog();
        const json::Value& asked = calls.back();
        EXPECT_EQ(asked.get("method").asString(), "SaveFile");
        EXPECT_EQ(asked.get("title").asString(), "保存截图");
        EXPECT_EQ(asked.get("current_folder").asString(),
            QDir(QString::fromStdString(home.path())).filePath(QStringLiteral("Pictures/Screenshots")).toStdString());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quillet_\\d{8}_\\d{6}\\.png$"))
                        .match(QString::fromStdString(asked.get("current_name").asString()))
                        .hasMatch())
            << asked.get("current_name").asString();
        std::vector<std::string> types;
        for (const json::Value& filter : asked.get("filters").asArray())
            types.push_back(filter.asArray().front().asString());
        EXPECT_EQ(types, (std::vector<std::string>{"PNG 图片", "PDF 文档", "JPEG 图片", "BMP 图片", "TIFF 图片"}));
        EXPECT_EQ(asked.get("current_filter").asArray().front().asString(), "PNG 图片");
        EXPECT_TRUE(asked.get("modal").asBool());
        // No Qt dialog of the plug-in's own shows beside it.
        EXPECT_TRUE(screen.managedWindows(host->process().pid()).empty());

        // The desktop's dialog over the overlay, which still covers the rest of the screen.
        const std::string parent = asked.get("parent").asString();
        ASSERT_EQ(parent.rfind("x11:", 0), 0u) << parent;
        const auto owner = xcb_window_t(std::stoul(parent.substr(4), nullptr, 16));
        const QRect place(660, 340, 600, 400);
        const DesktopDialog dialog(owner, place);
        EXPECT_TRUE(eventually(
            [&] { return pf::topLevelOf(pf::windowHitAt(960, 540)) == pf::topLevelOf(dialog.id()); }, patience))
            << "the dialog stays under the overlay";
        EXPECT_TRUE(eventually([&] { return inputFocus() == dialog.id(); }, patience));
        const std::optional<pf::WindowFacts> around = pf::windowFacts(pf::windowHitAt(100, 100));
        EXPECT_TRUE(
            around && around->rect.width == screen.size().width() && around->rect.height == screen.size().height())
            << "the overlay went";
        screen.review(
            composited ? "portal-save-dialog-over-the-overlay-composited" : "portal-save-dialog-over-the-overlay");

        const std::string chosen = files / (composited ? "收据 2.png" : "收据.png");
        ASSERT_TRUE(portal.respond(
            0, {QUrl::fromLocalFile(QString::fromStdString(chosen)).toString().toStdString()}, "PNG 图片"));
        QImage saved;
        EXPECT_TRUE(eventually([&] { return saved.load(QString::fromStdString(chosen)); }, patience))
            << host->process().fullLog();
        EXPECT_NEAR(saved.width(), to.x() - from.x(), 2);
        EXPECT_NEAR(saved.height(), to.y() - from.y(), 2);
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}
