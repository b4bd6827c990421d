// Pins on a real X server, worked with synthetic input the way a person
// works them: drag, corner resize, wheel zoom, Ctrl+wheel opacity, keys, and
// keeping across a new manager on the same data folder.

#include "capture/pins/pin_manager.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"
#include "tests/capture/pins/pin_test_screen.h"
#include "tests/capture/pins/x_window_facts.h"
#include "tests/capture/stores/scratch_folder.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace qx::capture;
using qx::capture::testing::ScratchFolder;
namespace pf = qx::platform;

namespace {

// The longest a wait may take, in milliseconds. qWaitFor keeps the event loop running and returns
// as soon as its condition holds, so a high limit costs time only when a test fails.
constexpr int waitMs = 5000;

// RGB32 has no alpha, so these pictures are opaque and their pins get the frame and shadow that
// the clear ring in the review test goes without.
QImage solid(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Shown and mapped on the server: input sent to its place now reaches it.
bool onScreen(const PinWindow* pin)
{
    // Qt's own flag is asked first, but it can be set before the server has mapped the window, so
    // the server is asked as well. A window it gives no facts for counts as not shown.
    if (!pin->isVisible())
        return false;
    const std::optional<pf::WindowFacts> facts = pf::windowFacts(pin->nativeId());
    return facts && facts->mapped;
}

pf::ScreenPoint at(QPoint p)
{
    return {p.x(), p.y()};
}

// Presses and releases one key; a modifier the caller holds stays down around it. A failed ASSERT
// here leaves only this helper, not the test that called it, and a failed press skips the release.
void tapKey(const char* keysym)
{
    ASSERT_TRUE(holdKey(keysym, true));
    ASSERT_TRUE(holdKey(keysym, false));
}

// A patterned window standing for the desktop below the pins.
class Backdrop : public QRasterWindow {
public:
    // It takes neither input nor focus, so clicks and keys meant for the pins are not caught by
    // the window standing behind them.
    Backdrop()
    {
        setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
        setGeometry(0, 0, 1920, 1080);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Squares of 40 pixels, coloured by whether their column and row add up to an even or odd
        // number. (20, 20) lies in the first, even one and is blue, which the review test waits
        // for and compares with.
        for (int y = 0; y < height(); y += 40) {
            for (int x = 0; x < width(); x += 40)
                painter.fillRect(x, y, 40, 40, ((x + y) / 40) % 2 ? QColor(240, 200, 40) : QColor(30, 90, 200));
        }
    }
};

class PinDesktop : public ::testing::Test {
protected:
    // The callbacks write into the fixture through this, so the fixture must outlive the manager
    // they are given to. It does, as the managers are locals of the test bodies.
    PinManager::Callbacks callbacks()
    {
        PinManager::Callbacks c;
        c.copyText = [this](const QString& text) { copied.append(text); };
        c.copyImage = [this](const QImage& picture, bool) { copiedPictures.append(picture); };
        c.remember = [this](PinWindow*) { ++remembered; };
        return c;
    }

    // Without a folder setKeepFolder is not called at all, so these pins are not written to disk.
    std::unique_ptr<PinManager> makeManager(const QString& keepFolder = {})
    {
        auto manager = std::make_unique<PinManager>(callbacks());
        if (!keepFolder.isEmpty())
            manager->setKeepFolder(keepFolder);
        return manager;
    }

    // rect is the whole window with its frame and shadow, not the picture: for a framed pin it
    // starts 9 pixels further left and up and is 18 larger each way.
    static bool shownAt(PinWindow* pin, QRect rect)
    {
        return QTest::qWaitFor([&] { return pin->isVisible() && pin->windowRect() == rect; }, waitMs);
    }

    // gtest builds a new fixture for each test, so these start out empty and the counts below can
    // be exact.
    QStringList copied;
    QList<QImage> copiedPictures;
    int remembered = 0;
};

} // namespace

TEST_F(PinDesktop, AFramedPinShowsWithItsClassTitleAndSizeAndEscClosesIt)
{
    auto manager = makeManager();
    // The point given is where the picture's top left goes, not the window's: 300 - 9 = 291 and
    // 200 - 9 = 191, with a width of 200 + 18 = 218.
    PinWindow* pin = manager->pin(solid({200, 150}, QColor(200, 30, 30)), QPoint(300, 200), true, {});
    ASSERT_TRUE(pin);
    // A 1-pixel frame and an 8-pixel shadow band on every side at 96 DPI.
    ASSERT_TRUE(shownAt(pin, QRect(291, 191, 218, 168)));
    const XWindowFacts facts = factsOf(pin->nativeId());
    EXPECT_EQ(facts.instance, "Quillet.Pin");
    EXPECT_EQ(facts.className, "Quillet.Pin");
    EXPECT_EQ(facts.title, "Quillet 贴图");
    ASSERT_TRUE(screenShows(QPoint(400, 275), qRgb(200, 30, 30)));
    EXPECT_TRUE(screenShows(QPoint(299, 275), qRgb(180, 180, 180))); // the frame

    // The click gives the pin the keyboard; without it Escape could go to another window.
    ASSERT_EQ(pf::click(at(QPoint(400, 275))), pf::error::success);
    tapKey("Escape");
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->pins().empty(); }, waitMs));
    EXPECT_EQ(remembered, 1);
}

