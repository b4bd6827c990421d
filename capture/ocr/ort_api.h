/*
 * Describes the binary interface of an ONNX Runtime library that is loaded while the program runs,
 * so nothing here has to be linked. The exported entry function yields an OrtApiBase, its GetApi
 * hands out the OrtApi table for one version, and later calls go through that table. Runtime
 * objects are opaque handles, created through an out pointer and given back through a Release slot
 * of their type. Control also flows the other way: the runtime calls our thread and allocator
 * functions through the pointers given to it. A wrong slot position would compile and then call
 * another function, which is why offsets are asserted at the end.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The part of ONNX Runtime's C API that text and formula recognition call,
// declared from the runtime's public API documentation (the runtime ships no
// header here). OrtApi is a table of function pointers that only ever grows
// at its end: every slot up to the last one we call is listed in the
// runtime's order; the slots we do not call are plain pointers.
extern "C" {

// These types stay incomplete: they can only be passed by pointer, and the compiler still tells a
// session from a value.
struct OrtEnv;
struct OrtStatus;
struct OrtMemoryInfo;
struct OrtSession;
struct OrtValue;
struct OrtRunOptions;
struct OrtTypeInfo;
struct OrtTensorTypeAndShapeInfo;
struct OrtSessionOptions;
struct OrtModelMetadata;
struct OrtThreadingOptions;

// The numbers follow from the order, ORT_OK being 0 and ORT_EP_FAIL 11, and must match the
// runtime's. Add new codes at the end only.
enum OrtErrorCode {
    ORT_OK,
    ORT_FAIL,
    ORT_INVALID_ARGUMENT,
    ORT_NO_SUCHFILE,
    ORT_NO_MODEL,
    ORT_ENGINE_ERROR,
    ORT_RUNTIME_EXCEPTION,
    ORT_INVALID_PROTOBUF,
    ORT_MODEL_LOADED,
    ORT_NOT_IMPLEMENTED,
    ORT_INVALID_GRAPH,
    ORT_EP_FAIL,
};

// A threshold, not a filter for one level: createEnvironment passes ORT_LOGGING_LEVEL_ERROR (3),
// so warnings (2) and below are dropped.
enum OrtLoggingLevel {
    ORT_LOGGING_LEVEL_VERBOSE,
    ORT_LOGGING_LEVEL_INFO,
    ORT_LOGGING_LEVEL_WARNING,
    ORT_LOGGING_LEVEL_ERROR,
    ORT_LOGGING_LEVEL_FATAL,
};

// FLOAT must remain 1, hence the undefined entry before it. floatTensor passes it to say how the
// bytes of its buffer are to be read.
enum ONNXTensorElementDataType {
    ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT,
};

// The values are written out because they are not consecutive: "all" is 99, not 3.
enum GraphOptimizationLevel {
    ORT_DISABLE_ALL = 0,
    ORT_ENABLE_BASIC = 1,
    ORT_ENABLE_EXTENDED = 2,
    ORT_ENABLE_ALL = 99,
};

enum OrtLanguageProjection {
    ORT_PROJECTION_C = 0,
    ORT_PROJECTION_CPLUSPLUS = 1,
};

enum OrtAllocatorType {
    OrtInvalidAllocator = -1,
    OrtDeviceAllocator = 0,
    OrtArenaAllocator = 1,
};

// OrtMemTypeDefault (0) is the one used for the shared tensor memory; the negative values keep the
// enum signed.
enum OrtMemType {
    OrtMemTypeCPUInput = -2,
    OrtMemTypeCPUOutput = -1,
    OrtMemTypeDefault = 0,
};

// A memory allocator: the runtime's own, or one of ours it calls; a version
// below 18 tells the runtime it has these members only.
struct OrtAllocator {
    // Read by the runtime to learn how far the struct reaches. Set to 18 or more, it would make
    // the runtime look for a member behind Info, where EnvironmentMemory has its arena.
    uint32_t version;
    // `self` is the address of the table itself, so an allocator derives from OrtAllocator and
    // casts back to reach its own state, as EnvironmentMemory does.
    void* (*Alloc)(OrtAllocator* self, size_t size);
    void (*Free)(OrtAllocator* self, void* block);
    // The result stays the allocator's property and has to live as long as the runtime may use the
    // allocator.
    const OrtMemoryInfo* (*Info)(const OrtAllocator* self);
};

// The pool's loop: the new thread calls it once with the argument it came with, and it returns
// when the pool shuts down.
typedef void (*OrtThreadWorkerFn)(void* workerArgument);
// Only a distinct pointer type; the struct is never filled in. startPoolThread stores a
// std::thread pointer in it and joinPoolThread casts it back, dropping the const.
typedef const struct OrtCustomHandleType {
    char placeHolder;
} * OrtCustomThreadHandle;
// Returns the handle later given to the join function, or null when no thread could be started.
typedef OrtCustomThreadHandle (*OrtCustomCreateThreadFn)(void* options, OrtThreadWorkerFn worker, void* argument);
// Has to wait for the thread and then free what the handle stands for; the handle is dead
// afterwards.
typedef void (*OrtCustomJoinThreadFn)(OrtCustomThreadHandle handle);

// Null means success and needs no release. Anything else belongs to the caller, and check() turns
// it into an exception after releasing it.
typedef OrtStatus* OrtStatusPtr;

// Position alone decides which function is called. With 8-byte pointers slot 201 lies at byte
// 1608, so one line added or lost before it shifts the call to a neighbour. To start using a plain
// slot, change its type in place and keep its position.
struct OrtApi {
    OrtStatus* (*CreateStatus)(OrtErrorCode code, const char* message); // 0
    OrtErrorCode (*GetErrorCode)(const OrtStatus* status);
    // The text lives inside the status: copy it before ReleaseStatus, as check() does.
    const char* (*GetErrorMessage)(const OrtStatus* status);
    void* CreateEnv;
    void* CreateEnvWithCustomLogger;
    void* EnableTelemetryEvents; // 5
    void* DisableTelemetryEvents;
    OrtStatusPtr (*CreateSession)(
        const OrtEnv* env, const char* modelPath, const OrtSessionOptions* options, OrtSession** out);
    OrtStatusPtr (*CreateSessionFromArray)(const OrtEnv* env, const void* modelData, size_t modelDataLength,
        const OrtSessionOptions* options, OrtSession** out);
    // Names and values are parallel arrays, one pair for inputs and one for outputs. A null entry
    // in `outputs` asks the runtime to allocate that tensor, which the caller then releases.
    // runSession therefore wraps the entries before it checks the status, so a failed run leaks
    // none.
    OrtStatusPtr (*Run)(OrtSession* session, const OrtRunOptions* runOptions, const char* const* inputNames,
        const OrtValue* const* inputs, size_t inputCount, const char* const* outputNames, size_t outputCount,
        OrtValue** outputs);
    OrtStatusPtr (*CreateSessionOptions)(OrtSessionOptions** options); // 10
    // The path is a byte string here (the runtime's ORTCHAR_T off Windows).
    OrtStatusPtr (*SetOptimizedModelFilePath)(OrtSessionOptions* options, const char* path);
    OrtStatusPtr (*CloneSessionOptions)(const OrtSessionOptions* options, OrtSessionOptions** out);
    void* SetSessionExecutionMode;
    void* EnableProfiling;
    void* DisableProfiling; // 15
    void* EnableMemPattern;
    OrtStatusPtr (*DisableMemPattern)(OrtSessionOptions* options);
    void* EnableCpuMemArena;
    OrtStatusPtr (*DisableCpuMemArena)(OrtSessionOptions* options);
    void* SetSessionLogId; // 20
    void* SetSessionLogVerbosityLevel;
    void* SetSessionLogSeverityLevel;
    OrtStatusPtr (*SetSessionGraphOptimizationLevel)(OrtSessionOptions* options, GraphOptimizationLevel level);
    // The calling thread counts: 2 means one extra pool thread. Zero would let the runtime choose,
    // so ownPoolSessionOptions raises it to 1, which starts none.
    OrtStatusPtr (*SetIntraOpNumThreads)(OrtSessionOptions* options, int threads);
    void* SetInterOpNumThreads; // 25
    void* CreateCustomOpDomain;
    void* CustomOpDomain_Add;
    void* AddCustomOpDomain;
    void* RegisterCustomOpsLibrary;
    OrtStatusPtr (*SessionGetInputCount)(const OrtSession* session, size_t* out); // 30
    OrtStatusPtr (*SessionGetOutputCount)(const OrtSession* session, size_t* out);
    void* SessionGetOverridableInitializerCount;
    void* SessionGetInputTypeInfo;
    void* SessionGetOutputTypeInfo;
    void* SessionGetOverridableInitializerTypeInfo; // 35
    // The name is allocated with the given allocator and must go back to the same one through
    // AllocatorFree; takeAllocated copies it first.
    OrtStatusPtr (*SessionGetInputName)(const OrtSession* session, size_t index, OrtAllocator* allocator, char** value);
    OrtStatusPtr (*SessionGetOutputName)(
        const OrtSession* session, size_t index, OrtAllocator* allocator, char** value);
    void* SessionGetOverridableInitializerName;
    void* CreateRunOptions;
    void* RunOptionsSetRunLogVerbosityLevel; // 40
    void* RunOptionsSetRunLogSeverityLevel;
    void* RunOptionsSetRunTag;
    void* RunOptionsGetRunLogVerbosityLevel;
    void* RunOptionsGetRunLogSeverityLevel;
    void* RunOptionsGetRunTag; // 45
    void* RunOptionsSetTerminate;
    void* RunOptionsUnsetTerminate;
    void* CreateTensorAsOrtValue;
    // The tensor borrows `data` without copying, so the buffer must outlive the value and must not
    // be resized meanwhile. The length is in bytes: shape 1, 3, 32, 100 holds 9600 floats, so
    // 38400.
    OrtStatusPtr (*CreateTensorWithDataAsOrtValue)(const OrtMemoryInfo* info, void* data, size_t dataLength,
        const int64_t* shape, size_t shapeLength, ONNXTensorElementDataType type, OrtValue** out);
    void* IsTensor; // 50
    // Points into the value's own memory, valid only until the value is released.
    OrtStatusPtr (*GetTensorMutableData)(OrtValue* value, void** out);
    void* FillStringTensor;
    void* GetStringTensorDataLength;
    void* GetStringTensorContent;
    void* CastTypeInfoToTensorInfo; // 55
    void* GetOnnxTypeFromTypeInfo;
    void* CreateTensorTypeAndShapeInfo;
    void* SetTensorElementType;
    void* SetDimensions;
    void* GetTensorElementType; // 60
    // Asked first, because GetDimensions fills an array the caller has already sized to this
    // count.
    OrtStatusPtr (*GetDimensionsCount)(const OrtTensorTypeAndShapeInfo* info, size_t* out);
    OrtStatusPtr (*GetDimensions)(const OrtTensorTypeAndShapeInfo* info, int64_t* values, size_t count);
    void* GetSymbolicDimensions;
    void* GetTensorShapeElementCount;
    OrtStatusPtr (*GetTensorTypeAndShape)(const OrtValue* value, OrtTensorTypeAndShapeInfo** out); // 65
    void* GetTypeInfo;
    void* GetValueType;
    void* CreateMemoryInfo;
    OrtStatusPtr (*CreateCpuMemoryInfo)(OrtAllocatorType type, OrtMemType memType, OrtMemoryInfo** out);
    void* CompareMemoryInfo; // 70
    void* MemoryInfoGetName;
    void* MemoryInfoGetId;
    void* MemoryInfoGetMemType;
    void* MemoryInfoGetType;
    void* AllocatorAlloc; // 75
    OrtStatusPtr (*AllocatorFree)(OrtAllocator* allocator, void* p);
    void* AllocatorGetInfo;
    // The default allocator belongs to the runtime and is never released, unlike other out
    // pointers.
    OrtStatusPtr (*GetAllocatorWithDefaultOptions)(OrtAllocator** out);
    void* AddFreeDimensionOverride;
    void* GetValue; // 80
    void* GetValueCount;
    void* CreateValue;
    void* CreateOpaqueValue;
    void* GetOpaqueValue;
    void* KernelInfoGetAttribute_float; // 85
    void* KernelInfoGetAttribute_int64;
    void* KernelInfoGetAttribute_string;
    void* KernelContext_GetInputCount;
    void* KernelContext_GetOutputCount;
    void* KernelContext_GetInput; // 90
    void* KernelContext_GetOutput;
    // Sessions must be gone before their environment; releaseEnvironment counts holders and calls
    // this for the last one only.
    void (*ReleaseEnv)(OrtEnv* env);
    void (*ReleaseStatus)(OrtStatus* status);
    void (*ReleaseMemoryInfo)(OrtMemoryInfo* info);
    void (*ReleaseSession)(OrtSession* session); // 95
    void (*ReleaseValue)(OrtValue* value);
    void* ReleaseRunOptions;
    void* ReleaseTypeInfo;
    void (*ReleaseTensorTypeAndShapeInfo)(OrtTensorTypeAndShapeInfo* info);
    void (*ReleaseSessionOptions)(OrtSessionOptions* options); // 100
    void* ReleaseCustomOpDomain;
    void* GetDenotationFromTypeInfo;
    void* CastTypeInfoToMapTypeInfo;
    void* CastTypeInfoToSequenceTypeInfo;
    void* GetMapKeyType; // 105
    void* GetMapValueType;
    void* GetSequenceElementType;
    void* ReleaseMapTypeInfo;
    void* ReleaseSequenceTypeInfo;
    void* SessionEndProfiling; // 110
    OrtStatusPtr (*SessionGetModelMetadata)(const OrtSession* session, OrtModelMetadata** out);
    void* ModelMetadataGetProducerName;
    void* ModelMetadataGetGraphName;
    void* ModelMetadataGetDomain;
    void* ModelMetadataGetDescription; // 115
    // A key the model lacks is no error: the status is null and so is `value`, which takeAllocated
    // turns into an empty string.
    OrtStatusPtr (*ModelMetadataLookupCustomMetadataMap)(
        const OrtModelMetadata* metadata, OrtAllocator* allocator, const char* key, char** value);
    void* ModelMetadataGetVersion;
    void (*ReleaseModelMetadata)(OrtModelMetadata* metadata);
    OrtStatusPtr (*CreateEnvWithGlobalThreadPools)(
        OrtLoggingLevel level, const char* logId, const OrtThreadingOptions* options, OrtEnv** out);
    // Makes a session use the environment's pools, so it needs an environment from
    // CreateEnvWithGlobalThreadPools. SetIntraOpNumThreads has no effect on such a session.
    OrtStatusPtr (*DisablePerSessionThreads)(OrtSessionOptions* options); // 120
    OrtStatusPtr (*CreateThreadingOptions)(OrtThreadingOptions** out);
    void (*ReleaseThreadingOptions)(OrtThreadingOptions* options);
    void* ModelMetadataGetCustomMetadataMapKeys;
    void* AddFreeDimensionOverrideByName;
    void* GetAvailableProviders; // 125
    void* ReleaseAvailableProviders;
    void* GetStringTensorElementLength;
    void* GetStringTensorElement;
    void* FillStringTensorElement;
    // Values are strings even for numbers and switches, such as "1000" or "0".
    OrtStatusPtr (*AddSessionConfigEntry)(OrtSessionOptions* options, const char* key, const char* value); // 130
    void* CreateAllocator;
    void* ReleaseAllocator;
    void* RunWithBinding;
    void* CreateIoBinding;
    void* ReleaseIoBinding; // 135
    void* BindInput;
    void* BindOutput;
    void* BindOutputToDevice;
    void* GetBoundOutputNames;
    void* GetBoundOutputValues; // 140
    void* ClearBoundInputs;
    void* ClearBoundOutputs;
    void* TensorAt;
    void* CreateAndRegisterAllocator;
    // On failure the environment still exists, so createEnvironment releases it before throwing.
    OrtStatusPtr (*SetLanguageProjection)(const OrtEnv* env, OrtLanguageProjection projection); // 145
    void* SessionGetProfilingStartTimeNs;
    OrtStatusPtr (*SetGlobalIntraOpNumThreads)(OrtThreadingOptions* options, int threads);
    OrtStatusPtr (*SetGlobalInterOpNumThreads)(OrtThreadingOptions* options, int threads);
    // 0 lets idle pool threads sleep at once instead of busily waiting for work.
    OrtStatusPtr (*SetGlobalSpinControl)(OrtThreadingOptions* options, int allowSpinning);
    void* AddInitializer; // 150
    void* CreateEnvWithCustomLoggerAndGlobalThreadPools;
    void* SessionOptionsAppendExecutionProvider_CUDA;
    void* SessionOptionsAppendExecutionProvider_ROCM;
    void* SessionOptionsAppendExecutionProvider_OpenVINO;
    void* SetGlobalDenormalAsZero; // 155
    void* CreateArenaCfg;
    void* ReleaseArenaCfg;
    void* ModelMetadataGetGraphDescription;
    void* SessionOptionsAppendExecutionProvider_TensorRT;
    void* SetCurrentGpuDeviceId; // 160
    void* GetCurrentGpuDeviceId;
    void* KernelInfoGetAttributeArray_float;
    void* KernelInfoGetAttributeArray_int64;
    void* CreateArenaCfgV2;
    void* AddRunConfigEntry; // 165
    void* CreatePrepackedWeightsContainer;
    void* ReleasePrepackedWeightsContainer;
    void* CreateSessionWithPrepackedWeightsContainer;
    void* CreateSessionFromArrayWithPrepackedWeightsContainer;
    void* SessionOptionsAppendExecutionProvider_TensorRT_V2; // 170
    void* CreateTensorRTProviderOptions;
    void* UpdateTensorRTProviderOptions;
    void* GetTensorRTProviderOptionsAsString;
    void* ReleaseTensorRTProviderOptions;
    void* EnableOrtCustomOps; // 175
    // The runtime keeps the pointer, not a copy, so the table must stay until ReleaseEnv is done.
    // Sessions use it only with the "session.use_env_allocators" entry set.
    OrtStatusPtr (*RegisterAllocator)(OrtEnv* env, OrtAllocator* allocator);
    void* UnregisterAllocator;
    void* IsSparseTensor;
    void* CreateSparseTensorAsOrtValue;
    void* FillSparseTensorCoo; // 180
    void* FillSparseTensorCsr;
    void* FillSparseTensorBlockSparse;
    void* CreateSparseTensorWithValuesAsOrtValue;
    void* UseCooIndices;
    void* UseCsrIndices; // 185
    void* UseBlockSparseIndices;
    void* GetSparseTensorFormat;
    void* GetSparseTensorValuesTypeAndShape;
    void* GetSparseTensorValues;
    void* GetSparseTensorIndicesTypeShape; // 190
    void* GetSparseTensorIndices;
    void* HasValue;
    void* KernelContext_GetGPUComputeStream;
    void* GetTensorMemoryInfo;
    void* GetExecutionProviderApi; // 195
    // Set together with the join function below: only that one knows what the returned handles
    // are.
    OrtStatusPtr (*SessionOptionsSetCustomCreateThreadFn)(OrtSessionOptions* options, OrtCustomCreateThreadFn create);
    void* SessionOptionsSetCustomThreadCreationOptions;
    OrtStatusPtr (*SessionOptionsSetCustomJoinThreadFn)(OrtSessionOptions* options, OrtCustomJoinThreadFn join);
    OrtStatusPtr (*SetGlobalCustomCreateThreadFn)(OrtThreadingOptions* options, OrtCustomCreateThreadFn create);
    void* SetGlobalCustomThreadCreationOptions; // 200
    OrtStatusPtr (*SetGlobalCustomJoinThreadFn)(OrtThreadingOptions* options, OrtCustomJoinThreadFn join);
};

struct OrtApiBase {
    // Returns null when the library is too old for `version`; OrtRuntime::load then reports a
    // version failure.
    const OrtApi* (*GetApi)(uint32_t version);
    const char* (*GetVersionString)();
};

// Type of the one symbol looked up by name, "OrtGetApiBase".
typedef const OrtApiBase* (*OrtGetApiBaseFn)();

} // extern "C"

// Anchors spread along the table narrow down a miscount: a slot lost between 93 and 118 passes
// here and fails the other four. Two swapped slots between anchors go unnoticed, so compare the
// order by hand when editing.
static_assert(offsetof(OrtApi, ReleaseEnv) == 92 * sizeof(void*));
static_assert(offsetof(OrtApi, CreateEnvWithGlobalThreadPools) == 119 * sizeof(void*));
static_assert(offsetof(OrtApi, SetLanguageProjection) == 145 * sizeof(void*));
static_assert(offsetof(OrtApi, RegisterAllocator) == 176 * sizeof(void*));
static_assert(offsetof(OrtApi, SetGlobalCustomJoinThreadFn) == 201 * sizeof(void*));
