// Hanging pictures on the clothesline as the host asks for it: the real
// launcher and library under the stand-in host, on the test's own X server.
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

using namespace qx::testhost;

namespace {

// The condition is tested before the clock, so it runs at least once, and one that comes true
// during the last sleep still counts.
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

// A missing or half-written index gives an empty array, just like an index without items, so a
// caller polling for a picture simply tries again.
QJsonArray lineItems(const std::string& folder)
{
    QFile file(QString::fromStdString(folder + "/index.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray();
}

// Hosts are local to a test body and so are destroyed before the folders, which are fixture
// members. Hosts started one after another in a test share those folders, including data left by
// the earlier one.
class LinePluginRun : public ::testing::Test {
protected:
    std::unique_ptr<StandInHost> start(const std::string& settings)
    {
        // The temporary stream closes at the end of this statement, so the settings are written
        // out before the host is created. Opening it truncates, so a second start in one test
        // replaces the first one's settings.
        std::ofstream(data / "capture.ini") << "[Capture]\n" << settings;
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        auto host = std::make_unique<StandInHost>(std::move(options));
        // Set before initialize so that the answer is already there if the plugin asks while
        // starting.
        host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
        EXPECT_TRUE(host->initialize({{"dataDir", data.path()}, {"locale", "zh"}}));
        return host;
    }

    std::string picture(const std::string& name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(30, 140, 200));
        const std::string path = files / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }

    // A missing answer becomes a text that matches no expected JSON, so the comparison fails
    // readably and nothing empty is dereferenced.
    static std::string hangAnswer(StandInHost& host, const std::string& file)
    {
        const auto answer = host.request("picture", {{"action", "hang"}, {"file", file}});
        return answer ? json::dump(answer->get("result")) : "(nothing)";
    }

    static std::string notice(StandInHost& host)
    {
        const auto message = host.waitNotification("quillet/notify");
        return message ? json::dump(message->get("params")) : "(nothing)";
    }

    HostFolder hostFolder;
    TempFolder home, data, files;
};

// Compared as whole dumped text, so key order and the editing and pinned flags must match too, not
// just hung.
constexpr const char* hungAnswer = R"({"editing":false,"hung":true,"pinned":false})";
constexpr const char* notHungAnswer = R"({"editing":false,"hung":false,"pinned":false})";

} // namespace

TEST_F(LinePluginRun, AHungFileIsWrittenWithItsThumbnailAndTheCountTrimsTheOldest)
{
    auto host = start("LineCount=6\nLinePeek=false\n");
    const std::string line = data / "line";
    // Widths 101 to 107 tell the pictures apart. Each turn waits until its width is last in the
    // index, since the hang answer alone does not show that the index was written; this also fixes
    // the hanging order.
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(hangAnswer(*host, picture("p" + std::to_string(n) + ".png", QSize(100 + n, 80))), hungAnswer);
        ASSERT_TRUE(eventually([&] {
            const QJsonArray items = lineItems(line);
            return !items.isEmpty() && items.last().toObject().value(QStringLiteral("w")).toInt() == 100 + n;
        })) << n;
    }
    const QJsonArray items = lineItems(line);
    ASSERT_EQ(items.size(), 6);
    // The oldest went with its files; the rest hang oldest first, each with its picture and thumbnail.
    QStringList files = QDir(QString::fromStdString(line)).entryList(QDir::Files);
    files.removeOne(QStringLiteral("index.json"));
    // Six pictures plus six thumbnails; files left behind by the trimmed 101-wide picture would
    // raise the count.
    EXPECT_EQ(files.size(), 12) << files.join(u' ').toStdString();
    for (int i = 0; i < 6; ++i) {
        const QJsonObject item = items[i].toObject();
        EXPECT_EQ(item.value(QStringLiteral("w")).toInt(), 102 + i);
        const QString file = QString::fromStdString(line) + u'/' + item.value(QStringLiteral("file")).toString();
        const QString thumb = QString::fromStdString(line) + u'/' + item.value(QStringLiteral("thumb")).toString();
        EXPECT_EQ(QImage(file).size(), QSize(102 + i, 80)) << file.toStdString();
        EXPECT_FALSE(QImage(thumb).isNull()) << thumb.toStdString();
    }
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(LinePluginRun, AnUnreadableFileAndASwitchedOffLineGetTheirNotices)
{
    struct Case {
        std::string settings;
        bool readable;
        std::string notice;
    };
    // The second case hangs a readable picture, so its refusal has to come from Line=false and not
    // from the file.
    const Case cases[] = {
        {"", false, R"({"text":"读不出这张图片。","title":"没能挂到晾衣绳","toast":true})"},
        {"Line=false\n", true,
            R"({"text":"截图晾衣绳已关闭，请在“截图设置 › 截图 › 截图晾衣绳”里打开。","title":"没能挂到晾衣绳","toast":true})"},
    };
    for (const Case& c : cases) {
        auto host = start(c.settings);
        std::string file = files / "broken.png";
        if (c.readable)
            file = picture("fine.png", QSize(40, 30));
        else
            std::ofstream(file) << "not a picture";
        EXPECT_EQ(hangAnswer(*host, file), notHungAnswer) << c.settings;
        EXPECT_EQ(notice(*host), c.notice) << c.settings;
        // A refusal must leave no entry; this holds whether or not an index was written, as a
        // missing one also reads as empty.
        EXPECT_TRUE(lineItems(data / "line").isEmpty()) << c.settings;
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}
