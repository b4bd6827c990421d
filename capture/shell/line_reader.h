#pragma once

#include <QtCore/QByteArray>

#include <optional>

namespace qx::captureplugin {

// Splits a byte stream read from a descriptor at LF into trimmed lines. A
// line longer than the limit is dropped (logged once) and reads as empty, so
// an endless line cannot grow memory without bound.
class LineReader {
public:
    static constexpr qsizetype defaultLimit = qsizetype(256) << 20;
    static constexpr qsizetype blockSize = 65536;

    // With a `stopFd`, reading ends as soon as that descriptor turns readable.
    explicit LineReader(int fd, QByteArray pending = {}, qsizetype limit = defaultLimit, int stopFd = -1);

    // The next line with ASCII white space trimmed from both ends (possibly
    // empty); none at the end of input, on a failed read or once stopped,
    // when an unfinished line is lost.
    std::optional<QByteArray> next();

    // The bytes read beyond the last line returned.
    QByteArray takePending();

private:
    bool readBlock();
    void dropTooLong();

    int fd_;
    int stopFd_;
    QByteArray buffer_;
    qsizetype scanned_ = 0;
    qsizetype limit_;
    bool dropping_ = false;
};

} // namespace qx::captureplugin
