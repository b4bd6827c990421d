// The recorder as the screen capture drives it: its panel on the test's X
// server, its preferences, and real recordings through the capture launcher.
#include "capture/recording/recorder.h"

#include "capture/uikit/quillet_module.h"
#include "qx/platform/screen.h"
#include "tests/host/temp_folder.h"
#include "tests/support/window_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using qx::capture::Recorder;

namespace {

// Stands in for the program around the recorder: preferences live in `stored`, and the click
// attachment is answered from `attachAnswer`. The callbacks point back into the fixture, so
// `recorder` is declared last and is destroyed first, while the engine and the other members still
// exist.
class RecorderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QQmlEngine engine;
    // The recorder reads this through its callback, so a test changes it before open() to have the
    // panel start with those values.
    Recorder::Preferences stored;
    int stores = 0;
    // One entry for each attachClicks call, null pointers included, which makes a detach visible
    // too.
    std::vector<std::shared_ptr<qx::capture::recording::ClickStream>> attached;
    bool attachAnswer = true;
    qx::platform::screen::Monitor monitor = qx::platform::screen::monitors().at(0);
    std::unique_ptr<Recorder> recorder;

    void SetUp() override
    {
        qx::uikit::prepareEngine(engine);
        // Recordings go to a temporary folder that is deleted with the fixture. With the countdown
        // off, start() moves on without a Counting stage.
        stored.folder = dir.path();
        stored.countdown = false;
        make();
    }

    void make(bool withClicks = true)
    {
        Recorder::Callbacks callbacks;
        callbacks.preferences = [this] { return stored; };
        callbacks.storePreferences = [this](const Recorder::Preferences& p) {
            stored = p;
            ++stores;
        };
        // With `withClicks` false the callback stays empty, which is how a host without click
        // support looks to the recorder.
        if (withClicks)
            callbacks.attachClicks = [this](std::shared_ptr<qx::capture::recording::ClickStream> stream) {
                attached.push_back(stream);
                return attachAnswer;
            };
        recorder = std::make_unique<Recorder>(&engine, std::move(callbacks));
    }

    // Small and away from the monitor's corner, so that the panel finds room beside it.
    QRect area() const { return QRect(monitor.rect.x + 200, monitor.rect.y + 150, 320, 240); }

