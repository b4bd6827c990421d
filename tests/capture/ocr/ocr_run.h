#pragma once

// What the recognition run tests start from: the real launcher and library
// under the stand-in host on the test's own X server, a window of known text
// on the screen, and the user's drag over it.
#include "qx/platform/input_grab.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"
#include "tests/capture/ocr/qr_picture.h"
#include "tests/capture/shell/serving_wait.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/fit_desktop.h"
#include "tests/support/window_manager.h"
#include "tests/support/window_probe.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

namespace qx::capture::test {

using namespace qx::testhost;

// A plain window showing black lines on white, at a fixed place.
class TextWindow : public QRasterWindow {
public:
    TextWindow(QRect where, QList<QStringList> rows, QImage picture = {})
        : rows_(std::move(rows))
        , picture_(std::move(picture))
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        setGeometry(where);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
        painter.drawImage(20, 20, picture_);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(28);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int i = 0; i < rows_.size(); ++i) {
            for (int j = 0; j < rows_[i].size(); ++j)
                painter.drawText(QPointF(30 + j * 220, 60 + i * 56), rows_[i][j]);
        }
    }

private:
    QList<QStringList> rows_;
    QImage picture_;
};

using qx::testsupport::fitProblems;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;
using qx::testsupport::WindowProbe;

// How long the plug-in may take on a loaded machine; a wait that is met
// returns at once.
constexpr auto patience = 60s;

// A program folder as a Quillet without recognition holds it: the launcher
// beside the capture library, and no recognition files.
struct ProgramFolder : TempFolder {
    ProgramFolder()
        : TempFolder("quillet-program")
    {
        std::filesystem::copy_file(binPath("QuilletCapture"), *this / "QuilletCapture");
        std::filesystem::create_symlink(binPath("libQuilletCaptureApp.so"), *this / "libQuilletCaptureApp.so");
    }
};

inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = patience)
{
    return waitServing(done, limit);
}