TEST_F(PinDesktop, DragCornerResizeWheelZoomAndCtrlWheelOpacity)
{
    auto manager = makeManager();
    PinWindow* pin = manager->pin(solid({200, 100}, QColor(20, 160, 60)), QPoint(400, 300), true, {});
    ASSERT_TRUE(pin);
    ASSERT_TRUE(shownAt(pin, QRect(391, 291, 218, 118)));

    // Dragging the middle moves the pin by as much as the pointer moved.
    ASSERT_EQ(pf::drag({500, 350}, {560, 390}), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->pictureRect().topLeft() == QPoint(460, 340); }, waitMs))
        << pin->pictureRect().x() << "," << pin->pictureRect().y();

    // The bottom-right grip doubles the width; the top-left corner stays.
    ASSERT_EQ(pf::drag({659, 439}, {860, 439}), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(pin->zoom() - 2.0) < 0.02; }, waitMs)) << pin->zoom();
    EXPECT_EQ(pin->pictureRect().topLeft(), QPoint(460, 340));
    // The pointer did not move down, yet the height doubled too: the picture keeps its
    // proportions.
    EXPECT_EQ(pin->pictureRect().size(), QSize(400, 200));

    // One notch up from 200 % is the next level of the zoom table, about the pointer.
    const double before = pin->zoom();
    // (660, 440) is the middle of the enlarged picture: 460 + 400 / 2 and 340 + 200 / 2.
    ASSERT_EQ(pf::turnWheel(pf::WheelDirection::Up, 1, pf::ScreenPoint{660, 440}), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->zoom() > before + 0.01; }, waitMs));
    EXPECT_EQ(pin->hintText(), QStringLiteral("%1%").arg(std::lround(pin->zoom() * 100)));

    // Ctrl+wheel down fades the window by a tenth a notch.
    ASSERT_TRUE(holdKey("Control_L", true));
    // Three notches from full opacity: 1 - 3 * 0.1 = 0.7. The key is held around the turn, as the
    // wheel alone would zoom.
    ASSERT_EQ(pf::turnWheel(pf::WheelDirection::Down, 3, pf::ScreenPoint{660, 440}), pf::error::success);
    ASSERT_TRUE(holdKey("Control_L", false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(pin->opacity() - 0.7) < 1e-9; }, waitMs)) << pin->opacity();
    EXPECT_EQ(pin->hintText(), "透明度 70%");
    // The X server holds a window's opacity as a 32-bit number with 0xffffffff for opaque. This
    // checks that the value has reached the server and not just the pin's own field.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return factsOf(pin->nativeId()).opacity == quint32(std::llround(0.7 * 0xffffffffu)); }, waitMs));
}

TEST_F(PinDesktop, TheCloseButtonClosesOnlyWhenReleasedOverItAndADoubleClickResetsTheZoom)
{
    auto manager = makeManager();
    PinWindow* pin = manager->pin(solid({200, 200}, QColor(120, 120, 20)), QPoint(1000, 300), true, {});
    ASSERT_TRUE(pin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->isVisible(); }, waitMs));
    // Entering at the bottom right puts the 24-pixel button 8 pixels in from that corner.
    ASSERT_EQ(pf::movePointer({1150, 450}), pf::error::success);
    // The round button: black at alpha 150 over the picture, beside its cross.
    ASSERT_TRUE(screenShows(QPoint(1180, 472), qRgb(49, 49, 8), 6));
    const QPoint button(1180, 480);
    // Pressed on the button but released in the middle of the picture: this must neither close the
    // pin nor move it.
    ASSERT_EQ(pf::drag(at(button), {1100, 400}), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->isVisible(); }, waitMs));
    EXPECT_EQ(pin->pictureRect().topLeft(), QPoint(1000, 300)); // the button does not drag

    ASSERT_EQ(pf::turnWheel(pf::WheelDirection::Up, 2, pf::ScreenPoint{1100, 400}), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->zoom() > 1.0; }, waitMs));
    // The reset gives exactly 1.0, not a value near it, so the wait may compare without a
    // tolerance.
    ASSERT_EQ(pf::click({1100, 400}, pf::PointerButton::Left, 2), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->zoom() == 1.0; }, waitMs)) << pin->zoom();
    EXPECT_EQ(pin->hintText(), "100%");

    // Read anew, because zooming in and back may have moved the picture. bottomRight is its last
    // pixel, so 19 in from it is the middle of the button, as 1199 - 19 = 1180 was before.
    const QRect r = pin->pictureRect();
    ASSERT_EQ(pf::movePointer(at(r.bottomRight() - QPoint(30, 30))), pf::error::success);
    ASSERT_EQ(pf::click(at(r.bottomRight() - QPoint(19, 19))), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->pins().empty(); }, waitMs));
}

