// The capture toolbar's order and the buttons left off it, set in the
// settings window's toolbar tab with clicks and a drag, or written in
// capture.ini by hand: the next capture's toolbar shows them, so does the one
// after a restart, "恢复默认" gives the default rows back, and a button left
// off keeps its key. Review pictures go under tests/review/toolbar-order.
#include "tests/capture/shell/person_run.h"
#include "tests/capture/shell/test_pictures.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace qx::testhost;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;

namespace {

constexpr int toolbarTab = 6;
constexpr xcb_keysym_t returnKey = 0xff0d, eKey = 0x65;

// The button ids of the capture toolbar's cards, top card first, each left to right.
std::vector<std::vector<std::string>> toolbarRows(const ProbeWindow& overlay)
{
    static const char* const tools[]
        = {"rect", "ellipse", "arrow", "line", "pen", "marker", "text", "number", "mosaic", "spotlight"};
    static const std::map<QString, std::string> named{{"captureToolbarOcr", "ocr"}, {"captureToolbarTable", "table"},
        {"captureToolbarRound", "round"}, {"captureToolbarHang", "hang"}, {"captureSaveButton", "save"},
        {"captureToolbarHelp", "help"}};
    const auto idOf = [](const QString& name) -> std::string {
        if (name.startsWith("captureToolbarTool")) {
            const int kind = name.mid(18).toInt();
            return kind >= 0 && kind < 10 ? tools[kind] : std::string();
        }
        if (name.startsWith("captureToolbar_"))
            return name.mid(15).toStdString();
        const auto found = named.find(name);
        return found == named.end() ? std::string() : found->second;
    };
    std::vector<std::vector<std::string>> rows;
    for (int n = 1; n <= 6; ++n) {
        const ProbeItem* card = overlay.find(QStringLiteral("captureToolbarRow%1").arg(n));
        if (!card)
            continue;
        std::vector<std::pair<double, std::string>> buttons;
        for (const ProbeItem& item : overlay.items) {
            const std::string id = idOf(item.name);
            if (!id.empty() && overlay.descends(item, *card))
                buttons.emplace_back(item.rect.x(), id);
        }
        std::sort(buttons.begin(), buttons.end());
        std::vector<std::string> row;
        for (const auto& button : buttons)
            row.push_back(button.second);
        rows.push_back(row);
    }
    return rows;
}

std::string joined(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (const auto& row : rows) {
        if (!text.empty())
            text += "|";
        for (std::size_t i = 0; i < row.size(); ++i)
            text += (i ? "," : "") + row[i];
    }
    return text;
}

const std::string defaultRows = "rect,ellipse,arrow,pen,text,number,mosaic,undo,redo,round,pin,save,cancel,copy|"
                                "line,marker,spotlight,ocr,table,formula,translate,qr,long,record,delay,help";

class ToolbarOrderRun : public PersonRun {
protected:
    // The next capture's toolbar as shown, then the capture cancelled.
    std::string nextToolbar(StandInHost& host, const std::string& review)
    {
        const auto overlay = captureArea(host, {500, 300}, {1300, 700});
        if (!overlay)
            return "(no toolbar)\n" + host.process().log();
        keepScreen(review);
        const std::string rows = joined(toolbarRows(*overlay));
        EXPECT_TRUE(cancelCapture(host));
        return rows;
    }

    std::string ini() const { return readFile(data / "capture.ini"); }
};

} // namespace

// Written in capture.ini by hand: a button left off and another moved to the front.
TEST_F(ToolbarOrderRun, AnOrderWrittenInTheSettingsFileShowsInTheNextCapture)
{
    auto host = startWith("zh",
        "[Capture]\nLine=false\nToolbarHidden=mosaic\n"
        "ToolbarOrder=\"ocr,rect,ellipse,arrow,pen,text,number,mosaic,undo,redo,round,pin,save,cancel,copy|"
        "line,marker,spotlight,table,formula,translate,qr,long,record,delay,help\"\n");
    EXPECT_EQ(nextToolbar(*host, "by-hand"),
        "ocr,rect,ellipse,arrow,pen,text,number,undo,redo,round,pin,save,cancel,copy|"
        "line,marker,spotlight,table,formula,translate,qr,long,record,delay,help");
    shutDown(*host);
}

