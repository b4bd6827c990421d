// The capture overlay as a user meets it, in Chinese, English and Russian,
// with the software renderer: the magnifier's lines, the shade around a
// selection whose edges fall between logical pixels, the key hints card where
// the selection and the toolbar take both bottom corners, and the toolbar's
// key list clear of them both, scrolling what it cannot show. Review pictures
// go under tests/review/overlay.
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
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QRasterWindow>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace qx::testhost;
using qx::testsupport::fitProblems;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;

namespace {

constexpr auto patience = 60s;
constexpr xcb_keysym_t escapeKey = 0xff1b, f1Key = 0xffbe;
const char* const locales[] = {"zh", "en", "ru"};

// A plain bright desktop, so that the shade shows what it dims.
class Backdrop : public QRasterWindow {
public:
    Backdrop()
    {
        setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white); }
};

bool meets(const QRectF& a, const QRectF& b)
{
    const QRectF both = a.intersected(b);
    return both.width() > 0.5 && both.height() > 0.5;
}

class OverlayFitRun : public FitRun {
protected:
    void SetUp() override
    {
        FitRun::SetUp();
        factor = desktop.factor();
    }

    std::unique_ptr<StandInHost> start(const std::string& locale)
    {
        FitStart how;
        how.settings = "[Capture]\nLine=false\n";
        how.initialize = {{"appearance", json::Object{{"renderer", "software"}}}};
        return FitRun::start(locale, how);
    }

    // The overlay's logical pixels on the screen, where XTest sends the pointer.
    QPoint physical(QPointF logical) const
    {
        return QPoint(int(std::lround(logical.x() * factor)), int(std::lround(logical.y() * factor)));
    }
    QRect physical(const QRectF& logical) const
    {
        return QRect(physical(logical.topLeft()), physical(logical.bottomRight()) - QPoint(1, 1));
    }
    void click(const ProbeWindow& window, const ProbeItem& item) const
    {
        const QPoint at = physical(window.screenCenter(item));
        movePointer(at.x(), at.y());
        pressLeft(true);
        pressLeft(false);
    }

    void keep(const QImage& picture, const std::string& name) const
    {
        qx::testsupport::keepForReview(desktop, picture, name);
    }

    static QImage screen()
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Every toolbar card shown, in the overlay's coordinates.
    static std::vector<QRectF> toolbarCards(const ProbeWindow& overlay)
    {
        std::vector<QRectF> cards;
        for (int n = 1; n <= 6; ++n)
            if (const ProbeItem* card = overlay.find(QStringLiteral("captureToolbarRow%1").arg(n)))
                cards.push_back(card->rect);
        return cards;
    }

    double factor = 1;
};