    void open(const QRect& region)
    {
        // The asserts below leave just this helper when they fail; the calling test carries on, so
        // a failure here can bring further ones after it.
        recorder->open(region, QString::fromStdString(monitor.name), 1.0);
        ASSERT_NE(recorder->panel(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(recorder->panel()));
    }

    // Recordings go through the launcher's worker mode, as in the plug-in.
    void useLauncher(const qx::testhost::HostFolder& host)
    {
        // The recorder gets the folder as a path in the arguments, so a test keeps its HostFolder
        // in scope until the recording has ended.
        qx::capture::recording::WorkerProgram program;
        program.program = QString::fromStdString(qx::testhost::binPath("QuilletCapture"));
        program.arguments = {QStringLiteral("--app-dir"), QString::fromStdString(host.path())};
        recorder->setWorkerProgram(program);
    }

    bool waitForStage(Recorder::Stage stage, int ms = 20000)
    {
        // Runs the event loop while it waits and returns false on a timeout. The stage is polled,
        // so wait for stages that last; one that passes between two looks can be missed.
        return QTest::qWaitFor([&] { return recorder->stage() == stage; }, ms);
    }

    // Hidden files are listed as well, so a leftover partial file under a dot name also fails the
    // checks for an empty folder.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // Waits until the panel has taken the size its content asks for and drawn it.
    bool settled() const
    {
        QQuickWindow* panel = recorder->panel();
        auto* body = panel->findChild<QQuickItem*>(QStringLiteral("recordingBody"));
        auto* bar = panel->findChild<QQuickItem*>(QStringLiteral("recordingToolBar"));
        if (!body || !bar)
            return false;
        // The width the tool bar (at its natural width) and the options ask for.
        const auto wanted = [&] {
            // The wider of the two rows decides. With 500.4 + 100 for the tool bar row and 560 for
            // the options, content is 600.4; the margins make it 620.4 and the window 621 wide,
            // unless the screen's available width less 16 is smaller.
            const qreal content
                = std::max(panel->property("naturalOthers").toReal() + panel->property("statusPreferred").toReal(),
                    panel->property("optionsPreferred").toReal());
            return std::min(static_cast<int>(std::ceil(content + 20)), panel->screen()->availableSize().width() - 16);
        };
        // All three have to hold in the same look: a window that already has its new size may
        // still have a content item of the old one, and a picture taken then would be wrong.
        const auto fits = [&] {
            // The window's size is the content's, rounded up to whole pixels.
            return panel->height() == static_cast<int>(std::ceil(body->implicitHeight() + 20))
                && panel->width() == wanted() && panel->contentItem()->size() == QSizeF(panel->size());
        };
        if (!QTest::qWaitFor(fits, 5000)) {
            ADD_FAILURE() << panel->width() << "x" << panel->height() << " for " << wanted() << "x"
                          << body->implicitHeight() << ", content " << panel->contentItem()->width() << "x"
                          << panel->contentItem()->height();
            return false;
        }
        // The spy is connected before the repaint is requested, so the frame cannot slip by
        // unnoticed. Without update() an idle window might draw no further frame and the wait
        // would time out.
        QSignalSpy drawn(panel, &QQuickWindow::frameSwapped);
        panel->update();
        return drawn.wait(5000);
    }

    void saveReview(const char* name)
    {
        // Pictures are saved just when this variable names a folder. Otherwise the method returns
        // before settled(), so ordinary runs do not wait here.
        const QString folder = qEnvironmentVariable("QUILLET_REVIEW_DIR");
        if (folder.isEmpty() || !recorder->panel() || !recorder->panel()->isVisible())
            return;
        EXPECT_TRUE(settled()) << name;
        QDir().mkpath(folder);
        recorder->panel()->grabWindow().save(QDir(folder).filePath(QString::fromLatin1(name)));
    }
};

// Returns lines of the form key=value for the first video stream or the container. If ffprobe
// cannot start or fails, the result is empty or incomplete, so the caller's comparison fails
// instead of passing by accident.
QString ffprobe(const QString& path, const char* entries)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
            QStringLiteral("-show_entries"), QString::fromLatin1(entries), QStringLiteral("-of"),
            QStringLiteral("default=noprint_wrappers=1"), path});
    probe.waitForFinished(30000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_F(RecorderTest, StoredValuesAreRepairedAndWritesTakeOnlyAllowedValuesInReady)
{
    // These are set after the recorder was made, so the repair has to happen when open() reads the
    // preferences. None of the values is one the recorder offers.
    stored.frameRate = 45;
    stored.quality = 7;
    stored.format = 5;
    stored.keys = 9;
    stored.keysPlace = -1;
    open(area());
    EXPECT_EQ(recorder->frameRate(), 30);
    EXPECT_EQ(recorder->quality(), Recorder::Standard);
    EXPECT_EQ(recorder->format(), Recorder::Mp4);
    EXPECT_EQ(recorder->keys(), Recorder::KeysOff);
    EXPECT_EQ(recorder->keysPlace(), Recorder::KeysBottomRight);
    EXPECT_EQ(stores, 0) << "repaired values are not written back on their own";

    recorder->setFrameRate(24);
    // Writes through the property system, the way QML does, where no enum type keeps a bad number
    // out. Like 24 fps above, it is ignored without a store.
    recorder->setProperty("quality", 4);
    EXPECT_EQ(stores, 0);
    recorder->setFrameRate(60);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(stored.frameRate, 60);
    EXPECT_EQ(stored.quality, Recorder::Standard) << "the repaired quality goes with the next write";
    recorder->setFrameRate(60);
    EXPECT_EQ(stores, 1) << "an unchanged value is not stored";
}

// Each row opens the panel anew with its own preferences and compares the plan, the saved rate and
// the text shown to the user.
TEST_F(RecorderTest, PlansAndNames)
{
    struct PlanCase {
        QSize region;
        int quality;
        int format;
        int fps;
        int scale;
        QSize size;
        int rate;
        const char* dimensions;
    };
    // Ultra quality doubles the MP4. A GIF has its own limits: 1800x1000 shrinks to 1280 wide, and
    // 1000 x 1280 / 1800 = 711.1 gives 711 lines, at 15 fps instead of 30. In the last row the
    // scale is 2 while the saved size stays 640x480, so scale and size are checked separately.
    const PlanCase plans[] = {
        {{640, 480}, Recorder::UltraQuality, Recorder::Mp4, 30, 2, {1280, 960}, 30, "1280 × 960 · 30 帧/秒"},
        {{1600, 1000}, Recorder::UltraQuality, Recorder::Mp4, 60, 2, {3200, 2000}, 60, "3200 × 2000 · 60 帧/秒"},
        {{1900, 1060}, Recorder::HighQuality, Recorder::Mp4, 15, 1, {1900, 1060}, 15, "1900 × 1060 · 15 帧/秒"},
        {{1800, 1000}, Recorder::Standard, Recorder::Gif, 30, 1, {1280, 711}, 15, "1280 × 711 · 15 帧/秒"},
        {{640, 480}, Recorder::SmallFile, Recorder::Gif, 30, 2, {640, 480}, 10, "640 × 480 · 10 帧/秒"},
    };
    for (const PlanCase& c : plans) {
        stored.quality = c.quality;
        stored.format = c.format;
        stored.frameRate = c.fps;
        // open() is refused while the panel shows, so it has to be closed before the next row's
        // preferences can take effect. In the first round this closes a recorder that was never
        // opened.
        recorder->close();
        open(QRect(QPoint(monitor.rect.x, monitor.rect.y), c.region));
        const Recorder::OutputPlan plan = recorder->plan();
        EXPECT_EQ(plan.scale, c.scale) << c.dimensions;
        EXPECT_EQ(plan.size, c.size) << c.dimensions;
        EXPECT_EQ(recorder->savedFrameRate(), c.rate);
        EXPECT_EQ(recorder->dimensions(), QString::fromUtf8(c.dimensions));
    }

    // Part seconds are cut off, not rounded: 59,999 ms still reads 00:59. Minutes run on past the
    // hour, so 3,725 s become 62:05.
    const struct {
        qint64 ms;
        const char* text;
    } times[] = {{0, "00:00"}, {59'999, "00:59"}, {61'000, "01:01"}, {3'725'000, "62:05"}};
    for (const auto& t : times)
        EXPECT_EQ(Recorder::formatTime(t.ms), QLatin1String(t.text));

    // Two recordings stamped in the same millisecond: the second takes _2;
    // for a GIF an existing GIF of that name moves it on as well.
    const QString base = QStringLiteral("Quillet_20260101_120000_123");
    EXPECT_EQ(Recorder::freeFileName(dir.path(), base, false), base + ".mp4");
    // The temporary QFile closes at the end of the statement and leaves an empty file behind; its
    // existence is all that matters here.
    QFile(dir.filePath(base + ".mp4")).open(QIODevice::WriteOnly);
    EXPECT_EQ(Recorder::freeFileName(dir.path(), base, false), base + "_2.mp4");
    QFile(dir.filePath(base + "_2.gif")).open(QIODevice::WriteOnly);
    EXPECT_EQ(Recorder::freeFileName(dir.path(), base, false), base + "_2.mp4");
    // The plain name is taken by the MP4 and _2 by the GIF, so _3 is the first free one. The name
    // ends in .mp4 even when a GIF is wanted.
    EXPECT_EQ(Recorder::freeFileName(dir.path(), base, true), base + "_3.mp4");
}

TEST_F(RecorderTest, OpeningFullScreenAndRefusedFolders)
{
    open(area());
    EXPECT_TRUE(recorder->isActive());
    const QPoint placed = recorder->panel()->position();
    EXPECT_FALSE(recorder->panel()->geometry().intersects(area())) << "the panel stays beside the region";
    saveReview("ready.png");

    // Uses another region on purpose: if the second open() got through, both the region and the
    // panel's position could give it away.
    recorder->open(QRect(monitor.rect.x, monitor.rect.y, 64, 64), QString::fromStdString(monitor.name), 1.0);
    EXPECT_EQ(recorder->region(), area()) << "open is refused while the panel shows";
    EXPECT_EQ(recorder->panel()->position(), placed);

    recorder->setFullScreen(true);
    EXPECT_EQ(recorder->region(), QRect(monitor.rect.x, monitor.rect.y, monitor.rect.width, monitor.rect.height));
    // Leaving full screen brings back the region given to open(), so the recorder has to remember
    // it while the whole monitor is selected.
    recorder->setFullScreen(false);
    EXPECT_EQ(recorder->region(), area());

    // The expected errors are the untranslated source texts, as this test installs no translator.
    struct FolderCase {
        QString folder;
        QString error;
    };
    QFile(dir.filePath("not-a-folder")).open(QIODevice::WriteOnly);
    const FolderCase folders[] = {
        {QStringLiteral("relative/videos"), QString::fromUtf8("请选择完整的录屏保存文件夹路径。")},
        {dir.filePath("not-a-folder"),
            QString::fromUtf8("无法写入 %1，请选择其他保存文件夹。").arg(dir.filePath("not-a-folder"))},
    };
    for (const FolderCase& c : folders) {
        recorder->close();
        stored.folder = c.folder;
        open(area());
        // The stage and error are checked without running the event loop, so start() has to refuse
        // the folder before it returns.
        recorder->start();
        EXPECT_EQ(recorder->stage(), Recorder::Ready);
        EXPECT_EQ(recorder->error(), c.error);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder->panel()->property("optionsShown").toBool(); }, 2000))
        << "a refused start opens the options";
    saveReview("validation-error.png");

    recorder->close();
    EXPECT_FALSE(recorder->isActive());
    // Closing hides the panel but keeps the window object, so panel() can still be used here.
    EXPECT_FALSE(recorder->panel()->isVisible());
}

