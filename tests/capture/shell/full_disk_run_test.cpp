// Writes that fail on a full disk, as a person meets them: the real launcher
// and library under the stand-in host, the data folder (or the picture's own
// folder) on a small tmpfs that the test fills, driven through XTest. Each
// failure is told once, in the person's language, and keeps what it can.
#include "controller_run.h"
#include "managed_desktop.h"
#include "x_keys.h"
#include "x_pointer.h"

#include "tests/support/compositor.h"
#include "tests/support/small_disk.h"
#include "tests/support/window_manager.h"

#include <QtCore/QDeadlineTimer>
#include <QtGui/QClipboard>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <filesystem>
#include <memory>

using namespace qx::testhost;
using qx::testsupport::SmallDisk;

namespace {

constexpr xcb_keysym_t returnKey = 0xff0d;
constexpr xcb_keysym_t controlKey = 0xffe3;

std::string writePicture(const std::string& path, QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    return path;
}

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct Notice {
    std::string title, text;
};

class FullDiskRun : public ControllerRun {
protected:
    // The data folder is the small disk.
    void SetUp() override
    {
        disk = std::make_unique<SmallDisk>(data.path(), "4m");
        ASSERT_TRUE(disk->mounted()) << "no tmpfs over " << data.path();
    }

    std::unique_ptr<StandInHost> startIn(const std::string& language)
    {
        locale = language;
        return start(true);
    }

    // The next notice titled so; other notices on the way (a settings file the
    // same full disk refuses, say) are passed over.
    static std::optional<Notice> notice(StandInHost& host, const std::string& title)
    {
        const auto deadline = Clock::now() + 20s;
        while (Clock::now() < deadline) {
            const auto message = host.waitNotification("quillet/notify", 20s);
            if (!message)
                break;
            Notice told{message->get("params").get("title").asString(), message->get("params").get("text").asString()};
            if (told.title == title)
                return told;
        }
        return std::nullopt;
    }

    std::unique_ptr<SmallDisk> disk;
    TempFolder files;
};

} // namespace