TEST_F(PinDesktop, WheelZoomStopsAtThePixelCap)
{
    auto manager = makeManager();
    // 6000 x 4000 is the 24-million-pixel budget: 100 % is the most it may show.
    PinWindow* pin = manager->pin(solid({6000, 4000}, QColor(90, 90, 90)), QPoint(0, 0), true, {});
    ASSERT_TRUE(pin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(pin); }, waitMs));
    EXPECT_EQ(pin->maximumZoom(), 1.0);
    ASSERT_EQ(pf::turnWheel(pf::WheelDirection::Up, 2, pf::ScreenPoint{500, 500}), pf::error::success);
    // The zoom must not change here, so the hint is the sign that the wheel has reached the pin.
    // Without this wait the next check could pass before the turn was handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pin->hintText().isEmpty(); }, waitMs));
    EXPECT_EQ(pin->zoom(), 1.0);
    // The cap stops only the way up; one notch down still zooms out.
    ASSERT_EQ(pf::turnWheel(pf::WheelDirection::Down, 1, pf::ScreenPoint{500, 500}), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->zoom() < 1.0; }, waitMs));
}

TEST_F(PinDesktop, APinnedTextCopiesItsTextAndShowsIt)
{
    auto manager = makeManager();
    QImage picture = solid({160, 40}, Qt::white);
    {
        // The painter must be gone before the picture is handed on, so it lives in a block of its
        // own.
        QPainter painter(&picture);
        painter.fillRect(10, 10, 60, 20, Qt::black); // stands for the drawn text
    }
    PinWindow* pin = manager->pinFitted(picture, QPoint(700, 500), QPoint(780, 520), false, QStringLiteral("贴图文字"));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->text(), "贴图文字");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->isVisible(); }, waitMs));
    // The place is read from the pin, since pinFitted may choose another than the point it is
    // given.
    const QRect r = pin->pictureRect();
    ASSERT_TRUE(screenShows(r.topLeft() + QPoint(20, 20), qRgb(0, 0, 0)));
    // (120, 20) lies on the white ground, right of the black bar that ends at x 69. The click
    // gives the pin the keyboard without starting on the drawn text.
    ASSERT_EQ(pf::click(at(r.topLeft() + QPoint(120, 20))), pf::error::success);
    ASSERT_TRUE(holdKey("Control_L", true));
    tapKey("c");
    ASSERT_TRUE(holdKey("Control_L", false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !copied.isEmpty(); }, waitMs));
    EXPECT_EQ(copied, QStringList{"贴图文字"});
    // A pin that carries text copies that text and no picture.
    EXPECT_TRUE(copiedPictures.isEmpty());
    // Copying all text of a text pin copies its text and says so in the status line.
    ASSERT_TRUE(holdKey("Shift_L", true));
    tapKey("c");
    ASSERT_TRUE(holdKey("Shift_L", false));
    // The list still holds the first copy, so the second one makes it two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return copied.size() == 2; }, waitMs));
    EXPECT_EQ(copied.last(), "贴图文字");
    EXPECT_EQ(pin->statusText(), "已复制全部文字");
}

TEST_F(PinDesktop, KeysMatchTheirBindingsExactly)
{
    int saves = 0;
    PinManager::Callbacks c = callbacks();
    c.save = [&saves](const QImage&, const QString&) { ++saves; };
    // Built here rather than by makeManager, which has no way to add the save callback.
    PinManager manager(c);
    CaptureKeys::Keys keys = CaptureKeys::defaults();
    // The table has one place per action; the actions not set here keep their default keys.
    keys[std::size_t(KeyAction::PinSave)] = QKeyCombination(Qt::Key_Return);
    keys[std::size_t(KeyAction::PinCopy)] = QKeyCombination(Qt::ShiftModifier, Qt::Key_X);
    keys[std::size_t(KeyAction::PinClose)] = QKeyCombination(Qt::Key_Q);
    manager.setKeys(keys);
    PinWindow* pin = manager.pin(solid({100, 100}, Qt::gray), QPoint(1300, 700), true, {});
    ASSERT_TRUE(pin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(pin); }, waitMs));
    ASSERT_EQ(pf::click({1350, 750}), pf::error::success);

    // Enter on the keypad counts as Return.
    tapKey("KP_Enter");
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves == 1; }, waitMs));
    // A binding with Shift wants Shift.
    tapKey("x");
    ASSERT_TRUE(holdKey("Shift_L", true));
    tapKey("x");
    ASSERT_TRUE(holdKey("Shift_L", false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return copiedPictures.size() == 1; }, waitMs));
    // With the close action moved to Q, Esc no longer closes.
    tapKey("Escape");
    // Input arrives in the order it was sent, so once this second save is seen, the Escape before
    // it has been handled too, and the counts below are final.
    tapKey("Return");
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves == 2; }, waitMs));
    EXPECT_EQ(manager.pins().size(), 1u);
    EXPECT_EQ(copiedPictures.size(), 1);
    tapKey("q");
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.pins().empty(); }, waitMs));
}