// The default recording folder is ours and private, also when an earlier run
// left it open; a folder the user chose keeps its mode.
TEST_F(RecorderTest, TheDefaultFolderIsMadePrivateAndAChosenOneKeepsItsMode)
{
    const QByteArray home = qgetenv("HOME");
    // HOME has to change before the videos folder is looked up, since that path is derived from
    // it.
    qputenv("HOME", QFile::encodeName(dir.path()));
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // Stops the test if the videos folder is set to somewhere outside the temporary one; otherwise
    // the mkpath and chmod below would touch the user's real folder.
    ASSERT_TRUE(videos.startsWith(dir.path())) << videos.toStdString();
    const QString open755 = dir.filePath("open755");
    ASSERT_TRUE(QDir().mkpath(open755));
    // The mode is set explicitly because the one mkpath leaves depends on the umask of the test
    // run.
    ASSERT_EQ(::chmod(QFile::encodeName(open755).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(videos + "/Quillet"));
    ASSERT_EQ(::chmod(QFile::encodeName(videos + "/Quillet").constData(), 0755), 0);
    struct Case {
        QString preference;
        QString folder;
        int mode;
    };
    // An empty preference selects the default folder, which goes from 0755 to 0700. The chosen
    // folder starts at 0755 as well and has to stay there.
    const Case cases[] = {{QString(), videos + "/Quillet", 0700}, {open755, open755, 0755}};
    // The countdown holds start() at Counting: the folder has been prepared by then, but close()
    // ends the attempt before a worker is needed.
    stored.countdown = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        stored.folder = c.preference;
        open(area());
        recorder->start();
        EXPECT_EQ(recorder->stage(), Recorder::Counting) << recorder->error().toStdString();
        recorder->close();
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(c.folder).constData(), &info), 0);
        // The mask removes the file type and keeps the special bits, so a stray setgid or sticky
        // bit would fail the comparison too.
        EXPECT_EQ(info.st_mode & 07777, static_cast<unsigned>(c.mode));
    }
    qputenv("HOME", home);
}

