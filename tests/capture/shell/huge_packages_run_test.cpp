// Annotation packages whose items are far larger than their picture, handed
// to the editor by the host: each opens, the host is answered meanwhile, and
// memory stays near what the plain picture takes. The real launcher and
// library under the stand-in host.
#include "controller_run.h"
#include "package_files.h"
#include "x_keys.h"

#include "tests/capture/annotation/huge_items.h"

#include <QtGui/QImage>

#include <cmath>

using namespace qx::testhost;
namespace annot = qx::capture::annot;
using qx::capture::test::manyLines;
using qx::capture::test::zigzag;

namespace {

constexpr xcb_keysym_t escapeKey = 0xff1b;
constexpr QSize canvas(1280, 800);
// How long the plug-in may take on a loaded machine; a wait that is met
// returns at once.
constexpr auto patience = 60s;

std::int64_t peakBytes(pid_t pid)
{
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::stoll(status.substr(at + 6)) * 1024;
}

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t found = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

annot::Item item(annot::Kind kind)
{
    annot::Item made;
    made.kind = kind;
    made.style.color = qRgb(220, 30, 30);
    return made;
}

struct Case {
    const char* name;
    QList<annot::Item> items;
};

std::vector<Case> cases()
{
    std::vector<Case> made;
    QList<annot::Item> brushes;
    for (int i = 0; i < 10; ++i) {
        annot::Item brush = item(annot::Kind::Redact);
        brush.style.shape = annot::RedactShape::Brush;
        brush.style.width = 10000;
        brush.seed = std::uint64_t(i + 1);
        brush.points = zigzag(12, -15000, 15000, 100 + i * 60, 400);
        brushes.append(brush);
    }
    made.push_back({"ten mosaic brush redactions", brushes});
    QList<annot::Item> smooth;
    for (const annot::RedactMode mode : {annot::RedactMode::Smooth, annot::RedactMode::Blur}) {
        annot::Item brush = item(annot::Kind::Redact);
        brush.style.shape = annot::RedactShape::Brush;
        brush.style.redact = mode;
        brush.style.width = 10000;
        brush.points = {QPointF(-14000, 400), QPointF(16000, 420)};
        smooth.append(brush);
    }
    made.push_back({"brush redactions 30,000 px long, smooth and blurred", smooth});
    annot::Item pen = item(annot::Kind::Pen);
    pen.points = zigzag(200000, -400000, 400000, 400, 300);
    made.push_back({"a pen of 200,000 points", {pen}});
    annot::Item marker = item(annot::Kind::Marker);
    marker.style.markerMode = annot::MarkerMode::Line;
    marker.style.width = 10000;
    marker.points = zigzag(annot::maxItemPoints, -16000000, 16000000, 400, 300);
    made.push_back({"a marker line of the most points", {marker}});
    annot::Item text = item(annot::Kind::Text);
    text.points = {QPointF(20, -40000)};
    text.text = manyLines(annot::maxItemText);
    text.style.textStroke = 16;
    text.style.boxed = true;
    made.push_back({"a text of the most characters", {text}});
    annot::Item tooLong = text;
    tooLong.text = QString(60000000, QLatin1Char('W'));
    made.push_back({"a text of 60 million characters (refused)", {tooLong}});
    annot::Item badge = item(annot::Kind::Number);
    badge.points = {QPointF(60, 60), QPointF(900, 700)};
    badge.text = manyLines(annot::maxItemText);
    badge.style.fontPx = 200;
    made.push_back({"a badge with a note of the most characters", {badge}});
    annot::Item arrow = item(annot::Kind::Arrow);
    arrow.style.hollowArrow = true;
    arrow.style.width = 10000;
    arrow.points = {QPointF(-16000000, 300), QPointF(16000000, 500)};
    annot::Item thin = arrow;
    thin.style.width = 60;
    made.push_back({"hollow arrows 32 million px long with a slight slope", {arrow, thin}});
    annot::Item spotlight = item(annot::Kind::Spotlight);
    spotlight.style.spotlightShape = annot::SpotlightShape::Freehand;
    for (int k = 0; k < annot::maxItemPoints; ++k) {
        const double a = k * 2 * M_PI / annot::maxItemPoints;
        spotlight.points.append(QPointF(640 + 16000000 * std::cos(a), 400 + 300 * std::sin(a)));
    }
    made.push_back({"a freehand spotlight of the most points", {spotlight}});
    QList<annot::Item> boxes;
    for (const annot::RedactMode mode :
        {annot::RedactMode::Blur, annot::RedactMode::Mosaic, annot::RedactMode::Smooth, annot::RedactMode::Solid}) {
        annot::Item box = item(annot::Kind::Redact);
        box.style.redact = mode;
        box.style.cell = 10000;
        box.points = {QPointF(-16000000, -16000000), QPointF(16000000, 16000000)};
        boxes.append(box);
    }
    made.push_back({"box redactions 32 million px across", boxes});
    QList<annot::Item> outlines;
    for (const annot::Kind kind : {annot::Kind::Rect, annot::Kind::Ellipse, annot::Kind::Line}) {
        annot::Item shape = item(kind);
        shape.style.width = 10000;
        shape.style.lineStyle = annot::LineStyle::Dashed;
        shape.points = {QPointF(-16000000, -16000000), QPointF(16000000, 700)};
        outlines.append(shape);
    }
    made.push_back({"dashed outlines 32 million px across", outlines});
    return made;
}

// A picture that mosaic, blur and smooth redactions each draw differently.
QImage gradient()
{
    QImage picture(canvas, QImage::Format_RGB32);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, 200));
    return picture;
}

