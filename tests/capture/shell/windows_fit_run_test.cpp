// The plug-in's own windows in Chinese, English and Russian, opened as the
// host and the user open them: every text and control inside its window and
// none cut short. Review pictures go under tests/review/windows (and
// windows-composited for the run under openbox with xcompmgr).
#include "tests/capture/shell/fit_run.h"
#include "tests/capture/shell/plugin_windows.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/fit_desktop.h"
#include "tests/support/review_picture.h"
#include "tests/support/window_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

using namespace qx::testhost;
using qx::testsupport::fitProblems;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;

namespace {

constexpr xcb_keysym_t returnKey = 0xff0d;
constexpr auto patience = 60s;
const char* const locales[] = {"zh", "en", "ru"};

class WindowsFitRun : public FitRun {
protected:
    // A window manager for this test, unless the whole run has one.
    std::unique_ptr<qx::testsupport::WindowManager> managed() { return desktop.managerUnlessRunning(); }

    std::unique_ptr<StandInHost> start(const std::string& locale, const std::string& scale = {})
    {
        FitStart how;
        how.scale = scale;
        how.patience = patience;
        return FitRun::start(locale, how);
    }

    // The plug-in's scale: the probe tells places in its own pixels, the screen has device pixels.
    double factor() const { return desktop.factor(); }
    QPoint onScreen(QPointF at) const
    {
        return QPoint(int(std::lround(at.x() * factor())), int(std::lround(at.y() * factor())));
    }
    QPoint onScreen(const ProbeWindow& window, const ProbeItem& item) const
    {
        return onScreen(QPointF(window.geometry.topLeft()) + item.rect.center());
    }
    QRect onScreen(const QRect& logical) const
    {
        return QRect(onScreen(QPointF(logical.topLeft())), onScreen(QPointF(logical.bottomRight() + QPoint(1, 1))))
            .adjusted(0, 0, -1, -1);
    }

    // What the screen shows of the window, kept for review.
    void keep(const ProbeWindow& window, const std::string& name) const
    {
        qx::testsupport::keepScreenForReview(desktop, onScreen(window.geometry), name);
    }

