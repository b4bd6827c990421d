/*
 * Drives Service, Protocol and ComWorker from outside, and checks parseIntent and stateJson
 * directly. The fixture ties a Protocol to two pipes: a test writes JSON lines into one, Protocol
 * hands each request to Service, Service calls scripted FakeBackends, and the answers come back
 * through the other pipe. start() has to run before a test sends anything, because requests
 * without a service are dropped. lines() both collects the output and pumps the Qt event loop, so
 * nothing queued for the test's thread moves until it is called.
 */
#include "switches/com_worker.h"
#include "switches/protocol.h"
#include "switches/service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

using namespace qx;
using namespace qx::switchplugin;

namespace {

// A back end that answers from a script and records its calls.
struct FakeBackend : SwitchBackend {
    explicit FakeBackend(QStringList served, std::int8_t on = 1)
        : served(std::move(served))
        , on(on)
    {
    }
    QStringList ids() const override { return served; }
    // onChange stays empty until this has run, and calling an empty std::function throws, so a
    // test may report changes only after start().
    void watch(std::function<void(const QString&)> callback) override { onChange = std::move(callback); }
    SwitchState read(const QString& id) override
    {
        // Recorded before the throw, so a failed read still shows up in calls.
        calls << "read " + id;
        if (throwOnRead)
            throw std::runtime_error("device gone");
        SwitchState state;
        state.availability = SwitchAvailability::Available;
        state.on = on;
        return state;
    }
    SwitchWriteResult write(const QString& id, const SwitchIntent& intent) override
    {
        // The kind is noted as its number: a set-level intent of 40 for volume gives "write volume
        // 3 40".
        calls << QStringLiteral("write %1 %2 %3").arg(id).arg(int(intent.kind)).arg(intent.value);
        SwitchWriteResult result;
        result.ok = result.wrote = true;
        return result;
    }
    void refresh(const QString& id) override { calls << "refresh " + id; }
    void configure(const QJsonObject& settings) override
    {
        // Compact output has no spaces or line breaks, so the tests can compare the whole entry,
        // as in configure {"a":1}.
        calls << "configure " + QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
    }
    void stop() override { calls << "stop"; }

    QStringList served;
    // Returned by each successful read; giving two fakes different values shows which of them
    // answered.
    std::int8_t on;
    bool throwOnRead = false;
    QStringList calls;
    std::function<void(const QString&)> onChange;
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int in[2], out[2];
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        // The pipes are named from the Protocol's side: it reads inputRead and writes outputWrite,
        // while the test keeps the other two ends.
        inputRead = in[0];
        inputWrite = in[1];
        outputRead = out[0];
        outputWrite = out[1];
        ::fcntl(outputRead, F_SETFL, O_NONBLOCK);
        protocol = std::make_unique<Protocol>(
            inputRead, outputWrite, QByteArray(),
            [this](const QJsonValue& id, const QString& method, const QJsonObject& params) {
                // Looked up at call time, because the Protocol has to exist before the Service
                // that takes a reference to it. Requests arriving before start() or during
                // teardown find null and are ignored.
                if (service)
                    service->request(id, method, params);
            },
            [this] { closed = true; });
    }
    void TearDown() override
    {
        // The service goes first since it was built on a reference to the protocol, and the
        // descriptors are closed only after their user is gone.
        service.reset();
        protocol.reset();
        for (int fd : {inputRead, inputWrite, outputRead, outputWrite})
            ::close(fd);
    }

    // The tests allocate the fakes and never delete them; they pass into the list and on to the
    // Service. The order given is the order of precedence, with a later fake winning an id that
    // two of them name.
    void start(std::vector<FakeBackend*> fakes)
    {
        BackendList list;
        for (FakeBackend* fake : fakes)
            list.emplace_back(fake);
        service = std::make_unique<Service>(std::move(list), *protocol);
    }
    // The caller supplies the closing newline. ASSERT_EQ returns only from this function, so after
    // a failed write the test itself carries on.
    void send(const QByteArray& line) { ASSERT_EQ(::write(inputWrite, line.constData(), line.size()), line.size()); }
    // Output lines until `count` arrived or two seconds passed.
    QList<QByteArray> lines(int count)
    {
        QDeadlineTimer deadline(2000);
        while (!deadline.hasExpired()) {
            // No exec() runs in these tests, so events queued for this thread are handled only by
            // explicit calls like this one.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            char block[4096];
            // outputRead is non-blocking: once the pipe is empty read() returns -1 and control
            // goes back to the deadline check instead of hanging.
            for (ssize_t got; (got = ::read(outputRead, block, sizeof block)) > 0;)
                pendingOutput.append(block, got);
            if (pendingOutput.count('\n') >= count)
                break;
        }
        // The piece after the last newline is unfinished or empty and is kept for the next call.
        // "a\nb\nc" returns a and b and keeps c. More lines than asked for may come back, and
        // fewer after a timeout, so callers check the size.
        QList<QByteArray> result = pendingOutput.split('\n');
        pendingOutput = result.takeLast();
        return result;
    }

