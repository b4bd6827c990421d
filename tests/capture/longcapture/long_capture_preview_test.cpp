// The long-capture check of the preview run, started through the capture
// launcher the way a person or the CI starts it.
#include "tests/host/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct PreviewRun {
    int exitCode = -1;
    QString log;
};

PreviewRun preview(const QString& output, const QStringList& flags)
{
    qx::testhost::HostFolder host;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QX_APP_DIR"), QString::fromStdString(host.path()));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(qx::testhost::binPath("QuilletCapture")),
        QStringList{QStringLiteral("--preview-long-capture"), output} + flags);
    PreviewRun run;
    if (!process.waitForFinished(120000))
        process.kill();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    QFile log(QDir(output).filePath(QStringLiteral("preview.log")));
    if (log.open(QIODevice::ReadOnly))
        run.log = QString::fromUtf8(log.readAll());
    return run;
}

// Keeps the run's pictures for review.
void keepPictures(const QString& output, const QString& name)
{
    const QString review = qEnvironmentVariable("QUILLET_REVIEW_DIR");
    if (review.isEmpty())
        return;
    QDir().mkpath(review);
    for (const char* picture : {"result.png", "expected.png", "panel.png", "preview.png"}) {
        const QString target = QDir(review).filePath(name + QLatin1Char('-') + QLatin1String(picture));
        QFile::remove(target);
        QFile::copy(QDir(output).filePath(QLatin1String(picture)), target);
    }
}

} // namespace

TEST(LongCapturePreview, ScriptedRunsStitchThePageExactlyThroughEachRoute)
{
    struct Case {
        const char* name;
        QStringList flags;
        const char* resultLine;
        QSize picture; // empty: none
    } cases[] = {
        {"done", {}, "long capture: 600 x 2000, expected 600 x 2000, 0 failures", {600, 2000}},
        {"copy", {QStringLiteral("--copy")}, "long capture: 600 x 2000, expected 600 x 2000, 0 failures", {600, 2000}},
        {"up", {QStringLiteral("--up")}, "long capture: 600 x 2960, expected 600 x 2960, 0 failures", {600, 2960}},
        {"both", {QStringLiteral("--both")}, "long capture: 600 x 1520, expected 600 x 1520, 0 failures", {600, 1520}},
        {"save", {QStringLiteral("--save")}, "long capture: 600 x 2000, expected 600 x 2000, 0 failures", {600, 2000}},
        {"pin", {QStringLiteral("--pin")}, "long capture: 600 x 2000, expected 600 x 2000, 0 failures", {600, 2000}},
        {"sideways", {QStringLiteral("--sideways"), QStringLiteral("--turn")},
            "long capture: 2000 x 600, expected 2000 x 600, 0 failures", {2000, 600}},
        // The page fills the 1080-row screen: the panel stands inside the region's top quarter.
        {"fill", {QStringLiteral("--fill")}, "long capture: 600 x 2584, expected 600 x 2584, 0 failures", {600, 2584}},
        {"corner", {QStringLiteral("--edge")}, "long capture: 600 x 2000, expected 600 x 2000, 0 failures",
            {600, 2000}},
        {"cancel", {QStringLiteral("--cancel")}, "long capture: cancelled, 0 failures", {}},
        // A second process shows the page; the long capture scrolls it to its end by itself.
        {"auto", {QStringLiteral("--auto")}, "long capture: 600 x 2960, expected 600 x 2960, 0 failures", {600, 2960}},
        // The cursor rests in the region's centre while the page scrolls under it.
        {"auto-mouse-in", {QStringLiteral("--auto"), QStringLiteral("--mouse-in")},
            "long capture: 600 x 2960, expected 600 x 2960, 0 failures", {600, 2960}},
    };
    for (const Case& c : cases) {
        QTemporaryDir out;
        const QString folder = out.filePath(QLatin1String(c.name));
        const PreviewRun run = preview(folder, c.flags);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(QLatin1String(c.resultLine))) << c.name << "\n" << run.log.toStdString();
        EXPECT_FALSE(run.log.contains(QLatin1String("WARNING"))) << c.name << "\n" << run.log.toStdString();
        if (QLatin1String(c.name) == QLatin1String("done")) { // the preview ends beside the region, on the page
            EXPECT_TRUE(run.log.contains(QLatin1String("long capture: 0 px marked where the hidden preview was")))
                << run.log.toStdString();
        }
        const QImage result(QDir(folder).filePath(QStringLiteral("result.png")));
        EXPECT_EQ(result.isNull() ? QSize() : result.size(), c.picture) << c.name;
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("diagnostics.txt")))) << c.name;
        keepPictures(folder, QLatin1String(c.name));
    }
}

TEST(LongCapturePreview, ABadRegionIsRefused)
{
    for (const char* value : {"10,10,300", "0,0,0,0", "a,b,c,d", ""}) {
        QTemporaryDir out;
        const PreviewRun run = preview(out.path(), {QStringLiteral("--region"), QLatin1String(value)});
        EXPECT_EQ(run.exitCode, 3 + 1) << value << "\n" << run.log.toStdString(); // the warning counts too
        EXPECT_TRUE(run.log.contains(QLatin1String("long capture: --region x,y,w,h"))) << value;
    }
}

TEST(LongCapturePreview, FlagsItCannotHonourAreRefused)
{
    const struct {
        QStringList flags;
        const char* line;
    } cases[] = {
        {{QStringLiteral("--preview-over")}, "long capture: --preview-over is not available on this system"},
        {{QStringLiteral("--preceding-capture")}, "long capture: --preceding-capture is not available on this system"},
        {{QStringLiteral("--mouse-in")}, "long capture: --mouse-in needs --auto"},
    };
    for (const auto& c : cases) {
        QTemporaryDir out;
        const PreviewRun run = preview(out.path(), c.flags);
        EXPECT_EQ(run.exitCode, 3 + 1) << c.line << "\n" << run.log.toStdString(); // the warning counts too
        EXPECT_TRUE(run.log.contains(QLatin1String(c.line))) << run.log.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath(QStringLiteral("result.png")))) << c.line;
    }
}
