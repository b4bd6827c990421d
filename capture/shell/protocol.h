#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <thread>

namespace qx::captureplugin {

struct FirstMessage {
    QJsonObject object;
    bool ok = false;
};

// Reads the first line of `fd` synchronously and parses it; the bytes read
// beyond it go to `leftover`. ok is false when the input ended first or the
// line is not a JSON object.
FirstMessage readFirstMessage(QByteArray* leftover, int fd = 0);

// The plug-in's JSON-RPC link: one compact JSON object a line on standard
// input and output. A reader thread hands every line to the GUI thread; all
// handling, signals, callbacks and writes happen there. A request's id is
// answered exactly as it came (see request_id.h).
class Protocol : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QJsonValue& result, const QString& error)>;

    // Starts the reader thread at once with the bytes left from the first message.
    explicit Protocol(QByteArray leftover, QObject* parent = nullptr, int inputFd = 0, int outputFd = 1);
    // Stops and joins the reader thread; lines it had not handed over are dropped.
    ~Protocol() override;

    void notify(const QString& method, const QJsonObject& params);
    void respond(const QJsonValue& id, const QJsonValue& result);
    void respondError(const QJsonValue& id, int code, const QString& message);
    // Sends a request with the next id ("c1", "c2", ...); the callback gets
    // the result, or a null value and the error text.
    void request(const QString& method, const QJsonObject& params, Callback callback);
    // The request "quillet/tool"; a failure is logged before the callback runs.
    void tool(const QString& name, const QJsonObject& arguments, Callback callback = {});
    // Writes one message with "jsonrpc": "2.0"; a failed write drops the rest of it.
    void send(const QJsonObject& message);

signals:
    void requested(const QJsonValue& id, const QString& method, const QJsonObject& params);
    void notified(const QString& method, const QJsonObject& params);
    void closed();

private:
    static void readLoop(QPointer<Protocol> protocol, int fd, int stopFd, QByteArray leftover);
    void handleLine(const QByteArray& line);

    QMap<QString, Callback> pending_;
    qint64 next_ = 1;
    int outputFd_;
    int stop_[2] = {-1, -1};
    std::thread reader_;
};

} // namespace qx::captureplugin
