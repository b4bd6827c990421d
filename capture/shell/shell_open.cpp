/*
 * Turns open and reveal calls into tool calls on one process-wide link, which setProtocol has to
 * supply first.
 */
#include "capture/shell/shell_open.h"

#include "capture/shell/protocol.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>

namespace qx::shell {

namespace {

QPointer<captureplugin::Protocol>& hostLink()
{
    // QPointer becomes null when the object it watches is destroyed, so a dead link reads as no
    // link.
    static QPointer<captureplugin::Protocol> protocol;
    return protocol;
}

} // namespace

void setProtocol(captureplugin::Protocol* protocol)
{
    hostLink() = protocol;
}

void open(const QString& path, std::function<void(bool opened)> done)
{
    captureplugin::Protocol* protocol = hostLink();
    if (!protocol) {
        if (done)
            done(false);
        return;
    }
    protocol->tool(QStringLiteral("open_item"), {{QStringLiteral("path"), QDir::toNativeSeparators(path)}},
        [done = std::move(done)](const QJsonValue& result, const QString& error) {
            // Without an error, a reply lacking a boolean "opened" counts as opened; only an
            // explicit false does not.
            if (done)
                done(error.isEmpty() && result.toObject().value(QLatin1String("opened")).toBool(true));
        });
}

void showInFolder(const QString& path)
{
    if (captureplugin::Protocol* protocol = hostLink())
        protocol->tool(QStringLiteral("show_in_folder"), {{QStringLiteral("path"), QDir::toNativeSeparators(path)}});
}

} // namespace qx::shell
