/*
 * Carries JSON messages, one per line, between two file descriptors and Qt signals or callbacks.
 * The first line is read synchronously before a Protocol exists, and the bytes read past it must
 * go to the constructor, or messages that arrived along with it would be lost. From then on a
 * reader thread splits the input and queues each line that is not empty to the application
 * object's thread, where handleLine sorts it into response, notification or request. The pending
 * callbacks and the id counter have no lock, so requests must be sent from that same thread.
 */
#include "capture/shell/protocol.h"

#include "capture/shell/line_reader.h"
#include "capture/shell/request_id.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qx::captureplugin {

namespace {

// The text of a failed response: an "error" member present and not null is
// a failure whatever its type.
QString errorText(const QJsonValue& error)
{
    if (error.isObject()) {
        const QJsonObject object = error.toObject();
        const QJsonValue message = object.value(QLatin1String("message"));
        if (message.isString())
            return message.toString();
        // A missing or non-numeric code reads as 0: {"code": -32601} gives "error -32601" and {}
        // gives "error 0".
        return QStringLiteral("error %1").arg(object.value(QLatin1String("code")).toInteger());
    }
    if (error.isString() && !error.toString().isEmpty())
        return error.toString();
    // An empty string, a number, a boolean or an array ends here, so the callback still gets a
    // text that is not empty.
    return QStringLiteral("error 0");
}

// The parser's error in English: QJsonParseError::errorString() follows the
// installed Qt translation, and log lines are English.
QString parseErrorText(const QJsonParseError& error)
{
    switch (error.error) {
    case QJsonParseError::NoError:
        // The line was valid JSON of another kind, for example the array [1].
        return QStringLiteral("not an object");
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("unterminated object");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("missing name separator");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("unterminated array");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("missing value separator");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("illegal value");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("invalid termination by number");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("illegal number");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("invalid escape sequence");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("invalid UTF8 string");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("unterminated string");
    case QJsonParseError::MissingObject:
        return QStringLiteral("object is missing after a comma");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("too deeply nested document");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("too large document");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("garbage at the end of the document");
    }
    return QStringLiteral("error %1").arg(int(error.error));
}

} // namespace

FirstMessage readFirstMessage(QByteArray* leftover, int fd)
{
    LineReader reader(fd);
    // The reader may take in more than one line at a time. What it still holds is handed back even
    // when no line came, because the descriptor will not deliver those bytes again.
    const std::optional<QByteArray> line = reader.next();
    *leftover = reader.takePending();
    if (!line)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(*line);
    if (!document.isObject())
        return {};
    // The raw line goes along because a parsed number can lose its spelling, as 1.0 and 1 do.
    return {jsonrpc::withExactId(document.object(), *line), true};
}

Protocol::Protocol(QByteArray leftover, QObject* parent, int inputFd, int outputFd)
    : QObject(parent)
    , outputFd_(outputFd)
{
    // A byte in this pipe wakes a reader that is blocked on the input.
    if (::pipe2(stop_, O_CLOEXEC) != 0) {
        qWarning("Protocol: no stop pipe (error %d); the reader ends with the input", errno);
        stop_[0] = stop_[1] = -1;
    }
    // Started last, once stop_ has its final values. The thread works on its own copies of the
    // descriptors and does not read the members.
    reader_ = std::thread(readLoop, QPointer<Protocol>(this), inputFd, stop_[0], std::move(leftover));
}

Protocol::~Protocol()
{
    // A retry after EINTR is needed because join() would wait on a reader that never got the byte.
    // The join comes before the pipe is closed, so the thread cannot poll a descriptor number that
    // has been reused.
    if (stop_[1] >= 0) {
        const char byte = 1;
        while (::write(stop_[1], &byte, 1) < 0 && errno == EINTR) { }
        reader_.join();
    } else {
        // Without the pipe the reader cannot be woken, and destroying a joinable std::thread ends
        // the process. Whatever the detached thread posts later finds the QPointer null.
        reader_.detach();
    }
    for (int fd : stop_) {
        if (fd >= 0)
            ::close(fd);
    }
}

