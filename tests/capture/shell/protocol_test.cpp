/*
 * Tests how the capture plug-in frames, classifies and answers JSON-RPC lines, first in-process
 * over pipes and then with the real plug-in programs. The in-process tests write bytes into an
 * input pipe, spin the event loop until the protocol's signals have been recorded as strings, and
 * compare those and the lines drained from an output pipe with exact text. Waiting for "closed"
 * shows that every earlier line has been handled, since it comes last. A recurring subject is the
 * request id, which must go back digit for digit even where a double can't hold it.
 */
#include "capture/shell/line_reader.h"
#include "capture/shell/protocol.h"
#include "capture/shell/request_id.h"
#include "capture/shell/shell_open.h"
#include "tests/capture/screen/x_display.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <functional>

using qx::captureplugin::LineReader;
using qx::captureplugin::Protocol;

// The printers stand in Qt's namespace because GoogleTest finds PrintTo by argument-dependent
// lookup, so they must share a namespace with QByteArray and QString. With them a failed
// comparison shows the text itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Owns both ends of a pipe, with -1 marking an end that is closed. A test may close the write end
// early to give the reader its end of input, and the destructor then closes only what is left.
struct Pipe {
    int read = -1, write = -1;
    Pipe()
    {
        int fds[2];
        // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor can't
        // do that. O_CLOEXEC keeps a started program from inheriting the write end, which would
        // hold back the end of input.
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() { closeBoth(); }
    void send(const QByteArray& bytes) const
    {
        // Several tests send before anything reads, on the same thread, so the bytes must fit in
        // the pipe's buffer or this write blocks for good. A failed ASSERT leaves only this
        // method, and the test goes on.
        ASSERT_EQ(::write(write, bytes.constData(), bytes.size()), bytes.size());
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(write);
        // Makes a second call do nothing. Without it the destructor would close the number again,
        // which by then may belong to another descriptor.
        write = -1;
    }
    void closeBoth()
    {
        closeWrite();
        if (read >= 0)
            ::close(read);
        read = -1;
    }
};

// Runs the calling thread's event loop until done() holds or the time is up. It needs a living
// QCoreApplication.
bool spinUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met by the last round of events counts even though the
    // deadline has passed.
    return done();
}

// Everything the protocol wrote so far, one string a line (without LF).
QList<QByteArray> written(const Pipe& output)
{
    QByteArray bytes;
    // The read end is made non-blocking so the loop below stops at an empty pipe instead of
    // waiting for more. Reading also consumes: a second call returns only what was written since
    // the first.
    char block[4096];
    ::fcntl(output.read, F_SETFL, O_NONBLOCK);
    for (ssize_t got; (got = ::read(output.read, block, sizeof block)) > 0;)
        bytes.append(block, got);
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith('\n'));
    // The split leaves an empty piece after the last LF, which is dropped: "a\nb\n" gives "a",
    // "b", "" and so two lines. With nothing written, the one empty piece goes and the list is
    // empty.
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    return lines;
}

// Counts the entries of /proc/self/task, where Linux keeps one directory for each thread of the
// process.
int threadCount()
{
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    while (tasks && ::readdir(tasks))
        ++count;
    if (tasks)
        ::closedir(tasks);
    return count - 2; // "." and ".."
}

// The thread count once it is `expected`, or what it still is after 10 s: a
// joined thread leaves the task list a moment after its join returns.
int threadCountOnce(int expected)
{
    const QDeadlineTimer deadline(10000);
    int count = threadCount();
    while (count != expected && !deadline.hasExpired()) {
        ::usleep(1000);
        count = threadCount();
    }
    return count;
}

// Request ids as a host may write them, each to be echoed as written.
const char* const exactIds[] = {
    "12345678901234567890",
    "-12345678901234567890",
    "9007199254740993",
    "1.0",
    "1e3",
    "-0",
    "7",
    "\"s\"",
};

