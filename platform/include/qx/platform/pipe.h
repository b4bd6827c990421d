#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An inherited channel: one end of a stream socketpair whose descriptor number
// the parent passes on the command line. A message may carry open files
// (SCM_RIGHTS), which arrive as new descriptors of this process.
namespace qx::platform {

using NativeHandle = int;
inline constexpr NativeHandle invalidHandle = -1;

// One receive of at most `length` bytes. Files passed along with the bytes
// are appended to `handles` (when given; else they are closed). Returns the
// byte count, 0 when the peer closed its end, -1 on an error.
std::int64_t channelReceive(
    NativeHandle channel, void* buffer, std::size_t length, std::vector<NativeHandle>* handles = nullptr);

// One send of at most `length` bytes without raising SIGPIPE; with `handle`
// not invalid, that open file travels with the bytes. Returns the byte count
// or -1 on an error (a closed peer is an error, never a signal).
std::int64_t channelSend(
    NativeHandle channel, const void* buffer, std::size_t length, NativeHandle handle = invalidHandle);

// A connected pair of channels; both ends close on exec unless one is made
// inheritable with setInheritable.
bool createChannelPair(NativeHandle& first, NativeHandle& second);
bool setInheritable(NativeHandle handle, bool inheritable);

// A read at an explicit offset, without moving a file position; retried on
// interruption. Returns the byte count (0 at the end) or -1 on an error.
std::int64_t readAt(NativeHandle file, void* buffer, std::size_t length, std::uint64_t offset);

// True when the handle is an open regular file.
bool isRegularFile(NativeHandle file);

void closeHandle(NativeHandle handle);

} // namespace qx::platform
