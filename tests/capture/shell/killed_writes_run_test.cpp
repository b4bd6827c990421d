// The plug-in killed (SIGKILL) at each step of what it writes, with the real
// launcher and library under the stand-in host: a screen copied from the
// tray, whose picture goes to the host's "out" folder and whose screens go
// to the capture history, and a picture hung on the clothesline. The next
// start leaves no picture cut short under its name, no unfinished history
// shot, no half-written file and no hung picture its index does not name;
// the folders are the user's alone.
#include "controller_run.h"
#include "test_pictures.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <set>

using namespace qx::testhost;
namespace fs = std::filesystem;

namespace {

// When to kill: once `reached` holds (or the write is over), `delay` later.
struct KillPoint {
    std::string what;
    std::function<bool()> reached;
    std::chrono::milliseconds delay;
};

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

bool isTemporary(const std::string& name)
{
    return name.size() > 5 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

bool endsWith(const std::string& name, const std::string& end)
{
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

unsigned modeOf(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class KilledWritesRun : public ControllerRun {
protected:
    // Whether an entry `wanted` picks has appeared in the folder since the work began.
    bool appeared(const std::string& folder, const std::function<bool(const std::string&)>& wanted) const
    {
        for (const std::string& name : namesIn(folder))
            if (wanted(name) && !before_.count(folder + "/" + name))
                return true;
        return false;
    }

    // Starts the plug-in, sets the work going, kills it at the point and starts it again.
    std::unique_ptr<StandInHost> killAt(const KillPoint& point, const std::function<void(StandInHost&)>& work)
    {
        auto host = start(true);
        before_.clear();
        for (const std::string& folder : {data / "out", data / "capture-history", data / "line"})
            for (const std::string& name : namesIn(folder))
                before_.insert(folder + "/" + name);
        work(*host);
        const auto deadline = Clock::now() + 30s;
        while (!point.reached() && Clock::now() < deadline)
            std::this_thread::sleep_for(200us); // watches for the step
        std::this_thread::sleep_for(point.delay);
        host->process().kill(SIGKILL);
        EXPECT_EQ(host->process().waitExit(), 128 + SIGKILL) << point.what;
        host.reset();
        return start(true);
    }

    // The folder and everything in it are the user's alone.
    void expectOwnerOnly(const std::string& folder, const std::string& what)
    {
        if (!fs::exists(folder))
            return;
        EXPECT_EQ(modeOf(folder), 0700u) << folder << " " << what;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const unsigned mode = modeOf(entry.path().string());
            EXPECT_EQ(mode, entry.is_directory() ? 0700u : 0600u) << entry.path() << " " << what;
        }
    }

    static void shutDown(StandInHost& host)
    {
        EXPECT_TRUE(host.request("shutdown"));
        host.process().closeInput();
        EXPECT_EQ(host.process().waitExit(), 0);
    }

    std::set<std::string> before_; // the folders' entries when the work began
};

} // namespace

// A screen copied from the tray, killed before, while and after its picture
// and its history shot are written.
TEST_F(KilledWritesRun, AKilledCopyLeavesNoPictureCutShortAndNoUnfinishedShot)
{
    writeSettings("ScreenAction=copy\nLine=false\n");
    const std::string out = data / "out", history = data / "capture-history";
    const auto isPart = [](const std::string& name) { return endsWith(name, ".part"); };
    const auto outTemporary = [&] { return appeared(out, isTemporary); };
    const auto shotUnderWay = [&] { return appeared(history, isPart); };
    const auto screenUnderWay = [&] {
        return appeared(
            history, [&](const std::string& n) { return isPart(n) && !namesIn(history + "/" + n).empty(); });
    };
    const auto pictureNamed
        = [&] { return appeared(out, [](const std::string& n) { return endsWith(n, ".qimg") && n[0] != '.'; }); };
    const std::vector<KillPoint> points = {
        {"as the picture's file appears", outTemporary, 0ms},
        {"2 ms into the picture", outTemporary, 2ms},
        {"10 ms into the picture", outTemporary, 10ms},
        {"as the history shot begins", shotUnderWay, 0ms},
        {"5 ms into the history shot", shotUnderWay, 5ms},
        {"as the first screen is written", screenUnderWay, 0ms},
        {"20 ms into the first screen", screenUnderWay, 20ms},
        {"as the picture takes its name", pictureNamed, 0ms},
        {"40 ms after the picture took its name", pictureNamed, 40ms},
    };
    std::set<std::string> kept; // pictures whole before each kill stay
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.what);
        auto host = killAt(point, [](StandInHost& h) { h.notify("menu", {{"id", "captureScreen"}}); });
        const auto leftBehind = [&] {
            std::vector<std::string> left;
            for (const std::string& name : namesIn(out))
                if (isTemporary(name))
                    left.push_back(name);
            for (const std::string& name : namesIn(history))
                if (isPart(name))
                    left.push_back(name);
            return left;
        };
        EXPECT_TRUE(eventually([&] { return leftBehind().empty(); }))
            << "left behind: out " << ::testing::PrintToString(namesIn(out)) << ", history "
            << ::testing::PrintToString(namesIn(history));
        for (const std::string& name : namesIn(out)) {
            EXPECT_TRUE(!readRawPicture(out + "/" + name).isNull()) << name << " is cut short";
            kept.insert(name);
        }
        for (const std::string& name : namesIn(history))
            EXPECT_FALSE(namesIn(history + "/" + name).empty()) << name;
        expectOwnerOnly(out, point.what);
        expectOwnerOnly(history, point.what);
        shutDown(*host);
    }
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(out + "/" + name)) << name << " went";
}