// Gives each test a protocol between two pipes and records its signals as strings in one list, so
// a single comparison checks both content and order. A test may delete the protocol itself if it
// then sets the pointer to null.
class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        protocol = new Protocol({}, nullptr, input.read, output.write);
        QObject::connect(protocol, &Protocol::requested,
            [this](const QJsonValue& id, const QString& method, const QJsonObject& params) {
                // The id is wrapped in an object because a QJsonDocument holds only an object or
                // an array at its top, so id 7 is recorded as {"id":7}.
                events << QStringLiteral("request %1 %2 %3")
                              .arg(QString::fromUtf8(
                                       QJsonDocument(QJsonObject{{"id", id}}).toJson(QJsonDocument::Compact)),
                                  method, QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)));
            });
        QObject::connect(protocol, &Protocol::notified, [this](const QString& method, const QJsonObject& params) {
            events << QStringLiteral("notify %1 %2")
                          .arg(method, QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)));
        });
        QObject::connect(protocol, &Protocol::closed, [this] { events << QStringLiteral("closed"); });
    }
    void TearDown() override
    {
        // Deleted while the input may still be open, so its reader has to end without seeing an
        // end of input.
        delete protocol;
        input.closeWrite();
    }

    // QCoreApplication keeps references to argc and argv, so they are members declared before it
    // and outlive it.
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    Pipe input, output;
    Protocol* protocol = nullptr;
    QStringList events;
};

} // namespace

// The reader's second argument is text already read, which comes out before anything from the
// pipe. An empty line is a value of its own, while nullopt means the input has ended.
TEST(LineReader, SplitsTrimsAndDropsWhatCannotEnd)
{
    Pipe pipe;
    pipe.send(" one \r\n\n\t two");
    LineReader reader(pipe.read, "zero\n");
    EXPECT_EQ(reader.next(), QByteArray("zero"));
    EXPECT_EQ(reader.next(), QByteArray("one"));
    EXPECT_EQ(reader.next(), QByteArray(""));
    // Ends the line begun by "\t two" in the first send. Vertical tab and form feed are trimmed
    // like other white space, which leaves "two".
    pipe.send("\x0b\x0c\n");
    EXPECT_EQ(reader.next(), QByteArray("two"));
    pipe.send("tail without end");
    pipe.closeWrite();
    EXPECT_EQ(reader.next(), std::nullopt);
}

// With a limit of 16, the 80 characters before the first LF come out as one empty line, though
// they arrive in two writes, and the line after them is read as usual.
TEST(LineReader, DropsALineOverTheLimitAndGoesOn)
{
    Pipe pipe;
    LineReader reader(pipe.read, {}, 16);
    pipe.send(QByteArray(40, 'x'));
    pipe.send(QByteArray(40, 'y') + "\nshort\n");
    EXPECT_EQ(reader.next(), QByteArray(""));
    EXPECT_EQ(reader.next(), QByteArray("short"));
}

TEST(FirstMessage, ReadsOneLineAndKeepsTheRest)
{
    struct Case {
        QByteArray bytes;
        bool ok;
        // What the caller must still handle. A blank first line fails but is consumed, leaving the
        // message after it here; a line without LF fails and stays here whole.
        QByteArray leftover;
    } cases[] = {
        {"{\"method\":\"initialize\"}\n{\"id\":2}\n", true, "{\"id\":2}\n"},
        {"\n{\"method\":\"initialize\"}\n", false, "{\"method\":\"initialize\"}\n"},
        {"[1]\n", false, ""},
        {"not json\n", false, ""},
        {"{\"method\":\"initialize\"}", false, "{\"method\":\"initialize\"}"},
    };
    for (const auto& c : cases) {
        Pipe pipe;
        pipe.send(c.bytes);
        // Closed before reading, so the case without an LF meets the end of input instead of
        // waiting for more.
        pipe.closeWrite();
        QByteArray leftover;
        const auto first = qx::captureplugin::readFirstMessage(&leftover, pipe.read);
        EXPECT_EQ(first.ok, c.ok) << c.bytes.constData();
        EXPECT_EQ(leftover, c.leftover) << c.bytes.constData();
    }
}

