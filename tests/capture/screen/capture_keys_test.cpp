// The overlay's keys as a person presses them: sizes typed into the size
// box, recalled selections, the colour under the magnifier, previous shots
// and the key hints, on the real controller and overlay.

#include "capture/screen/capture_screen.h"
#include "capture/stores/capture_history.h"
#include "capture/util/capture_util.h"
#include "tests/capture/screen/capture_driver.h"
#include "tests/capture/screen/x_display.h"
#include "tests/capture/uikit/xtest_keys.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>

using namespace capture_test;
using qx::capture::CapturePhase;
using qx::capture::CaptureScreen;
using qx::capture::ColorFormat;
using qx::platform::click;
using qx::platform::movePointer;
using screen_test::XDisplay;

namespace {

// The expected rectangles below are worked out for a desktop of exactly this size, from the
// whole-screen selection to the "right half" check at x = 960, so the display under test has to
// match it.
const QRect wholeScreen(0, 0, 1920, 1080);
// Covers x 100 to 139 and y 100 to 129. The colour test points inside it, while the usual resting
// place (700, 700) lies outside it, on the background.
const QRect block(100, 100, 40, 30);

class CaptureKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        paint(0x336699);
        // Parks the pointer over bare background, so that a capture starts from the same hover in
        // tests that do not move it first.
        movePointer({700, 700});
    }

    // The block lies inside the background rectangle and is listed after it, since it has to end
    // up on top: the colour test reads green there whatever background is passed.
    void paint(QRgb background) { display_.paintRoot({{wholeScreen, background}, {block, 0x00FF00}}); }

    // Gives the selection in desktop coordinates, as it is stored relative to its screen. With no
    // selection the result is a null rectangle, which equals none of the expected ones, so a wait
    // can poll this before anything is selected.
    QRect selectedGlobal() const
    {
        CaptureSession& s = driver_.capture->session();
        return s.hasSelection() ? s.toGlobal(s.selection().screen, s.selection().rect) : QRect();
    }

    // A click where no window is selects the whole screen.
    void selectWholeScreen()
    {
        // The ASSERT macros need a void function and return only from this helper; a failure here
        // is recorded, and the calling test goes on with its next line.
        ASSERT_EQ(click({700, 700}), qx::platform::error::success);
        ASSERT_TRUE(driver_.waitFor([&] { return selectedGlobal() == wholeScreen; }));
    }

    // Takes decimal digits only. The digit keysyms run on from XK_0, so '6' becomes XK_0 + 6,
    // which is XK_6; any other character would send an unrelated key.
    static void type(const char* digits)
    {
        for (const char* c = digits; *c; ++c)
            CaptureDriver::key(XK_0 + (*c - '0'));
    }

    // Declared before the driver because members are built in order and destroyed in reverse: the
    // display is there before the driver starts and is still there while the driver is torn down.
    XDisplay display_;
    CaptureDriver driver_;
};

