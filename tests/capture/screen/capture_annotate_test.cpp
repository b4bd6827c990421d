// Annotating inside the capture overlay as a person does: tools by key, drawn
// with the pointer, undone and redone from the keyboard, and the toolbar
// moved with its grip; the copy carries the picture and its annotations.

#include "capture/annotation/annotation_package.h"
#include "capture/annotation/compositor.h"
#include "capture/screen/capture_screen.h"
#include "capture/uikit/system_theme.h"
#include "tests/capture/screen/capture_driver.h"
#include "tests/capture/screen/log_lines.h"
#include "tests/capture/screen/x_display.h"
#include "tests/capture/uikit/xtest_keys.h"

#include <algorithm>
#include <utility>

using namespace capture_test;
using qx::capture::AnnotationModel;
using qx::capture::CapturePhase;
using qx::platform::drag;
using qx::platform::movePointer;
namespace annot = qx::capture::annot;
using screen_test::XDisplay;

namespace {

// Drives a running capture overlay with synthetic pointer and key input and checks three results:
// the annotation model, the overlay's own items and the copy handed to the driver. The fixture
// paints a known desktop, and every test opens its capture through select(), which leaves a
// rectangle in the Selected phase. Input takes effect some time after it is sent, so a step has to
// be waited for with driver_.waitFor before the next one builds on it. Two units meet here: input
// and selections are in screen pixels, while item geometry is logical and differs by the device
// pixel ratio.
QString scaleTag()
{
    // An unset variable counts as 1 and gives "1x", and "1.5" gives "1.5x". The tag ends the
    // review image names, so runs at different scales do not share a name.
    const QString factor = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    return factor == QLatin1String("1") ? QStringLiteral("1x") : factor + QStringLiteral("x");
}

// GoogleTest builds a new fixture for each test, so the display, the driver and what the driver
// has seen start afresh. A test that runs two captures, such as the recall test, shares them
// between both.
class CaptureAnnotateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stripes, so that a redaction has something to hide.
        std::vector<std::pair<QRect, QRgb>> fill;
        // The stripes are 20 pixels high and start every 40, so y 200 to 219 is striped and y 220
        // to 239 is plain ground. Tests that compare pixels must stay on one row or allow for
        // this.
        for (int y = 0; y < 1080; y += 40)
            fill.push_back({QRect(0, y, 1920, 20), 0x2D5F8Bu});
        // The ground covers the whole screen and overlaps each stripe, so it goes to the front of
        // the list, ahead of them.
        fill.insert(fill.begin(), {QRect(0, 0, 1920, 1080), 0xE8E4D8u});
        display_.paintRoot(fill);
        // Parks the pointer outside all the rectangles the tests select, so no test begins with it
        // resting on its own selection.
        movePointer({1500, 900});
    }

    CaptureSession& session() { return driver_.capture->session(); }
    // Dereferences without a check, so call it only while the session has an annotation model,
    // which the tests do after select().
    AnnotationModel& model() { return *session().annotation(); }

    // Starts a capture and selects the rectangle by dragging it.
    void select(QPoint from, QPoint to)
    {
        // A failed ASSERT in a helper leaves only the helper. The test body goes on, with the
        // failure already recorded.
        ASSERT_TRUE(driver_.startAndWait());
        ASSERT_EQ(drag({from.x(), from.y()}, {to.x(), to.y()}), qx::platform::error::success);
        // The drag returns once its input is sent, not once the overlay has handled it. Reading
        // the phase without waiting could still find the one before.
        ASSERT_TRUE(driver_.waitFor([&] { return session().phase() == CapturePhase::Selected; }));
    }

    // Chooses a tool by its key and draws one drag with it.
    void drawWith(std::uint32_t keysym, int tool, QPoint from, QPoint to)
    {
        // Taken before the drag, so the helper works with any number of items already drawn. The
        // wait below expects exactly one more.
        const int before = model().itemCount();
        // A tool's key is a toggle: pressed again, it drops the tool. This helper therefore needs
        // a tool that is not already chosen, or the wait for it would time out.
        CaptureDriver::key(keysym);
        ASSERT_TRUE(driver_.waitFor([&] { return model().tool() == tool; }));
        ASSERT_EQ(drag({from.x(), from.y()}, {to.x(), to.y()}), qx::platform::error::success);
        // The count alone is not enough. The gesture must have ended too, or the next key could
        // arrive in the middle of the drawing.
        ASSERT_TRUE(driver_.waitFor([&] { return model().itemCount() == before + 1 && !model().gestureActive(); }));
    }

    // value(0) gives null when there is no overlay, so callers need a capture that is showing.
    QQuickWindow* overlay() const { return CaptureDriver::overlays().value(0); }
    // An item's centre in screen pixels, where synthetic input goes.
    QPoint screenCentre(QQuickItem* at) const
    {
        // mapToGlobal answers in logical units, and synthetic input wants pixels. At a ratio of
        // 1.5 a centre at (200, 100) becomes (300, 150).
        const QPointF logical = at->mapToGlobal(QPointF(at->width() / 2, at->height() / 2));
        return (logical * overlay()->devicePixelRatio()).toPoint();
    }
    QQuickItem* item(const char* name) const { return CaptureDriver::item(overlay(), QString::fromLatin1(name)); }

    // Saves the overlay once two frames in a row are the same: every fade has ended.
    void settledReview(const QString& name)
    {
        QImage last, now;
        ASSERT_TRUE(driver_.waitFor([&] {
            driver_.settle();
            // The new frame goes into now and the one it replaces into last. The first pass leaves
            // last null, the second compares frames one and two, and so on until a pair matches.
            last = std::exchange(now, overlay()->grabWindow());
            // The null check keeps the first pass, which has no earlier frame, from counting as a
            // match.
            return !last.isNull() && last == now;
        }));
        CaptureDriver::review(overlay(), name);
    }

    // Members are built in this order and destroyed in reverse, so the display exists before the
    // driver and outlives it.
    XDisplay display_;
    CaptureDriver driver_;
};

} // namespace

