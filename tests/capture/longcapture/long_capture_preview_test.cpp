// The long-capture check of the preview run, started through the capture
// launcher the way a person or the CI starts it: on the bare X server, or
// under openbox (with xcompmgr) as QUILLET_LONG_CAPTURE_DESKTOP asks.
#include "tests/host/temp_folder.h"
#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include "qx/platform/synthetic_input.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct PreviewRun {
    int exitCode = -1;
    QString log;
};

QString logOf(const QString& output)
{
    QFile log(QDir(output).filePath(QStringLiteral("preview.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Waits until the check's log holds the line (a generous bound), and a little more.
void waitForLine(const QString& output, const QString& line)
{
    QElapsedTimer clock;
    clock.start();
    while (!logOf(output).contains(line) && clock.elapsed() < 60000)
        QThread::msleep(50);
    QThread::msleep(400);
}

// Starts the check; `person` runs while it does, as someone at the desktop would.
PreviewRun preview(const QString& output, const QStringList& flags, const QString& fault = {},
    const std::function<void(const QString& output)>& person = {})
{
    qx::testhost::HostFolder host;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QX_APP_DIR"), QString::fromStdString(host.path()));
    if (!fault.isEmpty())
        environment.insert(QStringLiteral("QX_PREVIEW_FAULT"), fault);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(qx::testhost::binPath("QuilletCapture")),
        QStringList{QStringLiteral("--preview-long-capture"), output} + flags);
    if (person)
        person(output);
    PreviewRun run;
    if (!process.waitForFinished(180000))
        process.kill();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.log = logOf(output);
    return run;
}

// Keeps the run's pictures for review.
void keepPictures(const QString& output, const QString& name)
{
    const QString review = qEnvironmentVariable("QUILLET_REVIEW_DIR");
    if (review.isEmpty())
        return;
    QDir().mkpath(review);
    for (const char* picture : {"result.png", "expected.png", "panel.png", "preview.png", "interface.png"}) {
        const QString target = QDir(review).filePath(name + QLatin1Char('-') + QLatin1String(picture));
        QFile::remove(target);
        QFile::copy(QDir(output).filePath(QLatin1String(picture)), target);
    }
}

// The desktop the runs of this program have: a window manager, and a
// compositing manager besides, when asked for.
class Desktop : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QString desktop = qEnvironmentVariable("QUILLET_LONG_CAPTURE_DESKTOP");
        if (desktop.startsWith(QLatin1String("openbox"))) {
            manager_ = std::make_unique<qx::testsupport::WindowManager>();
            ASSERT_TRUE(manager_->manages()) << manager_->failure();
        }
        if (desktop == QLatin1String("openbox-composited")) {
            compositor_ = std::make_unique<qx::testsupport::Compositor>();
            ASSERT_TRUE(compositor_->up());
        }
    }
    void TearDown() override
    {
        compositor_.reset();
        manager_.reset();
    }

private:
    std::unique_ptr<qx::testsupport::WindowManager> manager_;
    std::unique_ptr<qx::testsupport::Compositor> compositor_;
};

const auto* const desktop = ::testing::AddGlobalTestEnvironment(new Desktop);

// The check's own logic runs the same on any desktop: tried on the bare server only.
bool onBareServer()
{
    return qEnvironmentVariable("QUILLET_LONG_CAPTURE_DESKTOP").isEmpty();
}

const QString pageOf2000 = QStringLiteral("long capture: 600 x 2000, expected 600 x 2000, 0 failures");

TEST(LongCapturePreview, EveryRunStitchesThePageExactlyThroughItsRoute)
{
    const QString exact = QStringLiteral("long capture: maximum channel difference 0");
    struct Case {
        const char* name;
        QStringList flags;
        QStringList lines; // each must be in the log
        QSize picture; // empty: none
    } cases[] = {
        {"done", {}, {pageOf2000, exact}, {600, 2000}},
        {"copy", {QStringLiteral("--copy")}, {pageOf2000}, {600, 2000}},
        {"up", {QStringLiteral("--up")}, {QStringLiteral("long capture: 600 x 2960, expected 600 x 2960, 0 failures")},
            {600, 2960}},
        {"both", {QStringLiteral("--both")},
            {QStringLiteral("long capture: 600 x 1520, expected 600 x 1520, 0 failures")}, {600, 1520}},
        {"save", {QStringLiteral("--save")}, {pageOf2000}, {600, 2000}},
        {"pin", {QStringLiteral("--pin")}, {pageOf2000}, {600, 2000}},
        {"sideways", {QStringLiteral("--sideways"), QStringLiteral("--turn")},
            {QStringLiteral("long capture: 2000 x 600, expected 2000 x 600, 0 failures")}, {2000, 600}},
        // The up-and-down wheel turns the sideways page too; nothing wheels it here.
        {"sideways-wheel", {QStringLiteral("--sideways"), QStringLiteral("--wheel-turns"), QStringLiteral("--turn")},
            {QStringLiteral("long capture: 2000 x 600, expected 2000 x 600, 0 failures")}, {2000, 600}},
        // The page fills the 1080-row screen: the panel stands inside the region's top quarter.
        {"fill", {QStringLiteral("--fill")},
            {QStringLiteral("long capture: 600 x 2584, expected 600 x 2584, 0 failures")}, {600, 2584}},
        {"corner", {QStringLiteral("--edge")}, {pageOf2000}, {600, 2000}},
        {"cancel", {QStringLiteral("--cancel")}, {QStringLiteral("long capture: cancelled, 0 failures")}, {}},
        {"english", {QStringLiteral("--english")}, {pageOf2000}, {600, 2000}},
        {"english-sideways", {QStringLiteral("--english"), QStringLiteral("--sideways"), QStringLiteral("--turn")},
            {QStringLiteral("long capture: 2000 x 600, expected 2000 x 600, 0 failures")}, {2000, 600}},
        {"black", {QStringLiteral("--black-in-frames")}, {pageOf2000}, {600, 2000}},
        {"copies", {QStringLiteral("--bitblt")}, {pageOf2000}, {600, 2000}},
        {"square", {QStringLiteral("--square")}, {pageOf2000}, {600, 2000}},
        // A regular copy first: the long capture's copy carries no identity of its own.
        {"preceding", {QStringLiteral("--preceding-capture"), QStringLiteral("--copy")}, {pageOf2000}, {600, 2000}},
        // The preview is put over the region, left out as it shows, and dragged off it by its heading.
        {"preview-over", {QStringLiteral("--preview-over")},
            {pageOf2000, exact, QStringLiteral("long capture: preview dragged by ")}, {600, 2000}},
        // The panel dragged over the region and back while the page scrolls.
        {"drag-panel", {QStringLiteral("--drag-panel")},
            {pageOf2000, exact, QStringLiteral("long capture: panel dragged from ")}, {600, 2000}},
        // Frames from the screen, with no window of the check's over the region: all of it seen.
        {"screen", {QStringLiteral("--screen-frames")},
            {pageOf2000, exact, QStringLiteral("long capture: 0 px never seen uncovered (0.00 %)")}, {600, 2000}},
        // A second process shows the page; the long capture scrolls it to its end by itself.
        {"auto", {QStringLiteral("--auto")},
            {QStringLiteral("long capture: 600 x 2960, expected 600 x 2960, 0 failures")}, {600, 2960}},
        // The up-and-down wheel turns the sideways page: the first turns, before the capture
        // sees which way the page moves, are part of the picture too.
        {"auto-sideways-wheel",
            {QStringLiteral("--auto"), QStringLiteral("--sideways"), QStringLiteral("--wheel-turns")},
            {QStringLiteral("long capture: 2960 x 600, expected 2960 x 600, 0 failures")}, {2960, 600}},
        // The cursor rests in the region's centre while the page scrolls under it.
        {"auto-mouse-in", {QStringLiteral("--auto"), QStringLiteral("--mouse-in")},
            {QStringLiteral("long capture: 600 x 2960, expected 600 x 2960, 0 failures")}, {600, 2960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        const QString folder = out.filePath(QLatin1String(c.name));
        const PreviewRun run = preview(folder, c.flags);
        EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
        for (const QString& line : c.lines)
            EXPECT_TRUE(run.log.contains(line)) << line.toStdString() << "\n" << run.log.toStdString();
        EXPECT_FALSE(run.log.contains(QLatin1String("WARNING"))) << run.log.toStdString();
        const QImage result(QDir(folder).filePath(QStringLiteral("result.png")));
        EXPECT_EQ(result.isNull() ? QSize() : result.size(), c.picture);
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("diagnostics.txt"))));
        if (!c.flags.contains(QStringLiteral("--auto")) && !c.flags.contains(QStringLiteral("--cancel"))) {
            EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("interface.png"))));
        }
        keepPictures(folder, QLatin1String(c.name));
    }
}