TEST_F(PinDesktop, KeptPinsComeBackWhereTheyWereAndClosingDeletesTheirFiles)
{
    ScratchFolder data;
    const QString folder = data.file(QStringLiteral("pins"));
    {
        auto manager = makeManager(folder);
        PinWindow* pin = manager->pin(solid({120, 80}, QColor(40, 40, 200)), QPoint(500, 400), true, {});
        ASSERT_TRUE(pin);
        // The first number in the name is the pin's id; the second goes up when the picture is
        // written anew, as a turn does.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(folder + "/pin-1-1.png"); }, waitMs));
        // The index is polled as well as the picture. While it cannot be parsed, fromJson gives a
        // null document, the list is empty and the wait goes on.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QJsonArray items
                    = QJsonDocument::fromJson(data.read("pins/index.json")).object().value("items").toArray();
                return items.size() == 1 && items[0].toObject().value("picture").toString() == "pin-1-1.png";
            },
            waitMs));
        // Moving it with the arrow keys rewrites the index only.
        ASSERT_EQ(pf::click(at(QPoint(560, 440))), pf::error::success);
        ASSERT_TRUE(holdKey("Shift_L", true));
        // Shift makes an arrow step 10 pixels: x goes from 500 to 510 while y stays at 400.
        tapKey("Right");
        ASSERT_TRUE(holdKey("Shift_L", false));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QJsonObject item = QJsonDocument::fromJson(data.read("pins/index.json"))
                                             .object()
                                             .value("items")
                                             .toArray()[0]
                                             .toObject();
                return item.value("x").toInt() == 510;
            },
            waitMs));
        const QJsonObject item
            = QJsonDocument::fromJson(data.read("pins/index.json")).object().value("items").toArray()[0].toObject();
        EXPECT_EQ(item.value("y").toInt(), 400);
        EXPECT_EQ(item.value("w").toInt(), 120);
        EXPECT_EQ(item.value("h").toInt(), 80);
        EXPECT_EQ(item.value("form").toString(), "full");
        // Still the first picture's name, so the move has not written the picture again.
        EXPECT_EQ(data.entries("pins"), (QStringList{"index.json", "pin-1-1.png"}));
    }
    // Ending the manager keeps the pin's files.
    EXPECT_EQ(data.entries("pins"), (QStringList{"index.json", "pin-1-1.png"}));

    auto manager = makeManager(folder);
    bool done = false;
    // With pins kept, restoring may finish after the call returns, so the test waits for the
    // callback before it looks at the list.
    manager->restoreKept([&done] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, waitMs));
    ASSERT_EQ(manager->pins().size(), 1u);
    // Borrowed: the manager's list owns the pin, and the pointer is not used after the close
    // below.
    PinWindow* pin = manager->pins().front().get();
    EXPECT_EQ(pin->pictureRect(), QRect(510, 400, 120, 80));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->isVisible(); }, waitMs));
    ASSERT_TRUE(screenShows(QPoint(570, 440), qRgb(40, 40, 200)));
    // Its automatic text use waits for the first input.
    EXPECT_FALSE(pin->textAuto());
    ASSERT_EQ(pf::click(at(QPoint(570, 440))), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->textAuto(); }, waitMs));

    pin->close();
    // No wait in between: the pin has left the list by the time close returns.
    ASSERT_TRUE(manager->pins().empty());
    // At once, not by a later pass.
    EXPECT_EQ(data.entries("pins"), QStringList{"index.json"});
    EXPECT_TRUE(QJsonDocument::fromJson(data.read("pins/index.json")).object().value("items").toArray().isEmpty());
}

