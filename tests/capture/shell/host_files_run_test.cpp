// Files the host or a package hands in that are not what they claim (FIFOs,
// devices, links, huge drawings, extreme numbers) and what the plug-in keeps
// on disk, with the real launcher and library under the stand-in host.
#include "controller_run.h"
#include "package_files.h"
#include "test_pictures.h"
#include "x_keys.h"
#include "x_pointer.h"

#include "capture/annotation/annotation_package.h"

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

using namespace qx::testhost;
namespace annot = qx::capture::annot;

namespace {

constexpr xcb_keysym_t returnKey = 0xff0d;
constexpr xcb_keysym_t escapeKey = 0xff1b;

std::string writePicture(const std::string& path, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(250, 250, 250));
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    return path;
}

std::string makeFifo(const std::string& path)
{
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

// Memory of the process in bytes: resident now ("VmRSS") or at its peak ("VmHWM").
std::int64_t memoryBytes(pid_t pid, const std::string& field = "VmRSS")
{
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find(field + ":");
    return at == std::string::npos ? -1 : std::stoll(status.substr(at + field.size() + 1)) * 1024;
}

// The picture of a raw picture file ("QIMG" header, premultiplied rows).
// The width of the red run through row y within [from, to).
int redWidth(const QImage& picture, int y, int from, int to)
{
    int left = -1, right = -1;
    for (int x = from; x < to; ++x) {
        const QColor c = picture.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 90 && c.blue() < 90) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    return left < 0 ? 0 : right - left + 1;
}

class HostFilesRun : public ControllerRun {
protected:
    std::unique_ptr<StandInHost> startEditing()
    {
        auto host = start(true);
        host->answerTool("picture_edit_done", ToolAnswer::ok(json::Object{}));
        return host;
    }

    // Whether the editor window settled `sessions` times.
    static bool settled(StandInHost& host, std::size_t sessions)
    {
        return eventually([&] {
            const std::string log = host.process().log();
            std::size_t found = 0;
            for (auto at = log.find("Editor: settled"); at != std::string::npos;
                 at = log.find("Editor: settled", at + 1))
                ++found;
            return found >= sessions;
        });
    }

    // The next "quillet/notify" as {title, text}.
    static std::pair<std::string, std::string> notice(StandInHost& host)
    {
        const auto message = host.waitNotification("quillet/notify");
        if (!message)
            return {};
        return {message->get("params").get("title").asString(), message->get("params").get("text").asString()};
    }

    static bool answersQuery(StandInHost& host, std::chrono::milliseconds within)
    {
        const auto answer = host.request("query", {{"text", "截图"}}, within);
        return answer && answer->get("result").get("items").kind() == json::Kind::Array;
    }

    TempFolder files;
};

} // namespace

// A project that never ends or never opens is refused at once: the editor
// opens the picture, the next request is answered and memory stays put.
TEST_F(HostFilesRun, AProjectThatIsADeviceOrAFifoNeitherBlocksNorFloods)
{
    const std::string png = writePicture(files / "shot.png", 320, 200);
    const std::string fifo = makeFifo(files / "project.fifo");
    struct Case {
        json::Object params;
    } cases[] = {
        {{{"action", "editFor"}, {"session", "s1"}, {"file", png}, {"project", "/dev/zero"}}},
        {{{"action", "editFor"}, {"session", "s1"}, {"file", png}, {"project", fifo}}},
        {{{"action", "edit"}, {"clipId", 7}, {"file", png}, {"project", "/dev/zero"}}},
        {{{"action", "edit"}, {"clipId", 7}, {"file", png}, {"project", fifo}}},
    };
    for (const Case& c : cases) {
        const std::string what = json::dump(json::Value(c.params));
        auto host = startEditing();
        XKeys user;
        // The editor's window is made once before memory is measured.
        ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", png}})) << what;
        ASSERT_TRUE(settled(*host, 1)) << what;
        user.type({escapeKey});
        ASSERT_TRUE(host->process().waitForLog("Editor: closed")) << what;
        const std::int64_t before = memoryBytes(host->process().pid());
        ASSERT_TRUE(host->request("picture", c.params)) << what;
        EXPECT_TRUE(answersQuery(*host, 2s)) << what;
        EXPECT_TRUE(settled(*host, 2)) << what;
        EXPECT_TRUE(answersQuery(*host, 2s)) << what;
        EXPECT_LT(memoryBytes(host->process().pid()) - before, 100ll << 20) << what;
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0) << what;
    }
}

