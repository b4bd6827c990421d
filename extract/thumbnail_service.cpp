/*
 * Answers thumbnail requests from a pipe. The main thread checks each request, turns its path into
 * UTF-8 and queues it; workers take jobs from the queue, make the thumbnail and write the answer
 * under one write lock, so answers may leave in another order than the requests came and the id
 * pairs them. A failed read, a malformed request or a failed write ends the process. If a worker
 * crashes, the handler answers for the job that thread was serving. thumbnailMain must set the
 * channel and hook suffixes before it starts the workers, which read them unlocked.
 */
#include "extract/thumbnail_service.h"

#include "extract/bytes.h"
#include "extract/pipe_server.h"
#include "extract/shell_thumbnail.h"

#include "qx/platform/crash.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <time.h>

namespace qx::extract {

namespace {

constexpr int workerCount = 3;
constexpr std::uint32_t maxRequestSize = 1024;
constexpr std::uint32_t maxPathLength = 32767;

struct Job {
    std::uint32_t id;
    std::uint32_t size;
    std::string path; // UTF-8
};

platform::NativeHandle channel = platform::invalidHandle;
std::mutex queueMutex;
std::condition_variable queueReady;
std::deque<Job> queue;
// The pipe write lock: a flag, so the crash filter may take it too.
std::atomic_flag writing = ATOMIC_FLAG_INIT;
// 0 while the thread serves no job, which is why a request id of 0 is refused.
thread_local std::uint32_t currentJob = 0;
std::string crashSuffix;
std::string hangSuffix;

void sleepMs(long ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    ::nanosleep(&t, nullptr);
}

// Polls instead of blocking on a mutex, which a signal handler may not lock.
void lockWrites()
{
    while (writing.test_and_set(std::memory_order_acquire))
        sleepMs(1);
}

void unlockWrites()
{
    writing.clear(std::memory_order_release);
}

// The answer header: magic, id, status, width, height, code, offset, name length, 0.
void header(unsigned char (&out)[40], std::uint32_t id, std::uint32_t status, std::uint32_t width, std::uint32_t height,
    std::uint32_t code, std::uint64_t offset, std::uint32_t nameLength)
{
    std::memcpy(out, "QTHA", 4);
    // Numbers go out low byte first whatever the machine's byte order: id 258 is written 02 01 00
    // 00.
    const std::uint64_t fields[] = {id, status, width, height, code};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            out[4 + 4 * i + k] = static_cast<unsigned char>((fields[i] >> (8 * k)) & 0xFF);
    for (int k = 0; k < 8; ++k)
        out[24 + k] = static_cast<unsigned char>((offset >> (8 * k)) & 0xFF);
    for (int k = 0; k < 4; ++k) {
        out[32 + k] = static_cast<unsigned char>((nameLength >> (8 * k)) & 0xFF);
        out[36 + k] = 0;
    }
}

// Async-signal-safe: only the lock flag, nanosleep and socket sends.
void answerCrash(const platform::CrashReport& report)
{
    // A crash signal is delivered to the thread that caused it, so the thread-local id names the
    // job being served.
    const std::uint32_t id = currentJob;
    if (id == 0)
        return;
    bool locked = false;
    // Gives up after about a second, 100 tries 10 ms apart, in case a worker is stuck in a write.
    // Once taken, the lock is kept, so no other answer follows this one.
    for (int attempt = 0; attempt < 100 && !locked; ++attempt) {
        locked = !writing.test_and_set(std::memory_order_acquire);
        if (!locked)
            sleepMs(10);
    }
    if (!locked)
        return;
    // The module name as UTF-16LE (its bytes widened; names are ASCII here).
    unsigned char name[2 * 260];
    const std::size_t length = report.moduleNameLength < 259 ? report.moduleNameLength : 259;
    for (std::size_t i = 0; i < length; ++i) {
        name[2 * i] = static_cast<unsigned char>(report.moduleName[i]);
        name[2 * i + 1] = 0;
    }
    unsigned char answer[40];
    header(answer, id, 2, 0, 0, report.exceptionCode, length ? report.moduleOffset : 0,
        static_cast<std::uint32_t>(length));
    if (writeAll(channel, answer, sizeof answer) && length)
        writeAll(channel, name, 2 * length);
}

[[noreturn]] void endProcess()
{
    // Skips the destructors of the static queue and mutex, which the detached workers may still be
    // using.
    std::_Exit(0);
}

std::string utf8FromUtf16(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = le16(reinterpret_cast<const unsigned char*>(bytes.data() + i));
        // A pair is joined: D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600. A surrogate
        // left alone becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = le16(reinterpret_cast<const unsigned char*>(bytes.data() + i + 2));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = (c - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000;
                i += 2;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        appendUtf8(c, out);
    }
    return out;
}

void crashNow()
{
    // A write to an invalid address, as a broken provider would do; the
    // address is read at run time so the compiler cannot see it.
    static volatile std::uintptr_t invalidAddress = 16;
    *reinterpret_cast<volatile int*>(invalidAddress) = 1;
}

void worker()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(queueMutex);
            // The predicate covers spurious wakeups and a notify sent before this thread began to
            // wait.
            queueReady.wait(lock, [] { return !queue.empty(); });
            job = std::move(queue.front());
            queue.pop_front();
        }
        platform::installCrashHandler(answerCrash);
        currentJob = job.id;
        if (!crashSuffix.empty() && endsWithSuffix(job.path, crashSuffix))
            crashNow();
        if (!hangSuffix.empty() && endsWithSuffix(job.path, hangSuffix))
            for (;;)
                sleepMs(60000);
        Thumbnail thumbnail;
        const bool made = shellThumbnail(job.path, job.size, thumbnail);
        // Cleared before the answer is written: a crash from here on must not add a second answer
        // for the same id.
        currentJob = 0;
        unsigned char answer[40];
        header(answer, job.id, made ? 1 : 0, made ? thumbnail.width : 0, made ? thumbnail.height : 0, 0, 0, 0);
        lockWrites();
        // Header and pixels go out under one lock, or another worker's answer could land between
        // them.
        bool ok = writeAll(channel, answer, sizeof answer)
            && (!made || writeAll(channel, thumbnail.pixels.data(), thumbnail.pixels.size()));
        unlockWrites();
        if (!ok)
            endProcess();
    }
}

} // namespace