TEST_F(PinDesktop, CollapsedAndTranslatedPinsComeBackAsTheyWereKept)
{
    ScratchFolder data;
    const QString folder = data.file(QStringLiteral("pins"));
    const QRgb translation = qRgb(200, 30, 30);
    // Kept outside the block, so that the place of the edge tab can be compared after the first
    // manager and its pins are gone.
    QPoint tab;
    {
        auto manager = makeManager(folder);
        PinWindow* tile = manager->pin(solid({120, 80}, QColor(40, 40, 200)), QPoint(200, 300), true, {});
        PinWindow* edged = manager->pin(solid({160, 100}, QColor(30, 160, 60)), QPoint(700, 400), true, {});
        ASSERT_TRUE(tile && edged);
        ASSERT_TRUE(
            edged->setTranslated(solid({160, 100}, QColor(translation)), "translated words", edged->revision()));
        // 1 folds the pin to a tile and 2 to a tab at the screen's edge. The index calls them
        // "tile" and "edge", and form() gives the same numbers after the restore.
        tile->collapse(1);
        edged->collapse(2);
        ASSERT_TRUE(edged->edgeTabRect());
        tab = edged->edgeTabRect()->topLeft();
        // Everything the second manager has to bring back must be in the index first: both forms,
        // the translated picture and that it was being shown.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QJsonArray items
                    = QJsonDocument::fromJson(data.read("pins/index.json")).object().value("items").toArray();
                return items.size() == 2 && items[0].toObject().value("form").toString() == "tile"
                    && items[1].toObject().value("form").toString() == "edge"
                    && !items[1].toObject().value("translated").toString().isEmpty()
                    && items[1].toObject().value("translationShown").toBool();
            },
            waitMs));
    }

    auto manager = makeManager(folder);
    bool done = false;
    manager->restoreKept([&done] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, waitMs));
    ASSERT_EQ(manager->pins().size(), 2u);
    // The pins come back in the order they were pinned, so the tile is first.
    PinWindow* tile = manager->pins()[0].get();
    PinWindow* edged = manager->pins()[1].get();
    EXPECT_EQ(tile->form(), 1);
    EXPECT_EQ(edged->form(), 2);
    ASSERT_TRUE(edged->edgeTabRect());
    EXPECT_EQ(edged->edgeTabRect()->topLeft(), tab);
    EXPECT_TRUE(edged->hasTranslation() && edged->translationShown());
    EXPECT_EQ(edged->translatedText(), "translated words");
    // Unfolding takes the pin back to where it was before it was collapsed, so that place was kept
    // along with the tab's.
    edged->expand();
    EXPECT_EQ(edged->pictureRect().topLeft(), QPoint(700, 400));
    EXPECT_EQ(edged->picture().pixel(10, 10), translation);
    // Both pictures survived: the translation was showing, and the toggle brings back the
    // original's green.
    edged->toggleTranslated();
    EXPECT_EQ(edged->picture().pixel(10, 10), qRgb(30, 160, 60));
}

TEST_F(PinDesktop, ATurnRewritesTheKeptPictureUnderNewNamesAndDropsTheOld)
{
    ScratchFolder data;
    const QString folder = data.file(QStringLiteral("pins"));
    auto manager = makeManager(folder);
    PinWindow* pin = manager->pin(solid({120, 60}, QColor(10, 120, 120)), QPoint(200, 600), true, {});
    ASSERT_TRUE(pin);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return data.entries("pins") == QStringList({"index.json", "pin-1-1.png"});
        },
        waitMs));
    // A move only rewrites the index.
    manager->setTopmostAll(false);
    // toBool(true) reads a missing value as true, so the wait ends only once false has really been
    // written.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !QJsonDocument::fromJson(data.read("pins/index.json"))
                        .object()
                        .value("items")
                        .toArray()[0]
                        .toObject()
                        .value("topmost")
                        .toBool(true);
        },
        waitMs));
    EXPECT_EQ(data.entries("pins"), (QStringList{"index.json", "pin-1-1.png"}));

    ASSERT_EQ(pf::click(at(QPoint(260, 630))), pf::error::success);
    // R turns the picture by a quarter, so 120 by 60 becomes 60 by 120.
    tapKey("r");
    // The whole listing is compared, so the wait ends only when the new picture is there and the
    // old one is gone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return data.entries("pins") == QStringList({"index.json", "pin-1-2.png"});
        },
        waitMs))
        << data.entries("pins").join(' ').toStdString();
    const QJsonObject item
        = QJsonDocument::fromJson(data.read("pins/index.json")).object().value("items").toArray()[0].toObject();
    EXPECT_EQ(item.value("picture").toString(), "pin-1-2.png");
    EXPECT_EQ(item.value("w").toInt(), 60);
    EXPECT_EQ(item.value("h").toInt(), 120);
}

TEST_F(PinDesktop, RestoreCallsItsDoneOnceAndKeepingOffDeletesTheKeptFiles)
{
    ScratchFolder data;
    const QString folder = data.file(QStringLiteral("pins"));
    {
        auto manager = makeManager(folder);
        int done = 0;
        manager->restoreKept([&done] { ++done; });
        EXPECT_EQ(done, 1); // nothing kept: at once
        manager->restoreKept([&done] { ++done; });
        EXPECT_EQ(done, 2); // a second restore only answers
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(manager->pin(solid({40, 40}, QColor(i * 60, 0, 0)), QPoint(100 + 60 * i, 800), true, {}));
        // Three pictures and the index make four entries.
        ASSERT_TRUE(QTest::qWaitFor([&] { return data.entries("pins").size() == 4; }, waitMs));
    }
    {
        auto manager = makeManager(folder);
        int done = 0;
        std::size_t pinsWhenDone = 0;
        // The number of pins is taken inside the callback, to show that the restored pins are
        // already in the list when it is called.
        manager->restoreKept([&] {
            ++done;
            pinsWhenDone = manager->pins().size();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done > 0; }, waitMs));
        EXPECT_EQ(pinsWhenDone, 3u);
        EXPECT_EQ(done, 1);
        // An empty folder name switches keeping off. The pictures are deleted before the call
        // returns and the index stays, while the open pins are left alone.
        manager->setKeepFolder(QString());
        EXPECT_EQ(data.entries("pins"), QStringList{"index.json"});
        EXPECT_EQ(manager->pins().size(), 3u);
    }
}