// Seven lines give four messages. A null id makes a notification, params that aren't an object
// become {}, and a request cut in two between writes is joined. The blank line, the text that
// isn't JSON and the method that isn't a string raise no signal.
TEST_F(ProtocolTest, ClassifiesLinesAndKeepsTheirOrder)
{
    input.send("{\"method\":\"hotkey\",\"params\":{\"key\":1}}\r\n  \n{\"id\":null,\"method\":\"hotkey\"}\n");
    input.send("{\"id\":7,\"method\":\"query\",\"params\":5}\n{\"id\":\"s\",\"me");
    input.send("thod\":\"x\",\"params\":{\"a\":[]}}\nnot json\n{\"method\":3,\"id\":1}\n");
    input.closeWrite();
    ASSERT_TRUE(spinUntil([&] { return events.contains("closed"); }));
    EXPECT_EQ(events,
        QStringList({"notify hotkey {\"key\":1}", "notify hotkey {}", "request {\"id\":7} query {}",
            "request {\"id\":\"s\"} x {\"a\":[]}", "closed"}));
}

// An undefined id is left out while a null id is written as null, and send() replaces a "jsonrpc"
// member already there, here "1.0". Members come out sorted because QJsonObject keeps its keys in
// order, and a line feed inside a string is escaped, so each message stays one line.
TEST_F(ProtocolTest, WritesCompactStampedLines)
{
    protocol->respond(7, QJsonObject{{"b", 1}, {"a", true}});
    protocol->respond(QJsonValue(QJsonValue::Undefined), QJsonObject{});
    protocol->respond(QJsonValue(), 1);
    protocol->respondError("x", -32601, "Unknown method: query");
    protocol->notify("quillet/hotkeys", {{"keys", QJsonArray{"a\nb"}}});
    QJsonObject withVersion{{"jsonrpc", "1.0"}, {"method", "m"}};
    protocol->send(withVersion);
    EXPECT_EQ(written(output),
        QList<QByteArray>({
            R"({"id":7,"jsonrpc":"2.0","result":{"a":true,"b":1}})",
            R"({"jsonrpc":"2.0","result":{}})",
            R"({"id":null,"jsonrpc":"2.0","result":1})",
            R"({"error":{"code":-32601,"message":"Unknown method: query"},"id":"x","jsonrpc":"2.0"})",
            R"({"jsonrpc":"2.0","method":"quillet/hotkeys","params":{"keys":["a\nb"]}})",
            R"({"jsonrpc":"2.0","method":"m"})",
        }));
}

TEST_F(ProtocolTest, CompletesEachToolCallOnceWithItsResultOrError)
{
    QStringList results;
    auto collect = [&](const QJsonValue& result, const QString& error) {
        results << QString::fromUtf8(QJsonDocument(QJsonObject{{"r", result}}).toJson(QJsonDocument::Compact)) + " "
                + error;
    };
    // These take the ids c1 to c6, and the call after them takes c7 without a callback.
    for (int i = 0; i < 6; ++i)
        protocol->tool("open_item", {{"path", "/p"}}, collect);
    protocol->tool("show_in_folder", {});
    const auto lines = written(output);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0],
        R"({"id":"c1","jsonrpc":"2.0","method":"quillet/tool","params":{"arguments":{"path":"/p"},"name":"open_item"}})");
    EXPECT_TRUE(lines[6].contains("\"id\":\"c7\""));

    // Only the first answer to c1 counts. The second one, and the answer to the number 1 below,
    // which no call used, add nothing to the results.
    input.send(R"({"id":"c1","result":{"ok":true}})"
               "\n"
               R"({"id":"c1","result":{"ok":false}})"
               "\n");
    input.send(R"({"id":1,"result":{}})"
               "\n"
               R"({"id":"c2","error":{"code":-32601}})"
               "\n");
    // The error text is the message if there is one, or the error itself if it is a string.
    // Otherwise it is made from the code, as with c2's "error -32601", where a missing code counts
    // as 0.
    input.send(R"({"id":"c3","error":{"code":5,"message":"Unknown tool"}})"
               "\n"
               R"({"id":"c4","error":"x"})"
               "\n");
    // A null error beside a result is a success, so c5 yields 2, while an empty error object still
    // fails the call.
    input.send(R"({"id":"c5","error":null,"result":2})"
               "\n"
               R"({"id":"c6","error":{}})"
               "\n");
    input.send(R"({"id":"c7","error":{"code":1}})"
               "\n");
    input.closeWrite();
    ASSERT_TRUE(spinUntil([&] { return events.contains("closed"); }));
    EXPECT_EQ(results,
        QStringList({R"({"r":{"ok":true}} )", R"({"r":null} error -32601)", R"({"r":null} Unknown tool)",
            R"({"r":null} x)", R"({"r":2} )", R"({"r":null} error 0)"}));
}