std::string hookSuffix(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value)
        return {};
    const std::size_t length = std::strlen(value);
    // A value of "abc" gives ".abc"; an unset, empty or longer value gives an empty suffix, which
    // turns the hook off in worker.
    return length >= 1 && length <= 31 ? "." + std::string(value) : std::string();
}

bool endsWithSuffix(std::string_view path, std::string_view suffix)
{
    if (path.size() <= suffix.size())
        return false;
    std::string_view tail = path.substr(path.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char a = tail[i], b = suffix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

void thumbnailMain(platform::NativeHandle pipe)
{
    channel = pipe;
    crashSuffix = hookSuffix("QUILLET_TEST_THUMBNAIL_CRASH");
    hangSuffix = hookSuffix("QUILLET_TEST_THUMBNAIL_HANG");
    platform::installCrashHandler(answerCrash);
    for (int i = 0; i < workerCount; ++i)
        std::thread(worker).detach();
    for (;;) {
        unsigned char request[16];
        if (!receiveExact(channel, request, sizeof request))
            endProcess();
        const std::uint32_t id = le32(request + 4);
        const std::uint32_t size = le32(request + 8);
        const std::uint32_t length = le32(request + 12);
        // The length is checked before a buffer is sized from it. It counts UTF-16 units of two
        // bytes, so the largest path takes 65534 bytes.
        if (std::memcmp(request, "QTHR", 4) != 0 || id == 0 || size < 1 || size > maxRequestSize || length < 1
            || length > maxPathLength)
            endProcess();
        std::string path(2 * std::size_t(length), '\0');
        if (!receiveExact(channel, path.data(), path.size()))
            endProcess();
        {
            std::lock_guard lock(queueMutex);
            queue.push_back({id, size, utf8FromUtf16(path)});
        }
        queueReady.notify_one();
    }
}

} // namespace qx::extract
