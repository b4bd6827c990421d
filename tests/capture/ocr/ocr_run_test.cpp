// Text recognition as the host meets it: the real launcher and library under
// the stand-in host on the test's own X server, a window of known text on the
// screen, and the user's drag over it.
#include "qx/platform/input_grab.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"
#include "tests/capture/ocr/qr_picture.h"
#include "tests/capture/shell/serving_wait.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

using namespace qx::testhost;

namespace {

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

using qx::capture::test::qrCode;

// How long the plug-in may take on a loaded machine; a wait that is met
// returns at once.
constexpr auto patience = 60s;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = patience)
{
    return waitServing(done, limit);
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

    std::unique_ptr<StandInHost> start(const std::string& settings)
    {
        std::ofstream(data / "capture.ini") << "[Capture]\n" << settings;
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        options.environment["QX_COMPONENTS_DIR"] = std::getenv("QX_TEST_OCR_FIXTURE") + std::string("/components");
        auto host = std::make_unique<StandInHost>(std::move(options));
        host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
        host->answerTool("clipboard_copy", ToolAnswer::ok(json::Object{}));
        EXPECT_TRUE(host->initialize(
            {{"dataDir", data.path()}, {"locale", "zh"}, {"capabilities", json::Object{{"hostHotkeys", true}}}}));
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
    HostFolder hostFolder;
    TempFolder home, data;
    std::unique_ptr<TextWindow> window;
    QRect area;
};

TEST_F(OcrRun, QuickTextReadCopiesTheWindowsTextThroughTheHost)
{
    show(
        QRect(200, 200, 760, 150), {{QStringLiteral("Quillet reads this line")}, {QStringLiteral("识别屏幕上的文字")}});
    auto host = start("OcrBubble=true\n");
    selectWindow(*host, "ocr");
    const auto copy = host->waitToolCall("clipboard_copy", patience);
    ASSERT_TRUE(copy) << host->process().fullLog();
    EXPECT_EQ(copy->get("text").asString(), "Quillet reads this line\n识别屏幕上的文字");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(OcrRun, TableReadCopiesTheTableAsTextAndHtml)
{
    show(QRect(150, 150, 720, 260),
        {{QStringLiteral("Name"), QStringLiteral("Team"), QStringLiteral("Code")},
            {QStringLiteral("Alice"), QStringLiteral("Sales"), QStringLiteral("1024")},
            {QStringLiteral("Bob"), QStringLiteral("Design"), QStringLiteral("2048")},
            {QStringLiteral("Carol"), QStringLiteral("Support"), QStringLiteral("4096")}});
    auto host = start("OcrBubble=false\n");
    selectWindow(*host, "ocrTable");
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(eventually([&] { return clipboard->mimeData()->hasHtml(); }, patience)) << host->process().fullLog();
    EXPECT_EQ(clipboard->text(), "Name\tTeam\tCode\nAlice\tSales\t1024\nBob\tDesign\t2048\nCarol\tSupport\t4096");
    const QString html = clipboard->mimeData()->html();
    EXPECT_TRUE(html.contains("<table><tr><td>Name</td><td>Team</td><td>Code</td></tr>")) << html.toStdString();
    EXPECT_TRUE(html.contains("</table>")) << html.toStdString();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(OcrRun, TranslatingWithoutTheHostsToolShowsTheLauncher)
{
    show(QRect(200, 200, 760, 100), {{QStringLiteral("Quillet reads this line")}});
    auto host = start("");
    selectWindow(*host, "translate");
    const auto launcher = host->waitToolCall("show_launcher", patience);
    ASSERT_TRUE(launcher) << host->process().fullLog();
    EXPECT_EQ(launcher->get("text").asString(), "tr Quillet reads this line");
    bool asked = false;
    for (const json::Value& call : host->toolCalls())
        asked = asked || call.get("name").asString() == "translate_text";
    EXPECT_TRUE(asked);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

// Dark pixels on the screen in the band of the window's first line.
int inkInFirstLine(const QRect& area)
{
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, area.x() + 20, area.y() + 25, area.width() - 40, 45)
                             .toImage();
    int ink = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ink += qGray(shown.pixel(x, y)) < 128;
    return ink;
}

// The capture's translate pins the selection and paints the host's
// translation over the pin: a dot in place of the line, so the line's ink
// goes. A reply whose lines do not match the blocks is asked block by block.
TEST_F(OcrRun, TranslatingPaintsTheTranslationOverThePin)
{
    const struct {
        const char* name;
        std::string firstAnswer;
        std::vector<std::string> asked;
    } cases[] = {
        {"one line a block", ".", {"Quillet reads this line"}},
        {"lines that do not match", ".\n.", {"Quillet reads this line", "Quillet reads this line"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(QRect(200, 200, 760, 200), {{QStringLiteral("Quillet reads this line")}});
        const int ink = inkInFirstLine(area);
        ASSERT_GT(ink, 400);
        // Each case starts afresh, without the pin of the case before.
        auto host = start("PinKeep=false\n");
        std::atomic<int> calls = 0;
        host->handleTool("translate_text", [&](const json::Value&) {
            return ToolAnswer::ok(json::Object{{"state", "ok"}, {"text", calls++ == 0 ? c.firstAnswer : "."}});
        });
        selectWindow(*host, "translate");
        const std::vector<json::Value> asked = host->waitToolCalls("translate_text", c.asked.size(), patience);
        ASSERT_EQ(asked.size(), c.asked.size()) << host->process().fullLog();
        for (std::size_t i = 0; i < asked.size(); ++i)
            EXPECT_EQ(asked[i].get("text").asString(), c.asked[i]);
        EXPECT_TRUE(eventually([&] { return inkInFirstLine(area) < ink / 4; })) << host->process().fullLog();
        for (const json::Value& call : host->toolCalls())
            EXPECT_NE(call.get("name").asString(), "show_launcher");
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(patience), 0);
        window.reset();
    }
}

TEST_F(OcrRun, AQrCodeInTheSelectionIsReadIntoThePanelAndCopied)
{
    show(QRect(300, 200, 320, 320), {}, qrCode("https://example.com/qr", 260));
    auto host = start("");
    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "start"}}}}));
    ASSERT_TRUE(eventually([&] { return overlayUp(); })) << host->process().fullLog();
    XKeys keys;
    // Select the window and read its codes with Q; again while the overlay was not yet taking input.
    bool read = false;
    for (int attempt = 0; attempt < 10 && !read; ++attempt) {
        dragOver();
        keys.type({'q'});
        read = eventually([&] { return !overlayShown(); }, 2s);
    }
    ASSERT_TRUE(read) << host->process().fullLog();
    // Ctrl+C in the panel with nothing selected copies all its words.
    std::optional<json::Value> copy;
    for (int attempt = 0; attempt < 10 && !copy; ++attempt) {
        keys.chord({XKeys::controlL}, 'c');
        copy = host->waitToolCall("clipboard_copy", 2s);
    }
    ASSERT_TRUE(copy) << host->process().fullLog();
    EXPECT_EQ(copy->get("text").asString(), "https://example.com/qr");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

} // namespace
