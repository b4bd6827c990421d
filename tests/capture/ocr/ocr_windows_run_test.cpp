// The recognition windows at their edges, as a person meets them through the
// real plug-in: text from outside (a code, words read off the screen, the
// host's note) shown as text with nothing fetched, recognition installed
// while the window waits for it, the windows on their monitor, the quick-read
// card put away by a press outside, and a failed formula save told inside its
// panel.
#include "tests/capture/ocr/ocr_run.h"
#include "tests/support/small_disk.h"

#include <QtCore/QRegularExpression>

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace qx::testhost;
using qx::capture::test::eventually;
using qx::capture::test::formulaComponents;
using qx::capture::test::OcrRun;
using qx::capture::test::patience;
using qx::capture::test::ProgramFolder;
using qx::capture::test::qrCode;
using qx::testsupport::fitProblems;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;
namespace fs = std::filesystem;

namespace {

// A web server on this machine that only counts who comes: no window of the
// plug-in may ever reach it, whatever a text it shows asks for.
class CountingServer {
public:
    CountingServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, 16) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no local server");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~CountingServer()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(listener_);
        ::close(stop_);
    }
    CountingServer(const CountingServer&) = delete;
    CountingServer& operator=(const CountingServer&) = delete;

    int port() const { return port_; }
    // Whether anyone came within `limit`: the time a window would take to
    // ask for what it shows.
    bool calledWithin(std::chrono::milliseconds limit) const
    {
        return eventually([this] { return calls_.load() > 0; }, limit);
    }

private:
    void serve()
    {
        pollfd waits[] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
        while (::poll(waits, 2, -1) >= 0 && !(waits[1].revents & POLLIN)) {
            if (waits[0].revents & POLLIN) {
                const int caller = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (caller >= 0) {
                    ++calls_;
                    ::close(caller);
                }
            }
        }
    }

    int listener_ = -1;
    int stop_ = ::eventfd(0, EFD_CLOEXEC);
    int port_ = 0;
    std::atomic<int> calls_ = 0;
    std::thread thread_;
};

// A text item shows its words when they take their width: laid out as
// markup, an image tag takes the room of a small picture at most.
bool showsItsWords(const ProbeItem& item)
{
    return item.contentWidth >= 4.0 * double(item.text.size());
}

std::string markupText(const ProbeItem* item)
{
    return item ? item->text.toStdString() + " (" + std::to_string(item->contentWidth) + " wide)" : "none";
}

// The text item of the window that shows exactly `text`, once it is drawn at full strength.
std::function<bool(const ProbeWindow&)> showing(const QString& text)
{
    return [text](const ProbeWindow& w) {
        const ProbeItem* item = w.findText(text);
        return item && item->opacity > 0.99;
    };
}

class OcrWindowsRun : public OcrRun {
protected:
    // Moves the pointer to a point of the plug-in's own coordinates.
    void pointAt(QPoint at) const
    {
        const double scale = scaleFactor.empty() ? 1 : std::stod(scaleFactor);
        movePointer(int(std::lround(at.x() * scale)), int(std::lround(at.y() * scale)));
    }

    // What the screen shows of the window, kept for review in the run's folder.
    static void keep(const qx::testsupport::FitDesktop& desktop, const ProbeWindow& window, const std::string& name)
    {
        const std::string folder = desktop.reviewFolder();
        if (folder.empty())
            return;
        fs::create_directories(folder);
        const QRectF g = QRectF(window.geometry);
        const double s = desktop.factor();
        const QRect shown(QPoint(int(std::lround(g.x() * s)), int(std::lround(g.y() * s))),
            QSize(int(std::lround(g.width() * s)), int(std::lround(g.height() * s))));
        qx::capture::test::grabScreen(shown).save(QString::fromStdString(folder + "/" + name + ".png"));
    }

    // The recognition window of a plug-in without recognition, once it offers the install.
    std::optional<ProbeWindow> waitingForInstall(StandInHost& host)
    {
        selectWindow(host, "ocr");
        return probe.waitSettled("OcrPanel", patience, [](const ProbeWindow& w) { return w.find("setupEnhancedOcr"); });
    }
};

