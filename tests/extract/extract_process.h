#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::extract::test {

// The real QuilletExtract on an inherited socketpair, driven as the host does.
class ExtractProcess {
public:
    // Starts `program` (default: the built extractor) with the channel's
    // number in `argsFormat` ("%x" is replaced by the descriptor in hex), and
    // reads the hello unless the mode is thumbnails.
    explicit ExtractProcess(const std::string& argsFormat = "--pipe %x", std::string program = {},
        std::vector<std::string> environment = {});
    ~ExtractProcess();

    // Whether the extractor has written something (or closed its end) within `timeout`.
    bool answersWithin(std::chrono::milliseconds timeout);
    bool readExact(void* buffer, std::size_t length);
    std::string readBytes(std::size_t length);
    bool write(const void* bytes, std::size_t length, int fd = -1);

    struct Reply {
        bool ok = false;
        std::uint8_t status = 0xFF;
        std::string payload;
    };
    // Sends one request with `document` as the open file and reads its reply.
    Reply request(const char magic[4], const std::string& document, std::uint64_t limit, std::uint32_t codePage = 0,
        std::uint64_t sizeOverride = UINT64_MAX);
    Reply readReply();

    // Closes the host's end and returns the exit code.
    int finish();
    int wait();

    int pid() const { return pid_; }

    std::uint32_t helloFlags = 0;
    bool helloOk = false;

private:
    int channel_ = -1;
    int pid_ = -1;
};

// A file with `content`, open for reading, already unlinked.
int documentFile(const std::string& content);

std::string u32le(std::uint32_t v);
std::string u64le(std::uint64_t v);
std::uint32_t le32(const std::string& s, std::size_t at);
std::uint64_t le64(const std::string& s, std::size_t at);

} // namespace qx::extract::test
