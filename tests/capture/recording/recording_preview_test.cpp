// The recording check of the preview run, started through the capture
// launcher as a person or the CI starts it, in each of its modes.
#include "tests/host/temp_folder.h"
#include "tests/support/window_manager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Returns one "name=value" line for each requested field of the first video stream. Trimming drops
// the final newline, so the caller can compare the whole text. If the tool is not on the PATH or
// finds no such stream, the result is not the expected text and the comparison fails.
QString ffprobe(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
            QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,profile,width,height"),
            QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path});
    probe.waitForFinished(30000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

struct PreviewRun {
    int exitCode = -1;
    QString log;
    QStringList files;
};

PreviewRun preview(const QString& output, const QStringList& flags)
{
    // The launched program gets this folder's path through QX_APP_DIR, so the folder has to
    // outlive it; locals are destroyed in reverse order, which is why it is declared before the
    // process.
    qx::testhost::HostFolder host;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QX_APP_DIR"), QString::fromStdString(host.path()));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(qx::testhost::binPath("QuilletCapture")),
        QStringList{QStringLiteral("--preview-recording"), output, QStringLiteral("--auto")} + flags);
    PreviewRun run;
    if (!process.waitForFinished(120000))
        process.kill();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The checks read the log the preview writes into its output folder, not the process's own
    // output. If that file is missing, the log stays empty and each expected line is then reported
    // as absent.
    QFile log(QDir(output).filePath(QStringLiteral("preview.log")));
    if (log.open(QIODevice::ReadOnly))
        run.log = QString::fromUtf8(log.readAll());
    // Hidden names are listed too, because the test looks for leftovers such as ".quillet-gif",
    // which a plain listing omits on Unix.
    run.files = QDir(output).entryList(QDir::Files | QDir::Hidden);
    return run;
}

} // namespace

