// The controller in this process, its protocol on pipes: what one pass of
// the event loop does with many settings changes.
#include "capture/settings/ini_writer.h"
#include "capture/shell/capture_app.h"
#include "capture/shell/protocol.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace qx::captureplugin;

namespace {

class CaptureAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::pipe(toPlugin_), 0);
        ASSERT_EQ(::pipe(fromPlugin_), 0);
        ::fcntl(fromPlugin_[0], F_SETFL, O_NONBLOCK);
        protocol_ = std::make_unique<Protocol>(QByteArray(), nullptr, toPlugin_[0], fromPlugin_[1]);
        app_ = std::make_unique<CaptureApp>(*protocol_, QString(), data_.path());
    }
    void TearDown() override
    {
        app_.reset();
        protocol_.reset();
        qx::ini::flush(5000);
        for (int fd : {toPlugin_[1], fromPlugin_[0], fromPlugin_[1]})
            ::close(fd);
    }

    // Every message the plug-in wrote since the last call, once the event loop has nothing left to do.
    QList<QJsonObject> written()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        char buffer[65536];
        for (ssize_t n; (n = ::read(fromPlugin_[0], buffer, sizeof buffer)) > 0;)
            pending_.append(buffer, n);
        QList<QJsonObject> messages;
        for (qsizetype end; (end = pending_.indexOf('\n')) >= 0; pending_.remove(0, end + 1))
            messages.append(QJsonDocument::fromJson(pending_.left(end)).object());
        return messages;
    }

    static QStringList toolCalls(const QList<QJsonObject>& messages, const QString& name)
    {
        QStringList calls;
        for (const QJsonObject& message : messages) {
            const QJsonObject params = message[QLatin1String("params")].toObject();
            if (message[QLatin1String("method")].toString() == u"quillet/tool"
                && params[QLatin1String("name")].toString() == name)
                calls.append(QString::fromUtf8(
                    QJsonDocument(params[QLatin1String("arguments")].toObject()).toJson(QJsonDocument::Compact)));
        }
        return calls;
    }

    QTemporaryDir data_;
    int toPlugin_[2] = {-1, -1};
    int fromPlugin_[2] = {-1, -1};
    QByteArray pending_;
    std::unique_ptr<Protocol> protocol_;
    std::unique_ptr<CaptureApp> app_;
};

} // namespace

TEST_F(CaptureAppTest, ABurstOfSettingsChangesAppliesOnce)
{
    app_->settings().setCaptureHotkey(QStringLiteral("Ctrl+Alt+A"));
    app_->start(QJsonObject(), true);
    EXPECT_EQ(toolCalls(written(), QStringLiteral("register_hotkeys")), QStringList({R"({"keys":["Ctrl+Alt+A"]})"}));

    app_->settings().setCaptureDelay(3);
    app_->settings().setCaptureHotkey(QStringLiteral("Ctrl+Alt+B"));
    app_->settings().setCaptureCopyCaptureHotkey(QStringLiteral("Ctrl+Alt+C"));
    EXPECT_EQ(toolCalls(written(), QStringLiteral("register_hotkeys")),
        QStringList({R"({"keys":["Ctrl+Alt+B","Ctrl+Alt+C"]})"}));
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(CaptureAppTest, NothingIsAppliedBeforeStartAndRecordingAKeyReleasesEveryKey)
{
    app_->settings().setCaptureHotkey(QStringLiteral("Ctrl+Alt+A"));
    app_->apply();
    EXPECT_TRUE(written().isEmpty());
    EXPECT_EQ(app_->trayMenuItems().size(), 2); // no capture yet: the separator and the settings

    app_->start(QJsonObject(), true);
    written();
    app_->settings().setRecordingHotkey(true);
    EXPECT_EQ(toolCalls(written(), QStringLiteral("register_hotkeys")), QStringList({R"({"keys":[]})"}));
    app_->settings().setRecordingHotkey(false);
    EXPECT_EQ(toolCalls(written(), QStringLiteral("register_hotkeys")), QStringList({R"({"keys":["Ctrl+Alt+A"]})"}));
}
