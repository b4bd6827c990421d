// Text recognition as the host meets it: the real launcher and library under
// the stand-in host on the test's own X server, a window of known text on the
// screen, and the user's drag over it.
#include "tests/capture/ocr/ocr_run.h"

#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtGui/QClipboard>
#include <QtGui/QColor>

#include <atomic>
#include <cmath>

using namespace qx::testhost;
using qx::capture::test::eventually;
using qx::capture::test::formulaComponents;
using qx::capture::test::grabScreen;
using qx::capture::test::OcrRun;
using qx::capture::test::patience;
using qx::capture::test::qrCode;
using qx::testsupport::fitProblems;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;

namespace {

TEST_F(OcrRun, QuickTextReadCopiesTheWindowsTextThroughTheHost)
{
    show(
        QRect(200, 200, 760, 150), {{QStringLiteral("Quillet reads this line")}, {QStringLiteral("识别屏幕上的文字")}});
    auto host = start("OcrBubble=true\n");
    selectWindow(*host, "ocr");
    const auto copy = host->waitToolCall("clipboard_copy", patience);
    ASSERT_TRUE(copy) << host->process().fullLog();
    EXPECT_EQ(copy->get("text").asString(), "Quillet reads this line\n识别屏幕上的文字");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(OcrRun, TableReadCopiesTheTableAsTextAndHtml)
{
    show(QRect(150, 150, 720, 260),
        {{QStringLiteral("Name"), QStringLiteral("Team"), QStringLiteral("Code")},
            {QStringLiteral("Alice"), QStringLiteral("Sales"), QStringLiteral("1024")},
            {QStringLiteral("Bob"), QStringLiteral("Design"), QStringLiteral("2048")},
            {QStringLiteral("Carol"), QStringLiteral("Support"), QStringLiteral("4096")}});
    auto host = start("OcrBubble=false\n");
    selectWindow(*host, "ocrTable");
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(eventually([&] { return clipboard->mimeData()->hasHtml(); }, patience)) << host->process().fullLog();
    EXPECT_EQ(clipboard->text(), "Name\tTeam\tCode\nAlice\tSales\t1024\nBob\tDesign\t2048\nCarol\tSupport\t4096");
    const QString html = clipboard->mimeData()->html();
    EXPECT_TRUE(html.contains("<table><tr><td>Name</td><td>Team</td><td>Code</td></tr>")) << html.toStdString();
    EXPECT_TRUE(html.contains("</table>")) << html.toStdString();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

TEST_F(OcrRun, TranslatingWithoutTheHostsToolShowsTheLauncher)
{
    show(QRect(200, 200, 760, 100), {{QStringLiteral("Quillet reads this line")}});
    auto host = start("");
    selectWindow(*host, "translate");
    const auto launcher = host->waitToolCall("show_launcher", patience);
    ASSERT_TRUE(launcher) << host->process().fullLog();
    EXPECT_EQ(launcher->get("text").asString(), "tr Quillet reads this line");
    bool asked = false;
    for (const json::Value& call : host->toolCalls())
        asked = asked || call.get("name").asString() == "translate_text";
    EXPECT_TRUE(asked);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

// Dark pixels on the screen in the band of the window's first line.
int inkInFirstLine(const QRect& area)
{
    const QImage shown = grabScreen(QRect(area.x() + 20, area.y() + 25, area.width() - 40, 45));
    int ink = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ink += qGray(shown.pixel(x, y)) < 128;
    return ink;
}

// The capture's translate pins the selection and paints the host's
// translation over the pin: a dot in place of the line, so the line's ink
// goes. A reply whose lines do not match the blocks is asked block by block.
TEST_F(OcrRun, TranslatingPaintsTheTranslationOverThePin)
{
    const struct {
        const char* name;
        std::string firstAnswer;
        std::vector<std::string> asked;
    } cases[] = {
        {"one line a block", ".", {"Quillet reads this line"}},
        {"lines that do not match", ".\n.", {"Quillet reads this line", "Quillet reads this line"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(QRect(200, 200, 760, 200), {{QStringLiteral("Quillet reads this line")}});
        const int ink = inkInFirstLine(area);
        ASSERT_GT(ink, 400);
        // Each case starts afresh, without the pin of the case before.
        auto host = start("PinKeep=false\n");
        std::atomic<int> calls = 0;
        host->handleTool("translate_text", [&](const json::Value&) {
            return ToolAnswer::ok(json::Object{{"state", "ok"}, {"text", calls++ == 0 ? c.firstAnswer : "."}});
        });
        selectWindow(*host, "translate");
        const std::vector<json::Value> asked = host->waitToolCalls("translate_text", c.asked.size(), patience);
        ASSERT_EQ(asked.size(), c.asked.size()) << host->process().fullLog();
        for (std::size_t i = 0; i < asked.size(); ++i)
            EXPECT_EQ(asked[i].get("text").asString(), c.asked[i]);
        EXPECT_TRUE(eventually([&] { return inkInFirstLine(area) < ink / 4; })) << host->process().fullLog();
        for (const json::Value& call : host->toolCalls())
            EXPECT_NE(call.get("name").asString(), "show_launcher");
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(patience), 0);
        window.reset();
    }
}

TEST_F(OcrRun, AQrCodeInTheSelectionIsReadIntoThePanelAndCopied)
{
    show(QRect(300, 200, 320, 320), {}, qrCode("https://example.com/qr", 260));
    auto host = start("");
    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "start"}}}}));
    ASSERT_TRUE(eventually([&] { return overlayUp(); })) << host->process().fullLog();
    XKeys keys;
    // Select the window and read its codes with Q; again while the overlay was not yet taking input.
    bool read = false;
    for (int attempt = 0; attempt < 10 && !read; ++attempt) {
        dragOver();
        keys.type({'q'});
        read = eventually([&] { return !overlayShown(); }, 2s);
    }
    ASSERT_TRUE(read) << host->process().fullLog();
    // Ctrl+C in the panel with nothing selected copies all its words.
    std::optional<json::Value> copy;
    for (int attempt = 0; attempt < 10 && !copy; ++attempt) {
        keys.chord({XKeys::controlL}, 'c');
        copy = host->waitToolCall("clipboard_copy", 2s);
    }
    ASSERT_TRUE(copy) << host->process().fullLog();
    EXPECT_EQ(copy->get("text").asString(), "https://example.com/qr");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

