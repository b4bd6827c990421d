// The rest of the pins on a real X server, worked with synthetic input: the
// key card after a click, text pick with its pill, the context menu's
// entries, and turns that take the text marks along.

#include "capture/pins/pin_manager.h"
#include "qx/platform/synthetic_input.h"
#include "tests/capture/pins/pin_test_screen.h"
#include "tests/capture/pins/x_window_facts.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace qx::capture;
namespace pf = qx::platform;

namespace {

// The longest a wait may last. qWaitFor returns as soon as its condition holds, so a generous
// limit costs time only when a test fails.
constexpr int waitMs = 5000;

// Press and release go through the X server to whichever window has the keyboard, so a pin must
// have been clicked first. A failed assertion leaves only this helper, not the test that called
// it.
void tapKey(const char* keysym)
{
    ASSERT_TRUE(holdKey(keysym, true));
    ASSERT_TRUE(holdKey(keysym, false));
}

// The modifier stays down around the whole tap, so the key's press and release both arrive with it
// held.
void tapWith(const char* modifier, const char* keysym)
{
    ASSERT_TRUE(holdKey(modifier, true));
    tapKey(keysym);
    ASSERT_TRUE(holdKey(modifier, false));
}

// The corners run clockwise from the top left. Each character's place is its centre as a fraction
// of the line's width: in "hello world", 11 characters over 220 pixels, the first is at 0.5 / 11,
// which is 10 pixels from the left edge.
RedactLine lineOver(const QString& text, QRectF box)
{
    RedactLine line;
    line.text = text;
    line.corners = QPolygonF({box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()});
    for (int i = 0; i < text.size(); ++i)
        line.positions.append({i, float((i + 0.5) / text.size())});
    return line;
}

// A white picture; its text lines are told by the fixture's reader.
QImage page(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

// An entry's text carries its shortcut after a tab, so "复制\tCtrl+C" becomes "复制". Submenus aren't
// entered; their children are passed in separately.
QStringList textsOf(const std::vector<qx::shell::MenuItem>& items)
{
    QStringList texts;
    for (const qx::shell::MenuItem& item : items)
        texts.append(item.text.section(u'\t', 0, 0));
    return texts;
}

// Gives the manager callbacks that record what they were handed, so a test can tell from the lists
// and counters that an action reached its end. The callbacks hold a pointer to the fixture; each
// test keeps its manager as a local, so the manager goes before the lists it writes to.
class PinRest : public ::testing::Test {
protected:
    PinManager::Callbacks callbacks()
    {
        PinManager::Callbacks c;
        c.copyText = [this](const QString& text) { copied.append(text); };
        c.copyImage = [this](const QImage& picture, bool) { copiedPictures.append(picture); };
        c.copyAsFile = [this](const QImage& picture) { filed.append(picture); };
        // An empty path means the screenshots folder. It is recorded under a name of its own to
        // tell it from a save to a given file.
        c.save = [this](const QImage&, const QString& path) { saved.append(path.isEmpty() ? "(screenshots)" : path); };
        c.hang = [this](const QImage&, const QByteArray&) { ++hung; };
        c.canHang = [] { return true; };
        c.canReadLines = [] { return true; };
        // Stands in for text recognition. A picture at least as wide as it is high has the two
        // fixed lines, a taller one has none, so a quarter turn of a wide picture changes the
        // result. The answer comes from a zero timer, after this call has returned, so the pin has
        // to cope with lines that arrive later.
        c.readLines = [this](const QImage& picture, double, std::function<void(QList<RedactLine>)> done,
                          std::shared_ptr<const std::atomic<bool>>) {
            readSizes.append(picture.size());
            const QList<RedactLine> found = picture.width() >= picture.height() ? wideLines : QList<RedactLine>();
            QTimer::singleShot(0, [done, found] { done(found); });
        };
        // Opens nothing: it keeps the entries for the test to look at and answers at once with the
        // id the test has chosen. The initial 0 is none of the ids tried below.
        c.menu = [this](std::uint32_t, const std::vector<qx::shell::MenuItem>& items, QPoint) {
            shownMenus.push_back(items);
            return menuChoice;
        };
        return c;
    }

    QStringList copied;
    QList<QImage> copiedPictures;
    QList<QImage> filed;
    QStringList saved;
    int hung = 0;
    QList<QSize> readSizes;
    // Boxes in the picture's own pixels. Both texts have 11 characters, so each character is 20
    // pixels wide.
    QList<RedactLine> wideLines
        = {lineOver("hello world", QRectF(20, 20, 220, 30)), lineOver("second line", QRectF(20, 80, 220, 30))};
    std::vector<std::vector<qx::shell::MenuItem>> shownMenus;
    int menuChoice = 0;
};

} // namespace

TEST_F(PinRest, AClickedPinShowsItsKeyCardAfterARestAndTheCardGoesAfterItsTime)
{
    PinManager manager(callbacks());
    PinWindow* pin = manager.pin(page({300, 200}), QPoint(700, 300), true, {});
    ASSERT_TRUE(pin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->isVisible(); }, waitMs));
    // The middle of the pin, which covers 700 to 999 across and 300 to 499 down. The F1 taps below
    // rely on the keyboard this click gives it.
    ASSERT_EQ(pf::click({850, 400}), pf::error::success);

    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.keyCard() && manager.keyCard()->isShown(); }, waitMs));
    const PinKeyCard* card = manager.keyCard();
    // The card fades in, so being shown isn't enough: the review picture below should catch it at
    // full opacity.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->alpha() == 255; }, waitMs)) << card->alpha();
    EXPECT_FALSE(card->cardRect().intersects(pin->pictureRect()));
    const XWindowFacts facts = factsOf(card->nativeId());
    EXPECT_EQ(facts.className, "Quillet.PinKeys");
    EXPECT_EQ(facts.title, "Quillet 贴图按键");
    saveReview(screenNow(), "pin-key-card.png");

    // It goes by itself once its time is up, and F1 brings it back on request until F1 again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.keyCard(); }, 12000));
    tapKey("F1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.keyCard() && manager.keyCard()->isShown(); }, waitMs));
    tapKey("F1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.keyCard(); }, waitMs));

    // Off in the settings: F1 still shows it; a collapsed pin never does.
    manager.setKeyCardShown(false);
    tapKey("F1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.keyCard() != nullptr; }, waitMs));
    // The card asked for with F1 is still up here, so this shows that collapsing takes it away.
    pin->collapse(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.keyCard(); }, waitMs));
}