TEST_F(ProtocolTest, OpensThroughTheHost)
{
    std::vector<int> opened;
    // Without a protocol, open() reports failure before it returns and showInFolder() does
    // nothing.
    qx::shell::setProtocol(nullptr);
    qx::shell::open("/a", [&](bool done) { opened.push_back(done); });
    EXPECT_EQ(opened, std::vector<int>({0}));
    qx::shell::showInFolder("/a");
    EXPECT_TRUE(written(output).isEmpty());

    qx::shell::setProtocol(protocol);
    qx::shell::open("/a", [&](bool done) { opened.push_back(done); });
    qx::shell::open("/b", [&](bool done) { opened.push_back(done); });
    qx::shell::open("/c", [&](bool done) { opened.push_back(done); });
    qx::shell::showInFolder("/d");
    const auto lines = written(output);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[3].contains(R"("params":{"arguments":{"path":"/d"},"name":"show_in_folder"})"));
    // An explicit "opened":false is a failure, a result without that member counts as opened, and
    // an error is a failure. After the 0 from the call without a protocol this gives 0, 0, 1, 0.
    input.send(R"({"id":"c1","result":{"opened":false}})"
               "\n"
               R"({"id":"c2","result":{}})"
               "\n");
    input.send(R"({"id":"c3","error":{"code":1,"message":"no"}})"
               "\n");
    ASSERT_TRUE(spinUntil([&] { return opened.size() == 4; }));
    EXPECT_EQ(opened, std::vector<int>({0, 0, 1, 0}));
    delete protocol;
    // Keeps TearDown from deleting it twice. The shell functions aren't told that the protocol is
    // gone, yet the next open() must still call back at once, as the fifth entry shows.
    protocol = nullptr;
    qx::shell::open("/a", [&](bool done) { opened.push_back(done); });
    EXPECT_EQ(opened.size(), 5u);
}

TEST_F(ProtocolTest, AnswersEveryRequestIdAsItWasWritten)
{
    QList<QJsonValue> ids;
    QObject::connect(
        protocol, &Protocol::requested, [&](const QJsonValue& id, const QString&, const QJsonObject&) { ids << id; });
    for (const char* id : exactIds)
        input.send(QByteArray("{\"id\":") + id + ",\"method\":\"m\"}\n");
    // A repeated member counts as the parser reads it; an escaped name is still "id".
    input.send("{\"id\":1,\"method\":\"m\",\"id\":12345678901234567891}\n");
    // The id inside params must not be mistaken for the request's own.
    input.send("{\"\\u0069d\":12345678901234567892,\"params\":{\"id\":3},\"method\":\"m\"}\n");
    ASSERT_TRUE(spinUntil([&] { return ids.size() == int(std::size(exactIds)) + 2; }));
    for (const QJsonValue& id : ids)
        protocol->respond(id, 0);
    const auto lines = written(output);
    ASSERT_EQ(lines.size(), ids.size());
    for (std::size_t i = 0; i < std::size(exactIds); ++i)
        EXPECT_TRUE(lines[qsizetype(i)].startsWith(QByteArray("{\"id\":") + exactIds[i] + ","))
            << lines[qsizetype(i)].constData();
    EXPECT_EQ(lines[qsizetype(std::size(exactIds))], R"({"id":12345678901234567891,"jsonrpc":"2.0","result":0})");
    EXPECT_EQ(lines.last(), R"({"id":12345678901234567892,"jsonrpc":"2.0","result":0})");
    // An ordinary id stays an ordinary value for its handler.
    EXPECT_EQ(ids[6], QJsonValue(7));
    EXPECT_EQ(ids[7], QJsonValue("s"));
}