// The bubble's buttons take real clicks where they are drawn, and a press on
// one never moves the card: 钉住 keeps it past its timer, × puts it away and
// 编辑 opens the recognition window. A window manager runs, as on a desktop.
TEST_F(OcrRun, TheBubblesButtonsAnswerClicks)
{
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    show(QRect(200, 200, 760, 150), {{QStringLiteral("Quillet reads this line")}});
    auto host = start("OcrBubble=true\nOcrBubbleSeconds=4\n");
    QRect pin;
    QImage resting;
    auto bubble = readUnderPointer(*host, "ocrBubblePin", pin, resting);
    ASSERT_TRUE(bubble) << "the card never showed the pointer over its pin\n" << host->process().fullLog();

    click(pin.center());
    movePointer(5, 5);
    // Unpinned, it would go 300 ms after the pointer left, or after its 4 s.
    const auto until = Clock::now() + 6500ms;
    while (Clock::now() < until) {
        ASSERT_TRUE(probe.shown("OcrBubble")) << "the pinned bubble went";
        std::this_thread::sleep_for(100ms); // polls the bubble
    }
    const auto pinned = probe.waitWindow("OcrBubble", 1s);
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->geometry, bubble->geometry);
    EXPECT_NE(grabScreen(pin), resting) << "the pin does not look pressed";

    click(pinned->screenCenter("ocrBubbleClose"));
    EXPECT_TRUE(eventually([&] { return !probe.shown("OcrBubble"); }, 5s));

    QRect edit;
    QImage editResting;
    bubble = readUnderPointer(*host, "ocrBubbleEdit", edit, editResting);
    ASSERT_TRUE(bubble) << host->process().fullLog();
    EXPECT_TRUE(editFrom(*bubble)) << host->process().fullLog();
    EXPECT_FALSE(probe.shown("OcrBubble"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

// The recognition window's header buttons take real clicks where they are
// drawn without moving the window; the translation scrolls with the wheel.
TEST_F(OcrRun, TheRecognitionWindowsHeaderButtonsAnswerClicksAndTheTranslationScrolls)
{
    show(QRect(200, 200, 760, 150), {{QStringLiteral("Quillet reads this line")}});
    auto host = start("OcrBubble=true\nOcrBubbleSeconds=0\n");
    std::string lines;
    for (int i = 1; i <= 30; ++i)
        lines += (i > 1 ? "\nline " : "line ") + std::to_string(i);
    host->answerTool("translate_text", ToolAnswer::ok(json::Object{{"state", "ok"}, {"text", lines}}));
    host->answerTool("show_launcher", ToolAnswer::ok(json::Object{}));
    const auto bubble = readIntoBubble(*host);
    ASSERT_TRUE(bubble) << host->process().fullLog();
    const auto panel = editFrom(*bubble);
    ASSERT_TRUE(panel) << host->process().fullLog();

    const std::size_t copies = host->waitToolCalls("clipboard_copy", 1, 0s).size();
    click(panel->screenCenter("copyAllWords"));
    const auto copied = host->waitToolCalls("clipboard_copy", copies + 1, 2s);
    ASSERT_EQ(copied.size(), copies + 1) << host->process().fullLog();
    EXPECT_EQ(copied.back().get("text").asString(), "Quillet reads this line");
    const auto afterCopy = probe.waitSettled("OcrPanel", patience);
    ASSERT_TRUE(afterCopy);
    EXPECT_EQ(afterCopy->geometry, panel->geometry) << "the press moved or resized the window";

    click(panel->screenCenter("searchWords"));
    EXPECT_TRUE(host->waitToolCall("show_launcher", 5s)) << host->process().fullLog();

    const auto translated = translatedIn(*panel, QStringLiteral("line 30"));
    ASSERT_TRUE(translated) << host->process().fullLog();
    // Grown by the translation, the window may be placed again: it is used where it rests.
    const auto resting = probe.waitSettled("OcrPanel", patience);
    ASSERT_TRUE(resting);
    const ProbeItem* view = resting->find("ocrTranslationView");
    ASSERT_TRUE(view);
    ASSERT_GT(view->contentHeight, view->rect.height() * 3) << "30 lines outgrow the view";
    EXPECT_TRUE(resting->find("ocrTranslationScrollBar")) << "no scroll bar beside the translation";
    const QPoint over = resting->screenCenter(*view);
    movePointer(over.x(), over.y());
    const auto atEnd = [](const ProbeWindow& w) {
        const ProbeItem* v = w.find("ocrTranslationView");
        return v && v->contentY + v->rect.height() >= v->contentHeight - 1;
    };
    bool reached = false;
    for (int notch = 0; notch < 40 && !reached; ++notch) {
        xpointer::send(XCB_BUTTON_PRESS, 5);
        xpointer::send(XCB_BUTTON_RELEASE, 5);
        reached = bool(probe.waitWindow("OcrPanel", 2s, atEnd));
    }
    EXPECT_TRUE(reached) << "line 30 never came into view";

    click(resting->screenCenter("ocrClose"));
    EXPECT_TRUE(eventually([&] { return !probe.shown("OcrPanel"); }, 5s)) << host->process().fullLog();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

// A translation answer of a megabyte is taken as a failure before the window
// lays it out: the window notes it, the host is answered meanwhile, and the
// plug-in's memory stays put.
TEST_F(OcrRun, AMegabyteTranslationAnswerShowsAsAFailedTranslation)
{
    show(QRect(200, 200, 760, 150), {{QStringLiteral("Quillet reads this line")}});
    auto host = start("OcrBubble=true\nOcrBubbleSeconds=0\n");
    std::string answer;
    while (answer.size() < (1u << 20))
        answer += "translated words " + std::to_string(answer.size()) + "\n";
    host->answerTool("translate_text", ToolAnswer::ok(json::Object{{"state", "ok"}, {"text", answer}}));
    const auto bubble = readIntoBubble(*host);
    ASSERT_TRUE(bubble) << host->process().fullLog();
    const auto panel = editFrom(*bubble);
    ASSERT_TRUE(panel) << host->process().fullLog();
    const long long before = peakBytes(*host);
    click(panel->screenCenter("translateWords"));
    ASSERT_TRUE(host->waitToolCall("translate_text", patience));
    answeredWithAFailedTranslation(*host);
    EXPECT_LT(peakBytes(*host) - before, 200ll << 20);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

// A megabyte answer to a pin's translation is a failed translation too: the
// pin is not painted, the recognition window takes over and shows the
// failure, the host is answered meanwhile, and the plug-in grows no more than
// it does when the host answers with a plain failure.
TEST_F(OcrRun, AMegabyteTranslationAnswerForAPinShowsInTheRecognitionWindow)
{
    std::string megabyte;
    while (megabyte.size() < (1u << 20))
        megabyte += "translated words " + std::to_string(megabyte.size()) + "\n";
    const struct {
        const char* name;
        json::Object answer;
    } cases[] = {
        {"a plain failure", json::Object{{"state", "error"}}},
        {"a megabyte", json::Object{{"state", "ok"}, {"text", megabyte}}},
    };
    std::vector<long long> growth;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(QRect(200, 200, 760, 150), {{QStringLiteral("Quillet reads this line")}});
        auto host = start("PinKeep=false\n");
        host->answerTool("translate_text", ToolAnswer::ok(c.answer));
        const long long before = peakBytes(*host);
        selectWindow(*host, "translate");
        ASSERT_TRUE(host->waitToolCall("translate_text", patience)) << host->process().fullLog();
        answeredWithAFailedTranslation(*host);
        growth.push_back(peakBytes(*host) - before);
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(patience), 0);
        window.reset();
    }
    ASSERT_EQ(growth.size(), 2u);
    EXPECT_LT(growth[1] - growth[0], 200ll << 20);
}

// The bubble and the recognition window beside the picture it read, with its
// translation, in each language, on the desktop the run names: every text and
// button inside, nothing elided but the bubble's three-line body.
TEST_F(OcrRun, TheBubbleAndTheRecognitionWindowFitInEachLanguage)
{
    const qx::testsupport::FitDesktop desktop;
    ASSERT_TRUE(desktop.up()) << desktop.failure();
    scaleFactor = desktop.scale();
    for (const char* locale : {"zh", "en", "ru"}) {
        SCOPED_TRACE(locale);
        show(QRect(200, 200, 760, 150), {{QStringLiteral("Quillet reads this line")}});
        auto host = start("OcrBubble=true\nOcrBubbleSeconds=0\n", locale);
        host->answerTool("translate_text", ToolAnswer::ok(json::Object{{"state", "ok"}, {"text", "Квиллет"}}));
        const auto bubble = readIntoBubble(*host);
        ASSERT_TRUE(bubble) << host->process().fullLog();
        EXPECT_EQ(fitProblems(*bubble, {QStringLiteral("ocrBubbleBody")}), std::vector<std::string>{});
        const auto panel = editFrom(*bubble);
        ASSERT_TRUE(panel) << host->process().fullLog();
        EXPECT_EQ(fitProblems(*panel), std::vector<std::string>{});
        const auto translated = translatedIn(*panel, QStringLiteral("Квиллет"));
        ASSERT_TRUE(translated) << host->process().fullLog();
        EXPECT_EQ(fitProblems(*translated), std::vector<std::string>{});
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(patience), 0);
        window.reset();
    }
}

// A formula of 60,000 characters pasted into the formula panel is typeset
// off the GUI thread: the host is answered while the panel draws it and while
// it is copied as a picture, which comes after the answer and is refused as
// too large, and the plug-in's memory stays near the panel's without it.
TEST_F(OcrRun, ALongFormulaInThePanelLeavesThePluginAnswering)
{
    TempFolder components;
    const std::string folder = formulaComponents(components);
    show(QRect(200, 300, 420, 140), {{QStringLiteral("x = a + b")}});
    auto host = start("", "zh", folder);
    ASSERT_TRUE(selectWithToolbar(*host)) << host->process().fullLog();
    XKeys keys;
    keys.chord({0xffe1}, 'f'); // Shift+F
    const auto read = probe.waitSettled("FormulaPanel", patience, [](const ProbeWindow& w) {
        const ProbeItem* source = w.find("formulaSource");
        const ProbeItem* button = w.find("formulaExport");
        return source && !source->text.isEmpty() && button && button->enabled;
    });
    ASSERT_TRUE(read) << host->process().fullLog();
    const long long before = peakBytes(*host);

    QString latex;
    while (latex.size() < 60000)
        latex += QStringLiteral("x_{%1}+").arg(latex.size());
    latex += QLatin1Char('y');
    TempFolder offered;
    const std::string offeredFile = offered / "formula.txt";
    std::ofstream(offeredFile) << latex.toStdString();
    QProcess owner;
    owner.start(QCoreApplication::applicationDirPath() + QStringLiteral("/clipboard_owner"),
        {QStringLiteral("text/plain=") + QString::fromStdString(offeredFile)});
    ASSERT_TRUE(owner.waitForReadyRead(20000));
    ASSERT_EQ(owner.readLine().trimmed(), "ready");
    click(read->screenCenter("formulaSource"));
    keys.chord({0xffe3}, 'a'); // Ctrl+A
    keys.chord({0xffe3}, 'v'); // Ctrl+V
    const auto pasted = probe.waitWindow("FormulaPanel", patience, [&](const ProbeWindow& w) {
        const ProbeItem* source = w.find("formulaSource");
        return source && source->text == latex;
    });
    ASSERT_TRUE(pasted) << host->process().fullLog();
    owner.closeWriteChannel();
    EXPECT_TRUE(owner.waitForFinished(20000));
    const auto drawing = host->request("query", {{"text", "截图"}}, patience);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->get("result").get("items").kind(), json::Kind::Array);

    click(pasted->screenCenter("formulaExport"));
    const auto menu = probe.waitSettled(
        "FormulaPanel", patience, [](const ProbeWindow& w) { return w.find("dropMenuEntry-0") != nullptr; });
    ASSERT_TRUE(menu) << host->process().fullLog();
    const QString refused = QStringLiteral("公式有误，无法生成图片");
    click(menu->screenCenter("dropMenuEntry-0")); // 复制图片
    const auto copying = host->request("query", {{"text", "截图"}}, patience);
    ASSERT_TRUE(copying);
    const auto answered = probe.waitWindow("FormulaPanel", patience, [](const ProbeWindow&) { return true; });
    ASSERT_TRUE(answered);
    EXPECT_FALSE(answered->findText(refused)) << "the picture was made before the host was answered";
    EXPECT_TRUE(probe.waitWindow("FormulaPanel", patience, [&](const ProbeWindow& w) { return w.findText(refused); }))
        << host->process().fullLog();
    EXPECT_LT(peakBytes(*host) - before, 200ll << 20);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}

