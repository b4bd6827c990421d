// The editor as the host meets it: "picture" with "editFor" under the
// stand-in host, the editor worked with keys typed on the test's X server,
// and each session answered once with "picture_edit_done".
#include "x_keys.h"

#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <thread>

using namespace qx::testhost;

namespace {

constexpr xcb_keysym_t returnKey = 0xff0d;
constexpr xcb_keysym_t escapeKey = 0xff1b;

class EditorRun : public ::testing::Test {
protected:
    std::unique_ptr<StandInHost> start()
    {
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

    std::string picture()
    {
        const std::string path = files / "shot.png";
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(qRgb(80, 160, 240));
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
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
        const auto deadline = Clock::now() + 10s;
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

} // namespace
