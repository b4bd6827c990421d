/*
 * Runs an extractor as a child process and speaks its binary protocol over a socket channel. The
 * constructor passes one end to the child by number and reads the hello; request then sends a
 * fixed record together with an open file, and readReply takes the answer off the same channel.
 * channel_ and pid_ go back to -1 once released, which tells the destructor what is left to clean
 * up.
 */
#include "tests/extract/extract_process.h"

#include "qx/platform/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qx::extract::test {

std::string u32le(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string u64le(std::uint64_t v)
{
    return u32le(static_cast<std::uint32_t>(v)) + u32le(static_cast<std::uint32_t>(v >> 32));
}

// at() throws std::out_of_range if fewer than four bytes remain. The unsigned cast keeps bytes
// from 0x80 up from being sign-extended over the others.
std::uint32_t le32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s.at(at + i));
    return v;
}

std::uint64_t le64(const std::string& s, std::size_t at)
{
    return le32(s, at) | std::uint64_t(le32(s, at + 4)) << 32;
}

// The caller owns the descriptor. Its offset is left at the end of the content, so a plain read
// finds nothing without a seek.
int documentFile(const std::string& content)
{
    char name[] = "/tmp/quillet-extract-doc-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    ::unlink(name);
    if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        throw std::runtime_error("write failed");
    return fd;
}

ExtractProcess::ExtractProcess(const std::string& argsFormat, std::string program, std::vector<std::string> environment)
{
    // QUILLET_BIN_DIR must be set when no program is given.
    if (program.empty())
        program = std::string(std::getenv("QUILLET_BIN_DIR")) + "/QuilletExtract";
    int child = -1;
    if (!platform::createChannelPair(channel_, child) || !platform::setInheritable(child, true))
        throw std::runtime_error("socketpair failed");
    char hex[32];
    std::snprintf(hex, sizeof hex, "%x", child);
    std::vector<std::string> args = {program};
    std::string current;
    // Runs one step past the end so the last argument is flushed too. With descriptor 26, "--pipe
    // %x" becomes "--pipe" and "1a"; repeated spaces add no empty arguments.
    for (std::size_t i = 0; i <= argsFormat.size(); ++i) {
        if (i == argsFormat.size() || argsFormat[i] == ' ') {
            if (!current.empty())
                args.push_back(current);
            current.clear();
        } else if (argsFormat.compare(i, 2, "%x") == 0) {
            current += hex;
            ++i;
        } else {
            current += argsFormat[i];
        }
    }
    // These pointers reach into the strings of `args`, which must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("posix_spawn failed");
    // The parent then drops its copy of the child's end; otherwise the channel would not report an
    // end when the child exits.
    pid_ = pid;
    ::close(child);
    // Thumbnail mode sends no hello.
    if (argsFormat.find("--thumbnails") != std::string::npos)
        return;
    // Four bytes of magic, then little-endian flags. A missing or wrong hello doesn't throw but
    // leaves helloOk false for the test to check.
    std::string hello(8, '\0');
    helloOk = readExact(hello.data(), 8) && hello.compare(0, 4, "QXRY") == 0;
    if (helloOk)
        helloFlags = le32(hello, 4);
}

ExtractProcess::~ExtractProcess()
{
    if (channel_ >= 0)
        ::close(channel_);
    // Still set if nobody has waited for the child. The kill comes first because waiting for a
    // child that hangs would block the test.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Consumes nothing, so the next read still gets the data. A poll error counts as no answer.
bool ExtractProcess::answersWithin(std::chrono::milliseconds timeout)
{
    pollfd channel{channel_, POLLIN, 0};
    return ::poll(&channel, 1, static_cast<int>(timeout.count())) > 0;
}

bool ExtractProcess::readExact(void* buffer, std::size_t length)
{
    auto* p = static_cast<char*>(buffer);
    // A receive may return part of the data, so it repeats until the length is met. After a
    // failure the buffer may be partly filled.
    while (length > 0) {
        std::int64_t n = platform::channelReceive(channel_, p, length);
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// A failed read gives an empty string, so callers compare the size with what they asked for.
std::string ExtractProcess::readBytes(std::size_t length)
{
    std::string out(length, '\0');
    if (!readExact(out.data(), length))
        out.clear();
    return out;
}

bool ExtractProcess::write(const void* bytes, std::size_t length, int fd)
{
    return platform::channelSend(channel_, bytes, length, fd) == static_cast<std::int64_t>(length);
}

ExtractProcess::Reply ExtractProcess::readReply()
{
    Reply reply;
    std::string head = readBytes(16);
    if (head.size() != 16 || head.compare(0, 4, "QXRS") != 0 || head[5] != 0 || head[6] != 0 || head[7] != 0)
        return reply;
    reply.status = static_cast<std::uint8_t>(head[4]);
    std::uint64_t length = le64(head, 8);
    reply.payload = readBytes(static_cast<std::size_t>(length));
    // Tells a failed read from an empty payload: a declared length of 0 is fine, while 5 with
    // nothing read is not.
    reply.ok = reply.payload.size() == length;
    return reply;
}

ExtractProcess::Reply ExtractProcess::request(const char magic[4], const std::string& document, std::uint64_t limit,
    std::uint32_t codePage, std::uint64_t sizeOverride)
{
    int fd = documentFile(document);
    // A 32-byte record. UINT64_MAX stands for the real size; another value lets a test declare a
    // size that differs from the file's.
    std::string record = std::string(magic, 4) + u32le(codePage) + u64le(static_cast<std::uint64_t>(fd))
        + u64le(sizeOverride == UINT64_MAX ? document.size() : sizeOverride) + u64le(limit);
    bool sent = write(record.data(), record.size(), fd);
    ::close(fd);
    if (!sent)
        return {};
    return readReply();
}

int ExtractProcess::wait()
{
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_)
        return -1;
    // Keeps the destructor from signalling a process number that may since belong to another
    // process.
    pid_ = -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Shell convention for death by signal: SIGKILL (9) gives 137.
    return 128 + WTERMSIG(status);
}

// The channel closes before the wait, since a child that reads until the end of its input would
// otherwise not exit.
int ExtractProcess::finish()
{
    ::close(channel_);
    channel_ = -1;
    return wait();
}

} // namespace qx::extract::test
