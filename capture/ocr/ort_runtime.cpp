#include "capture/ocr/ort_runtime.h"

#include "capture/ocr/components.h"

#include "qx/platform/module.h"
#include "qx/platform/thread_priority.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace qx::capture::ocr {

namespace {

std::mutex loadMutex;
const OrtApi* loadedApi = nullptr;
QString loadedVersion;
QString versionFailure;
std::vector<platform::Module> runtimeModules; // never unloaded

struct PoolThreadStart {
    OrtThreadWorkerFn worker;
    void* argument;
};

} // namespace

bool OrtRuntime::load(const QString& folder, QString* error)
{
    std::lock_guard lock(loadMutex);
    if (loadedApi)
        return true;
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!versionFailure.isEmpty())
        return fail(versionFailure);

    // Recognition stays on the device: the runtime's usage reports, their
    // uploads and the device identifier it keeps in the home folder are off
    // before it starts.
    qputenv("ORT_DISABLE_TELEMETRY", "1");

    // The failures name the library file tried and the system's reason; the
    // error number is the one callers know from the Windows loader.
    platform::ErrorCode code = platform::error::success;
    const std::string nativeFolder = QFile::encodeName(QDir::toNativeSeparators(folder)).toStdString();
    const std::string path = platform::findTrustedModule(nativeFolder, runtimeLibraryName, &code);
    platform::Module module;
    if (!path.empty())
        module = platform::Module::load(path, &code);
    if (!module.isLoaded()) {
        QString tried = QFile::decodeName(path.c_str());
        QString reason = QString::fromLocal8Bit(module.loaderMessage().c_str());
        if (path.empty()) {
            const std::string found = platform::findModule(nativeFolder, runtimeLibraryName);
            tried = found.empty()
                ? QDir(folder).filePath(QString::fromStdString(platform::nativeModuleName(runtimeLibraryName) + "*"))
                : QFile::decodeName(found.c_str());
            reason = found.empty() ? QStringLiteral("no such file")
                                   : QStringLiteral("it or its folder is not this user's alone");
        }
        return fail(QStringLiteral("%1 did not load (error %2): %3").arg(tried).arg(code).arg(reason));
    }

    auto getApiBase = module.function<OrtGetApiBaseFn>("OrtGetApiBase");
    const OrtApiBase* base = getApiBase ? getApiBase() : nullptr;
    const OrtApi* table = base ? base->GetApi(ortApiVersion) : nullptr;
    runtimeModules.push_back(std::move(module));
    if (!table) {
        versionFailure
            = QStringLiteral("%1 is not version %2 or later").arg(QFile::decodeName(path.c_str())).arg(ortApiVersion);
        return fail(versionFailure);
    }
    loadedApi = table;
    loadedVersion = QString::fromLatin1(base->GetVersionString());
    return true;
}

void OrtRuntime::reset()
{
    std::lock_guard lock(loadMutex);
    loadedApi = nullptr;
    loadedVersion.clear();
    versionFailure.clear();
}

const OrtApi* OrtRuntime::api()
{
    std::lock_guard lock(loadMutex);
    return loadedApi;
}

QString OrtRuntime::version()
{
    std::lock_guard lock(loadMutex);
    return loadedVersion;
}

void OrtRuntime::dropCode()
{
    std::lock_guard lock(loadMutex);
    for (const platform::Module& module : runtimeModules)
        module.dropReadOnlyPages();
}

const OrtApi& ort()
{
    // Written once under the mutex before any runtime object exists, then only read.
    return *loadedApi;
}

void check(OrtStatus* status)
{
    if (!status)
        return;
    std::string message = ort().GetErrorMessage(status);
    const OrtErrorCode code = ort().GetErrorCode(status);
    ort().ReleaseStatus(status);
    throw Ort::Exception(std::move(message), code);
}

std::string takeAllocated(OrtAllocator* allocator, char* text)
{
    if (!text)
        return {};
    std::string copy(text);
    check(ort().AllocatorFree(allocator, text));
    return copy;
}

namespace {

// The name `get` (the runtime's input or output name call) gives for `index`.
std::string sessionName(decltype(OrtApi::SessionGetInputName) get, const OrtSession* session, size_t index)
{
    OrtAllocator* allocator = nullptr;
    check(ort().GetAllocatorWithDefaultOptions(&allocator));
    char* name = nullptr;
    check(get(session, index, allocator, &name));
    return takeAllocated(allocator, name);
}

} // namespace

std::string inputName(const OrtSession* session, size_t index)
{
    return sessionName(ort().SessionGetInputName, session, index);
}

std::string outputName(const OrtSession* session, size_t index)
{
    return sessionName(ort().SessionGetOutputName, session, index);
}

