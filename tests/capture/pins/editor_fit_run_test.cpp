// The editor window as the host and the user open it, in Chinese, English and
// Russian: with a drawing tool chosen on a small picture, the size text and
// the zoom button stay whole beside the style row, drawing the first shape
// changes neither the window nor the picture's place, and the tips shown on
// the way leave the title bar plain, under the software renderer and OpenGL;
// every handle and crop edge follows the pointer and each number click places
// a badge; the editor wrapped round a pin at the screen's left edge shows the
// size and zoom too.
// Review pictures go under tests/review/editor-fit.
#include "capture/annotation/annotation_package.h"
#include "capture/annotation/hit_testing.h"
#include "capture/annotation/item_shapes.h"
#include "tests/capture/shell/fit_run.h"
#include "tests/capture/shell/plugin_windows.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/fit_desktop.h"
#include "tests/support/plain_area.h"
#include "tests/support/window_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

using namespace qx::testhost;
namespace annot = qx::capture::annot;
using qx::testsupport::fitProblems;
using qx::testsupport::plainAreaProblems;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;

namespace {

constexpr auto patience = 60s;
constexpr xcb_keysym_t keyE = 'e';
const char* const locales[] = {"zh", "en", "ru"};
const char* const renderers[] = {"software", "opengl"};

std::vector<std::string> statusProblems(const ProbeWindow& window);

class EditorFitRun : public FitRun {
protected:
    void SetUp() override
    {
        FitRun::SetUp();
        scale = desktop.factor();
    }

    // The probe tells places in the plug-in's units; the pointer moves in pixels.
    QPoint onScreen(QPoint p) const { return QPoint(int(std::lround(p.x() * scale)), int(std::lround(p.y() * scale))); }

    std::string picture(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const std::string file = files / "picture.png";
        EXPECT_TRUE(image.save(QString::fromStdString(file)));
        return file;
    }

    void keep(const ProbeWindow& window, const std::string& name) const
    {
        const std::string base = desktop.reviewFolder();
        if (base.empty())
            return;
        const QString folder = QString::fromStdString(base);
        QDir().mkpath(folder);
        const QRect g = window.geometry;
        QGuiApplication::primaryScreen()
            ->grabWindow(0, g.x(), g.y(), g.width(), g.height())
            .save(folder + "/" + QString::fromStdString(name) + ".png");
    }

    void click(QPoint logical) const
    {
        const QPoint at = onScreen(logical);
        movePointer(at.x(), at.y());
        pressLeft(true);
        pressLeft(false);
    }

    // Clicks the rectangle tool, again where it now is when a busy desktop lost
    // the click, until the style row shows.
    std::optional<ProbeWindow> chooseRectangle(const ProbeWindow& shown) const
    {
        std::optional<ProbeWindow> window = shown;
        for (int attempt = 0; attempt < 3 && window; ++attempt) {
            const QPoint at = window->screenCenter(QStringLiteral("captureToolbarTool0"));
            if (at.x() < 0)
                return std::nullopt;
            click(at);
            if (auto chosen = probe.waitSettled("EditWindow", 30s, styleRowShown)) {
                // The window widens for its rows once the row shows: what counts is where it settles.
                auto widened = probe.waitSettled(
                    "EditWindow", 30s, [](const ProbeWindow& w) { return statusProblems(w).empty(); });
                return widened ? widened : chosen;
            }
            window = probe.waitSettled("EditWindow", patience);
        }
        return std::nullopt;
    }

    static bool styleRowShown(const ProbeWindow& w) { return w.find(QStringLiteral("editStylePanel")) != nullptr; }

    // The selected shape's rectangle in picture pixels, as its outline shows it
    // (one device pixel outside the shape; a picture pixel is a device pixel).
    std::optional<QRect> outlined(const ProbeWindow& w) const
    {
        const ProbeItem* shown = w.find(QStringLiteral("editPicture"));
        const ProbeItem* outline = w.find(QStringLiteral("selectionOutline"));
        if (!shown || !outline)
            return std::nullopt;
        const auto pixel = [&](double logical) { return int(std::lround(logical * scale)); };
        const QRectF r = outline->rect.translated(-shown->rect.topLeft());
        return QRect(
            QPoint(pixel(r.left()) + 1, pixel(r.top()) + 1), QPoint(pixel(r.right()) - 2, pixel(r.bottom()) - 2));
    }