TEST_F(PinRest, TextPickSelectsByDragCopiesAndEscStepsBackOutBeforeItCloses)
{
    PinManager manager(callbacks());
    PinWindow* pin = manager.pin(page({400, 200}), QPoint(300, 300), true, {});
    ASSERT_TRUE(pin);
    // Automatic reading is on: the pin reads its lines by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->scanState() == 2 && pin->isVisible(); }, waitMs));
    // At (350, 180) in the picture, below and to the right of both text lines. The pin gets the
    // keyboard without the click touching any text.
    ASSERT_EQ(pf::click({650, 480}), pf::error::success);

    tapKey("t");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->isPickMode(); }, waitMs));
    EXPECT_EQ(pin->statusText(), "拖选文字 · Esc 退出");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->pill(1).isShown(); }, waitMs));
    EXPECT_EQ(pin->pill(1).text(), "拖选文字 · Esc 退出");
    EXPECT_EQ(factsOf(pin->pill(1).nativeId()).className, "Quillet.PinPill");

    // A drag over the first words of the first line selects and copies them.
    ASSERT_EQ(pf::drag({318, 315}, {420, 345}), pf::error::success);
    // In the picture the drag runs from (18, 15) to (120, 45). The centres of the first five
    // characters lie at 30, 50, 70, 90 and 110, inside that span; the space at 130 is outside,
    // which leaves "hello".
    ASSERT_TRUE(QTest::qWaitFor([&] { return !copied.isEmpty(); }, waitMs));
    EXPECT_EQ(copied.last(), "hello");
    EXPECT_EQ(pin->statusText(), "已复制文字 · Esc 退出");
    // The selection is drawn in the accent colour over the white picture.
    EXPECT_TRUE(screenShows(QPoint(340, 335), qRgb(151, 192, 227), 8));
    saveReview(screenNow(), "pin-text-pick.png");
    tapWith("Control_L", "c");
    // The drag has already copied the same text once, so only the second entry in the list proves
    // that Ctrl+C worked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return copied.size() == 2; }, waitMs));
    EXPECT_EQ(copied.last(), "hello");

    // Esc: first out of pick mode, then the selection goes, and only then the pin.
    tapKey("Escape");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pin->isPickMode(); }, waitMs));
    EXPECT_FALSE(pin->hasSelection());
    // Ctrl+A works outside pick mode too. It gives the next Escape a selection to clear, so that
    // step can be told from the one that closes the pin.
    tapWith("Control_L", "a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->hasSelection(); }, waitMs));
    EXPECT_EQ(pin->selectedText(), "hello world\nsecond line");
    tapKey("Escape");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pin->hasSelection(); }, waitMs));
    // The Escape that cleared the selection must not have closed the pin as well.
    EXPECT_EQ(manager.pins().size(), 1u);
    tapKey("Escape");
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.pins().empty(); }, waitMs));
}

