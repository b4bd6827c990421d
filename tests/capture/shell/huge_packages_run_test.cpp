// Annotation packages handed to the editor by the host whose items cost far
// more to draw than their picture holds: dense over the picture, by the
// hundred thousand, or far larger than it. Each opens while every host query
// is answered within a second, also while the pointer crosses the picture,
// and memory stays near what the plain picture takes. The real launcher and
// library under the stand-in host. A huge text on the clipboard too.
#include "controller_run.h"
#include "package_files.h"
#include "plugin_windows.h"
#include "x_keys.h"
#include "x_pointer.h"

#include "capture/annotation/item_shapes.h"
#include "tests/capture/annotation/dense_packages.h"
#include "tests/capture/annotation/huge_items.h"
#include "tests/capture/annotation/inflating_package.h"
#include "tests/support/clipboard_owner.h"

#include <QtCore/QBuffer>
#include <QtCore/QRandomGenerator>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>

#include <xcb/xcb.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

using namespace qx::testhost;
namespace annot = qx::capture::annot;
using qx::capture::test::gradientPicture;
using qx::capture::test::manyLines;
using qx::capture::test::zigzag;

namespace {

constexpr xcb_keysym_t escapeKey = 0xff1b;
constexpr QSize canvas = qx::capture::test::densePicture;
// How long the plug-in may take on a loaded machine to open and draw a
// package; a wait that is met returns at once.
constexpr auto patience = 120s;
// What the host may wait for any answer.
constexpr auto answerWithin = 1000ms;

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

const auto item = qx::capture::test::redItem;

// A thread's time on a processor and waiting runnable for one, from the
// scheduler's own counts.
struct ThreadTimes {
    std::chrono::nanoseconds ran{0}, waited{0};
};

ThreadTimes threadTimes(const std::string& task)
{
    std::istringstream counts(readFile(task + "/schedstat"));
    std::int64_t ran = 0, waited = 0;
    counts >> ran >> waited;
    return {std::chrono::nanoseconds(ran), std::chrono::nanoseconds(waited)};
}

ThreadTimes threadTimes(pid_t pid)
{
    return threadTimes("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid));
}

// The test's own threads' waits for a processor, summed.
std::chrono::nanoseconds testWaited()
{
    std::chrono::nanoseconds waited{0};
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        waited += threadTimes(task.path().string()).waited;
    return waited;
}

// How long an answer took, and how much of that the plug-in's GUI thread sat
// runnable while the machine ran something else: the rest is the plug-in's
// own time, which is what the host's limit is about.
struct AnswerTime {
    std::chrono::milliseconds took{0}, unscheduled{0}, ran{0};
    std::chrono::milliseconds testUnscheduled{0}; // the test's threads' waits, summed
    std::chrono::milliseconds own() const { return took - unscheduled; }
};

std::ostream& operator<<(std::ostream& out, const AnswerTime& time)
{
    return out << time.own().count() << " ms of the plug-in's own (" << time.took.count() << " ms in all, "
               << time.unscheduled.count() << " ms of it waiting for a processor, " << time.ran.count()
               << " ms on one; the test's threads waited " << time.testUnscheduled.count() << " ms)";
}

// Sends a request and times its answer; none when it did not come.
std::optional<std::pair<json::Value, AnswerTime>> timedRequest(
    StandInHost& host, const std::string& method, json::Object params, std::chrono::milliseconds within)
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const pid_t pid = host.process().pid();
    const ThreadTimes before = threadTimes(pid);
    const auto testBefore = testWaited();
    const auto sent = Clock::now();
    auto answer = host.request(method, std::move(params), within);
    const auto took = Clock::now() - sent;
    const ThreadTimes after = threadTimes(pid);
    const auto testAfter = testWaited();
    if (!answer)
        return std::nullopt;
    return std::pair{std::move(*answer),
        AnswerTime{duration_cast<milliseconds>(took), duration_cast<milliseconds>(after.waited - before.waited),
            duration_cast<milliseconds>(after.ran - before.ran), duration_cast<milliseconds>(testAfter - testBefore)}};
}

// The screen's colour at a point.
QRgb screenPixel(int x, int y)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(x), std::int16_t(y), 1, 1, ~0u), nullptr);
    QRgb pixel = 0;
    if (image && xcb_get_image_data_length(image) >= 4)
        std::memcpy(&pixel, xcb_get_image_data(image), 4);
    std::free(image);
    xcb_disconnect(c);
    return pixel;
}

void writeInflatingPackage(const std::string& path)
{
    ASSERT_TRUE(qx::capture::test::writeInflatingPackage(path, gradientPicture(canvas)));
}

