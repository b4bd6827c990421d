// The presenter check, started the way the host starts the capture launcher.
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <chrono>

using namespace qx::testhost;
using namespace std::chrono_literals;

// Starts the launcher once for each case and judges it twice over: by the order of the lines in
// its log, then by pixels of the picture it saved.
TEST(PresenterPreview, DrawsThePlanOnTheWhiteBoardAndReadsTheBoardColours)
{
    HostFolder host;
    TempFolder out;
    struct Case {
        std::vector<std::string> extra;
        const char* picture; // the saved picture's size in pixels
    } cases[] = {
        {{}, "1000x625"},
        {{"--laser"}, "1000x625"},
        {{"--scale", "2"}, "2000x1250"},
    };
    for (const Case& c : cases) {
        // The pointer difference is the case's index, so the runs write to run0, run1 and run2 and
        // none reads another's log or picture.
        const std::string folder = out / ("run" + std::to_string(&c - cases));
        std::vector<std::string> arguments = {"--preview-presenter", folder};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        PluginProcess process(StandInHost::launcher("QuilletCapture", host.path(), arguments));
        process.closeInput();
        EXPECT_EQ(process.waitExit(120s).value_or(-1), 0) << process.fullLog();
        const std::string log = readFile(folder + "/preview.log");
        // The search resumes at the start of the last match, not past it, so the lines must come
        // in this order while two neighbours can share the newline between them.
        std::size_t at = 0;
        const std::vector<std::string> lines = {"\nPASS: the white board is open\n",
            "\nPASS: the ink is on the board, not the desktop: ", "\nPASS: both windows drawn\n", "\ntoolbar ",
            "\nsaved " + folder + "/presenter-board.png " + c.picture + "\n",
            "\nPASS: the toolbar stands at the top middle of the board: ",
            "\nPASS: the black board from the desktop is black: #ff1e2124\n",
            "\nPASS: the white board after the black one is white: #ffffffff\n",
            "\nPASS: the black board after the white one is black: #ff1e2124\n", "\npresenter checks: passed\n",
            "\n0 warning(s)"};
        for (const std::string& line : lines) {
            at = log.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        }
        const QImage picture(QString::fromStdString(folder + "/presenter-board.png"));
        EXPECT_EQ(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()).toStdString(), c.picture);
        // The board under the toolbar's line is white; with the laser its red trail crosses (680, 520).
        const double ratio = picture.width() / 1000.0;
        const QRgb trail = picture.pixel(int(680 * ratio), int(520 * ratio));
        // The toolbar stands in the middle of the picture's width, at every scale.
        const int row = int((12 + 22) * ratio);
        int left = 0, right = picture.width() - 1;
        while (left < right && picture.pixel(left, row) == qRgb(255, 255, 255))
            ++left;
        while (right > left && picture.pixel(right, row) == qRgb(255, 255, 255))
            --right;
        EXPECT_GT(right - left, int(300 * ratio));
        EXPECT_NEAR(left, picture.width() - 1 - right, 2 * ratio) << left << " to " << right;
        // Red has to outweigh green: plain white gives 255 against 200 + 63 = 263 and fails, while
        // a pure red gives 255 against 200 and passes.
        if (c.extra == std::vector<std::string>{"--laser"})
            EXPECT_GT(qRed(trail), 200 + qGreen(trail) / 4) << "the laser trail is in the picture";
        else
            EXPECT_EQ(trail, qRgb(255, 255, 255));
    }
}
