/*
 * Ties the link's signals to the event loop from the constructor on: one request method ends the
 * process, any other is refused, and so does the end of input.
 */
#include "capture/shell/shell_controller.h"

#include "capture/shell/protocol.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

namespace qx::captureplugin {

ShellController::ShellController(Protocol& protocol, QObject* parent)
    : QObject(parent)
    , protocol_(protocol)
{
    connect(&protocol_, &Protocol::requested, this,
        [this](const QJsonValue& id, const QString& method, const QJsonObject&) {
            if (method == QLatin1String("shutdown")) {
                protocol_.respond(id, QJsonObject());
                // A zero timer fires once control is back in the event loop, so this handler has
                // returned before exit runs.
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
                return;
            }
            protocol_.respondError(id, -32601, QStringLiteral("Unknown method: ") + method);
        });
    connect(&protocol_, &Protocol::closed, this, [] { QCoreApplication::exit(0); });
}

} // namespace qx::captureplugin