// Keeping switched off and on again in one run keeps every open pin anew,
// and a later move reaches the index; a new manager brings them all back.
TEST_F(PinDesktop, KeepingSwitchedOffAndOnKeepsTheOpenPinsAgain)
{
    ScratchFolder data;
    const QString folder = data.file(QStringLiteral("pins"));
    // Reads the file on every call, so a wait sees the index as it is at that moment.
    const auto keptItems
        = [&] { return QJsonDocument::fromJson(data.read("pins/index.json")).object().value("items").toArray(); };
    {
        auto manager = makeManager(folder);
        PinWindow* first = manager->pin(solid({60, 40}, QColor(200, 40, 40)), QPoint(300, 500), true, {});
        PinWindow* second = manager->pin(solid({70, 50}, QColor(40, 200, 40)), QPoint(600, 500), true, {});
        ASSERT_TRUE(first && second);
        ASSERT_TRUE(QTest::qWaitFor([&] { return keptItems().size() == 2; }, waitMs));
        manager->setKeepFolder(QString());
        EXPECT_EQ(data.entries("pins"), QStringList{"index.json"});
        manager->setKeepFolder(folder);
        // Restoring in a run that already has its pins must not open second copies: the index has
        // to come back to two items, not four.
        manager->restoreKept({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return keptItems().size() == 2; }, waitMs))
            << data.read("pins/index.json").toStdString();
        manager->setTopmostAll(false);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QJsonArray items = keptItems();
                return items.size() == 2 && !items[0].toObject().value("topmost").toBool(true)
                    && !items[1].toObject().value("topmost").toBool(true);
            },
            waitMs));
        // An item in the index is of use only if the picture it names is there, so the files are
        // checked too, not just the count.
        for (const QJsonValue& item : keptItems())
            EXPECT_TRUE(QFileInfo(folder + "/" + item.toObject().value("picture").toString()).isFile());
    }
    auto manager = makeManager(folder);
    bool done = false;
    manager->restoreKept([&done] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, waitMs));
    ASSERT_EQ(manager->pins().size(), 2u);
    // The same order, places and sizes as at first, although the files were deleted and written
    // again in between.
    EXPECT_EQ(manager->pins()[0]->pictureRect(), QRect(300, 500, 60, 40));
    EXPECT_EQ(manager->pins()[1]->pictureRect(), QRect(600, 500, 70, 50));
    EXPECT_FALSE(manager->pins()[0]->isTopmost());
}

// An index that does not read, met by the manager's own load: the kept
// picture is set aside, not swept, and the shell is told where, once.
TEST_F(PinDesktop, AnUnreadableIndexIsSetAsideAndToldOnce)
{
    ScratchFolder data;
    const QString folder = data.file(QStringLiteral("pins"));
    {
        auto manager = makeManager(folder);
        ASSERT_TRUE(manager->pin(solid({40, 30}, QColor(0, 0, 200)), QPoint(200, 200), true, {}));
        // The picture must be on disk before the manager ends, or there would be nothing to set
        // aside later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(folder + "/pin-1-1.png"); }, waitMs));
    }
    // Written after the first manager is gone, so that its own saving cannot replace it.
    data.write("pins/index.json", "");
    QStringList told;
    PinManager::Callbacks c = callbacks();
    c.keptSetAside = [&told](const QString& aside) { told.append(aside); };
    PinManager manager(std::move(c));
    // Three calls in a row that may meet the index; the list of told places must still have
    // exactly one entry.
    manager.setKeepFolder(folder);
    manager.restoreKept({});
    manager.keepNow();
    // ASSERT and not EXPECT, because told[0] is read below.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(manager.pins().empty());
    EXPECT_TRUE(QFileInfo(told[0] + "/pin-1-1.png").isFile()) << told[0].toStdString();
    // The picture was moved, not copied: nothing of it is left in the keep folder.
    EXPECT_FALSE(QFileInfo::exists(folder + "/pin-1-1.png"));
}