// Draws four items, takes them through undo and redo, copies, then renders the package again and
// compares the pixels. It covers both the picture the user gets and the data that lets it be
// edited later.
TEST_F(CaptureAnnotateTest, DrawnAnnotationsReachTheCopyExactlyAsTheCompositorDrawsThem)
{
    select({200, 150}, {1000, 700});
    // These are the numbers model().tool() reports, and they do not follow the keys: key 1 chooses
    // tool 0 and key 3 chooses tool 2.
    const int rect = 0, arrow = 2, text = 6, redact = 8;
    drawWith(XK_1, rect, {250, 200}, {420, 320});
    drawWith(XK_3, arrow, {480, 220}, {640, 340});
    // From y 420 to 620 this box crosses five stripes, those starting at 440, 480, 520, 560 and
    // 600.
    drawWith(XK_b, redact, {700, 420}, {900, 620});

    // Text: a click opens the box, the words are typed, Ctrl+Enter ends them.
    CaptureDriver::key(XK_t);
    ASSERT_TRUE(driver_.waitFor([&] { return model().tool() == text; }));
    ASSERT_EQ(qx::platform::click({300, 480}), qx::platform::error::success);
    // Letters are tool keys too, as t and b are above. The box must be open before typing, or the
    // first letters could act on the overlay instead of becoming text.
    ASSERT_TRUE(driver_.waitFor([&] { return !model().editing().isEmpty(); }));
    for (const std::uint32_t keysym : {XK_q, XK_u, XK_i, XK_l, XK_l, XK_e, XK_t})
        CaptureDriver::key(keysym);
    ASSERT_TRUE(
        driver_.waitFor([&] { return model().editing().value(QStringLiteral("text")) == QStringLiteral("quillet"); }));
    // A plain Return adds a line to the text, so ending the edit takes the chord.
    ASSERT_TRUE(pressChord({QStringLiteral("Control_L"), QStringLiteral("Return")}));
    ASSERT_TRUE(driver_.waitFor([&] { return model().editing().isEmpty() && model().itemCount() == 4; }));
    settledReview(QStringLiteral("annotate-drawing-%1").arg(scaleTag()));

    // Undo and redo from the keys.
    ASSERT_TRUE(pressChord({QStringLiteral("Control_L"), QStringLiteral("z")}));
    ASSERT_TRUE(driver_.waitFor([&] { return model().itemCount() == 3; }));
    ASSERT_TRUE(pressChord({QStringLiteral("Control_L"), QStringLiteral("z")}));
    ASSERT_TRUE(driver_.waitFor([&] { return model().itemCount() == 2; }));
    ASSERT_TRUE(pressChord({QStringLiteral("Control_L"), QStringLiteral("y")}));
    ASSERT_TRUE(driver_.waitFor([&] { return model().itemCount() == 3; }));
    ASSERT_TRUE(pressChord({QStringLiteral("Control_L"), QStringLiteral("Shift_L"), QStringLiteral("z")}));
    ASSERT_TRUE(driver_.waitFor([&] { return model().itemCount() == 4; }));

    CaptureDriver::key(XK_Escape); // drops the text tool
    // -1 means that no tool is chosen. The Escape took only the tool: the capture is still open,
    // and the Return below copies it.
    ASSERT_TRUE(driver_.waitFor([&] { return model().tool() == -1; }));
    CaptureDriver::key(XK_Return);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 1; }));
    const QImage copied = driver_.seen.copied;
    // The selection includes both end pixels: 1000 - 200 + 1 = 801 and 700 - 150 + 1 = 551.
    EXPECT_EQ(copied.size(), QSize(801, 551));

    // The copy carries its annotation package: the picture under the
    // annotations and the document, which a compositor draws into the copy.
    ASSERT_FALSE(driver_.seen.project.isEmpty());
    EXPECT_EQ(driver_.seen.taken.value(0).project, driver_.seen.project);
    QString error;
    const std::optional<annot::Package> package = annot::unpack(driver_.seen.project, &error);
    ASSERT_TRUE(package) << qPrintable(error);
    QList<annot::Kind> kinds;
    for (const annot::Item& i : package->document.items)
        kinds.append(i.kind);
    // The items were drawn as rectangle, arrow, redaction, text. Sorting makes the check
    // independent of that order, so the expected list has to follow the order of the enum's
    // values.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(
        kinds, (QList<annot::Kind>{annot::Kind::Rect, annot::Kind::Arrow, annot::Kind::Text, annot::Kind::Redact}));
    EXPECT_EQ(package->picture.size(), copied.size());
    annot::Compositor compositor;
    const QImage drawn = compositor.render(package->document, package->picture, package->picture.rect());
    ASSERT_EQ(drawn.size(), copied.size());
    // Both images go to one format first, so that a different pixel layout does not count as a
    // difference. After that each pixel must match exactly.
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_RGB32), copied.convertToFormat(QImage::Format_RGB32));
    // Guards the comparison above: if the annotations were already in the package's picture, or
    // missing from both images, the two could match without proving anything.
    EXPECT_NE(package->picture.convertToFormat(QImage::Format_RGB32), copied.convertToFormat(QImage::Format_RGB32))
        << "the copy shows the annotations";
    EXPECT_TRUE(driver_.waitIdle());
}

