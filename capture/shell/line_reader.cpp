/*
 * Cuts a descriptor's bytes into lines. next() looks for an LF in the buffer and has readBlock()
 * append another block while there is none; scanned_ and dropping_ carry the state of an
 * unfinished line across blocks.
 */
#include "capture/shell/line_reader.h"

#include <QtCore/QDebug>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace qx::captureplugin {

LineReader::LineReader(int fd, QByteArray pending, qsizetype limit, int stopFd)
    : fd_(fd)
    , stopFd_(stopFd)
    , buffer_(std::move(pending))
    , limit_(limit)
{
}

std::optional<QByteArray> LineReader::next()
{
    for (;;) {
        const qsizetype end = buffer_.indexOf('\n', scanned_);
        if (end >= 0) {
            // Catches an overlong line whose LF came in with the latest block, before the check
            // below could see it.
            if (!dropping_ && end > limit_)
                dropTooLong();
            QByteArray line = dropping_ ? QByteArray() : buffer_.left(end).trimmed();
            buffer_.remove(0, end + 1);
            scanned_ = 0;
            dropping_ = false;
            return line;
        }
        if (!dropping_ && buffer_.size() > limit_)
            dropTooLong();
        if (dropping_)
            buffer_.clear();
        // The next search starts at the new bytes, so a long line is not searched again for each
        // block.
        scanned_ = buffer_.size();
        if (!readBlock())
            return std::nullopt;
    }
}

void LineReader::dropTooLong()
{
    qWarning("Protocol: dropped a line longer than %lld bytes", static_cast<long long>(limit_));
    dropping_ = true;
}

QByteArray LineReader::takePending()
{
    scanned_ = 0;
    return std::exchange(buffer_, QByteArray());
}

bool LineReader::readBlock()
{
    if (stopFd_ >= 0) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        int ready;
        do {
            ready = ::poll(fds, 2, -1);
        } while (ready < 0 && errno == EINTR);
        // The stop descriptor wins even when input is waiting too.
        if (ready < 0 || fds[1].revents)
            return false;
    }
    const qsizetype before = buffer_.size();
    buffer_.resize(before + blockSize);
    ssize_t got;
    do {
        got = ::read(fd_, buffer_.data() + before, blockSize);
    } while (got < 0 && errno == EINTR);
    buffer_.resize(before + (got > 0 ? got : 0));
    return got > 0;
}

} // namespace qx::captureplugin
