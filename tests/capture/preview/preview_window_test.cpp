// The routines preview checks are built from, on a real X server.
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_window.h"

#include "tests/host/temp_folder.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

using namespace qx::captureplugin::preview;

namespace {

// The rectangles differ in what an edge listing should make of them. "edge" is drawn and runs from
// 10.25 to 60.25, off whole pixels; "clear" lies the same way but draws nothing; "whole" sits on
// whole pixels; "deep" is off them but hidden. The window counts the clicks on "button", and "off"
// is there to refuse one.
constexpr char fixture[] = R"(
import QtQuick
import QtQuick.Window
Window {
    id: window
    width: 320; height: 200; color: "white"
    property int clicks: 0
    Rectangle { objectName: "edge"; x: 10.25; y: 10; width: 50; height: 20; color: "red" }
    Rectangle { objectName: "clear"; x: 10.25; y: 40; width: 50; height: 20; color: "transparent"; border.width: 0 }
    Rectangle { objectName: "whole"; x: 10; y: 70; width: 50; height: 20; color: "blue" }
    Item {
        Rectangle { objectName: "deep"; x: 0.5; width: 4; height: 4; color: "black"; visible: false }
    }
    MouseArea { objectName: "button"; x: 100; y: 100; width: 80; height: 40; onClicked: window.clicks++ }
    Item { objectName: "off"; x: 200; y: 100; width: 80; height: 40; enabled: false }
}
)";

// The application is static because a process may have just one QGuiApplication and several tests
// need it: the first call builds it, later ones find it there. Its argc and argv are static too,
// since it keeps references to them. The backend is set first because Qt Quick reads it when it
// starts up.
void ensureApplication()
{
    qputenv("QT_QUICK_BACKEND", "software");
    static int argc = 1;
    static char name[] = "preview_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

// Gives each test a newly built window, so the click count starts at 0 and a changed position or
// event filter does not carry over.
class PreviewWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        engine = std::make_unique<QQmlEngine>();
        component = std::make_unique<QQmlComponent>(engine.get());
        component->setData(fixture, QUrl(QStringLiteral("qrc:/preview-fixture.qml")));
        // The cast gives null both when the QML fails to build and when its root is not a window;
        // the assertion then stops the test with the component's errors.
        window.reset(qobject_cast<QQuickWindow*>(component->create()));
        ASSERT_TRUE(window) << component->errorString().toStdString();
        showOffScreen(window.get());
        settle(window.get(), 4);
    }
    // Made once the application exists; the window goes first.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickWindow> window;
    void TearDown() override
    {
        window.reset();
        component.reset();
        engine.reset();
    }
};

} // namespace

TEST_F(PreviewWindows, ShowsOffScreenAndSavesPicturesWithTheirEdges)
{
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->position(), QPoint(24000, 24000));
    EXPECT_TRUE(window->flags() & Qt::WindowDoesNotAcceptFocus);
    qx::testhost::TempFolder out;
    // A switch that outlasts the call: it stays on for later shots until turned off, which the
    // plain picture below relies on.
    setEdgesWanted(true);
    const QString picture = QString::fromStdString(out / "shot.png");
    EXPECT_TRUE(saveShot(window.get(), picture));
    setEdgesWanted(false);
    EXPECT_EQ(QImage(picture).size(), QSize(320, 200));
    // Only the seen rectangle off whole pixels is listed.
    EXPECT_EQ(qx::testhost::readFile(out / "shot.png.edges.txt"),
        "l=10.25 t=10.00 r=60.25 b=30.00 | 50.00x20.00 dev | border 1.00 radius 0 alpha 1.00 | "
        "/QQuickRootItem/edge (qml y=10.000 h=20.000)\n");
    EXPECT_TRUE(saveShot(window.get(), QString::fromStdString(out / "plain.png")));
    EXPECT_FALSE(std::filesystem::exists(out / "plain.png.edges.txt"));
    // A folder that does not exist is reported as a failure, not created.
    EXPECT_FALSE(saveShot(window.get(), QString::fromStdString(out / "missing/folder/x.png")));
}

TEST_F(PreviewWindows, ClicksReachItemsThatCanTakeThem)
{
    bool passed = true;
    clickItem(window.get(), passed, "button");
    EXPECT_TRUE(passed);
    EXPECT_EQ(window->property("clicks").toInt(), 1);
    // One item is disabled and the other name matches nothing; both must clear the flag.
    for (const char* name : {"off", "nothing"}) {
        clickItem(window.get(), passed, name);
        EXPECT_FALSE(passed) << name;
        // Set back so that the second name is judged by its own click and not by the failure of
        // the first.
        passed = true;
    }
    // Still 1: neither failed attempt landed on the button.
    EXPECT_EQ(window->property("clicks").toInt(), 1);
    EXPECT_EQ(findWindowItem(window.get(), "edge"), findItem(window->contentItem(), QStringLiteral("edge")));
    EXPECT_EQ(findItem(window->contentItem(), QStringLiteral("none")), nullptr);
}

TEST_F(PreviewWindows, PointerTraceSeesButtonsAndDragsOnly)
{
    std::vector<QEvent::Type> seen;
    PointerTrace trace([&](QMouseEvent* event) { seen.push_back(event->type()); });
    window->installEventFilter(&trace);
    // No button is held here, so this move must not show up in the trace.
    sendMouse(window.get(), QEvent::MouseMove, {140, 120}, Qt::NoButton, Qt::NoButton);
    sendMouse(window.get(), QEvent::MouseButtonPress, {140, 120}, Qt::LeftButton, Qt::LeftButton);
    // A move is not caused by a button, so the first argument is NoButton; the held left button in
    // the second is what makes it a drag.
    sendMouse(window.get(), QEvent::MouseMove, {150.5, 125.5}, Qt::NoButton, Qt::LeftButton);
    // By the time of a release the button no longer counts as held, hence NoButton at the end.
    mouseAt(window.get(), QEvent::MouseButtonRelease, {150.5, 125.5}, Qt::LeftButton, Qt::NoButton);
    window->removeEventFilter(&trace);
    EXPECT_EQ(
        seen, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}));
    // The trace must watch without swallowing: had its filter stopped the events, the button would
    // have seen no click. The release at (150.5, 125.5) is still inside the button, which spans
    // 100 to 180 by 100 to 140.
    EXPECT_EQ(window->property("clicks").toInt(), 1);
}