TEST_F(CaptureKeysTest, ShiftArrowSizeBoxAndRecall)
{
    ASSERT_TRUE(driver_.startAndWait());
    QQuickWindow* overlay = driver_.overlays().value(0);
    ASSERT_NE(overlay, nullptr);
    selectWholeScreen();
    // Shift with Left takes one pixel off the right edge: the width goes from 1920 to 1919 and the
    // origin stays at (0, 0).
    ASSERT_TRUE(pressChord({QStringLiteral("Shift_L"), QStringLiteral("Left")}));
    ASSERT_TRUE(driver_.waitFor([&] { return selectedGlobal() == QRect(0, 0, 1919, 1080); }));

    // F opens the size box with the selection's numbers, the width field focused.
    CaptureDriver::key(XK_f);
    QQuickItem* panel = CaptureDriver::item(overlay, QStringLiteral("captureSizePanel"));
    QQuickItem* widthField = CaptureDriver::item(overlay, QStringLiteral("captureSizeWidth"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(widthField, nullptr);
    ASSERT_TRUE(driver_.waitFor([&] { return panel->isVisible() && widthField->hasActiveFocus(); }));
    driver_.settle();
    CaptureDriver::review(overlay, QStringLiteral("size-box"));
    // The digits replace what the focused field held. Had they been added to it, the width would
    // not come out as 640.
    type("640");
    CaptureDriver::key(XK_Tab);
    type("480");
    CaptureDriver::key(XK_Return);
    // Applying a size to an existing selection keeps its top-left corner, here (0, 0).
    ASSERT_TRUE(driver_.waitFor([&] { return selectedGlobal() == QRect(0, 0, 640, 480); }));
    EXPECT_TRUE(driver_.waitFor([&] { return !driver_.capture->session().sizeEditing() && !panel->isVisible(); }));
    QQuickItem* label = CaptureDriver::item(overlay, QStringLiteral("captureSizeText"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("640 × 480"));

    // The copied selection comes back with R in the next capture.
    CaptureDriver::key(XK_Return);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 1; }));
    EXPECT_EQ(driver_.seen.copied.size(), QSize(640, 480));
    // The first capture has to be over before another is started, and R needs its selection to
    // have been remembered.
    ASSERT_TRUE(driver_.waitIdle());
    ASSERT_TRUE(driver_.startAndWait());
    CaptureDriver::key(XK_r);
    ASSERT_TRUE(driver_.waitFor([&] { return selectedGlobal() == QRect(0, 0, 640, 480); }));
    // Index 0 is the selection recalled by the first press of R.
    EXPECT_EQ(driver_.capture->session().recalledSelection(), 0);
    QQuickItem* index = CaptureDriver::item(driver_.overlays().value(0), QStringLiteral("captureRecallIndex"));
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(driver_.waitFor([&] { return index->isVisible(); }));
}

TEST_F(CaptureKeysTest, SizeBoxFieldsFollowTheRatioAndTheListWraps)
{
    CaptureSession& session = driver_.capture->session();
    // Two presets, a 16 : 9 ratio and a fixed 640 × 480. Together with the adding row they give
    // the list rows 0, 1 and 2 that the arrow steps below count on.
    session.setSizePresets({{QSize(16, 9), true}, {QSize(640, 480), false}});
    ASSERT_TRUE(driver_.startAndWait());
    QQuickWindow* overlay = driver_.overlays().value(0);
    QQuickItem* box = CaptureDriver::item(overlay, QStringLiteral("captureSizeBox"));
    QQuickItem* list = CaptureDriver::item(overlay, QStringLiteral("captureSizeList"));
    QQuickItem* widthField = CaptureDriver::item(overlay, QStringLiteral("captureSizeWidth"));
    QQuickItem* heightField = CaptureDriver::item(overlay, QStringLiteral("captureSizeHeight"));
    QQuickItem* add = CaptureDriver::item(overlay, QStringLiteral("captureSizeAdd"));
    ASSERT_TRUE(box && list && widthField && heightField && add);
    const auto text = [](QQuickItem* field) { return field->property("text").toString(); };

    // Opened without a selection, the list shows and the fields hold the hovered size.
    CaptureDriver::key(XK_f);
    ASSERT_TRUE(driver_.waitFor([&] { return list->isVisible() && widthField->hasActiveFocus(); }));
    // The pointer rests on the bare desktop, so the hovered size is that of the whole screen.
    EXPECT_EQ(text(widthField), QStringLiteral("1920"));
    type("640");
    CaptureDriver::key(XK_Tab);
    // Focus moves some time after the key is sent; without this wait the next digits could still
    // land in the width field.
    ASSERT_TRUE(driver_.waitFor([&] { return heightField->hasActiveFocus(); }));
    type("480");
    // Waiting for the last digit to show lets the two checks below read their values directly.
    ASSERT_TRUE(driver_.waitFor([&] { return text(heightField) == QStringLiteral("480"); }));
    EXPECT_TRUE(box->property("typed").toBool());
    EXPECT_FALSE(add->isEnabled()) << "640 × 480 is a preset already";
    driver_.settle();
    CaptureDriver::review(overlay, QStringLiteral("size-box-list"));

    // Up from no row goes to the adding row, and the rows wrap round.
    struct Step {
        std::uint32_t key;
        int current;
    };
    // Rows 0 and 1 are the presets and 2 is the adding row. From no row, Up gives 2 and Up again
    // 1; Down returns to 2, and one more Down wraps to 0.
    for (const Step step : {Step{XK_Up, 2}, Step{XK_Up, 1}, Step{XK_Down, 2}, Step{XK_Down, 0}}) {
        CaptureDriver::key(step.key);
        EXPECT_TRUE(driver_.waitFor([&] { return box->property("current").toInt() == step.current; })) << step.current;
    }

    // With 16 : 9 locked the other field follows what is typed and stepped.
    session.lockRatio(16, 9);
    // F4 folds the list away but leaves the box open. Until now the arrows moved through the rows;
    // from here Shift with Up steps the number in the focused field.
    CaptureDriver::key(XK_F4);
    ASSERT_TRUE(driver_.waitFor([&] { return !list->isVisible(); }));
    ASSERT_TRUE(pressChord({QStringLiteral("Shift_L"), QStringLiteral("Tab")}));
    ASSERT_TRUE(driver_.waitFor([&] { return widthField->hasActiveFocus(); }));
    type("1600");
    // 1600 × 9 / 16 = 900.
    ASSERT_TRUE(driver_.waitFor([&] { return text(heightField) == QStringLiteral("900"); }));
    CaptureDriver::key(XK_Tab);
    // The step is 10, so the height goes from 900 to 910. The width follows as 910 × 16 / 9 =
    // 1617.8, rounded to 1618.
    ASSERT_TRUE(pressChord({QStringLiteral("Shift_L"), QStringLiteral("Up")}));
    ASSERT_TRUE(driver_.waitFor([&] { return text(heightField) == QStringLiteral("910"); }));
    EXPECT_EQ(text(widthField), QStringLiteral("1618"));

    // Enter makes a selection of that size round the pointer and closes the box.
    CaptureDriver::key(XK_Return);
    // Only the size is compared. Centred on the pointer at (700, 700), the selection would begin
    // at x = 700 - 809 = -109, outside the screen, so its place is not simply derived from the
    // pointer.
    ASSERT_TRUE(driver_.waitFor([&] { return selectedGlobal().size() == QSize(1618, 910); }));
    EXPECT_TRUE(driver_.waitFor([&] { return !session.sizeEditing(); }));
}

