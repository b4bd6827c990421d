#include "capture/annotation/sensitive_text.h"
#include "capture/contracts/redact_line.h"

#include <gtest/gtest.h>

using namespace qx::capture;

namespace {

using Detector = void (*)(const QString&, QList<SensitiveMatch>&);

// Runs every detector the way the scan does and returns the found ranges.
QList<SensitiveMatch> detect(const QString& text, const QStringList& userWords = {}, const QStringList& words = {})
{
    const QString t = normalizeScanText(text);
    const QString d = digitLookalikes(t);
    QList<SensitiveMatch> out;
    findSecrets(t, out);
    findIdNumbers(t, d, out);
    findCards(t, d, out);
    findPhones(t, d, out);
    findEmails(t, out);
    findUserNames(t, userWords, out);
    findNetworkAddresses(t, out);
    findWords(t, words, out);
    return out;
}

QString families(const QList<SensitiveMatch>& matches)
{
    QStringList list;
    for (const SensitiveMatch& m : matches)
        list << QStringLiteral("%1:%2-%3").arg(m.family).arg(m.start).arg(m.end);
    return list.join(QLatin1Char(' '));
}

} // namespace

TEST(SensitiveText, DetectorTable)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"tel 138 1234 5678", "phone:4-17"},
        {"+86 13812345678", "phone:0-15"},
        {"008613812345678", "phone:0-15"},
        {"9913812345678", ""},
        {"card 4111 1111 1111 1111", "card:5-24"},
        {"card 4111 1111 1111 1112", ""},
        {"4444444444444444", ""},
        {"1111 1111 1111 1111", ""},
        {"11010519491231002X", "id:0-18"},
        {"110105194912310021", ""},
        {"110105491231002", "id:0-15"},
        {"mail me@example.com", "email:5-19"},
        {"ver 192.168.1.1", ""},
        {"版本 1.2.3.4", ""},
        {"host 192.168.1.1", "ip:5-16"},
        {"host 192.168.1.256", ""},
        {"mac 00:1A:2B:3C:4D:5E", "ip:4-21"},
        {"mac 00-1A-2B-3C-4D-5E", "ip:4-21"},
        {"v6 fe80::1", "ip:3-10"},
        {"password: hunter2 tail", "secret:10-22"},
        {"password = ${PASS}", ""},
        {"token: yourtoken", ""},
        {"api_key=xxxxxxxx", ""},
        {"密码：abc123", "secret:3-9"},
        {"key sk-abcdefghijklmnop1234 rest", "secret:4-32"},
        {"AKIAABCDEFGHIJKLMNOP", "secret:0-20"},
        {"-----BEGIN RSA PRIVATE KEY-----", "secret:0-31"},
        {"tel １３８１２３４５６７８", "phone:4-15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(families(detect(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected)) << c.text;
}

TEST(SensitiveText, UserNamesAndWords)
{
    const QStringList user{QStringLiteral("li"), QStringLiteral("alice")};
    EXPECT_EQ(families(detect(QStringLiteral("C:\\Users\\li\\x"), user)), QStringLiteral("identity:9-11"));
    EXPECT_EQ(families(detect(QStringLiteral("/home/users/li/x"), user)), QStringLiteral("identity:12-14"));
    EXPECT_EQ(families(detect(QStringLiteral("/home/li/notes"), user)), QStringLiteral("identity:6-8"));
    EXPECT_EQ(families(detect(QStringLiteral("li said"), user)), QString());
    EXPECT_EQ(families(detect(QStringLiteral("By ALICE today"), user)), QStringLiteral("identity:3-8"));
    EXPECT_EQ(families(detect(QStringLiteral("malice"), user)), QString());
    EXPECT_EQ(families(detect(QStringLiteral("project Apollo x"), {}, {QStringLiteral(" apollo ")})),
        QStringLiteral("word:8-14"));
}

TEST(SensitiveText, Placeholders)
{
    for (const char* value : {"", "$HOME", "<token>", "%VAR%", "your_key", "null", "changeme", "********",
             "sk_live_xxxx", "aaaa", "'example'", "process.env.KEY"})
        EXPECT_TRUE(isPlaceholderSecret(QString::fromLatin1(value))) << value;
    for (const char* value : {"hunter2", "a1b2c3", "aaa"})
        EXPECT_FALSE(isPlaceholderSecret(QString::fromLatin1(value))) << value;
}

TEST(SensitiveText, TextForms)
{
    EXPECT_EQ(normalizeScanText(QStringLiteral("Ａ１\u3000\u3002\u2014")), QStringLiteral("A1 .-"));
    EXPECT_EQ(digitLookalikes(QStringLiteral("IlO|o")), QStringLiteral("11010"));
    EXPECT_TRUE(wordBounded(QStringLiteral("a bob c"), 2, 5));
    EXPECT_FALSE(wordBounded(QStringLiteral("abob"), 1, 4));
    EXPECT_FALSE(digitBounded(QStringLiteral("1234"), 1, 3));
    EXPECT_DOUBLE_EQ(charWeight(QChar(0x4E2D)), 1.0);
    EXPECT_DOUBLE_EQ(charWeight(QLatin1Char('M')), 0.85);
    EXPECT_DOUBLE_EQ(charWeight(QLatin1Char('A')), 0.68);
    EXPECT_DOUBLE_EQ(charWeight(QLatin1Char('5')), 0.56);
}