// A picture hung on the clothesline, killed before, while and after its
// files and the line's index are written: every hung picture left is one the
// index names, and the line shows what it names.
TEST_F(KilledWritesRun, AKilledHangLeavesNoPictureTheLinesIndexDoesNotName)
{
    writeSettings("Line=true\n");
    TempFolder files;
    const std::string picture = writeNoise(files / "wide.png", 1600, 1000);
    const std::string line = data / "line";
    const auto isHung = [](const std::string& n) {
        return n.rfind("Quillet_", 0) == 0 || n.rfind("thumb-", 0) == 0 || n.rfind("project-", 0) == 0;
    };
    const auto hungTemporary = [&] {
        return appeared(line, [](const std::string& n) { return isTemporary(n) && n.rfind(".Quillet_", 0) == 0; });
    };
    const auto hungNamed
        = [&] { return appeared(line, [](const std::string& n) { return n.rfind("Quillet_", 0) == 0; }); };
    const auto thumbNamed
        = [&] { return appeared(line, [](const std::string& n) { return n.rfind("thumb-", 0) == 0; }); };
    const std::vector<KillPoint> points = {
        {"as the picture's file appears", hungTemporary, 0ms},
        {"20 ms into the picture", hungTemporary, 20ms},
        {"as the picture takes its name", hungNamed, 0ms},
        {"5 ms after it took its name", hungNamed, 5ms},
        {"as the thumbnail takes its name", thumbNamed, 0ms},
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.what);
        auto host = killAt(point, [&](StandInHost& h) {
            h.send(
                {{"id", 900}, {"method", "picture"}, {"params", json::Object{{"action", "hang"}, {"file", picture}}}});
        });
        const auto named = [&] {
            std::set<std::string> names;
            const QJsonObject index
                = QJsonDocument::fromJson(QByteArray::fromStdString(readFile(line + "/index.json"))).object();
            for (const QJsonValue& item : index.value("items").toArray())
                for (const char* key : {"file", "thumb", "project"})
                    if (const QString name = item.toObject().value(key).toString(); !name.isEmpty())
                        names.insert(name.toStdString());
            return names;
        };
        const auto unnamed = [&] {
            std::vector<std::string> left;
            const std::set<std::string> listed = named();
            for (const std::string& name : namesIn(line))
                if (isTemporary(name) || (isHung(name) && !listed.count(name)))
                    left.push_back(name);
            return left;
        };
        EXPECT_TRUE(eventually([&] { return unnamed().empty(); })) << ::testing::PrintToString(unnamed());
        for (const std::string& name : named())
            EXPECT_TRUE(fs::is_regular_file(line + "/" + name)) << name << " is named but gone";
        expectOwnerOnly(line, point.what);
        shutDown(*host);
    }
}