// Follows one pin through a turn, a new picture, a mirror and a translation. A change of the
// picture makes what was read from the old one stale, so the selection goes, the revision rises
// and the lines are read afresh.
TEST_F(PinRest, TurnsAndMirrorsTakeTheTextMarksAlong)
{
    PinManager manager(callbacks());
    PinWindow* pin = manager.pin(page({400, 200}), QPoint(300, 300), true, {});
    ASSERT_TRUE(pin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->scanState() == 2; }, waitMs));
    pin->selectAll();
    ASSERT_TRUE(pin->hasSelection());
    // Kept to show that the turn raises the number. Translations further down are matched against
    // it, so one made for an earlier picture can be told apart.
    const int revision = pin->revision();

    pin->rotate(true);
    EXPECT_EQ(pin->pictureSize(), QSize(200, 400));
    EXPECT_FALSE(pin->hasSelection());
    EXPECT_GT(pin->revision(), revision);
    // The turned picture is read again and its own lines replace the old ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->scanState() == 2; }, waitMs));
    EXPECT_EQ(readSizes.last(), QSize(200, 400));
    // The reader finds nothing in a picture taller than wide, so an empty list proves that the old
    // lines were replaced and not just turned.
    EXPECT_TRUE(pin->lines().isEmpty());

    QImage marked = page({200, 400});
    // A single red pixel in a corner shows which way the mirror goes and, later, which of two
    // otherwise white pictures is on view.
    marked.setPixelColor(0, 0, Qt::red);
    pin->replacePicture(marked, {});
    pin->flip(true);
    // Mirrored left to right, column 0 of 200 becomes column 199; the row stays.
    EXPECT_EQ(pin->picture().pixelColor(199, 0), QColor(Qt::red));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->scanState() == 2; }, waitMs));
    // One reading each for the first picture, the turn, the replacement and the mirror.
    EXPECT_EQ(readSizes.size(), 4);

    // A translation of the old revision or of another size is refused; one that fits is shown and Tab switches.
    EXPECT_FALSE(pin->setTranslated(page({200, 400}), "译文", pin->revision() - 1));
    EXPECT_FALSE(pin->setTranslated(page({20, 40}), "译文", pin->revision()));
    ASSERT_TRUE(pin->setTranslated(page({200, 400}), "译文", pin->revision()));
    EXPECT_TRUE(pin->translationShown());
    pin->toggleTranslated();
    EXPECT_FALSE(pin->translationShown());
    // The translated page is plain white, so the red pixel can come only from the pin's own
    // picture.
    EXPECT_EQ(pin->picture().pixelColor(199, 0), QColor(Qt::red));
    // A translation is drawn for one layout of the picture; after a turn it would no longer fit,
    // so it is dropped.
    pin->rotate(false);
    EXPECT_FALSE(pin->hasTranslation());
}