void Protocol::readLoop(QPointer<Protocol> protocol, int fd, int stopFd, QByteArray leftover)
{
    // Each call goes through the application object in force at that moment.
    auto post = [](auto function) {
        // The target is the application, not the Protocol, so this thread never dereferences an
        // object that may be going away; the QPointer is tested on the receiving thread.
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, std::move(function), Qt::QueuedConnection);
    };
    LineReader reader(fd, std::move(leftover), LineReader::defaultLimit, stopFd);
    while (std::optional<QByteArray> line = reader.next()) {
        if (line->isEmpty())
            continue;
        post([protocol, text = std::move(*line)] {
            if (protocol)
                protocol->handleLine(text);
        });
    }
    // Queued behind the lines posted before it, so closed() is emitted after they have been
    // handled.
    post([protocol] {
        if (protocol)
            emit protocol->closed();
    });
}

void Protocol::handleLine(const QByteArray& line)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (!document.isObject()) {
        qWarning().noquote() << "Protocol: not a JSON object:" << parseErrorText(parseError);
        return;
    }
    const QJsonObject message = document.object();
    const QJsonValue id = message.value(QLatin1String("id"));
    const QJsonValue methodValue = message.value(QLatin1String("method"));
    const QString method = methodValue.isString() ? methodValue.toString() : QString();

    // A method that is missing or not a string makes the message a response.
    if (method.isEmpty()) {
        // Ids sent from here are strings, so a numeric 1 does not match "c1". Unknown and repeated
        // responses are dropped without a log line.
        const auto found = pending_.find(id.isString() ? id.toString() : QString());
        if (!id.isString() || found == pending_.end())
            return;
        // The entry is taken out before the call, since the callback may send a new request and so
        // change pending_.
        const Callback callback = found.value();
        pending_.erase(found);
        const QJsonValue error = message.value(QLatin1String("error"));
        const bool failed = !error.isUndefined() && !error.isNull();
        if (!callback)
            return;
        if (failed)
            callback(QJsonValue(), errorText(error));
        else
            callback(message.value(QLatin1String("result")), QString());
        return;
    }

    // Params that are missing or not an object, such as an array, arrive as an empty object.
    const QJsonObject params = message.value(QLatin1String("params")).toObject();
    // An id of null counts as no id, so the message is a notification.
    if (id.isUndefined() || id.isNull())
        emit notified(method, params);
    else
        emit requested(jsonrpc::exactId(message, line), method, params);
}

void Protocol::notify(const QString& method, const QJsonObject& params)
{
    send({{QStringLiteral("method"), method}, {QStringLiteral("params"), params}});
}

void Protocol::respond(const QJsonValue& id, const QJsonValue& result)
{
    QJsonObject message{{QStringLiteral("result"), result}};
    message.insert(QStringLiteral("id"), id);
    send(message);
}

void Protocol::respondError(const QJsonValue& id, int code, const QString& text)
{
    QJsonObject message{
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), text}}}};
    message.insert(QStringLiteral("id"), id);
    send(message);
}

void Protocol::request(const QString& method, const QJsonObject& params, Callback callback)
{
    // The counter only grows, so an insert does not replace a callback that is still waiting.
    const QString id = QStringLiteral("c%1").arg(next_++);
    pending_.insert(id, std::move(callback));
    send({{QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}});
}

void Protocol::tool(const QString& name, const QJsonObject& arguments, Callback callback)
{
    // The wrapper is set even when the caller gave no callback, so a failure is logged either way.
    // It holds the name by value because it runs after this method has returned.
    request(QStringLiteral("quillet/tool"), {{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}},
        [name, callback = std::move(callback)](const QJsonValue& result, const QString& error) {
            if (!error.isEmpty())
                qWarning().noquote() << "Quillet's tool" << name << "failed:" << error;
            if (callback)
                callback(result, error);
        });
}

void Protocol::send(const QJsonObject& message)
{
    QJsonObject stamped = message;
    stamped.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    QByteArray bytes = jsonrpc::serialize(stamped);
    bytes.append('\n');
    qsizetype written = 0;
    // A write may take only part of the bytes: if 10 of 25 go out, the next one starts at offset
    // 10.
    while (written < bytes.size()) {
        const ssize_t done = ::write(outputFd_, bytes.constData() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        written += done;
    }
}

} // namespace qx::captureplugin