TEST_F(CaptureAnnotateTest, TypingWordsOverSeveralLinesLeavesNoBindingLoop)
{
    // Created before select() so that it also collects what is logged while the capture starts.
    const LogLines qml(QStringLiteral("qrc:"));
    select({200, 150}, {1000, 700});
    CaptureDriver::key(XK_t);
    ASSERT_TRUE(driver_.waitFor([&] { return model().tool() == 6; }));
    ASSERT_EQ(qx::platform::click({300, 480}), qx::platform::error::success);
    ASSERT_TRUE(driver_.waitFor([&] { return !model().editing().isEmpty(); }));
    // Inside the box these keys only type: b does not choose the redaction tool, and Return breaks
    // the line. The two Returns in a row leave an empty line, giving "ab", "c", "", "d".
    for (const std::uint32_t keysym : {XK_a, XK_b, XK_Return, XK_c, XK_Return, XK_Return, XK_d})
        CaptureDriver::key(keysym);
    ASSERT_TRUE(driver_.waitFor(
        [&] { return model().editing().value(QStringLiteral("text")) == QStringLiteral("ab\nc\n\nd"); }));
    ASSERT_TRUE(pressChord({QStringLiteral("Control_L"), QStringLiteral("Return")}));
    ASSERT_TRUE(driver_.waitFor([&] { return model().editing().isEmpty() && model().itemCount() == 1; }));
    const QStringList loops = qml.lines().filter(QStringLiteral("Binding loop"));
    EXPECT_TRUE(loops.isEmpty()) << qPrintable(loops.join(QLatin1Char('\n')));
}

