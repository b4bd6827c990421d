// The clothesline on an X server of its own: its strip window as the server
// sees it at scale 1 and 1.5, and the line host worked with the real pointer:
// hanging, dropping down, a click that copies and the menu that takes a
// picture down.

#include "capture/pins/line_geometry.h"
#include "capture/pins/line_host.h"
#include "capture/pins/line_peek.h"
#include "capture/pins/line_window.h"
#include "qx/platform/synthetic_input.h"
#include "tests/capture/pins/x_window_facts.h"
#include "tests/capture/stores/scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

using namespace qx::captureplugin;
namespace line = qx::capture::line;
namespace pf = qx::platform;

namespace {

constexpr int waitMs = 5000;
const QRect monitor(0, 0, 1920, 1080);

QImage gradient(QSize size, int hue)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, QColor::fromHsv(hue, 200, 100 + 155 * x / size.width()).rgb());
    return picture;
}

void saveReview(const QString& name)
{
    const QString folder = qEnvironmentVariable("QUILLET_REVIEW_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(folder + QLatin1Char('/') + name);
}

LineWindow::Look look()
{
    LineWindow::Look look;
    look.menuBackground = QColor(249, 249, 249);
    look.menuEdge = QColor(180, 180, 180);
    look.text = QColor(26, 26, 26);
    look.subtext = QColor(138, 138, 138);
    look.accentFill = QColor(15, 108, 189);
    look.dangerFill = QColor(196, 43, 28);
    look.success = QColor(15, 123, 15);
    return look;
}

} // namespace

TEST(LineStrip, HasItsClassTitleAndWholePixelSizeAtEachScale)
{
    struct Case {
        double s;
        QSize size;
    };
    // 1920 / 1.5 = 1280 logical pixels: the strip is 195 high, raised to 196 for whole pixels.
    const Case cases[] = {{1, {1920, 202}}, {1.5, {1920, 294}}};
    for (const Case& c : cases) {
        LineWindow window({});
        window.place(monitor, c.s, 60);
        window.setShown(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isShown(); }, waitMs)) << c.s;
        EXPECT_EQ(window.geometry(), QRect(QPoint(0, 0), c.size)) << c.s;
        EXPECT_TRUE(QTest::qWaitFor([&] { return rootGeometryOf(window.nativeId()) == window.geometry(); }, waitMs))
            << c.s;
        const XWindowFacts facts = factsOf(window.nativeId());
        EXPECT_EQ(facts.instance, QStringLiteral("Quillet.Clothesline"));
        EXPECT_EQ(facts.className, QStringLiteral("Quillet.Clothesline"));
        EXPECT_EQ(facts.title, QStringLiteral("Quillet 截图晾衣绳"));
        EXPECT_EQ(window.frameInterval(), 17);
        saveReview(QStringLiteral("empty-line-%1.png").arg(c.s));
        window.hideNow();
        EXPECT_FALSE(window.isShown());
    }
}

TEST(LinePeekOnTheDesktop, ShowsOnlyTheLastPictureAskedForAndKeepsItWhenAskedAgain)
{
    qx::capture::testing::ScratchFolder folder;
    const QString big = folder.file(QStringLiteral("big.png"));
    const QString small = folder.file(QStringLiteral("small.png"));
    ASSERT_TRUE(gradient({3000, 2000}, 30).save(big));
    ASSERT_TRUE(gradient({400, 300}, 200).save(small));
    LineZoom zoom;
    const QRect first(300, 250, 1200, 800);
    const QRect second(700, 250, 400, 300);
    zoom.show(1, big, first, 1);
    zoom.show(2, small, second, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoom.isShown(); }, waitMs));
    EXPECT_EQ(zoom.id(), 2u);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return rootGeometryOf(zoom.nativeId()) == LineZoom::frameRect(second, 1); }, waitMs));
    zoom.show(2, small, second, 1);
    EXPECT_TRUE(zoom.isShown());
    // A file gone meanwhile shows nothing; the next picture shows as usual.
    zoom.show(3, folder.file(QStringLiteral("gone.png")), first, 1);
    EXPECT_FALSE(zoom.isShown());
    zoom.show(4, big, first, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoom.isShown(); }, waitMs));
    EXPECT_EQ(zoom.id(), 4u);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return rootGeometryOf(zoom.nativeId()) == LineZoom::frameRect(first, 1); }, waitMs));
    zoom.hide();
    EXPECT_FALSE(zoom.isShown());
}

