// The capture-surface pipe's frames: splitting the stream, the host's frames
// that must match exactly, the plug-in's frames and the key table.

#include "capture/screen/capture_surface_bridge.h"
#include "capture/screen/capture_surface_frames.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

using namespace qx::capsurface;

namespace {

// Written byte by byte, low byte first, so the expected bytes don't depend on the machine's byte
// order. header(102, 0, 14) gives the eight bytes 66 00 00 00 0e 00 00 00.
QByteArray header(std::uint16_t type, std::uint16_t reserved, std::uint32_t length)
{
    QByteArray h;
    for (int i = 0; i < 2; ++i)
        h.append(char((type >> (8 * i)) & 0xff));
    for (int i = 0; i < 2; ++i)
        h.append(char((reserved >> (8 * i)) & 0xff));
    for (int i = 0; i < 4; ++i)
        h.append(char((length >> (8 * i)) & 0xff));
    return h;
}

// Keeps just the length field of a header, so u32(0x100) is 00 01 00 00.
QByteArray u32(std::uint32_t v)
{
    return header(0, 0, v).mid(4);
}

// The announced count n and the handles really appended are separate, so a case can make them
// disagree. Each handle takes eight bytes, low half first: a matching reply is 12 + 8 * n bytes.
QByteArray initReply(std::uint32_t ok, std::uint32_t error, std::uint32_t n, int handles)
{
    QByteArray p = u32(ok) + u32(error) + u32(n);
    for (int i = 0; i < handles; ++i)
        p += u32(0x100 + i) + u32(0);
    return p;
}

TEST(CaptureSurfaceFramesTest, StreamSplitsIntoFramesAndRefusesBadHeaders)
{
    // Two frames back to back: each call must cut exactly one off the front, so that the next call
    // starts at a header.
    QByteArray stream = frame(MessageType::Closed, u32(1)) + frame(MessageType::Close);
    Frame f;
    ASSERT_EQ(takeFrame(stream, f), Take::Frame);
    EXPECT_EQ(f.type, 105);
    EXPECT_EQ(f.payload, u32(1));
    ASSERT_EQ(takeFrame(stream, f), Take::Frame);
    EXPECT_EQ(f.type, 4);
    EXPECT_TRUE(f.payload.isEmpty());
    EXPECT_TRUE(stream.isEmpty());

    struct Case {
        QByteArray bytes;
        Take expected;
    };
    // A missing last byte of header or payload means waiting. A nonzero reserved field or a length
    // above maxPayload is refused from the header alone, before any payload arrives; exactly
    // maxPayload still passes.
    const Case cases[] = {
        {header(102, 0, 14).left(7), Take::NeedMore},
        {header(102, 0, 14) + QByteArray(13, 0), Take::NeedMore},
        {header(102, 1, 0), Take::Bad},
        {header(999, 0, maxPayload + 1), Take::Bad},
        {header(999, 0, maxPayload) + QByteArray(int(maxPayload), 'x'), Take::Frame},
    };
    for (const Case& c : cases) {
        QByteArray buffer = c.bytes;
        EXPECT_EQ(takeFrame(buffer, f), c.expected) << c.bytes.size();
    }
}

TEST(CaptureSurfaceFramesTest, InitReplyMustMatchExactly)
{
    struct Case {
        QByteArray payload;
        std::size_t targets;
        bool valid;
        std::uint32_t error;
    };
    // The count must equal the number of targets and the size must fit it to the byte; 17 targets
    // are refused even when both agree. A refused reply keeps a nonzero error it carries, even at
    // a wrong size (9), and otherwise reports 31, as for 11 bytes, too few for the three leading
    // words.
    const Case cases[] = {
        {initReply(1, 0, 2, 2), 2, true, 0},
        {initReply(1, 0, 17, 17), 17, false, 31},
        {initReply(0, 0, 2, 2), 2, false, 31},
        {initReply(0, 7, 2, 2), 2, false, 7},
        {initReply(1, 9, 2, 2) + "x", 2, false, 9},
        {initReply(1, 9, 2, 2).chopped(1), 2, false, 9},
        {initReply(1, 0, 1, 1), 2, false, 31},
        {QByteArray(11, 0), 1, false, 31},
    };
    for (const Case& c : cases) {
        const InitReply r = parseInitReply(c.payload, c.targets);
        EXPECT_EQ(r.valid, c.valid) << c.payload.size();
        EXPECT_EQ(r.error, c.error) << c.payload.size();
    }
    const InitReply good = parseInitReply(initReply(1, 0, 2, 2), 2);
    EXPECT_EQ(good.surfaces, (std::vector<std::uint64_t>{0x100, 0x101}));
}

TEST(CaptureSurfaceFramesTest, InputFramesOfTheWrongSizeOrRangeAreDropped)
{
    // Fourteen bytes, all fields low byte first: 0xfffffff6 must come back as the signed -10, and
    // 78 00 as a delta of 120.
    const QByteArray mouse = QByteArray("\x01\x03\xff\xff", 4) + u32(0xfffffff6) + u32(20) + QByteArray("\x78\x00", 2);
    const auto m = parseMouse(mouse);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, MouseKind::Press);
    EXPECT_EQ(m->button, 3);
    // Both bytes were sent as 0xff: the bits outside 0x1f and 0x07 are cleared, and the frame is
    // kept.
    EXPECT_EQ(m->buttons, 0x1f);
    EXPECT_EQ(m->modifiers, 0x07);
    EXPECT_EQ(m->x, -10);
    EXPECT_EQ(m->delta, 120);
    EXPECT_FALSE(parseMouse(mouse.chopped(1)));
    EXPECT_FALSE(parseMouse(mouse + "x"));
    EXPECT_FALSE(parseMouse(QByteArray(1, 7) + mouse.mid(1)));
    EXPECT_FALSE(parseMouse(QByteArray(1, 0) + QByteArray(1, 6) + mouse.mid(2)));