// Frames from the screen: where the preview stood the whole time the page was
// never seen. The rest is the page, but a fifth of the picture left unseen fails.
TEST(LongCapturePreview, AWindowOverThePageLeavesTooMuchUnseenAndFails)
{
    QTemporaryDir out;
    const PreviewRun run = preview(out.path(), {QStringLiteral("--screen-frames"), QStringLiteral("--preview-over")});
    EXPECT_NE(run.exitCode, 0) << run.log.toStdString();
    const QRegularExpression unseen(QStringLiteral("long capture: (\\d+) px never seen uncovered \\(([\\d.]+) %\\)"));
    const QRegularExpressionMatch match = unseen.match(run.log);
    ASSERT_TRUE(match.hasMatch()) << run.log.toStdString();
    // The preview stood over the region the whole time, from its 40th column on:
    // well past the 1 % the check allows, whatever the preview's size and however
    // many frames a busy machine took while it stood there.
    EXPECT_GT(match.captured(2).toDouble(), 2.0) << match.captured(1).toStdString() << " px";
    EXPECT_TRUE(
        run.log.contains(QStringLiteral("WARNING: long capture: at most 1 % of the picture may be left unseen; ")
            + match.captured(2) + QStringLiteral(" % was never seen uncovered")))
        << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QLatin1String("long capture: maximum channel difference 0")));
}

