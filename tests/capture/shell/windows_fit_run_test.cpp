// The plug-in's own windows in Chinese, English and Russian, opened as the
// host and the user open them: every text and control inside its window and
// none cut short. Review pictures go under tests/review/windows.
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/window_manager.h"
#include "tests/support/window_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace qx::testhost;
using qx::testsupport::fitProblems;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;
using qx::testsupport::WindowProbe;

namespace {

constexpr xcb_keysym_t returnKey = 0xff0d;
constexpr auto patience = 60s;
const char* const locales[] = {"zh", "en", "ru"};

class WindowsFitRun : public ::testing::Test {
protected:
    std::unique_ptr<StandInHost> start(const std::string& locale)
    {
        std::ofstream(data / "capture.ini") << "[Capture]\nLine=false\nHotkey=Ctrl+Alt+A\n";
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        probe.addTo(options.environment);
        auto host = std::make_unique<StandInHost>(std::move(options));
        host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
        EXPECT_TRUE(host->initialize({{"dataDir", data.path()}, {"locale", locale}}));
        return host;
    }

    // What the screen shows of the window, kept for review.
    static void keep(const ProbeWindow& window, const std::string& name)
    {
        const char* folder = std::getenv("QUILLET_REVIEW_DIR");
        if (!folder || !*folder)
            return;
        QDir().mkpath(QString::fromUtf8(folder));
        const QRect g = window.geometry;
        QGuiApplication::primaryScreen()
            ->grabWindow(0, g.x(), g.y(), g.width(), g.height())
            .save(QString::fromUtf8(folder) + "/" + QString::fromStdString(name) + ".png");
    }

    static void shutDown(StandInHost& host)
    {
        EXPECT_TRUE(host.request("shutdown"));
        host.process().closeInput();
        EXPECT_EQ(host.process().waitExit(patience), 0);
    }

    HostFolder hostFolder;
    TempFolder home, data, files;
    WindowProbe probe;
};

// How the settings rows with a hotkey box are laid out: the box stays at the
// row's right, beside texts that keep at least 35 % of the row.
std::vector<std::string> hotkeyRowProblems(const ProbeWindow& window)
{
    std::vector<std::string> problems;
    for (const ProbeItem& box : window.items) {
        if (!box.is(QStringLiteral("HotkeyRecorder")))
            continue;
        const ProbeItem* row = nullptr;
        for (const ProbeItem& candidate : window.items)
            if (candidate.is(QStringLiteral("SettingRow")) && window.descends(box, candidate))
                row = &candidate;
        if (!row)
            continue;
        const std::string where = QStringLiteral("row at y %1").arg(row->rect.y()).toStdString();
        if (box.rect.right() < row->rect.right() - 18 - 2)
            problems.push_back(where + ": the key box is not at the row's right");
        for (const ProbeItem& text : window.items) {
            if (!text.isText || text.text.isEmpty() || !window.descends(text, *row) || window.descends(text, box))
                continue;
            bool onControl = false;
            for (const ProbeItem& button : window.items)
                onControl = onControl || (button.is(QStringLiteral("FlatButton")) && window.descends(text, button));
            if (!onControl && text.rect.width() < 0.35 * row->rect.width())
                problems.push_back(where + ": \"" + text.text.left(30).toStdString() + "\" is squeezed into "
                    + std::to_string(int(text.rect.width())) + " px");
        }
    }
    return problems;
}

// The settings window on each of its tabs, clicked as a user does; the first
// tab holds the hotkeys, one of them set.
TEST_F(WindowsFitRun, TheSettingsWindowFitsOnEveryTab)
{
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        ASSERT_TRUE(host->request("showSettings"));
        const auto first = probe.waitSettled("CaptureSettingsWindow", patience);
        ASSERT_TRUE(first) << host->process().fullLog();
        std::vector<QPoint> tabs; // where each tab's label is on the screen
        for (const ProbeItem& strip : first->items) {
            if (!strip.is(QStringLiteral("PageTabs")))
                continue;
            for (const ProbeItem& label : first->items) {
                if (label.isText && first->descends(label, strip))
                    tabs.push_back(first->screenCenter(label));
            }
        }
        ASSERT_GE(tabs.size(), 5u);
        for (std::size_t tab = 0; tab < tabs.size(); ++tab) {
            SCOPED_TRACE(tab);
            movePointer(tabs[tab].x(), tabs[tab].y());
            pressLeft(true);
            pressLeft(false);
            const auto window = probe.waitSettled("CaptureSettingsWindow", patience, [&](const ProbeWindow& w) {
                for (const ProbeItem& strip : w.items) {
                    if (strip.is(QStringLiteral("PageTabs")))
                        return strip.current == int(tab);
                }
                return false;
            });
            ASSERT_TRUE(window);
            keep(*window, "settings-" + std::string(locale) + "-" + std::to_string(tab));
            EXPECT_EQ(fitProblems(*window), std::vector<std::string>{});
            EXPECT_EQ(hotkeyRowProblems(*window), std::vector<std::string>{});
        }
        shutDown(*host);
    }
}

// The group prompt grows for its error line, its buttons whole, also under
// a window manager that holds a window to its size limits.
TEST_F(WindowsFitRun, ThePinGroupPromptGrowsForItsError)
{
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        ASSERT_TRUE(host->notify("menu", {{"id", "pinGroupNew"}}));
        const auto asked = probe.waitSettled(
            "PinGroupPrompt", patience, [](const ProbeWindow& w) { return w.find("pinGroupNameInput"); });
        ASSERT_TRUE(asked) << host->process().fullLog();
        EXPECT_EQ(fitProblems(*asked), std::vector<std::string>{});
        // The suggested name is selected: typing replaces it with a built-in one.
        XKeys user;
        user.type({'d', 'e', 'f', 'a', 'u', 'l', 't', returnKey});
        const auto refused = probe.waitSettled(
            "PinGroupPrompt", patience, [](const ProbeWindow& w) { return w.find("pinGroupErrorText"); });
        ASSERT_TRUE(refused) << host->process().fullLog();
        keep(*refused, std::string("pin-group-prompt-") + locale);
        EXPECT_GT(refused->geometry.height(), asked->geometry.height());
        EXPECT_EQ(fitProblems(*refused), std::vector<std::string>{});
        shutDown(*host);
    }
}

// The editor with a picture.
TEST_F(WindowsFitRun, TheEditorFits)
{
    QImage picture(480, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const std::string file = files / "picture.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", file}}));
        const auto window = probe.waitSettled("EditWindow", patience);
        ASSERT_TRUE(window) << host->process().fullLog();
        keep(*window, std::string("editor-") + locale);
        EXPECT_EQ(fitProblems(*window), std::vector<std::string>{});
        shutDown(*host);
    }
}

} // namespace