TEST_F(PinDesktop, GroupsAndHidingDecideWhichPinsShow)
{
    QStringList notices;
    int stored = 0;
    PinManager::Callbacks c = callbacks();
    c.notify = [&notices](const QString& text) { notices.append(text); };
    c.groupsChanged = [&stored] { ++stored; };
    PinManager manager(c);
    PinWindow* first = manager.pin(solid({80, 80}, Qt::gray), QPoint(100, 100), true, {});
    PinWindow* second = manager.pin(solid({80, 80}, Qt::darkGray), QPoint(300, 100), true, {});
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->isVisible() && second->isVisible(); }, waitMs));

    // A new group that is not the shown one takes the pin out of sight, with a toast.
    QString error;
    // Spaces at the ends of a name are dropped and a run of them inside becomes one, so the group
    // is called "工作 资料".
    const auto added = manager.moveToNewGroup(QStringLiteral(" 工作  资料 "), second, &error);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, "工作 资料");
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(notices, QStringList{"已新建分组「工作 资料」并移入贴图"});
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(manager.countInGroup(QString()), 1);
    EXPECT_EQ(manager.countInGroup(QStringLiteral("g9")), 1); // no such group: the default one
    EXPECT_EQ(manager.countInGroup(added->id), 1);

    // Only the chosen group shows, so the two pins change places: the second appears and the first
    // goes.
    manager.selectGroup(added->id);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    // Shown pins are told in the pin itself.
    manager.moveToGroup(first, added->id);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->hintText(), "已移至「工作 资料」");
    // An empty text clears the hint at once, without waiting for it to run out.
    first->showHint(QString());
    EXPECT_EQ(first->hintText(), QString());
    first->showHint(QStringLiteral("固定"), true);
    EXPECT_EQ(first->hintText(), "固定");
    first->setStatus(2);
    EXPECT_EQ(first->statusText(), "识别文字中…");
    first->setStatus(0);
    EXPECT_EQ(first->statusText(), QString());
    // Still the one toast from the new group: the move of a pin in view was told by its own hint.
    EXPECT_EQ(notices.size(), 1);

    // While all groups show, a new pin joins the default group.
    manager.showAllGroups();
    PinWindow* third = manager.pin(solid({80, 80}, Qt::black), QPoint(500, 100), true, {});
    ASSERT_TRUE(third);
    EXPECT_EQ(third->group(), QString());

    // Hiding all pins, then pinning again, shows them all.
    manager.setHidden(true);
    EXPECT_FALSE(first->isVisible() || second->isVisible() || third->isVisible());
    PinWindow* fourth = manager.pin(solid({80, 80}, Qt::white), QPoint(700, 100), true, {});
    ASSERT_TRUE(fourth);
    EXPECT_TRUE(first->isVisible() && second->isVisible() && third->isVisible() && fourth->isVisible());

    // Removing a group closes none of its pins. The first and second fall back to the default
    // group, where the third and fourth already are, which makes four.
    EXPECT_TRUE(manager.removeGroup(added->id));
    EXPECT_EQ(first->group(), QString());
    EXPECT_EQ(manager.countInGroup(QString()), 4);
    manager.closeOthers(first);
    ASSERT_EQ(manager.pins().size(), 1u);
    EXPECT_EQ(manager.pins().front().get(), first);
    // An empty picture gives no pin, so callers have to be ready for null.
    EXPECT_EQ(manager.pin(QImage(), QPoint(0, 0), true, {}), nullptr);
}

TEST_F(PinDesktop, APinKeptOnAMonitorThatIsGoneComesBackInsideAWorkArea)
{
    ScratchFolder data;
    const QString folder = data.file(QStringLiteral("pins"));
    QDir().mkpath(folder);
    // Made by hand as an earlier run would have left it: the id 4 and the file name have to agree
    // with the item in the index.
    ASSERT_TRUE(solid({100, 60}, QColor(250, 120, 0)).save(folder + "/pin-4-2.png"));
    // The item leaves out form and topmost, so the restore also has to manage without them. Its
    // place is far outside the 1920 by 1080 screen.
    const QJsonObject item{{"id", 4}, {"picture", "pin-4-2.png"}, {"w", 100}, {"h", 60}, {"x", 4000}, {"y", 2500},
        {"zoom", 1.0}, {"opacity", 0.5}, {"clickThrough", true}};
    data.write("pins/index.json", QJsonDocument(QJsonObject{{"items", QJsonArray{item}}}).toJson());

    auto manager = makeManager(folder);
    bool done = false;
    manager->restoreKept([&done] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, waitMs));
    ASSERT_EQ(manager->pins().size(), 1u);
    PinWindow* pin = manager->pins().front().get();
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(pin->pictureRect())) << pin->pictureRect().x();
    // Moved in only as far as needed: the picture starts at 1920 - 100 = 1820 and 1080 - 60 =
    // 1020, which puts its last pixel in the screen's last one.
    EXPECT_EQ(pin->pictureRect().bottomRight(), QPoint(1919, 1079));
    EXPECT_EQ(pin->opacity(), 0.5);
    EXPECT_TRUE(pin->isClickThrough());

    // Click-through: a drag passes to what lies below; with Ctrl held over it the pin takes it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(pin); }, waitMs));
    const QPoint middle = pin->pictureRect().center();
    ASSERT_EQ(pf::drag(at(middle), at(middle - QPoint(50, 0))), pf::error::success);
    // The drag ended at x 1869 - 50 = 1819, one pixel left of the pin. The pointer has to be back
    // over it for Ctrl to make it reachable.
    ASSERT_EQ(pf::movePointer(at(middle)), pf::error::success);
    ASSERT_TRUE(holdKey("Control_L", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->isReachable(); }, waitMs));
    // Still in its corner, so the first drag did pass through.
    EXPECT_EQ(pin->pictureRect().center(), middle);
    ASSERT_EQ(pf::drag(at(middle), at(middle - QPoint(50, 0))), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->pictureRect().center() == middle - QPoint(50, 0); }, waitMs));
    ASSERT_TRUE(holdKey("Control_L", false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pin->isReachable(); }, waitMs));
}