TEST_F(RecorderTest, ClickHighlightsThatCannotBeCaughtFailBeforeTheStart)
{
    stored.clickHighlights = true;
    // The host turns the stream down. No worker program is set in this test, so the failure has to
    // come before one would be started.
    attachAnswer = false;
    open(area());
    recorder->start();
    EXPECT_EQ(recorder->stage(), Recorder::Failed);
    EXPECT_EQ(recorder->error(), QString::fromUtf8("无法启用点击高亮，请关闭该选项后重试。"));
    // The first call offers a stream, and the second passes null to detach it again after the
    // refusal.
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_NE(attached[0], nullptr);
    EXPECT_EQ(attached[1], nullptr) << "a refused attachment is undone";
    EXPECT_FALSE(recorder->isActive());
    EXPECT_TRUE(files().isEmpty());

    // Returns from Failed to Ready and clears the message, so the user can change the option and
    // try once more.
    recorder->again();
    EXPECT_EQ(recorder->stage(), Recorder::Ready);
    EXPECT_TRUE(recorder->error().isEmpty());
}

TEST_F(RecorderTest, RecordsTwoSecondsThroughTheLauncherAsAnH264HighMp4)
{
    qx::testhost::HostFolder host;
    useLauncher(host);
    open(area());
    recorder->start();
    ASSERT_TRUE(waitForStage(Recorder::Recording)) << recorder->error().toStdString();
    saveReview("recording.png");
    recorder->pause();
    EXPECT_EQ(recorder->stage(), Recorder::Paused);
    // The same call resumes, so pausing twice ends in Recording again.
    recorder->pause();
    EXPECT_EQ(recorder->stage(), Recorder::Recording);
    // Comparing the text works because both fields are padded to two digits, so alphabetical order
    // is also time order at these lengths.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->timeText() >= QLatin1String("00:02"); }, 20000));
    recorder->finish();
    // finish() just begins the saving; the file is complete when the stage reaches Done, which is
    // why its name is read after that wait.
    EXPECT_EQ(recorder->stage(), Recorder::Saving);
    ASSERT_TRUE(waitForStage(Recorder::Done)) << recorder->error().toStdString();
    EXPECT_TRUE(recorder->panel()->isVisible()) << "the panel comes back for the finished file";
    saveReview("completed.png");

    const QString path = dir.filePath(recorder->fileName());
    EXPECT_TRUE(recorder->fileName().startsWith(QLatin1String("Quillet_")));
    EXPECT_TRUE(recorder->fileName().endsWith(QLatin1String(".mp4")));
    EXPECT_EQ(files(), QStringList{recorder->fileName()}) << "nothing partial is left beside it";
    EXPECT_EQ(ffprobe(path, "stream=codec_name,profile"), QStringLiteral("codec_name=h264\nprofile=High"));
    // The probe prints duration=2.03 or the like, and the part after the equals sign is converted.
    // The bound is below two seconds to leave room for frames that start late; an empty answer
    // converts to 0 and fails.
    EXPECT_GE(ffprobe(path, "format=duration").section('=', 1).toDouble(), 1.5);
    EXPECT_NE(recorder->sizeText(), QString::fromUtf8("编码中"));
    EXPECT_FALSE(recorder->isActive());
}

