#pragma once

// Asking the host for its surface windows over a full-screen program: the
// capture's request and the host's reply.

#include <QJsonValue>
#include <QString>
#include <qwindowdefs.h>

#include <cstdint>
#include <functional>

namespace qx::capture {

struct SurfaceOpenReply {
    bool ok = false;
    std::uint32_t pid = 0;
    QString reason;
    std::uint32_t error = 0;

    // The host's answer to its open request: the result, or an error text.
    static SurfaceOpenReply fromAnswer(const QJsonValue& result, const QString& errorText);
};

using SurfaceReplyFunction = std::function<void(SurfaceOpenReply)>;
// Asks the host for surface windows over `owner`, connected to the pipe
// `pipeName`; the reply function is called once, on the GUI thread.
using SurfaceOpenFunction = std::function<void(WId owner, const QString& pipeName, SurfaceReplyFunction reply)>;

} // namespace qx::capture