TEST_F(OverlayFitRun, TheMagnifierShadeKeyHintsAndKeyListFitInEachLanguage)
{
    const auto own = desktop.managerUnlessRunning();
    ASSERT_TRUE(!own || own->manages()) << own->failure();
    Backdrop backdrop;
    backdrop.show();
    const auto painted = std::chrono::steady_clock::now() + patience;
    while (qRed(screen().pixel(100, 100)) != 255 && std::chrono::steady_clock::now() < painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(qRed(screen().pixel(100, 100)), 255) << "the white desktop is not shown";
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        const pid_t pid = host->process().pid();
        movePointer(960, 300);
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "start"}}}}));
        ASSERT_TRUE(overlayTookThePointer(pid, patience, [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        })) << host->process().fullLog();

        // The magnifier's hint is one line, as its position line is.
        movePointer(961, 301);
        const auto magnified = probe.waitWindow("CaptureOverlay", patience,
            [](const ProbeWindow& w) { return w.find("captureMagnifierHint") && w.find("captureMagnifierPosition"); });
        ASSERT_TRUE(magnified) << host->process().fullLog();
        const ProbeItem* hint = magnified->find("captureMagnifierHint");
        EXPECT_LE(hint->contentHeight, magnified->find("captureMagnifierPosition")->contentHeight + 0.5)
            << "the hint \"" << hint->text.toStdString() << "\" wraps in " << hint->rect.width() << " px";
        EXPECT_LE(hint->contentWidth, hint->rect.width() + 0.5) << hint->text.toStdString();

        // A selection low and wide enough that it and the toolbar take both bottom
        // corners; its edges are odd pixels, between logical pixels at 1.25 and 1.5.
        dragLeft({{301, 651}, {900, 800}, {1651, 951}});
        const auto selected = probe.waitWindow("CaptureOverlay", patience, [](const ProbeWindow& w) {
            const ProbeItem* bar = w.find("captureToolbarRow1");
            return bar && bar->opacity > 0.99 && w.find("captureSelection");
        });
        ASSERT_TRUE(selected) << host->process().fullLog();
        const QRectF selection = selected->find("captureSelection")->rect;
        const std::vector<QRectF> cards = toolbarCards(*selected);
        for (const QRectF& card : cards)
            EXPECT_LE(card.right(), selected->geometry.width() + 0.5) << "a toolbar card leaves the screen";

        // Below the selection's frame, left of it and of its handles, the desktop is dimmed once.
        const QRect chosen = physical(selection);
        const int line = std::max(1, int(std::lround(factor)));
        QImage shot = screen();
        const auto shaded = std::chrono::steady_clock::now() + 10s;
        while (std::abs(qRed(shot.pixel(chosen.left() / 2, chosen.bottom() + 12)) - 140) > 3
            && std::chrono::steady_clock::now() < shaded) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            shot = screen();
        }
        keep(shot, std::string("shade-") + locale);
        int doubled = 0;
        std::string where;
        for (int y = chosen.bottom() + line + 1; y <= chosen.bottom() + line + 6; ++y)
            for (int x = 0; x < chosen.left() - 8 * line; ++x)
                if (const int red = qRed(shot.pixel(x, y)); std::abs(red - 140) > 3 && ++doubled <= 4)
                    where += " " + std::to_string(x) + "," + std::to_string(y) + ":" + std::to_string(red);
        EXPECT_EQ(doubled, 0) << "pixels below the selection not dimmed once:" << where;

        // The key hints come up after a pause, or by F1 where a move before the
        // selection put them away for this capture, clear of the selection and the toolbar.
        const auto hintsUp = [](const ProbeWindow& w) {
            const ProbeItem* card = w.find("captureKeyHintsCard");
            return card && card->opacity > 0.1;
        };
        auto hinted = probe.waitWindow("CaptureOverlay", 4s, hintsUp);
        if (!hinted) {
            XKeys().type({f1Key});
            hinted = probe.waitWindow("CaptureOverlay", patience, hintsUp);
        }
        if (!hinted)
            keep(screen(), std::string("no-hints-") + locale);
        ASSERT_TRUE(hinted) << "no key hints card\n" << host->process().fullLog();
        const QRectF hints = hinted->find("captureKeyHintsCard")->rect;
        EXPECT_FALSE(meets(hints, selection)) << "the key hints cover the selection";
        for (const QRectF& card : toolbarCards(*hinted))
            EXPECT_FALSE(meets(hints, card)) << "the key hints cover the toolbar";
        EXPECT_TRUE(QRectF(0, 0, hinted->geometry.width(), hinted->geometry.height()).contains(hints));
        EXPECT_EQ(fitProblems(*hinted), std::vector<std::string>{});

        // The key list opens clear of both; what its room does not show scrolls.
        const ProbeItem* help = hinted->find("captureToolbarHelp");
        ASSERT_TRUE(help);
        click(*hinted, *help);
        const auto listed = probe.waitSettled("CaptureOverlay", patience,
            [](const ProbeWindow& w) { return w.find("captureKeysCard") && w.find("captureKeysView"); });
        ASSERT_TRUE(listed) << host->process().fullLog();
        keep(screen(), std::string("keys-") + locale);
        const QRectF list = listed->find("captureKeysCard")->rect;
        EXPECT_FALSE(meets(list, selection)) << "the key list covers the selection";
        for (const QRectF& card : toolbarCards(*listed))
            EXPECT_FALSE(meets(list, card)) << "the key list covers the toolbar";
        EXPECT_TRUE(QRectF(0, 0, listed->geometry.width(), listed->geometry.height()).contains(list));
        EXPECT_EQ(fitProblems(*listed), std::vector<std::string>{});
        const ProbeItem* view = listed->find("captureKeysView");
        if (view->contentHeight > view->rect.height() + 1) {
            const QPoint over = physical(listed->screenCenter(*view));
            movePointer(over.x(), over.y());
            for (int notch = 0; notch < 5; ++notch) {
                xpointer::send(XCB_BUTTON_PRESS, 5);
                xpointer::send(XCB_BUTTON_RELEASE, 5);
            }
            EXPECT_TRUE(probe.waitWindow("CaptureOverlay", 10s, [](const ProbeWindow& w) {
                const ProbeItem* scrolled = w.find("captureKeysView");
                return scrolled && scrolled->contentY > 10;
            })) << "the wheel does not scroll the key list";
        }
        XKeys keys;
        keys.type({escapeKey, escapeKey, escapeKey});
        shutDown(*host);
    }
}

} // namespace