    // Takes the announced UTF-16 units and the real text bytes separately, so that they can
    // disagree.
    const auto keyFrame = [](std::uint16_t units, int textBytes) {
        return QByteArray("\x01\x00\x01\x01", 4) + u32(65) + u32(30) + header(units, 0, 0).left(2)
            + QByteArray(textBytes, 0).replace(0, std::min(textBytes, 2), QByteArray("a\0", 2).left(textBytes));
    };
    const auto k = parseKey(keyFrame(1, 2));
    ASSERT_TRUE(k);
    EXPECT_TRUE(k->down);
    EXPECT_TRUE(k->extended);
    EXPECT_EQ(k->virtualKey, 65);
    EXPECT_EQ(k->scanCode, 30);
    EXPECT_EQ(k->text, QStringLiteral("a"));
    // One unit needs exactly two bytes. 4097 units are refused although the bytes match the count;
    // 4096 is still accepted.
    EXPECT_FALSE(parseKey(keyFrame(1, 3)));
    EXPECT_FALSE(parseKey(keyFrame(4097, 2 * 4097)));
    EXPECT_TRUE(parseKey(keyFrame(4096, 2 * 4096)));

    const QByteArray ime = QByteArray(1, 0) + u32(2) + QByteArray("\x02\x00", 2) + QByteArray("h\0i\0", 4);
    const auto f = parseIme(ime);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, ImeKind::Preedit);
    EXPECT_EQ(f->cursor, 2);
    EXPECT_EQ(f->text, QStringLiteral("hi"));
    EXPECT_FALSE(parseIme(ime.chopped(1)));
    EXPECT_FALSE(parseIme(QByteArray(1, 3) + ime.mid(1)));
}

TEST(CaptureSurfaceFramesTest, ClosedReasonAndItsWord)
{
    EXPECT_EQ(parseClosed(u32(1)), 1u);
    // A reason out of range, or a payload that isn't exactly four bytes, reads as 3, whose word is
    // "error".
    EXPECT_EQ(parseClosed(u32(4)), 3u);
    EXPECT_EQ(parseClosed(u32(1) + "x"), 3u);
    EXPECT_EQ(parseClosed({}), 3u);
    const char* words[] = {"requested", "deactivated", "full-screen-gone", "error", "other"};
    for (std::uint32_t r = 0; r < 5; ++r)
        EXPECT_EQ(closeReasonWord(r), QString::fromLatin1(words[r]));
}

TEST(CaptureSurfaceFramesTest, OutgoingFramesHaveTheirExactSizes)
{
    // Two leading words take 8 bytes, then each entry takes 24: a 64-bit id, low half first, and
    // four 32-bit rectangle fields. Two entries make 56 bytes, and a negative x travels as two's
    // complement.
    const QByteArray init = initPayload(1, {{0x1122334455667788ull, QRect(-1920, 0, 1920, 1080)}, {9, QRect()}});
    ASSERT_EQ(init.size(), 8 + 24 * 2);
    EXPECT_EQ(init.left(8), u32(1) + u32(2));
    EXPECT_EQ(init.mid(8, 8), u32(0x55667788) + u32(0x11223344));
    EXPECT_EQ(init.mid(16, 4), u32(std::uint32_t(-1920)));

    EXPECT_EQ(cursorShapePayload(Qt::IBeamCursor), QByteArray(1, 0) + u32(Qt::IBeamCursor) + QByteArray(16, 0));
    const QByteArray pixels(2 * 3 * 4, '\x7f');
    const QByteArray bitmap = cursorBitmapPayload(5, 2, 3, 1, 2, pixels);
    EXPECT_EQ(bitmap.size(), 21 + pixels.size());
    EXPECT_EQ(bitmap.mid(13, 8), QByteArray("\x02\x00\x03\x00\x01\x00\x02\x00", 8));
    // Without pixels the four 16-bit fields are zeroed too, so the frame announces no size for
    // data that doesn't follow.
    EXPECT_EQ(cursorBitmapPayload(5, 2, 3, 1, 2, {}).mid(13), QByteArray(8, 0));
    EXPECT_EQ(caretPayload(true, 1, QRect(3, 4, 5, 6)), QByteArray(1, 1) + u32(1) + u32(3) + u32(4) + u32(5) + u32(6));
    EXPECT_EQ(frame(MessageType::Close), header(4, 0, 0));

    EXPECT_NE(cursorKey(0, 0, 0, 0, {}), 0u);
    EXPECT_EQ(cursorKey(2, 3, 1, 2, pixels), cursorKey(2, 3, 1, 2, pixels));
    EXPECT_NE(cursorKey(2, 3, 1, 2, pixels), cursorKey(2, 3, 0, 2, pixels));
}