TEST_F(RecorderTest, DiscardDuringTheGifStageLeavesNoFile)
{
    qx::testhost::HostFolder host;
    useLauncher(host);
    stored.format = Recorder::Gif;
    stored.systemAudio = true; // a GIF never asks for sound, so no sound server is needed
    open(area());
    recorder->setFullScreen(true);
    recorder->start();
    ASSERT_TRUE(waitForStage(Recorder::Recording)) << recorder->error().toStdString();
    EXPECT_TRUE(recorder->panel()->isVisible()) << "the panel stays in reach; the worker keeps it out of the pictures";
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->timeText() >= QLatin1String("00:01"); }, 20000));
    recorder->finish();
    // The GIF step is recognised by its status text, since discard() has to arrive while the GIF
    // is being made, after the recording itself has ended.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recorder->status().startsWith(QString::fromUtf8("正在生成 GIF")); }, 20000))
        << recorder->status().toStdString();
    EXPECT_TRUE(recorder->panel()->isVisible()) << "the GIF stage shows the panel again";
    recorder->discard();
    // Discarding goes on after the call returns, so the folder is examined once the recorder is no
    // longer active. By then both the recorded video and the unfinished GIF have to be gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isActive(); }, 20000));
    EXPECT_EQ(recorder->stage(), Recorder::Ready);
    EXPECT_FALSE(recorder->panel()->isVisible()) << "a discarded recording closes the panel";
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
}

