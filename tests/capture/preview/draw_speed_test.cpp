// The drawing performance checks over a real overlay with a selected region,
// as the toolbar drag check hands them over: they run, measure and report.
// Their thresholds are the check's own; these tests hold only that what they
// report agrees with what they measured.

#include "capture/annotation/annotation_model.h"
#include "capture/preview/preview_draw_speed.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_overlay_driving.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/uikit/phosphor_icons.h"
#include "capture/uikit/quillet_module.h"
#include "tests/capture/preview/overlay_check_run.h"
#include "tests/host/temp_folder.h"
#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPointingDevice>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

#include <optional>

using namespace qx::captureplugin::preview;
using qx::capture::CaptureScreen;
using qx::capture::CaptureSession;
using qx::testhost::readFile;
using qx::testhost::TempFolder;

namespace {

const char* const phaseKeys[] = {"cpuOneCorePercent", "moves", "moveP50Ms", "moveP95Ms", "moveMaxMs", "frames",
    "frameP50Ms", "frameP95Ms", "frameMaxMs"};

// A capture overlay on the screen over a plain picture, a region selected.
class DrawSpeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage picture(1280, 800, QImage::Format_RGB32);
        picture.fill(QColor(236, 240, 244));
        screen.place(QRect(0, 0, 1280, 800), 1.0, QSize(1280, 800));
        screen.setImage(picture);
        session.begin({&screen}, {});
        qx::uikit::prepareEngine(engine);
        window = createOverlay(engine, session, screen);
        ASSERT_NE(window, nullptr);
        window->setGeometry(0, 0, 1280, 800);
        window->show();
        ASSERT_TRUE(session.selectRect(QRect(120, 100, 1000, 560)));
        settle(window, 2);
        setLogPath(QString::fromStdString(out / "preview.log"));
        send = [this](QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, point, point, window->mapToGlobal(point), button, held, Qt::NoModifier,
                QPointingDevice::primaryPointingDevice());
            QCoreApplication::sendEvent(window, &event);
        };
    }
    void TearDown() override { setLogPath({}); }

    QJsonObject json(const char* name) const
    {
        QFile file(QString::fromStdString(out / name));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    std::string log() const { return readFile(out / "preview.log"); }

    TempFolder out;
    CaptureScreen screen{0};
    CaptureSession session;
    QQmlEngine engine;
    QQuickWindow* window = nullptr; // deleted by the check
    OverlayMouse send;
};

TEST_F(DrawSpeed, TheArrowCheckDrawsSixteenCurvedArrowsAndReportsBothPhases)
{
    const int code = runArrowPerformance(window, session, QString::fromStdString(out.path()), send);
    const QJsonObject result = json("arrow-performance.json");
    ASSERT_FALSE(result.isEmpty()) << log();
    EXPECT_EQ(result.value("curvedArrows").toInt(), 16);
    EXPECT_EQ(result.value("hollow").toInt(), 8);
    // Each arrow in the style set before it was drawn: arrow i is hollow exactly
    // when i is odd; the drag phase's long arrow comes last, hollow.
    QString heads;
    for (const qx::capture::annot::Item& item : session.annotation()->document().items)
        if (item.kind == qx::capture::annot::Kind::Arrow)
            heads += item.style.hollowArrow ? QLatin1Char('o') : QLatin1Char('x');
    EXPECT_EQ(heads.toStdString(), "xoxoxoxoxoxoxoxoo");
    EXPECT_EQ(result.value("dpr").toDouble(), 1.0);
    for (const char* key : {"refreshHz", "privateMiB", "compositorCacheMiB"})
        EXPECT_TRUE(result.value(key).isDouble()) << key;
    for (const char* phase : {"hover", "drag"}) {
        const QJsonObject stats = result.value(phase).toObject();
        for (const char* key : phaseKeys)
            EXPECT_TRUE(stats.value(key).isDouble()) << phase << " " << key;
        EXPECT_GT(stats.value("moves").toInt(), 0) << phase;
        EXPECT_LE(stats.value("moveP50Ms").toDouble(), stats.value("moveMaxMs").toDouble()) << phase;
        EXPECT_LE(stats.value("frameP95Ms").toDouble(), stats.value("frameMaxMs").toDouble()) << phase;
    }
    // The verdict follows the numbers it logged.
    const bool countsMet = result.value("hover").toObject().value("moves").toInt() >= 200
        && result.value("drag").toObject().value("moves").toInt() >= 100;
    EXPECT_EQ(code, countsMet ? 0 : 4) << log();
    EXPECT_EQ(log().find("FAIL: ") == std::string::npos, countsMet) << log();
    EXPECT_NE(log().find("{\"compositorCacheMiB\":"), std::string::npos) << log();
    EXPECT_EQ(QImage(QString::fromStdString(out / "arrow-performance.png")).size(), QSize(1280, 800));
}