namespace {

// The runtime keeps one environment a process and counts its holders, but it
// ends the last one released after letting go of its own lock: a creation on
// another thread meanwhile makes a second one while the first one's logging
// still stands, and fails. Made and ended only under this mutex, the two
// never overlap.
std::mutex environmentMutex;
OrtEnv* environment = nullptr;
int environmentHolders = 0;

// The environment's shared tensor memory, with the table the runtime calls.
// Registered once and kept until the environment has ended: a table the
// runtime holds is never freed before it, and an engine never takes the
// memory of another engine that may go first.
struct EnvironmentMemory : OrtAllocator {
    TensorArena arena;
    OrtPtr<OrtMemoryInfo> info;

    EnvironmentMemory()
        : OrtAllocator{}
    {
        // A version below 18: the runtime calls these three members only.
        version = 14;
        Alloc = [](OrtAllocator* self, size_t size) {
            return static_cast<EnvironmentMemory*>(self)->arena.allocate(size);
        };
        Free = [](OrtAllocator* self, void* block) { static_cast<EnvironmentMemory*>(self)->arena.release(block); };
        Info = [](const OrtAllocator* self) {
            return static_cast<const OrtMemoryInfo*>(static_cast<const EnvironmentMemory*>(self)->info.get());
        };
        OrtMemoryInfo* raw = nullptr;
        check(ort().CreateCpuMemoryInfo(OrtDeviceAllocator, OrtMemTypeDefault, &raw));
        info.reset(raw);
    }
};
// Never destroyed at exit: a thread still running then may use it.
EnvironmentMemory* environmentMemory = nullptr;

OrtEnv* createEnvironment(int threads)
{
    OrtThreadingOptions* raw = nullptr;
    check(ort().CreateThreadingOptions(&raw));
    OrtPtr<OrtThreadingOptions> options(raw);
    check(ort().SetGlobalIntraOpNumThreads(raw, std::max(1, threads)));
    check(ort().SetGlobalInterOpNumThreads(raw, 1));
    check(ort().SetGlobalSpinControl(raw, 0));
    check(ort().SetGlobalCustomCreateThreadFn(raw, startPoolThread));
    check(ort().SetGlobalCustomJoinThreadFn(raw, joinPoolThread));
    OrtEnv* env = nullptr;
    check(ort().CreateEnvWithGlobalThreadPools(ORT_LOGGING_LEVEL_ERROR, "Quillet", raw, &env));
    if (OrtStatus* status = ort().SetLanguageProjection(env, ORT_PROJECTION_CPLUSPLUS)) {
        ort().ReleaseEnv(env);
        check(status);
    }
    return env;
}

} // namespace

OrtPtr<OrtEnv> setupEnvironment(int threads)
{
    const std::lock_guard lock(environmentMutex);
    if (!environment)
        environment = createEnvironment(threads);
    ++environmentHolders;
    return OrtPtr<OrtEnv>(environment);
}

void releaseEnvironment(OrtEnv* env)
{
    const std::lock_guard lock(environmentMutex);
    Q_ASSERT(env == environment && environmentHolders > 0);
    if (--environmentHolders > 0)
        return;
    environment = nullptr;
    // Joins the pools' threads, which never wait for this mutex.
    ort().ReleaseEnv(env);
    delete std::exchange(environmentMemory, nullptr);
}

namespace {

// What every model's options hold: all graph optimisations, no memory arena,
// no memory patterns.
OrtPtr<OrtSessionOptions> modelOptions()
{
    OrtSessionOptions* raw = nullptr;
    check(ort().CreateSessionOptions(&raw));
    OrtPtr<OrtSessionOptions> options(raw);
    check(ort().SetSessionGraphOptimizationLevel(raw, ORT_ENABLE_ALL));
    check(ort().DisableCpuMemArena(raw));
    check(ort().DisableMemPattern(raw));
    return options;
}

} // namespace

OrtPtr<OrtSessionOptions> sessionOptions()
{
    OrtPtr<OrtSessionOptions> options = modelOptions();
    check(ort().DisablePerSessionThreads(options.get()));
    return options;
}

OrtPtr<OrtSessionOptions> ownPoolSessionOptions(int threads, PoolWait wait)
{
    OrtPtr<OrtSessionOptions> options = modelOptions();
    OrtSessionOptions* raw = options.get();
    // The caller's thread is one of them; sequential runs need no inter-operation pool.
    check(ort().SetIntraOpNumThreads(raw, std::max(1, threads)));
    if (wait == PoolWait::SpinBriefly) {
        // Woken from sleep for every operation, the pool's threads lagged behind
        // the caller through the many small layers: detecting a band on two threads
        // took a fifth longer than with them spinning for the next one. A
        // millisecond bridges the gaps inside a run; the runtime's own default
        // spins on far longer and burnt a fifth more processor time a read.
        check(ort().AddSessionConfigEntry(raw, "session.intra_op.allow_spinning", "1"));
        check(ort().AddSessionConfigEntry(raw, "session.intra_op.spin_duration_us", "1000"));
    } else {
        check(ort().AddSessionConfigEntry(raw, "session.intra_op.allow_spinning", "0"));
    }
    check(ort().SessionOptionsSetCustomCreateThreadFn(raw, startPoolThread));
    check(ort().SessionOptionsSetCustomJoinThreadFn(raw, joinPoolThread));
    return options;
}