// The contrast of a text colour on a selection colour laid over white, as (L1 + 0.05) / (L2 + 0.05).
double contrastOnSelection(const QString& text, const QString& selection)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double x) { return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const QColor over(selection);
    const auto blend = [&](double channel) { return channel * over.alphaF() + (1 - over.alphaF()); };
    const QColor shown
        = QColor::fromRgbF(float(blend(over.redF())), float(blend(over.greenF())), float(blend(over.blueF())));
    const double a = luminance(QColor(text)), b = luminance(shown);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool intersects(const QRectF& a, const QRectF& b)
{
    return a.intersects(b) && a.intersected(b).width() > 0.5 && a.intersected(b).height() > 0.5;
}

// The overlay with a selection and the formula panel it opens, in each
// language: every text and control inside, the magnifier off the toolbar,
// and the first 导出 menu inside the panel with all its entries.
TEST_F(OcrRun, TheOverlayAndTheFormulaPanelFitInEachLanguage)
{
    TempFolder components;
    const std::string folder = formulaComponents(components);
    for (const char* locale : {"zh", "en", "ru"}) {
        SCOPED_TRACE(locale);
        // By the screen's right edge: the magnifier turns to the pointer's left, towards the toolbar.
        show(QRect(1450, 300, 420, 140), {{QStringLiteral("x = a + b")}});
        auto host = start("", locale, folder);
        const std::optional<ProbeWindow> overlay = selectWithToolbar(*host);
        ASSERT_TRUE(overlay) << host->process().fullLog();
        EXPECT_EQ(fitProblems(*overlay), std::vector<std::string>{});
        if (const ProbeItem* magnifier = overlay->find("captureMagnifier")) {
            for (const char* row : {"captureToolbarRow1", "captureToolbarRow2"}) {
                if (const ProbeItem* bar = overlay->find(row)) {
                    EXPECT_FALSE(intersects(magnifier->rect, bar->rect)) << "the magnifier covers " << row;
                }
            }
        }

        XKeys keys;
        // "," asks for an earlier shot: the notice says there is none, clear of the size label.
        keys.type({','});
        const auto noticed = probe.waitWindow("CaptureOverlay", 10s, [](const ProbeWindow& w) {
            const ProbeItem* notice = w.find("captureNotice");
            return notice && notice->opacity > 0.99;
        });
        ASSERT_TRUE(noticed) << host->process().fullLog();
        const ProbeItem* label = noticed->find("captureSizeBox");
        ASSERT_TRUE(label);
        EXPECT_FALSE(intersects(noticed->find("captureNotice")->rect, label->rect)) << "the notice covers the size";
        EXPECT_EQ(fitProblems(*noticed), std::vector<std::string>{});

        // F opens the size box with the width's digits selected: readable on the selection.
        keys.type({'f'});
        const auto sizing = probe.waitWindow("CaptureOverlay", 10s, [](const ProbeWindow& w) {
            const ProbeItem* field = w.find("captureSizeWidth");
            return field && field->opacity > 0.99;
        });
        ASSERT_TRUE(sizing) << host->process().fullLog();
        EXPECT_EQ(fitProblems(*sizing), std::vector<std::string>{});
        const ProbeItem* digits = nullptr;
        for (const ProbeItem& item : sizing->items) {
            if (item.is(QStringLiteral("QQuickTextInput")) && sizing->descends(item, *sizing->find("captureSizeWidth")))
                digits = &item;
        }
        ASSERT_TRUE(digits);
        EXPECT_GE(contrastOnSelection(digits->selectedTextColor, digits->selectionColor), 4.5)
            << digits->selectedTextColor.toStdString() << " on " << digits->selectionColor.toStdString();
        keys.type({0xff0d}); // Return keeps the size and closes the box

        // The toolbar's key list: inside the screen, leaving the selection in sight (too tall for
        // the room by the toolbar, it opens beside the selection, in more columns when taller than the screen).
        click(sizing->screenCenter("captureToolbarHelp"));
        const auto listed
            = probe.waitWindow("CaptureOverlay", 10s, [](const ProbeWindow& w) { return w.find("captureKeysCard"); });
        ASSERT_TRUE(listed) << host->process().fullLog();
        EXPECT_EQ(fitProblems(*listed), std::vector<std::string>{});
        const QRectF card = listed->find("captureKeysCard")->rect;
        EXPECT_FALSE(card.contains(QRectF(area.adjusted(4, 4, -4, -4).translated(-listed->geometry.topLeft()))))
            << "the key list hides the selection";
        keys.type({0xff1b}); // Esc closes the list

        keys.chord({0xffe1}, 'f'); // Shift+F
        // The format rows cut their words with an ellipsis when too long.
        const std::set<QString> cut{QStringLiteral("formulaFormatTitle"), QStringLiteral("formulaFormatCaption")};
        const auto read = [](const ProbeWindow& w) {
            const ProbeItem* source = w.find("formulaSource");
            const ProbeItem* button = w.find("formulaExport");
            return source && !source->text.isEmpty() && button && button->enabled;
        };
        ASSERT_TRUE(probe.waitSettled("FormulaPanel", patience, read)) << host->process().fullLog();
        // A loaded machine can catch the panel between a resize and its layout:
        // the rows fit once it has laid itself out.
        const auto laidOut = probe.waitWindow(
            "FormulaPanel", 5s, [&](const ProbeWindow& w) { return read(w) && fitProblems(w, cut).empty(); });
        const auto panel = laidOut ? laidOut : probe.waitWindow("FormulaPanel", patience, read);
        ASSERT_TRUE(panel) << host->process().fullLog();
        EXPECT_EQ(fitProblems(*panel, cut), std::vector<std::string>{});
        click(panel->screenCenter("formulaExport"));
        const auto menu = probe.waitWindow("FormulaPanel", 5s, [](const ProbeWindow& w) {
            const ProbeItem* box = w.find("dropMenuBox");
            return box && w.find("dropMenuEntry-2");
        });
        ASSERT_TRUE(menu) << host->process().fullLog();
        const QRectF inside(0, 0, menu->geometry.width(), menu->geometry.height());
        for (const char* entry : {"dropMenuBox", "dropMenuEntry-0", "dropMenuEntry-1", "dropMenuEntry-2"}) {
            const ProbeItem* item = menu->find(QString::fromLatin1(entry));
            ASSERT_TRUE(item) << entry;
            EXPECT_TRUE(inside.contains(item->rect)) << entry << " lies outside the panel";
        }
        EXPECT_EQ(fitProblems(*menu, cut), std::vector<std::string>{});
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(patience), 0);
        window.reset();
    }
}

} // namespace