// The parsed double has already lost the last digits, so exactId takes them from the raw line and
// returns an object carrying them, which serialize writes as a bare number. The text in the forged
// object isn't a number; written raw, it would add a member "x" to the message.
TEST(RequestId, AStandInIsWrittenOnlyAsANumber)
{
    const QJsonValue big
        = qx::jsonrpc::exactId(QJsonObject{{"id", 1.2345678901234567e19}}, R"({"id":12345678901234567890})");
    EXPECT_TRUE(big.isObject());
    EXPECT_EQ(qx::jsonrpc::serialize({{"id", big}}), R"({"id":12345678901234567890})");
    // An object id a peer wrote, even one shaped like a stand-in, goes back as the object it is.
    const QJsonObject forged{{QStringLiteral("\u0001raw id"), QStringLiteral("1,\"x\":2")}};
    EXPECT_EQ(qx::jsonrpc::serialize({{"id", forged}, {"r", 1}}),
        QJsonDocument(QJsonObject{{"id", forged}, {"r", 1}}).toJson(QJsonDocument::Compact));
    // Only the id at the top level counts: the one nested in the array and the quoted one inside
    // the string are passed over, and the number's spelling is kept.
    EXPECT_EQ(qx::jsonrpc::idText(R"( { "a" : [1,{"id":2}], "b":"}\"id\"", "id" : -4.5e+7 } )"), QByteArray("-4.5e+7"));
    EXPECT_EQ(qx::jsonrpc::idText(R"({"method":"m"})"), std::nullopt);
}

TEST(FirstMessage, KeepsTheIdAsItWasWritten)
{
    Pipe pipe;
    // The write end stays open, so reading the first message must finish at the LF and not wait
    // for the end of input.
    pipe.send("{\"id\":12345678901234567890,\"method\":\"initialize\"}\n");
    QByteArray leftover;
    const auto first = qx::captureplugin::readFirstMessage(&leftover, pipe.read);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(qx::jsonrpc::serialize({{"id", first.object.value("id")}}), R"({"id":12345678901234567890})");
}

TEST_F(ProtocolTest, ItsReaderEndsWithIt)
{
    const int before = threadCount();
    Pipe other;
    // Its input is open and silent, so the new reader is still waiting when the protocol is
    // deleted and has to be woken to end.
    auto* second = new Protocol({}, nullptr, other.read, output.write);
    EXPECT_EQ(threadCount(), before + 1);
    delete second;
    EXPECT_EQ(threadCountOnce(before), before);
    // Nothing reads the descriptor any more: what is written there stays for its next reader.
    other.send("{\"method\":\"after\"}\n");
    char bytes[64];
    // The line is 18 characters and its LF. Had a reader still been there, it could have taken
    // them and left this read blocking.
    EXPECT_EQ(::read(other.read, bytes, sizeof bytes), 19);
}