class HugePackagesRun : public ControllerRun {
protected:
    static bool answersQuery(StandInHost& host)
    {
        const auto answer = host.request("query", {{"text", "截图"}}, patience);
        return answer && answer->get("result").get("items").kind() == json::Kind::Array;
    }

    static bool logsAtLeast(StandInHost& host, const std::string& line, std::size_t times)
    {
        return eventually([&] { return occurrences(host.process().log(), line) >= times; }, patience);
    }

    TempFolder files;
};

} // namespace

// Each package in a plug-in of its own, measured against that plug-in's
// peak with the plain picture open in the editor.
TEST_F(HugePackagesRun, EachPackageOpensWhileTheHostIsAnsweredInBoundedMemory)
{
    QImage plain(canvas, QImage::Format_RGB32);
    plain.fill(QColor(250, 250, 250));
    const std::string png = files / "base.png";
    ASSERT_TRUE(plain.save(QString::fromStdString(png), "PNG"));
    int clipId = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string project
            = writePackage(files / ("package" + std::to_string(++clipId) + ".qxedit"), canvas, c.items, gradient());
        auto host = start(true);
        XKeys user;
        ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"clipId", clipId}, {"file", png}}));
        ASSERT_TRUE(logsAtLeast(*host, "Editor: settled", 1)) << host->process().fullLog();
        user.type({escapeKey});
        ASSERT_TRUE(logsAtLeast(*host, "Editor: closed", 1));
        const std::int64_t before = peakBytes(host->process().pid());
        ASSERT_GT(before, 0);
        ASSERT_TRUE(
            host->request("picture", {{"action", "edit"}, {"clipId", clipId}, {"file", png}, {"project", project}}));
        EXPECT_TRUE(answersQuery(*host));
        ASSERT_TRUE(logsAtLeast(*host, "Editor: settled", 2)) << host->process().fullLog();
        EXPECT_TRUE(answersQuery(*host));
        EXPECT_LT(peakBytes(host->process().pid()) - before, 200ll << 20);
        // Only the text past an item's bound is refused: the plain picture opens in its place.
        EXPECT_EQ(occurrences(host->process().log(), "cannot be opened: 标注文件已损坏。"),
            std::string_view(c.name).find("refused") == std::string_view::npos ? 0u : 1u);
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}
