// The edit window checks of the preview run, started through the launcher
// as the host starts it; their pictures, light and dark, are kept for review.
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <cstdlib>

using namespace qx::testhost;

namespace {

// Starts the plug-in in its preview mode and judges the run by what it leaves behind. Each test
// gives every variant a folder of its own, so that one run's log and pictures do not overwrite
// another's. The run gets that folder as an argument, and once the process has ended its log is
// read back from there. The tests then check the exit code, look for the expected lines in the log
// and load the pictures from the same folder.
struct PreviewResult {
    int code = -1;
    std::string log;
};

class EditorPreviewRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The title bar shows the host's icon.
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(QColor(60, 130, 230));
        ASSERT_TRUE(icon.save(QString::fromStdString(hostFolder / "Quillet.png")));
        // Unset and empty count alike: the pictures then go to the fixture's own folder.
        const char* review = std::getenv("QUILLET_REVIEW_DIR");
        reviewDir = review && *review ? review : out.path();
    }

    PreviewResult run(const std::string& folder, std::vector<std::string> extra)
    {
        std::vector<std::string> arguments = {"--preview-capture-tools", folder, "--edit-window"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        PluginProcess process(StandInHost::launcher("QuilletCapture", hostFolder.path(), arguments));
        process.closeInput();
        PreviewResult result;
        // A process that has not ended within 120 seconds yields -1, so the callers' check for 0
        // fails and prints the log.
        result.code = process.waitExit(120s).value_or(-1);
        result.log = readFile(folder + "/preview.log");
        return result;
    }

    // A plain substring search. Callers put a newline on both sides to match a whole line: without
    // the leading one, "0 warning(s)" would also be found in "10 warning(s)".
    static bool has(const PreviewResult& result, const std::string& line)
    {
        return result.log.find(line) != std::string::npos;
    }

    HostFolder hostFolder;
    TempFolder out;
    std::string reviewDir;
};

TEST_F(EditorPreviewRun, TheEditWindowShowsThePictureAndDrawsAHollowArrowLightAndDark)
{
    // Indexed by the loop's bool: 0 is the light run, 1 the dark one.
    int lightness[2] = {0, 0};
    for (const bool dark : {false, true}) {
        const std::string folder = reviewDir + (dark ? "/dark" : "/light");
        std::vector<std::string> extra{"--hollow-arrow"};
        if (dark)
            extra.push_back("--dark");
        const PreviewResult result = run(folder, extra);
        EXPECT_EQ(result.code, 0) << result.log;
        EXPECT_TRUE(has(result, "\nedit window hollow arrow: passed\n")) << result.log;
        EXPECT_TRUE(has(result, "\nedit window: passed\n")) << result.log;
        EXPECT_TRUE(has(result, "\n0 warning(s)\n")) << result.log;
        const QImage shot(QString::fromStdString(folder + "/edit-window.png"));
        ASSERT_FALSE(shot.isNull()) << folder;
        // The title bar is the window's own colour; the fixture's caption area is light in both.
        lightness[dark] = QColor(shot.pixel(shot.width() / 2, 8)).lightness();
    }
    // Lightness runs from 0 to 255, and a middling bar of 128 fails both checks.
    EXPECT_GT(lightness[0], 160);
    EXPECT_LT(lightness[1], 96);
}

TEST_F(EditorPreviewRun, ThePinModeWindowLiesOverEachPinWithItsBandOnTheRightSide)
{
    struct Look {
        const char* folder;
        std::vector<std::string> extra;
    } looks[] = {
        {"/pin-light", {"--pin"}}, {"/pin-dark", {"--pin", "--dark"}},
        {"/pin-150", {"--pin", "--scale", "1.5"}}, // device pixels, a tolerance of 2
    };
    for (const Look& look : looks) {
        const std::string folder = reviewDir + look.folder;
        const PreviewResult result = run(folder, look.extra);
        EXPECT_EQ(result.code, 0) << result.log;
        EXPECT_TRUE(has(result, "\nedit pin: passed\n")) << result.log;
        EXPECT_TRUE(has(result, "\n0 warning(s)\n")) << result.log;
        EXPECT_FALSE(has(result, "not as expected")) << result.log;
        EXPECT_FALSE(has(result, "NOT in its pin form")) << result.log;
        for (const std::string& name :
            std::vector<std::string>{"edit-pin", "edit-pin-below", "edit-pin-narrow", "edit-pin-edge"}) {
            // The ": window " after the name keeps "edit-pin" from matching the line of
            // "edit-pin-below".
            const auto at = result.log.find("\nedit pin " + name + ": window ");
            ASSERT_NE(at, std::string::npos) << name << "\n" << result.log;
            // The match begins at the newline before the line: with that at 10 and the next at 50,
            // this takes the 39 characters from 11 to 49.
            const std::string line = result.log.substr(at + 1, result.log.find('\n', at + 1) - at - 1);
            const std::string band = name == "edit-pin-below" ? "band below" : "band above";
            // The searched prefix alone is longer than the band text, so the subtraction cannot
            // wrap below zero.
            EXPECT_EQ(line.substr(line.size() - band.size()), band) << line;
            EXPECT_FALSE(QImage(QString::fromStdString(folder + "/" + name + ".png")).isNull()) << name;
        }
    }
}

} // namespace