// Columns one pixel wide, black and white, shown 2.5 times smaller: averaged
// down they are grey everywhere; picked out they would stay black and white.
TEST(LinePeekOnTheDesktop, ALargePictureIsAveragedDownToItsPeek)
{
    qx::capture::testing::ScratchFolder folder;
    QImage stripes(2500, 1000, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QString path = folder.file(QStringLiteral("stripes.png"));
    ASSERT_TRUE(stripes.save(path));
    LineZoom zoom;
    const QRect peek(300, 250, 1000, 400);
    zoom.show(1, path, peek, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoom.isShown(); }, waitMs));
    const QRect inner = peek.adjusted(100, 100, -100, -100);
    const auto grey = [&] {
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, inner.x(), inner.y(), inner.width(), inner.height())
                                 .toImage();
        for (int y = 0; y < shown.height(); y += 7)
            for (int x = 0; x < shown.width(); ++x)
                if (const int g = qGreen(shown.pixel(x, y)); g < 64 || g > 191)
                    return false;
        return !shown.isNull();
    };
    EXPECT_TRUE(QTest::qWaitFor(grey, waitMs));
    zoom.hide();
}

TEST(LineHostOnTheDesktop, HangsDropsCopiesOnAClickAndTakesDownFromTheMenu)
{
    qx::capture::testing::ScratchFolder folder;
    int copies = 0;
    QSize copied;
    std::vector<int> menuIds;
    bool blocked = false;
    LineHost::Callbacks callbacks;
    callbacks.copy = [&](const QImage& picture, const QByteArray&) {
        ++copies;
        copied = picture.size();
    };
    callbacks.menu = [&](std::uint32_t owner, const std::vector<qx::shell::MenuItem>& items, QPoint) {
        EXPECT_NE(owner, 0u);
        menuIds.clear();
        for (const auto& item : items)
            menuIds.push_back(item.id);
        return 8; // "取下"
    };
    callbacks.blocked = [&] { return blocked; };
    callbacks.look = look;
    LineHost host(folder.path(), callbacks);
    host.configure(true, false, false, 12);

    // Automatic and blocked hangs write their files without dropping the line.
    host.hang(gradient({300, 200}, 20), QByteArray("project bytes"), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.store().items().size() == 1; }, waitMs));
    const line::Item first = host.store().items().first();
    EXPECT_EQ(QImage(first.file).size(), QSize(300, 200));
    EXPECT_EQ(QImage(first.thumb).size(), line::fitThumb({300, 200}, 3));
    EXPECT_EQ(folder.read(QFileInfo(first.project).fileName()), QByteArray("project bytes"));
    blocked = true;
    host.hang(gradient({800, 600}, 140), {}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.store().items().size() == 2; }, waitMs));
    EXPECT_FALSE(host.isLineShown());
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("index.json"))));

    // A hang the user asked for drops the line.
    blocked = false;
    pf::movePointer({960, 900});
    host.hang(gradient({400, 900}, 260), {}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.store().items().size() == 3 && host.window().isShown(); }, waitMs));
    const QList<QRect> cards = host.window().itemRects();
    ASSERT_EQ(cards.size(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.window().animating(); }, waitMs));
    saveReview(QStringLiteral("line-down.png"));

    // A click on a card copies its picture; the pointer on it keeps the line down.
    const QPoint middle = cards[1].center();
    pf::movePointer({middle.x(), middle.y()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootGeometryOf(host.window().nativeId()).contains(middle); }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.window().mouseEnabled(); }, waitMs));
    pf::click({middle.x(), middle.y()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return copies == 1; }, waitMs));
    EXPECT_EQ(copied, QSize(800, 600));
    EXPECT_TRUE(host.isLineShown());

    // Resting there opens the card's peek below the line.
    const LineZoom& zoom = host.window().zoom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoom.isShown(); }, waitMs));
    const QRect card = cards[1].adjusted(0, 8, 0, 0); // without the peg's rise
    const QRect peek = line::peekRect(QSize(800, 600), card, monitor, 1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return rootGeometryOf(zoom.nativeId()) == LineZoom::frameRect(peek, 1); }, waitMs));
    saveReview(QStringLiteral("line-peek.png"));

    // A right click opens the menu; "取下" takes that picture and its files down.
    const line::Item second = host.store().items()[1];
    pf::click({middle.x(), middle.y()}, pf::PointerButton::Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.store().items().size() == 2; }, waitMs));
    // Without pin, edit, recognition and save hooks their entries are left out.
    EXPECT_EQ(menuIds, (std::vector<int>{1, 10, 0, 7, 8, 9}));
    EXPECT_FALSE(QFile::exists(second.file));
    EXPECT_FALSE(QFile::exists(second.thumb));
    EXPECT_FALSE(zoom.isShown());

    // The cards beside it stay where they hung.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.window().animating(); }, waitMs));
    const QList<QRect> left = host.window().itemRects();
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].center(), cards[0].center());
    EXPECT_EQ(left[1].center(), cards[2].center());

    // Dragged along the rope past its neighbour, a card changes places with it.
    const std::uint64_t firstId = host.store().items()[0].id;
    const QPoint from = left[0].center();
    const QPoint to = left[1].center();
    pf::movePointer({from.x(), from.y()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.window().mouseEnabled(); }, waitMs));
    pf::drag({from.x(), from.y()}, {to.x(), to.y()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.store().items()[1].id == firstId; }, waitMs));
    EXPECT_FALSE(host.isBusy());

    // Switched off, the line goes away at once, keeps its files and hangs nothing more.
    host.configure(false, false, false, 12);
    EXPECT_FALSE(host.window().isShown());
    host.hang(gradient({50, 50}, 0), {}, true);
    EXPECT_EQ(host.store().items().size(), 2);
    EXPECT_TRUE(QFile::exists(first.file));
}