namespace {

using qx::testhost::StandInHost;
using namespace std::chrono_literals;

// The two Qt plug-ins, started as the host starts them.
struct PluginCase {
    const char* name;
    const char* program; // in the build's bin folder
};

const PluginCase plugins[] = {{"capture", "QuilletCapture"}, {"switches", "QuilletSwitches"}};

// Runs the built plug-in programs as processes of their own, with a home and data folder made for
// each test.
class RealPlugins : public ::testing::Test {
protected:
    // The capture plug-in needs an X server: one of the test's own.
    void SetUp() override { server.SetUp(); }
    void TearDown() override { server.TearDown(); }

    // Started through a shell that closes the plug-in's standard descriptors `closing` first.
    std::unique_ptr<StandInHost> start(const PluginCase& plugin, const std::string& closing = "")
    {
        qx::testhost::PluginProcess::Options options = StandInHost::launcher("", hostFolder.path());
        options.program = "/bin/sh";
        // The shell takes the first argument after the script as $0, here the program's path. exec
        // replaces the shell, so the process and the exit status waited for are the plug-in's own.
        options.arguments = {"-c", "exec \"$0\" " + closing, qx::testhost::binPath(plugin.program)};
        options.environment["HOME"] = home.path();
        options.environment["QX_PLATFORM_ROOT"] = home.path();
        // Names a socket that nobody creates, which keeps the plug-in away from the sound server
        // of whoever runs the test.
        options.environment["PULSE_SERVER"] = "unix:" + (home / "no-sound-server");
        options.unset = {"XDG_DATA_HOME", "QX_DATA_DIR"};
        options.workingDirectory = home.path();
        return std::make_unique<StandInHost>(std::move(options));
    }
    // The id is pasted in as text so its digits reach the plug-in unrounded. The data folder's
    // path is pasted unescaped and must hold no quotes or backslashes.
    std::string initialize(const std::string& id) const
    {
        return "{\"id\":" + id + R"(,"jsonrpc":"2.0","method":"initialize","params":{"dataDir":")" + data.path()
            + R"("}})";
    }

    screen_test::PrivateServer server;
    qx::testhost::HostFolder hostFolder;
    qx::testhost::TempFolder home, data;
};

} // namespace

TEST_F(RealPlugins, AnswerHugeAndFractionalIdsAsWritten)
{
    for (const PluginCase& plugin : plugins) {
        auto host = start(plugin);
        ASSERT_TRUE(host->process().sendLine(initialize("12345678901234567890")));
        const std::string hello = host->process().nextLine(30s).value_or("");
        // rfind from position 0 matches only at the start. The error answers below are searched
        // anywhere instead, because "error" sorts before "id".
        EXPECT_EQ(hello.rfind("{\"id\":12345678901234567890,", 0), 0u) << plugin.name << ": " << hello;
        for (const char* id : {"-12345678901234567891", "2.50", "7"}) {
            ASSERT_TRUE(
                host->process().sendLine(std::string("{\"id\":") + id + R"(,"jsonrpc":"2.0","method":"none"})"));
            const std::string answer = host->process().nextLine().value_or("");
            EXPECT_NE(answer.find("\"error\":{"), std::string::npos) << plugin.name << ": " << answer;
            EXPECT_NE(answer.find(std::string("\"id\":") + id + ","), std::string::npos)
                << plugin.name << ": " << answer;
        }
        // No shutdown request is sent here: the end of input alone must make the plug-in exit with
        // 0.
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(30s), 0) << plugin.name;
    }
}

TEST_F(RealPlugins, EndWithTheirInputWhenStartedWithoutOutputOrErrors)
{
    for (const PluginCase& plugin : plugins) {
        // With 1 and 2 closed, the next descriptors the process opens get those numbers unless it
        // prevents that. No answer can be read back, so the exit status is all there is to judge
        // by.
        auto host = start(plugin, ">&- 2>&-");
        ASSERT_TRUE(host->process().sendLine(initialize("1")));
        ASSERT_TRUE(host->process().sendLine(R"({"id":2,"jsonrpc":"2.0","method":"shutdown"})"));
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(30s), 0) << plugin.name;
    }
}