// A code holding an image tag shows the tag in its tip, letter for letter,
// and the address in it is never asked for.
TEST_F(OcrWindowsRun, AnImageTagInACodeShowsAsItsTextAndIsNeverFetched)
{
    const CountingServer server;
    const QString markup = QStringLiteral("<img src=\"http://127.0.0.1:%1/p.png\">").arg(server.port());
    show(QRect(300, 200, 320, 320), {}, qrCode(markup.toStdString(), 260));
    auto host = start("");
    ASSERT_TRUE(selectWithToolbar(*host)) << host->process().fullLog();
    const auto marked
        = probe.waitWindow("CaptureOverlay", patience, [](const ProbeWindow& w) { return w.find("captureCodeMark"); });
    ASSERT_TRUE(marked) << host->process().fullLog();
    pointAt(marked->screenCenter("captureCodeMark"));
    const QString tip = QStringLiteral("二维码：") + markup;
    const auto tipped = probe.waitWindow("CaptureOverlay", patience, showing(tip));
    ASSERT_TRUE(tipped) << host->process().fullLog();
    EXPECT_TRUE(showsItsWords(*tipped->findText(tip))) << markupText(tipped->findText(tip));
    EXPECT_FALSE(server.calledWithin(2s)) << "the tip fetched the tag's picture";
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

// The resident bytes of the code of the libraries whose path holds `name`, in process `pid`.
std::size_t residentCode(pid_t pid, const std::string& name)
{
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::size_t bytes = 0;
    bool counted = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first, second;
        fields >> first >> second;
        if (first.find('-') != std::string::npos && second.size() == 4)
            counted = second[2] == 'x' && line.find(name) != std::string::npos;
        else if (counted && first == "Rss:")
            bytes += std::stoul(second) * 1024;
    }
    return bytes;
}

