/*
 * Helpers that build little-endian payloads and exchange frames over a named pipe. SurfaceClient
 * keeps what it has read in one buffer, so next() can join a frame split across reads and hand out
 * several from one read in turn. connect() must succeed before anything is sent or read.
 */
#pragma once

// The host's surface process as far as the capture-surface pipe sees it.

#include "capture/screen/capture_surface_frames.h"
#include "qx/platform/named_pipe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace surface_test {

using namespace qx::capsurface;

inline QByteArray le32(std::uint32_t v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
    return b;
}

inline QByteArray le64(std::uint64_t v)
{
    return le32(std::uint32_t(v)) + le32(std::uint32_t(v >> 32));
}

// Three 32-bit words (ok, zero, n), then n 64-bit values counting up from 0xA000: n = 2 gives 12 +
// 16 = 28 bytes.
inline QByteArray initReply(std::uint32_t ok, std::uint32_t n)
{
    QByteArray p = le32(ok) + le32(0) + le32(n);
    for (std::uint32_t i = 0; i < n; ++i)
        p += le64(0xA000 + i);
    return p;
}

struct SurfaceClient {
    qx::platform::NamedPipeClient pipe;
    QByteArray buffer;

    bool connect(const QString& name) { return pipe.connect(name.toStdString(), 1000) == 0; }
    void send(MessageType type, const QByteArray& payload) { sendRaw(frame(type, payload)); }
    void sendRaw(const QByteArray& bytes) { ASSERT_EQ(pipe.write(bytes.constData(), std::size_t(bytes.size())), 0u); }
    // The next frame, reading while the GUI thread goes on; none within `ms`.
    std::optional<Frame> next(int ms = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            Frame f;
            if (takeFrame(buffer, f) == Take::Frame)
                return f;
            if (clock.elapsed() > ms)
                return std::nullopt;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            char chunk[4096];
            const auto got = pipe.read(chunk, sizeof chunk, 10);
            // No error and no bytes ends the wait before `ms` is over; after an error the loop
            // reads again until then.
            if (got.error == 0 && got.bytes == 0)
                return std::nullopt;
            buffer.append(chunk, qsizetype(got.bytes));
        }
    }
};

} // namespace surface_test
