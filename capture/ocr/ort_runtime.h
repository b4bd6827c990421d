#pragma once

#include "capture/ocr/ort_api.h"
#include "capture/ocr/tensor_arena.h"

#include <QString>

#include <exception>
#include <memory>
#include <string>
#include <vector>

// The runtime's exception type: a failed runtime call with its message and code.
namespace Ort {

class Exception : public std::exception {
public:
    Exception(std::string message, OrtErrorCode code)
        : message_(std::move(message))
        , code_(code)
    {
    }
    const char* what() const noexcept override { return message_.c_str(); }
    OrtErrorCode GetOrtErrorCode() const { return code_; }

private:
    std::string message_;
    OrtErrorCode code_;
};

} // namespace Ort

// The ONNX Runtime binding: one process-wide load of the runtime library with
// an API version check, the environment, the session options of every model
// and sessions made from model files.
namespace qx::capture::ocr {

inline constexpr uint32_t ortApiVersion = 30;

class OrtRuntime {
public:
    // Makes the runtime usable from the library in `folder`. A library that
    // cannot serve the API version is remembered for the rest of the process;
    // a library that is missing or refused is looked for again next time.
    static bool load(const QString& folder, QString* error = nullptr);
    // Forgets the loaded table and a remembered version failure, so that the
    // next load starts afresh. Only while no runtime object exists (tests);
    // libraries loaded before stay mapped.
    static void reset();
    // The function table; null until a load succeeded.
    static const OrtApi* api();
    // The loaded runtime's version ("1.30.0"); empty until a load succeeded.
    static QString version();
    // Gives back the resident pages of the runtime's code and constants; the
    // ones used again fault in from the file. After a session is made, what
    // only making it ran (the model parsers, the graph's set-up) stays out.
    static void dropCode();
};

// The loaded table; only called after a successful load.
const OrtApi& ort();
// Throws Ort::Exception for a failed status (and releases it).
void check(OrtStatus* status);

// Lets go of what setupEnvironment returned; the last holder's release ends
// the environment.
void releaseEnvironment(OrtEnv* env);

// Owners that release runtime objects through the table.
struct OrtRelease {
    void operator()(OrtEnv* p) const { releaseEnvironment(p); }
    void operator()(OrtSession* p) const { ort().ReleaseSession(p); }
    void operator()(OrtSessionOptions* p) const { ort().ReleaseSessionOptions(p); }
    void operator()(OrtMemoryInfo* p) const { ort().ReleaseMemoryInfo(p); }
    void operator()(OrtValue* p) const { ort().ReleaseValue(p); }
    void operator()(OrtTensorTypeAndShapeInfo* p) const { ort().ReleaseTensorTypeAndShapeInfo(p); }
    void operator()(OrtModelMetadata* p) const { ort().ReleaseModelMetadata(p); }
    void operator()(OrtThreadingOptions* p) const { ort().ReleaseThreadingOptions(p); }
};
template <typename T> using OrtPtr = std::unique_ptr<T, OrtRelease>;

// The process's one environment, shared by every caller: made by the first
// call while none is held, with global pools of max(1, threads)
// intra-operation threads and one inter-operation thread, all below normal
// priority. Later calls while it is held get it as it is, whatever they ask:
// a model that needs a thread count of its own takes it from
// ownPoolSessionOptions. Any thread.
OrtPtr<OrtEnv> setupEnvironment(int threads);
// The options of every model: global pools, all graph optimisations, no
// memory arena, no memory patterns.
OrtPtr<OrtSessionOptions> sessionOptions();
// How the threads of a session's own pool wait for its next operation.
enum class PoolWait {
    // A millisecond spinning, then asleep: for many small operations in a row.
    SpinBriefly,
    // Asleep at once, as the environment's pools do.
    Sleep,
};
// The same, but a session with an intra-operation pool of its own of
// max(1, threads) threads, the one that starts a run among them; the others
// run below normal priority and wait as `wait` says. With one thread, each
// run stays on the thread that starts it, so that several threads can run
// the session side by side.
OrtPtr<OrtSessionOptions> ownPoolSessionOptions(int threads, PoolWait wait = PoolWait::SpinBriefly);
OrtPtr<OrtSession> createSession(OrtEnv* env, const QString& modelPath, const OrtSessionOptions* options);
// A session over model bytes in memory; with options that say so, the runtime
// keeps using them, and they must then outlive the session.
OrtPtr<OrtSession> createSessionFromBytes(OrtEnv* env, const void* data, size_t size, const OrtSessionOptions* options);
OrtPtr<OrtSessionOptions> cloneSessionOptions(const OrtSessionOptions* options);

// The tensor memory of the sessions made with useSharedArena options: one
// TensorArena for the environment, registered in it by the first registerIn,
// so that freed blocks are reused across runs, sessions, engines and threads
// (each thread's first) instead of each session holding its own. Each object
// keeps the environment, and with it the memory, until it goes; everything
// goes back when the environment ends.
class SharedTensorMemory {
public:
    SharedTensorMemory() = default;
    SharedTensorMemory(const SharedTensorMemory&) = delete;
    SharedTensorMemory& operator=(const SharedTensorMemory&) = delete;

    // `env` is what setupEnvironment returned.
    void registerIn(OrtEnv* env);
    // Only after registerIn.
    const TensorArena& arena() const { return *arena_; }
    // Gives back the pages of the blocks the calling thread freed; nothing
    // before registerIn.
    void releaseOwnFree()
    {
        if (arena_)
            arena_->releaseOwnFree();
    }

private:
    TensorArena* arena_ = nullptr;
    OrtPtr<OrtEnv> env_;
};
// Makes sessions created with `options` use their environment's shared tensor memory.
void useSharedArena(OrtSessionOptions* options);

// The thread hooks handed to the runtime by setupEnvironment and
// ownPoolSessionOptions.
OrtCustomThreadHandle startPoolThread(void* options, OrtThreadWorkerFn worker, void* argument);
void joinPoolThread(OrtCustomThreadHandle handle);

// A text the runtime allocated, copied and freed with its allocator.
std::string takeAllocated(OrtAllocator* allocator, char* text);
// The name of a session's input or output `index`.
std::string inputName(const OrtSession* session, size_t index);
std::string outputName(const OrtSession* session, size_t index);

} // namespace qx::capture::ocr

namespace qx::capture::ocr {

// A float tensor over caller-owned data (the data must outlive the value).
OrtPtr<OrtValue> floatTensor(const OrtMemoryInfo* memory, std::vector<float>& data, const std::vector<int64_t>& shape);
// Runs a session on one input; one value per output name.
std::vector<OrtPtr<OrtValue>> runSession(
    OrtSession* session, const std::string& input, const OrtValue* value, const std::vector<std::string>& outputs);
std::vector<int64_t> tensorShape(const OrtValue* value);
const float* tensorData(OrtValue* value);

} // namespace qx::capture::ocr