// The code of a resting selection is marked where it is, read by the worker
// that reads the selection's text: the plug-in runs no code reader for it.
TEST_F(OcrWindowsRun, ARestingSelectionsCodeIsReadByItsTextScansWorker)
{
    show(QRect(300, 200, 320, 320), {}, qrCode("https://example.com/resting", 260));
    auto host = start("");
    ASSERT_TRUE(selectWithToolbar(*host)) << host->process().fullLog();
    const auto marked
        = probe.waitWindow("CaptureOverlay", patience, [](const ProbeWindow& w) { return w.find("captureCodeMark"); });
    ASSERT_TRUE(marked) << host->process().fullLog();
    EXPECT_TRUE(QRect(320, 220, 280, 280).contains(marked->screenCenter("captureCodeMark")));
    ASSERT_TRUE(host->process().waitForLog("Screen capture: code scan read in", patience));
    const std::string log = host->process().log();
    EXPECT_NE(log.find(", 1 codes, in the text scan's worker process"), std::string::npos) << log;
    EXPECT_NE(log.find("Scan worker: codes of "), std::string::npos) << log;
    // A read in the plug-in leaves hundreds of kilobytes of the reader's code resident.
    EXPECT_LT(residentCode(host->process().pid(), "libZXing"), 64u * 1024);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

// Words read off the screen that hold an image tag, and a note of the host
// that holds one, show as their text in the card, the recognition window and
// its translation part; the addresses are never asked for.
TEST_F(OcrWindowsRun, ImageTagsInReadWordsAndInTheHostsNoteShowAsTextAndAreNeverFetched)
{
    const CountingServer server;
    show(QRect(150, 200, 1000, 110), {{QStringLiteral("<img src=http://127.0.0.1:%1/w.png>").arg(server.port())}});
    auto host = start("OcrBubble=true\nOcrBubbleSeconds=0\n");
    const std::string note = "<img src=\"http://127.0.0.1:" + std::to_string(server.port()) + "/n.png\">";
    host->answerTool("translate_text", ToolAnswer::ok(json::Object{{"state", "error"}, {"message", note}}));
    const auto bubble = readIntoBubble(*host);
    ASSERT_TRUE(bubble) << host->process().fullLog();
    const auto copy = host->waitToolCall("clipboard_copy", patience);
    ASSERT_TRUE(copy);
    const QString read = QString::fromStdString(copy->get("text").asString());
    // Read as a tag: laid out as markup, it would be a picture from the server.
    ASSERT_TRUE(QRegularExpression(QStringLiteral("<img src=\\S*127\\.0\\.0\\.1\\S*>")).match(read).hasMatch())
        << read.toStdString();

    const ProbeItem* body = bubble->find(QStringLiteral("ocrBubbleBody"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text, read);
    EXPECT_TRUE(showsItsWords(*body)) << markupText(body);

    const auto panel = editFrom(*bubble);
    ASSERT_TRUE(panel) << host->process().fullLog();
    const ProbeItem* words = panel->find(QStringLiteral("ocrWords"));
    ASSERT_TRUE(words);
    EXPECT_EQ(words->text, read);
    EXPECT_TRUE(showsItsWords(*words)) << markupText(words);

    click(panel->screenCenter("translateWords"));
    const QString failed = QStringLiteral("翻译失败：") + QString::fromStdString(note);
    const auto noted = probe.waitWindow("OcrPanel", patience, [&](const ProbeWindow& w) {
        const ProbeItem* item = w.find(QStringLiteral("ocrTranslationNote"));
        return item && item->text == failed;
    });
    ASSERT_TRUE(noted) << host->process().fullLog();
    const ProbeItem* shown = noted->find(QStringLiteral("ocrTranslationNote"));
    EXPECT_TRUE(showsItsWords(*shown)) << markupText(shown);
    EXPECT_FALSE(server.calledWithin(2s)) << "a window fetched a tag's picture";
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

// The component's files, in the order an installer writes them.
void copyComponent(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to / "ocr");
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path relative = fs::relative(entry.path(), from);
        if (entry.is_regular_file() && relative != ".ready")
            fs::copy_file(entry.path(), to / relative);
    }
}

// Recognition installed while the recognition window waits for it, hidden
// for the set-up, brings the window back with the held picture read: files
// written into the component's folder with the marker last, a finished
// folder renamed into place, and a marker made empty and filled after.
// Within 5 s it shows again, reading.
TEST_F(OcrWindowsRun, RecognitionInstalledWhileTheWindowWaitsReadsTheHeldPicture)
{
    enum class Install { InPlace, Renamed, MarkerFilledAfter };
    const struct {
        const char* name;
        Install how;
    } cases[] = {
        {"files in place, the marker last", Install::InPlace},
        {"a finished folder renamed into place", Install::Renamed},
        {"the marker made empty, filled after", Install::MarkerFilledAfter},
    };
    const fs::path fixture = std::getenv("QX_TEST_OCR_FIXTURE") + std::string("/components/ppocr-v6-ort1.30.0-x64");
    const std::string marker = "ppocr-v6-ort1.30.0-x64";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramFolder program;
        const TempFolder components;
        // Filled in place, the component's folder is there before: an earlier
        // try made it, or the installer makes it first.
        const fs::path folder = fs::path(components.path()) / marker;
        if (c.how != Install::Renamed)
            fs::create_directory(folder);
        show(QRect(200, 200, 760, 150), {{QStringLiteral("Quillet reads this line")}});
        auto host = start("OcrBubble=true\n", "zh", components.path(), program.path());
        host->answerTool("show_ocr_setup", ToolAnswer::ok(json::Object{}));
        const auto waiting = waitingForInstall(*host);
        ASSERT_TRUE(waiting) << host->process().fullLog();
        click(waiting->screenCenter("setupEnhancedOcr"));
        ASSERT_TRUE(host->waitToolCall("show_ocr_setup", patience)) << host->process().fullLog();
        ASSERT_TRUE(eventually([&] { return !probe.shown("OcrPanel"); })) << "the window stayed for the set-up";

        if (c.how == Install::Renamed) {
            const fs::path staging = fs::path(components.path()) / ".staging";
            copyComponent(fixture, staging);
            writeFile(staging / ".ready", marker);
            fs::rename(staging, folder);
        } else {
            copyComponent(fixture, folder);
            if (c.how == Install::MarkerFilledAfter) {
                writeFile(folder / ".ready", "");
                // The installer's own pace between making the marker and writing it.
                std::this_thread::sleep_for(500ms);
            }
            writeFile(folder / ".ready", marker);
        }
        EXPECT_TRUE(eventually([&] { return probe.shown("OcrPanel"); }, 5s)) << "the window did not come back";
        EXPECT_TRUE(probe.waitWindow("OcrPanel", patience, [](const ProbeWindow& w) {
            const ProbeItem* words = w.find(QStringLiteral("ocrWords"));
            return words && words->text == QStringLiteral("Quillet reads this line");
        })) << host->process().fullLog();
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(patience), 0);
        window.reset();
    }
}

