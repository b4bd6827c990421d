#include "capture/ocr/components.h"
#include "capture/ocr/engine.h"
#include "capture/ocr/ort_runtime.h"

#include "ocr_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace qx::capture::ocr {
namespace {

QString fakeRuntime()
{
    return QString::fromLocal8Bit(std::getenv("QX_TEST_OCR_FAKE_RUNTIME"));
}

// Nice values of this process's threads.
std::multiset<int> threadNiceValues()
{
    std::multiset<int> values;
    DIR* dir = ::opendir("/proc/self/task");
    while (dirent* entry = dir ? ::readdir(dir) : nullptr) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // Fields after the command's closing bracket: state is field 3, nice is field 19.
        // A thread that ended after the listing leaves nothing to read.
        const size_t bracket = text.rfind(')');
        if (bracket == std::string::npos)
            continue;
        std::istringstream rest(text.substr(bracket + 1));
        std::string field;
        for (int i = 3; i <= 19 && rest >> field; ++i) {
            if (i == 19)
                values.insert(std::stoi(field));
        }
    }
    if (dir)
        ::closedir(dir);
    return values;
}

// The runtime's load state is process-wide; each test of it starts afresh.
class OrtRuntimeLoad : public ::testing::Test {
protected:
    void SetUp() override { OrtRuntime::reset(); }
    void TearDown() override { OrtRuntime::reset(); }
};

TEST_F(OrtRuntimeLoad, MissingLibraryIsModuleNotFoundAndLoadsOnceInstalled)
{
    QTemporaryDir folder;
    QString error;
    EXPECT_FALSE(OrtRuntime::load(folder.path(), &error));
    EXPECT_EQ(error, folder.path() + "/libonnxruntime.so* did not load (error 126): no such file");
    EXPECT_EQ(OrtRuntime::api(), nullptr);

    // Installed later: the next load finds it.
    ASSERT_TRUE(QFile::copy(test::runtimeComponent() + "/libonnxruntime.so.1", folder.path() + "/libonnxruntime.so.1"));
    QString untouched = "kept";
    EXPECT_TRUE(OrtRuntime::load(folder.path(), &untouched));
    EXPECT_EQ(untouched, "kept");
    EXPECT_NE(OrtRuntime::api(), nullptr);
    // Other folders afterwards: the first library stays in use.
    EXPECT_TRUE(OrtRuntime::load(QTemporaryDir().path()));
}

