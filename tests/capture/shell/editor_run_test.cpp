// The editor as the host meets it: "picture" with "editFor" under the
// stand-in host, the editor worked with keys typed on the test's X server,
// and each session answered once with "picture_edit_done".
#include "x_keys.h"

#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

using namespace qx::testhost;

namespace {

constexpr xcb_keysym_t returnKey = 0xff0d;
constexpr xcb_keysym_t escapeKey = 0xff1b;
constexpr xcb_keysym_t f4Key = 0xffc1;

// The user's pointer and eyes on the test's X server: the plug-in's window,
// drags through XTest and the colour shown at a screen point.
class XScreen {
public:
    XScreen()
        : c_(xcb_connect(nullptr, nullptr))
        , root_(xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root)
    {
    }
    ~XScreen() { xcb_disconnect(c_); }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    // The viewable top-level window of the process, in root coordinates; empty when none.
    QRect windowOf(pid_t pid)
    {
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        QRect found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; found.isEmpty() && i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* attributes
                = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!viewable)
                continue;
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = property && xcb_get_property_value_length(property) == 4
                && *static_cast<const uint32_t*>(xcb_get_property_value(property)) == uint32_t(pid);
            std::free(property);
            if (!ours)
                continue;
            if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, children[i]), nullptr)) {
                found = QRect(g->x, g->y, g->width, g->height);
                std::free(g);
            }
        }
        std::free(tree);
        return found;
    }

    void drag(QPoint from, QPoint to)
    {
        move(from);
        fake(XCB_BUTTON_PRESS, 1);
        for (int step = 1; step <= 8; ++step)
            move(from + (to - from) * step / 8);
        fake(XCB_BUTTON_RELEASE, 1);
    }

    void click(QPoint at)
    {
        move(at);
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
    }

    QColor colourAt(QPoint point)
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(point.x()), int16_t(point.y()), 1, 1, ~0u),
            nullptr);
        QColor colour;
        if (image && xcb_get_image_data_length(image) >= 4) {
            const uint8_t* bgra = xcb_get_image_data(image);
            colour = QColor(bgra[2], bgra[1], bgra[0]);
        }
        std::free(image);
        return colour;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    void move(QPoint to)
    {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(to.x()), int16_t(to.y()), 0);
        sync();
    }
    void fake(uint8_t type, uint8_t button)
    {
        xcb_test_fake_input(c_, type, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t root_;
};

bool eventually(const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + 10s;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms); // polls the condition
    }
    return true;
}

bool reddish(const QColor& colour)
{
    return colour.red() > 150 && colour.green() < 110 && colour.blue() < 110;
}

class EditorRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The title bar shows the host's icon.
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(QColor(60, 130, 230));
        ASSERT_TRUE(icon.save(QString::fromStdString(hostFolder / "Quillet.png")));
    }

    std::unique_ptr<StandInHost> start(const std::string& settings = {})
    {
        if (!settings.empty())
            writeFile(data / "capture.ini", "[Capture]\n" + settings);
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        auto host = std::make_unique<StandInHost>(std::move(options));
        host->answerTool("picture_edit_done", ToolAnswer::ok(json::Object{}));
        host->answerTool("clipboard_add_image", ToolAnswer::ok(json::Object{}));
        host->answerTool("clipboard_copy_entry", ToolAnswer::ok(json::Object{}));
        EXPECT_TRUE(host->initialize(
            {{"dataDir", data.path()}, {"locale", "zh"}, {"capabilities", json::Object{{"hostHotkeys", true}}}}));
        return host;
    }

    std::string picture(QSize size = {320, 200})
    {
        const std::string path = files / ("shot-" + std::to_string(size.width()) + ".png");
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(80, 160, 240));
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }

    // The widths of the pictures on the clothesline, oldest first.
    std::vector<int> hungWidths()
    {
        QFile index(QString::fromStdString(data / "line/index.json"));
        std::vector<int> widths;
        if (index.open(QIODevice::ReadOnly))
            for (const QJsonValue item : QJsonDocument::fromJson(index.readAll())[QLatin1String("items")].toArray())
                widths.push_back(item[QLatin1String("w")].toInt());
        return widths;
    }

    static std::string editFor(StandInHost& host, const std::string& session, const std::string& file)
    {
        const auto answer = host.request("picture", {{"action", "editFor"}, {"session", session}, {"file", file}});
        return answer ? json::dump(answer->get("result")) : "(nothing)";
    }

    // Waits until the editor window has been shown and settled `sessions` times.
    static bool settled(StandInHost& host, std::size_t sessions)
    {
        const auto count = [&] {
            std::size_t found = 0;
            const std::string log = host.process().log();
            for (auto at = log.find("Editor: settled"); at != std::string::npos;
                 at = log.find("Editor: settled", at + 1))
                ++found;
            return found;
        };
        const auto deadline = Clock::now() + 30s; // a first build on a loaded machine
        while (count() < sessions && Clock::now() < deadline)
            std::this_thread::sleep_for(20ms); // polls the condition
        return count() >= sessions;
    }

    HostFolder hostFolder;
    TempFolder home, data, files;
};