TEST_F(FullDiskRun, ACopyThatCannotBeHandedToTheHostLandsOnTheClipboardAndIsToldOnce)
{
    writeSettings("PinKeep=false\n");
    auto host = startIn("en");
    const pid_t pid = host->process().pid();
    ASSERT_TRUE(disk->fill());
    movePointer(50, 50);
    host->notify("menu", {{"id", "capture"}});
    ASSERT_TRUE(eventually([&] { return overlayTakesThePointer(pid); }));
    dragLeft({{200, 150}, {350, 260}, {520, 380}});
    XKeys user;
    user.type({returnKey});

    const char* title = "The screenshot could not be handed to Quillet";
    const std::optional<Notice> told = notice(*host, title);
    ASSERT_TRUE(told) << host->process().log();
    EXPECT_NE(told->text.find("(the disk is full)"), std::string::npos) << told->text;
    EXPECT_NE(told->text.find("copied straight to the clipboard"), std::string::npos) << told->text;
    EXPECT_EQ(noticesTitled(*host, title), 0);
    for (const json::Value& call : host->toolCalls())
        EXPECT_NE(call.get("name").asString(), "clipboard_add_image");

    // The picture is on the X clipboard, served by the plug-in itself.
    QImage pasted;
    QDeadlineTimer deadline(10000);
    while (pasted.isNull() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        pasted = QGuiApplication::clipboard()->image();
    }
    EXPECT_NEAR(pasted.width(), 320, 1);
    EXPECT_NEAR(pasted.height(), 230, 1);
    // Nothing half-written is left in the out folder.
    for (const auto& entry : std::filesystem::directory_iterator(data / "out"))
        ADD_FAILURE() << "left behind: " << entry.path();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(FullDiskRun, APictureTheLineCannotKeepIsAnsweredAsNotHungAndToldUntilThereIsRoomAgain)
{
    writeSettings("Line=true\nPinKeep=false\n");
    const std::string picture = writePicture(files / "hang.png", QSize(300, 200), QColor(200, 90, 40));
    auto host = startIn("ru");
    ASSERT_TRUE(disk->fill());
    const auto refused = host->request("picture", {{"action", "hang"}, {"file", picture}}, 20s);
    ASSERT_TRUE(refused);
    EXPECT_EQ(json::dump(refused->get("result")), R"({"editing":false,"hung":false,"pinned":false})");
    const char* title = "Не удалось повесить на верёвку";
    const std::optional<Notice> told = notice(*host, title);
    ASSERT_TRUE(told) << host->process().log();
    EXPECT_NE(told->text.find("(недостаточно места на диске)"), std::string::npos) << told->text;

    disk->empty();
    const auto hung = host->request("picture", {{"action", "hang"}, {"file", picture}}, 20s);
    ASSERT_TRUE(hung);
    EXPECT_EQ(json::dump(hung->get("result")), R"({"editing":false,"hung":true,"pinned":false})");
    EXPECT_EQ(noticesTitled(*host, title), 0);
    EXPECT_NE(readFile(data / "line/index.json").find("\"file\""), std::string::npos);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(FullDiskRun, PinsThatCannotBeKeptAreToldOnceAndKeptOnceThereIsRoom)
{
    writeSettings("PinKeep=true\n");
    auto host = startIn("zh");
    ASSERT_TRUE(disk->fill());
    const auto pin = [&](const char* name, QPoint at, QColor colour) {
        movePointer(at.x(), at.y());
        ASSERT_TRUE(host->request(
            "picture", {{"action", "pin"}, {"file", writePicture(files / name, QSize(160, 100), colour)}}));
    };
    pin("a.png", {300, 300}, Qt::red);
    const char* title = "贴图没能保留";
    const std::optional<Notice> told = notice(*host, title);
    ASSERT_TRUE(told) << host->process().log();
    EXPECT_NE(told->text.find("磁盘空间不足"), std::string::npos) << told->text;
    EXPECT_NE(told->text.find("重启后"), std::string::npos) << told->text;
    pin("b.png", {700, 300}, Qt::green);
    // Both pins failed in the pass after the second one (the first again).
    ASSERT_TRUE(eventually(
        [&] { return occurrences(host->process().log(), "Screen capture: a pin's picture could not be kept in") >= 3; },
        20s))
        << host->process().log();

    // With room again the next pass keeps every pin, those that failed too.
    disk->empty();
    pin("c.png", {1100, 300}, Qt::blue);
    EXPECT_TRUE(eventually([&] { return occurrences(readFile(data / "pins/index.json"), "\"picture\"") == 3; }, 20s))
        << readFile(data / "pins/index.json");
    EXPECT_EQ(noticesTitled(*host, title), 0);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

namespace {

// The colour of the body of the pin's pill as the screen shows it, once one shows.
std::optional<QRgb> pillColour(Screen& screen, pid_t pid)
{
    const std::vector<PluginWindow> pills = pluginWindows(pid, "Quillet.PinPill");
    if (pills.empty())
        return std::nullopt;
    const PluginWindow& pill = pills.front();
    // Inside the shadow margin and before the text.
    return screen.pixel(QPoint(pill.x + 9, pill.y + pill.height / 2));
}

bool reddish(QRgb c)
{
    return qRed(c) > qBlue(c) + 60 && qRed(c) > qGreen(c) + 60;
}

bool bluish(QRgb c)
{
    return qBlue(c) > qRed(c) + 60;
}

class PinSaveOnAFullDisk : public FullDiskRun, public ::testing::WithParamInterface<bool> { };

} // namespace

TEST_P(PinSaveOnAFullDisk, ShowsItsPillInTheErrorColourWhereASavedOneIsBlue)
{
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    std::unique_ptr<qx::testsupport::Compositor> compositor;
    if (GetParam()) {
        compositor = std::make_unique<qx::testsupport::Compositor>();
        ASSERT_TRUE(compositor->up());
    }
    // The pinned file lies on the small disk, the data folder not.
    disk.reset();
    SmallDisk sourceDisk(files.path(), "1m");
    ASSERT_TRUE(sourceDisk.mounted());
    const std::string source = writePicture(files / "source.png", QSize(240, 160), QColor(60, 160, 90));
    writeSettings("PinKeep=false\nPinAutoOcr=false\n");
    Screen screen;
    movePointer(700, 500);
    auto host = startIn("zh");
    const pid_t pid = host->process().pid();
    ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", source}}));
    // The pin as the window manager holds it.
    std::optional<PluginWindow> pin;
    ASSERT_TRUE(eventually([&] {
        for (const PluginWindow& window : screen.managedWindows(pid))
            if (window.title.rfind("Quillet 贴图", 0) == 0)
                pin = window;
        return pin.has_value();
    }));
    movePointer(pin->x + pin->width / 2, pin->y + pin->height / 2);
    pressLeft(true);
    pressLeft(false);
    ASSERT_TRUE(eventually([&] { return inputFocus() == pin->id; }));

    XKeys user;
    user.chord({controlKey}, 's');
    ASSERT_TRUE(notice(*host, "已保存到原文件"));
    std::optional<QRgb> colour;
    EXPECT_TRUE(eventually([&] { return (colour = pillColour(screen, pid)) && bluish(*colour); }))
        << std::hex << colour.value_or(0);

    ASSERT_TRUE(sourceDisk.fill());
    user.chord({controlKey}, 's');
    const std::optional<Notice> told = notice(*host, "没能保存到原文件");
    ASSERT_TRUE(told);
    EXPECT_NE(told->text.find("磁盘空间不足"), std::string::npos) << told->text;
    EXPECT_TRUE(eventually([&] { return (colour = pillColour(screen, pid)) && reddish(*colour); }))
        << std::hex << colour.value_or(0);
    // The source is still the picture saved before.
    EXPECT_EQ(QImage(QString::fromStdString(source)).size(), QSize(240, 160));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PinSaveOnAFullDisk, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Composited" : "Plain"; });
