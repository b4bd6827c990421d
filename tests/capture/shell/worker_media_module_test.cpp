// The recording worker, started through a copy of the launcher and the
// library, with the media module beside them missing, damaged or of another
// build: it answers the request with the error in the person's language and
// ends on its own; with the module intact it goes on to the conversion.
#include "tests/host/temp_folder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using qx::testhost::binPath;

const std::string moduleFile = "libQuilletCaptureMedia.so";

enum class Module { Intact, Missing, Garbage, Truncated, OtherLibrary };

// The launcher and the plug-in library in a folder of their own, with the
// module as `module` says.
void layOut(const std::string& folder, Module module)
{
    for (const char* file : {"QuilletCapture", "libQuilletCaptureApp.so"})
        fs::copy_file(binPath(file), folder + "/" + file);
    const std::string target = folder + "/" + moduleFile;
    switch (module) {
    case Module::Intact:
        fs::copy_file(binPath(moduleFile), target);
        break;
    case Module::Missing:
        break;
    case Module::Garbage:
        qx::testhost::writeFile(target, std::string(4096, 'x'));
        break;
    case Module::Truncated: {
        const std::string whole = qx::testhost::readFile(binPath(moduleFile));
        qx::testhost::writeFile(target, whole.substr(0, whole.size() / 3));
        break;
    }
    case Module::OtherLibrary:
        fs::copy_file(binPath("libQuilletSwitchesApp.so"), target);
        break;
    }
}

// The worker's last line for a GIF conversion of a video that is not there.
QJsonObject lastAnswer(const std::string& folder, const QString& locale, int* exitCode)
{
    qx::testhost::HostFolder host;
    const qx::testhost::TempFolder scratch;
    QProcess worker;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.insert("QUILLET_RECORDING_LOCALE", locale);
    worker.setProcessEnvironment(environment);
    worker.start(QString::fromStdString(folder + "/QuilletCapture"),
        {"--app-dir", QString::fromStdString(host.path()), "--recording-worker"});
    if (!worker.waitForStarted(5000))
        return {};
    const std::string request = R"({"operation":"gif","input":")" + scratch / "none.mp4" + R"(","path":")"
        + scratch / "made.gif" + R"(","fps":10,"longest":96,"scratch":")" + scratch.path() + "\"}\n";
    worker.write(QByteArray::fromStdString(request));
    worker.waitForBytesWritten(5000);
    // The plug-in closes the worker's input once it has the answer.
    while (!worker.canReadLine() && worker.state() == QProcess::Running)
        worker.waitForReadyRead(30000);
    worker.closeWriteChannel();
    EXPECT_TRUE(worker.waitForFinished(30000));
    EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit) << worker.readAllStandardError().toStdString();
    *exitCode = worker.exitCode();
    const QList<QByteArray> lines = worker.readAllStandardOutput().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

TEST(WorkerMediaModule, AWorkerWithoutItsModuleSaysSoInThePersonsLanguage)
{
    const QString chinese = QStringLiteral("录屏组件缺失或已损坏，无法录屏。请重新安装 Quillet。");
    const QString english = QStringLiteral(
        "The recording component is missing or damaged, so nothing can be recorded. Reinstall Quillet.");
    const QString russian = QStringLiteral(
        "Компонент записи экрана отсутствует или повреждён, запись невозможна. Переустановите Quillet.");
    struct Case {
        const char* name;
        Module module;
        QString locale;
        QString error; // empty: any error but the module's
    };
    const Case cases[] = {
        {"missing", Module::Missing, "zh_CN", chinese},
        {"garbage", Module::Garbage, "en_US", english},
        {"truncated", Module::Truncated, "ru_RU", russian},
        {"another library", Module::OtherLibrary, "en_US", english},
        {"intact", Module::Intact, "en_US", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qx::testhost::TempFolder folder("quillet-media-module");
        layOut(folder.path(), c.module);
        int exitCode = -1;
        const QJsonObject last = lastAnswer(folder.path(), c.locale, &exitCode);
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(last.value("done").toBool());
        EXPECT_EQ(last.value("path").toString(), QString());
        const QString error = last.value("error").toString();
        if (c.error.isEmpty()) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_NE(error, english);
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
}

} // namespace