    TempFolder files;
};

// How the settings rows with a hotkey box are laid out: the box stays at the
// row's right, beside texts that keep at least 35 % of the row.
std::vector<std::string> hotkeyRowProblems(const ProbeWindow& window)
{
    std::vector<std::string> problems;
    for (const ProbeItem& box : window.items) {
        if (!box.is(QStringLiteral("HotkeyRecorder")))
            continue;
        const ProbeItem* row = nullptr;
        for (const ProbeItem& candidate : window.items)
            if (candidate.is(QStringLiteral("SettingRow")) && window.descends(box, candidate))
                row = &candidate;
        if (!row)
            continue;
        const std::string where = QStringLiteral("row at y %1").arg(row->rect.y()).toStdString();
        if (box.rect.right() < row->rect.right() - 18 - 2)
            problems.push_back(where + ": the key box is not at the row's right");
        for (const ProbeItem& text : window.items) {
            if (!text.isText || text.text.isEmpty() || !window.descends(text, *row) || window.descends(text, box))
                continue;
            bool onControl = false;
            for (const ProbeItem& button : window.items)
                onControl = onControl || (button.is(QStringLiteral("FlatButton")) && window.descends(text, button));
            if (!onControl && text.rect.width() < 0.35 * row->rect.width())
                problems.push_back(where + ": \"" + text.text.left(30).toStdString() + "\" is squeezed into "
                    + std::to_string(int(text.rect.width())) + " px");
        }
    }
    return problems;
}

const ProbeItem* tabStrip(const ProbeWindow& window)
{
    for (const ProbeItem& item : window.items)
        if (item.is(QStringLiteral("PageTabs")))
            return &item;
    return nullptr;
}

// The settings window on each of its tabs, clicked as a user does, at the
// width it opens with and dragged by its right edge as narrow as it goes; the
// first tab holds the hotkeys, one of them set.
TEST_F(WindowsFitRun, TheSettingsWindowFitsOnEveryTab)
{
    // Rows with a key box keep their texts wide at the width the window opens with; at its narrowest
    // they keep only what fits beside the box.
    const auto everyTab = [&](const ProbeWindow& shown, const std::string& name, bool wideRows) {
        SCOPED_TRACE(name);
        std::vector<QPoint> tabs; // where each tab's label is on the screen
        if (const ProbeItem* strip = tabStrip(shown))
            for (const ProbeItem& label : shown.items)
                if (label.isText && shown.descends(label, *strip))
                    tabs.push_back(onScreen(shown, label));
        ASSERT_GE(tabs.size(), 5u);
        for (std::size_t tab = 0; tab < tabs.size(); ++tab) {
            SCOPED_TRACE(tab);
            movePointer(tabs[tab].x(), tabs[tab].y());
            pressLeft(true);
            pressLeft(false);
            const auto window = probe.waitSettled("CaptureSettingsWindow", patience, [&](const ProbeWindow& w) {
                const ProbeItem* strip = tabStrip(w);
                return strip && strip->current == int(tab);
            });
            ASSERT_TRUE(window);
            keep(*window, name + "-" + std::to_string(tab));
            EXPECT_EQ(fitProblems(*window), std::vector<std::string>{});
            if (wideRows) {
                EXPECT_EQ(hotkeyRowProblems(*window), std::vector<std::string>{});
            }
        }
    };
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        std::filesystem::remove(data / "state.ini"); // a new user's window, not the size the last run left
        auto host = start(locale);
        ASSERT_TRUE(host->request("showSettings", {}, patience));
        const auto first = probe.waitSettled("CaptureSettingsWindow", patience);
        ASSERT_TRUE(first) << host->process().fullLog();
        everyTab(*first, "settings-" + std::string(locale), true);

        // The narrowest the window may be: its tabs and their margins, at least 560.
        const ProbeItem* strip = tabStrip(*first);
        ASSERT_TRUE(strip);
        const int narrowest = std::max(560, int(std::ceil(strip->rect.width())) + 48);
        const QRect g = first->geometry;
        const QPoint edge = onScreen(QPointF(g.right() - 2, g.center().y()));
        const QPoint far = onScreen(QPointF(g.left() + 200, g.center().y()));
        std::optional<ProbeWindow> narrow = first;
        if (g.width() > narrowest + 1) {
            movePointer(edge.x(), edge.y());
            pressLeft(true);
            // A window manager resizes from where the pointer is when it takes it, a moment after the
            // press: the pointer moves on a little at a time until the window follows, as a person's does.
            int width = g.width();
            const auto follows = [&](const ProbeWindow& w) { return (width = w.geometry.width()) < g.width(); };
            std::optional<ProbeWindow> started;
            for (int nudge = 1; !started && nudge <= 20; ++nudge) {
                movePointer(edge.x() - 4 * nudge, edge.y());
                started = probe.waitWindow("CaptureSettingsWindow", 3s, follows);
            }
            for (int step = 1; step <= 8; ++step)
                movePointer(edge.x() + (far.x() - edge.x()) * step / 8, edge.y());
            const auto dragged = probe.waitSettled("CaptureSettingsWindow", patience,
                [&](const ProbeWindow& w) { return (width = w.geometry.width()) <= narrowest + 1; });
            pressLeft(false);
            ASSERT_TRUE(started && dragged)
                << "the window did not follow its edge: " << width << " px, not " << narrowest;
            narrow = probe.waitSettled("CaptureSettingsWindow", patience);
            ASSERT_TRUE(narrow);
        }
        EXPECT_GE(narrow->geometry.width(), narrowest - 1) << "narrower than its tabs";
        EXPECT_NEAR(narrow->geometry.left(), g.left(), 1) << "the left edge moved";
        everyTab(*narrow, "settings-" + std::string(locale) + "-narrowest", false);
        shutDown(*host);
    }
}

