/*
 * Carries JSON messages over two descriptors, one object per LF-terminated line. A reader thread
 * cuts the input into lines and queues each to the thread the Protocol lives on, where handleLine
 * picks out the calls; replies and notifications leave through send, which writes on the caller's
 * thread. readFirstLine works without the reader and has to come before it. The bytes it leaves
 * over must go to the constructor, or calls that arrived in the same read as the first line are
 * lost.
 */
#include "switches/protocol.h"

#include "capture/shell/request_id.h"

#include <QtCore/QJsonDocument>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qx::switchplugin {

namespace {

constexpr qsizetype readSize = 16384;

// One blocking read of up to readSize bytes appended to `buffer`; false at
// the end of input or on an error. With `wake`, returns false as soon as
// that descriptor becomes readable.
bool readMore(int fd, QByteArray& buffer, int wake = -1)
{
    for (;;) {
        if (wake >= 0) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            // Tested before the input, so a stop wins even while data is waiting. Otherwise fd has
            // data, a hang-up or an error, and the read below finds out which.
            if (fds[1].revents)
                return false;
        }
        const qsizetype before = buffer.size();
        buffer.resize(before + readSize);
        const ssize_t got = ::read(fd, buffer.data() + before, readSize);
        // Cuts the buffer back to what arrived: with 100 bytes held and 20 read it goes from 16484
        // to 120, and on an error back to 100.
        buffer.resize(before + (got > 0 ? got : 0));
        if (got < 0 && errno == EINTR)
            continue;
        return got > 0;
    }
}

} // namespace

std::optional<QJsonObject> readFirstLine(int fd, QByteArray& leftover)
{
    for (;;) {
        const qsizetype end = leftover.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = leftover.left(end).trimmed();
            leftover.remove(0, end + 1);
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (!document.isObject())
                return std::nullopt;
            return jsonrpc::withExactId(document.object(), line);
        }
        if (!readMore(fd, leftover) || leftover.size() > inputLimit)
            return std::nullopt;
    }
}

Protocol::Protocol(int inputFd, int outputFd, QByteArray leftover, RequestHandler onRequest, CloseHandler onClose)
    : onRequest_(std::move(onRequest))
    , onClose_(std::move(onClose))
    , outputFd_(outputFd)
{
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        wake_[0] = wake_[1] = -1;
    // Started last, because the thread uses wake_ from its first read on.
    reader_ = std::jthread([this, inputFd, buffer = std::move(leftover)](
                               std::stop_token stop) mutable { readLoop(stop, inputFd, std::move(buffer)); });
}

Protocol::~Protocol()
{
    reader_.request_stop();
    if (wake_[1] >= 0) [[maybe_unused]]
        const ssize_t woken = ::write(wake_[1], "x", 1);
    // Joined here rather than by the jthread's own destructor, which would run only after the pipe
    // is closed below, while the reader may still poll it.
    if (reader_.joinable())
        reader_.join();
    for (int fd : wake_)
        if (fd >= 0)
            ::close(fd);
}

void Protocol::readLoop(std::stop_token stop, int fd, QByteArray buffer)
{
    QPointer<Protocol> self(this);
    // Queued calls run in the order posted, so onClose_ comes after the lines read before it.
    auto post = [&self](auto function) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, function = std::move(function)] {
                if (self)
                    function(self.data());
            },
            Qt::QueuedConnection);
    };
    for (;;) {
        qsizetype end;
        while (!stop.stop_requested() && (end = buffer.indexOf('\n')) >= 0) {
            QByteArray line = buffer.left(end).trimmed();
            buffer.remove(0, end + 1);
            // Only the leftover given to the constructor can be this long; what readMore adds is
            // checked below.
            if (line.size() > inputLimit) {
                post([](Protocol* protocol) { protocol->onClose_(); });
                return;
            }
            if (!line.isEmpty())
                post([line = std::move(line)](Protocol* protocol) { protocol->handleLine(line); });
        }
        if (stop.stop_requested())
            return;
        if (!readMore(fd, buffer, wake_[0]) || buffer.size() > inputLimit) {
            // The destructor's wake-up also makes readMore return false, and that is no end of
            // input.
            if (!stop.stop_requested())
                post([](Protocol* protocol) { protocol->onClose_(); });
            return;
        }
    }
}

void Protocol::handleLine(const QByteArray& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    const QJsonValue method = message.value(QLatin1String("method"));
    if (message.value(QLatin1String("jsonrpc")) != QLatin1String("2.0") || !method.isString())
        return;
    // Absent params, or params that are not an object, reach the handler as an empty object.
    onRequest_(jsonrpc::exactId(message, line), method.toString(), message.value(QLatin1String("params")).toObject());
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

void Protocol::notify(const QString& method, const QJsonObject& params)
{
    send({{QStringLiteral("method"), method}, {QStringLiteral("params"), params}});
}

void Protocol::send(QJsonObject message)
{
    message.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    QByteArray bytes = jsonrpc::serialize(message);
    bytes.append('\n');
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(outputFd_, bytes.constData() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // Runs inside the caller's respond or notify, not queued like the reader's, so the
            // handler is entered in the middle of that call.
            onClose_();
            return;
        }
        written += done;
    }
}

} // namespace qx::switchplugin
