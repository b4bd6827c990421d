/*
 * Tests lock files, named mutexes and named events across process borders. OtherProcess forks a
 * child that takes a lock or opens an object, reports that it is ready and stays until end() lets
 * it go, so each check runs against a known state. The child leaves through _exit and cleans
 * nothing up, which makes it stand in for a crashed holder. The fixture supplies a root folder,
 * and the lock file and the runtime folder lie below it.
 */
#include "qx/platform/sync.h"
#include "tests/platform/platform_root_test.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace qx::platform;
using namespace std::string_view_literals;
namespace fs = std::filesystem;

namespace {

// A second process that runs `hold` and keeps what it opened until told to end.
class OtherProcess {
public:
    // Returns once hold has finished in the child, because the parent blocks on the ready pipe
    // until the child's byte arrives. If a pipe or the fork fails, pid_ is not positive and end()
    // has nothing to do.
    explicit OtherProcess(const std::function<void()>& hold)
    {
        int ready[2];
        int quit[2];
        if (::pipe(ready) != 0 || ::pipe(quit) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(quit[1]);
            hold();
            char byte = 1;
            [[maybe_unused]] ssize_t w = ::write(ready[1], &byte, 1);
            // Nothing is ever written to this pipe: the read returns when the parent closes its
            // end. _exit then skips the destructors of static objects, so a held lock goes away
            // with the process while its file stays.
            [[maybe_unused]] ssize_t r = ::read(quit[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(quit[0]);
        char byte = 0;
        [[maybe_unused]] ssize_t r = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        quit_ = quit[1];
    }
    ~OtherProcess() { end(); }
    void end()
    {
        // Makes a second call harmless, as when the destructor follows an explicit end().
        if (pid_ <= 0)
            return;
        ::close(quit_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int quit_ = -1;
};

class Sync : public PlatformRootTest {
protected:
    Sync()
        : PlatformRootTest("qx-sync-test")
    {
    }
    void SetUp() override
    {
        PlatformRootTest::SetUp();
        lock_ = (root_ / "capture.ini.lock").string();
    }
    std::string lock_;
};

} // namespace

TEST_F(Sync, LockFileLivenessComesFromTheLockNotTheFile)
{
    EXPECT_EQ(probeLockFile(lock_), LockState::absent);
    std::ofstream(lock_) << "4242\nQuillet\n";
    // The process id written in the file counts for nothing while no lock is on it.
    EXPECT_EQ(probeLockFile(lock_), LockState::free);
    {
        // static keeps the lock alive after the lambda returns, until the child exits.
        OtherProcess holder([&] { static LockFile held = LockFile::acquire(lock_, "1\nhost\n"); });
        EXPECT_EQ(probeLockFile(lock_), LockState::held);
        EXPECT_EQ(removeAbandonedLockFile(lock_), error::lockViolation);
        EXPECT_TRUE(fs::exists(lock_));
        ErrorCode code = 0;
        EXPECT_FALSE(LockFile::acquire(lock_, {}, 50, &code).isHeld());
        EXPECT_EQ(code, error::lockViolation);
    }
    // The holder died without deleting its file: the file stays, the lock is gone.
    ASSERT_TRUE(fs::exists(lock_));
    EXPECT_EQ(probeLockFile(lock_), LockState::free);
    std::string content;
    EXPECT_EQ(removeAbandonedLockFile(lock_, &content), error::success);
    // This is the dead holder's text, so acquire had replaced the earlier "4242" content.
    EXPECT_EQ(content, "1\nhost\n");
    EXPECT_FALSE(fs::exists(lock_));
    EXPECT_EQ(removeAbandonedLockFile(lock_), error::fileNotFound);
}

// What no holder can have locked is no lock: removed at once and never
// followed, whatever it points at.
TEST_F(Sync, ALockFileThatIsNoRegularFileIsRemovedItselfWithoutWaiting)
{
    const std::string own = (root_ / "own.txt").string();
    std::ofstream(own) << "the user's";
    // Opening a FIFO that has no writer can block, and /dev/zero has no end, so a removal that
    // read either could hang.
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock_.c_str(), 0600), 0); }},
        {"a link to a file", [&] { fs::create_symlink(own, lock_); }},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", lock_); }},
    };
    for (const auto& c : cases) {
        c.make();
        // Filled beforehand to show that the call empties it when there is nothing to read.
        std::string content = "left over";
        EXPECT_EQ(removeAbandonedLockFile(lock_, &content), error::success) << c.what;
        EXPECT_EQ(content, "") << c.what;
        // symlink_status looks at the link itself, where a plain exists(lock_) would ask about its
        // target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(lock_))) << c.what;
    }
    std::ifstream in(own);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's");
}

TEST_F(Sync, AClassicFcntlLockCountsAsHeld)
{
    OtherProcess holder([&] {
        const int fd = ::open(lock_.c_str(), O_RDWR | O_CREAT, 0600);
        // l_start and l_len stay zero, which locks the whole file. Such a lock belongs to the
        // process and falls when any descriptor of the file is closed there, so fd is left open.
        struct flock lock { };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ::fcntl(fd, F_SETLK, &lock);
    });
    EXPECT_EQ(probeLockFile(lock_), LockState::held);
    EXPECT_EQ(removeAbandonedLockFile(lock_), error::lockViolation);
}