struct Case {
    const char* name;
    std::function<QList<annot::Item>()> items;
    // The plain picture opens in its place, with the damaged notice.
    bool refused = false;
    // Writes a package of its own making in place of one of the items.
    std::function<void(const std::string& path)> write = {};
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = [] {
        std::vector<Case> made;
        // Dense over the picture, and many.
        for (const qx::capture::test::DenseCase& dense : qx::capture::test::denseCases())
            made.push_back({dense.name, dense.items});
        made.insert(made.end(),
            {
                {"1 MB package whose picture inflates to a gigabyte (refused)", {}, true, writeInflatingPackage},
                // Far larger than the picture.
                {"ten mosaic brush redactions 30,000 px long",
                    [] {
                        QList<annot::Item> brushes;
                        for (int i = 0; i < 10; ++i) {
                            annot::Item brush = item(annot::Kind::Redact);
                            brush.style.shape = annot::RedactShape::Brush;
                            brush.style.width = 10000;
                            brush.seed = std::uint64_t(i + 1);
                            brush.points = zigzag(12, -15000, 15000, 100 + i * 60, 400);
                            brushes.append(brush);
                        }
                        return brushes;
                    }},
                {"brush redactions 30,000 px long, smooth and blurred",
                    [] {
                        QList<annot::Item> smooth;
                        for (const annot::RedactMode mode : {annot::RedactMode::Smooth, annot::RedactMode::Blur}) {
                            annot::Item brush = item(annot::Kind::Redact);
                            brush.style.shape = annot::RedactShape::Brush;
                            brush.style.redact = mode;
                            brush.style.width = 10000;
                            brush.points = {QPointF(-14000, 400), QPointF(16000, 420)};
                            smooth.append(brush);
                        }
                        return smooth;
                    }},
                {"marker line of the most points, 32 million px long",
                    [] {
                        annot::Item marker = item(annot::Kind::Marker);
                        marker.style.markerMode = annot::MarkerMode::Line;
                        marker.style.width = 10000;
                        marker.points = zigzag(annot::maxItemPoints, -16000000, 16000000, 400, 300);
                        return QList{marker};
                    }},
                {"text of the most characters",
                    [] {
                        annot::Item text = item(annot::Kind::Text);
                        text.points = {QPointF(20, -40000)};
                        text.text = manyLines(annot::maxItemText);
                        text.style.textStroke = 16;
                        text.style.boxed = true;
                        return QList{text};
                    }},
                {"text of 60 million characters (refused)",
                    [] {
                        annot::Item text = item(annot::Kind::Text);
                        text.points = {QPointF(20, -40000)};
                        text.text = QString(60000000, QLatin1Char('W'));
                        return QList{text};
                    },
                    true},
                {"hollow arrows 32 million px long with a slight slope",
                    [] {
                        annot::Item arrow = item(annot::Kind::Arrow);
                        arrow.style.hollowArrow = true;
                        arrow.style.width = 10000;
                        arrow.points = {QPointF(-16000000, 300), QPointF(16000000, 500)};
                        annot::Item thin = arrow;
                        thin.style.width = 60;
                        return QList{arrow, thin};
                    }},
                {"freehand spotlight of the most points",
                    [] {
                        annot::Item spotlight = item(annot::Kind::Spotlight);
                        spotlight.style.spotlightShape = annot::SpotlightShape::Freehand;
                        for (int k = 0; k < annot::maxItemPoints; ++k) {
                            const double a = k * 2 * M_PI / annot::maxItemPoints;
                            spotlight.points.append(QPointF(640 + 16000000 * std::cos(a), 400 + 300 * std::sin(a)));
                        }
                        return QList{spotlight};
                    }},
                {"box redactions 32 million px across",
                    [] {
                        QList<annot::Item> boxes;
                        for (const annot::RedactMode mode : {annot::RedactMode::Blur, annot::RedactMode::Mosaic,
                                 annot::RedactMode::Smooth, annot::RedactMode::Solid}) {
                            annot::Item box = item(annot::Kind::Redact);
                            box.style.redact = mode;
                            box.style.cell = 10000;
                            box.points = {QPointF(-16000000, -16000000), QPointF(16000000, 16000000)};
                            boxes.append(box);
                        }
                        return boxes;
                    }},
                {"dashed outlines 32 million px across",
                    [] {
                        QList<annot::Item> outlines;
                        for (const annot::Kind kind : {annot::Kind::Rect, annot::Kind::Ellipse, annot::Kind::Line}) {
                            annot::Item shape = item(kind);
                            shape.style.width = 10000;
                            shape.style.lineStyle = annot::LineStyle::Dashed;
                            shape.points = {QPointF(-16000000, -16000000), QPointF(16000000, 700)};
                            outlines.append(shape);
                        }
                        return outlines;
                    }},
            });
        return made;
    }();
    return all;
}