TEST_F(PinDesktop, ReviewPicturesOfAFramedATransparentAndAFadedPin)
{
    QProcess compositor;
    // A plain X server does not blend windows. Without a compositor the clear and faded pins would
    // not let the backdrop show through.
    compositor.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(compositor.waitForStarted());
    Backdrop backdrop;
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    ASSERT_TRUE(QTest::qWaitFor([] { return screenNow().pixel(20, 20) == qRgb(30, 90, 200); }, waitMs));

    auto manager = makeManager();
    // A ring on a clear ground: the backdrop shows through its middle, and it gets no frame.
    QImage ring(160, 160, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds whatever was in memory, so it is cleared before anything is drawn on it.
    ring.fill(Qt::transparent);
    {
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half of the 18-pixel pen falls on each side of the ellipse, so the ring reaches from 12
        // - 9 = 3 to 148 + 9 = 157 and stays inside the picture.
        painter.setPen(QPen(QColor(220, 20, 120), 18));
        painter.drawEllipse(QRectF(12, 12, 136, 136));
    }
    PinWindow* clear = manager->pin(ring, QPoint(200, 200), true, {});
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isFramed());
    // Without a frame and shadow the window is exactly as large as the picture.
    ASSERT_TRUE(shownAt(clear, QRect(200, 200, 160, 160)));
    // The middle of the ring lies over the square at column 7 and row 7, an even sum, so it must
    // look like the blue one at (20, 20).
    ASSERT_TRUE(screenShows(QPoint(280, 280), screenNow().pixel(20, 20), 12));

    PinWindow* framed = manager->pin(solid({200, 120}, QColor(200, 30, 30)), QPoint(800, 220), true, {});
    ASSERT_TRUE(framed);
    ASSERT_TRUE(shownAt(framed, QRect(791, 211, 218, 138)));
    ASSERT_TRUE(screenShows(QPoint(900, 280), qRgb(200, 30, 30)));

    PinWindow* faded = manager->pin(solid({160, 160}, QColor(255, 255, 255)), QPoint(480, 200), true, {});
    ASSERT_TRUE(faded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(faded); }, waitMs));
    ASSERT_EQ(pf::movePointer({560, 280}), pf::error::success);
    ASSERT_TRUE(holdKey("Control_L", true));
    // No point is given, so the wheel turns where the pointer was just put, over the middle of the
    // pin.
    ASSERT_EQ(pf::turnWheel(pf::WheelDirection::Down, 5), pf::error::success);
    ASSERT_TRUE(holdKey("Control_L", false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(faded->opacity() - 0.5) < 1e-9; }, waitMs));
    // Half white over the backdrop: lighter than the backdrop, darker than white.
    const QPoint probe(500, 220);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The probe is over a yellow square, as (480 + 200) / 40 = 17 is odd. Half of its red
            // 240 and half of white's 255 make about 247, just under the limit of 250, while an
            // opaque pin would give 255.
            const QRgb seen = screenNow().pixel(probe);
            return qRed(seen) < 250 && qRed(seen) > 100;
        },
        waitMs));
    // One shot for all three cuttings, so they show the same moment.
    const QImage shot = screenNow();
    saveReview(shot.copy(QRect(180, 180, 300, 200)), QStringLiteral("transparent.png"));
    saveReview(shot.copy(QRect(460, 180, 200, 200)), QStringLiteral("faded.png"));
    saveReview(shot.copy(QRect(770, 190, 260, 180)), QStringLiteral("framed.png"));
    compositor.terminate();
    // Waits until the compositor has ended, as destroying a QProcess that is still running kills
    // it.
    compositor.waitForFinished();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Made before any test runs, since windows and screens need it, and after gtest has taken its
    // own options out of argv.
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