// Moves the toolbar freely, then against the screen's edge, then selects the same rectangle again
// to see the automatic place return.
TEST_F(CaptureAnnotateTest, TheGripMovesTheToolbarWithinTheScreenAndANewSelectionPutsItBack)
{
    select({300, 200}, {900, 600});
    QQuickItem* toolbar = item("captureToolbar");
    QQuickItem* grip = item("captureToolbarGrip");
    ASSERT_TRUE(toolbar && grip);
    ASSERT_TRUE(driver_.waitFor([&] { return toolbar->isVisible() && grip->isVisible(); }));
    // The automatic place, in logical units. It is kept to measure the first move and to compare
    // with at the end.
    const QPointF placed = toolbar->position();
    const QPoint at = screenCentre(grip);

    ASSERT_EQ(drag({at.x(), at.y()}, {at.x() + 120, at.y() + 60}), qx::platform::error::success);
    const qreal scale = overlay()->devicePixelRatio();
    // The pointer moves 120 pixels but the item is measured in logical units, so at a ratio of 1.5
    // it should travel 80. The wait is on x, after which y is checked once.
    ASSERT_TRUE(driver_.waitFor([&] { return std::abs(toolbar->x() - (placed.x() + 120 / scale)) < 1; }));
    EXPECT_NEAR(toolbar->y(), placed.y() + 60 / scale, 1);
    EXPECT_EQ(session().phase(), CapturePhase::Selected) << "the drag did not reach the selection";

    // Dragged past the screen's corner it stops at the edge.
    const QPoint now = screenCentre(grip);
    ASSERT_EQ(drag({now.x(), now.y()}, {1919, 1079}), qx::platform::error::success);
    // The grip is pulled to the screen's last pixel, and the toolbar's right and bottom edges must
    // end on the window's edges, within one unit.
    ASSERT_TRUE(driver_.waitFor([&] {
        return std::abs(toolbar->x() + toolbar->width() - overlay()->width()) < 1
            && std::abs(toolbar->y() + toolbar->height() - overlay()->height()) < 1;
    }));
    settledReview(QStringLiteral("annotate-toolbar-moved-%1").arg(scaleTag()));

    // A new selection drops the manual place.
    ASSERT_EQ(qx::platform::click({500, 400}, qx::platform::PointerButton::Right), qx::platform::error::success);
    ASSERT_TRUE(driver_.waitFor([&] { return session().phase() == CapturePhase::Hover; }));
    // The same rectangle as at the start, so the automatic place must come out equal to placed.
    ASSERT_EQ(drag({300, 200}, {900, 600}), qx::platform::error::success);
    ASSERT_TRUE(driver_.waitFor([&] { return session().phase() == CapturePhase::Selected && toolbar->isVisible(); }));
    EXPECT_EQ(toolbar->position(), placed);
}