namespace {

// The key hints card and the rectangles it must leave clear (the toolbar's cards).
struct HintsLook {
    QRectF card;
    double opacity = 0;
    std::vector<QRectF> toolbar;
};

std::optional<HintsLook> hintsOf(const ProbeWindow& overlay)
{
    const ProbeItem* card = overlay.find("captureKeyHintsCard");
    if (!card)
        return std::nullopt;
    HintsLook look{card->rect, card->opacity, {}};
    for (int n = 1; n <= 6; ++n)
        if (const ProbeItem* row = overlay.find(QStringLiteral("captureToolbarRow%1").arg(n)))
            look.toolbar.push_back(row->rect);
    return look;
}

} // namespace

// A selection over the whole screen leaves no corner free: F1 still brings
// the card, readable, over the selection and clear of the toolbar, wherever
// the pointer rests on the selection.
TEST_F(OverlayFitRun, F1ShowsTheKeyHintsOverASelectionThatTakesEveryCorner)
{
    const auto own = desktop.managerUnlessRunning();
    ASSERT_TRUE(!own || own->manages()) << own->failure();
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        const pid_t pid = host->process().pid();
        movePointer(960, 540);
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "start"}}}}));
        ASSERT_TRUE(overlayTookThePointer(pid, patience, [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        })) << host->process().fullLog();
        // A move before the selection puts the hints away until F1 asks for them.
        movePointer(961, 541);
        dragLeft({{3, 3}, {900, 500}, {1916, 1076}});
        const auto selected = probe.waitWindow("CaptureOverlay", patience, [](const ProbeWindow& w) {
            const ProbeItem* bar = w.find("captureToolbarRow1");
            return bar && bar->opacity > 0.99 && w.find("captureSelection");
        });
        ASSERT_TRUE(selected) << host->process().fullLog();
        // The pointer where a person leaves it: in the selection's middle, then by its bottom-left corner.
        for (const QPoint rest : {QPoint(960, 540), QPoint(60, 1020)}) {
            SCOPED_TRACE(rest.x());
            movePointer(rest.x(), rest.y());
            const auto shown = [](const ProbeWindow& w) {
                const std::optional<HintsLook> look = hintsOf(w);
                return look && look->opacity > 0.5;
            };
            std::optional<ProbeWindow> hinted = probe.waitSettled("CaptureOverlay", 3s, shown);
            if (!hinted) {
                XKeys().type({f1Key});
                hinted = probe.waitSettled("CaptureOverlay", patience, shown);
            }
            keep(screen(), std::string("hints-everywhere-") + locale + "-" + std::to_string(rest.x()));
            ASSERT_TRUE(hinted) << "F1 brought no readable key hints";
            const HintsLook look = *hintsOf(*hinted);
            EXPECT_TRUE(QRectF(0, 0, hinted->geometry.width(), hinted->geometry.height()).contains(look.card))
                << "the card leaves the monitor";
            for (const QRectF& row : look.toolbar)
                EXPECT_FALSE(meets(look.card, row)) << "the card covers the toolbar";
            EXPECT_LT(look.opacity, 0.99) << "the card over the selection hides what it covers";
            EXPECT_EQ(fitProblems(*hinted), std::vector<std::string>{});
            // F1 again puts it away.
            XKeys().type({f1Key});
            ASSERT_TRUE(probe.waitSettled("CaptureOverlay", patience, [](const ProbeWindow& w) {
                const std::optional<HintsLook> look = hintsOf(w);
                return !look || look->opacity < 0.01;
            }));
        }
        XKeys().type({escapeKey, escapeKey, escapeKey});
        shutDown(*host);
    }
}