TEST(LongCapturePreview, WithTheBlackTestSwitchThePanelShowsBlackWhereItCrossedTheRegion)
{
    QTemporaryDir out;
    const PreviewRun run = preview(out.path(), {QStringLiteral("--black-in-frames"), QStringLiteral("--drag-panel")});
    EXPECT_TRUE(run.log.contains(QLatin1String(
        "long capture: WGC output must match the page geometry and both fixed bars within one colour level")))
        << run.log.toStdString();
    EXPECT_FALSE(run.log.contains(QLatin1String("the panel dragged over the region must be left out")));
    const QImage result
        = QImage(QDir(out.path()).filePath(QStringLiteral("result.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(result.isNull());
    int black = 0;
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x)
            black += (result.pixel(x, y) & 0xffffff) == 0;
    }
    // The page itself has no black pixel; how many frames the drag crossed the
    // region in depends on the machine's speed.
    EXPECT_GT(black, 0);
}

TEST(LongCapturePreview, APersonScrollsThePageAndPressesEnter)
{
    // The fixture's region at its default place on a 100 % screen.
    const qx::platform::ScreenPoint inRegion{400, 320};
    QTemporaryDir out;
    const PreviewRun run = preview(out.path(), {QStringLiteral("--interactive")}, {}, [&](const QString& output) {
        waitForLine(output, QStringLiteral("long capture: 长图预览"));
        for (int notch = 0; notch < 5; ++notch) {
            qx::platform::turnWheel(qx::platform::WheelDirection::Down, 1, inRegion);
            QThread::msleep(200);
        }
        qx::platform::tapKeysym(XK_Return);
    });
    EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
    // Five notches of 72 pixels: 40 + 360 + 5 × 72 + 40 rows.
    EXPECT_TRUE(run.log.contains(QLatin1String("long capture: 600 x 800, expected 600 x 800, 0 failures")))
        << run.log.toStdString();
}

TEST(LongCapturePreview, AnExplicitRegionIsCapturedAsItStands)
{
    QTemporaryDir out;
    const PreviewRun run = preview(
        out.path(), {QStringLiteral("--region"), QStringLiteral("200,150,320,240")}, {}, [](const QString& output) {
            waitForLine(output, QStringLiteral("Long screenshot: 320x240 at 200,150"));
            qx::platform::tapKeysym(XK_Return);
        });
    EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QLatin1String("long capture: region 200,150 320x240, result 320 x 240, 0 failures")))
        << run.log.toStdString();
}