class HugePackagesRun : public ControllerRun, public ::testing::WithParamInterface<std::size_t> {
protected:
    bool logsAtLeast(const std::string& line, std::size_t times, std::chrono::milliseconds within = patience)
    {
        return eventually([&] { return occurrences(host->process().log(), line) >= times; }, within);
    }

    // Asks queries one after another until `done` holds, and once more then;
    // the answer of the plug-in's slowest own time (the patience when one never came).
    AnswerTime slowestAnswer(const std::function<bool()>& done, const std::function<void(int)>& meanwhile)
    {
        AnswerTime slowest;
        const auto deadline = Clock::now() + patience;
        for (int asked = 0;; ++asked) {
            const bool last = done() || Clock::now() > deadline;
            const auto answer = timedRequest(*host, "query", {{"text", "截图"}}, patience);
            if (!answer || answer->first.get("result").get("items").kind() != json::Kind::Array)
                return AnswerTime{patience};
            if (answer->second.own() > slowest.own())
                slowest = answer->second;
            if (last)
                return slowest;
            meanwhile(asked);
        }
    }

    TempFolder files;
    std::unique_ptr<StandInHost> host;
};

} // namespace

// Each package in a plug-in of its own, measured against that plug-in's
// peak with the plain picture open in the editor.
TEST_P(HugePackagesRun, OpensWhileEveryQueryIsAnsweredAtOnceInBoundedMemory)
{
    const Case& c = cases()[GetParam()];
    QImage plain(canvas, QImage::Format_RGB32);
    plain.fill(QColor(250, 250, 250));
    const std::string png = files / "base.png";
    ASSERT_TRUE(plain.save(QString::fromStdString(png), "PNG"));
    const std::string project = files / "package.qxedit";
    if (c.write)
        c.write(project);
    else
        writePackage(project, canvas, c.items(), gradientPicture(canvas));

    host = start(true);
    XKeys user;
    ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"clipId", 1}, {"file", png}}));
    ASSERT_TRUE(logsAtLeast("Editor: settled", 1)) << host->process().fullLog();
    ASSERT_TRUE(logsAtLeast("Annotation canvas: drew the view", 1)) << host->process().fullLog();
    user.type({escapeKey});
    ASSERT_TRUE(logsAtLeast("Editor: closed", 1));
    const std::int64_t before = peakBytes(host->process().pid());
    ASSERT_GT(before, 0);

    const auto edit = timedRequest(
        *host, "picture", {{"action", "edit"}, {"clipId", 1}, {"file", png}, {"project", project}}, patience);
    ASSERT_TRUE(edit);
    EXPECT_LT(edit->second.own(), answerWithin) << edit->second;
    // The pointer crosses the editor's window while it draws.
    PluginWindow editor;
    const auto slowest = slowestAnswer(
        [&] {
            return occurrences(host->process().log(), "Editor: settled") >= 2
                && occurrences(host->process().log(), "Annotation canvas: drew the view") >= 2;
        },
        [&](int asked) {
            if (editor.width == 0)
                for (const PluginWindow& w : pluginWindows(host->process().pid()))
                    if (w.width > editor.width)
                        editor = w;
            if (editor.width > 0)
                movePointer(editor.x + editor.width * (asked % 9 + 1) / 10, editor.y + editor.height / 2);
        });
    EXPECT_LT(slowest.own(), answerWithin) << slowest;
    EXPECT_GE(occurrences(host->process().log(), "Annotation canvas: drew the view"), 2u) << "the package was drawn";
    EXPECT_LT(peakBytes(host->process().pid()) - before, 200ll << 20);
    EXPECT_EQ(occurrences(host->process().log(), "cannot be opened: 标注文件已损坏。"), c.refused ? 1u : 0u);
    std::cout << c.name << ": the slowest of the host's answers took " << slowest << "; memory grew by "
              << (peakBytes(host->process().pid()) - before) / 1048576 << " MiB" << std::endl;
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

using HugeClipboardRun = HugePackagesRun;

