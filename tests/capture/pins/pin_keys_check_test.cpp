// The pin keys check of the preview run, started as the launcher starts it.

#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qx::testhost;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(PinKeysCheck, DrawsTheCardAtTheScaleAndFindsTheMenusTypeOnIt)
{
    HostFolder host;
    TempFolder out;
    // Made before the runs because copy_file below doesn't create a missing target folder.
    const fs::path review = fs::path(binDir()) / "../tests/review/pins";
    fs::create_directories(review);
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        // The end of the card's log line. The card's own size stands before it and is left open.
        // At 1.5 the words are still 16 px, as at 1, so the log gives type sizes before scaling.
        const char* line;
    } cases[] = {
        {"light", {}, " device px at 1, words 16 px, keycaps 14 px in 22 px"},
        {"dark-1.5", {"--dark", "--scale", "1.5"}, " device px at 1.5, words 16 px, keycaps 14 px in 22 px"},
        {"roomy", {"--size", "roomy"}, " device px at 1, words 18 px, keycaps 16 px in 24 px"},
        {"compact-english", {"--size", "compact", "--english"}, " device px at 1, words 14 px, keycaps 12 px in 20 px"},
    };
    for (const Case& c : cases) {
        const std::string folder = out / c.name;
        std::vector<std::string> arguments = {"--preview-capture-tools", folder, "--pin-keys"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        PluginProcess process(StandInHost::launcher("QuilletCapture", host.path(), arguments));
        process.closeInput();
        // A run that hasn't ended after 120 s has no exit code. It counts as -1 here, so the check
        // for 0 fails and prints the log.
        const int code = process.waitExit(120s).value_or(-1);
        // A run that stopped before writing its log gives an empty text, so the checks below fail
        // with the case's name instead of reading a file that isn't there.
        const std::string log = fs::exists(folder + "/preview.log") ? readFile(folder + "/preview.log") : std::string();
        EXPECT_EQ(code, 0) << c.name << "\n" << log;
        EXPECT_NE(log.find("pin keys: 11 rows, card "), std::string::npos) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_NE(log.find("pin keys: passed"), std::string::npos) << log;
        EXPECT_EQ(log.find("FAIL"), std::string::npos) << log;
        // Fatal, since copy_file throws when its source is missing.
        ASSERT_TRUE(fs::exists(folder + "/pin-keys.png")) << c.name;
        fs::copy_file(folder + "/pin-keys.png", review / (std::string("pin-keys-") + c.name + ".png"),
            fs::copy_options::overwrite_existing);
    }
}