TEST_F(OrtRuntimeLoad, FolderOrLibraryWritableByOthersIsRefused)
{
    const QFile::Permissions privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions privateFile = QFile::ReadOwner | QFile::WriteOwner;
    const struct {
        const char* name;
        QFile::Permissions folder, file;
    } cases[] = {
        {"folder writable by others", privateFolder | QFile::WriteOther | QFile::ReadOther | QFile::ExeOther,
            privateFile},
        {"library writable by others", privateFolder, privateFile | QFile::WriteOther},
        {"library writable by its group", privateFolder, privateFile | QFile::WriteGroup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString library = folder.path() + "/libonnxruntime.so.1";
        ASSERT_TRUE(QFile::copy(test::runtimeComponent() + "/libonnxruntime.so.1", library));
        ASSERT_TRUE(QFile(library).setPermissions(c.file));
        ASSERT_TRUE(QFile(folder.path()).setPermissions(c.folder));
        QString error;
        EXPECT_FALSE(OrtRuntime::load(folder.path(), &error));
        EXPECT_EQ(error, library + " did not load (error 5): it or its folder is not this user's alone");
        EXPECT_EQ(OrtRuntime::api(), nullptr);
    }
}

// A file of the library's name that is no library: the loader's own words.
TEST_F(OrtRuntimeLoad, FileThatIsNoLibraryNamesItAndTheLoadersReason)
{
    QTemporaryDir folder;
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString library = folder.path() + "/libonnxruntime.so.1";
    QFile file(library);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    QString error;
    EXPECT_FALSE(OrtRuntime::load(folder.path(), &error));
    const QString start = QFileInfo(library).canonicalFilePath() + " did not load (error 193): ";
    EXPECT_TRUE(error.startsWith(start)) << error.toStdString();
    EXPECT_GT(error.size(), start.size() + 5) << error.toStdString();
    EXPECT_FALSE(error.contains("onnxruntime.dll"));
}

TEST_F(OrtRuntimeLoad, LibraryWithoutTheApiVersionStaysFailed)
{
    QString error;
    EXPECT_FALSE(OrtRuntime::load(fakeRuntime(), &error));
    const QString fake = QFileInfo(fakeRuntime() + "/libonnxruntime.so").canonicalFilePath();
    EXPECT_EQ(error, fake + " is not version 30 or later");
    // Remembered: the real library is not tried any more.
    error.clear();
    EXPECT_FALSE(OrtRuntime::load(test::runtimeComponent(), &error));
    EXPECT_EQ(error, fake + " is not version 30 or later");
}

// Every slot of the table we call, against the real library.
TEST_F(OrtRuntimeLoad, TableSlotsMatchTheLibrary)
{
    ASSERT_TRUE(OrtRuntime::load(test::runtimeComponent()));
    const OrtApi& api = ort();

    OrtStatus* status = api.CreateStatus(ORT_INVALID_GRAPH, "made here");
    EXPECT_EQ(api.GetErrorCode(status), ORT_INVALID_GRAPH);
    EXPECT_STREQ(api.GetErrorMessage(status), "made here");
    try {
        check(status);
        ADD_FAILURE() << "no exception";
    } catch (const Ort::Exception& e) {
        EXPECT_STREQ(e.what(), "made here");
        EXPECT_EQ(e.GetOrtErrorCode(), ORT_INVALID_GRAPH);
    }

    OrtPtr<OrtEnv> env = setupEnvironment(0);
    ASSERT_NE(env, nullptr);
    OrtPtr<OrtSessionOptions> options = sessionOptions();
    OrtPtr<OrtSession> session = createSession(env.get(), test::standInModel("reader_abc.onnx"), options.get());
    size_t inputs = 0, outputs = 0;
    check(api.SessionGetInputCount(session.get(), &inputs));
    check(api.SessionGetOutputCount(session.get(), &outputs));
    EXPECT_EQ(inputs, 1u);
    EXPECT_EQ(outputs, 1u);

    Engine engine;
    engine.env = std::move(env);
    engine.loadReadingModel(test::standInModel("reader_abc.onnx"), QString(), options.get());
    EXPECT_EQ(engine.characters, (QStringList{"", "a", "b", "c", " "}));

    // A run: 2 × 3 × 48 × 16 in, 2 × 2 × 5 out, values read back.
    std::vector<float> data(2 * 3 * 48 * 16, -1.0f);
    OrtPtr<OrtValue> input = floatTensor(engine.memoryInfo.get(), data, {2, 3, 48, 16});
    std::vector<OrtPtr<OrtValue>> result = runSession(session.get(), "x", input.get(), {"y"});
    EXPECT_EQ(tensorShape(result[0].get()), (std::vector<int64_t>{2, 2, 5}));
    EXPECT_NEAR(tensorData(result[0].get())[0], 0.2f, 1e-5);

    // A session of its own with one intra-operation thread starts no threads;
    // with three, two beside the caller.
    const auto sessionThreads = [&](const OrtSessionOptions* sessionOptions) {
        const size_t before = threadNiceValues().size();
        OrtPtr<OrtSession> own = createSession(engine.env.get(), test::standInModel("reader_abc.onnx"), sessionOptions);
        return threadNiceValues().size() - before;
    };
    EXPECT_EQ(sessionThreads(ownPoolSessionOptions(1).get()), 0u);
    EXPECT_EQ(sessionThreads(ownPoolSessionOptions(3).get()), 2u);

    // Sessions on the environment's shared memory take their tensors from our arena.
    engine.tensors.registerIn(engine.env.get());
    {
        OrtPtr<OrtSessionOptions> shared = sessionOptions();
        useSharedArena(shared.get());
        OrtPtr<OrtSession> onArena
            = createSession(engine.env.get(), test::standInModel("reader_abc.onnx"), shared.get());
        std::vector<OrtPtr<OrtValue>> out = runSession(onArena.get(), "x", input.get(), {"y"});
        EXPECT_GT(engine.tensors.arena().usedBytes(), 0u);
        EXPECT_NEAR(tensorData(out[0].get())[0], 0.2f, 1e-5);
    }
    EXPECT_EQ(engine.tensors.arena().usedBytes(), 0u);

    // A configuration entry without a key is refused.
    EXPECT_THROW(check(api.AddSessionConfigEntry(options.get(), "", "1")), Ort::Exception);

    // A failed run raises the runtime's message.
    EXPECT_THROW(runSession(session.get(), "nope", input.get(), {"y"}), Ort::Exception);
    EXPECT_THROW(createSession(engine.env.get(), "/nonexistent/model.onnx", options.get()), Ort::Exception);
}

// Anonymous resident memory once the heap's free memory went back, in megabytes.
double heldMegabytes()
{
    malloc_trim(0);
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Anonymous:", 0) == 0)
            return std::stod(line.substr(10)) / 1024.0;
    }
    return 0;
}