    // Where the picture's top left pixel is on the screen, in its pixels: the
    // editor's window on the X server and where the editor's last layout line
    // for the window's present size puts the picture in it. Empty until both tell.
    std::optional<QPoint> pictureOnScreen(StandInHost& host, pid_t pid) const
    {
        const auto window = probe.waitSettled("EditWindow", patience);
        if (!window)
            return std::nullopt;
        std::optional<QPoint> client;
        for (const PluginWindow& w : shownPluginWindows(pid))
            if (w.title.rfind("编辑图片", 0) == 0)
                client = QPoint(w.x, w.y);
        const std::string log = host.process().log();
        static const std::regex layout(R"(window (\d+)x(\d+) logical, client at -?\d+,-?\d+ \d+x\d+, viewport )"
                                       R"(-?\d+,-?\d+ \d+x\d+ device px, top left of the picture in the window )"
                                       R"((-?\d+),(-?\d+),)");
        std::optional<QPoint> inWindow;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), layout); it != std::sregex_iterator(); ++it)
            if (std::stoi((*it)[1]) == window->geometry.width() && std::stoi((*it)[2]) == window->geometry.height())
                inWindow = QPoint(std::stoi((*it)[3]), std::stoi((*it)[4]));
        if (!client || !inWindow)
            return std::nullopt;
        return *client + *inWindow;
    }

    static bool tipShown(const ProbeWindow& w)
    {
        return std::any_of(w.items.cbegin(), w.items.cend(),
            [](const ProbeItem& item) { return item.is(QStringLiteral("HoverTipBody")) && item.opacity > 0; });
    }

    // Rests the pointer on toolbar buttons from one end to the other, each
    // until its tip has come, so that tips have stood over the title bar.
    void showTips(const ProbeWindow& window) const
    {
        for (const char* name :
            {"captureToolbarSelect", "captureToolbarTool0", "captureToolbarTool5", "captureToolbarHelp"}) {
            const QPoint at = window.screenCenter(QLatin1String(name));
            if (at.x() < 0)
                continue;
            const QPoint p = onScreen(at);
            movePointer(p.x(), p.y());
            EXPECT_TRUE(probe.waitWindow("EditWindow", 10s, tipShown)) << "no tip on " << name;
        }
    }

    // The title bar between its title and its caption buttons, on the screen
    // 1 s after the last tip went: plain, as the bar's own colour.
    std::vector<std::string> titleBarProblems(const std::string& review) const
    {
        const auto shown = probe.waitWindow("EditWindow", patience, [](const ProbeWindow& w) { return !tipShown(w); });
        if (!shown)
            return {"a tip stays"};
        std::this_thread::sleep_for(1s); // the time the issue gives the tip to leave nothing behind
        const auto window = probe.waitWindow("EditWindow");
        if (!window)
            return {"no editor window"};
        const ProbeItem* bar = nullptr;
        const ProbeItem* title = nullptr;
        for (const ProbeItem& item : window->items) {
            if (item.is(QStringLiteral("TitleBar")))
                bar = &item;
            else if (bar && !title && item.isText && !item.text.isEmpty() && window->descends(item, *bar))
                title = &item;
        }
        const ProbeItem* minimize = window->find(QStringLiteral("titleBarMinimize"));
        if (!bar || !title || !minimize)
            return {"no title bar with a title and caption buttons"};
        const QPoint from = onScreen(window->geometry.topLeft()
            + QPoint(int(std::ceil(title->rect.x() + title->contentWidth)) + 4, int(bar->rect.y()) + 2));
        const QPoint to = onScreen(window->geometry.topLeft()
            + QPoint(int(minimize->rect.x()) - 4, int(bar->rect.y() + bar->rect.height()) - 2));
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        keepShot(shot, window->geometry, review);
        return plainAreaProblems(shot, QRect(from, to));
    }

    void keepShot(const QImage& shot, const QRect& logical, const std::string& name) const
    {
        const std::string base = desktop.reviewFolder();
        if (base.empty())
            return;
        const QString folder = QString::fromStdString(base);
        QDir().mkpath(folder);
        shot.copy(QRect(onScreen(logical.topLeft()), onScreen(logical.bottomRight())))
            .save(folder + "/" + QString::fromStdString(name) + ".png");
    }

    TempFolder files;
    double scale = 1;
};

// The process's pins as the screen shows them, also those a window manager
// framed.
std::vector<PluginWindow> pinsOf(pid_t pid)
{
    std::vector<PluginWindow> pins;
    for (const PluginWindow& w : shownPluginWindows(pid))
        if (w.className == "Quillet.Pin")
            pins.push_back(w);
    return pins;
}