// A press outside the quick-read card puts it away, however short: the
// press and the release come together, as a quick tap on a touchpad gives them.
TEST_F(OcrWindowsRun, AShortPressOutsideTheCardPutsItAway)
{
    show(QRect(200, 200, 760, 150), {{QStringLiteral("Quillet reads this line")}});
    auto host = start("OcrBubble=true\nOcrBubbleSeconds=0\n");
    const auto bubble = readIntoBubble(*host);
    ASSERT_TRUE(bubble) << host->process().fullLog();
    movePointer(5, 5);
    pressLeft(true);
    pressLeft(false);
    EXPECT_TRUE(eventually([&] { return !probe.shown("OcrBubble"); }, 10s)) << "the card stayed";
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

// The recognition window in each language on the run's desktop: its install
// button inside it, and with a tall picture and its translation, the whole
// window on its monitor.
TEST_F(OcrWindowsRun, TheRecognitionWindowKeepsItsButtonsAndItselfOnItsMonitor)
{
    const qx::testsupport::FitDesktop desktop;
    ASSERT_TRUE(desktop.up()) << desktop.failure();
    scaleFactor = desktop.scale();
    const QRect monitor(QPoint(0, 0), (QSizeF(screenRect.size()) / desktop.factor()).toSize());
    for (const char* locale : {"zh", "en", "ru"}) {
        SCOPED_TRACE(locale);
        {
            const ProgramFolder program;
            const TempFolder components;
            show(QRect(200, 200, 760, 150), {{QStringLiteral("Quillet reads this line")}});
            auto host = start("OcrBubble=true\n", locale, components.path(), program.path());
            const auto waiting = waitingForInstall(*host);
            ASSERT_TRUE(waiting) << host->process().fullLog();
            EXPECT_EQ(fitProblems(*waiting), std::vector<std::string>{});
            keep(desktop, *waiting, std::string("ocr-install-") + locale);
            host->process().closeInput();
            EXPECT_EQ(host->process().waitExit(patience), 0);
        }
        QList<QStringList> rows;
        for (int i = 1; i <= 14; ++i)
            rows.append({QStringLiteral("Line %1 of a tall page").arg(i)});
        show(QRect(100, 40, 800, 900), rows);
        auto host = start("OcrBubble=true\nOcrBubbleSeconds=0\n", locale);
        host->answerTool("translate_text", ToolAnswer::ok(json::Object{{"state", "ok"}, {"text", "Квиллет"}}));
        const auto bubble = readIntoBubble(*host);
        ASSERT_TRUE(bubble) << host->process().fullLog();
        // Read, the page goes: the window takes the room it leaves.
        window.reset();
        const auto panel = editFrom(*bubble);
        ASSERT_TRUE(panel) << host->process().fullLog();
        ASSERT_TRUE(translatedIn(*panel, QStringLiteral("Квиллет"))) << host->process().fullLog();
        const auto resting = probe.waitSettled("OcrPanel", patience);
        ASSERT_TRUE(resting);
        EXPECT_TRUE(monitor.contains(resting->geometry))
            << resting->geometry.width() << "x" << resting->geometry.height() << " at " << resting->geometry.x() << ","
            << resting->geometry.y() << " on " << monitor.width() << "x" << monitor.height();
        EXPECT_EQ(fitProblems(*resting), std::vector<std::string>{});
        keep(desktop, *resting, std::string("ocr-tall-translated-") + locale);
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(patience), 0);
        window.reset();
    }
}