// Pins and hung pictures from paths that are no regular files get their
// notice in turn and never hold back the requests after them.
TEST_F(HostFilesRun, PicturePathsThatAreNoRegularFilesAreRefusedInTurn)
{
    writeSettings("PinKeep=false\nLine=true\n");
    const std::string good = writePicture(files / "good.png", 200, 120);
    const std::string link = files / "link.png";
    std::filesystem::create_symlink(good, link);
    movePointer(600, 400);
    auto host = start(true);

    const std::pair<std::string, std::string> unpinned{"没能贴到屏幕", "读不出这张图片。"};
    const std::pair<std::string, std::string> unhung{"没能挂到晾衣绳", "读不出这张图片。"};
    const struct {
        json::Object params;
        std::pair<std::string, std::string> notice;
    } refused[] = {
        {{{"action", "pin"}, {"file", makeFifo(files / "pin.fifo")}}, unpinned},
        {{{"action", "pin"}, {"file", "/dev/zero"}}, unpinned},
        {{{"action", "pin"}, {"file", link}}, unpinned},
        {{{"action", "hang"}, {"file", makeFifo(files / "hang.fifo")}}, unhung},
    };
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& r : refused) {
        ASSERT_TRUE(host->request("picture", r.params));
        expected.push_back(r.notice);
    }
    const auto sent = Clock::now();
    ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", good}}));
    EXPECT_TRUE(eventually([&] { return pluginWindows(host->process().pid(), "Quillet.Pin").size() == 1; }, 3s));
    EXPECT_LT(Clock::now() - sent, 3s);

    std::vector<std::pair<std::string, std::string>> told;
    for (std::size_t i = 0; i < expected.size(); ++i)
        told.push_back(notice(*host));
    std::sort(expected.begin(), expected.end());
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, expected);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// A small file declaring a picture above the reader's 100,000,000 pixels is
// refused before it is decoded, wherever it is handed in.
TEST_F(HostFilesRun, APictureDeclaringMorePixelsThanTheCapIsNeverDecoded)
{
    writeSettings("PinKeep=false\nLine=true\n");
    const std::string huge = files / "huge.png";
    {
        QImage gray(12000, 12000, QImage::Format_Grayscale8);
        gray.fill(200);
        ASSERT_TRUE(gray.save(QString::fromStdString(huge), "PNG"));
    }
    const std::string project = writePackage(files / "huge.qxedit", QSize(12000, 12000), {});
    const std::string small = writePicture(files / "small.png", 320, 200);
    movePointer(600, 400);
    auto host = startEditing();
    ASSERT_TRUE(answersQuery(*host, 10s));
    const std::int64_t before = memoryBytes(host->process().pid(), "VmHWM");
    const struct {
        json::Object params;
        std::pair<std::string, std::string> notice;
    } cases[] = {
        {{{"action", "pin"}, {"file", huge}}, {"没能贴到屏幕", "读不出这张图片。"}},
        {{{"action", "hang"}, {"file", huge}}, {"没能挂到晾衣绳", "读不出这张图片。"}},
        {{{"action", "edit"}, {"file", huge}}, {"没能编辑这张图片", "读不出这张图片。"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(host->request("picture", c.params));
        EXPECT_EQ(notice(*host), c.notice) << json::dump(json::Value(c.params));
    }
    // The package's picture is refused too: the editor opens the plain picture.
    ASSERT_TRUE(
        host->request("picture", {{"action", "editFor"}, {"session", "s1"}, {"file", small}, {"project", project}}));
    EXPECT_TRUE(host->process().waitForLog("Screen capture: the lent project cannot be opened:"));
    EXPECT_TRUE(settled(*host, 1));
    EXPECT_LT(memoryBytes(host->process().pid(), "VmHWM") - before, 300ll << 20);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// Dotted ellipses, lines and arrows far larger than the picture are drawn
// only where they can be seen: the package opens at once and the host is
// answered meanwhile.
TEST_F(HostFilesRun, APackageOfHugeDottedShapesOpensAtOnce)
{
    QList<annot::Item> shapes;
    for (const annot::Kind kind : {annot::Kind::Ellipse, annot::Kind::Line, annot::Kind::Arrow}) {
        for (int i = 0; i < 10; ++i) {
            annot::Item item;
            item.kind = kind;
            const double reach = 1000000 - i * 10000;
            const double y = 40 + i * 30;
            if (kind == annot::Kind::Ellipse) {
                item.points = {QPointF(-reach, -reach), QPointF(reach + 640, y)};
            } else {
                // A zigzag of a hundred legs, each dotted to its end.
                item.style.lineMode = annot::LineMode::Polyline;
                for (int leg = 0; leg <= 100; ++leg)
                    item.points.append(QPointF(-reach + leg * reach / 50, y + 10 + leg % 2 * 15));
            }
            item.style.width = 1;
            item.style.fill = annot::Fill::None;
            item.style.lineStyle = annot::LineStyle::Dotted;
            item.style.color = qRgb(220, 30, 30);
            shapes.append(item);
        }
    }
    const std::string project = writePackage(files / "shapes.qxedit", QSize(640, 400), shapes);
    auto host = startEditing();
    ASSERT_TRUE(answersQuery(*host, 10s));
    ASSERT_TRUE(host->request("picture",
        {{"action", "editFor"}, {"session", "s1"}, {"file", writePicture(files / "base.png", 640, 400)},
            {"project", project}}));
    EXPECT_TRUE(answersQuery(*host, 3s));
    EXPECT_TRUE(settled(*host, 1));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// A badge stored at the largest number keeps the next badge from wrapping
// round to a negative one: both show the same number, as wide as each other.
TEST_F(HostFilesRun, TheBadgeAfterTheLargestNumberDoesNotWrapRound)
{
    QList<annot::Item> badges;
    for (const double x : {160.0, 480.0}) {
        annot::Item item;
        item.kind = annot::Kind::Number;
        item.points = {QPointF(x, 100)};
        item.style.color = qRgb(220, 30, 30);
        badges.append(item);
    }
    badges[0].pinned = 2147483647;
    const std::string project = writePackage(files / "badges.qxedit", QSize(640, 200), badges);
    auto host = startEditing();
    XKeys user;
    ASSERT_TRUE(host->request("picture",
        {{"action", "editFor"}, {"session", "s1"}, {"file", writePicture(files / "base.png", 640, 200)},
            {"project", project}}));
    ASSERT_TRUE(settled(*host, 1));
    user.type({returnKey});
    const auto done = host->waitToolCall("picture_edit_done");
    ASSERT_TRUE(done);
    const QImage edited = readRawPicture(done->get("file").asString());
    ASSERT_EQ(edited.size(), QSize(640, 200));
    const int first = redWidth(edited, 100, 0, 320);
    EXPECT_GT(first, 40);
    EXPECT_EQ(redWidth(edited, 100, 320, 640), first);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// Screen contents the plug-in keeps in its data folder, and the folders it
// makes there, models' included, are its user's alone.
TEST_F(HostFilesRun, PicturesInTheDataFolderAreOwnerOnly)
{
    writeSettings("ScreenAction=copy\nLine=true\n");
    auto host = start(true);
    host->notify("menu", {{"id", "captureScreen"}});
    ASSERT_TRUE(host->waitToolCall("clipboard_add_image"));
    ASSERT_TRUE(host->request("picture", {{"action", "hang"}, {"file", writePicture(files / "hung.png", 300, 200)}}));
    ASSERT_TRUE(eventually([&] { return readFile(data / "line/index.json").find("thumb") != std::string::npos; }));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);

    std::size_t pictures = 0;
    for (const char* folder : {"out", "line", "components"}) {
        struct stat st { };
        ASSERT_EQ(::stat((data / folder).c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data / folder)) {
            ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? 0700u : 0600u) << entry.path();
            pictures += entry.path().extension() == ".qimg" || entry.path().extension() == ".png";
        }
    }
    EXPECT_GE(pictures, 3u) << "the copied picture, the hung picture and its thumbnail";
}

// What an interrupted write leaves in the pins' keep store goes at the next
// load; files of other names stay.
TEST_F(HostFilesRun, TemporaryFilesACrashLeftInTheKeptPinsGoAtTheNextStart)
{
    const std::string png = writePicture(files / "kept.png", 180, 100);
    movePointer(500, 300);
    {
        auto host = start(true);
        ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", png}}));
        ASSERT_TRUE(
            eventually([&] { return readFile(data / "pins/index.json").find("\"items\"") != std::string::npos; }));
        ASSERT_TRUE(host->request("shutdown"));
        EXPECT_EQ(host->process().waitExit(), 0);
    }
    const std::string left[] = {data / "pins/.pin-1-9.png.4242-3-123456.tmp", data / "pins/.index.json.4242-4-99.tmp"};
    for (const std::string& path : left)
        writeFile(path, "half written");
    writeFile(data / "pins/notes.tmp", "not ours");

    auto host = start(true);
    ASSERT_TRUE(eventually([&] { return pluginWindows(host->process().pid(), "Quillet.Pin").size() == 1; }));
    for (const std::string& path : left)
        EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(path); })) << path;
    EXPECT_EQ(readFile(data / "pins/notes.tmp"), "not ours");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}