TEST_F(CaptureKeysTest, CCopiesTheColourInTheChosenFormatAndShiftCyclesIt)
{
    driver_.capture->session().setColorFormat(ColorFormat::Rgb);
    // Drops anything recorded up to now, so the list checked below holds only what the Shift press
    // reports.
    driver_.seen.formats.clear();
    movePointer({120, 110});
    ASSERT_TRUE(driver_.startAndWait());
    QQuickWindow* overlay = driver_.overlays().value(0);
    CaptureScreen* screen = driver_.capture->session().screenOf(0);
    // A one-pixel move after the overlay is up gives it a pointer event of its own. Both points
    // are inside the green block, so the expected colour is the same.
    movePointer({121, 111});
    ASSERT_TRUE(
        driver_.waitFor([&] { return screen->magnifierShown() && screen->color() == QStringLiteral("#00FF00"); }));
    EXPECT_EQ(screen->colorText(), QStringLiteral("rgb(0, 255, 0)"));

    // Shift pressed and let go alone steps to the next format and saves it.
    CaptureDriver::key(XK_Shift_L);
    ASSERT_TRUE(driver_.waitFor([&] { return !driver_.seen.formats.isEmpty(); }));
    EXPECT_EQ(driver_.seen.formats, QStringList{QStringLiteral("hsl")});
    // The expected text comes from the same formatting function the program uses, so this checks
    // which format was chosen, not how HSL is written.
    const QString hsl = qx::capture::colorText(0xFF00FF00u, ColorFormat::Hsl);
    EXPECT_EQ(screen->colorText(), hsl);
    EXPECT_EQ(screen->flash(), QStringLiteral("颜色格式：HSL"));
    driver_.settle();
    CaptureDriver::review(overlay, QStringLiteral("colour-format"));

    CaptureDriver::key(XK_c);
    ASSERT_TRUE(driver_.waitFor([&] { return !driver_.seen.colors.isEmpty(); }));
    EXPECT_EQ(driver_.seen.colors.first(), hsl);
    // Copying a colour ends the capture, and the count below shows that no picture was copied
    // along with it.
    EXPECT_TRUE(driver_.waitIdle());
    EXPECT_EQ(driver_.seen.copies, 0);
}