// The group prompt grows for its error line, its buttons whole, also under
// a window manager that holds a window to its size limits.
TEST_F(WindowsFitRun, ThePinGroupPromptGrowsForItsError)
{
    const auto own = managed();
    ASSERT_TRUE(!own || own->manages()) << own->failure();
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        ASSERT_TRUE(host->notify("menu", {{"id", "pinGroupNew"}}));
        const auto asked = probe.waitSettled(
            "PinGroupPrompt", patience, [](const ProbeWindow& w) { return w.find("pinGroupNameInput"); });
        ASSERT_TRUE(asked) << host->process().fullLog();
        EXPECT_EQ(fitProblems(*asked), std::vector<std::string>{});
        // Keys typed before the prompt has the keyboard are lost: the user types once it has.
        const auto keyed = [&] { return focusOwner() == host->process().pid(); }; // the prompt is its only window
        const auto focusBy = std::chrono::steady_clock::now() + patience;
        while (!keyed() && std::chrono::steady_clock::now() < focusBy)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(keyed()) << "the prompt never got the keyboard";
        // The suggested name is selected: typing replaces it with a built-in one.
        XKeys user;
        user.type({'d', 'e', 'f', 'a', 'u', 'l', 't', returnKey});
        // Done when the prompt shows its error and has grown for it.
        const auto refused = probe.waitSettled("PinGroupPrompt", patience, [&](const ProbeWindow& w) {
            return w.find("pinGroupErrorText") && w.geometry.height() > asked->geometry.height();
        });
        ASSERT_TRUE(refused) << host->process().fullLog();
        keep(*refused, std::string("pin-group-prompt-") + locale);
        EXPECT_EQ(fitProblems(*refused), std::vector<std::string>{});
        shutDown(*host);
    }
}

// The editor with a picture.
TEST_F(WindowsFitRun, TheEditorFits)
{
    QImage picture(480, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const std::string file = files / "picture.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", file}}));
        const auto window = probe.waitSettled("EditWindow", patience);
        ASSERT_TRUE(window) << host->process().fullLog();
        keep(*window, std::string("editor-") + locale);
        EXPECT_EQ(fitProblems(*window), std::vector<std::string>{});
        shutDown(*host);
    }
}

