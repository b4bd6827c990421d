#pragma once

// The controller in this process, its protocol on pipes: the messages it
// writes to the host and the host's answers to its requests.
#include "capture/settings/ini_writer.h"
#include "capture/shell/capture_app.h"
#include "capture/shell/protocol.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace qx::captureplugin::testing {

// Runs the event loop until `done` holds.
inline bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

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

    // Waits for the next tool request the plug-in sends; an empty object when none comes.
    QJsonObject nextToolCall()
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            for (const QJsonObject& message : written())
                if (message[QLatin1String("method")].toString() == u"quillet/tool")
                    return message;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return {};
    }

    // The host's answer to a request of the plug-in.
    void answer(const QJsonObject& request, const QJsonObject& members)
    {
        QJsonObject response = members;
        response.insert(QStringLiteral("id"), request[QLatin1String("id")]);
        const QByteArray line = QJsonDocument(response).toJson(QJsonDocument::Compact) + '\n';
        ASSERT_EQ(::write(toPlugin_[1], line.constData(), size_t(line.size())), line.size());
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

} // namespace qx::captureplugin::testing