OrtPtr<OrtSession> createSession(OrtEnv* env, const QString& modelPath, const OrtSessionOptions* options)
{
    const QByteArray path = QFile::encodeName(QDir::toNativeSeparators(modelPath));
    OrtSession* session = nullptr;
    check(ort().CreateSession(env, path.constData(), options, &session));
    return OrtPtr<OrtSession>(session);
}

OrtPtr<OrtSession> createSessionFromBytes(OrtEnv* env, const void* data, size_t size, const OrtSessionOptions* options)
{
    OrtSession* session = nullptr;
    check(ort().CreateSessionFromArray(env, data, size, options, &session));
    return OrtPtr<OrtSession>(session);
}

OrtPtr<OrtSessionOptions> cloneSessionOptions(const OrtSessionOptions* options)
{
    OrtSessionOptions* raw = nullptr;
    check(ort().CloneSessionOptions(options, &raw));
    return OrtPtr<OrtSessionOptions>(raw);
}

void SharedTensorMemory::registerIn(OrtEnv* env)
{
    {
        const std::lock_guard lock(environmentMutex);
        Q_ASSERT(env == environment && environmentHolders > 0);
        if (!environmentMemory) {
            auto memory = std::make_unique<EnvironmentMemory>();
            check(ort().RegisterAllocator(env, memory.get()));
            environmentMemory = memory.release();
        }
        ++environmentHolders;
        arena_ = &environmentMemory->arena;
    }
    // One this held before is let go outside the lock.
    env_.reset(env);
}

void useSharedArena(OrtSessionOptions* options)
{
    check(ort().AddSessionConfigEntry(options, "session.use_env_allocators", "1"));
}

OrtCustomThreadHandle startPoolThread(void*, OrtThreadWorkerFn worker, void* argument)
{
    auto* start = new PoolThreadStart{worker, argument};
    try {
        auto* thread = new std::thread([start] {
            const PoolThreadStart copy = *start;
            delete start;
            platform::setCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
            copy.worker(copy.argument);
        });
        return reinterpret_cast<OrtCustomThreadHandle>(thread);
    } catch (const std::exception&) {
        delete start;
        return nullptr;
    }
}

void joinPoolThread(OrtCustomThreadHandle handle)
{
    auto* thread = reinterpret_cast<std::thread*>(const_cast<OrtCustomHandleType*>(handle));
    thread->join();
    delete thread;
}

} // namespace qx::capture::ocr

namespace qx::capture::ocr {

OrtPtr<OrtValue> floatTensor(const OrtMemoryInfo* memory, std::vector<float>& data, const std::vector<int64_t>& shape)
{
    OrtValue* value = nullptr;
    check(ort().CreateTensorWithDataAsOrtValue(memory, data.data(), data.size() * sizeof(float), shape.data(),
        shape.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &value));
    return OrtPtr<OrtValue>(value);
}

std::vector<OrtPtr<OrtValue>> runSession(
    OrtSession* session, const std::string& input, const OrtValue* value, const std::vector<std::string>& outputs)
{
    const char* inputName = input.c_str();
    std::vector<const char*> names;
    for (const std::string& output : outputs)
        names.push_back(output.c_str());
    std::vector<OrtValue*> raw(outputs.size(), nullptr);
    OrtStatus* status = ort().Run(session, nullptr, &inputName, &value, 1, names.data(), names.size(), raw.data());
    std::vector<OrtPtr<OrtValue>> results;
    for (OrtValue* output : raw)
        results.emplace_back(output);
    check(status);
    return results;
}

std::vector<int64_t> tensorShape(const OrtValue* value)
{
    OrtTensorTypeAndShapeInfo* raw = nullptr;
    check(ort().GetTensorTypeAndShape(value, &raw));
    OrtPtr<OrtTensorTypeAndShapeInfo> info(raw);
    size_t count = 0;
    check(ort().GetDimensionsCount(raw, &count));
    std::vector<int64_t> dims(count);
    check(ort().GetDimensions(raw, dims.data(), count));
    return dims;
}

const float* tensorData(OrtValue* value)
{
    void* data = nullptr;
    check(ort().GetTensorMutableData(value, &data));
    return static_cast<const float*>(data);
}

} // namespace qx::capture::ocr
