#include "capture/shell/line_reader.h"
#include "capture/shell/protocol.h"
#include "capture/shell/shell_open.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

using qx::captureplugin::LineReader;
using qx::captureplugin::Protocol;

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

struct Pipe {
    int read = -1, write = -1;
    Pipe()
    {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() { closeBoth(); }
    void send(const QByteArray& bytes) const
    {
        ASSERT_EQ(::write(write, bytes.constData(), bytes.size()), bytes.size());
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(write);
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

bool spinUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Everything the protocol wrote so far, one string a line (without LF).
QList<QByteArray> written(const Pipe& output)
{
    QByteArray bytes;
    char block[4096];
    ::fcntl(output.read, F_SETFL, O_NONBLOCK);
    for (ssize_t got; (got = ::read(output.read, block, sizeof block)) > 0;)
        bytes.append(block, got);
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith('\n'));
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    return lines;
}

class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        protocol = new Protocol({}, nullptr, input.read, output.write);
        QObject::connect(protocol, &Protocol::requested,
            [this](const QJsonValue& id, const QString& method, const QJsonObject& params) {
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
        delete protocol;
        input.closeWrite();
    }

    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    Pipe input, output;
    Protocol* protocol = nullptr;
    QStringList events;
};

} // namespace

TEST(LineReader, SplitsTrimsAndDropsWhatCannotEnd)
{
    Pipe pipe;
    pipe.send(" one \r\n\n\t two");
    LineReader reader(pipe.read, "zero\n");
    EXPECT_EQ(reader.next(), QByteArray("zero"));
    EXPECT_EQ(reader.next(), QByteArray("one"));
    EXPECT_EQ(reader.next(), QByteArray(""));
    pipe.send("\x0b\x0c\n");
    EXPECT_EQ(reader.next(), QByteArray("two"));
    pipe.send("tail without end");
    pipe.closeWrite();
    EXPECT_EQ(reader.next(), std::nullopt);
}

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
        pipe.closeWrite();
        QByteArray leftover;
        const auto first = qx::captureplugin::readFirstMessage(&leftover, pipe.read);
        EXPECT_EQ(first.ok, c.ok) << c.bytes.constData();
        EXPECT_EQ(leftover, c.leftover) << c.bytes.constData();
    }
}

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
    for (int i = 0; i < 6; ++i)
        protocol->tool("open_item", {{"path", "/p"}}, collect);
    protocol->tool("show_in_folder", {});
    const auto lines = written(output);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0],
        R"({"id":"c1","jsonrpc":"2.0","method":"quillet/tool","params":{"arguments":{"path":"/p"},"name":"open_item"}})");
    EXPECT_TRUE(lines[6].contains("\"id\":\"c7\""));

    input.send(R"({"id":"c1","result":{"ok":true}})"
               "\n"
               R"({"id":"c1","result":{"ok":false}})"
               "\n");
    input.send(R"({"id":1,"result":{}})"
               "\n"
               R"({"id":"c2","error":{"code":-32601}})"
               "\n");
    input.send(R"({"id":"c3","error":{"code":5,"message":"Unknown tool"}})"
               "\n"
               R"({"id":"c4","error":"x"})"
               "\n");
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
    input.send(R"({"id":"c1","result":{"opened":false}})"
               "\n"
               R"({"id":"c2","result":{}})"
               "\n");
    input.send(R"({"id":"c3","error":{"code":1,"message":"no"}})"
               "\n");
    ASSERT_TRUE(spinUntil([&] { return opened.size() == 4; }));
    EXPECT_EQ(opened, std::vector<int>({0, 0, 1, 0}));
    delete protocol;
    protocol = nullptr;
    qx::shell::open("/a", [&](bool done) { opened.push_back(done); });
    EXPECT_EQ(opened.size(), 5u);
}
