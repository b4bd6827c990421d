// What reaches the user through the shell's recognition and look hooks, with
// the real launcher and library under the stand-in host: one-click redaction
// in a capture, a pin reading its own text, the pin menu's theme colours, the
// formula panel with the runtime in the plug-in's folder, the presenter's
// style panel and the clothesline held back while the presenter draws.
#include "controller_run.h"
#include "serving_wait.h"
#include "x_keys.h"
#include "x_pointer.h"

#include "capture/annotation/annotation_package.h"
#include "capture/ocr/engine.h"
#include "capture/ocr/read_front_ends.h"
#include "qx/platform/input_grab.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>
#include <QtGui/QScreen>

#include <xcb/xfixes.h>

#include <algorithm>
#include <filesystem>

using namespace qx::testhost;

namespace {

// How long the plug-in may take on a loaded machine; a wait that is met returns at once.
constexpr auto patience = 60s;

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = patience)
{
    return waitServing(done, limit);
}

// Black lines of text on white.
QImage textPicture(QSize size, const QStringList& lines)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(30, 50 + i * 56), lines[i]);
    return picture;
}

// Another program's window showing a picture at a fixed place.
class PictureWindow : public QRasterWindow {
public:
    PictureWindow(QRect where, QImage picture)
        : picture_(std::move(picture))
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        setGeometry(where);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

// The colour most pixels of the screen's rectangle have.
QRgb commonColor(QRect rect)
{
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    QMap<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y) & 0xffffff];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            std::tie(best, most) = std::pair(it.key(), it.value());
    return best;
}

QRect rectOf(const PluginWindow& window)
{
    return QRect(window.x, window.y, window.width, window.height);
}

// The pointer's picture as the X server shows it now.
QImage cursorShown()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    auto* reply = xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    QImage picture;
    if (reply) {
        picture = QImage(reinterpret_cast<const uchar*>(xcb_xfixes_get_cursor_image_cursor_image(reply)), reply->width,
            reply->height, QImage::Format_ARGB32)
                      .copy();
        std::free(reply);
    }
    xcb_disconnect(c);
    return picture;
}

// A window of this process with a cursor shape of Qt's, for the picture the server gives that shape.
class CursorSample {
public:
    CursorSample()
    {
        window_.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        window_.setGeometry(0, 0, 40, 40);
        window_.show();
    }
    QImage of(Qt::CursorShape shape)
    {
        window_.setCursor(shape);
        movePointer(20, 20);
        QImage seen;
        EXPECT_TRUE(waitFor(
            [&] {
                const QImage previous = std::exchange(seen, cursorShown());
                return window_.isExposed() && !seen.isNull() && previous == seen;
            },
            10s));
        return seen;
    }

private:
    QRasterWindow window_;
};

class RecognitionHooksRun : public ControllerRun {
protected:
    std::unique_ptr<StandInHost> startWith(const std::string& settings)
    {
        writeSettings(settings);
        auto host = start(true);
        host->answerTool("clipboard_copy", ToolAnswer::ok(json::Object{}));
        return host;
    }

    void show(QRect where, QImage picture)
    {
        window = std::make_unique<PictureWindow>(where, std::move(picture));
        window->show();
        ASSERT_TRUE(waitFor([&] { return window->isExposed(); }));
    }

    // Pins a picture file at the pointer and gives the pin the keyboard with a click.
    PluginWindow pinFocused(StandInHost& host, const QImage& picture)
    {
        const std::string file = files / "pinned.png";
        EXPECT_TRUE(picture.save(QString::fromStdString(file), "PNG"));
        movePointer(900, 500);
        EXPECT_TRUE(host.request("picture", {{"action", "pin"}, {"file", file}}));
        EXPECT_TRUE(waitFor([&] { return pluginWindows(host.process().pid(), "Quillet.Pin").size() == 1; }));
        const auto pins = pluginWindows(host.process().pid(), "Quillet.Pin");
        if (pins.empty())
            return {};
        const PluginWindow pin = pins.front();
        movePointer(pin.x + pin.width / 2, pin.y + pin.height / 2);
        pressLeft(true);
        pressLeft(false);
        EXPECT_TRUE(waitFor([&] { return inputFocus() == pin.id; }));
        return pin;
    }

    // The capture overlay as the user meets it: drawn over the screen and holding the keyboard. Keys pressed
    // once the grab is taken but before the overlay has the focus go nowhere, as they do for a person.
    static bool overlayTakesKeys(pid_t pid)
    {
        const std::uint32_t focus = inputFocus();
        const std::vector<PluginWindow> windows = pluginWindows(pid);
        return qx::platform::keyboardGrabbedElsewhere()
            && std::any_of(windows.begin(), windows.end(),
                [&](const PluginWindow& w) { return w.id == focus && w.width >= 1920 && w.takesInput; });
    }

