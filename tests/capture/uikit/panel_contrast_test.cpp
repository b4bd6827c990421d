// The style panel's buttons, checked and not, in every style, light and dark:
// their marks must read on the faces the styles draw under them.
#include "quick_fixture.h"

#include "capture/uikit/system_theme.h"

#include <QtGui/QImage>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// A stand-in for the annotation model: the panel only reads its panel map.
constexpr char panelWindow[] = R"(
import QtQuick
import Quillet
Item {
    property alias panelMap: model.panel
    QtObject {
        id: model
        property var panel: ({})
        property bool picking: false
        property bool smartBusy: false
        property bool smartFound: false
        function setPanel(change) {}
        function pickColor(on) {}
    }
    Rectangle { anchors.fill: parent; z: -2000; color: Theme.background }
    WindowEdge { fill: Theme.background }
    AnnotateStylePanel { objectName: "panel"; x: 4; y: 4; annot: model; picker: true }
}
)";

const QVariantMap linePanel{{QStringLiteral("kind"), 2}, {QStringLiteral("lineMode"), QStringLiteral("straight")},
    {QStringLiteral("hollowArrow"), true}, {QStringLiteral("endBars"), false},
    {QStringLiteral("widths"), QVariantList{2, 4, 8}}, {QStringLiteral("width"), 4},
    {QStringLiteral("lineStyle"), QStringLiteral("solid")}, {QStringLiteral("fill"), QStringLiteral("soft")}};
// The same line panel with other buttons checked, for faces that fade in and out.
const QVariantMap linePanelSwitched{{QStringLiteral("kind"), 2},
    {QStringLiteral("lineMode"), QStringLiteral("polyline")}, {QStringLiteral("hollowArrow"), false},
    {QStringLiteral("endBars"), true}, {QStringLiteral("widths"), QVariantList{2, 4, 8}}, {QStringLiteral("width"), 2},
    {QStringLiteral("lineStyle"), QStringLiteral("dashed")}, {QStringLiteral("fill"), QStringLiteral("none")}};
const QVariantMap textPanel{{QStringLiteral("kind"), 6}, {QStringLiteral("sizes"), QVariantList{14, 18, 24}},
    {QStringLiteral("size"), 18}, {QStringLiteral("bold"), true}, {QStringLiteral("boxed"), true}};

double luminance(QRgb c)
{
    const auto linear = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The face is the commonest colour inside the button, the mark the pixel that
// stands out from it most; the answer is the contrast of the two.
double markContrast(const QImage& picture, const QRect& box, QRgb* face)
{
    std::map<QRgb, int> counts;
    for (int y = box.top() + 2; y <= box.bottom() - 2; ++y) {
        for (int x = box.left() + 2; x <= box.right() - 2; ++x)
            ++counts[picture.pixel(x, y) | 0xFF000000u];
    }
    *face = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const double faceLight = luminance(*face);
    double best = 1;
    for (const auto& [colour, count] : counts)
        best = std::max(best, contrast(faceLight, luminance(colour)));
    return best;
}

// An item by name among the visual children, where the delegates of repeaters live too.
QQuickItem* findItem(QQuickItem* item, const char* name)
{
    if (!item || item->objectName() == QLatin1String(name))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

struct Look {
    Look(const QString& style, bool dark)
    {
        qx::SystemTheme::setUiStyle(style);
        qx::SystemTheme::setDarkScheme(dark);
    }
    ~Look()
    {
        qx::SystemTheme::setUiStyle(QStringLiteral("fluent"));
        qx::SystemTheme::setDarkScheme(false);
    }
};

// Waits until two pictures in a row are the same: every fade has ended.
QImage settledPicture(QuickFixture& fixture)
{
    QImage last;
    QImage now;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            fixture.waitForFrame();
            last = std::exchange(now, fixture.view().grabWindow());
            return !last.isNull() && last == now;
        },
        10000));
    return now;
}

} // namespace

TEST(StylePanelContrast, EveryButtonsMarkReadsOnItsFaceInEveryStyle)
{
    const char* buttons[] = {"lineMode_straight", "lineMode_polyline", "lineMode_bezier", "hollowArrowButton",
        "endBarsButton", "width_2", "width_4", "lineStyle_solid", "lineStyle_dashed", "fill_none", "fill_soft",
        "eyedropper", "size_14", "size_18", "boldButton", "boxedButton", "resetButton"};
    for (const char* style : {"fluent", "liquid", "brand", "tactile"}) {
        for (const bool dark : {false, true}) {
            Look look(QString::fromLatin1(style), dark);
            QuickFixture fixture;
            ASSERT_TRUE(fixture.load(panelWindow, QSize(1100, 48)));
            settledPicture(fixture); // the panel has faded in
            int checkedButtons = 0;
            const auto check = [&](const QImage& picture, const QString& name) {
                for (const char* button : buttons) {
                    QQuickItem* item = findItem(fixture.root(), button);
                    if (!item || !item->isVisible())
                        continue;
                    ++checkedButtons;
                    const QRect box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect();
                    QRgb face = 0;
                    const double shown = markContrast(picture, box, &face);
                    EXPECT_GE(shown, 3.0)
                        << qPrintable(name) << " " << button << (item->property("checked").toBool() ? " checked" : "")
                        << " on " << qPrintable(QColor(face).name());
                }
            };
            const QString prefix
                = QStringLiteral("panel-marks-%1-%2-")
                      .arg(QLatin1String(style), dark ? QStringLiteral("dark") : QStringLiteral("light"));
            const std::pair<const QVariantMap*, const char*> maps[]
                = {{&linePanel, "line"}, {&linePanelSwitched, "line-switched"}, {&textPanel, "text"}};
            for (const auto& [map, what] : maps) {
                fixture.root()->setProperty("panelMap", *map);
                // The first frame after the change, while faces fade, and the settled one.
                ASSERT_TRUE(fixture.waitForFrame());
                check(fixture.view().grabWindow(), prefix + QLatin1String(what) + QStringLiteral(" (fading)"));
                check(settledPicture(fixture), prefix + QLatin1String(what));
                fixture.saveReview(prefix + QLatin1String(what));
            }
            // A checked and an unchecked button under the pointer, then pressed.
            fixture.root()->setProperty("panelMap", linePanel);
            settledPicture(fixture);
            for (const char* button : {"lineMode_straight", "lineMode_bezier"}) {
                QQuickItem* item = findItem(fixture.root(), button);
                ASSERT_TRUE(item) << button;
                const QPoint at = centreOf(item);
                QTest::mouseMove(&fixture.view(), at);
                check(settledPicture(fixture), prefix + QLatin1String(button) + QStringLiteral(" hovered"));
                QTest::mousePress(&fixture.view(), Qt::LeftButton, {}, at);
                check(settledPicture(fixture), prefix + QLatin1String(button) + QStringLiteral(" pressed"));
                QTest::mouseRelease(&fixture.view(), Qt::LeftButton, {}, at);
            }
            // Every listed button shows in one of the panels, each looked at several times.
            EXPECT_GE(checkedButtons, 3 * static_cast<int>(std::size(buttons)));
        }
    }
}