TEST_F(DrawSpeed, TheBrushCheckStrokesOverTheBusyDocumentAndReportsIt)
{
    const int code = runBrushPerformance(window, session, QString::fromStdString(out.path()), send, true);
    const QJsonObject result = json("performance.json");
    ASSERT_FALSE(result.isEmpty()) << log();
    EXPECT_TRUE(result.value("busy").toBool());
    // Fifty rectangles and five redactions, then the stroke.
    EXPECT_EQ(session.annotation()->document().items.size(), 56);
    EXPECT_EQ(result.value("storedPoints").toInt(), session.annotation()->document().items.last().points.size());
    EXPECT_GT(result.value("storedPoints").toInt(), 1);
    EXPECT_GE(result.value("durationMs").toDouble(), 12000);
    for (const char* key : {"samples", "frames", "frameP50Ms", "frameP95Ms", "frameP99Ms", "frameMaxMs",
             "framesOver33Ms", "cpuOneCorePercent", "idleCpuOneCorePercent", "privateBeforeMiB", "privatePeakMiB",
             "workingPeakMiB", "compositorCacheMiB", "idleAfterCpuOneCorePercent", "refreshHz"})
        EXPECT_TRUE(result.value(key).isDouble()) << key;
    EXPECT_GE(result.value("privatePeakMiB").toDouble(), result.value("privateBeforeMiB").toDouble());
    EXPECT_LE(result.value("frameP99Ms").toDouble(), result.value("frameMaxMs").toDouble());
    const bool met = result.value("frames").toInt() > 120 && result.value("samples").toInt() >= 1000;
    EXPECT_EQ(code, met ? 0 : 4) << log();
    EXPECT_NE(log().find("{\"busy\":true,"), std::string::npos) << log();
    EXPECT_EQ(QImage(QString::fromStdString(out / "performance-overlay.png")).size(), QSize(1280, 800));
}

TEST_F(DrawSpeed, AFolderThatTakesNoFileFailsTheCheckWhateverItMeasured)
{
    // A file where the folder should be: neither the JSON nor the picture can be written.
    const std::string blocked = out / "blocked";
    qx::testhost::writeFile(blocked, "");
    EXPECT_EQ(runArrowPerformance(window, session, QString::fromStdString(blocked), send), 4);
    EXPECT_NE(log().find("{\"compositorCacheMiB\":"), std::string::npos) << log();
    EXPECT_NE(log().find("NOT saved " + blocked + "/arrow-performance.png"), std::string::npos) << log();
}

// As the launcher runs it: the selection leaves no room below it, so the
// toolbar lies inside over the arrows' start points until it is moved away.
TEST(ArrowPerformance, ThroughTheLauncherOnEveryDesktop)
{
    enum Desktop { Bare, Managed, Composited };
    for (const Desktop desktop : {Bare, Managed, Composited}) {
        std::optional<qx::testsupport::WindowManager> manager;
        std::optional<qx::testsupport::Compositor> compositor;
        if (desktop != Bare) {
            manager.emplace();
            ASSERT_TRUE(manager->manages()) << manager->failure();
        }
        if (desktop == Composited) {
            compositor.emplace();
            ASSERT_TRUE(compositor->up());
        }
        qx::testhost::HostFolder host;
        TempFolder out;
        const auto run = overlay_check::runCheck(host, out / "arrows", {"--arrow-performance"});
        EXPECT_EQ(run.code, 0) << desktop << "\n" << run.log;
        EXPECT_FALSE(run.has("FAIL: ")) << run.log;
        EXPECT_TRUE(run.has("\"curvedArrows\":16")) << run.log;
        EXPECT_TRUE(run.has("\"hollow\":8")) << run.log;
    }
}

// Each step the check once got wrong, done wrong on purpose: the check fails and names it.
TEST(ArrowPerformance, AStepDoneWrongFailsTheArrowPattern)
{
    const struct {
        const char* fault;
        const char* line;
    } cases[] = {
        // The toolbar takes one press: an arrow is missing and the rest shift a place.
        {"arrow-performance-toolbar-stays", "FAIL: 15 curved arrows"},
        // The style is set while the arrow just drawn is selected, so it takes the next arrow's head.
        {"arrow-performance-style-selected", "FAIL: 16 of 16 arrows curved; arrows "},
    };
    for (const auto& c : cases) {
        qx::testhost::HostFolder host;
        TempFolder out;
        const auto run = overlay_check::runCheck(host, out / "arrows", {"--arrow-performance"}, c.fault);
        EXPECT_EQ(run.code, 4) << c.fault << "\n" << run.log;
        EXPECT_TRUE(run.has(c.line)) << c.fault << "\n" << run.log;
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    qx::icons::loadPhosphorFonts();
    return RUN_ALL_TESTS();
}
