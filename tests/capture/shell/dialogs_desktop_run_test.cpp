// The save dialog of a capture on a desktop with a window manager (openbox),
// with and without a compositor, as a person meets it: one window of its own
// over the overlay, which stays where it was over a program kept above the
// others; it opens in the screenshot folder, stays open when a typed folder
// does not exist, and asks before it replaces a file in a small window of its
// own, after whose No it waits in that file's folder.
#include "managed_desktop_run.h"

#include "qx/platform/synthetic_input.h"

#include "tests/support/compositor.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace qx::testhost;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;

namespace {

class DialogsRun : public ManagedDesktopRun {
protected:
    // The process's managed windows of that title, the largest first.
    std::vector<PluginWindow> allTitled(pid_t pid, const std::string& title)
    {
        std::vector<PluginWindow> found;
        for (const PluginWindow& window : screen.managedWindows(pid))
            if (window.title.rfind(title, 0) == 0)
                found.push_back(window);
        std::sort(found.begin(), found.end(),
            [](const PluginWindow& a, const PluginWindow& b) { return a.width * a.height > b.width * b.height; });
        return found;
    }

    // The text the probe reads in the named item of the window; empty when it is not shown.
    static QString textIn(const ProbeWindow& window, const char* name)
    {
        const ProbeItem* item = window.find(QLatin1String(name));
        return item ? item->text : QString();
    }

    // The shown window of that class, once `ready` holds for it.
    std::optional<ProbeWindow> probed(const char* type, const std::function<bool(const ProbeWindow&)>& ready = {})
    {
        std::optional<ProbeWindow> found;
        const auto deadline = Clock::now() + patience;
        while (!found && Clock::now() < deadline) {
            for (const ProbeWindow& window : probe.windows())
                if (window.type == QLatin1String(type) && (!ready || ready(window)))
                    found = window;
        }
        return found;
    }

    // Replaces the name field's text with the path, and presses Return once the field holds all of it.
    bool typePath(Typist& user, const std::string& path)
    {
        user.chord({XKeys::controlL}, 'a');
        user.text(path);
        if (!probed("QFileDialog",
                [&](const ProbeWindow& w) { return textIn(w, "fileNameEdit") == QString::fromStdString(path); }))
            return false;
        user.type({Typist::returnKey});
        return true;
    }

