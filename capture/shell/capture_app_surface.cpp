// The host's surface windows over a full-screen program: the capture asks for
// them with the host tool "capture_surface_open" and gives them up with
// "capture_surface_close".
#include "capture/shell/capture_app.h"
#include "capture/shell/protocol.h"

#include <QtCore/QJsonObject>

namespace qx::captureplugin {

using Bridge = capture::CaptureSurfaceBridge;

Bridge::OpenFunction CaptureApp::surfaceOpener()
{
    return [this](WId window, const QString& pipe, Bridge::ReplyFunction reply) {
        const QJsonObject arguments{
            {QStringLiteral("window"), QString::number(quint64(window))}, {QStringLiteral("pipe"), pipe}};
        protocol_.tool(QStringLiteral("capture_surface_open"), arguments,
            [reply = std::move(reply)](const QJsonValue& result, const QString& error) {
                if (reply)
                    reply(Bridge::OpenReply::fromAnswer(result, error));
            });
    };
}

std::function<void()> CaptureApp::surfaceCloser()
{
    return [this] { protocol_.tool(QStringLiteral("capture_surface_close"), QJsonObject()); };
}

} // namespace qx::captureplugin
