// The scan worker's lines: what each side takes from the other, and the lines
// it refuses (a code area outside the picture, a request that asks nothing,
// code answers that are not whole).
#include "capture/ocr/scan_worker_protocol.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

// All the other fields fit together, with 400 pixels of 4 bytes making 1600 bytes a line, so
// whether the request is taken depends on text and codes alone.
ScanRequest request(bool text, std::optional<QRect> codes)
{
    ScanRequest r;
    r.size = QSize(400, 300);
    r.bytesPerLine = 1600;
    r.format = QImage::Format_RGB32;
    r.folder = QStringLiteral("/opt/quillet");
    r.starter = 4711;
    r.text = text;
    r.codes = codes;
    return r;
}

QJsonObject parsed(const char* line)
{
    // Text that is not valid JSON would give an empty object here, the same as "{}".
    return QJsonDocument::fromJson(line).object();
}

TEST(ScanWorkerProtocol, ARequestSaysWhichScansItAsksFor)
{
    struct Case {
        const char* name;
        bool text;
        std::optional<QRect> codes;
        bool taken;
    };
    // A request needs at least one scan, and a code area, when there is one, must be non-empty and
    // inside the 400 × 300 picture. The area at x 300 with width 101 ends at 401, one pixel too
    // far.
    const Case cases[] = {
        {"text only", true, std::nullopt, true},
        {"codes only, the whole picture", false, QRect(0, 0, 400, 300), true},
        {"both, a part", true, QRect(40, 30, 200, 100), true},
        {"nothing asked", false, std::nullopt, false},
        {"codes past the right edge", false, QRect(300, 0, 101, 300), false},
        {"codes above the picture", true, QRect(0, -1, 50, 50), false},
        {"an empty code area", false, QRect(10, 10, 0, 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ScanRequest> back = requestFromJson(requestToJson(request(c.text, c.codes)));
        // Stops the whole test on a mismatch; past it, an empty result is an expected refusal with
        // no fields to compare.
        ASSERT_EQ(back.has_value(), c.taken);
        if (!back)
            continue;
        EXPECT_EQ(back->text, c.text);
        EXPECT_EQ(back->codes, c.codes);
    }
    // A request of an older plug-in, or one whose fields are of the wrong kind.
    QJsonObject old = requestToJson(request(true, std::nullopt));
    old.remove(QStringLiteral("text"));
    EXPECT_FALSE(requestFromJson(old));
    QJsonObject strange = requestToJson(request(true, std::nullopt));
    // The text scan alone would make this a valid request, so a malformed code area is refused
    // rather than ignored.
    strange[QStringLiteral("codes")] = QStringLiteral("0,0,10,10");
    EXPECT_FALSE(requestFromJson(strange));
}

TEST(ScanWorkerProtocol, ALaterCodeRequestIsAnAreaInsideThePicture)
{
    const QSize picture(400, 300);
    EXPECT_EQ(codesRequestFromJson(codesRequestToJson(QRect(10, 20, 300, 200)), picture), QRect(10, 20, 300, 200));
    // An area may touch all four edges of the picture.
    EXPECT_EQ(codesRequestFromJson(codesRequestToJson(QRect(0, 0, 400, 300)), picture), QRect(0, 0, 400, 300));
    // The numbers are left, top, width and height: 10 + 391 is 401, past the picture's width of
    // 400. The others have a fraction, a missing number, a negative width, a string for a number,
    // or no codes field.
    for (const char* line : {R"({"codes":[10,20,391,20]})", R"({"codes":[1.5,0,10,10]})", R"({"codes":[0,0,10]})",
             R"({"codes":[0,0,-5,10]})", R"({"codes":["0",0,10,10]})", R"({"alive":true})", "{}"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(codesRequestFromJson(parsed(line), picture));
    }
}

TEST(ScanWorkerProtocol, CodesComeBackWithTheirTextsAndPlaces)
{
    // A QRect made from two points includes both, so the first mark is 129 pixels wide and high.
    // The second text checks that characters outside ASCII survive the trip.
    const CodesAnswer answer{{{QStringLiteral("https://example.com/a"), QRect(QPoint(12, 30), QPoint(140, 158))},
                                 {QStringLiteral("二维码"), QRect(QPoint(200, 10), QPoint(260, 70))}},
        QString()};
    const std::optional<CodesAnswer> back = codesFromJson(codesToJson(answer));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->marks, answer.marks);
    EXPECT_TRUE(back->error.isEmpty());
    // A reported failure is still a whole answer: it arrives with its reason and no marks, unlike
    // a line that cannot be read, which gives no answer at all.
    const std::optional<CodesAnswer> failed
        = codesFromJson(codesToJson({{}, QStringLiteral("no usable code request")}));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->marks.isEmpty());
    EXPECT_EQ(failed->error, QLatin1String("no usable code request"));
    // Other lines of the worker, and codes lines that are not whole.
    for (const char* line : {R"({"alive":true})", R"({"done":true,"lines":[],"factor":1,"error":""})",
             R"({"marks":7,"error":""})", R"({"marks":[]})", R"({"marks":[["a",[0,0,10]]],"error":""})",
             R"({"marks":[["",[0,0,10,10]]],"error":""})", R"({"marks":[[5,[0,0,10,10]]],"error":""})"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(codesFromJson(parsed(line)));
    }
}

} // namespace
} // namespace qx::capture::ocr