TEST(LongCapturePreview, EachWindowSubCheckFailsWhenItsStepGoesWrong)
{
    if (!onBareServer())
        GTEST_SKIP() << "the check's own logic";
    const struct {
        const char* fault;
        QStringList flags;
        const char* warning;
    } cases[] = {
        {"long-capture-left-out-wide-region", {},
            "long capture: the panel must be left out of the frames only on the region"},
        {"long-capture-preview-over-beside", {QStringLiteral("--preview-over")},
            "long capture: a preview opened over the region must be left out of the frames as it shows"},
        {"long-capture-drag-release-early", {QStringLiteral("--preview-over")},
            "long capture: the preview must follow a drag by its heading"},
        {"long-capture-drag-release-early", {QStringLiteral("--drag-panel")},
            "long capture: the panel must follow a drag by its heading"},
        {"long-capture-interface-qt-only", {},
            "long capture: selection border and controls must be visible native windows"},
        {"long-capture-residue-while-shown", {},
            "long capture: the hidden preview must leave no edge or shadow on the screen"},
        {"long-capture-preceding-no-copy", {QStringLiteral("--preceding-capture")},
            "long capture: remember the regular capture before starting a long capture"},
        {"long-capture-turn-beside", {QStringLiteral("--sideways"), QStringLiteral("--turn")},
            "long capture: the direction button must turn it sideways"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        QTemporaryDir out;
        const PreviewRun run = preview(out.path(), c.flags, QLatin1String(c.fault));
        EXPECT_GT(run.exitCode, 0) << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(QLatin1String(c.warning))) << run.log.toStdString();
    }
}

TEST(LongCapturePreview, ABadRegionIsRefused)
{
    if (!onBareServer())
        GTEST_SKIP() << "the check's own logic";
    for (const char* value : {"10,10,300", "0,0,0,0", "a,b,c,d", ""}) {
        QTemporaryDir out;
        const PreviewRun run = preview(out.path(), {QStringLiteral("--region"), QLatin1String(value)});
        EXPECT_EQ(run.exitCode, 3 + 1) << value << "\n" << run.log.toStdString(); // the warning counts too
        EXPECT_TRUE(run.log.contains(QLatin1String("long capture: --region x,y,w,h"))) << value;
    }
}

TEST(LongCapturePreview, TheMouseInTheRegionNeedsAutomaticScrolling)
{
    if (!onBareServer())
        GTEST_SKIP() << "the check's own logic";
    QTemporaryDir out;
    const PreviewRun run = preview(out.path(), {QStringLiteral("--mouse-in")});
    EXPECT_EQ(run.exitCode, 3 + 1) << run.log.toStdString(); // the warning counts too
    EXPECT_TRUE(run.log.contains(QLatin1String("long capture: --mouse-in needs --auto"))) << run.log.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath(QStringLiteral("result.png"))));
}

} // namespace