TEST_F(RecorderTest, AStopBeforeAnyFrameClosesThePanelInsteadOfFailing)
{
    qx::testhost::HostFolder host;
    useLauncher(host);
    open(area());
    recorder->start();
    EXPECT_EQ(recorder->stage(), Recorder::Starting);
    // No events are processed between start() and finish(), so the recorder cannot have heard of a
    // frame yet. It has to end in Ready with no error, neither Done nor Failed.
    recorder->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isActive(); }, 20000));
    EXPECT_EQ(recorder->stage(), Recorder::Ready);
    EXPECT_FALSE(recorder->panel()->isVisible());
    EXPECT_TRUE(recorder->error().isEmpty());
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(RecorderTest, ClicksOnTheShownPanelAreNotHighlighted)
{
    open(area());
    QQuickWindow* panel = recorder->panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5000));
    const QRect frame = panel->frameGeometry();
    // The region is widened to take in the panel as well as the area. Otherwise a click on the
    // panel would be dropped for lying outside the region, and the window check would not be
    // tested.
    qx::capture::recording::ClickStream clicks(
        frame.united(area()).adjusted(-20, -20, 20, 20), static_cast<std::uint32_t>(panel->winId()));
    // One click is primary and the other secondary, so the flag tells which of the two was kept.
    clicks.add(frame.center(), false, 1);
    clicks.add(area().center(), true, 2);
    const auto shown = clicks.snapshot();
    ASSERT_EQ(shown.count, 1);
    EXPECT_TRUE(shown.items[0].secondary) << "only the click beside the panel is kept";
    recorder->close();
    // The stream can see the window as shown until it has really been hidden, so wait before
    // clicking the same place again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    clicks.add(frame.center(), false, 3);
    EXPECT_EQ(clicks.snapshot().count, 1) << "after the panel hides, the same place is highlighted";
}

TEST_F(RecorderTest, ATipOpensInAWindowOfItsOwnBelowTheButton)
{
    open(area());
    QQuickWindow* panel = recorder->panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5000));
    auto* start = panel->findChild<QQuickItem*>(QStringLiteral("recordingStart"));
    ASSERT_NE(start, nullptr);
    // Focus takes visible effect in an active window, so without this wait the tip might not open.
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    start->forceActiveFocus(Qt::TabFocusReason); // a tip shows for the focused button as for the hovered one
    QWindow* tip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                // Qt::ToolTip is made of several bits, some of them shared with ordinary windows.
                // Comparing the masked value with the whole flag keeps the panel itself from
                // matching.
                if (window->isVisible() && (window->flags() & Qt::ToolTip) == Qt::ToolTip)
                    tip = window;
            }
            return tip != nullptr;
        },
        5000));
    // The button's lower left corner in screen coordinates, the same system in which the tip's
    // window reports its position.
    const QPoint below = start->mapToGlobal(QPointF(0, start->height())).toPoint();
    EXPECT_GE(tip->y(), below.y());
    EXPECT_GT(tip->width(), start->width()) << "the whole tip shows, wider than the panel's button";
    if (auto* quick = qobject_cast<QQuickWindow*>(tip); quick && !qEnvironmentVariableIsEmpty("QUILLET_REVIEW_DIR"))
        quick->grabWindow().save(QDir(qEnvironmentVariable("QUILLET_REVIEW_DIR")).filePath("start-tip.png"));
}

namespace {

// The shown texts and controls of the window that do not lie inside it, and
// the texts cut short except those meant to elide (`elides`, by their text).
QStringList outsideOrCut(QQuickWindow* window, const QStringList& elides)
{
    QStringList problems;
    const QRectF inside(0, 0, window->width(), window->height());
    // A std::function, so that the lambda can call itself for the children.
    const std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        // Returning here skips the children too, which are not shown either when their parent is
        // hidden or fully transparent.
        if (!item->isVisible() || item->opacity() == 0)
            return;
        const bool text = item->inherits("QQuickText");
        // Controls are recognised by having both properties. If either is renamed in the QML, they
        // drop out of this check without a failure.
        const bool control = item->property("tip").isValid() && item->property("checkable").isValid();
        if ((text || control) && item->width() > 0) {
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const QString name = item->objectName().isEmpty() ? item->property("text").toString() : item->objectName();
            // Half a pixel is allowed on each side: in a window 300 wide, an edge at 300.4 passes
            // and one at 300.6 does not.
            if (!inside.contains(box.adjusted(0.5, 0.5, -0.5, -0.5)))
                problems << QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                .arg(name)
                                .arg(box.x())
                                .arg(box.y())
                                .arg(box.width())
                                .arg(box.height())
                                .arg(window->width())
                                .arg(window->height());
            if (text && !elides.contains(item->property("text").toString()) && item->property("truncated").toBool())
                problems << name + QStringLiteral(" is cut");
        }
        for (QQuickItem* child : item->childItems())
            look(child);
    };
    look(window->contentItem());
    return problems;
}

} // namespace

