// The text recognition check (--preview-ocr), started the way the host starts
// the capture launcher, in each of its areas, on the desktop the run names.
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/fit_desktop.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace qx::testhost;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each case is a launcher process of its own. It must exit with 0, log its expected fragments in
// order and no warnings, and leave pictures that load.
TEST(OcrPreview, EveryAreaPassesWithItsLinesAndPictures)
{
    const qx::testsupport::FitDesktop desktop;
    ASSERT_TRUE(desktop.up()) << desktop.failure();
    HostFolder host;
    TempFolder out;
    const std::string component
        = std::getenv("QX_TEST_OCR_FIXTURE") + std::string("/components/ppocr-v6-ort1.30.0-x64");
    // The lines are fragments of the log, not whole lines: "lines: button hidden, text " leaves
    // the rest of its line open, while a closing \n pins the end. A case with no lines is still
    // held to its exit code, warning count and pictures.
    const struct {
        std::vector<std::string> flags;
        std::vector<std::string> lines; // in this order in the log
        std::vector<const char*> pictures;
    } cases[] = {
        {{}, {}, {"ocr-missing.png"}},
        {{"--table", "--ocr-dir", component}, {"table: button shown, copied right\n", "lines: button hidden, text "},
            {"ocr-table.png", "ocr-lines.png"}},
        {{"--picture", "--ocr-dir", component},
            {"read: 截图里的文字可以直接选中 / Select words on the picture / 左边选中哪里右边就是哪里\n",
                "PASS: the three lines are read, with their places\n"},
            {"ocr-picture-selected.png", "ocr-picture-dragged.png", "ocr-picture-merged.png", "ocr-picture-away.png",
                "ocr-picture-fitted.png", "ocr-picture-own-size.png"}},
        {{"--picture", "--english", "--ocr-dir", component},
            {"read: 截图里的文字可以直接选中 / Select words on the picture / 左边选中哪里右边就是哪里\n",
                "PASS: the three lines are read, with their places\n"},
            {"ocr-picture-selected.png", "ocr-picture-away.png", "ocr-picture-fitted.png"}},
        {{"--merge-default"}, {"merge by default: arrived ok, restored ok, one line ok, off ok\n"},
            {"ocr-merge-default.png"}},
        {{"--selection-copy"},
            {"PASS: nothing selected: no button\n", "PASS: the selection just made: not yet\n",
                "PASS: selected forwards: under the cursor's line", "PASS: a click copies what is selected",
                "PASS: selected backwards: over the cursor's line, 复制 again\n",
                "PASS: backwards in the first line: no room over it, under\n",
                "PASS: the selection gone: the button too\n"},
            {"ocr-selection-copy.png", "ocr-selection-copy-done.png"}},
        {{"--translation"},
            {"translation service: ", "button 1 '设置翻译服务…'", "translation plugin: ", "button 1 '安装翻译插件…'",
                "translation part closed by its button: ok", "Ctrl+C: ok", "setup asked 1\n"},
            {"ocr-translation-working.png", "ocr-translation-done.png", "ocr-translation-closed.png"}},
        {{"--selection-copy", "--english"},
            {"PASS: selected forwards: under the cursor's line", "PASS: a click copies what is selected",
                "PASS: selected backwards: over the cursor's line, 复制 again\n",
                "PASS: backwards in the first line: no room over it, under\n"},
            {"ocr-selection-copy.png"}},
        {{"--translation", "--english"},
            {"translation service: ", "button 1 'Set up a translation service…'",
                "translation part closed by its button: ok", "Ctrl+C: ok", "setup asked 1\n"},
            {"ocr-translation-done.png", "ocr-translation-closed.png"}},
        {{"--bubble"}, {"bubble checks: ", "-> ok\n", "bubble pinned check: ok\n"},
            {"ocr-bubble-reading.png", "ocr-bubble-copied.png", "ocr-bubble-pinned.png", "ocr-bubble-none.png"}},
        {{"--key-again"}, {"key again: ", " -> ok\n"}, {"key-again.png"}},
    };
    // An empty path means that no pictures are kept for viewing.
    const fs::path review = desktop.reviewFolder();
    if (!review.empty())
        fs::create_directories(review);
    for (const auto& c : cases) {
        // The case's index names its folder, run0 for the first; this needs c to be a reference
        // into the array. Several cases write the same picture names, so a shared folder would let
        // one case pass on another's files.
        const std::string folder = out / ("run" + std::to_string(&c - cases));
        const bool english = std::find(c.flags.begin(), c.flags.end(), "--english") != c.flags.end();
        // The first flag alone does not tell the languages apart: --translation heads two cases,
        // and the second is traced as "--translation in English".
        SCOPED_TRACE((c.flags.empty() ? "missing package" : c.flags.front()) + (english ? " in English" : ""));
        std::vector<std::string> arguments = {"--preview-ocr", folder};
        arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
        auto options = StandInHost::launcher("QuilletCapture", host.path(), arguments);
        // The desktop's environment has to be in the options before they are moved into the
        // process.
        desktop.addTo(options.environment);
        PluginProcess process(std::move(options));
        process.closeInput();
        // No exit code within the limit counts as -1 and so fails. The checks below still run and
        // show how far the log got.
        EXPECT_EQ(process.waitExit(300s).value_or(-1), 0) << process.fullLog();
        const std::string log = readFile(folder + "/preview.log");
        // Stays at the start of the last match, so the next fragment is looked for from there on
        // and may not begin earlier. A fragment listed twice in a row would be met by a single
        // occurrence.
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            at = log.find(line, at);
            // Ends the whole test, later cases included, as npos is no position to search on from.
            ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        }
        // The newline in front makes 0 the whole number: without it "10 warning(s)" would match
        // too.
        EXPECT_NE(log.find("\n0 warning(s)"), std::string::npos) << log;
        for (const char* picture : c.pictures) {
            // A QImage is null when the file is missing or cannot be decoded, so this covers both.
            EXPECT_FALSE(QImage(QString::fromStdString(folder + "/" + picture)).isNull()) << picture;
            // copy_file throws when its source is missing, so a picture already reported above is
            // skipped here. The prefix keeps the languages apart in the one folder, as in
            // ocr-translation-done.png and en-ocr-translation-done.png, and pictures of an earlier
            // run are replaced.
            if (!review.empty() && fs::exists(folder + "/" + picture))
                fs::copy_file(folder + "/" + picture, review / ((english ? "en-" : "") + std::string(picture)),
                    fs::copy_options::overwrite_existing);
        }
    }
}
