// Pins kept across restarts as a person meets them: "重启后恢复贴图" switched
// off and on in the settings window, a pin dragged, a restart; and a keep
// index that cannot be read, which must cost no kept picture and is told
// once, in the person's language.
#include "tests/capture/shell/person_run.h"
#include "tests/capture/shell/plugin_windows.h"
#include "tests/capture/shell/x_pointer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QColor>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace qx::testhost;
using qx::testsupport::ProbeWindow;
namespace fs = std::filesystem;

namespace {

constexpr int pinsTab = 4;
constexpr const char* pinClass = "Quillet.Pin";

std::string writePicture(const std::string& path, QColor colour)
{
    QImage picture(180, 100, QImage::Format_RGB32);
    picture.fill(colour);
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    return path;
}

class PinKeepRun : public PersonRun {
protected:
    std::vector<PluginWindow> pinsOf(StandInHost& host) { return pluginWindows(host.process().pid(), pinClass); }

    bool pinCountIs(StandInHost& host, std::size_t count)
    {
        return waitFor([&] { return pinsOf(host).size() == count; });
    }

    // The kept records of the index.
    QJsonArray keptItems() const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(readFile(data / "pins/index.json")))
            .object()
            .value("items")
            .toArray();
    }

    // Pins the picture with the pointer at `at`, as the host asks for it.
    void pinAt(StandInHost& host, const std::string& file, QPoint at)
    {
        movePointer(at.x(), at.y());
        ASSERT_TRUE(host.request("picture", {{"action", "pin"}, {"file", file}}));
    }

    // The pictures the folder holds, by name.
    static std::map<std::string, std::string> pictures(const std::string& folder)
    {
        std::map<std::string, std::string> found;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".png")
                    found[entry.path().filename().string()] = readFile(entry.path().string());
        return found;
    }

    TempFolder files;
};

} // namespace