TEST_F(CaptureKeysTest, PreviousShotsShowAndCanBeSavedAgain)
{
    QTemporaryDir history;
    QTemporaryDir saved;
    driver_.capture->setHistoryFolder(history.path());
    driver_.capture->setHistoryLimit(5);
    driver_.saveFolder = saved.path();

    // A first capture of the blue desktop, kept in the history.
    ASSERT_TRUE(driver_.startAndWait());
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.capture->session().phase() == CapturePhase::Hover; }));
    // The last argument is true for pressing and false for letting go. Letting go first makes sure
    // the button is up before the drag begins.
    qx::platform::pressButton(qx::platform::PointerButton::Left, false);
    movePointer({200, 200});
    qx::platform::pressButton(qx::platform::PointerButton::Left, true);
    movePointer({300, 260});
    movePointer({400, 300});
    qx::platform::pressButton(qx::platform::PointerButton::Left, false);
    // Both end pixels belong to the selection: from 200 to 400 is 201 pixels across, and from 200
    // to 300 is 101 down.
    ASSERT_TRUE(driver_.waitFor([&] { return selectedGlobal() == QRect(200, 200, 201, 101); }));
    CaptureDriver::key(XK_Return);
    // The history entry is waited for as well as the copy, because the next capture has to find it
    // in the folder.
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 1 && driver_.seen.historyWritten >= 1; }));
    ASSERT_TRUE(driver_.waitIdle());

    // The desktop turns orange; "," shows the blue shot with its selection.
    paint(0xCC5500);
    movePointer({700, 700});
    ASSERT_TRUE(driver_.startAndWait());
    CaptureSession& session = driver_.capture->session();
    CaptureScreen* screen = session.screenOf(0);
    // Setting the alpha bits on the pixel makes the comparison depend on red, green and blue
    // alone, whatever alpha the image carries.
    ASSERT_EQ(screen->image().pixel(700, 700) | 0xFF000000u, 0xFFCC5500u);
    CaptureDriver::key(XK_comma);
    ASSERT_TRUE(driver_.waitFor([&] { return (screen->image().pixel(700, 700) | 0xFF000000u) == 0xFF336699u; }));
    EXPECT_EQ(selectedGlobal(), QRect(200, 200, 201, 101));
    EXPECT_TRUE(screen->notice().startsWith(QStringLiteral("之前的画面 1/1 · "))) << screen->notice().toStdString();
    driver_.settle();
    CaptureDriver::review(driver_.overlays().value(0), QStringLiteral("previous-shot"));

    // "." goes back to the live screen, "," again to the shot, which saves as a new capture.
    CaptureDriver::key(XK_period);
    ASSERT_TRUE(driver_.waitFor([&] { return (screen->image().pixel(700, 700) | 0xFF000000u) == 0xFFCC5500u; }));
    EXPECT_EQ(screen->notice(), QStringLiteral("回到当前画面"));
    EXPECT_FALSE(session.hasSelection());
    CaptureDriver::key(XK_comma);
    ASSERT_TRUE(driver_.waitFor([&] { return selectedGlobal() == QRect(200, 200, 201, 101); }));
    ASSERT_TRUE(pressChord({QStringLiteral("Control_L"), QStringLiteral("s")}));
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.saves == 1; }));
    EXPECT_TRUE(driver_.seen.saveError.isEmpty()) << driver_.seen.saveError.toStdString();
    const QImage file(driver_.seen.savedPath);
    ASSERT_EQ(file.size(), QSize(201, 101));
    // The middle pixel of the 201 × 101 file. Blue shows that the earlier shot was saved, as the
    // live desktop is orange by now.
    EXPECT_EQ(file.pixel(100, 50) | 0xFF000000u, 0xFF336699u);
    ASSERT_TRUE(driver_.waitIdle());
    // Saving from an earlier shot adds a history entry of its own. Waiting for it also keeps the
    // temporary folder in place until it is written.
    EXPECT_TRUE(driver_.waitFor([&] { return driver_.seen.historyWritten >= 2; }));
}

