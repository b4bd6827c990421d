/*
 * Sorts the host's answer into one reply. An error text decides first and the result is then not
 * looked at; otherwise "ok" chooses between a process id and a reason with an error number.
 */
#include "capture/contracts/surface_open.h"

#include <QJsonObject>

#include <algorithm>

namespace qx::capture {

SurfaceOpenReply SurfaceOpenReply::fromAnswer(const QJsonValue& result, const QString& errorText)
{
    if (!errorText.isEmpty()) {
        const bool old = errorText.startsWith(QLatin1String("Unknown tool"));
        return {false, 0, old ? QStringLiteral("old-host") : QStringLiteral("host-error"), 50};
    }
    const QJsonObject answer = result.toObject();
    const auto number = [&](const char* key) {
        // Clamped before the cast, which would wrap: -1 becomes 0 and 5000000000 becomes
        // 4294967295. A missing key gives 0.
        return std::uint32_t(std::clamp<qint64>(answer.value(QLatin1String(key)).toInteger(), 0, UINT32_MAX));
    };
    if (answer.value(QLatin1String("ok")).toBool())
        return {true, number("pid"), {}, 0};
    const QJsonValue reason = answer.value(QLatin1String("reason"));
    return {false, 0, reason.isString() ? reason.toString() : QStringLiteral("failed"), number("error")};
}

} // namespace qx::capture
