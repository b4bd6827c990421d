#pragma once

// The plug-in's windows on a desktop with a window manager (openbox), as a
// user meets them: the real launcher and library under the stand-in host,
// looked at from outside through the X server and from inside through the
// window probe.

#include "controller_run.h"
#include "managed_desktop.h"

#include "qx/platform/input_grab.h"
#include "qx/platform/window.h"

#include "tests/support/window_manager.h"
#include "tests/support/window_probe.h"

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qx::testhost {

namespace pf = qx::platform;

constexpr auto patience = 30s;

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

    // Pins the picture file; the pin's window once the manager has taken it.
    std::optional<PluginWindow> pinned(StandInHost& host, const std::string& file)
    {
        EXPECT_TRUE(host.request("picture", {{"action", "pin"}, {"file", file}}));
        std::optional<PluginWindow> pin;
        EXPECT_TRUE(
            eventually([&] { return (pin = titled(host.process().pid(), "Quillet 贴图")).has_value(); }, patience))
            << host.process().fullLog();
        return pin;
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

    // Starts the plug-in with the window probe loaded into it.
    std::unique_ptr<StandInHost> startProbed()
    {
        std::map<std::string, std::string> environment;
        probe.addTo(environment);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        auto host = start(true);
        for (const auto& [name, value] : environment)
            unsetenv(name.c_str());
        return host;
    }

    qx::testsupport::WindowManager manager;
    qx::testsupport::WindowProbe probe;
    Screen screen;
    TempFolder files;
};

} // namespace qx::testhost