// A folder of the test's own on a small full disk, with a long name and no
// letter that needs Shift, so that the path is typed as it is.
class FullFolder {
public:
    FullFolder()
        : root_("/tmp/quillet-full-" + std::to_string(::getpid()))
        , folder_(root_ + "/a-folder-whose-name-runs-well-past-the-room-beside-the-title-of-the-panel")
    {
        fs::create_directories(folder_);
        disk_ = std::make_unique<qx::testsupport::SmallDisk>(folder_, "64k");
        full_ = disk_->mounted() && disk_->fill();
    }
    ~FullFolder()
    {
        disk_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    bool full() const { return full_; }
    const std::string& path() const { return folder_; }

private:
    std::string root_, folder_;
    std::unique_ptr<qx::testsupport::SmallDisk> disk_;
    bool full_ = false;
};

// Saving the formula as a picture onto a full disk tells it inside the panel,
// clear of its ×, in each language: the path cut in its middle, whole in the
// tip a hover shows, and the notice goes once it was read.
TEST_F(OcrWindowsRun, AFailedFormulaSaveIsToldInsideThePanel)
{
    const qx::testsupport::FitDesktop desktop;
    ASSERT_TRUE(desktop.up()) << desktop.failure();
    scaleFactor = desktop.scale();
    const FullFolder full;
    ASSERT_TRUE(full.full()) << "no small full disk at " << full.path();
    const std::string target = full.path() + "/formula.png";
    TempFolder components;
    const std::string folder = formulaComponents(components);
    const std::set<QString> cut{QStringLiteral("formulaFormatTitle"), QStringLiteral("formulaFormatCaption"),
        QStringLiteral("formulaNoticeText")};
    for (const char* locale : {"zh", "en", "ru"}) {
        SCOPED_TRACE(locale);
        show(QRect(200, 300, 420, 140), {{QStringLiteral("x = a + b")}});
        auto host = start("", locale, folder);
        ASSERT_TRUE(selectWithToolbar(*host)) << host->process().fullLog();
        XKeys keys;
        keys.chord({0xffe1}, 'f'); // Shift+F
        const auto read = probe.waitSettled("FormulaPanel", patience, [](const ProbeWindow& w) {
            const ProbeItem* button = w.find(QStringLiteral("formulaExport"));
            return button && button->enabled;
        });
        ASSERT_TRUE(read) << host->process().fullLog();
        // 保存为 PNG… from the export menu; a click the menu was not yet taking
        // (it fades in) is given again, and so is one the button lost.
        click(read->screenCenter("formulaExport"));
        bool asked = false;
        for (int attempt = 0; attempt < 5 && !asked; ++attempt) {
            const auto menu = probe.waitWindow("FormulaPanel", 10s, [](const ProbeWindow& w) {
                const ProbeItem* entry = w.find(QStringLiteral("dropMenuEntry-1"));
                return entry && entry->opacity > 0.99;
            });
            if (!menu) {
                click(read->screenCenter("formulaExport"));
                continue;
            }
            click(menu->screenCenter("dropMenuEntry-1"));
            asked = bool(probe.waitWindow("QFileDialog", 10s));
        }
        ASSERT_TRUE(asked) << host->process().fullLog();
        // Typed into the name field; keys that came before the dialog had the
        // focus (a window manager gives it a moment later) are typed again.
        const std::vector<xcb_keysym_t> typed(target.begin(), target.end());
        bool named = false;
        for (int attempt = 0; attempt < 3 && !named; ++attempt) {
            keys.chord({XKeys::controlL}, 'a');
            keys.type(typed);
            named = bool(probe.waitWindow("QFileDialog", 10s, [&](const ProbeWindow& w) {
                const ProbeItem* name = w.find(QStringLiteral("fileNameEdit"));
                return name && name->text == QString::fromStdString(target);
            }));
        }
        ASSERT_TRUE(named) << host->process().fullLog();
        keys.type({0xff0d}); // Return
        const auto told = probe.waitWindow("FormulaPanel", patience, [&](const ProbeWindow& w) {
            const ProbeItem* notice = w.find(QStringLiteral("formulaNoticeText"));
            return notice && notice->text.endsWith(QString::fromStdString(target));
        });
        ASSERT_TRUE(told) << host->process().fullLog();
        const ProbeItem* notice = told->find(QStringLiteral("formulaNoticeText"));
        const ProbeItem* close = told->find(QStringLiteral("formulaClose"));
        ASSERT_TRUE(close);
        EXPECT_LE(notice->rect.right(), close->rect.left()) << "the notice runs under ×";
        EXPECT_EQ(fitProblems(*told, cut), std::vector<std::string>{});

        pointAt(told->screenCenter(*notice));
        const QString whole = notice->text;
        const auto tipped = probe.waitWindow("FormulaPanel", patience, [&](const ProbeWindow& w) {
            for (const ProbeItem& item : w.items) {
                if (item.text == whole && item.name != QStringLiteral("formulaNoticeText") && item.opacity > 0.99)
                    return true;
            }
            return false;
        });
        ASSERT_TRUE(tipped) << "no tip with the whole path";
        keep(desktop, *tipped, std::string("formula-failed-save-tip-") + locale);
        EXPECT_TRUE(tipped->find(QStringLiteral("formulaNoticeText"))) << "the notice went while it was read";
        movePointer(5, 5);
        EXPECT_TRUE(probe.waitWindow("FormulaPanel", patience, [](const ProbeWindow& w) {
            return !w.find(QStringLiteral("formulaNoticeText"));
        })) << "the notice stayed";
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(patience), 0);
        window.reset();
    }
}

} // namespace