// What the screen shows in an area.
inline QImage grabScreen(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

class OcrRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "ocr_run_test";
        static char* argv[] = {name, nullptr};
        application = new QGuiApplication(argc, argv);
        x = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        screenRect = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    }

    static void TearDownTestSuite() { xcb_disconnect(x); }

    void show(QRect where, QList<QStringList> rows, QImage picture = {})
    {
        window = std::make_unique<TextWindow>(where, std::move(rows), std::move(picture));
        window->show();
        ASSERT_TRUE(eventually([&] { return window->isExposed(); }));
        area = where;
    }

    // The plug-in started by the launcher in `program` when given: a folder
    // without the recognition files (ProgramFolder).
    std::unique_ptr<StandInHost> start(const std::string& settings, const std::string& locale = "zh",
        const std::string& components = {}, const std::string& program = {})
    {
        std::ofstream(data / "capture.ini") << "[Capture]\n" << settings;
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        if (!program.empty())
            options.program = program + "/QuilletCapture";
        options.environment["HOME"] = home.path();
        if (!scaleFactor.empty())
            options.environment["QT_SCALE_FACTOR"] = scaleFactor;
        probe.addTo(options.environment);
        options.environment["QX_COMPONENTS_DIR"]
            = components.empty() ? std::getenv("QX_TEST_OCR_FIXTURE") + std::string("/components") : components;
        auto host = std::make_unique<StandInHost>(std::move(options));
        host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
        host->answerTool("clipboard_copy", ToolAnswer::ok(json::Object{}));
        EXPECT_TRUE(host->initialize(
            {{"dataDir", data.path()}, {"locale", locale}, {"capabilities", json::Object{{"hostHotkeys", true}}}}));
        return host;
    }

    void dragOver() const
    {
        using qx::platform::ScreenPoint;
        ASSERT_EQ(qx::platform::drag(
                      ScreenPoint{area.left() + 4, area.top() + 4}, ScreenPoint{area.right() - 4, area.bottom() - 4}),
            qx::platform::error::success);
    }

    // Starts the capture of the launcher item and drags over the window, as
    // a user does once the overlay is there: a drag the overlay was not yet
    // taking (its input opens with its first frame) leaves it up, and the
    // user drags again.
    void selectWindow(StandInHost& host, const std::string& item)
    {
        ASSERT_TRUE(host.request("action", {{"item", json::Object{{"id", item}}}}));
        ASSERT_TRUE(eventually([&] { return overlayUp(); }))
            << "overlay shown: " << overlayShown() << ", keyboard held: " << keyboardHeld() << "\n"
            << host.process().fullLog();
        bool taken = false;
        for (int attempt = 0; attempt < 10 && !taken; ++attempt) {
            dragOver();
            taken = eventually([&] { return !overlayShown(); }, 2s);
        }
        ASSERT_TRUE(taken) << host.process().fullLog();
    }

    // Starts a capture and drags over the window until the overlay's toolbar
    // shows; the overlay then, none when it never came up.
    std::optional<ProbeWindow> selectWithToolbar(StandInHost& host)
    {
        if (!host.request("action", {{"item", json::Object{{"id", "start"}}}})
            || !eventually([&] { return overlayUp(); }))
            return std::nullopt;
        std::optional<ProbeWindow> overlay;
        for (int attempt = 0; attempt < 10 && !overlay; ++attempt) {
            dragOver();
            overlay = probe.waitWindow("CaptureOverlay", 2s, [](const ProbeWindow& w) {
                const ProbeItem* bar = w.find("captureToolbarRow1");
                return bar && bar->opacity > 0.99;
            });
        }
        return overlay;
    }

    // The host's next query is answered, and the recognition window shows a
    // failed translation.
    void answeredWithAFailedTranslation(StandInHost& host)
    {
        const auto query = host.request("query", {{"text", "截图"}}, patience);
        ASSERT_TRUE(query);
        EXPECT_EQ(query->get("result").get("items").kind(), json::Kind::Array);
        EXPECT_TRUE(probe.waitWindow("OcrPanel", patience, [](const ProbeWindow& w) {
            const ProbeItem* note = w.find("ocrTranslationNote");
            return note && note->text == QStringLiteral("翻译失败。");
        })) << host.process().fullLog();
    }

    // The most memory the plug-in has held so far.
    static long long peakBytes(StandInHost& host)
    {
        const std::string status = readFile("/proc/" + std::to_string(host.process().pid()) + "/status");
        return std::stoll(status.substr(status.find("VmHWM:") + 6)) << 10;
    }

    // The overlay is up and takes input: it shows over the window and holds
    // the keyboard. The keyboard is asked only once the overlay shows: before
    // that the plug-in looks for a pop-up with a grab of its own, which the
    // probe would take for the overlay's, and which would find the probe's.
    bool overlayUp() const { return overlayShown() && keyboardHeld(); }

    // What a click at the window's centre reaches spans the whole screen: the
    // overlay, revealed. A cloaked overlay, shaped empty, lets the point
    // through, and a pin is only as large as what it shows.
    bool overlayShown() const
    {
        const auto shown = xcb_window_t(qx::platform::windowHitAt(area.center().x(), area.center().y()));
        return shown != XCB_NONE && shown != xcb_window_t(window->winId()) && geometryOf(shown) == screenRect;
    }

    static bool keyboardHeld() { return qx::platform::keyboardGrabbedElsewhere(); }

    static QRect geometryOf(xcb_window_t shown)
    {
        auto* reply = xcb_get_geometry_reply(x, xcb_get_geometry(x, shown), nullptr);
        const QRect rect = reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
        std::free(reply);
        return rect;
    }

    static inline QGuiApplication* application = nullptr;
    // The test's own client of the X server, for what the screen shows.
    static inline xcb_connection_t* x = nullptr;
    static inline QRect screenRect;
    // The bubble of a quick read of the window, once it shows what it copied.
    std::optional<ProbeWindow> readIntoBubble(StandInHost& host)
    {
        selectWindow(host, "ocr");
        if (!probe.waitWindow("OcrBubble", patience, [](const ProbeWindow& w) { return w.find("ocrBubbleEdit"); }))
            return std::nullopt;
        return probe.waitSettled("OcrBubble", patience);
    }

    // A quick read's card with the pointer on one of its buttons, once the
    // button shows the pointer over it: from then on the card's timer is
    // stopped. A loaded machine can be slower than a short timer, so a card
    // that went before the pointer reached it is read again.
    std::optional<ProbeWindow> readUnderPointer(StandInHost& host, const char* button, QRect& onScreen, QImage& resting)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            movePointer(5, 5);
            auto bubble = readIntoBubble(host);
            const ProbeItem* item = bubble ? bubble->find(QLatin1String(button)) : nullptr;
            if (!item)
                return std::nullopt;
            onScreen = item->rect.toAlignedRect().translated(bubble->geometry.topLeft());
            // The button at rest: the same in two looks a few frames apart,
            // so a card still painting is not taken for the pointer's hover.
            QImage before = grabScreen(onScreen);
            if (!eventually(
                    [&] {
                        std::this_thread::sleep_for(100ms); // the looks' spacing
                        resting = std::exchange(before, grabScreen(onScreen));
                        return resting == before;
                    },
                    2s))
                continue;
            movePointer(onScreen.center().x(), onScreen.center().y());
            const auto hovered = [&] { return probe.shown("OcrBubble") && grabScreen(onScreen) != resting; };
            eventually([&] { return !probe.shown("OcrBubble") || hovered(); }, 2s);
            if (hovered())
                return bubble;
        }
        return std::nullopt;
    }

    // The recognition window opened with the bubble's 编辑, once it shows the words.
    // A click a busy desktop lost (the card still being put in place) is
    // clicked again where the button now is, while the card still shows.
    std::optional<ProbeWindow> editFrom(const ProbeWindow& bubble)
    {
        const auto withWords = [](const ProbeWindow& w) {
            const ProbeItem* words = w.find("ocrWords");
            return words && !words->text.isEmpty();
        };
        std::optional<ProbeWindow> card = bubble;
        for (int attempt = 0; attempt < 3 && card; ++attempt) {
            click(card->screenCenter("ocrBubbleEdit"));
            if (auto panel = probe.waitSettled("OcrPanel", 10s, withWords))
                return panel;
            card = probe.waitSettled("OcrBubble", 2s);
        }
        return probe.waitSettled("OcrPanel", patience, withWords);
    }

    // The recognition window once its translation shows.
    std::optional<ProbeWindow> translatedIn(const ProbeWindow& panel, const QString& last)
    {
        click(panel.screenCenter("translateWords"));
        return probe.waitWindow("OcrPanel", patience, [&](const ProbeWindow& w) {
            const ProbeItem* text = w.find("ocrTranslationText");
            return text && !text->text.isEmpty() && text->text.endsWith(last);
        });
    }

    // A click at a point of the plug-in's own coordinates, in screen pixels at its scale.
    void click(QPoint at) const
    {
        const double scale = scaleFactor.empty() ? 1 : std::stod(scaleFactor);
        movePointer(int(std::lround(at.x() * scale)), int(std::lround(at.y() * scale)));
        pressLeft(true);
        pressLeft(false);
    }

    HostFolder hostFolder;
    TempFolder home, data;
    std::unique_ptr<TextWindow> window;
    QRect area;
    WindowProbe probe;
    std::string scaleFactor; // QT_SCALE_FACTOR of the plug-in; empty for 1
};

// The components of the recognition fixture with the stand-in formula model beside them.
inline std::string formulaComponents(const TempFolder& folder)
{
    const std::string fixture = std::getenv("QX_TEST_OCR_FIXTURE") + std::string("/components");
    for (const auto& entry : std::filesystem::directory_iterator(fixture))
        std::filesystem::create_symlink(entry.path(), folder / entry.path().filename().string());
    std::filesystem::create_symlink(
        std::getenv("QX_TEST_FORMULA_MODELS") + std::string("/sample/formula-mfr-1.5"), folder / "formula-mfr-1.5");
    return folder.path();
}

} // namespace qx::capture::test