    // QCoreApplication keeps references to argc and argv, so these are members declared ahead of
    // it and outlive it.
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    int inputRead = -1, inputWrite = -1, outputRead = -1, outputWrite = -1;
    QByteArray pendingOutput;
    bool closed = false;
    std::unique_ptr<Protocol> protocol;
    std::unique_ptr<Service> service;
};

} // namespace

// The limits are inclusive: 100000 and -100000 pass, 100001 does not. A value is required even
// where it is 0, and kinds are matched with their case.
TEST(SwitchIntents, NeedAKnownKindAndAnIntegerValueInRange)
{
    struct Case {
        const char* json;
        int kind; // -1: no intent
        int value;
    } cases[] = {
        {R"({"kind":"on","value":0})", 1, 0},
        {R"({"kind":"awake-for","value":100000})", 5, 100000},
        {R"({"kind":"level-only","value":-100000})", 8, -100000},
        {R"({"kind":"toggle","value":0})", 0, 0},
        {R"({"kind":"on"})", -1, 0},
        {R"({"kind":"on","value":100001})", -1, 0},
        {R"({"kind":"on","value":2.5})", -1, 0},
        {R"({"kind":"on","value":"1"})", -1, 0},
        {R"({"kind":"ON","value":1})", -1, 0},
        {R"({"value":1})", -1, 0},
    };
    for (const auto& c : cases) {
        const auto intent = parseIntent(QJsonDocument::fromJson(c.json).object());
        // Compared with >= 0 because toggle is kind 0 and still a valid intent.
        ASSERT_EQ(intent.has_value(), c.kind >= 0) << c.json;
        if (intent) {
            EXPECT_EQ(int(intent->kind), c.kind) << c.json;
            EXPECT_EQ(intent->value, c.value) << c.json;
        }
    }
    EXPECT_FALSE(parseIntent(QJsonValue(5)));
}

TEST(SwitchStates, CarryUntilOnlyWhenItIsValid)
{
    SwitchState state;
    // QJsonObject keeps its keys sorted, which makes the exact text comparable. The default
    // QDateTime is invalid, so there is no "until" key.
    EXPECT_EQ(QJsonDocument(stateJson(state)).toJson(QJsonDocument::Compact),
        R"({"availability":0,"carriesInternet":false,"error":"","level":-1,"mixedToggleOn":false,"note":"","on":-1,"openInstead":""})");
    state.until = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    // Milliseconds since the epoch do not fit 32 bits, but a double holds them exactly.
    EXPECT_EQ(stateJson(state).value("until").toDouble(), 1700000000000.0);
}

TEST(ComWorker, RunsJobsInOrderAndSurvivesOnesThatThrow)
{
    std::vector<int> order;
    std::atomic<bool> finalRan{false};
    {
        ComWorker worker([&] { finalRan = true; });
        worker.post([&] { order.push_back(1); });
        worker.post([] { throw std::runtime_error("boom"); });
        worker.post([&] { order.push_back(3); });
        std::atomic<bool> done{false};
        worker.post([&] { done = true; });
        // Leaving the scope at once could drop jobs still queued, so the test waits for the last
        // one. Its arrival also shows that the throwing job did not end the worker.
        while (!done)
            std::this_thread::yield();
    }
    EXPECT_EQ(order, std::vector<int>({1, 3}));
    EXPECT_TRUE(finalRan);

    // A worker that was never given a job does not run its final function either, so the flag
    // keeps its initial true.
    bool neverRan = true;
    {
        ComWorker idle([&] { neverRan = false; });
    }
    EXPECT_TRUE(neverRan);
}