TEST(PreviewWaits, WaitForSeesAConditionTurnTrueAndProcessCountersRead)
{
    ensureApplication();
    bool ready = false;
    // The timer fires only if waitFor keeps the event loop turning; a wait that merely slept would
    // never see the flag change.
    QTimer::singleShot(50, [&] { ready = true; });
    EXPECT_TRUE(waitFor([&] { return ready; }));
    EXPECT_EQ(valueAfter({"--scale", "2"}, "--scale", "1"), "2");
    EXPECT_EQ(valueAfter({"--scale"}, "--scale", "1"), "1");
    const ProcessCounters counters = processCounters();
    EXPECT_TRUE(counters.ok);
    EXPECT_GT(counters.workingSetBytes, 0u);
    EXPECT_GT(counters.privateBytes, 0u);
}

TEST(PreviewFixtures, AFixtureThatFailsOrIsNoWindowIsLoggedAndGivesNone)
{
    ensureApplication();
    qx::testhost::TempFolder out;
    // The log path is shared by the whole process. It is reset at the end, so that later messages
    // do not go to a folder that is gone by then.
    setLogPath(QString::fromStdString(out / "preview.log"));
    QQmlEngine engine;
    const QUrl url(QStringLiteral("qrc:/fixture-check.qml"));
    struct Case {
        const char* qml;
        const char* logged;
    } cases[] = {
        {"import QtQuick\nItem { NoSuchType {} }\n", "qrc:/fixture-check.qml:2 NoSuchType is not a type\n"},
        {"import QtQuick\nItem {}\n", "qrc:/fixture-check.qml: the fixture is no window\n"},
    };
    // The first text fails to compile, the second builds but its root is an Item. Both give null,
    // and the log must say which of the two happened.
    for (const Case& c : cases) {
        QQmlComponent component(&engine);
        EXPECT_EQ(createFixtureWindow(component, c.qml, url), nullptr) << c.qml;
        EXPECT_NE(qx::testhost::readFile(out / "preview.log").find(c.logged), std::string::npos)
            << qx::testhost::readFile(out / "preview.log");
    }
    QQmlComponent component(&engine);
    std::unique_ptr<QQuickWindow> window(createFixtureWindow(component, fixture, url));
    EXPECT_TRUE(window);
    setLogPath(QString());
}

TEST_F(PreviewWindows, APictureShowsTheFixtureOnlyWhereTheWindowCoversIt)
{
    window->setPosition(100, 0);
    // On X11 a move goes through the server, so the new position may take a moment to arrive.
    ASSERT_TRUE(waitFor([this] { return window->position() == QPoint(100, 0); }));
    // The "whole" rectangle in screen pixels: the window's (100, 0) plus the item's (10, 70).
    const QRect blueOnScreen(110, 70, 50, 20);
    QImage blue(blueOnScreen.size(), QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QImage black = blue;
    black.fill(Qt::black);
    QImage white(40, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_TRUE(showsFixture(blue, window.get(), blueOnScreen));
    EXPECT_FALSE(showsFixture(black, window.get(), blueOnScreen));
    // The colour is right but the picture is 40 wide and the rectangle 50, so a size that does not
    // match is refused.
    EXPECT_FALSE(showsFixture(blue.copy(0, 0, 40, 20), window.get(), blueOnScreen));
    // Left of the window and below it the screen shows something else.
    EXPECT_TRUE(showsFixture(white, window.get(), QRect(380, 0, 40, 20)));
    // The window covers x 100 to 420 and y 0 to 200. The rectangle at 380 ends exactly at 420 and
    // still counts; this one starts 20 pixels too far left, and the next reaches down to 210.
    EXPECT_FALSE(showsFixture(white, window.get(), QRect(80, 0, 40, 20)));
    EXPECT_FALSE(showsFixture(white, window.get(), QRect(380, 190, 40, 20)));
}

TEST(PreviewPictures, APictureIsWrittenWholeOrNotAtAll)
{
    qx::testhost::TempFolder out;
    // A pattern that compresses badly, so that its file grows past the 4096-byte limit set below.
    QImage noise(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QString path = QString::fromStdString(out / "picture.png");
    ASSERT_TRUE(savePicture(small, path));
    // Image comparison takes the format into account, and a loaded PNG may come back in another
    // one, hence the conversion.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), small);

    // A disk that fills up half-way through: the old picture stays, nothing else is left.
    struct rlimit before { };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it leaves the write to fail with an error, much as on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit full = before;
    // Only the soft limit is lowered; the hard one stays, so that the old value can be put back.
    full.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    // The limit holds for every file the process writes, so the result is kept and checked only
    // after limit and handler are restored.
    const bool saved = savePicture(noise, path);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), small);
    // One entry means that the failed save left no temporary file beside the old picture.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);

    EXPECT_FALSE(savePicture(QImage(), path));
    EXPECT_TRUE(savePicture(noise, QString::fromStdString(out / "frame.jpg")));
    // JPEG is lossy, so only the size can be compared.
    EXPECT_EQ(QImage(QString::fromStdString(out / "frame.jpg")).size(), noise.size());
}