// The recording panel for a region dragged on the overlay, as the user opens
// it from the tray: ready, with its options and every key shown, and for the
// full screen, under a window manager that frames it.
TEST_F(WindowsFitRun, TheRecordingPanelFitsWithItsOptions)
{
    const auto own = managed();
    ASSERT_TRUE(!own || own->manages()) << own->failure();
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        const pid_t pid = host->process().pid();
        movePointer(50, 50);
        ASSERT_TRUE(host->notify("menu", {{"id", "record"}}));
        ASSERT_TRUE(overlayTookThePointer(pid, patience, [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        })) << host->process().fullLog();
        dragLeft({{200, 150}, {350, 260}, {620, 420}});

        // Clicks go to the panel once the overlay has let the pointer go.
        const auto ready = probe.waitSettled("RecordingPanel", patience, [&](const ProbeWindow& w) {
            const ProbeItem* options = w.find("recordingOptions");
            return options && options->enabled && !overlayTakesThePointer(pid);
        });
        ASSERT_TRUE(ready) << host->process().fullLog();
        keep(*ready, std::string("recording-") + locale + "-ready");
        EXPECT_EQ(fitProblems(*ready), std::vector<std::string>{});

        const auto click = [&](const ProbeWindow& window, const char* name) {
            const ProbeItem* item = window.find(QString::fromLatin1(name));
            ASSERT_TRUE(item) << name;
            const QPoint at = onScreen(window, *item);
            movePointer(at.x(), at.y());
            pressLeft(true);
            pressLeft(false);
        };
        // A click a busy desktop lost (the panel still laying itself out) is clicked again where the button now is.
        const auto optionsShown = [](const ProbeWindow& w) { return w.find("recordingKeysAll") != nullptr; };
        std::optional<ProbeWindow> options;
        std::optional<ProbeWindow> panel = ready;
        for (int attempt = 0; attempt < 3 && !options && panel; ++attempt) {
            click(*panel, "recordingOptions");
            options = probe.waitSettled("RecordingPanel", 10s, optionsShown);
            if (!options)
                panel = probe.waitSettled("RecordingPanel", patience);
        }
        ASSERT_TRUE(options) << host->process().fullLog();
        EXPECT_EQ(fitProblems(*options), std::vector<std::string>{});
        const auto texts = [](const ProbeWindow& w) {
            return std::count_if(w.items.begin(), w.items.end(), [](const ProbeItem& i) { return i.isText; });
        };
        click(*options, "recordingKeysAll");
        // Every key also brings its caution line and the places for the keys.
        const auto allKeys = probe.waitSettled(
            "RecordingPanel", patience, [&](const ProbeWindow& w) { return texts(w) > texts(*options); });
        ASSERT_TRUE(allKeys);
        keep(*allKeys, std::string("recording-") + locale + "-all-keys");
        EXPECT_EQ(fitProblems(*allKeys), std::vector<std::string>{});

        click(*allKeys, "recordingFullScreen");
        const auto fullScreen = probe.waitSettled("RecordingPanel", patience, [](const ProbeWindow& w) {
            for (const ProbeItem& item : w.items)
                if (item.isText && item.text.contains(QStringLiteral("1920")))
                    return true;
            return false;
        });
        ASSERT_TRUE(fullScreen);
        keep(*fullScreen, std::string("recording-") + locale + "-full-screen");
        EXPECT_EQ(fitProblems(*fullScreen), std::vector<std::string>{});
        shutDown(*host);
    }
}

// Moves another client's top-level window as a window manager does: itself
// on a bare server, through the manager's _NET_MOVERESIZE_WINDOW, as a pager
// asks, under one.
void moveWindow(std::uint32_t window, QPoint to)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t place[] = {std::uint32_t(to.x()), std::uint32_t(to.y())};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 22, "_NET_MOVERESIZE_WINDOW"), nullptr);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    // Static gravity (the window's own top-left), x and y given, from a pager.
    message.data.data32[0] = 10 | 1u << 8 | 1u << 9 | 2u << 12;
    message.data.data32[1] = std::uint32_t(to.x());
    message.data.data32[2] = std::uint32_t(to.y());
    std::free(atom);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    xcb_disconnect(c);
}

std::vector<PluginWindow> cardsOf(pid_t pid)
{
    std::vector<PluginWindow> cards;
    for (const PluginWindow& w : shownPluginWindows(pid))
        if (w.className == "Quillet.PinKeys")
            cards.push_back(w);
    return cards;
}

// What is wrong with a key card as the screen shows it (`shot`, the card's
// window): no ink of its texts and keys reaches into the padding along its
// sides (a text wider than its column runs there, or past the edge).
// `margin`, `pad` and `radius` are the card's shadow, padding and corner at
// its scale.
std::vector<std::string> cardProblems(const QImage& shot, int margin, QSize pad, int radius)
{
    std::vector<std::string> problems;
    const QRect window = shot.rect();
    const QRect face = window.adjusted(margin, margin, -margin, -margin);
    const QRgb background = shot.pixel(face.left() + pad.width() / 2, face.center().y());
    const auto ink = [&](int x, int y) {
        const QRgb p = shot.pixel(x, y);
        return std::max({std::abs(qRed(p) - qRed(background)), std::abs(qGreen(p) - qGreen(background)),
                   std::abs(qBlue(p) - qBlue(background))})
            > 40;
    };
    const int edge = 3; // the border line and its antialiasing
    const QRect sides[] = {
        QRect(QPoint(face.left() + edge, face.top() + radius),
            QPoint(face.left() + pad.width() - 2, face.bottom() - radius)),
        QRect(QPoint(face.right() - pad.width() + 2, face.top() + radius),
            QPoint(face.right() - edge, face.bottom() - radius)),
        QRect(QPoint(face.left() + radius, face.top() + edge),
            QPoint(face.right() - radius, face.top() + pad.height() - 3)),
        QRect(QPoint(face.left() + radius, face.bottom() - pad.height() + 3),
            QPoint(face.right() - radius, face.bottom() - edge)),
    };
    const char* names[] = {"left", "right", "top", "bottom"};
    for (int side = 0; side < 4; ++side) {
        const QRect band = sides[side] & shot.rect();
        int marked = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                marked += ink(x, y);
        if (marked > 0)
            problems.push_back(
                std::string("ink in the card's ") + names[side] + " padding (" + std::to_string(marked) + " px)");
    }
    int marked = 0;
    for (int y = face.top() + pad.height(); y < face.bottom() - pad.height(); ++y)
        for (int x = face.left() + pad.width(); x < face.right() - pad.width(); ++x)
            marked += ink(x, y);
    if (marked < 200)
        problems.push_back("the card shows no texts");
    return problems;
}

