/*
 * Checks the ini stores and the background writer behind them against real files in a temporary
 * directory. A value set on a store is answered from its cache at once and reaches the file
 * through a queued job, so a test calls waitForFile() or flush() before it looks at the disk. Qt's
 * messages are caught with their time, which lets tests count and time the reports about locks and
 * failed writes. A second process is played by a separate QSettings object or, where a lock has to
 * be held, by a forked LockHolder.
 */
#include "capture/settings/ini_file.h"
#include "capture/settings/ini_store.h"
#include "capture/settings/ini_writer.h"

#include "qx/platform/sync.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace ini = qx::ini;

namespace {

// The time is in milliseconds since SetUp() started logClock, not since the event the message is
// about.
struct Logged {
    qint64 at;
    QString text;
};

// Guards logged, since a message may come from the writer while the test reads the list.
std::mutex logMutex;
std::vector<Logged> logged;
QElapsedTimer logClock;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard lock(logMutex);
    logged.push_back({logClock.elapsed(), text});
}

// Hands out a copy, so callers can walk the list without the mutex while more messages arrive.
std::vector<Logged> messages()
{
    std::lock_guard lock(logMutex);
    return logged;
}

class IniStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        logClock.start();
        logged.clear();
        qInstallMessageHandler(captureMessage);
        file_ = dir_.filePath(QStringLiteral("capture.ini"));
    }
    void TearDown() override
    {
        // Writes still queued have to end here, while the temporary directory exists and the
        // handler is installed; otherwise they would run into the next test. It also fails a test
        // that leaves the writer stuck.
        EXPECT_TRUE(ini::flush(5000));
        qInstallMessageHandler(nullptr);
    }
    QString fileText() const
    {
        QFile file(file_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QTemporaryDir dir_;
    QString file_;
};

// A process that holds a lock file for `ms`, or until it is let go when `ms` is negative.
class LockHolder {
public:
    // Forks, because the lock has to belong to another process. Over the first pipe the child says
    // whether it got the lock, and the second keeps it waiting until the parent lets go. The
    // constructor returns only after the child's answer, so the lock is in place when the test
    // goes on. The number 4242 in the lock's text is deliberately not the child's own, so a report
    // has to show both.
    LockHolder(const QString& lockPath, int ms)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0)
            return;
        if (::pipe(release) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        const pid_t pid = ::fork();
        // The child has to close its copy of the release pipe's write end. With that copy open,
        // its read below would never see the end of the pipe when the parent closes the other one.
        if (pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            qx::platform::LockFile lock = qx::platform::LockFile::acquire(lockPath.toStdString(), "4242\nQuillet\n");
            char byte = lock.isHeld() ? 1 : 0;
            [[maybe_unused]] ssize_t w = ::write(ready[1], &byte, 1);
            if (ms >= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            } else {
                [[maybe_unused]] ssize_t r = ::read(release[0], &byte, 1); // returns when the test lets go
            }
            // Released by hand, since _exit() runs no destructors. _exit() also keeps the child
            // from running the exit handlers and flushing the buffers it inherited from the test.
            lock.release();
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        // Stays 0 when the fork failed or the child died before it wrote, since the read then
        // meets the end of the pipe. pid_ becomes -1 in these cases and when the lock was not
        // acquired, so tests check pid() first.
        char byte = 0;
        [[maybe_unused]] ssize_t r = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        pid_ = pid > 0 && byte == 1 ? pid : -1;
    }
    ~LockHolder() { letGo(); }

    pid_t pid() const { return pid_; }
    void letGo()
    {
        // Closing the write end wakes a child that waits without a time limit; one with a limit
        // sleeps out its time. After waitpid the child is gone and its lock released. Both members
        // are reset, so the destructor does nothing after an explicit call.
        if (release_ >= 0)
            ::close(release_);
        release_ = -1;
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

// Waits until at least `count` messages were logged.
bool waitForMessages(std::size_t count, int boundMs)
{
    QElapsedTimer timer;
    timer.start();
    while (messages().size() < count) {
        if (timer.elapsed() > boundMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST(IniKeys, SpellingsOfOneKeyMeet)
{
    // Case is folded and slashes at the ends or in a row are dropped, so a lone slash becomes the
    // empty key. A backslash is an ordinary character, not a separator.
    const struct {
        const char* key;
        const char* normalized;
    } cases[] = {
        {"Capture/Hotkey", "capture/hotkey"},
        {"//Capture//Hotkey/", "capture/hotkey"},
        {"/", ""},
        {"Capture\\Keys", "capture\\keys"},
        {"A//b///C", "a/b/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini::normalizeKey(QString::fromLatin1(c.key)).toStdString(), c.normalized) << c.key;
}

TEST_F(IniStore, OneStoreAFileAndOneSpellingAKey)
{
    ini::Store& store = ini::store(file_);
    // The path is resolved before the lookup, even through a directory x that does not exist. The
    // case of the file name counts, unlike that of a key.
    EXPECT_EQ(&ini::store(dir_.path() + QStringLiteral("/./x/../capture.ini")), &store);
    EXPECT_NE(&ini::store(dir_.filePath(QStringLiteral("Capture.ini"))), &store);
    EXPECT_EQ(&ini::store(QDir::current().relativeFilePath(file_)), &store);

    store.setValue(QStringLiteral("Capture/Hotkey"), QStringLiteral("Ctrl+1"));
    // The second spelling changes the value but not the name: the file keeps Hotkey as it was
    // first written.
    store.setValue(QStringLiteral("//capture/HOTKEY/"), QStringLiteral("Ctrl+2"));
    EXPECT_EQ(store.value(QStringLiteral("capture/hotkey")).toString(), "Ctrl+2");
    ASSERT_TRUE(ini::waitForFile(file_, 5000));
    EXPECT_EQ(store.value(QStringLiteral("Capture/Hotkey")).toString(), "Ctrl+2");
    const QString text = fileText();
    EXPECT_TRUE(text.contains(QStringLiteral("Hotkey=Ctrl+2"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("HOTKEY"))) << text.toStdString();
}

TEST_F(IniStore, RemoveTakesTheKeyAndWhatIsBelowIt)
{
    ini::Store& store = ini::store(file_);
    // Capture is both a key and a group here. The removal ignores case and matches whole path
    // parts from the start, so CaptureSize and Other/Capture stay.
    for (const char* key : {"Capture", "Capture/Keys/Pin", "CaptureSize", "Other/Capture"})
        store.setValue(QString::fromLatin1(key), 1);
    store.remove(QStringLiteral("capture"));
    EXPECT_FALSE(store.contains(QStringLiteral("Capture")));
    EXPECT_FALSE(store.contains(QStringLiteral("Capture/Keys/Pin")));
    EXPECT_TRUE(store.contains(QStringLiteral("CaptureSize")));
    ASSERT_TRUE(ini::waitForFile(file_, 5000));
    QSettings file(file_, QSettings::IniFormat);
    EXPECT_EQ(file.allKeys(), (QStringList{QStringLiteral("CaptureSize"), QStringLiteral("Other/Capture")}));
}

TEST_F(IniStore, ChangesOfAnotherProcessShowOnlyWhenNothingIsPending)
{
    ini::Store& store = ini::store(file_);
    store.setValue(QStringLiteral("A/B"), 1);
    ASSERT_TRUE(ini::waitForFile(file_, 5000));
    {
        // The end of the scope matters: QSettings writes its changes in its destructor at the
        // latest. The extra key changes the file's size along with its content.
        QSettings other(file_, QSettings::IniFormat);
        other.setValue(QStringLiteral("A/B"), 2);
        other.setValue(QStringLiteral("A/Longer"), QStringLiteral("changes the size"));
    }
    EXPECT_EQ(store.value(QStringLiteral("A/B")).toInt(), 2);

    // While a write of the store waits, its cache answers.
    std::promise<void> release;
    // This job blocks the queue, so the write of 3 is still waiting while 4 goes to the disk. Once
    // the gate opens, the waiting write replaces the 4, and 3 is what remains.
    ini::submit(dir_.filePath(QStringLiteral("gate.ini")), [&](QSettings&) { release.get_future().wait(); });
    store.setValue(QStringLiteral("A/B"), 3);
    {
        QSettings other(file_, QSettings::IniFormat);
        other.setValue(QStringLiteral("A/B"), 4);
        other.setValue(QStringLiteral("A/Longest"), QStringLiteral("changes the size again"));
    }
    EXPECT_EQ(store.value(QStringLiteral("A/B")).toInt(), 3);
    release.set_value();
    ASSERT_TRUE(ini::waitForFile(file_, 5000));
    EXPECT_EQ(store.value(QStringLiteral("A/B")).toInt(), 3);
}

TEST_F(IniStore, ConsecutiveJobsOfOneFileShareABatch)
{
    std::mutex mutex;
    QStringList order;
    // The first letter of the name picks the file: A1, A2 and A3 go to A.ini, B1 to B.ini. The
    // name is captured by value because the jobs run after this call has returned; w marks the
    // write and d the callback after it.
    const auto job = [&](const QString& name) {
        const QString path = dir_.filePath(name.left(1) + QStringLiteral(".ini"));
        ini::submit(
            path,
            [&, name](QSettings& settings) {
                settings.setValue(name, true);
                std::lock_guard lock(mutex);
                order << QStringLiteral("w") + name;
            },
            [&, name](QSettings::Status, qx::platform::ErrorCode) {
                std::lock_guard lock(mutex);
                order << QStringLiteral("d") + name;
            });
    };
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // Holds the queue until all four jobs are in it. Without the gate A1 could run alone before A2
    // was submitted, and the order would depend on timing.
    ini::submit(dir_.filePath(QStringLiteral("gate.ini")), [gate](QSettings&) { gate.wait(); });
    for (const char* name : {"A1", "A2", "B1", "A3"})
        job(QString::fromLatin1(name));
    release.set_value();
    ASSERT_TRUE(ini::flush(5000));
    // A1 and A2 stand next to each other and share a batch, so both writes come before both
    // callbacks. B1 ends that batch, and A3 is not pulled ahead of it although it has the same
    // file.
    EXPECT_EQ(order.join(QLatin1Char(' ')).toStdString(), "wA1 wA2 dA1 dA2 wB1 dB1 wA3 dA3");
}

TEST_F(IniStore, ALockNobodyHoldsIsRemovedAndReportedFiveTimesAtMost)
{
    // Six locks are left behind and all are removed, but only the first five are reported. The
    // fifth comes from i = 4, hence the number 104 in the last line.
    for (int i = 0; i < 6; ++i) {
        QFile lock(file_ + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QStringLiteral("%1\nQuillet\n").arg(100 + i).toUtf8());
        lock.close();
        ini::store(file_).setValue(QStringLiteral("Capture/N"), i);
        ASSERT_TRUE(ini::waitForFile(file_, 5000));
        EXPECT_FALSE(QFile::exists(file_ + QStringLiteral(".lock")));
    }
    std::vector<Logged> lines = messages();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Settings lock left behind, removed: capture.ini for \\d+ ms"))
                    .match(lines[0].text)
                    .hasMatch())
        << lines[0].text.toStdString();
    EXPECT_TRUE(lines[4].text.endsWith(QStringLiteral("the lock says Quillet 104 open in")))
        << lines[4].text.toStdString();
    EXPECT_EQ(QSettings(file_, QSettings::IniFormat).value(QStringLiteral("Capture/N")).toInt(), 5);
}

TEST_F(IniStore, AHeldLockDelaysItsFileOnlyAndIsReportedOnTime)
{
    // A negative time holds the lock until letGo(), so the test and not a timer decides when the
    // write may go on.
    LockHolder holder(file_ + QStringLiteral(".lock"), -1);
    ASSERT_GT(holder.pid(), 0);
    const pid_t holderPid = holder.pid();
    QElapsedTimer timer;
    timer.start();
    ini::store(file_).setValue(QStringLiteral("Capture/Held"), true);
    // Another file goes ahead meanwhile.
    const QString other = dir_.filePath(QStringLiteral("state.ini"));
    ini::store(other).setValue(QStringLiteral("Window/Size"), 3);
    EXPECT_TRUE(ini::waitForFile(other, 10000));
    // The other file is done, but flush() covers all files and runs out of time on the one that is
    // locked.
    EXPECT_FALSE(ini::flush(300));

    // The first report comes after a second of waiting, never before.
    ASSERT_TRUE(waitForMessages(1, 20000));
    const Logged first = messages()[0];
    // This time counts from SetUp(), before the write was queued, so the wait named in the message
    // itself is checked as well.
    EXPECT_GE(first.at, 1000);
    // The report gives two sources side by side: the number written in the lock file, and the
    // program and process that really have it open. The forked child still bears the test
    // program's name.
    const QRegularExpressionMatch held
        = QRegularExpression(QStringLiteral("^Settings lock held: capture.ini for (\\d+) ms, the lock says Quillet "
                                            "4242 open in settings_test \\(%1\\)$")
                                 .arg(holderPid))
              .match(first.text);
    ASSERT_TRUE(held.hasMatch()) << first.text.toStdString();
    EXPECT_GE(held.captured(1).toLongLong(), 1000);
    // Read by a separate QSettings, because the store would answer from its cache although nothing
    // is on the disk yet.
    EXPECT_FALSE(QSettings(file_, QSettings::IniFormat).contains(QStringLiteral("Capture/Held")));

    holder.letGo();
    ASSERT_TRUE(ini::waitForFile(file_, 10000));
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_TRUE(QSettings(file_, QSettings::IniFormat).value(QStringLiteral("Capture/Held")).toBool());
    const std::vector<Logged> lines = messages();
    // The second report follows when the wait is over. No process has the lock open by then, so
    // its text ends without a name.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].text.endsWith(QStringLiteral("ms, the lock says Quillet 4242 open in")))
        << lines[1].text.toStdString();
}

TEST_F(IniStore, AShortHoldIsNotReported)
{
    // 300 ms is well below the second of waiting after which a held lock is first reported.
    LockHolder holder(file_ + QStringLiteral(".lock"), 300);
    ASSERT_GT(holder.pid(), 0);
    ini::store(file_).setValue(QStringLiteral("Capture/Short"), 1);
    EXPECT_TRUE(ini::waitForFile(file_, 5000));
    holder.letGo();
    EXPECT_TRUE(messages().empty());
}

TEST_F(IniStore, AFailedWriteIsRetriedThenTheFileIsReadAgain)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("capture.ini"))); // no file can be written there
    ini::Store& store = ini::store(file_);
    int status = -1;
    store.setValue(QStringLiteral("Capture/Lost"), 1);
    // Writes nothing itself. It is queued behind the store's write only to learn the status with
    // which writing this file ended.
    ini::submit(
        file_, [](QSettings&) {}, [&](QSettings::Status s, qx::platform::ErrorCode) { status = int(s); });
    EXPECT_EQ(store.value(QStringLiteral("Capture/Lost")).toInt(), 1);
    ASSERT_TRUE(ini::waitForFile(file_, 5000));
    EXPECT_EQ(status, int(QSettings::AccessError));
    // Once the writer gives up, the cached value is dropped and the file decides again, so a value
    // that was never written does not live on.
    EXPECT_FALSE(store.contains(QStringLiteral("Capture/Lost")));
    QStringList failures;
    for (const Logged& line : messages()) {
        if (line.text.startsWith(QStringLiteral("Could not write")))
            failures << line.text;
    }
    // One message for each of five attempts; 1 is the number of QSettings::AccessError.
    EXPECT_EQ(failures, QStringList(5, QStringLiteral("Could not write capture.ini status 1")));
    EXPECT_TRUE(QFileInfo(file_).isDir());
}

namespace {

// What a desktop may hold where a file of the plug-in should be.
struct Stand {
    const char* what;
    std::function<bool(const QString& path)> make;
};

// Each of these punishes a plain open in its own way: reading a FIFO waits for a writer, /dev/zero
// never ends, and a write through the link would change the user's file.
std::vector<Stand> stands(const QString& ownFile)
{
    return {
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to a file of the user's", [ownFile](const QString& path) { return QFile::link(ownFile, path); }},
        {"a link to /dev/zero", [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
    };
}

// Has to return void for the ASSERT macros, which leave only this function when they fail; the
// calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isPlainFile(const QString& path)
{
    // lstat looks at the link itself, so a link to a regular file does not pass as one.
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// A FIFO, a link or a device in an ini file's place is read as empty at once,
// never through; the next write puts a regular file in its place and leaves
// what a link pointed at as it was.
TEST_F(IniStore, AnIniFileThatIsNoRegularFileIsReadAsEmptyAndReplacedByTheNextWrite)
{
    const QString own = dir_.filePath(QStringLiteral("notes.txt"));
    // The text is a usable ini file on purpose: if the link were followed, Width would come back
    // as 999 instead of the default 7.
    const QByteArray mine = "[Window]\nWidth=999\nthe user's own words\n";
    writeBytes(own, mine);
    int n = 0;
    for (const Stand& stand : stands(own)) {
        // Each kind gets a path of its own, because a store and its cache belong to one path and
        // would carry values into the next round.
        const QString path = dir_.filePath(QStringLiteral("state%1.ini").arg(++n));
        ASSERT_TRUE(stand.make(path)) << stand.what;
        ini::Store& store = ini::store(path);
        EXPECT_EQ(store.value(QStringLiteral("Window/Width"), 7).toInt(), 7) << stand.what;
        store.setValue(QStringLiteral("Window/Height"), 480);
        ASSERT_TRUE(ini::waitForFile(path, 5000)) << stand.what;
        EXPECT_TRUE(isPlainFile(path)) << stand.what;
        EXPECT_EQ(store.value(QStringLiteral("Window/Height")).toInt(), 480) << stand.what;
        EXPECT_FALSE(store.contains(QStringLiteral("Window/Width"))) << stand.what;
        EXPECT_EQ(contentOf(own), mine) << stand.what;
    }
}

// A regular file too large to be an ini file is not read, and a write keeps
// it rather than lose what it holds.
TEST_F(IniStore, AnIniFileTooLargeToBeOneIsKeptAndNotWritten)
{
    {
        QFile file(file_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused. resize() sets the
        // length without any content being written.
        ASSERT_TRUE(file.resize(ini::iniFileLimit + 1));
    }
    ini::Store& store = ini::store(file_);
    EXPECT_FALSE(store.contains(QStringLiteral("Capture/Delay")));
    std::atomic<int> status = -1;
    ini::submit(
        file_, [](QSettings& settings) { settings.setValue(QStringLiteral("Capture/Delay"), 3); },
        [&](QSettings::Status done, qx::platform::ErrorCode) { status = int(done); });
    ASSERT_TRUE(ini::waitForFile(file_, 10000));
    EXPECT_EQ(status, int(QSettings::AccessError));
    EXPECT_EQ(QFileInfo(file_).size(), ini::iniFileLimit + 1);
}

// A lock file no process can hold (empty, a FIFO, a link) is removed at once,
// never followed, and the write goes ahead.
TEST_F(IniStore, ALockFileNoProcessHoldsIsRemovedAtOnceWhateverItIs)
{
    const QString own = dir_.filePath(QStringLiteral("notes.txt"));
    // Read through the link, this would pass for a lock with the number 1 and a name, so a writer
    // that followed it could take the lock for a held one.
    const QByteArray mine = "1\nthe user's own words\n";
    writeBytes(own, mine);
    std::vector<Stand> locks = stands(own);
    locks.push_back({"an empty file", [](const QString& path) {
                         QFile file(path);
                         return file.open(QIODevice::WriteOnly);
                     }});
    const QString lock = file_ + QStringLiteral(".lock");
    int n = 0;
    for (const Stand& stand : locks) {
        ASSERT_TRUE(stand.make(lock)) << stand.what;
        // The value differs in each round, so finding n in the file proves that this round's write
        // arrived.
        ini::store(file_).setValue(QStringLiteral("Capture/N"), ++n);
        ASSERT_TRUE(ini::waitForFile(file_, 5000)) << stand.what;
        // exists() follows links and would miss one whose target is gone, so the link itself is
        // asked about too.
        EXPECT_FALSE(QFileInfo::exists(lock) || QFileInfo(lock).isSymLink()) << stand.what;
        EXPECT_EQ(contentOf(own), mine) << stand.what;
        EXPECT_EQ(QSettings(file_, QSettings::IniFormat).value(QStringLiteral("Capture/N")).toInt(), n) << stand.what;
    }
}

// The lock file is the host's: the writer makes none, not even while it
// reads, changes and replaces the file (QSettings on the file itself would).
TEST_F(IniStore, TheWriterMakesNoLockFileOfItsOwn)
{
    const std::string lock = QFile::encodeName(file_ + QStringLiteral(".lock")).toStdString();
    std::atomic<int> during = -1;
    // The job runs between the reading and the replacing of the file, which is when a lock of the
    // writer's own would be there. A value still at -1 would mean the job never ran.
    ini::submit(file_, [&](QSettings& settings) {
        during = int(qx::platform::probeLockFile(lock));
        settings.setValue(QStringLiteral("Capture/Held"), true);
    });
    ASSERT_TRUE(ini::waitForFile(file_, 5000));
    EXPECT_EQ(during, int(qx::platform::LockState::absent));
    EXPECT_EQ(qx::platform::probeLockFile(lock), qx::platform::LockState::absent);
    EXPECT_TRUE(QSettings(file_, QSettings::IniFormat).value(QStringLiteral("Capture/Held")).toBool());
}

TEST(IniLockFile, ContentIsReadAsNumberAndName)
{
    ini::LockReport report;
    // The newline after 77 begins a second line, which is empty and replaces the old text. The
    // bare 5 at the end has no second line, so the text stays as it was. Text that is no number
    // gives 0, and a third line is ignored.
    report.lockText = QStringLiteral("kept");
    ini::readLockFile(" 77 \n", report);
    EXPECT_EQ(report.lockNumber, 77);
    EXPECT_EQ(report.lockText.toStdString(), "");
    ini::readLockFile("abc", report);
    EXPECT_EQ(report.lockNumber, 0);
    ini::readLockFile("12\n 程序 \nmore", report);
    EXPECT_EQ(report.lockNumber, 12);
    EXPECT_EQ(report.lockText.toStdString(), "程序");
    report.lockText = QStringLiteral("kept");
    ini::readLockFile("5", report);
    EXPECT_EQ(report.lockText.toStdString(), "kept");
}