    // The recognition beside the plug-in, loaded once; a test reading a short-lived text loads it first.
    static qx::capture::ocr::Engine* readingEngine()
    {
        static const auto engine = [] {
            QString error;
            auto loaded
                = qx::capture::ocr::loadEngine(QString::fromLocal8Bit(std::getenv("QUILLET_BIN_DIR")), 2, &error);
            EXPECT_TRUE(loaded) << error.toStdString();
            return loaded;
        }();
        return engine.get();
    }

    static QImage screenPicture() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    // A picture's text as the user reads it, read by the recognition beside the plug-in.
    static QString textOf(const QImage& picture)
    {
        qx::capture::ocr::Engine* engine = readingEngine();
        QStringList texts;
        QString error;
        if (engine)
            qx::capture::ocr::readTextLines(*engine, picture, texts, error);
        return texts.join(QLatin1Char('\n'));
    }

    static QString screenText() { return textOf(screenPicture()); }

    TempFolder files;
    std::unique_ptr<PictureWindow> window;
};

} // namespace

TEST_F(RecognitionHooksRun, ShiftBInACaptureHidesThePhoneNumberAndTheAddressAndTheCopyKeepsThem)
{
    show(QRect(300, 300, 700, 160), textPicture({700, 160}, {"Call 13812345678", "Mail alice@example.com"}));
    auto host = startWith("ScreenAction=none\n");
    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "captureScreen"}}}}));
    const pid_t pid = host->process().pid();
    ASSERT_TRUE(waitFor([&] { return overlayTakesKeys(pid); })) << host->process().fullLog();
    // The notice lasts a few seconds, less than a reading of the screen takes: every picture the screen shows
    // after the key is kept, then read.
    ASSERT_NE(readingEngine(), nullptr);
    QList<QImage> shown{screenPicture()};
    XKeys user;
    user.chord({0xffe1}, 'b'); // Shift+B
    ASSERT_TRUE(host->process().waitForLog("Screen capture: smart redaction hid 2 places", patience))
        << host->process().fullLog();
    eventually(
        [&] {
            const QImage now = screenPicture();
            if (now != shown.back())
                shown.append(now);
            return shown.size() > 8;
        },
        5s);
    shown.removeFirst();
    // The notice says so, read from the screen without its spaces; the numbers are covered.
    const auto saysHidden = [](const QString& text) {
        return text.contains(QStringLiteral("已打码2处·Ctrl+Z撤销·自动找的可能有漏，发出去前再看一眼"))
            && !text.contains(QStringLiteral("13812345678")) && !text.contains(QStringLiteral("alice@"));
    };
    QStringList read;
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QImage& picture) {
        read.append(textOf(picture).remove(QLatin1Char(' ')));
        return saysHidden(read.back());
    })) << read.join(QStringLiteral("\n----\n")).toStdString();
    user.chord({XKeys::controlL}, 'c');
    const auto copied = host->waitToolCall("clipboard_add_image", patience);
    ASSERT_TRUE(copied) << host->process().fullLog();
    QFile project(QString::fromStdString(copied->get("project").asString()));
    ASSERT_TRUE(project.open(QIODevice::ReadOnly)) << json::dump(*copied);
    const auto package = qx::capture::annot::unpack(project.readAll());
    ASSERT_TRUE(package);
    const auto& items = package->document.items;
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                  [](const qx::capture::annot::Item& item) { return item.kind == qx::capture::annot::Kind::Redact; }),
        2);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(RecognitionHooksRun, APinsTextKeyThenADragCopiesTheTextItReadItself)
{
    auto host = startWith("PinKeep=false\n");
    const PluginWindow pin = pinFocused(*host, textPicture({520, 90}, {"Quillet reads this line"}));
    ASSERT_NE(pin.id, 0u);
    XKeys user;
    user.type({'t'});
    ASSERT_TRUE(host->process().waitForLog("Screen capture: pin text scan read", patience))
        << host->process().fullLog();
    // A drag before the lines arrive moves the pin: the next one starts where it went.
    std::optional<json::Value> copy;
    for (int attempt = 0; attempt < 5 && !copy; ++attempt) {
        const auto pins = pluginWindows(host->process().pid(), "Quillet.Pin");
        ASSERT_EQ(pins.size(), 1u);
        const QRect at = rectOf(pins.front());
        movePointer(at.center().x() - 250, at.center().y() - 30);
        pressLeft(true);
        movePointer(at.center().x(), at.center().y());
        movePointer(at.center().x() + 250, at.center().y() + 30);
        pressLeft(false);
        copy = host->waitToolCall("clipboard_copy", 3s);
    }
    ASSERT_TRUE(copy) << host->process().fullLog();
    EXPECT_EQ(copy->get("text").asString(), "Quillet reads this line");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(RecognitionHooksRun, ThePinMenuIsDrawnInTheThemesColoursLightAndDark)
{
    // Without the key card the pin's only other window is its menu.
    auto host = startWith("PinKeep=false\nKeyHints=false\n");
    const pid_t pid = host->process().pid();
    const PluginWindow pin = pinFocused(*host, textPicture({300, 200}, {}));
    ASSERT_NE(pin.id, 0u);
    struct Case {
        const char* scheme;
        QRgb background;
    } cases[] = {{"light", 0xf9f9f9}, {"dark", 0x2c2c2c}};
    for (const Case& c : cases) {
        host->notify("appearance", {{"themeSetting", c.scheme}});
        ASSERT_TRUE(host->request("trayMenu")); // answered once the look is applied
        movePointer(pin.x + 40, pin.y + 40);
        xpointer::send(XCB_BUTTON_PRESS, 3);
        xpointer::send(XCB_BUTTON_RELEASE, 3);
        std::vector<PluginWindow> menus;
        ASSERT_TRUE(waitFor([&] {
            menus = pluginWindows(pid);
            std::erase_if(menus, [&](const PluginWindow& w) { return w.id == pin.id; });
            return !menus.empty();
        })) << c.scheme;
        // Give the popup its first frame before reading its pixels.
        QRgb seen = 0;
        EXPECT_TRUE(waitFor([&] { return (seen = commonColor(rectOf(menus.front()))) == c.background; }, 10s))
            << c.scheme << " " << std::hex << seen << " " << menus.front().className << " " << menus.size();
        // The recognition beside the plug-in is offered as ready.
        const QString text = screenText();
        EXPECT_TRUE(text.contains(QStringLiteral("识别文字")) && !text.contains(QStringLiteral("安装")))
            << c.scheme << " " << text.toStdString();
        XKeys().type({0xff1b}); // Esc dismisses it
        ASSERT_TRUE(waitFor([&] { return pluginWindows(pid).size() == 1; })) << c.scheme;
    }
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(RecognitionHooksRun, TheFormulaPanelReadsWithTheRuntimeOnlyInThePluginsFolderAndCopiesMathmlHere)
{
    // The formula model is installed as a component; the recognition runtime
    // is only beside the plug-in, not in the host's folder.
    const std::filesystem::path components = files / "components";
    std::filesystem::create_directories(components);
    std::filesystem::create_directory_symlink(
        std::filesystem::path(std::getenv("QX_TEST_FORMULA_MODELS")) / "sample/formula-mfr-1.5",
        components / "formula-mfr-1.5");
    writeSettings("PinKeep=false\n[Formula]\nFormat=word\n");
    auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
    options.environment["HOME"] = home.path();
    options.environment["QX_COMPONENTS_DIR"] = components.string();
    auto host = std::make_unique<StandInHost>(std::move(options));
    host->answerTool("formula_model", ToolAnswer::ok(json::Object{{"installed", true}}));
    host->answerTool("clipboard_copy", ToolAnswer::ok(json::Object{}));
    ASSERT_TRUE(host->initialize(
        {{"dataDir", data.path()}, {"locale", "zh"}, {"capabilities", json::Object{{"hostHotkeys", true}}}}));
    const PluginWindow pin = pinFocused(*host, textPicture({260, 80}, {"x = a + b"}));
    ASSERT_NE(pin.id, 0u);
    XKeys().chord({0xffe1}, 'f'); // Shift+F
    ASSERT_TRUE(host->process().waitForLog("Screen capture: formula read in", patience)) << host->process().fullLog();

    // Ctrl+Enter copies for Word; a host that does not put the formula there
    // leaves it on the X clipboard as MathML, with the same text beside it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    std::optional<json::Value> copy;
    for (int attempt = 0; attempt < 10 && !copy; ++attempt) {
        XKeys().chord({XKeys::controlL}, 0xff0d);
        copy = host->waitToolCall("clipboard_copy", 2s);
    }
    ASSERT_TRUE(copy) << host->process().fullLog();
    EXPECT_EQ(copy->get("formula").asString(), "word");
    QByteArray mathml;
    EXPECT_TRUE(waitFor(
        [&] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            mathml = data ? data->data(QStringLiteral("application/mathml+xml")) : QByteArray();
            return mathml.startsWith("<math");
        },
        10s))
        << mathml.constData();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(mathml));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(RecognitionHooksRun, ThePresentersColourButtonOpensItsStylePanelAndTheLineHoldsBack)
{
    auto host = startWith("Line=true\nLinePeek=false\n");
    const pid_t pid = host->process().pid();
    const auto toolbar = [&]() -> std::optional<PluginWindow> {
        for (const PluginWindow& w : pluginWindows(pid))
            if (w.title.rfind("演示工具条", 0) == 0)
                return w;
        return std::nullopt;
    };
    const auto lineShown = [&] { return !pluginWindows(pid, "Quillet.Clothesline").empty(); };
    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "present"}}}}));
    ASSERT_TRUE(waitFor([&] { return toolbar().has_value(); })) << host->process().fullLog();
    const PluginWindow bar = *toolbar();
    // The colour button follows the grip, eight tools, a separator and the laser.
    movePointer(bar.x + 380, bar.y + 22);
    pressLeft(true);
    pressLeft(false);
    // The panel opens under the bar with its palette, which starts with red;
    // without it the toolbar holds the bar and the button's hint line only.
    const auto paletteShown = [&] {
        const auto now = toolbar();
        if (!now || now->height <= bar.height + 40)
            return false;
        const QImage panel = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, now->x, now->y + bar.height, now->width, now->height - bar.height)
                                 .toImage();
        for (int y = 0; y < panel.height(); ++y)
            for (int x = 0; x < panel.width(); ++x)
                if (const QColor c = panel.pixelColor(x, y); c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    return true;
        return false;
    };
    EXPECT_TRUE(waitFor(paletteShown, 10s)) << (toolbar() ? toolbar()->height : 0);

    // A picture hung while the presenter draws leaves the line up; once drawing ends it comes down.
    const std::string png = files / "hung.png";
    ASSERT_TRUE(textPicture({200, 120}, {"hung"}).save(QString::fromStdString(png), "PNG"));
    ASSERT_TRUE(host->request("picture", {{"action", "hang"}, {"file", png}}));
    ASSERT_TRUE(
        waitFor([&] { return std::filesystem::exists(data / "line") && !std::filesystem::is_empty(data / "line"); }));
    EXPECT_FALSE(waitFor(lineShown, 3s));
    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "present"}}}}));
    ASSERT_TRUE(waitFor([&] { return !toolbar().has_value(); }));
    ASSERT_TRUE(host->request("picture", {{"action", "hang"}, {"file", png}}));
    EXPECT_TRUE(waitFor(lineShown, 10s)) << host->process().fullLog();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(RecognitionHooksRun, SavingAPinOverItsSourceShowsHowItWentOnThePinForAWhile)
{
    // Without the key card, nothing else comes over the pin.
    auto host = startWith("PinKeep=false\nKeyHints=false\n");
    const PluginWindow pin = pinFocused(*host, textPicture({320, 160}, {}));
    ASSERT_NE(pin.id, 0u);
    const auto shot = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, pin.x, pin.y, pin.width, pin.height).toImage();
    };
    // The pin at rest, its hover buttons drawn: unchanged for half a second.
    QImage before;
    auto since = Clock::now();
    ASSERT_TRUE(waitFor(
        [&] {
            if (const QImage now = shot(); now != before) {
                before = now;
                since = Clock::now();
            }
            return Clock::now() - since >= 500ms;
        },
        10s));
    XKeys().chord({XKeys::controlL}, 's');
    const auto notice = host->waitNotification("quillet/notify", patience);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->get("params").get("title").asString(), "已保存到原文件");
    EXPECT_TRUE(waitFor([&] { return shot() != before; }, 10s)) << "the pin shows the hint";
    EXPECT_TRUE(waitFor([&] { return shot() == before; }, 10s)) << "the hint goes again";
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(RecognitionHooksRun, ACollapsedPinShowsTheHandAndReleasingAltBringsBackTheTextCursor)
{
    auto host = startWith("PinKeep=false\nKeyHints=false\n");
    const pid_t pid = host->process().pid();
    CursorSample sample;
    const QImage hand = sample.of(Qt::PointingHandCursor);
    const QImage text = sample.of(Qt::IBeamCursor);
    const QImage move = sample.of(Qt::SizeAllCursor);
    ASSERT_NE(hand, move);
    ASSERT_NE(text, move);

    // A text pin knows its lines: over them the pointer is the text cursor, and Alt moves the pin instead.
    movePointer(900, 500);
    ASSERT_TRUE(host->request("picture", {{"action", "pinText"}, {"text", "Quillet pins this line"}}));
    ASSERT_TRUE(waitFor([&] { return pluginWindows(pid, "Quillet.Pin").size() == 1; }));
    const PluginWindow pin = pluginWindows(pid, "Quillet.Pin").front();
    movePointer(pin.x + pin.width / 2, pin.y + pin.height / 2 + 1);
    movePointer(pin.x + pin.width / 2, pin.y + pin.height / 2);
    pressLeft(true);
    pressLeft(false);
    ASSERT_TRUE(waitFor([&] { return inputFocus() == pin.id; }));
    ASSERT_TRUE(waitFor([&] { return cursorShown() == text; }, 10s));
    // A key held down alone, as a user holds Alt.
    struct HeldKeys : XKeys {
        using XKeys::send;
    } user;
    user.send(XCB_KEY_PRESS, XKeys::altL);
    EXPECT_TRUE(waitFor([&] { return cursorShown() == move; }, 10s)) << "Alt held";
    user.send(XCB_KEY_RELEASE, XKeys::altL);
    EXPECT_TRUE(waitFor([&] { return cursorShown() == text; }, 10s)) << "Alt released";

    // Space collapses it to a tile, which shows the hand.
    user.type({' '});
    std::vector<PluginWindow> tile;
    ASSERT_TRUE(waitFor([&] {
        tile = pluginWindows(pid, "Quillet.Pin");
        return tile.size() == 1 && tile.front().width < pin.width;
    }));
    movePointer(tile.front().x + tile.front().width / 2, tile.front().y + tile.front().height / 2);
    EXPECT_TRUE(waitFor([&] { return cursorShown() == hand; }, 10s)) << "collapsed";
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(RecognitionHooksRun, ADelayedCaptureWaitsForARunningLongCaptureToEnd)
{
    auto host = startWith("PinKeep=false\n");
    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "long"}}}}));
    ASSERT_TRUE(waitFor([] { return qx::platform::keyboardGrabbedElsewhere(); })) << host->process().fullLog();
    // A drag the overlay was not yet taking leaves it up, and the user drags again.
    bool running = false;
    for (int attempt = 0; attempt < 10 && !running; ++attempt) {
        movePointer(300, 300);
        pressLeft(true);
        movePointer(500, 450);
        movePointer(900, 700);
        pressLeft(false);
        running = host->process().waitForLog(", auto-scroll ", 2s); // the long capture's start
    }
    ASSERT_TRUE(running) << host->process().fullLog();

    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "delay"}}}}));
    EXPECT_FALSE(host->process().waitForLog("Screen capture: delayed capture,", 3s)) << "no countdown over it";
    // Once the long capture is finished, the same request counts down.
    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "long"}}}}));
    EXPECT_TRUE(waitFor([&] {
        host->request("action", {{"item", json::Object{{"id", "delay"}}}});
        return host->process().waitForLog("Screen capture: delayed capture,", 1s);
    })) << host->process().fullLog();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(RecognitionHooksRun, TheCapturesKeyHintsOfferShiftCForTheTextRecognitionBesideThePlugin)
{
    auto host = startWith("KeyHints=true\n");
    movePointer(960, 540);
    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "start"}}}}));
    ASSERT_TRUE(waitFor([] { return qx::platform::keyboardGrabbedElsewhere(); })) << host->process().fullLog();
    QString text;
    EXPECT_TRUE(waitFor([&] { return (text = screenText()).contains(QLatin1String("Shift+C")); }, 30s))
        << text.toStdString();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(RecognitionHooksRun, ShiftBInTheEditorHidesThePhoneNumberAndTheAddress)
{
    const std::string file = files / "edited.png";
    ASSERT_TRUE(textPicture({700, 160}, {"Call 13812345678", "Mail alice@example.com"})
                    .save(QString::fromStdString(file), "PNG"));
    auto host = startWith("PinKeep=false\n");
    const pid_t pid = host->process().pid();
    ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", file}}));
    ASSERT_TRUE(waitFor([&] {
        const std::vector<PluginWindow> shown = pluginWindows(pid);
        return std::any_of(
            shown.begin(), shown.end(), [](const PluginWindow& window) { return window.id == inputFocus(); });
    })) << host->process().fullLog();
    XKeys().chord({0xffe1}, 'b'); // Shift+B
    EXPECT_TRUE(host->process().waitForLog("Screen capture: smart redaction hid 2 places", patience))
        << host->process().fullLog();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}