// The pin key card, drawn by the plug-in itself, after a click on a pin from
// a file, at the screen's scale 1 and at the desktop's (1.5 where the desktop
// has none): the pin lies at the pointer, the card clear of it, and its keys
// and texts lie whole on the card.
TEST_F(WindowsFitRun, ThePinKeyCardFitsItsTexts)
{
    // Small, so that the card finds room beside the pin in the middle of the screen.
    const QSize pictureSize(160, 100);
    QImage picture(pictureSize, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const std::string file = files / "pin.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    const QPoint pointer(1130, 430);
    std::map<std::string, int> widthAtOne;
    for (const std::string& factor : {std::string("1"), desktop.scale().empty() ? "1.5" : desktop.scale()}) {
        const double scale = std::stod(factor);
        for (const char* locale : locales) {
            SCOPED_TRACE(std::string(locale) + " at " + factor);
            std::filesystem::remove_all(data / "pins"); // this start's pin alone, none kept from the last
            auto host = start(locale, factor);
            const pid_t pid = host->process().pid();
            movePointer(pointer.x(), pointer.y());
            ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", file}}));
            const auto waitFor = [&](const std::function<std::optional<PluginWindow>()>& look,
                                     std::chrono::milliseconds bound = patience) {
                std::optional<PluginWindow> found;
                const auto deadline = std::chrono::steady_clock::now() + bound;
                while (!(found = look()) && std::chrono::steady_clock::now() < deadline)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                return found;
            };
            const auto findPin = [&]() -> std::optional<PluginWindow> {
                for (const PluginWindow& w : shownPluginWindows(pid))
                    if (w.className == "Quillet.Pin")
                        return w;
                return std::nullopt;
            };
            const auto listed = [&] {
                std::string all;
                for (const PluginWindow& w : shownPluginWindows(pid))
                    all += "[" + w.className + " " + std::to_string(w.x) + "," + std::to_string(w.y) + " "
                        + std::to_string(w.width) + "x" + std::to_string(w.height) + "]";
                return all;
            };
            ASSERT_TRUE(waitFor(findPin)) << listed() << host->process().fullLog();
            // The picture, centred in its frame, stands centred on the pointer (once a window manager has put it).
            const auto pictureOf = [&](const PluginWindow& w) {
                return QRect(
                    QPoint(w.x + (w.width - pictureSize.width()) / 2, w.y + (w.height - pictureSize.height()) / 2),
                    pictureSize);
            };
            const auto atThePointer = [&]() -> std::optional<PluginWindow> {
                const std::optional<PluginWindow> w = findPin();
                if (!w || std::abs(2 * w->x + w->width - 2 * pointer.x()) > 4
                    || std::abs(2 * w->y + w->height - 2 * pointer.y()) > 4)
                    return std::nullopt;
                return w;
            };
            EXPECT_TRUE(waitFor(atThePointer, 10s))
                << "the pin is not at the pointer " << pointer.x() << "," << pointer.y() << ": " << listed();
            // A click a busy desktop lost (the pin still being put in place) is clicked again where it now is.
            std::optional<PluginWindow> card;
            std::optional<PluginWindow> pin;
            for (int attempt = 0; attempt < 3 && !card; ++attempt) {
                pin = findPin();
                if (!pin)
                    break;
                movePointer(pin->x + pin->width / 2, pin->y + pin->height / 2);
                pressLeft(true);
                pressLeft(false);
                card = waitFor(
                    [&]() -> std::optional<PluginWindow> {
                        const auto cards = cardsOf(pid);
                        if (cards.empty())
                            return std::nullopt;
                        return cards.front();
                    },
                    10s);
            }
            ASSERT_TRUE(card) << listed() << host->process().fullLog();
            const QRect window(card->x, card->y, card->width, card->height);
            ASSERT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(window))
                << "the card is not inside the screen";
            const auto coversThePin = [&] {
                const std::optional<PluginWindow> now = findPin();
                return now && window.intersects(pictureOf(*now));
            };
            EXPECT_FALSE(coversThePin()) << listed();
            const auto at = [&](double v) { return int(std::lround(v * scale)); };
            const auto problems
                = [&](const QImage& shot) { return cardProblems(shot, at(8), QSize(at(12), at(10)), at(8) + 2); };
            // It is painted once mapped and fades in: what counts is the picture it settles on,
            // read quickly (the card itself, not the screen) within the seconds it stays.
            const std::vector<std::string> blank{"the card shows no texts"};
            QImage shot, last;
            const auto settleBy = std::chrono::steady_clock::now() + 15s;
            do {
                last = shot;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                shot = QGuiApplication::primaryScreen()
                           ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
            } while ((last.isNull() || last != shot || problems(shot) == blank)
                && std::chrono::steady_clock::now() < settleBy);
            const auto still = cardsOf(pid);
            ASSERT_EQ(still.size(), 1u) << "the card stays";
            ASSERT_EQ(QRect(still[0].x, still[0].y, still[0].width, still[0].height), window);
            EXPECT_FALSE(coversThePin()) << listed();
            const std::string name = std::string("pin-key-card-") + locale
                + (scale == 1 ? "" : "-" + std::to_string(int(std::lround(scale * 100))));
            if (const std::string folder = desktop.reviewFolder(); !folder.empty()) {
                QDir().mkpath(QString::fromStdString(folder));
                shot.save(QString::fromStdString(folder + "/" + name + ".png"));
            }
            EXPECT_EQ(problems(shot), std::vector<std::string>{})
                << "card " << card->x << "," << card->y << " " << card->width << "x" << card->height << ", pin "
                << pin->x << "," << pin->y << " " << pin->width << "x" << pin->height;
            if (scale == 1)
                widthAtOne[locale] = card->width;
            else
                EXPECT_GT(card->width, (1 + 0.6 * (scale - 1)) * widthAtOne[locale])
                    << "the card is drawn at the screen's scale";

            // Moved from outside, as a window manager may move it, onto the card's place: the card
            // goes where it leaves the pin clear.
            const std::optional<PluginWindow> before = findPin();
            ASSERT_TRUE(before);
            moveWindow(before->id, window.center() - QPoint(before->width / 2, before->height / 2));
            std::optional<PluginWindow> moved;
            const auto replaced = waitFor([&]() -> std::optional<PluginWindow> {
                moved = findPin();
                const auto cards = cardsOf(pid);
                if (!moved || (moved->x == before->x && moved->y == before->y) || cards.size() != 1
                    || QRect(cards[0].x, cards[0].y, cards[0].width, cards[0].height).intersects(pictureOf(*moved)))
                    return std::nullopt;
                return cards[0];
            });
            EXPECT_TRUE(replaced) << "the card stays over the moved pin: " << listed();
            shutDown(*host);
        }
    }
}

} // namespace
