// The tip of a recording panel's button through the real plug-in, as the
// screen shows it: a line all round it in every style and scheme, apart from
// the tip's fill and from the desktop under it, at 1× and 1.5×.
#include "backdrop.h"
#include "recording_run.h"

#include <QColor>
#include <QDir>
#include <QHash>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace qx::testhost;

namespace {

int difference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

std::string colourName(QRgb c)
{
    return QColor(c).name().toStdString();
}

// The commonest colour of a row of a picture, from x = `from` to `to`.
QRgb commonest(const QImage& picture, int y, int from, int to)
{
    QHash<QRgb, int> counts;
    for (int x = from; x <= to; ++x)
        ++counts[picture.pixel(x, y)];
    QRgb most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(most))
            most = it.key();
    }
    return most;
}

// What is wrong with the edge of a tip at `tip` in `shown`, a picture of the
// screen, when `before` is the same picture before the tip came; empty when
// the outermost pixels on each side differ from the fill inside, and from the
// desktop where the tip lies over it (near its button it may lie over its own
// panel, whose background a soft style's edge is made to match), and the
// pixels just outside are unchanged.
std::string edgeProblem(const QImage& shown, const QImage& before, const QRect& tip, double scale, Backdrop& backdrop)
{
    // The fill, in the gap between the edge and the words.
    const int inset = int(std::ceil(2 * scale)) + 1;
    const QRgb fill = commonest(shown, tip.top() + inset, tip.left() + inset, tip.right() - inset);
    std::string problems;
    const auto side = [&](const char* name, QPoint from, QPoint step, QPoint out, int count) {
        int edge = 0, kept = 0;
        std::string example;
        // The corners may be rounded or blended: three pixels at each end are left out.
        for (int i = 3; i < count - 3; ++i) {
            const QPoint p = from + step * i;
            const QRgb seen = shown.pixel(p), under = before.pixel(p);
            const bool overDesktop = near(under, backdrop.colourAt(p.x(), p.y()), 2);
            const bool drawn = difference(seen, fill) >= 6 && (!overDesktop || difference(seen, under) >= 6);
            edge += drawn;
            if (!drawn && example.empty())
                example = " (" + colourName(seen) + " beside the fill " + colourName(fill) + " over "
                    + colourName(under) + ")";
            kept += difference(shown.pixel(p + out), before.pixel(p + out)) <= 2;
        }
        const int looked = count - 6;
        if (edge < looked * 95 / 100)
            problems += std::string(" ") + name + ": " + std::to_string(looked - edge) + " of " + std::to_string(looked)
                + " pixels show no edge" + example + ";";
        if (kept < looked * 95 / 100)
            problems += std::string(" ") + name + ": the tip reaches past its window;";
    };
    side("top", tip.topLeft(), {1, 0}, {0, -1}, tip.width());
    side("bottom", tip.bottomLeft(), {1, 0}, {0, 1}, tip.width());
    side("left", tip.topLeft(), {0, 1}, {-1, 0}, tip.height());
    side("right", tip.topRight(), {0, 1}, {1, 0}, tip.height());
    return problems;
}

class ButtonTipRun : public RecordingRun { };

} // namespace

TEST_F(ButtonTipRun, ATipHasAnEdgeInEveryStyleAndScheme)
{
    const QString review = qEnvironmentVariable("QUILLET_REVIEW_DIR");
    for (const char* scale : {"1", "1.5"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        const double factor = std::stod(scale);
        Backdrop backdrop;
        auto host = start("", {{"QT_SCALE_FACTOR", scale}});
        const pid_t pid = host->process().pid();
        ASSERT_NO_FATAL_FAILURE(openPanel(*host));
        for (const char* style : {"fluent", "liquid", "tactile", "brand"}) {
            for (const char* scheme : {"light", "dark"}) {
                SCOPED_TRACE(std::string(style) + " " + scheme);
                host->notify("appearance", {{"uiStyle", style}, {"themeSetting", scheme}});
                ASSERT_TRUE(host->request("trayMenu")) << host->process().log(); // answered once the look is applied
                // No tip shows, not even the one of the button that has the keyboard.
                ASSERT_TRUE(tipsGone(probe, {1200, 900}));
                const auto panel = probe.waitSettled("RecordingPanel");
                const auto onScreen = shownPanel(probe, pid);
                ASSERT_TRUE(panel && onScreen);
                const QRect screen(0, 0, 1920, 1080);
                const QImage before = backdrop.picture(screen);
                const auto tip = hoverForTip(probe, pid, *panel, *onScreen, factor, QStringLiteral("recordingArea"));
                ASSERT_TRUE(tip) << "no tip came";
                const QRect place(tip->onScreen.x, tip->onScreen.y, tip->onScreen.width, tip->onScreen.height);
                ASSERT_TRUE(screen.adjusted(1, 1, -1, -1).contains(place));
                ASSERT_FALSE(before.isNull());
                // Its window may show before it is drawn, and goes after five
                // seconds: the edge is looked for until then.
                QImage shown;
                std::string problem;
                eventually(
                    [&] {
                        shown = backdrop.picture(screen);
                        problem = shown.isNull() ? "no picture of the screen"
                                                 : edgeProblem(shown, before, place, factor, backdrop);
                        return problem.empty();
                    },
                    4s);
                EXPECT_EQ(problem, "");
                const QImage picture = shown.copy(place.adjusted(-4, -4, 4, 4));
                if (!review.isEmpty() && QDir().mkpath(review))
                    picture.save(
                        QDir(review).filePath(QStringLiteral("button-tip-%1-%2-%3.png").arg(scale, style, scheme)));
            }
        }
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}