TEST(ComWorker, StoppingFinishesTheJobUnderWayAndDropsTheQueue)
{
    std::vector<std::string> ran;
    std::atomic<bool> started{false};
    {
        ComWorker worker([&] { ran.push_back("final"); });
        worker.post([&] {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ran.push_back("long");
        });
        worker.post([&] { ran.push_back("queued"); });
        // Makes sure the first job is under way before the worker is destroyed; otherwise it could
        // be dropped from the queue like the second. The job's sleep keeps it busy while the
        // destructor starts.
        while (!started)
            std::this_thread::yield();
    }
    EXPECT_EQ(ran, std::vector<std::string>({"long", "final"}));
}

TEST_F(ServiceTest, RoutesIdsToTheLastBackEndThatNamesThem)
{
    // Both fakes name volume, and the on value tells them apart: 1 for volume means the second
    // answered, 0 for wlan the first.
    auto* first = new FakeBackend({"wlan", "volume"}, 0);
    auto* second = new FakeBackend({"volume", "not-a-switch"}, 1);
    start({first, second});
    send(R"({"jsonrpc":"2.0","id":1,"method":"systemSwitches/read","params":{"id":"volume"}})"
         "\n");
    send(R"({"jsonrpc":"2.0","id":2,"method":"systemSwitches/read","params":{"id":"wlan"}})"
         "\n");
    // Refused although a back end names it: being listed is not enough to make an id a switch.
    // Wrong case and a number as id get the same error.
    send(R"({"jsonrpc":"2.0","id":3,"method":"systemSwitches/read","params":{"id":"not-a-switch"}})"
         "\n");
    send(R"({"jsonrpc":"2.0","id":4,"method":"systemSwitches/read","params":{"id":"Volume"}})"
         "\n");
    send(R"({"jsonrpc":"2.0","id":5,"method":"systemSwitches/read","params":{"id":7}})"
         "\n");
    const auto out = lines(5);
    ASSERT_EQ(out.size(), 5);
    // Finds an answer by its id, so the test does not depend on the order of the answers. A
    // missing one gives an empty array, which fails the contains checks.
    auto answerTo = [&](int id) {
        for (const QByteArray& line : out)
            if (QJsonDocument::fromJson(line).object().value("id").toInt() == id)
                return line;
        return QByteArray();
    };
    const QByteArray unknown = R"("error":{"code":-32602,"message":"Unknown switch or provider stopped"})";
    EXPECT_TRUE(answerTo(3).contains(unknown));
    EXPECT_TRUE(answerTo(4).contains(unknown));
    EXPECT_TRUE(answerTo(5).contains(unknown));
    EXPECT_TRUE(answerTo(1).contains("\"on\":1"));
    EXPECT_TRUE(answerTo(2).contains("\"on\":0"));
}

TEST_F(ServiceTest, AnswersAJobThatThrowsWithAnInternalError)
{
    auto* backend = new FakeBackend({"volume"});
    backend->throwOnRead = true;
    start({backend});
    send(R"({"jsonrpc":"2.0","id":1,"method":"systemSwitches/read","params":{"id":"volume"}})"
         "\n");
    send(
        R"({"jsonrpc":"2.0","id":2,"method":"systemSwitches/write","params":{"id":"volume","intent":{"kind":"set-level","value":40}}})"
        "\n");
    const auto out = lines(2);
    ASSERT_EQ(out.size(), 2);
    // The exception's own text, "device gone", does not reach the caller.
    EXPECT_EQ(out[0], R"({"error":{"code":-32603,"message":"The switch back end failed"},"id":1,"jsonrpc":"2.0"})");
    // The write after the failed read is still answered, so one throwing job does not block later
    // ones.
    EXPECT_TRUE(out[1].startsWith(R"({"id":2,"jsonrpc":"2.0","result":{"after":)"));
    EXPECT_EQ(backend->calls.filter("write").first(), "write volume 3 40");
}