TEST(SensitiveText, RangesAndInk)
{
    RedactLine line;
    line.corners = QPolygonF{{0, 0}, {100, 0}, {100, 20}, {0, 20}};
    line.text = QStringLiteral("aaaa");
    const RangeFractions f = rangeFractions(line, 1, 3);
    EXPECT_DOUBLE_EQ(f[0], 0.25);
    EXPECT_DOUBLE_EQ(f[1], 0.75);
    EXPECT_DOUBLE_EQ(f[2], 0.375);
    EXPECT_DOUBLE_EQ(f[5], 0.875);
    // Positions out of order fall back to the width estimate.
    line.positions = {{2, 0.6f}, {1, 0.3f}};
    EXPECT_EQ(rangeFractions(line, 1, 3), f);
    EXPECT_EQ(rangeBox(line.corners, 0.25, 0.75), QRectF(25, 0, 50, 20));

    QImage picture(100, 20, QImage::Format_Grayscale8);
    picture.fill(255);
    for (int y = 4; y < 16; ++y)
        for (int x = 30; x < 40; ++x)
            picture.scanLine(y)[x] = 0;
    const InkColumns ink = inkColumns(picture, 35, 9, 0, 20);
    EXPECT_TRUE(ink.at(30));
    EXPECT_FALSE(ink.at(29));
    // An edge in blank space moves onto the glyph that starts just after it.
    const QRectF fitted = fitToInk(QRectF(27, 0, 16, 20), picture, 20, 35, 35, 10, 60);
    EXPECT_EQ(fitted.left(), 30);
    EXPECT_EQ(fitted.right(), 40);
}

// Recognised positions are coarse: the centre given for the space before a
// number may lie nearer its first glyph than the glyph's own, and the last
// one's may fall short of the line's end. Neither glyph is left out: white
// space has no ink, and past the line there is no character to give it to.
TEST(SensitiveText, GlyphsAtARangesEdgesAreNeverGivenToWhiteSpaceOrPastTheLine)
{
    const struct {
        QString text;
        double width;
        QList<ocr::CharPosition> positions;
        QList<std::pair<int, int>> glyphs; // ink columns of the characters that are not white space
    } cases[] = {
        // The space's centre lies nearer the "1" than the "1"'s own.
        {QStringLiteral("ab 19 c"), 80,
            {{0, 0.10f}, {1, 0.23f}, {2, 0.41f}, {3, 0.5625f}, {4, 0.66f}, {5, 0.80f}, {6, 0.90f}},
            {{5, 12}, {15, 22}, {35, 39}, {46, 57}, {68, 76}}},
        // The "9" ends the line, its centre given short of it.
        {QStringLiteral("ab 19"), 60, {{0, 0.14f}, {1, 0.31f}, {2, 0.55f}, {3, 0.75f}, {4, 0.80f}},
            {{5, 12}, {15, 22}, {35, 39}, {46, 57}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        RedactLine line;
        line.corners = QPolygonF{{0, 0}, {c.width, 0}, {c.width, 20}, {0, 20}};
        line.text = c.text;
        line.positions = c.positions;
        QImage picture(int(c.width), 20, QImage::Format_Grayscale8);
        picture.fill(255);
        for (const auto& [from, to] : c.glyphs)
            for (int y = 4; y < 16; ++y)
                for (int x = from; x <= to; ++x)
                    picture.scanLine(y)[x] = 0;
        const QList<SensitiveBox> boxes = lineBoxes(line, {{3, 5, 3, QStringLiteral("phone")}}, picture);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_LE(boxes[0].rect.left(), 35);
        EXPECT_GE(boxes[0].rect.right(), 57);
        EXPECT_GT(boxes[0].rect.left(), 22) << "the word before stays visible";
        if (c.glyphs.size() > 4) {
            EXPECT_LT(boxes[0].rect.right(), 68) << "the word after stays visible";
        }
    }
}

TEST(SensitiveText, LineBoxesRankMergeAndWholeLines)
{
    RedactLine line;
    line.corners = QPolygonF{{0, 0}, {200, 0}, {200, 20}, {0, 20}};
    line.text = QStringLiteral("alice@example.com");
    QList<SensitiveMatch> matches;
    findEmails(line.text, matches);
    findUserNames(line.text, {QStringLiteral("alice")}, matches);
    const QList<SensitiveBox> email = lineBoxes(line, matches, QImage());
    ASSERT_EQ(email.size(), 1);
    EXPECT_EQ(email[0].family, QStringLiteral("email"));
    // Padding: max(0.15 h, 2) at the sides, 0.1 h at the top and bottom.
    EXPECT_EQ(email[0].rect, QRect(-3, -2, 206, 24));

    line.text = QStringLiteral("aaaa aaaa");
    const QList<SensitiveMatch> near{{0, 4, 7, QStringLiteral("word")}, {5, 9, 7, QStringLiteral("word")}};
    EXPECT_EQ(lineBoxes(line, near, QImage()).size(), 1);
    line.corners = QPolygonF{{0, 0}, {2000, 0}, {2000, 20}, {0, 20}};
    EXPECT_EQ(lineBoxes(line, near, QImage()).size(), 2);
    line.corners = QPolygonF{{0, 0}, {2000, 0}};
    EXPECT_TRUE(lineBoxes(line, near, QImage()).isEmpty());
}