TEST_F(CaptureKeysTest, StepsSkipShotsOfOtherMonitorsAndSayWhereTheyEnd)
{
    // Three kept shots, newest first: today's, one of another monitor layout, an old one.
    QTemporaryDir folder;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QDateTime old(QDate(2023, 11, 14), QTime(9, 5));
    {
        // The writer lives in its own block and is waited for, so the three shots are complete and
        // it is gone before the capture reads the folder.
        qx::capture::CaptureHistory writer;
        writer.setFolder(folder.path());
        const auto shot = [](qint64 name, const QRect& screen, QRgb colour) {
            QImage picture(screen.size(), QImage::Format_RGB32);
            picture.fill(colour);
            qx::capture::HistoryShot made;
            // The name is the time of the shot in milliseconds since the epoch; the times expected
            // in the notices below are formatted from these same values.
            made.name = QString::number(name);
            made.screens = {{screen, 1.0, picture}};
            made.screen = 0;
            made.selection = QRect(10, 20, 300, 200);
            return made;
        };
        writer.add(shot(now - 1000, wholeScreen, 0xFF112233), QString());
        writer.add(shot(now - 2000, QRect(0, 0, 1280, 720), 0xFF445566), QString());
        writer.add(shot(old.toMSecsSinceEpoch(), wholeScreen, 0xFF778899), QString());
        writer.wait();
    }
    CaptureSession& session = driver_.capture->session();

    // Without a history folder the keys only say how to turn it on.
    driver_.capture->setHistoryFolder(QString());
    driver_.capture->setHistoryLimit(5);
    ASSERT_TRUE(driver_.startAndWait());
    CaptureScreen* screen = session.screenOf(0);
    CaptureDriver::key(XK_comma);
    ASSERT_TRUE(driver_.waitFor([&] { return !screen->notice().isEmpty(); }));
    EXPECT_EQ(screen->notice(), QStringLiteral("没有保存之前的画面，可在设置 › 截图里打开"));
    CaptureDriver::key(XK_Escape);
    ASSERT_TRUE(driver_.waitIdle());

    driver_.capture->setHistoryFolder(folder.path());
    ASSERT_TRUE(driver_.startAndWait());
    // Fetched again because the capture that the earlier pointer belonged to has ended.
    screen = session.screenOf(0);
    const QLocale locale;
    struct Step {
        std::uint32_t key;
        QString notice;
        QRgb shown;
    };
    // The 1280 × 720 shot is passed over in both directions but still counted, so the position
    // jumps from 1/3 to 3/3 and back. At either end the key changes only the notice and the
    // picture stays. The recent shot is labelled with its time, the old one with its date too.
    const Step steps[] = {
        {XK_period, QStringLiteral("已是当前画面，按 , 看之前的"), 0xFF336699},
        {XK_comma,
            QStringLiteral("之前的画面 1/3 · %1 · , 更早  . 更近")
                .arg(locale.toString(QDateTime::fromMSecsSinceEpoch(now - 1000), QStringLiteral("HH:mm"))),
            0xFF112233},
        {XK_comma,
            QStringLiteral("之前的画面 3/3 · %1 · , 更早  . 更近")
                .arg(locale.toString(old, QStringLiteral("M/d HH:mm"))),
            0xFF778899},
        {XK_comma, QStringLiteral("没有更早的画面了"), 0xFF778899},
        {XK_period,
            QStringLiteral("之前的画面 1/3 · %1 · , 更早  . 更近")
                .arg(locale.toString(QDateTime::fromMSecsSinceEpoch(now - 1000), QStringLiteral("HH:mm"))),
            0xFF112233},
        {XK_period, QStringLiteral("回到当前画面"), 0xFF336699},
    };
    for (const Step& step : steps) {
        // Cleared before the key, so the wait can end only on a notice that this step has set.
        screen->setNotice({});
        CaptureDriver::key(step.key);
        EXPECT_TRUE(driver_.waitFor([&] { return screen->notice() == step.notice; }))
            << step.notice.toStdString() << " / " << screen->notice().toStdString();
        EXPECT_EQ(screen->image().pixel(700, 700) | 0xFF000000u, step.shown) << step.notice.toStdString();
    }
}