TEST(CaptureSurfaceFramesTest, VirtualKeysMapToQtKeys)
{
    struct Case {
        int vk;
        bool extended, shift;
        const char* text;
        int key;
    };
    // The extended flag tells Enter from Return, and shift picks Backtab or the shifted sign of a
    // punctuation key. F24 is 135 because F1 is 112. Code 226 falls back on its text: U+00E9 gives
    // its capital, 0xc9, while a control character or no text gives 0.
    const Case cases[] = {
        {8, false, false, "", Qt::Key_Backspace},
        {9, false, true, "", Qt::Key_Backtab},
        {13, false, false, "", Qt::Key_Return},
        {13, true, false, "", Qt::Key_Enter},
        {161, false, false, "", Qt::Key_Shift},
        {163, false, false, "", Qt::Key_Control},
        {165, false, false, "", Qt::Key_Alt},
        {36, false, false, "", Qt::Key_Home},
        {40, false, false, "", Qt::Key_Down},
        {44, false, false, "", Qt::Key_Print},
        {46, false, false, "", Qt::Key_Delete},
        {55, false, false, "", Qt::Key_7},
        {90, false, true, "Z", Qt::Key_Z},
        {93, false, false, "", Qt::Key_Menu},
        {101, false, false, "", Qt::Key_5},
        {111, false, false, "", Qt::Key_Slash},
        {135, false, false, "", Qt::Key_F24},
        {186, false, true, "", Qt::Key_Colon},
        {191, false, false, "", Qt::Key_Slash},
        {222, false, true, "", Qt::Key_QuoteDbl},
        {226, false, false, "\xc3\xa9", 0xc9},
        {226, false, false, "\t", 0},
        {226, false, false, "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtKeyFromVirtualKey(c.vk, c.extended, c.shift, QString::fromUtf8(c.text)), c.key) << c.vk;
}

TEST(CaptureSurfaceFramesTest, TheHostsOpenAnswerBecomesOneReply)
{
    using Reply = qx::capture::CaptureSurfaceBridge::OpenReply;
    struct Case {
        QJsonValue result;
        QString error;
        Reply expected;
    };
    // A missing pid reads as 0, and a missing ok counts as failure. A reason that isn't a string,
    // such as 7, becomes "failed", but its error code is kept. With no result, the error text
    // decides between "old-host" and "host-error"; both carry 50.
    const Case cases[] = {
        {QJsonObject{{"ok", true}, {"pid", 4242}}, {}, {true, 4242, {}, 0}},
        {QJsonObject{{"ok", true}}, {}, {true, 0, {}, 0}},
        {QJsonObject{{"ok", false}}, {}, {false, 0, QStringLiteral("failed"), 0}},
        {QJsonObject{{"ok", false}, {"reason", 7}, {"error", 5}}, {}, {false, 0, QStringLiteral("failed"), 5}},
        {QJsonObject{{"reason", "no-uiaccess"}, {"error", 1314}}, {}, {false, 0, QStringLiteral("no-uiaccess"), 1314}},
        {QJsonValue(), QStringLiteral("Unknown tool: capture_surface_open"),
            {false, 0, QStringLiteral("old-host"), 50}},
        {QJsonValue(), QStringLiteral("unknown tool"), {false, 0, QStringLiteral("host-error"), 50}},
    };
    for (const Case& c : cases) {
        const Reply r = Reply::fromAnswer(c.result, c.error);
        EXPECT_EQ(r.ok, c.expected.ok) << c.error.toStdString();
        EXPECT_EQ(r.pid, c.expected.pid);
        EXPECT_EQ(r.reason, c.expected.reason);
        EXPECT_EQ(r.error, c.expected.error);
    }
}

} // namespace