// Opens the menu once with a real right click to check its entries, then runs them one after
// another on the same pin by letting the menu hook answer with their ids.
TEST_F(PinRest, EveryContextMenuEntryDoesWhatItSays)
{
    PinManager manager(callbacks());
    PinWindow* pin = manager.pin(page({300, 200}), QPoint(400, 300), true, {});
    // Gives "关闭其他" something to close, and keeps the manager from being empty until the last
    // entry.
    PinWindow* other = manager.pin(page({100, 100}), QPoint(1200, 300), true, {});
    ASSERT_TRUE(pin && other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->isVisible() && pin->scanState() == 2; }, waitMs));

    // A right click opens the menu through the themed-menu hook.
    ASSERT_EQ(pf::click({500, 400}, pf::PointerButton::Right), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownMenus.empty(); }, waitMs));
    const QStringList top = textsOf(shownMenus.back());
    EXPECT_EQ(top.mid(0, 5), (QStringList{"复制", "复制为文件", "挂到晾衣绳", "保存到“屏幕截图”", "另存为…"}));
    for (const char* entry : {"编辑", "识别文字", "复制全部文字", "选择文字", "旋转与翻转", "收起", "置顶",
             "鼠标穿透（按住 Ctrl 可操作）", "边框和阴影", "分组", "关闭", "关闭其他", "全部贴图"})
        EXPECT_TRUE(top.contains(entry)) << entry;
    EXPECT_FALSE(top.contains("翻译")); // no translation service here
    EXPECT_EQ(shownMenus.back().front().text, "复制\tCtrl+C");

    // Sets the hook's answer first, since the menu asks for it while contextMenu runs. This skips
    // the mouse, so it also works while the pin is click-through, collapsed or hidden.
    const auto choose = [&](int id) {
        menuChoice = id;
        manager.contextMenu(pin, QPoint(500, 400));
    };
    // The order matters, because each case starts from the state the one before it left. The turn
    // to the right makes 300 x 200 into 200 x 300, and the turn to the left must restore it for
    // the size check after expanding. Ids 12, 19 and 21 come twice: 12 and 21 switch something on
    // and off again, 19 expands once from a tile and once from the edge. "Close" is last because
    // it ends the pin.
    struct Case {
        int id;
        const char* name;
        // Asked again and again until it holds or the time is up, as an entry's effect may come
        // after the menu call returns. The forms are 0 for expanded, 1 for a tile and 2 for a tab
        // at the edge.
        std::function<bool()> done;
    } cases[] = {
        {26, "copy picture", [&] { return copiedPictures.size() == 1; }},
        {33, "copy as file", [&] { return filed.size() == 1; }},
        {34, "hang", [&] { return hung == 1; }},
        {2, "save to screenshots", [&] { return saved == QStringList{"(screenshots)"}; }},
        {8, "topmost off", [&] { return !pin->isTopmost(); }},
        {9, "click-through", [&] { return pin->isClickThrough(); }},
        {35, "frame off", [&] { return !pin->isFramed(); }},
        {13, "turn right", [&] { return pin->pictureSize() == QSize(200, 300); }},
        {14, "turn left", [&] { return pin->pictureSize() == QSize(300, 200); }},
        {12, "text pick", [&] { return pin->isPickMode(); }},
        {12, "text pick off", [&] { return !pin->isPickMode(); }},
        {17, "collapse to a tile", [&] { return pin->form() == 1; }},
        {19, "expand", [&] { return pin->form() == 0 && pin->pictureSize() == QSize(300, 200); }},
        {18, "collapse to the edge", [&] { return pin->form() == 2 && pin->edgeTabRect(); }},
        {19, "expand again", [&] { return pin->form() == 0; }},
        {1000, "move to the default group", [&] { return pin->group().isEmpty(); }},
        {21, "hide all", [&] { return !pin->isVisible(); }},
        {21, "show all", [&] { return pin->isVisible(); }},
        {20, "close the others", [&] { return manager.pins().size() == 1; }},
        {10, "close", [&] { return manager.pins().empty(); }},
    };
    for (const Case& c : cases) {
        // Once the pin has been closed its pointer must not be used, and both the menu call and
        // most conditions use it. If an entry closes it too early, the loop ends here and the
        // remaining cases don't run.
        if (!manager.contains(pin))
            break;
        choose(c.id);
        EXPECT_TRUE(QTest::qWaitFor(c.done, waitMs)) << c.name;
    }
    EXPECT_FALSE(manager.contains(other));
}