TEST_F(ServiceTest, AnswersEachMethodAsItsTableSays)
{
    auto* theme = new FakeBackend({"theme"});
    auto* files = new FakeBackend({"hidden-files"});
    start({theme, files});
    send(
        R"({"jsonrpc":"2.0","id":1,"method":"query","params":{}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"query","params":{}})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"bogus"})"
        "\n"
        R"({"jsonrpc":"1.0","id":3,"method":"query"})"
        "\n"
        R"({"jsonrpc":"2.0","id":4,"method":5})"
        "\n"
        R"({"jsonrpc":"2.0","id":"c1","result":{}})"
        "\n"
        R"({"jsonrpc":"2.0","id":5,"method":"systemSwitches/write","params":{"id":"theme","intent":{"kind":"toggle","value":0}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":6,"method":"systemSwitches/write","params":{"id":"theme","intent":{"kind":"on","value":0}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":7,"method":"systemSwitches/write","params":{"id":"hidden-files","intent":{"kind":"off","value":0}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":8,"method":"settingsChanged","params":{"settings":{"a":1}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":10,"method":"systemSwitches/read","params":{"id":"theme"}})"
        "\n");
    // Eleven messages give six answers. The query without an id, the wrong protocol version, the
    // numeric method, the stray result and settingsChanged stay silent.
    const auto out = lines(6);
    ASSERT_EQ(out.size(), 6);
    EXPECT_EQ(out[0], R"({"id":1,"jsonrpc":"2.0","result":{"items":[]}})");
    EXPECT_EQ(out[1], R"({"error":{"code":-32601,"message":"Unknown method"},"id":2,"jsonrpc":"2.0"})");
    EXPECT_EQ(out[2],
        R"({"error":{"code":-32602,"message":"An explicit switch intent is required"},"id":5,"jsonrpc":"2.0"})");
    EXPECT_TRUE(out[3].startsWith(R"({"id":6,)"));
    EXPECT_TRUE(out[4].startsWith(R"({"id":7,)"));
    EXPECT_TRUE(out[5].startsWith(R"({"id":10,)"));
    // The refused toggle never reached the back end, and this write brought no refresh. The read
    // is sent last, so its answer means that the earlier jobs are recorded too.
    EXPECT_EQ(theme->calls, QStringList({"write theme 1 0", R"(configure {"a":1})", "read theme"}));
    // refresh runs on the main thread, configure on the worker: their order is open.
    EXPECT_EQ(files->calls.value(0), "write hidden-files 2 0");
    EXPECT_TRUE(files->calls.contains("refresh hidden-files"));
    EXPECT_TRUE(files->calls.contains(R"(configure {"a":1})"));

    send(R"({"jsonrpc":"2.0","id":9,"method":"shutdown"})"
         "\n");
    // Coming first in this batch, it also shows that no late answer followed for the silent
    // messages.
    EXPECT_EQ(lines(1).value(0), R"({"id":9,"jsonrpc":"2.0","result":{}})");
}

TEST_F(ServiceTest, CoalescesChangeReportsIntoOneNotification)
{
    auto* radios = new FakeBackend({"wlan", "bluetooth"});
    start({radios});
    // Reports come from a foreign thread, joined before events are pumped. The repeated wlan is
    // folded into one entry and the unknown id is left out.
    std::thread([&] {
        radios->onChange("wlan");
        radios->onChange("wlan");
        radios->onChange("bluetooth");
        radios->onChange("nonsense");
    }).join();
    const auto out = lines(1);
    ASSERT_EQ(out.size(), 1);
    const QJsonObject notification = QJsonDocument::fromJson(out[0]).object();
    EXPECT_EQ(notification.value("method").toString(), "systemSwitches/changed");
    QStringList ids;
    for (const auto id : notification.value("params").toObject().value("ids").toArray())
        ids << id.toString();
    // The order of ids inside a notification is not fixed, so they are sorted before comparing.
    ids.sort();
    EXPECT_EQ(ids, QStringList({"bluetooth", "wlan"}));

    // After stop() even an id that was served gets the unknown-switch error. The test gives up its
    // pointer to the fake here, as the service took it over.
    service->stop();
    radios = nullptr;
    send(R"({"jsonrpc":"2.0","id":1,"method":"systemSwitches/read","params":{"id":"wlan"}})"
         "\n");
    EXPECT_EQ(lines(1).value(0),
        R"({"error":{"code":-32602,"message":"Unknown switch or provider stopped"},"id":1,"jsonrpc":"2.0"})");
}

TEST_F(ServiceTest, EndOfInputClosesTheLinkOnce)
{
    // Closing the only write end makes reads on inputRead report end of file.
    start({new FakeBackend({"volume"})});
    ::close(inputWrite);
    // TearDown closes all four descriptors; close(-1) merely fails, while the old number could by
    // then belong to another file.
    inputWrite = -1;
    QDeadlineTimer deadline(2000);
    while (!closed && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(closed);
}