// Set in the settings window: 椭圆 clicked off and 复制 dragged to the front
// reach the next capture and the one after a restart, where 椭圆's key still
// draws an ellipse; 恢复默认 brings the default rows back.
TEST_F(ToolbarOrderRun, TheSettingsWindowsOrderReachesTheNextCaptureAndARestart)
{
    auto host = startWith("zh", "[Capture]\nLine=false\n");
    EXPECT_EQ(nextToolbar(*host, "default"), defaultRows);

    auto page = settingsTab(*host, toolbarTab, [](const ProbeWindow& w) {
        return w.find("captureToolbarEditorKey_ellipse") && w.find("captureToolbarEditorKey_copy");
    });
    ASSERT_TRUE(page) << host->process().fullLog();
    click(*page, *page->find("captureToolbarEditorKey_ellipse"));
    ASSERT_TRUE(waitFor([&] { return ini().find("ToolbarHidden=ellipse") != std::string::npos; })) << ini();
    page = probe.waitSettled("CaptureSettingsWindow", patience);
    ASSERT_TRUE(page);
    const QPointF origin = page->geometry.topLeft();
    drag(onScreen(origin + page->find("captureToolbarEditorKey_copy")->rect.center()),
        onScreen(origin + page->find("captureToolbarEditorKey_rect")->rect.center()));
    ASSERT_TRUE(waitFor([&] { return ini().find("ToolbarOrder=\"copy,rect,") != std::string::npos; })) << ini();
    const std::string edited = "copy,rect,arrow,pen,text,number,mosaic,undo,redo,round,pin,save,cancel|"
                               "line,marker,spotlight,ocr,table,formula,translate,qr,long,record,delay,help";
    EXPECT_EQ(nextToolbar(*host, "edited"), edited);
    shutDown(*host);

    host = startWith("zh");
    EXPECT_EQ(nextToolbar(*host, "edited-after-restart"), edited);

    // The ellipse's key, its button left off: an ellipse inside the box
    // dragged, touching the middle of its sides, not its corners.
    ASSERT_TRUE(captureArea(*host, {500, 300}, {1300, 700}));
    XKeys().type({eKey});
    drag({700, 400}, {1100, 600});
    XKeys().type({returnKey});
    const auto copied = host->waitToolCall("clipboard_add_image", patience);
    ASSERT_TRUE(copied) << host->process().log();
    ASSERT_TRUE(captureClosed(*host));
    const QImage picture = readRawPicture(copied->get("file").asString());
    ASSERT_FALSE(picture.isNull());
    const QRect box(QPoint(200, 100), QPoint(600, 300)); // in the picture's pixels, the screen's
    const QRgb ground = picture.pixel(box.center());
    const auto inked = [&](QPoint at) {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                if (picture.valid(at + QPoint(dx, dy)) && picture.pixel(at + QPoint(dx, dy)) != ground)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked({box.center().x(), box.top()}));
    EXPECT_TRUE(inked({box.left(), box.center().y()}));
    EXPECT_FALSE(inked(box.topLeft() + QPoint(6, 6)));
    EXPECT_FALSE(inked(box.bottomRight() - QPoint(6, 6)));

    page = settingsTab(*host, toolbarTab, [](const ProbeWindow& w) { return w.find("captureToolbarReset"); });
    ASSERT_TRUE(page) << host->process().fullLog();
    click(*page, *page->find("captureToolbarReset"));
    ASSERT_TRUE(waitFor([&] { return ini().find("ToolbarOrder=\"copy") == std::string::npos; })) << ini();
    EXPECT_EQ(ini().find("ToolbarHidden=ellipse"), std::string::npos) << ini();
    EXPECT_EQ(nextToolbar(*host, "reset"), defaultRows);
    shutDown(*host);
}