TEST_F(PinRest, ACollapsedPinsMenuOffersExpandAndTopmostOnly)
{
    PinManager manager(callbacks());
    PinWindow* pin = manager.pin(page({300, 200}), QPoint(400, 300), true, {});
    ASSERT_TRUE(pin);
    // With a source file the menu offers saving back to it. The entry names only the file, without
    // its folder, and an ending in capitals is accepted.
    pin->setSource("/tmp/photo.JPEG");
    pin->collapse(1);
    ASSERT_EQ(pin->form(), 1);
    const QStringList texts = textsOf(manager.menuItems(pin));
    EXPECT_TRUE(texts.contains("展开"));
    EXPECT_TRUE(texts.contains("置顶"));
    for (const char* gone : {"编辑", "识别文字", "旋转与翻转", "收起", "鼠标穿透（按住 Ctrl 可操作）", "边框和阴影"})
        EXPECT_FALSE(texts.contains(gone)) << gone;
    EXPECT_TRUE(texts.contains("保存到原文件（photo.JPEG）"));

    // The group submenu with only the default group: its name, a separator and the new-group entry.
    const std::vector<qx::shell::MenuItem> menu = manager.menuItems(pin);
    // Found by its text, not its position, so entries added before it don't break the test.
    const auto group = std::find_if(menu.begin(), menu.end(), [](const auto& item) { return item.text == "分组"; });
    ASSERT_NE(group, menu.end());
    EXPECT_EQ(textsOf(group->children), (QStringList{"默认", "", "新建分组并移入…"}));

    // A moved tile moves the expanded pin by as much.
    const QPoint tile = pin->pictureRect().topLeft();
    // Picks the tile up 20 pixels inside its corner and moves it by (50, 30).
    ASSERT_EQ(pf::drag(pf::ScreenPoint{tile.x() + 20, tile.y() + 20}, pf::ScreenPoint{tile.x() + 70, tile.y() + 50}),
        pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->pictureRect().topLeft() == tile + QPoint(50, 30); }, waitMs));
    pin->expand();
    // The pin was at (400, 300) before it was collapsed; the tile's move of (50, 30) is added to
    // that.
    EXPECT_EQ(pin->pictureRect().topLeft(), QPoint(450, 330));
}