// A card taken down while the line is shown leaves every other card where it
// hung: the last, one in the middle or the first, among cards of many sizes.
TEST(LineStrip, ATakeDownLeavesTheOtherCardsWhereTheyHung)
{
    std::mt19937 random(104);
    for (int round = 0; round < 6; ++round) {
        const int count = 3 + int(random() % 6);
        QList<LineWindow::Entry> entries;
        for (int i = 0; i < count; ++i) {
            LineWindow::Entry entry;
            entry.id = std::uint64_t(i + 1);
            entry.size = QSize(200 + int(random() % 1800), 150 + int(random() % 1200));
            entry.timeText = QStringLiteral("12:00");
            entries.append(entry);
        }
        const int gone = round % 3 == 0 ? count - 1 : round % 3 == 1 ? count / 2 : 0;
        SCOPED_TRACE(::testing::Message() << count << " cards, taking down card " << gone);
        LineWindow window({});
        window.place(monitor, round % 2 ? 1.5 : 1, 60);
        window.setItems(entries, 0);
        window.setShown(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isShown() && !window.animating(); }, waitMs));
        const QList<QRect> before = window.itemRects();
        ASSERT_EQ(before.size(), count);

        window.startRemoval(entries[gone].id);
        entries.removeAt(gone);
        window.setItems(entries, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.animating(); }, waitMs));
        const QList<QRect> after = window.itemRects();
        ASSERT_EQ(after.size(), count - 1);
        for (int i = 0; i < count - 1; ++i) {
            const int was = i < gone ? i : i + 1;
            EXPECT_EQ(after[i].center(), before[was].center()) << "card " << was;
        }
        window.hideNow();
    }
}

// Without a family from the host the labels are in the application's font, as
// every other window is: an empty family is whatever fontconfig lists first.
TEST(LineStrip, LabelsAreInTheApplicationFontUnlessTheLookNamesOne)
{
    const QFont before = QGuiApplication::font();
    QGuiApplication::setFont(QFont(QStringLiteral("Nimbus Sans")));
    struct Case {
        const char* family;
        double s;
        const char* shown;
        int pixels;
    };
    for (const Case& c : {Case{"", 1, "Nimbus Sans", 12}, Case{"", 1.5, "Nimbus Sans", 18},
             Case{"Nimbus Roman", 1.25, "Nimbus Roman", 15}}) {
        LineWindow::Look look = ::look();
        look.fontFamily = QString::fromLatin1(c.family);
        const QFontInfo shown(LineWindow::labelFont(look, c.s));
        // fontconfig names the foundry after the family: "Nimbus Sans [urw]".
        EXPECT_TRUE(shown.family().startsWith(QLatin1String(c.shown)))
            << shown.family().toStdString() << " for \"" << c.family << "\" at " << c.s;
        EXPECT_EQ(shown.pixelSize(), c.pixels) << c.family << " at " << c.s;
    }
    QGuiApplication::setFont(before);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