// The size text and the zoom button are shown, inside the window and clear of the style row.
std::vector<std::string> statusProblems(const ProbeWindow& window)
{
    std::vector<std::string> problems;
    const ProbeItem* row = window.find(QStringLiteral("editStylePanel"));
    const QRectF inside(0, 0, window.geometry.width(), window.geometry.height());
    for (const char* name : {"editSizeText", "editZoomButton"}) {
        const ProbeItem* item = window.find(QLatin1String(name));
        if (!item) {
            problems.push_back(std::string(name) + " is not shown");
            continue;
        }
        if (!inside.contains(item->rect))
            problems.push_back(std::string(name) + " is not inside the window");
        if (row && item->rect.intersects(row->rect))
            problems.push_back(std::string(name) + " lies on the style row");
    }
    return problems;
}

std::string describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height());
}

TEST_F(EditorFitRun, ASmallPictureKeepsItsSizeAndZoomBesideTheStyleRowAndDrawingMovesNothing)
{
    const std::string file = picture(QSize(480, 300));
    for (const char* renderer : renderers) {
        for (const char* locale : locales) {
            const std::string run = std::string(locale) + "-" + renderer;
            SCOPED_TRACE(run);
            FitStart how;
            how.initialize = {{"appearance", json::Object{{"renderer", renderer}}}};
            auto host = start(locale, how);
            ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", file}}));
            const auto opened = probe.waitSettled("EditWindow", patience);
            ASSERT_TRUE(opened) << host->process().fullLog();
            EXPECT_TRUE(host->process().waitForLog(std::string(renderer) == "software"
                    ? "Capture: drawing with Qt Quick's software renderer;"
                    : "Capture: drawing with OpenGL;"));
            showTips(*opened);
            const auto chosen = chooseRectangle(*opened);
            ASSERT_TRUE(chosen) << host->process().fullLog();
            keep(*chosen, "editor-tool-" + run);
            EXPECT_EQ(statusProblems(*chosen), std::vector<std::string>{});
            EXPECT_EQ(fitProblems(*chosen), std::vector<std::string>{});

            // The first shape, dragged on the picture, comes selected.
            const ProbeItem* shown = chosen->find(QStringLiteral("editPicture"));
            ASSERT_TRUE(shown);
            const QPoint centre = chosen->screenCenter(*shown);
            const QPoint c = onScreen(centre);
            dragLeft({{c.x() - 60, c.y() - 40}, {c.x(), c.y()}, {c.x() + 60, c.y() + 40}});
            const auto drawn = probe.waitSettled("EditWindow", patience,
                [](const ProbeWindow& w) { return w.find(QStringLiteral("deleteButton")) != nullptr; });
            ASSERT_TRUE(drawn) << host->process().fullLog();
            keep(*drawn, "editor-drawn-" + run);
            EXPECT_EQ(describe(drawn->geometry), describe(chosen->geometry)) << "the window keeps its size and place";
            const ProbeItem* after = drawn->find(QStringLiteral("editPicture"));
            ASSERT_TRUE(after);
            EXPECT_EQ(drawn->screenCenter(*after), centre) << "the picture stays where it was";
            EXPECT_EQ(statusProblems(*drawn), std::vector<std::string>{});
            EXPECT_EQ(fitProblems(*drawn), std::vector<std::string>{});
            EXPECT_EQ(titleBarProblems("editor-title-" + run), std::vector<std::string>{});
            shutDown(*host);
        }
    }
}