// The panel in each language and stage, also under a window manager that
// frames it: it takes the width its content asks for, and all of it shows.
TEST_F(RecorderTest, EveryTextAndControlShowsWholeInEachLanguageUnderAWindowManager)
{
    // Created before the first open(), so that every panel in this test is framed from the moment
    // it appears.
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    stored.keys = Recorder::KeysAll;
    for (const char* language : {"zh", "en", "ru"}) {
        SCOPED_TRACE(language);
        QTranslator translator;
        // Chinese is the language of the source texts and needs no translation file.
        if (std::string(language) != "zh") {
            ASSERT_TRUE(translator.load(QString::fromLatin1("%1/../capture/capture_%2.qm")
                                            .arg(qEnvironmentVariable("QUILLET_BIN_DIR"), QLatin1String(language))));
            QCoreApplication::installTranslator(&translator);
        }
        // Makes the QML texts evaluate again with the translator now installed; in the first round
        // there is none.
        engine.retranslate();
        // The failed step of the previous language turned this on, so it is reset before the panel
        // opens again.
        stored.clickHighlights = false;
        open(area());
        QQuickWindow* panel = recorder->panel();
        // The folder path may be shortened to fit, whatever its length, so it is exempt from the
        // check for cut texts.
        const QStringList elides{recorder->folder()};
        struct Step {
            const char* state;
            std::function<void()> go;
        };
        // The steps build on each other: the options open while full screen is still set. The last
        // one closes the panel first, because the click preference takes effect with a new open().
        const Step steps[] = {
            {"ready", [] {}},
            {"full screen", [&] { recorder->setFullScreen(true); }},
            {"options", [&] { panel->setProperty("optionsShown", true); }},
            {"failed",
                [&] {
                    recorder->close();
                    stored.clickHighlights = true;
                    attachAnswer = false;
                    open(area());
                    recorder->start();
                }},
        };
        for (const Step& step : steps) {
            step.go();
            ASSERT_TRUE(settled()) << step.state;
            // A window manager may answer a resize late: what holds is the state it settles in.
            (void)QTest::qWaitFor([&] { return outsideOrCut(panel, elides).isEmpty(); }, 3000);
            // Looks once more after the wait, so that a failure lists the offending items by name
            // instead of just reporting a timeout.
            EXPECT_EQ(outsideOrCut(panel, elides).join(QStringLiteral("; ")).toStdString(), "") << step.state;
            saveReview(QString::fromLatin1("%1-%2.png")
                           .arg(QLatin1String(language), QLatin1String(step.state))
                           .toLatin1()
                           .constData());
        }
        EXPECT_EQ(recorder->stage(), Recorder::Failed);
        recorder->close();
        attachAnswer = true;
        QCoreApplication::removeTranslator(&translator);
    }
    engine.retranslate();
}

// The tip of "All keys" opens above its button, so that the caution line under
// the keys stays readable.
TEST_F(RecorderTest, TheAllKeysTipLeavesTheCautionLineUncovered)
{
    stored.keys = Recorder::KeysAll;
    open(area());
    QQuickWindow* panel = recorder->panel();
    panel->setProperty("optionsShown", true);
    // Showing the options resizes the panel, so the button's place on the screen is final once the
    // panel has settled.
    ASSERT_TRUE(settled());
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    auto* all = panel->findChild<QQuickItem*>(QStringLiteral("recordingKeysAll"));
    ASSERT_NE(all, nullptr);
    all->forceActiveFocus(Qt::TabFocusReason);
    QWindow* tip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->isVisible() && (window->flags() & Qt::ToolTip) == Qt::ToolTip)
                    tip = window;
            return tip != nullptr;
        },
        5000));
    const QPoint top = all->mapToGlobal(QPointF(0, 0)).toPoint();
    // The tip's lower edge is its y plus its height: for a button at y 500, a tip 30 high has to
    // start at 470 or above.
    EXPECT_LE(tip->y() + tip->height(), top.y()) << "the tip ends above the button";
}