TEST_F(PinRest, CollapsedFormsShowACheckerboardLetThePictureGoAndGiveItBack)
{
    PinManager manager(callbacks());
    QImage clear(300, 200, QImage::Format_ARGB32);
    // Alpha 100 of 255, so what lies behind the tile's picture still shows through and can be
    // measured.
    clear.fill(QColor(0, 0, 200, 100));
    PinWindow* tile = manager.pin(clear, QPoint(200, 300), true, {});
    PinWindow* first = manager.pin(page({300, 200}), QPoint(800, 300), true, {});
    PinWindow* second = manager.pin(page({300, 200}), QPoint(800, 600), true, {});
    ASSERT_TRUE(tile && first && second);

    // A see-through picture's tile: over grey and white cells of 4 pixels, opaque.
    tile->collapse(1);
    // 300 x 200 shrunk by 0.32 in both directions, so the proportions stay.
    ASSERT_EQ(tile->pictureRect().size(), QSize(96, 64));
    const QPoint corner = tile->pictureRect().topLeft();
    // The picture adds 200 x 100 / 255 = 78 to blue, and the backdrop keeps 155 / 255 of its
    // light. Over white that makes 155, 155 and 155 + 78 = 233, expected 4 pixels further right in
    // the next cell; over the grey cell it is 126, 126 and about 205.
    EXPECT_TRUE(screenShows(corner + QPoint(1, 1), qRgb(126, 126, 205), 4));
    EXPECT_TRUE(screenShows(corner + QPoint(5, 1), qRgb(155, 155, 233), 4));
    // Once its PNG is written the full picture is let go, and expanding decodes it again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile->holdsFullPicture(); }, waitMs));
    tile->expand();
    EXPECT_EQ(tile->pictureRect(), QRect(200, 300, 300, 200));
    EXPECT_TRUE(tile->holdsFullPicture());
    // The PNG keeps transparency, so the decoded picture must still have its alpha channel and not
    // the tile's opaque checkerboard.
    EXPECT_TRUE(tile->picture().hasAlphaChannel());

    // Two tabs wished at the same place sit side by side with a 4-pixel gap; each returns its pin where it was.
    first->collapse(2);
    second->collapse(2);
    ASSERT_TRUE(first->edgeTabRect() && second->edgeTabRect());
    EXPECT_EQ(second->edgeTabRect()->left(), first->edgeTabRect()->left() + first->edgeTabRect()->width() + 4);
    EXPECT_EQ(first->edgeTabRect()->top(), second->edgeTabRect()->top());
    EXPECT_TRUE(screenShows(second->edgeTabRect()->center(), qRgb(255, 255, 255), 2));
    saveReview(screenNow(), "pin-forms.png");
    second->expand();
    EXPECT_EQ(second->pictureRect().topLeft(), QPoint(800, 600));
}

// Counts how often the pill is painted. Moving it or changing its opacity reuses the painted
// picture; a new text needs a new one. An empty text or an opacity of 0 takes it off the screen.
TEST(PinPillWindow, OnlyANewTextPaintsAgainAndAnEmptyTextHides)
{
    PinPill pill;
    const PinPill::Look look;
    pill.show(1, true, QStringLiteral("识别文字中…"), QRect(100, 100, 90, 24), 1.0, look, 255);
    ASSERT_TRUE(pill.isShown());
    EXPECT_EQ(pill.paintCount(), 1);
    // The window is larger than the pill by the 6-pixel shadow on each side: 100 - 6 = 94, 90 + 12
    // = 102 and 24 + 12 = 36.
    EXPECT_EQ(pill.outer(), QRect(94, 94, 102, 36));
    pill.show(1, true, QStringLiteral("识别文字中…"), QRect(100, 100, 90, 24), 1.0, look, 120);
    pill.show(1, true, QStringLiteral("识别文字中…"), QRect(140, 100, 90, 24), 1.0, look, 120);
    pill.fade(60);
    // Still the first painting after a new opacity, a new place and a fade.
    EXPECT_EQ(pill.paintCount(), 1);
    EXPECT_EQ(pill.alpha(), 60);
    pill.show(1, true, QStringLiteral("已识别文字，可拖选"), QRect(140, 100, 120, 24), 1.0, look, 255);
    EXPECT_EQ(pill.paintCount(), 2);
    pill.show(1, true, QString(), QRect(140, 100, 120, 24), 1.0, look, 255);
    EXPECT_FALSE(pill.isShown());
    // Brings the pill back after the empty text, so that the fade to 0 has something to hide.
    pill.show(1, true, QStringLiteral("x"), QRect(140, 100, 20, 24), 1.0, look, 255);
    pill.fade(0);
    EXPECT_FALSE(pill.isShown());
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Qt needs its application object before a window is opened or the screen is grabbed, so it
    // exists before the tests start and outlives them.
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