TEST_F(CaptureAnnotateTest, TheToolbarStepsAsideWhileADrawingRunsOverIt)
{
    select({300, 200}, {900, 600});
    QQuickItem* toolbar = item("captureToolbar");
    ASSERT_TRUE(toolbar);
    // Waits for full opacity, so that the zero checked later comes from the drawing and not from
    // the toolbar still fading in.
    ASSERT_TRUE(driver_.waitFor([&] { return toolbar->isVisible() && toolbar->opacity() == 1; }));
    CaptureDriver::key(XK_1);
    ASSERT_TRUE(driver_.waitFor([&] { return model().tool() == 0; }));
    QQuickItem* row = item("captureToolbarRow1");
    // Worked out before the button goes down, while the toolbar is still in place.
    const QPoint over = screenCentre(row);
    using qx::platform::PointerButton;
    ASSERT_EQ(movePointer({500, 300}), qx::platform::error::success);
    // The press, moves and release are sent one by one instead of through drag(), because the
    // toolbar has to be checked while the button is held.
    ASSERT_EQ(qx::platform::pressButton(PointerButton::Left, true), qx::platform::error::success);
    ASSERT_EQ(movePointer({600, 450}), qx::platform::error::success);
    ASSERT_EQ(movePointer({over.x(), over.y()}), qx::platform::error::success);
    // Being transparent is not enough: the toolbar must be disabled as well, so that it does not
    // take the pointer from the drawing.
    ASSERT_TRUE(driver_.waitFor([&] { return toolbar->opacity() == 0 && !toolbar->isEnabled(); }));
    ASSERT_EQ(qx::platform::pressButton(PointerButton::Left, false), qx::platform::error::success);
    ASSERT_TRUE(driver_.waitFor([&] { return toolbar->opacity() == 1 && toolbar->isEnabled(); }));
    // The drawing survived its way over the toolbar and ended as one item.
    EXPECT_EQ(model().itemCount(), 1);
}

TEST_F(CaptureAnnotateTest, TheToolbarsButtonsActOnTheCapture)
{
    select({300, 200}, {900, 600});
    QQuickItem* rectTool = item("captureToolbarTool0");
    ASSERT_TRUE(rectTool);
    ASSERT_TRUE(driver_.waitFor([&] { return rectTool->isVisible() && item("captureToolbar")->opacity() == 1; }));
    // Works out the centre at each press, so it stays right if the toolbar has moved since the
    // last one.
    const auto press = [&](QQuickItem* at) {
        const QPoint p = screenCentre(at);
        ASSERT_EQ(qx::platform::click({p.x(), p.y()}), qx::platform::error::success);
    };
    press(rectTool);
    ASSERT_TRUE(driver_.waitFor([&] { return model().tool() == 0; }));
    // The click stayed with the toolbar and did not start another selection underneath.
    EXPECT_EQ(session().phase(), CapturePhase::Selected);

    // The key list opens from "?" and Esc closes it before it reaches the capture.
    QQuickItem* help = item("captureToolbarHelp");
    QObject* bar = item("captureToolbarBar");
    ASSERT_TRUE(help && bar);
    press(help);
    ASSERT_TRUE(driver_.waitFor([&] { return bar->property("keysOpen").toBool(); }));
    settledReview(QStringLiteral("annotate-keys-%1").arg(scaleTag()));
    CaptureDriver::key(XK_Escape);
    ASSERT_TRUE(driver_.waitFor([&] { return !bar->property("keysOpen").toBool(); }));
    EXPECT_EQ(model().tool(), 0) << "the Esc that closed the list did nothing more";
    EXPECT_NE(driver_.capture->state(), Capture::Idle);

    press(item("captureToolbar_copy"));
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 1; }));
    // Both ends count: 900 - 300 + 1 = 601 and 600 - 200 + 1 = 401.
    EXPECT_EQ(driver_.seen.copied.size(), QSize(601, 401));
}