// Off and on again in one run, then a pin moved and a restart: both pins come
// back where they were left and the index names both.
TEST_F(PinKeepRun, KeepingSwitchedOffAndOnKeepsBothPinsThroughAMoveAndARestart)
{
    auto host = startWith("zh", "[Capture]\nLine=false\n");
    pinAt(*host, writePicture(files / "red.png", QColor(200, 40, 40)), {500, 400});
    pinAt(*host, writePicture(files / "green.png", QColor(40, 160, 60)), {1200, 600});
    ASSERT_TRUE(pinCountIs(*host, 2));
    ASSERT_TRUE(waitFor([&] { return keptItems().size() == 2; })) << readFile(data / "pins/index.json");

    const auto page = settingsTab(*host, pinsTab, [](const ProbeWindow& w) { return w.find("capturePinKeepSwitch"); });
    ASSERT_TRUE(page) << host->process().fullLog();
    for (const char* kept : {"PinKeep=false", "PinKeep=true"}) {
        const auto shown = scrolledTo("capturePinKeepSwitch");
        ASSERT_TRUE(shown);
        click(*shown, *shown->find("capturePinKeepSwitch"));
        ASSERT_TRUE(waitFor([&] { return readFile(data / "capture.ini").find(kept) != std::string::npos; }))
            << kept << "\n"
            << readFile(data / "capture.ini");
        if (kept == std::string("PinKeep=false")) {
            EXPECT_TRUE(waitFor([&] { return keptItems().isEmpty() && pictures(data / "pins").empty(); }));
        }
    }

    // The red pin dragged 120 pixels right and 80 down.
    const auto red = pinsOf(*host);
    ASSERT_EQ(red.size(), 2u);
    const PluginWindow moved = red[0].x < red[1].x ? red[0] : red[1];
    const QPoint grip(moved.x + moved.width / 2, moved.y + moved.height / 2);
    drag(grip, grip + QPoint(120, 80));
    ASSERT_TRUE(waitFor([&] {
        const auto now = pinsOf(*host);
        return std::any_of(now.begin(), now.end(), [&](const PluginWindow& w) { return w.x == moved.x + 120; });
    })) << "the pin did not follow the drag";
    ASSERT_TRUE(waitFor([&] {
        const QJsonArray items = keptItems();
        return items.size() == 2 && std::any_of(items.begin(), items.end(), [&](const QJsonValue& item) {
            return std::abs(item.toObject().value("x").toInt() - (moved.x + 120)) < 40;
        });
    })) << readFile(data / "pins/index.json");
    std::vector<PluginWindow> before = pinsOf(*host);
    shutDown(*host);

    const QJsonArray items = keptItems();
    ASSERT_EQ(items.size(), 2);
    for (const QJsonValue& item : items) {
        const std::string picture = item.toObject().value("picture").toString().toStdString();
        EXPECT_TRUE(fs::is_regular_file(data / ("pins/" + picture))) << picture;
    }
    // The kept pictures are the user's alone.
    struct stat st { };
    ASSERT_EQ(::lstat((data / "pins").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    for (const auto& entry : fs::directory_iterator(data / "pins")) {
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << entry.path();
    }

    host = startWith("zh");
    ASSERT_TRUE(pinCountIs(*host, 2)) << host->process().log();
    std::vector<PluginWindow> after = pinsOf(*host);
    const auto place = [](const PluginWindow& w) { return std::make_tuple(w.x, w.y, w.width, w.height); };
    std::sort(before.begin(), before.end(), [&](auto& a, auto& b) { return place(a) < place(b); });
    std::sort(after.begin(), after.end(), [&](auto& a, auto& b) { return place(a) < place(b); });
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(place(after[i]), place(before[i])) << i;
    shutDown(*host);
}

// An index left empty, made a FIFO, a link or damaged: the next start deletes
// no kept picture, sets them aside with the index in pins/unreadable-<time>,
// tells the person once in their language, and keeping works again.
TEST_F(PinKeepRun, AnIndexThatCannotBeReadCostsNoPictureAndIsToldOnce)
{
    const std::string ownIndex = files / "own-index.json";
    writeFile(ownIndex, R"({"items":[]})");
    const struct {
        const char* what;
        const char* locale;
        std::function<void(const std::string&)> make;
        const char* title;
        const char* text; // before the folder
    } cases[] = {
        {"empty", "zh", [](const std::string& path) { writeFile(path, ""); }, "保留的贴图没能恢复",
            "记录保留贴图的文件读不出来。贴图的图片没有删除，已原样移到 "},
        {"a FIFO", "en", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
            "The kept pins could not be restored",
            "The file that lists the kept pins cannot be read. Their pictures were not deleted: they were moved as "
            "they are to "},
        {"a link", "ru", [&](const std::string& path) { fs::create_symlink(ownIndex, path); },
            "Не удалось восстановить сохранённые закреплённые снимки",
            "Не удаётся прочитать файл со списком сохранённых закреплённых снимков. Их изображения не удалены: они "
            "перемещены без изменений в "},
        {"damaged", "zh", [](const std::string& path) { writeFile(path, R"({"version":1,"items":[{"id":1,"pic)"); },
            "保留的贴图没能恢复", "记录保留贴图的文件读不出来。贴图的图片没有删除，已原样移到 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data / "pins");
        auto host = startWith(c.locale, "[Capture]\nLine=false\n");
        pinAt(*host, writePicture(files / "kept.png", QColor(30, 90, 200)), {700, 500});
        ASSERT_TRUE(waitFor([&] { return keptItems().size() == 1; }));
        shutDown(*host);
        const auto kept = pictures(data / "pins");
        ASSERT_EQ(kept.size(), 1u);
        fs::remove(data / "pins/index.json");
        c.make(data / "pins/index.json");

        host = startWith(c.locale);
        const auto told = notice(*host, patience);
        EXPECT_EQ(told.first, c.title) << told.second;
        EXPECT_EQ(told.second.rfind(c.text, 0), 0u) << told.second;
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(data / "pins"))
            if (entry.is_directory() && entry.path().filename().string().rfind("unreadable-", 0) == 0)
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(told.second.find(aside[0].string()), std::string::npos) << told.second;
        EXPECT_EQ(pictures(aside[0].string()), kept);
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside[0] / "index.json")));
        EXPECT_EQ(readFile(ownIndex), R"({"items":[]})");
        EXPECT_TRUE(pinsOf(*host).empty());

        // Keeping goes on with a fresh index; nothing more is told.
        pinAt(*host, writePicture(files / "next.png", QColor(200, 160, 30)), {900, 300});
        ASSERT_TRUE(waitFor([&] { return keptItems().size() == 1; }));
        EXPECT_TRUE(notice(*host, std::chrono::seconds(2)).first.empty());
        shutDown(*host);
        host = startWith(c.locale);
        EXPECT_TRUE(pinCountIs(*host, 1));
        EXPECT_TRUE(notice(*host, std::chrono::seconds(2)).first.empty());
        shutDown(*host);
    }
}
