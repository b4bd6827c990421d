// A project the host lends with a picture to edit that cannot be read (a FIFO,
// a link, a folder, a missing or an oversized file), with the real launcher
// and library under the stand-in host: the plain picture opens at once, the
// person is told once in their language and the log says which file it was.
#include "controller_run.h"
#include "package_files.h"
#include "test_pictures.h"
#include "x_keys.h"

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <sys/stat.h>

#include <filesystem>

using namespace qx::testhost;

namespace {

constexpr xcb_keysym_t returnKey = 0xff0d;
constexpr xcb_keysym_t escapeKey = 0xff1b;

std::string writePicture(const std::string& path, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(250, 250, 250));
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    return path;
}

struct Notice {
    std::string title, text;
    bool operator==(const Notice&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Notice& n)
{
    return out << n.title << " / " << n.text;
}

class LentProjectRun : public ControllerRun {
protected:
    std::unique_ptr<StandInHost> startEditing()
    {
        auto host = start(true);
        host->answerTool("picture_edit_done", ToolAnswer::ok(json::Object{}));
        host->answerTool("clipboard_copy_entry", ToolAnswer::ok(json::Object{}));
        return host;
    }

    static std::size_t count(const std::string& log, const std::string& what)
    {
        std::size_t found = 0;
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++found;
        return found;
    }

    static bool settled(StandInHost& host, std::size_t sessions)
    {
        return eventually([&] { return count(host.process().log(), "Editor: settled") >= sessions; }, 30s);
    }

    static bool closed(StandInHost& host, std::size_t sessions)
    {
        return eventually([&] { return count(host.process().log(), "Editor: closed") >= sessions; }, 30s);
    }

    // The "quillet/notify" notices up to and including one with `last`'s text.
    static std::vector<Notice> noticesUntil(StandInHost& host, const std::string& last)
    {
        std::vector<Notice> told;
        while (told.empty() || told.back().text != last) {
            const auto message = host.waitNotification("quillet/notify", 30s);
            if (!message)
                break;
            told.push_back(
                {message->get("params").get("title").asString(), message->get("params").get("text").asString()});
        }
        return told;
    }

    TempFolder files;
};

} // namespace

// Each unreadable project opens the plain picture with one notice and a log
// line naming the file, for the host's edit session and for a history entry;
// a readable one opens its own picture without a word.
TEST_F(LentProjectRun, AnUnreadableProjectOpensThePlainPictureWithOneNotice)
{
    const QSize plain(320, 200), packaged(640, 400);
    const std::string png = writePicture(files / "shot.png", plain);
    const std::string package = writePackage(files / "good.qxedit", packaged, {});
    const std::string fifo = files / "project.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = files / "link.qxedit";
    std::filesystem::create_symlink(package, link);
    const std::string folder = files / "folder.qxedit";
    std::filesystem::create_directory(folder);
    const std::string huge = files / "huge.qxedit";
    writeFile(huge, readFile(package));
    std::filesystem::resize_file(huge, (256u << 20) + 1); // sparse: a package's bytes, then zeros
    const std::string missing = files / "missing.qxedit";

    const struct {
        std::string project;
        bool readable;
    } cases[] = {{fifo, false}, {link, false}, {folder, false}, {missing, false}, {huge, false}, {package, true}};

    auto host = startEditing();
    XKeys user;
    std::size_t sessions = 0, answered = 0, unreadable = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        const std::string logged = "Screen capture: the lent project " + c.project + " cannot be read";
        const std::size_t before = host->process().log().size();

        ASSERT_TRUE(host->request(
            "picture", {{"action", "editFor"}, {"session", "s1"}, {"file", png}, {"project", c.project}}));
        ASSERT_TRUE(settled(*host, ++sessions)) << host->process().fullLog();
        user.type({returnKey});
        const auto done = host->waitToolCalls("picture_edit_done", ++answered, 30s);
        ASSERT_EQ(done.size(), answered);
        EXPECT_EQ(readRawPicture(done.back().get("file").asString()).size(), c.readable ? packaged : plain);
        ASSERT_TRUE(closed(*host, sessions));

        ASSERT_TRUE(
            host->request("picture", {{"action", "edit"}, {"clipId", 7}, {"file", png}, {"project", c.project}}));
        ASSERT_TRUE(settled(*host, ++sessions)) << host->process().fullLog();
        user.type({escapeKey});
        ASSERT_TRUE(closed(*host, sessions));

        EXPECT_EQ(count(host->process().log().substr(before), logged), c.readable ? 0u : 2u);
        unreadable += c.readable ? 0 : 2;
    }
    EXPECT_EQ(readFile(package).empty(), false) << "a project outside the data folder is kept";

    // A picture that is not there ends the notices: each earlier one came before it.
    ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", missing + ".png"}}));
    const std::vector<Notice> told = noticesUntil(*host, "读不出这张图片。");
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), (Notice{"没能编辑这张图片", "读不出这张图片。"}));
    const Notice projectNotice{"没能打开标注", "读不出标注文件，打开的是原图。"};
    EXPECT_EQ(std::size_t(std::count(told.begin(), told.end(), projectNotice)), unreadable);
    EXPECT_EQ(told.size(), unreadable + 1);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// The notice speaks the language the host started the plug-in in.
TEST_F(LentProjectRun, TheNoticeIsInThePersonsLanguage)
{
    const std::string png = writePicture(files / "shot.png", QSize(320, 200));
    const struct {
        std::string locale;
        Notice notice;
    } languages[] = {
        {"en",
            {"Could not open the annotations", "The annotation file cannot be read; the picture is open without it."}},
        {"ru", {"Не удалось открыть пометки", "Файл пометок не читается; картинка открыта без него."}},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.locale);
        locale = l.locale;
        auto host = startEditing();
        ASSERT_TRUE(host->request("picture",
            {{"action", "editFor"}, {"session", "s1"}, {"file", png}, {"project", files / "missing.qxedit"}}));
        const auto message = host->waitNotification("quillet/notify", 30s);
        ASSERT_TRUE(message) << host->process().fullLog();
        EXPECT_EQ(
            (Notice{message->get("params").get("title").asString(), message->get("params").get("text").asString()}),
            l.notice);
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}