// Sessions on the shared tensor memory leave a run's memory there for the
// next run; sessions without it give it back; it goes with the engine.
TEST_F(OrtRuntimeLoad, SharedArenaKeepsRunMemoryUntilItsEnvironmentGoes)
{
    ASSERT_TRUE(OrtRuntime::load(test::runtimeComponent()));
    const QString model = modelFile(test::runtimeComponent(), detectionModelName);
    // The runtime's first session leaves its own tables behind.
    createSession(setupEnvironment(1).get(), model, sessionOptions().get());
    const double before = heldMegabytes();
    {
        Engine engine;
        engine.env = setupEnvironment(1);
        engine.tensors.registerIn(engine.env.get());
        std::vector<float> picture(size_t(3) * 512 * 512, 0.0f);
        OrtPtr<OrtValue> input = floatTensor(engine.memoryInfo.get(), picture, {1, 3, 512, 512});
        const auto runOnce = [&](bool shared) {
            OrtPtr<OrtSessionOptions> options = sessionOptions();
            if (shared)
                useSharedArena(options.get());
            OrtPtr<OrtSession> session = createSession(engine.env.get(), model, options.get());
            const double loaded = heldMegabytes();
            runSession(session.get(), "x", input.get(), {"sigmoid_0.tmp_0"});
            return heldMegabytes() - loaded;
        };
        EXPECT_LT(runOnce(false), 8.0);
        EXPECT_GT(runOnce(true), 20.0);
    }
    EXPECT_LT(heldMegabytes(), before + 8.0);
}

// Text recognition and the formula model each make the environment, sessions
// in it, and let them go, on threads of their own and at any moment of each
// other: no load fails. The runtime alone refuses a new environment while the
// last one let go is still being taken down.
TEST_F(OrtRuntimeLoad, EnvironmentsMadeAndEndedSideBySideAllLoad)
{
    ASSERT_TRUE(OrtRuntime::load(test::runtimeComponent()));
    const QString model = test::standInModel("reader_abc.onnx");
    constexpr int rounds = 150;
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    const auto loadAndEnd = [&](int threads, bool asRecognition) {
        for (int round = 0; round < rounds; ++round) {
            try {
                SharedTensorMemory tensors;
                OrtPtr<OrtEnv> env = setupEnvironment(threads);
                OrtPtr<OrtSessionOptions> options
                    = asRecognition ? ownPoolSessionOptions(1) : ownPoolSessionOptions(threads, PoolWait::Sleep);
                if (asRecognition) {
                    tensors.registerIn(env.get());
                    useSharedArena(options.get());
                }
                OrtPtr<OrtSession> session = createSession(env.get(), model, options.get());
                std::vector<float> data(3 * 48 * 16, -1.0f);
                OrtPtr<OrtMemoryInfo> memory;
                OrtMemoryInfo* info = nullptr;
                check(ort().CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &info));
                memory.reset(info);
                OrtPtr<OrtValue> input = floatTensor(memory.get(), data, {1, 3, 48, 16});
                runSession(session.get(), "x", input.get(), {"y"});
            } catch (const std::exception& e) {
                const std::lock_guard lock(failuresMutex);
                failures.emplace_back(e.what());
            }
        }
    };
    std::thread recognition(loadAndEnd, 4, true);
    std::thread formula(loadAndEnd, 3, false);
    recognition.join();
    formula.join();
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << 2 * rounds
                                  << " rounds failed, the first: " << failures.front();
}