// 200 MB of text another program put on the clipboard, pinned with the pin
// key: it arrives piece by piece while every host query is answered at once.
TEST_F(HugeClipboardRun, AHugeTextIsPinnedWhileEveryQueryIsAnsweredAtOnce)
{
    writeSettings("PinKeep=false\nLastPinHotkey=Ctrl+Alt+V\n");
    QByteArray text(200'000'000, 'x');
    for (qsizetype at = 79; at < text.size(); at += 80)
        text[at] = '\n';
    qx::testsupport::ClipboardOwner owner({{"UTF8_STRING", text}});
    ASSERT_TRUE(owner.owns());
    movePointer(600, 400);
    host = start(true);
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));

    host->notify("hotkey", {{"key", "Ctrl+Alt+V"}});
    const auto pinned = [&] { return !pluginWindows(host->process().pid(), "Quillet.Pin").empty(); };
    const auto slowest = slowestAnswer(pinned, [](int) {});
    EXPECT_TRUE(pinned()) << host->process().fullLog();
    EXPECT_LT(slowest.own(), answerWithin) << slowest;
    std::cout << "200 MB clipboard text: the slowest of the host's answers took " << slowest << std::endl;
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// A text past the 256 MiB limit is refused when its transfer announces
// its size, and the person is told it is the text that is too large.
TEST_F(HugeClipboardRun, ATextPastTheLimitIsToldTooLarge)
{
    writeSettings("PinKeep=false\nLastPinHotkey=Ctrl+Alt+V\n");
    qx::testsupport::ClipboardOwner owner({{"UTF8_STRING", QByteArray((256 << 20) + 1, 'x')}});
    ASSERT_TRUE(owner.owns());
    host = start(true);
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));

    host->notify("hotkey", {{"key", "Ctrl+Alt+V"}});
    const auto message = host->waitNotification("quillet/notify", patience);
    ASSERT_TRUE(message) << host->process().fullLog();
    EXPECT_EQ(message->get("params").get("title").asString(), "贴图");
    EXPECT_EQ(message->get("params").get("text").asString(),
        "剪贴板里的文字超过 256 MB，太大了贴不出来。请复制短一些的文字。");
    EXPECT_TRUE(pluginWindows(host->process().pid(), "Quillet.Pin").empty());
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// An 80-megapixel PNG another program offers, pinned with the pin key:
// shown whole, its left half red and its right half blue.
TEST_F(HugeClipboardRun, An80MegapixelPictureIsPinned)
{
    writeSettings("PinKeep=false\nLastPinHotkey=Ctrl+Alt+V\n");
    QImage picture(10000, 8000, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int noise = int(random.generate() & 15);
            line[x] = x < picture.width() / 2 ? qRgb(200 + noise, 30, 30 + noise) : qRgb(30, 30 + noise, 200 + noise);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(80); // zlib's fastest level: the test's own encoding stays short
    ASSERT_TRUE(writer.write(picture));
    picture = QImage();
    qx::testsupport::ClipboardOwner owner({{"image/png", png}});
    ASSERT_TRUE(owner.owns());
    movePointer(960, 540);
    host = start(true);
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));

    host->notify("hotkey", {{"key", "Ctrl+Alt+V"}});
    const auto pins = [&] { return pluginWindows(host->process().pid(), "Quillet.Pin"); };
    ASSERT_TRUE(eventually([&] { return !pins().empty(); }, patience)) << host->process().fullLog();
    EXPECT_EQ(host->process().log().find("剪贴板里的图片读不出来"), std::string::npos);
    const PluginWindow pin = pins().front();
    EXPECT_GT(pin.width, 400);
    const auto looksLike = [](QRgb pixel, int red, int blue) {
        return std::abs(qRed(pixel) - red) < 30 && std::abs(qBlue(pixel) - blue) < 30 && qGreen(pixel) < 70;
    };
    const int y = pin.y + pin.height / 2;
    EXPECT_TRUE(eventually(
        [&] {
            return looksLike(screenPixel(pin.x + pin.width / 4, y), 207, 37)
                && looksLike(screenPixel(pin.x + pin.width * 3 / 4, y), 30, 207);
        },
        10s))
        << std::hex << screenPixel(pin.x + pin.width / 4, y) << " " << screenPixel(pin.x + pin.width * 3 / 4, y);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Packages, HugePackagesRun, ::testing::Range<std::size_t>(0, cases().size()),
    [](const ::testing::TestParamInfo<std::size_t>& info) {
        std::string name;
        for (const char* at = cases()[info.param].name; *at; ++at)
            if (std::isalnum(static_cast<unsigned char>(*at)))
                name += *at;
            else if (!name.empty() && name.back() != '_')
                name += '_';
        while (!name.empty() && name.back() == '_')
            name.pop_back();
        return name;
    });
