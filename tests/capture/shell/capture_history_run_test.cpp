// A capture history that cannot be kept, as a person meets it: the shots are
// copied all the same, the person is told once, in their language, that the
// earlier screens are not kept, and "," in the overlay says so rather than
// that none were taken, also after a restart.
#include "tests/capture/shell/person_run.h"
#include "tests/capture/shell/x_keys.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace qx::testhost;
using qx::testsupport::ProbeWindow;

namespace {

constexpr xcb_keysym_t returnKey = 0xff0d, commaKey = 0x2c;

class CaptureHistoryRun : public PersonRun {
protected:
    // A capture of an area copied with Enter, once the copy has reached the host.
    bool copyArea(StandInHost& host, std::size_t copies)
    {
        if (!captureArea(host, {600, 300}, {1200, 700}))
            return false;
        XKeys().type({returnKey});
        return host.waitToolCalls("clipboard_add_image", copies, patience).size() == copies && captureClosed(host);
    }

    // What the overlay's notice says after "," in a new capture.
    std::optional<ProbeWindow> stepBack(StandInHost& host, const QString& words)
    {
        if (!captureArea(host, {600, 300}, {1200, 700}))
            return std::nullopt;
        XKeys().type({commaKey});
        return probe.waitWindow("CaptureOverlay", patience, [&](const ProbeWindow& w) { return w.findText(words); });
    }
};

} // namespace

TEST_F(CaptureHistoryRun, AHistoryThatCannotBeKeptIsToldOnceAndCommaSaysSo)
{
    const struct {
        const char* what;
        const char* locale;
        std::function<void(const std::string&)> make;
        std::string told; // %1 the folder
        QString overlay;
    } cases[] = {
        {"a FIFO", "zh", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
            "无法保存到 %1（目录不存在）。截图时按 , 翻看不到之前的画面。", "之前的画面没能保存，无法翻看"},
        {"a file", "en", [](const std::string& path) { writeFile(path, "not a folder"); },
            "Could not save to %1 (the folder does not exist). During a capture, the , key cannot show earlier "
            "screens.",
            "Earlier screens could not be kept, so there are none to step back to"},
        {"a link to a file", "ru",
            [this](const std::string& path) {
                writeFile(data / "elsewhere.txt", "the user's");
                std::filesystem::create_symlink(data / "elsewhere.txt", path);
            },
            "Не удалось сохранить в %1 (папка не существует). Во время снимка клавиша , не покажет прежние кадры.",
            "Прежние кадры не удалось сохранить, листать нечего"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = data / "capture-history";
        std::filesystem::remove_all(folder);
        c.make(folder);
        std::string told = c.told;
        told.replace(told.find("%1"), 2, folder);

        auto host = startWith(c.locale, "[Capture]\nLine=false\n");
        ASSERT_TRUE(copyArea(*host, 1)) << host->process().log();
        EXPECT_EQ(notice(*host, patience).second, told);
        ASSERT_TRUE(copyArea(*host, 2));
        EXPECT_TRUE(notice(*host, std::chrono::seconds(3)).second.empty()) << "told twice";
        const auto stepped = stepBack(*host, c.overlay);
        EXPECT_TRUE(stepped) << "\"," << c.overlay.toStdString() << "\" not shown";
        if (stepped)
            keepScreen(std::string("comma-") + c.locale);
        ASSERT_TRUE(cancelCapture(*host));
        shutDown(*host);

        // After a restart, before anything was taken in this run.
        host = startWith(c.locale);
        EXPECT_TRUE(stepBack(*host, c.overlay));
        ASSERT_TRUE(cancelCapture(*host));
        shutDown(*host);
        EXPECT_EQ(
            readFile(data / "elsewhere.txt"), std::filesystem::exists(data / "elsewhere.txt") ? "the user's" : "");
    }
}
