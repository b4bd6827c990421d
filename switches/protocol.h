#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <optional>
#include <thread>

namespace qx::switchplugin {

// Lines longer than this, or this much input without an LF, end the link.
inline constexpr qsizetype inputLimit = qsizetype(16) << 20;

// Reads the first line of `fd` and parses it; the bytes after its LF stay
// in `leftover`. None when the input ends first, the line passes the limit
// or it is not a JSON object.
std::optional<QJsonObject> readFirstLine(int fd, QByteArray& leftover);

// The switches plug-in's end of the plug-in protocol. A reader thread hands
// each request or notification ("jsonrpc" "2.0" and a string "method") to
// the request handler on the main thread; responses and anything else are
// ignored. The end of input, a read error, the limit or a failed write run
// the close handler. A request's id is answered exactly as it came
// (see capture/shell/request_id.h).
class Protocol : public QObject {
public:
    using RequestHandler = std::function<void(const QJsonValue& id, const QString& method, const QJsonObject& params)>;
    using CloseHandler = std::function<void()>;

    Protocol(int inputFd, int outputFd, QByteArray leftover, RequestHandler onRequest, CloseHandler onClose);
    // Stops and joins the reader thread.
    ~Protocol() override;

    void respond(const QJsonValue& id, const QJsonValue& result);
    void respondError(const QJsonValue& id, int code, const QString& message);
    void notify(const QString& method, const QJsonObject& params);
    void send(QJsonObject message);

private:
    void readLoop(std::stop_token stop, int fd, QByteArray buffer);
    void handleLine(const QByteArray& line);

    RequestHandler onRequest_;
    CloseHandler onClose_;
    int outputFd_;
    int wake_[2] = {-1, -1};
    std::jthread reader_;
};

} // namespace qx::switchplugin