TEST_F(CaptureAnnotateTest, RoundedCornersRoundTheShadesClearAreaAndTheCopy)
{
    select({300, 200}, {900, 600});
    QQuickItem* round = item("captureToolbarRound");
    QQuickItem* ring = item("captureCornerRing");
    ASSERT_TRUE(round && ring);
    ASSERT_TRUE(driver_.waitFor([&] { return round->isVisible() && item("captureToolbar")->opacity() == 1; }));
    EXPECT_FALSE(ring->isVisible());
    // The reference picture, which must be grabbed before the first click changes the corners.
    const QImage square = overlay()->grabWindow();
    // Each click goes one radius further, so the wait inside the loop keeps the clicks apart. The
    // last one leaves 20, which the checks below rely on.
    for (const int radius : {6, 12, 20}) {
        const QPoint p = screenCentre(round);
        ASSERT_EQ(qx::platform::click({p.x(), p.y()}), qx::platform::error::success);
        ASSERT_TRUE(driver_.waitFor([&] { return session().cornerRadius() == radius; }));
    }
    ASSERT_TRUE(ring->isVisible());
    const qreal dpr = overlay()->devicePixelRatio();
    // The session keeps the radius in screen pixels and the ring is drawn in logical units: at a
    // ratio of 1.5, 20 becomes about 13.33.
    EXPECT_NEAR(ring->property("radius").toDouble(), 20 / dpr, 0.01);
    // A pixel in the selection's corner, clear of its handle, is shaded now; the middle of its top edge is not.
    const QImage rounded = overlay()->grabWindow();
    // With radius 20 the corner's arc is centred on (320, 220). The point (306, 202) lies 14 and
    // 18 away, about 22.8, and so outside it. At radius 12 the same point would still be inside.
    // Both points share row 202, hence one stripe, and match while the corners are square.
    const QPoint corner(306, 202), edge(500, 202);
    EXPECT_EQ(square.pixel(corner), square.pixel(edge));
    EXPECT_NE(rounded.pixel(corner), square.pixel(corner));
    EXPECT_EQ(rounded.pixel(edge), square.pixel(edge));
    settledReview(QStringLiteral("annotate-rounded-%1").arg(scaleTag()));

    CaptureDriver::key(XK_Return);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 1; }));
    // The copy marks the rounding with transparency: its first pixel is clear, while the middle of
    // its top edge, 300 of 601, stays opaque.
    EXPECT_EQ(qAlpha(driver_.seen.copied.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(driver_.seen.copied.pixel(300, 0)), 255);
}

TEST_F(CaptureAnnotateTest, ARecalledSelectionTellsWhichOneItIs)
{
    select({300, 200}, {900, 600});
    // This finished capture gives the second one a selection to recall.
    CaptureDriver::key(XK_Return);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 1; }));
    ASSERT_TRUE(driver_.waitIdle());

    ASSERT_TRUE(driver_.startAndWait());
    CaptureDriver::key(XK_r);
    ASSERT_TRUE(driver_.waitFor([&] { return session().phase() == CapturePhase::Selected; }));
    // 0 is the newest selection. The label checked below counts from 1 and so shows it as 1.
    ASSERT_EQ(session().property("recalledSelection").toInt(), 0);
    // The index shows unless the key hints name the recalled selection themselves.
    QQuickItem* index = item("captureRecallIndex");
    QQuickItem* hints = nullptr;
    // The hints are found by a property they have, not by name. Only direct children of the
    // content item are searched, and the last match wins.
    for (QQuickItem* child : overlay()->contentItem()->childItems()) {
        if (child->property("showsRecalled").isValid())
            hints = child;
    }
    ASSERT_TRUE(index && hints);
    ASSERT_TRUE(driver_.waitFor([&] { return index->isVisible() || hints->property("showsRecalled").toBool(); }));
    // Two booleans that differ: exactly one of the two places names the recalled selection,
    // neither both nor none.
    EXPECT_NE(index->isVisible(), hints->property("showsRecalled").toBool());
    if (index->isVisible()) {
        const QString words = index->childItems().last()->property("text").toString();
        // The total is read from the session instead of being fixed, so the check holds for any
        // length of history.
        EXPECT_EQ(words, QStringLiteral("最近选区 1/%1 · R / Shift+R").arg(session().selectionHistoryCount()));
    }
}