// Every handle of a rectangle drawn in the editor the host opened and every
// edge of the crop, dragged with the pointer, and three clicks of the number
// tool: the project Enter hands over holds the rectangle resized from its far
// sides, the picture cropped and three badges.
TEST_F(EditorFitRun, EveryHandleAndCropEdgeFollowsThePointerAndEachNumberClickPlacesABadge)
{
    // Wide enough for the editor's rows: the window need not widen when the style row shows.
    const std::string file = picture(QSize(1700, 600));
    auto host = start("zh");
    host->answerTool("clipboard_add_image", ToolAnswer::ok(json::Object{}));
    const pid_t pid = host->process().pid();
    ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", file}}));
    const auto opened = probe.waitSettled("EditWindow", patience);
    ASSERT_TRUE(opened) << host->process().fullLog();
    ASSERT_TRUE(chooseRectangle(*opened)) << host->process().fullLog();
    std::optional<QPoint> origin;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!(origin = pictureOnScreen(*host, pid)) && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(origin) << host->process().fullLog();
    const auto drag = [&](QPoint from, QPoint by) {
        const QPoint a = *origin + from, b = a + by;
        dragLeft({{a.x(), a.y()}, {a.x() + by.x() / 3, a.y() + by.y() / 3}, {(a.x() + b.x()) / 2, (a.y() + b.y()) / 2},
            {b.x(), b.y()}});
    };

    // A rectangle from (100, 80) to (300, 200), then each handle dragged
    // outwards, its top left one last: a press where the last one was would
    // be a double click.
    QRect expected(QPoint(100, 80), QPoint(300, 200));
    const auto dragged = [&](QPoint from, QPoint by) {
        drag(from, by);
        std::optional<QRect> shown;
        EXPECT_TRUE(probe.waitWindow(
            "EditWindow", 10s, [&](const ProbeWindow& w) { return (shown = outlined(w)) == expected; }))
            << "the rectangle shows at " << (shown ? describe(*shown) : "nothing") << ", not " << describe(expected);
    };
    dragged(QPoint(100, 80), QPoint(200, 120));
    const QPoint moves[8] = {{-10, -8}, {0, -7}, {9, -6}, {8, 0}, {7, 6}, {0, 5}, {-6, 4}, {-5, 0}};
    for (const int handle : {1, 2, 3, 4, 5, 6, 7, 0}) {
        annot::Item shape;
        shape.kind = annot::Kind::Rect;
        shape.points = annot::rectPoints(expected);
        const QPoint grip = annot::floorPoint(annot::handlePoints(shape)[handle]);
        if (handle == 0 || handle >= 6)
            expected.setLeft(expected.left() + moves[handle].x());
        if (handle >= 2 && handle <= 4)
            expected.setRight(expected.right() + moves[handle].x());
        if (handle <= 2)
            expected.setTop(expected.top() + moves[handle].y());
        if (handle >= 4 && handle <= 6)
            expected.setBottom(expected.bottom() + moves[handle].y());
        dragged(grip, moves[handle]);
    }

    // Without a tool, each edge of the crop dragged inwards. Tools are chosen
    // with the pointer too: a window manager may hold a press back for a
    // moment, and a key typed meanwhile would overtake it. A click a busy
    // desktop lost is made again.
    const auto choose = [&](const char* button, bool selecting) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto window = probe.waitWindow("EditWindow");
            ASSERT_TRUE(window);
            click(window->screenCenter(QLatin1String(button)));
            if (probe.waitWindow("EditWindow", 10s, [&](const ProbeWindow& w) {
                    const ProbeItem* select = w.find(QStringLiteral("captureToolbarSelect"));
                    return select && select->current == int(selecting);
                }))
                return;
        }
        ADD_FAILURE() << button << " was never chosen";
    };
    choose("captureToolbarSelect", true);
    QRect crop(0, 0, 1700, 600);
    const struct {
        QPoint grip, by;
    } edges[] = {{{0, 300}, {40, 0}}, {{850, 0}, {0, 30}}, {{1699, 300}, {-50, 0}}, {{850, 599}, {0, -20}}};
    for (const auto& edge : edges) {
        drag(edge.grip, edge.by);
        crop.adjust(edge.grip.x() == 0 ? edge.by.x() : 0, edge.grip.y() == 0 ? edge.by.y() : 0,
            edge.grip.x() == 1699 ? edge.by.x() : 0, edge.grip.y() == 599 ? edge.by.y() : 0);
        // The size below the picture is the crop's.
        const QString size = QStringLiteral("%1 × %2").arg(crop.width()).arg(crop.height());
        EXPECT_TRUE(probe.waitWindow("EditWindow", 10s,
            [&](const ProbeWindow& w) {
                const ProbeItem* text = w.find(QStringLiteral("editSizeText"));
                return text && text->text == size;
            }))
            << "the crop is not " << size.toStdString();
    }

    // Three clicks of the number tool, away from the rectangle.
    choose("captureToolbarTool7", false);
    for (const QPoint at : {QPoint(600, 100), QPoint(800, 400), QPoint(1200, 250)}) {
        const QPoint p = *origin + at;
        movePointer(p.x(), p.y());
        pressLeft(true);
        pressLeft(false);
        // The badge's note opens beside it.
        EXPECT_TRUE(probe.waitWindow("EditWindow", 10s,
            [&](const ProbeWindow& w) {
                const ProbeItem* hint = w.find(QStringLiteral("noteHint"));
                const QPoint note = hint ? onScreen(w.screenCenter(*hint)) : QPoint(-1000, -1000);
                return (note - p).manhattanLength() < int(160 * scale);
            }))
            << "no badge at " << at.x() << "," << at.y();
    }
    const auto window = probe.waitWindow("EditWindow");
    ASSERT_TRUE(window);
    click(window->screenCenter(QStringLiteral("captureToolbar_copy")));
    const auto copied = host->waitToolCall("clipboard_add_image", patience);
    ASSERT_TRUE(copied) << host->process().fullLog();
    ASSERT_TRUE(copied->contains("project"));
    const std::string bytes = readFile(copied->get("project").asString());
    const auto project = annot::unpack(QByteArray::fromStdString(bytes));
    ASSERT_TRUE(project);
    int rectangles = 0, badges = 0;
    for (const annot::Item& item : project->document.items) {
        if (item.kind == annot::Kind::Rect) {
            ++rectangles;
            EXPECT_EQ(annot::itemRect(item), expected);
        }
        badges += item.kind == annot::Kind::Number;
    }
    EXPECT_EQ(rectangles, 1);
    EXPECT_EQ(badges, 3);
    EXPECT_EQ(project->document.crop, crop);
    shutDown(*host);
}