// An engine in memory of its own that is overwritten once the engine went,
// as the heap may reuse it.
class WipedEngine {
public:
    WipedEngine()
        : engine_(new (bytes_) Engine)
    {
        engine_->env = setupEnvironment(1);
        engine_->tensors.registerIn(engine_->env.get());
    }
    ~WipedEngine() { end(); }
    Engine* operator->() const { return engine_; }
    void end()
    {
        if (!engine_)
            return;
        engine_->~Engine();
        engine_ = nullptr;
        std::memset(bytes_, 0xa5, sizeof bytes_);
    }

private:
    alignas(Engine) unsigned char bytes_[sizeof(Engine)];
    Engine* engine_;
};

// Engines come and go while the formula model keeps the environment, and at
// times two live side by side: every session on the shared tensor memory
// keeps running on memory that is still there.
TEST_F(OrtRuntimeLoad, SharedTensorMemoryOutlivesTheEnginesThatComeAndGo)
{
    ASSERT_TRUE(OrtRuntime::load(test::runtimeComponent()));
    const QString model = test::standInModel("reader_abc.onnx");
    const OrtPtr<OrtEnv> formula = setupEnvironment(1);
    std::vector<float> data(3 * 48 * 16, -1.0f);
    const auto sharedSession = [&](Engine& engine) {
        OrtPtr<OrtSessionOptions> options = ownPoolSessionOptions(1);
        useSharedArena(options.get());
        return createSession(engine.env.get(), model, options.get());
    };
    const auto run = [&](Engine& engine, OrtSession* session) {
        OrtPtr<OrtValue> input = floatTensor(engine.memoryInfo.get(), data, {1, 3, 48, 16});
        std::vector<OrtPtr<OrtValue>> out = runSession(session, "x", input.get(), {"y"});
        EXPECT_GT(engine.tensors.arena().usedBytes(), 0u);
        return tensorData(out[0].get())[0];
    };

    WipedEngine first;
    {
        WipedEngine second;
        OrtPtr<OrtSession> firstSession = sharedSession(*first.operator->());
        second.end();
        EXPECT_NEAR(run(*first.operator->(), firstSession.get()), 0.2f, 1e-5);
    }
    first.end();
    WipedEngine third;
    OrtPtr<OrtSession> thirdSession = sharedSession(*third.operator->());
    EXPECT_NEAR(run(*third.operator->(), thirdSession.get()), 0.2f, 1e-5);
}

TEST_F(OrtRuntimeLoad, PoolThreadsRunBelowNormal)
{
    ASSERT_TRUE(OrtRuntime::load(test::runtimeComponent()));
    // Below normal is nice 5; a process started lower leaves nothing to see.
    const int belowNormal = 5;
    if (::getpriority(PRIO_PROCESS, 0) >= belowNormal)
        GTEST_SKIP() << "the process already runs at nice 5 or lower";
    const size_t before = threadNiceValues().count(belowNormal);
    // A pool thread lowers its own priority once it runs.
    auto reaches = [&](size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (threadNiceValues().count(belowNormal) != count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return threadNiceValues().count(belowNormal);
    };
    {
        OrtPtr<OrtEnv> env = setupEnvironment(3);
        // Two intra-operation threads beside the caller.
        EXPECT_EQ(reaches(before + 2), before + 2);
        {
            // A session's own pool of three: two more.
            OrtPtr<OrtSession> session
                = createSession(env.get(), test::standInModel("reader_abc.onnx"), ownPoolSessionOptions(3).get());
            EXPECT_EQ(reaches(before + 4), before + 4);
        }
        EXPECT_EQ(reaches(before + 2), before + 2);
    }
    EXPECT_EQ(reaches(before), before);
}

} // namespace
} // namespace qx::capture::ocr