// Runs the preview once for each row of a table and holds its log, pictures and recordings against
// what the row expects. A new mode is a new row; the loop itself knows only two special cases, the
// window manager and the mp4 probe.
TEST(RecordingPreview, EachModeExitsCleanlyWithItsLinesPicturesAndFiles)
{
    // Optional: when the variable is set, the pictures of each mode are also copied below that
    // folder for a person to look at. It has no influence on the checks.
    const QString review = qEnvironmentVariable("QUILLET_REVIEW_DIR");
    // One row of the table. The window manager flag comes last and has a default, so rows that do
    // without one can leave it out.
    struct Mode {
        const char* name;
        QStringList flags;
        QStringList lines;
        QStringList pictures;
        int recordings; // files named like a recording
        const char* extension;
        bool windowManager = false; // openbox manages the panel
    };
    // Each entry is searched for anywhere in the log, so "compact ready: " and "warnings: " ask
    // only that such a line was written, whatever follows, while entries ending in ": 1" also fix
    // the result.
    const QStringList panelLines{QStringLiteral("compact ready: "),
        QStringLiteral("full-screen uses source monitor (physical 0,0 1920x1080): 1"),
        QStringLiteral("area choice restores original selection: 1"),
        QStringLiteral("keyboard selects full-screen; switching preserves recording preferences: 1"),
        QStringLiteral("keyboard Space opens options, Escape closes only options: 1"),
        QStringLiteral("trail off without the pointer: 1, turning it on records the pointer: 1"),
        QStringLiteral("warnings: ")};
    const QStringList takeLines{QStringLiteral("recording range is locked after start: 1"),
        QStringLiteral("another take keeps recording mode and range: 1"), QString::fromUtf8("recording: 录屏已保存; ")};
    const QStringList panelPictures{QStringLiteral("ready.png"), QStringLiteral("source.png"),
        QStringLiteral("ready-full-screen.png"), QStringLiteral("ready-gif.png"), QStringLiteral("options.png"),
        QStringLiteral("options-all-keys.png"), QStringLiteral("options-ultra.png")};
    // The recording modes take two recordings in one run, hence the second "completed" picture
    // here and the count of 2 in their rows.
    const QStringList takePictures{QStringLiteral("recording.png"), QStringLiteral("paused.png"),
        QStringLiteral("completed.png"), QStringLiteral("again.png"), QStringLiteral("completed-second.png")};
    // The sub-checks' lines are the same in every language.
    const QStringList compactLines
        = panelLines + QStringList{QStringLiteral("recording controls fit compact width 420 without overlap: 1")};
    // Modes that stop at the panel expect no recording and leave the extension empty. Of the three
    // that record, "gif" alone passes no countdown flag, and it alone expects "counting.png".
    const Mode modes[] = {
        {"ui-only", {QStringLiteral("--ui-only")}, panelLines, panelPictures, 0, ""},
        {"ui-only-openbox", {QStringLiteral("--ui-only")}, panelLines, panelPictures, 0, "", true},
        {"compact", {QStringLiteral("--ui-only"), QStringLiteral("--compact-width"), QStringLiteral("420")},
            compactLines, panelPictures, 0, ""},
        {"compact-en",
            {QStringLiteral("--ui-only"), QStringLiteral("--compact-width"), QStringLiteral("420"),
                QStringLiteral("--english")},
            compactLines, panelPictures, 0, ""},
        {"compact-ru",
            {QStringLiteral("--ui-only"), QStringLiteral("--compact-width"), QStringLiteral("420"),
                QStringLiteral("--russian")},
            compactLines, panelPictures, 0, ""},
        {"failure-ui", {QStringLiteral("--failure-ui")}, panelLines,
            panelPictures
                + QStringList{QStringLiteral("validation-error.png"), QStringLiteral("failed.png"),
                    QStringLiteral("retry.png")},
            0, ""},
        {"no-countdown", {QStringLiteral("--no-countdown")}, panelLines + takeLines, panelPictures + takePictures, 2,
            "mp4"},
        {"start-by-key", {QStringLiteral("--start-by-key"), QStringLiteral("--skip-countdown")}, panelLines + takeLines,
            panelPictures + takePictures, 2, "mp4"},
        {"gif", {QStringLiteral("--gif")}, panelLines + takeLines,
            panelPictures + takePictures + QStringList{QStringLiteral("counting.png")}, 2, "gif"},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        // Declared outside the condition so that the manager lives until the end of this pass. It
        // is gone before the next row, which therefore starts without it.
        std::unique_ptr<qx::testsupport::WindowManager> manager;
        if (mode.windowManager) {
            manager = std::make_unique<qx::testsupport::WindowManager>();
            ASSERT_TRUE(manager->manages()) << manager->failure();
        }
        // A fresh folder for each mode keeps the recordings of an earlier one out of the count.
        QTemporaryDir output;
        const PreviewRun run = preview(output.path(), mode.flags);
        EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
        for (const QString& line : mode.lines)
            EXPECT_TRUE(run.log.contains(line)) << line.toStdString();
        for (const QString& picture : mode.pictures)
            EXPECT_TRUE(run.files.contains(picture)) << picture.toStdString();
        // Date, time and milliseconds, then an optional number: both
        // "Quillet_20250101_101010_001.mp4" and "Quillet_20250101_101010_001_2.mp4" match. The
        // anchors keep out names with anything before or after, such as a temporary
        // "….mp4.….partial.mp4".
        const QRegularExpression named(
            QStringLiteral("^Quillet_\\d{8}_\\d{6}_\\d{3}(_\\d+)?\\.%1$").arg(QLatin1String(mode.extension)));
        const QStringList recordings = run.files.filter(named);
        EXPECT_EQ(recordings.size(), mode.recordings) << run.files.join(' ').toStdString();
        // This filter is a plain substring search, so it finds a temporary file wherever the word
        // stands in its name.
        EXPECT_TRUE(run.files.filter(QStringLiteral("partial")).isEmpty()) << "nothing partial is left behind";
        EXPECT_TRUE(run.files.filter(QStringLiteral(".quillet-gif")).isEmpty());
        for (const QString& file : recordings) {
            if (QLatin1String(mode.extension) == QLatin1String("mp4"))
                // The fixture's 800 x 460 client area at the standard quality the flags chose.
                EXPECT_EQ(ffprobe(QDir(output.path()).filePath(file)),
                    QStringLiteral("codec_name=h264\nprofile=High\nwidth=800\nheight=460"));
            else
                EXPECT_TRUE(QFile(QDir(output.path()).filePath(file)).open(QIODevice::ReadOnly));
        }
        if (!review.isEmpty()) {
            // The mode's name is part of the folder's, for example "preview-gif", because the
            // picture names repeat from mode to mode.
            const QDir target(QDir(review).filePath(QStringLiteral("preview-%1").arg(QLatin1String(mode.name))));
            QDir().mkpath(target.path());
            // QFile::copy does not overwrite, so start with an empty review folder to see the
            // pictures of the current run.
            for (const QString& picture : run.files.filter(QStringLiteral(".png")))
                QFile::copy(QDir(output.path()).filePath(picture), target.filePath(picture));
        }
    }
}