TEST_F(EditorRun, EachSessionIsAnsweredOnceWithTheFileOnlyAfterAFinishedEdit)
{
    auto host = start();
    XKeys user;
    const std::string file = picture();
    const std::string mirrored = R"({"editing":true,"hung":false,"pinned":false})";

    // Enter hands the result back: the raw picture and its project.
    EXPECT_EQ(editFor(*host, "s1", file), mirrored);
    ASSERT_TRUE(settled(*host, 1));
    user.type({returnKey});
    const auto done = host->waitToolCall("picture_edit_done");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->get("session").asString(), "s1");
    const std::string written = done->get("file").asString();
    EXPECT_EQ(readFile(written).substr(0, 4), "QIMG");
    EXPECT_FALSE(readFile(done->get("project").asString()).empty());

    // Esc on an unchanged picture closes it: the answer carries only the session.
    EXPECT_EQ(editFor(*host, "s2", file), mirrored);
    ASSERT_TRUE(settled(*host, 2));
    user.type({escapeKey});
    const auto calls = host->waitToolCalls("picture_edit_done", 2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(json::dump(calls[1]), R"({"session":"s2"})");

    // An unreadable file: the notice, and the session still ends.
    EXPECT_EQ(editFor(*host, "s3", files / "missing.png"), mirrored);
    const auto notice = host->waitNotification("quillet/notify");
    ASSERT_TRUE(notice);
    EXPECT_EQ(
        json::dump(notice->get("params")), R"({"text":"读不出这张图片。","title":"没能编辑这张图片","toast":true})");
    const auto all = host->waitToolCalls("picture_edit_done", 3);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(json::dump(all[2]), R"({"session":"s3"})");

    ASSERT_TRUE(host->request("shutdown"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
    std::size_t answers = 0;
    for (const json::Value& call : host->toolCalls())
        answers += call.get("name").asString() == "picture_edit_done";
    EXPECT_EQ(answers, 3u);
    const std::string log = host->process().fullLog();
    EXPECT_EQ(log.find("qrc:/qt/qml/Quillet/"), std::string::npos) << "no QML warnings\n" << log;
}

// A history entry: Enter on it unchanged copies it again by id; the project
// file the host lends is deleted only when it lies in the plug-in's data folder.
TEST_F(EditorRun, AnUnchangedHistoryEntryIsCopiedByIdAndOnlyOwnProjectFilesAreDeleted)
{
    auto host = start();
    XKeys user;
    const std::string file = picture();
    const std::string own = data / "clip.qxproj";
    const std::string foreign = files / "clip.qxproj";
    writeFile(own, "not a package");
    writeFile(foreign, "not a package");

    ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"clipId", 5}, {"file", file}, {"project", own}}));
    ASSERT_TRUE(settled(*host, 1));
    EXPECT_TRUE(host->process().waitForLog("Screen capture: the project of entry 5 cannot be opened:"));
    user.type({returnKey});
    const auto copied = host->waitToolCall("clipboard_copy_entry");
    ASSERT_TRUE(copied);
    EXPECT_EQ(json::dump(*copied), R"({"id":5})");
    EXPECT_TRUE(readFile(own).empty()) << "the data folder's project file is deleted after reading";

    ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"clipId", 6}, {"file", file}, {"project", foreign}}));
    ASSERT_TRUE(settled(*host, 2));
    user.type({escapeKey});
    EXPECT_EQ(readFile(foreign), "not a package");

    ASSERT_TRUE(host->request("shutdown"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// Drawn with the pointer: the rectangle shows on the screen; Esc first gives
// the change up and keeps the window, the next Esc closes without a result.
TEST_F(EditorRun, EscWithAChangeGivesItUpBeforeClosing)
{
    auto host = start();
    XKeys user;
    XScreen screen;
    EXPECT_EQ(editFor(*host, "s1", picture()), R"({"editing":true,"hung":false,"pinned":false})");
    ASSERT_TRUE(settled(*host, 1));
    const QRect window = screen.windowOf(host->process().pid());
    ASSERT_FALSE(window.isEmpty());
    // The picture is centred in the view between the toolbar rows (100) and the strip (56).
    const QPoint centre(window.x() + window.width() / 2, window.y() + 100 + (window.height() - 156) / 2);
    const QPoint from = centre - QPoint(60, 40);
    const QPoint to = centre + QPoint(60, 40);
    const QPoint onTheEdge(from.x() + 30, from.y()); // clear of the selection's handles
    ASSERT_FALSE(reddish(screen.colourAt(onTheEdge)));

    user.type({'r'});
    screen.drag(from, to);
    EXPECT_TRUE(eventually([&] { return reddish(screen.colourAt(onTheEdge)); }))
        << screen.colourAt(onTheEdge).name().toStdString();

    user.type({escapeKey}); // the model's own Esc: the tool goes
    user.type({escapeKey}); // the editor's: the change is given up
    EXPECT_TRUE(host->process().waitForLog("Editor: Esc gave up the changes (0 objects now)"));
    EXPECT_TRUE(eventually([&] { return !reddish(screen.colourAt(onTheEdge)); }));
    EXPECT_FALSE(screen.windowOf(host->process().pid()).isEmpty());
    for (const json::Value& call : host->toolCalls())
        EXPECT_NE(call.get("name").asString(), "picture_edit_done") << "the session is still open";

    user.type({escapeKey});
    const auto done = host->waitToolCall("picture_edit_done");
    ASSERT_TRUE(done);
    EXPECT_EQ(json::dump(*done), R"({"session":"s1"})");
    EXPECT_TRUE(eventually([&] { return screen.windowOf(host->process().pid()).isEmpty(); }));

    ASSERT_TRUE(host->request("shutdown"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// "edit" of a picture file: an unreadable file gets the notice; a readable
// one opens and Enter copies the picture to the host's clipboard.
TEST_F(EditorRun, EditingAPictureFileOpensItOrSaysItCannotBeRead)
{
    auto host = start();
    XKeys user;
    ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", files / "missing.png"}}));
    const auto notice = host->waitNotification("quillet/notify");
    ASSERT_TRUE(notice);
    EXPECT_EQ(
        json::dump(notice->get("params")), R"({"text":"读不出这张图片。","title":"没能编辑这张图片","toast":true})");

    ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", picture()}}));
    ASSERT_TRUE(settled(*host, 1));
    user.type({returnKey});
    const auto copied = host->waitToolCall("clipboard_add_image");
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->get("copy").asBool());
    EXPECT_EQ(readFile(copied->get("file").asString()).substr(0, 4), "QIMG");
    EXPECT_FALSE(copied->contains("project")) << "a plain picture carries no project";

    ASSERT_TRUE(host->request("shutdown"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// A copy from the editor hangs the picture on the clothesline when "Capture/LineAuto"
// is on; a picture the host hangs afterwards shows what came before it.
TEST_F(EditorRun, ACopyFromTheEditorHangsOnTheLineOnlyWithAutomaticHanging)
{
    struct Case {
        const char* settings;
        std::vector<int> hung;
    };
    const Case cases[] = {{"LineAuto=true\n", {320, 500}}, {"LineAuto=false\n", {500}}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(data / "line");
        auto host = start(c.settings);
        XKeys user;
        ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", picture()}}));
        ASSERT_TRUE(settled(*host, 1));
        user.type({returnKey});
        ASSERT_TRUE(host->waitToolCall("clipboard_add_image")) << c.settings;
        if (c.hung.size() > 1) {
            EXPECT_TRUE(eventually([&] { return hungWidths().size() == 1; })) << c.settings;
        }
        ASSERT_TRUE(host->request("picture", {{"action", "hang"}, {"file", picture({500, 300})}}));
        EXPECT_TRUE(eventually([&] { return hungWidths() == c.hung; })) << c.settings;
        EXPECT_EQ(hungWidths(), c.hung) << c.settings;

        ASSERT_TRUE(host->request("shutdown"));
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}

// The hang key sends the edited picture to the host's history without the
// clipboard and hangs it on the line, automatic hanging or not.
TEST_F(EditorRun, TheHangKeyHangsTheEditedPicture)
{
    auto host = start("LineAuto=false\n");
    XKeys user;
    ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", picture()}}));
    ASSERT_TRUE(settled(*host, 1));
    user.type({f4Key});
    const auto kept = host->waitToolCall("clipboard_add_image");
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->get("copy").asBool());
    EXPECT_TRUE(eventually([&] { return hungWidths() == std::vector<int>{320}; }));

    ASSERT_TRUE(host->request("shutdown"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// The title bar's close button ends a lent session: answered once, without a file.
TEST_F(EditorRun, TheCloseButtonEndsALentSessionWithoutAResult)
{
    auto host = start();
    XScreen screen;
    EXPECT_EQ(editFor(*host, "s1", picture()), R"({"editing":true,"hung":false,"pinned":false})");
    ASSERT_TRUE(settled(*host, 1));
    const QRect window = screen.windowOf(host->process().pid());
    ASSERT_FALSE(window.isEmpty());
    screen.click(QPoint(window.right() - 23, window.top() + 20)); // the rightmost caption button
    const auto done = host->waitToolCall("picture_edit_done");
    ASSERT_TRUE(done);
    EXPECT_EQ(json::dump(*done), R"({"session":"s1"})");
    EXPECT_TRUE(eventually([&] { return screen.windowOf(host->process().pid()).isEmpty(); }));

    ASSERT_TRUE(host->request("shutdown"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
    EXPECT_EQ(host->waitToolCalls("picture_edit_done", 2, 0ms).size(), 1u);
}

} // namespace