TEST_F(Sync, ReleasingALockFileDeletesIt)
{
    LockFile lock = LockFile::acquire(lock_, "7\nme\n");
    ASSERT_TRUE(lock.isHeld());
    // The holder probes its own lock here. A classic fcntl lock would not show, since it never
    // conflicts within its own process.
    EXPECT_EQ(probeLockFile(lock_), LockState::held);
    lock.release();
    EXPECT_FALSE(fs::exists(lock_));
}

TEST_F(Sync, ANamedMutexExistsWhileAnyHandleIsOpen)
{
    ErrorCode code = 0;
    EXPECT_FALSE(NamedMutex::exists("Local\\Quillet.Instance", &code));
    EXPECT_EQ(code, error::fileNotFound);
    {
        OtherProcess host([] { static NamedMutex held = NamedMutex::create("Local\\Quillet.Instance"); });
        EXPECT_TRUE(NamedMutex::exists("Local\\Quillet.Instance", &code));
        // Local and Global prefixes lead to the same object.
        EXPECT_TRUE(NamedMutex::exists("Global\\Quillet.Instance"));
        bool existed = false;
        // Opening an existing mutex succeeds: the handle is valid, and alreadyExists merely tells
        // that someone else came first.
        NamedMutex second = NamedMutex::create("Local\\Quillet.Instance", &existed, &code);
        EXPECT_TRUE(second.isValid());
        EXPECT_TRUE(existed);
        EXPECT_EQ(code, error::alreadyExists);
        host.end();
        // The first holder is gone, so second alone keeps the mutex in existence.
        EXPECT_TRUE(NamedMutex::exists("Local\\Quillet.Instance"));
    }
    EXPECT_FALSE(NamedMutex::exists("Local\\Quillet.Instance"));
    // second was closed in the ordinary way at the end of the block, and that takes the file
    // along.
    EXPECT_FALSE(fs::exists(root_ / "runtime" / "Quillet.Instance.mutex"));

    bool existed = true;
    NamedMutex fresh = NamedMutex::create("Local\\Quillet.Instance.Starting", &existed);
    EXPECT_TRUE(fresh.isValid());
    EXPECT_FALSE(existed);
}

TEST_F(Sync, AMutexFileLeftByADeadProcessDoesNotExist)
{
    OtherProcess host([] { static NamedMutex held = NamedMutex::create("Local\\Quillet.Updating"); });
    host.end(); // _exit: the handle closes without the tidy-up
    EXPECT_FALSE(NamedMutex::exists("Local\\Quillet.Updating"));
}

TEST_F(Sync, ObjectNamesThatLeaveTheFolderAreRefused)
{
    // "Local\\" leaves an empty name once the prefix is off, and "Local\\a\\b" still holds a
    // separator after it.
    for (std::string_view name : {""sv, "Local\\"sv, "a/b"sv, "Local\\.."sv, "Local\\a\\b"sv, "a\0b"sv}) {
        ErrorCode code = 0;
        EXPECT_FALSE(NamedMutex::create(name, nullptr, &code).isValid()) << name;
        EXPECT_EQ(code, error::invalidName) << name;
        EXPECT_FALSE(NamedEvent::create(name, nullptr, &code).isValid()) << name;
        EXPECT_EQ(code, error::invalidName) << name;
        EXPECT_EQ(NamedEvent::set(name), error::invalidName) << name;
    }
}

TEST_F(Sync, ANamedEventIsSetFromAnotherProcessAndResets)
{
    // Setting does not create: without an open event of that name there is nothing to signal.
    EXPECT_EQ(NamedEvent::set("Local\\Quillet.Ready"), error::fileNotFound);
    NamedEvent event = NamedEvent::create("Local\\Quillet.Ready");
    ASSERT_TRUE(event.isValid());
    EXPECT_FALSE(event.wait(0));

    std::thread later([] {
        // The pause makes it likely that the main thread is already waiting when the event is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        OtherProcess setter([] { NamedEvent::set("Local\\Quillet.Ready"); });
    });
    EXPECT_TRUE(event.wait(30000)); // the other process may start slowly on a loaded machine
    later.join();
    EXPECT_FALSE(event.wait(20)); // auto-reset

    // The name without a prefix reaches the event created as "Local\\Quillet.Ready". Two sets with
    // no wait between them count as one, so the first wait succeeds and the second finds nothing.
    EXPECT_EQ(NamedEvent::set("Quillet.Ready"), error::success);
    EXPECT_EQ(NamedEvent::set("Quillet.Ready"), error::success);
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0));

    event.close();
    EXPECT_EQ(NamedEvent::set("Local\\Quillet.Ready"), error::fileNotFound);
}

TEST_F(Sync, AnEventNameTakenByAFileIsRefused)
{
    fs::create_directories(root_ / "runtime");
    // The folder gets mode 0700 so that it passes its own check, and the refusal comes from the
    // plain file in the event's place.
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(root_ / "runtime" / "Quillet.Ready.event") << "x";
    ErrorCode code = 0;
    EXPECT_FALSE(NamedEvent::create("Quillet.Ready", nullptr, &code).isValid());
    EXPECT_EQ(code, error::accessDenied);
    EXPECT_EQ(NamedEvent::set("Quillet.Ready"), error::accessDenied);
}