TEST_F(CaptureKeysTest, KeyHintsAppearAfterTheirWaitAndHideOnInput)
{
    QElapsedTimer since;
    // Started before the capture, so the time includes start-up. A slow start can only make it
    // longer and cannot fail the lower bound of 400 ms.
    since.start();
    ASSERT_TRUE(driver_.startAndWait());
    QQuickWindow* overlay = driver_.overlays().value(0);
    QQuickItem* card = CaptureDriver::item(overlay, QStringLiteral("captureKeyHintsCard"));
    ASSERT_NE(card, nullptr);
    const auto shownFully = [&] { return card->isVisible() && card->opacity() == 1.0; };
    ASSERT_TRUE(driver_.waitFor(shownFully));
    EXPECT_GE(since.elapsed(), 400);
    driver_.settle();
    CaptureDriver::review(overlay, QStringLiteral("key-hints-hover"));

    // The pointer near the card makes it see-through; over its button it is whole again.
    QQuickItem* keep = CaptureDriver::item(overlay, QStringLiteral("captureKeyHintsKeep"));
    ASSERT_NE(keep, nullptr);
    const QPointF cardTop = card->mapToGlobal(QPointF(card->width() / 2, 0));
    // Twenty pixels above the top edge is near the card without being on it.
    movePointer({int(cardTop.x()), int(cardTop.y()) - 20});
    ASSERT_TRUE(driver_.waitFor([&] { return card->isVisible() && qFuzzyCompare(card->opacity(), 0.15); }));
    const QPointF button = keep->mapToGlobal(QPointF(keep->width() / 2, keep->height() / 2));
    movePointer({int(button.x()), int(button.y())});
    ASSERT_TRUE(driver_.waitFor(shownFully));

    // A press hides them; with a selection in the bottom-left corner they come
    // back bottom-right once things are still.
    since.restart();
    qx::platform::pressButton(qx::platform::PointerButton::Left, false);
    movePointer({30, 700});
    qx::platform::pressButton(qx::platform::PointerButton::Left, true);
    ASSERT_TRUE(driver_.waitFor([&] { return card->opacity() < 1.0; }));
    movePointer({200, 900});
    movePointer({400, 1000});
    qx::platform::pressButton(qx::platform::PointerButton::Left, false);
    // From 30 to 400 is 371 pixels and from 700 to 1000 is 301, both ends included.
    ASSERT_TRUE(driver_.waitFor([&] { return selectedGlobal() == QRect(30, 700, 371, 301); }));
    ASSERT_TRUE(driver_.waitFor(shownFully));
    EXPECT_GE(since.elapsed(), 2000);
    EXPECT_GT(card->mapToGlobal(QPointF(0, 0)).x(), 960) << "the selection takes the bottom-left corner";
    driver_.settle();
    CaptureDriver::review(overlay, QStringLiteral("key-hints-selected"));
    // A key hides them; "?" brings them back at once and hides them again.
    CaptureDriver::key(XK_Right);
    ASSERT_TRUE(driver_.waitFor([&] { return !card->isVisible(); }));
    // The plain slash key is sent, without Shift.
    CaptureDriver::key(XK_slash);
    ASSERT_TRUE(driver_.waitFor(shownFully));
    CaptureDriver::key(XK_slash);
    ASSERT_TRUE(driver_.waitFor([&] { return !card->isVisible(); }));

    // The card's button turns them off for good, through the settings.
    CaptureDriver::key(XK_slash);
    ASSERT_TRUE(driver_.waitFor(shownFully));
    // Worked out again because the card has moved to the other corner since the button was last
    // located.
    const QPointF off = keep->mapToGlobal(QPointF(keep->width() / 2, keep->height() / 2));
    ASSERT_EQ(click({int(off.x()), int(off.y())}), qx::platform::error::success);
    ASSERT_TRUE(driver_.waitFor([&] { return !driver_.seen.hintsKept.isEmpty(); }));
    EXPECT_EQ(driver_.seen.hintsKept, QList<bool>{false});
    EXPECT_TRUE(driver_.waitFor([&] { return !card->isVisible(); }));
    EXPECT_FALSE(driver_.capture->session().keyHintsEnabled());
    EXPECT_EQ(selectedGlobal(), QRect(31, 700, 371, 301)) << "the click stays on the card";
}

} // namespace

int main(int argc, char** argv)
{
    return capture_test::runCaptureTests(argc, argv);
}