// A pin dragged to the screen's left edge, edited with its key: the window
// round it shows the size and the zoom beside the style row.
TEST_F(EditorFitRun, ThePinEditorAtTheScreensEdgeShowsItsSizeAndZoom)
{
    const auto own = desktop.managerUnlessRunning();
    ASSERT_TRUE(!own || own->manages()) << own->failure();
    const std::string file = picture(QSize(300, 200));
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        std::filesystem::remove_all(data / "pins"); // this start's pin alone, none kept from the last
        auto host = start(locale);
        const pid_t pid = host->process().pid();
        ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", file}}));
        const auto findPin = [&]() -> std::optional<PluginWindow> {
            for (const PluginWindow& w : pinsOf(pid))
                if (w.width >= 300 && w.height >= 200)
                    return w;
            return std::nullopt;
        };
        std::optional<PluginWindow> pin;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!(pin = findPin()) && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(pin) << host->process().fullLog();

        // Dragged by its middle until its left side is a few pixels from the screen's edge; its
        // shadow's margin may stay on the screen. A drag a busy desktop lost (the pin still
        // being put in place) is made again from where the pin now is.
        const auto atEdge = [&] {
            const auto now = findPin();
            return now && now->x <= 48 ? now : std::nullopt;
        };
        std::optional<PluginWindow> moved;
        for (int attempt = 0; attempt < 3 && pin && !moved; ++attempt, pin = findPin()) {
            const int y = pin->y + pin->height / 2;
            const int x = pin->x + pin->width / 2;
            const int to = x - pin->x + 4;
            dragLeft({{x, y}, {x - 10, y}, {(3 * x + to) / 4, y}, {(x + to) / 2, y}, {(x + 3 * to) / 4, y},
                {to, y}, {to, y}});
            const auto settled = std::chrono::steady_clock::now() + 10s;
            while (!(moved = atEdge()) && std::chrono::steady_clock::now() < settled)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        ASSERT_TRUE(moved) << (pin ? "the pin stays at x " + std::to_string(pin->x) : std::string("no pin"))
                           << "\n" << host->process().fullLog();

        // The pin takes the keys after a click where it stands; its edit key opens the editor round it.
        std::optional<ProbeWindow> opened;
        std::string tries;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            const auto now = atEdge();
            ASSERT_TRUE(now) << "the pin left the edge: " << (findPin() ? std::to_string(findPin()->x) : "gone");
            movePointer(now->x + now->width / 2, now->y + now->height / 2);
            pressLeft(true);
            pressLeft(false);
            XKeys().type({keyE});
            opened = probe.waitSettled("EditWindow", 10s);
            tries += "clicked pin " + std::to_string(now->id) + " at " + std::to_string(now->x + now->width / 2) + ","
                + std::to_string(now->y + now->height / 2) + ", then the focus was on " + std::to_string(inputFocus())
                + "\n";
        }
        ASSERT_TRUE(opened) << tries << host->process().fullLog();
        const auto chosen = chooseRectangle(*opened);
        ASSERT_TRUE(chosen) << host->process().fullLog();
        keep(*chosen, std::string("edit-pin-edge-") + locale);
        EXPECT_EQ(statusProblems(*chosen), std::vector<std::string>{}) << describe(chosen->geometry);
        EXPECT_EQ(fitProblems(*chosen), std::vector<std::string>{});
        shutDown(*host);
    }
}

} // namespace
