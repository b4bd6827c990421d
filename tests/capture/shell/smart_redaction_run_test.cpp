// One-click redaction (Shift+B) in a capture of a generated page of phone
// numbers and e-mail addresses, with the real launcher, library and text
// recognition under the stand-in host: a selection whose top and bottom edges
// cut through lines of the page hides every address that shows in it, those
// the edges cut included, in pages drawn from seeds.
#include "person_run.h"
#include "plugin_windows.h"
#include "serving_wait.h"
#include "x_keys.h"

#include "capture/annotation/annotation_package.h"
#include "capture/annotation/item_shapes.h"
#include "qx/platform/input_grab.h"

#include <QtCore/QFile>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>

#include <algorithm>
#include <random>

using namespace qx::testhost;

namespace {

// A line of the page and the screen places of the addresses it holds.
struct PageLine {
    QString text;
    int baseline = 0;
    QList<QRect> secrets; // the ink of each, on the screen
};

// Lines of words with phone numbers and e-mail addresses among them, black on
// white, and where each address's ink lies.
struct Page {
    QImage picture;
    QList<PageLine> lines;
    QRect where; // on the screen
};

Page makePage(std::uint32_t seed, QRect where)
{
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QStringList words{"Contact", "Office", "Support", "Billing", "Notes", "Team", "Desk", "Call", "Reach",
        "Urgent", "Backup", "Sales"};
    const QStringList names{"alice", "bob.lee", "carol", "dan_w", "erin", "frank", "grace", "heidi", "ivan", "judy"};
    const QStringList domains{"example.com", "mail.test.org", "corp.example.net", "quillet.io"};
    Page page;
    page.where = where;
    page.picture = QImage(where.size(), QImage::Format_RGB32);
    page.picture.fill(Qt::white);
    QPainter painter(&page.picture);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(between(24, 30));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const int pitch = int(metrics.height() * (1.5 + between(0, 4) / 10.0));
    for (int baseline = metrics.ascent() + 12; baseline + metrics.descent() < where.height(); baseline += pitch) {
        PageLine line;
        line.baseline = baseline;
        QList<std::pair<int, int>> spans; // of the addresses in the text
        const int parts = between(2, 3);
        // Parts that would run past the page's right margin are left off.
        for (int part = 0; part < parts; ++part) {
            QString text = line.text.isEmpty() ? QString() : line.text + QStringLiteral("  ");
            text += words[between(0, int(words.size()) - 1)] + QStringLiteral(" ");
            const QString secret = between(0, 1) == 0
                ? QStringLiteral("1%1%2").arg(between(3, 9)).arg(between(100000000, 999999999))
                : names[between(0, int(names.size()) - 1)] + QLatin1Char('@') + domains[between(0, 3)];
            if (metrics.horizontalAdvance(text + secret) > where.width() - 40)
                break;
            spans.append({int(text.size()), int(secret.size())});
            line.text = text + secret;
        }
        painter.drawText(QPoint(20, baseline), line.text);
        for (const auto& [start, length] : spans) {
            const int x = 20 + metrics.horizontalAdvance(line.text.left(start));
            const QRect ink = metrics.boundingRect(line.text.mid(start, length)).translated(x, baseline);
            line.secrets.append(ink.translated(where.topLeft()));
        }
        page.lines.append(line);
    }
    return page;
}

// Another program's window showing the page.
class PageWindow : public QRasterWindow {
public:
    explicit PageWindow(const Page& page)
        : picture_(page.picture)
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        setGeometry(page.where);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

// The dark pixels of an address's box (screen places) inside the selection,
// and how many of them no rectangle covers.
std::pair<int, int> inkIn(const Page& page, const QRect& box, const QRect& selection, const QList<QRect>& rects)
{
    int ink = 0, uncovered = 0;
    const QRect around = box.adjusted(-2, -2, 2, 2).intersected(selection);
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            const QPoint at(x, y);
            if (qGray(page.picture.pixel(at - page.where.topLeft())) >= 128)
                continue;
            ++ink;
            uncovered += std::none_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.contains(at); });
        }
    }
    return {ink, uncovered};
}

class SmartRedactionRun : public PersonRun {
protected:
    // The capture overlay drawn over the screen and holding the keyboard.
    static bool overlayTakesKeys(pid_t pid)
    {
        const std::uint32_t focus = inputFocus();
        const std::vector<PluginWindow> windows = pluginWindows(pid);
        return qx::platform::keyboardGrabbedElsewhere()
            && std::any_of(windows.begin(), windows.end(),
                [&](const PluginWindow& w) { return w.id == focus && w.width >= 1920 && w.takesInput; });
    }