    // A question that names the text in one of its items.
    static std::function<bool(const ProbeWindow&)> asksAbout(const QString& text)
    {
        return [text](const ProbeWindow& w) {
            for (const ProbeItem& item : w.items)
                if (item.text.contains(text))
                    return true;
            return false;
        };
    }
};

// Dimmed by the overlay as its shade dims what lies outside the selection.
bool dimmed(QRgb shown, std::uint32_t colour)
{
    const auto near
        = [](int value, int channel) { return std::abs(value - int(std::lround(channel * 140 / 255.0))) <= 3; };
    return near(qRed(shown), int(colour >> 16 & 0xff)) && near(qGreen(shown), int(colour >> 8 & 0xff))
        && near(qBlue(shown), int(colour & 0xff));
}

TEST_F(DialogsRun, TheCapturesSaveDialogIsOneWindowOverTheOverlayAndKeepsWhatItCannotSave)
{
    writeSettings("PinKeep=false\n");
    constexpr std::uint32_t orange = 0xef6c00;
    const QRect aboveRect(1340, 120, 520, 300);
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        std::optional<qx::testsupport::Compositor> compositor;
        if (composited) {
            ASSERT_TRUE(compositor.emplace().up());
        }
        // Another program's window kept above the others.
        const ProgramWindow above(orange, aboveRect, ProgramWindow::Stacking::Above);
        ASSERT_TRUE(eventually([&] { return screen.pixel(aboveRect.center()) == (0xff000000u | orange); }));
        auto host = startProbed();
        const pid_t pid = host->process().pid();
        const QPoint from(300, 200), to(700, 500);
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "start"}}}}));
        ASSERT_TRUE(eventually([&] { return overlayUp(from); }, patience)) << host->process().fullLog();
        Typist user;
        std::vector<PluginWindow> dialogs;
        for (int attempt = 0; attempt < 10 && dialogs.empty(); ++attempt) {
            ASSERT_EQ(pf::drag({from.x(), from.y()}, {to.x(), to.y()}), pf::error::success);
            user.chord({XKeys::controlL}, 's');
            eventually([&] { return !(dialogs = allTitled(pid, "保存截图")).empty(); }, 2s);
        }
        ASSERT_EQ(dialogs.size(), 1u) << host->process().fullLog();
        const PluginWindow dialog = dialogs.front();

        // The dialog is the window itself: the probe's dialog fills the
        // managed window, in the screenshot folder with the dated name.
        const QString screenshots
            = QDir(QString::fromStdString(home.path())).filePath(QStringLiteral("Pictures/Screenshots"));
        const std::optional<ProbeWindow> picker = probed("QFileDialog", [&](const ProbeWindow& w) {
            return w.name == QLatin1String("qx-file-dialog") && textIn(w, "lookInCombo") == screenshots;
        });
        ASSERT_TRUE(picker) << "no dialog in " << screenshots.toStdString();
        EXPECT_EQ(picker->geometry, QRect(dialog.x, dialog.y, dialog.width, dialog.height));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quillet_\\d{8}_\\d{6}\\.png$"))
                        .match(textIn(*picker, "fileNameEdit"))
                        .hasMatch())
            << textIn(*picker, "fileNameEdit").toStdString();
        // Centred over the overlay, which covers the screen.
        EXPECT_NEAR(dialog.x + dialog.width / 2, screen.size().width() / 2, 2);
        EXPECT_NEAR(dialog.y + dialog.height / 2, screen.size().height() / 2, 2);
        EXPECT_TRUE(eventually([&] { return inputFocus() == dialog.id; }));
        // The overlay stays over the program kept above, beneath the dialog.
        EXPECT_TRUE(eventually([&] { return dimmed(screen.pixel(aboveRect.center()), orange); }, patience))
            << "the overlay went behind the window kept above: " << std::hex << screen.pixel(aboveRect.center());
        screen.review(composited ? "save-dialog-over-the-overlay-composited" : "save-dialog-over-the-overlay");

        // A full path in a folder that does not exist: the dialog says so and stays.
        TempFolder elsewhere;
        const std::string missing = elsewhere / "missing";
        ASSERT_TRUE(typePath(user, missing + "/shot.png")) << "the name field does not hold the typed path";
        ASSERT_TRUE(probed("QMessageBox", asksAbout(QString::fromStdString(missing)))) << host->process().fullLog();
        std::vector<PluginWindow> asking;
        ASSERT_TRUE(eventually([&] { return (asking = allTitled(pid, "保存截图")).size() == 2; }));
        ASSERT_TRUE(eventually([&] { return inputFocus() == asking[1].id; }));
        user.type({Typist::returnKey});
        ASSERT_TRUE(eventually([&] { return allTitled(pid, "保存截图").size() == 1; }));
        EXPECT_FALSE(std::filesystem::exists(missing));
        // Keys typed before the manager gives the dialog the focus back are lost.
        ASSERT_TRUE(eventually([&] { return inputFocus() == dialog.id; }));

        // Over an existing file: the question is a small window of its own;
        // No keeps the dialog, now in that file's folder, and Yes replaces it.
        const std::string existing = elsewhere / "existing.png";
        std::ofstream(existing) << "old";
        ASSERT_TRUE(typePath(user, existing)) << "the name field does not hold the typed path";
        ASSERT_TRUE(eventually([&] { return (asking = allTitled(pid, "保存截图")).size() == 2; }, patience))
            << host->process().fullLog();
        ASSERT_TRUE(probed("QMessageBox", asksAbout("existing.png"))) << "not the question about the file";
        EXPECT_LT(asking[1].width * asking[1].height, dialog.width * dialog.height / 3);
        ASSERT_TRUE(eventually([&] { return inputFocus() == asking[1].id; }));
        screen.review(composited ? "save-dialog-asks-composited" : "save-dialog-asks");
        user.type({Typist::escape});
        ASSERT_TRUE(eventually([&] { return allTitled(pid, "保存截图").size() == 1; }));
        const QString folder = QString::fromStdString(elsewhere.path());
        QString shownFolder;
        EXPECT_TRUE(probed("QFileDialog", [&](const ProbeWindow& w) {
            return (shownFolder = textIn(w, "lookInCombo")) == folder;
        })) << "the dialog is in " << shownFolder.toStdString() << ", not in the file's folder";
        EXPECT_EQ(readFile(existing), "old");
        ASSERT_TRUE(eventually([&] { return inputFocus() == dialog.id; }));
        user.type({Typist::returnKey});
        ASSERT_TRUE(eventually([&] { return (asking = allTitled(pid, "保存截图")).size() == 2; }, patience));
        ASSERT_TRUE(probed("QMessageBox", asksAbout("existing.png"))) << "not the question about the file";
        ASSERT_TRUE(eventually([&] { return inputFocus() == asking[1].id; }));
        user.type({'y'});
        QImage saved;
        EXPECT_TRUE(eventually([&] { return saved.load(QString::fromStdString(existing)); }, patience))
            << host->process().fullLog();
        EXPECT_NEAR(saved.width(), to.x() - from.x(), 2);
        EXPECT_TRUE(eventually([&] { return allTitled(pid, "保存截图").empty(); }));
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}

} // namespace