// Needs a session in which the hint has not been shown. Other tests choose tools as well, so that
// state must not carry over from them.
TEST_F(CaptureAnnotateTest, TheFirstToolChosenEverShowsItsHintOnce)
{
    select({300, 200}, {900, 600});
    QQuickItem* hint = item("annotateToolHint");
    ASSERT_TRUE(hint);
    EXPECT_FALSE(hint->property("wanted").toBool());
    CaptureDriver::key(XK_1);
    ASSERT_TRUE(driver_.waitFor([&] { return hint->property("wanted").toBool(); }));
    EXPECT_TRUE(session().property("toolHintSeen").toBool());
    CaptureDriver::key(XK_1); // the tool goes, and with it the hint
    ASSERT_TRUE(driver_.waitFor([&] { return !hint->property("wanted").toBool() && model().tool() == -1; }));
    // A different tool, to show that the hint is spent for all tools and not just for the first
    // one.
    CaptureDriver::key(XK_3);
    ASSERT_TRUE(driver_.waitFor([&] { return model().tool() == 2; }));
    EXPECT_FALSE(hint->property("wanted").toBool()) << "seen once already";
}

TEST_F(CaptureAnnotateTest, AChosenToolShowsTheStylePanelBesideTheToolbarInLightAndDark)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the capture starts, so the overlay comes up in the scheme under test.
        qx::SystemTheme::setDarkScheme(dark);
        select({400, 300}, {1100, 700});
        QQuickItem* toolbar = item("captureToolbar");
        ASSERT_TRUE(toolbar);
        CaptureDriver::key(XK_3);
        ASSERT_TRUE(driver_.waitFor([&] { return model().tool() == 2; }));
        QQuickItem* panel = nullptr;
        // The panel is looked up again on each try, because it may not exist until a tool is
        // chosen.
        ASSERT_TRUE(driver_.waitFor([&] {
            panel = item("captureStylePanel");
            return panel && panel->isVisible();
        }));
        QQuickItem* bar = item("captureToolbarBar");
        ASSERT_TRUE(bar);
        // Below the selection: the toolbar's rows on top, the panel's row under them.
        const QRectF barBox = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        const QRectF panelBox = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        // The selection ends at pixel 700, which is converted to logical units here. The gap of 4
        // below is already logical.
        EXPECT_GE(barBox.top(), 700 / overlay()->devicePixelRatio());
        EXPECT_NEAR(panelBox.top(), barBox.bottom() + 4, 0.01);
        EXPECT_TRUE(item("captureToolbarSelect")->isVisible());
        settledReview(QStringLiteral("annotate-toolbar-%1-%2")
                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), scaleTag()));

        // Choosing the tool again drops it and the panel goes.
        CaptureDriver::key(XK_3);
        ASSERT_TRUE(driver_.waitFor([&] { return model().tool() == -1 && !panel->isVisible(); }));
        // Ends this capture and waits for idle, so that the second turn can start its own.
        session().act(CaptureSession::Cancel);
        ASSERT_TRUE(driver_.waitIdle());
    }
    // The scheme is set through a static call and not on the fixture, so it is put back for
    // whatever runs next.
    qx::SystemTheme::setDarkScheme(false);
}

int main(int argc, char** argv)
{
    return capture_test::runCaptureTests(argc, argv);
}