    // What the overlay shows of a selection and its toolbar.
    std::string overlayState() const
    {
        const auto overlay = probe.waitWindow("CaptureOverlay", 2s);
        if (!overlay)
            return "no overlay the probe sees\n";
        const auto* selected = overlay->find(QStringLiteral("captureSelection"));
        const auto* bar = overlay->find(QStringLiteral("captureToolbarRow1"));
        const auto place = [](const QRectF& r) {
            return std::to_string(int(r.x())) + "," + std::to_string(int(r.y())) + " " + std::to_string(int(r.width()))
                + "x" + std::to_string(int(r.height()));
        };
        return std::string("the overlay shows ")
            + (selected ? "a selection at " + place(selected->rect) : "no selection")
            + (bar ? ", its toolbar at opacity " + std::to_string(bar->opacity) : ", no toolbar") + "\n";
    }
};

} // namespace

TEST_F(SmartRedactionRun, ShiftBHidesEveryAddressThatShowsInTheSelectionThoseItsEdgesCutIncluded)
{
    auto host = startWith("zh", "[Capture]\nScreenAction=none\n");
    host->answerTool("clipboard_add_image", ToolAnswer::ok(json::Object{}));
    const pid_t pid = host->process().pid();
    std::size_t copies = 0;
    for (const std::uint32_t seed : {3u, 99u, 4242u, 65537u, 271828u, 1618u, 5u, 1234u, 8888u, 424242u, 97u, 31u}) {
        SCOPED_TRACE("page " + std::to_string(seed));
        std::mt19937 random(seed * 31u);
        const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        const Page page = makePage(seed, QRect(between(200, 400), between(120, 200), 1100, 760));
        PageWindow window(page);
        window.show();
        ASSERT_TRUE(waitServing([&] { return window.isExposed(); }, patience));

        // The selection's top and bottom edges each cut a line with addresses through its ink.
        const auto cutThrough = [&](const PageLine& line) {
            const QRect ink = line.secrets.front();
            return ink.top() + ink.height() * between(30, 70) / 100;
        };
        const int first = between(1, 2);
        const int last = int(page.lines.size()) - 1 - between(1, 2);
        const QRect selection(QPoint(page.where.left() + between(4, 16), cutThrough(page.lines[first])),
            QPoint(page.where.right() - between(4, 16), cutThrough(page.lines[last])));

        ASSERT_TRUE(captureArea(*host, selection.topLeft(), selection.bottomRight()))
            << "the page is window " << window.winId() << "; " << pointerAndWindows(pid) << overlayState()
            << host->process().fullLog();
        ASSERT_TRUE(waitServing([&] { return overlayTakesKeys(pid); }, patience)) << host->process().fullLog();
        XKeys user;
        const std::string hid = "Screen capture: smart redaction hid ";
        const auto hidBefore = host->process().log().size();
        user.chord({0xffe1}, 'b'); // Shift+B
        ASSERT_TRUE(
            waitServing([&] { return host->process().log().find(hid, hidBefore) != std::string::npos; }, patience))
            << host->process().fullLog();
        user.chord({XKeys::controlL}, 'c');
        ++copies;
        const auto copied = host->waitToolCalls("clipboard_add_image", copies, patience);
        ASSERT_EQ(copied.size(), copies) << host->process().fullLog();
        QFile project(QString::fromStdString(copied.back().get("project").asString()));
        ASSERT_TRUE(project.open(QIODevice::ReadOnly)) << json::dump(copied.back());
        const auto package = qx::capture::annot::unpack(project.readAll());
        ASSERT_TRUE(package);
        // The package is the selection's: its origin is the selection's top-left.
        ASSERT_EQ(package->picture.size(), selection.size());
        const QPoint origin = selection.topLeft();
        QList<QRect> hidden;
        for (const qx::capture::annot::Item& item : package->document.items) {
            if (item.kind == qx::capture::annot::Kind::Redact)
                hidden.append(qx::capture::annot::itemRect(item).translated(origin));
        }

        // An address shows when some of its ink in the selection is left uncovered:
        // more than two pixels, and more than a fiftieth of it.
        int shown = 0, seen = 0, cut = 0;
        QStringList left;
        for (const PageLine& line : page.lines) {
            for (const QRect& box : line.secrets) {
                const auto [ink, uncovered] = inkIn(page, box, selection, hidden);
                if (ink == 0)
                    continue;
                ++seen;
                cut += !selection.contains(box);
                if (uncovered > std::max(2, ink / 50)) {
                    ++shown;
                    left.append(line.text + QStringLiteral(": %1 of %2 px").arg(uncovered).arg(ink));
                }
            }
        }
        EXPECT_GE(seen, 10);
        EXPECT_GE(cut, 2) << "the edges cut through lines of addresses";
        EXPECT_EQ(shown, 0) << shown << " of " << seen << " shown, in\n" << left.join(QLatin1Char('\n')).toStdString();
        window.hide();
        ASSERT_TRUE(captureClosed(*host));
    }
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(patience), 0);
}
