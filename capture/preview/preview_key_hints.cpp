/*
 * Drives a real capture session in an off-screen overlay through a fixed script of moves, clicks,
 * keys and waits, and checks when the key hints show, which rows they list and where their card
 * stands. A painted desktop serves as the captured screen, and Script joins the session, the
 * window and the items found in it by name. The steps run in order and build on what earlier ones
 * left: the pointer's place, a button still down, the setting, the selection. A failed check is
 * logged and the script goes on, so one run reports the later checks as well; finish() turns the
 * outcome into the exit code.
 */
#include "capture/preview/preview_key_hints.h"

#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_overlay_driving.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTranslator>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureScreen;
using capture::CaptureSession;

// The script's pointer positions are in these logical units. Changing the size moves the corners
// that the later drags are aimed at, such as the one ending at {1276, 796}.
constexpr int logicalWidth = 1280;
constexpr int logicalHeight = 800;

QImage desktopPicture(qreal dpr)
{
    QImage picture = OverlayFixture::picture(QSize(logicalWidth, logicalHeight), dpr);
    QPainter painter(&picture);
    // Lets the rest of the drawing use logical coordinates whatever the screen's ratio.
    painter.scale(dpr, dpr);
    QLinearGradient background(0, 0, logicalWidth, logicalHeight);
    background.setColorAt(0, QColor(58, 96, 150));
    background.setColorAt(1, QColor(150, 186, 214));
    painter.fillRect(QRect(0, 0, logicalWidth, logicalHeight), background);
    // The same rectangle is given to the session as a window to hover in runKeyHints(); the two
    // must be changed together.
    painter.fillRect(QRect(330, 120, 640, 420), QColor(249, 249, 249));
    painter.fillRect(QRect(330, 120, 640, 36), QColor(238, 238, 238));
    painter.setPen(QColor(30, 30, 30));
    const auto text = [&painter](QPointF at, int pixelSize, const QString& words) {
        QFont font(QGuiApplication::font().family());
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        painter.drawText(at, words);
    };
    text(QPointF(344, 143), 14, QStringLiteral("文档 - 记事本"));
    // Baselines are 34 apart, from 196 for the first line to 468 for the ninth, which stays above
    // the window's lower edge at 540.
    for (int n = 1; n <= 9; ++n)
        text(QPointF(354, 196 + 34 * (n - 1)), 16,
            QStringLiteral("第 %1 行：截图时屏幕左下角列出此刻能用的快捷键。").arg(n));
    painter.fillRect(QRect(0, 752, logicalWidth, 48), QColor(32, 32, 32));
    for (int k = 0; k < 6; ++k)
        painter.fillRect(QRect(470 + 56 * k, 764, 24, 24), QColor(90 + 20 * k, 140, 210));
    return picture;
}

// Every item of that name below `item`, depth first.
void collectNamed(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
{
    // Follows the visual children. A match is still searched for more matches inside it, the
    // starting item itself is not tested, and results are added to what the list already holds.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            found.append(child);
        collectNamed(child, name, found);
    }
}

// The module's Theme singleton as a file of the module sees it; null without it.
std::unique_ptr<QObject> themeReader(QQmlEngine& engine)
{
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Quillet\nQtObject { readonly property QtObject theme: Theme }\n",
        QUrl(QStringLiteral("qrc:/quillet/key-hints-theme.qml")));
    // A text that does not compile, for instance because the import is not found, gives null, and
    // the size check in runKeyHints() then fails.
    return std::unique_ptr<QObject>(component.isReady() ? component.create() : nullptr);
}

// The script's state and the operations its steps are made of.
struct Script {
    // runKeyHints() fills these fields by position, so their order has to match its initializer.
    // The item pointers are borrowed from the window's tree and end with the window.
    QQuickWindow* window;
    CaptureSession& session;
    CaptureScreen& screen;
    QString output;
    QQuickItem* hints;
    QQuickItem* card;
    QQuickItem* keep;
    QQuickItem* recallIndex;
    // Each value of keyHintsKept in order of arrival. Checks compare the whole list, so an extra
    // signal fails them as surely as a missing one.
    QList<bool> kept;
    bool passed = true;

    void move(QPointF at) { mouseAt(window, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void press(QPointF at) { mouseAt(window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void release(QPointF at) { mouseAt(window, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    void clickOn(QQuickItem* item, Qt::MouseButton button)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // The pointer comes to the item before the press, as a real one would, so hover handling
        // has run by then.
        move(centre);
        mouseAt(window, QEvent::MouseButtonPress, centre, button, button);
        mouseAt(window, QEvent::MouseButtonRelease, centre, button, Qt::NoButton);
    }
    void key(int code, Qt::KeyboardModifiers modifiers = {})
    {
        tapKey(window, code, modifiers);
        QCoreApplication::processEvents();
    }
    void shot(const QString& name)
    {
        // Comes before the picture is saved, and opacity checks placed after a shot also read the
        // state that this leaves.
        settle(window, 4);
        if (!saveShot(window, QDir(output).filePath(QStringLiteral("keyhints-%1.png").arg(name))))
            passed = false;
    }
    void check(bool ok, const QString& name) { report(passed, ok, name); }

    // The session's decision, which changes at once; opacity() is what the card has reached, and
    // it trails behind during a fade. Checks use both for that reason.
    bool shown() const { return session.keyHintsShown(); }
    qreal opacity() const { return card->opacity(); }
    // The checks take 0 as the bottom-left corner and 1 as the right one.
    int corner() const { return hints->property("corner").toInt(); }
    QString rows() const { return session.keyHints().join(QLatin1Char(',')); }
    int gridCount() const
    {
        QList<QQuickItem*> lines;
        collectNamed(window->contentItem(), QStringLiteral("captureGridLine"), lines);
        // isVisible() also takes hidden parents into account, so lines inside a hidden grid are
        // not counted.
        return int(std::count_if(lines.begin(), lines.end(), [](QQuickItem* line) { return line->isVisible(); }));
    }
    bool textOpen() const { return !session.annotation()->editing().isEmpty(); }
    void setTool(int tool) { session.annotation()->setTool(tool); }
};

} // namespace

// Gives 3 when the overlay yields no window, 4 when an item is missing or a check failed, and
// otherwise the number of warnings up to 100.
int runKeyHints(const QStringList& arguments)
{
    const QString output = valueAfter(arguments, QStringLiteral("--preview-capture-tools"), QStringLiteral("."));
    QDir().mkpath(output);
    QTranslator translator;
    loadLanguage(arguments, translator);

    const qreal dpr = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QImage picture = desktopPicture(dpr);
    CaptureScreen screen(0);
    screen.place(QRect(QPoint(0, 0), picture.size()), dpr, QSize(logicalWidth, logicalHeight));
    screen.setImage(picture);

    capture::HoverSources sources;
    sources.windows = {OverlayFixture::physical(QRectF(330, 120, 640, 420), dpr)};
    CaptureSession session;
    session.setOcrAvailable(true);
    // This first begin() readies the session for the history and the overlay. The script begins
    // again once the window and its items exist, so its first check sees a capture that has just
    // started.
    session.begin({&screen}, sources);
    session.setHistoryAvailable(true);
    // Remembered regions for the R key in later steps, set 20 logical pixels apart so that no two
    // are equal.
    for (int x : {400, 420, 440})
        session.rememberSelection(OverlayFixture::physical(QRectF(x, 200, 400, 260), dpr));

    QQmlEngine engine;
    QQuickWindow* window = showOverlayOffScreen(engine, session, screen, QSize(logicalWidth, logicalHeight));
    if (!window)
        return 3;

    Script s{window, session, screen, output, findWindowItem(window, "captureKeyHints"),
        findWindowItem(window, "captureKeyHintsCard"), findWindowItem(window, "captureKeyHintsKeep"),
        findWindowItem(window, "captureRecallIndex"), {}};
    if (!s.hints || !s.card || !s.keep || !s.recallIndex) {
        log(QStringLiteral("FAIL: key hint items not found"));
        return finish(window, false);
    }
    // With the window as context the connection ends when finish() deletes it, so the lambda
    // cannot reach the script after that.
    QObject::connect(&session, &CaptureSession::keyHintsKept, window, [&s](bool on) { s.kept.append(on); });

    // 1 to 6: the capture begins.
    session.begin({&screen}, sources);
    s.move({640, 330});
    s.check(!s.shown() && s.opacity() == 0, QStringLiteral("none as the capture begins"));
    // Four waits of 120 ms make 480, past the 400 ms expected. The moves between them show that a
    // moving pointer does not keep the hints away.
    for (int i = 0; i < 4; ++i) {
        pump(120);
        s.move({640.0 + 30 * i, 330.0 + 10 * i});
    }
    s.check(s.shown(), QStringLiteral("shown by themselves after %1 ms with no button pressed").arg(400));
    s.move({640, 330});
    s.shot(QStringLiteral("choosing"));
    s.check(s.rows() == QLatin1String("wheel,tab,wasd,size,recall,history,ocr,quit"),
        QStringLiteral("choosing rows: ") + s.rows());
    s.check(s.opacity() == 1 && s.corner() == 0, QStringLiteral("shown in the bottom-left corner"));
    // The card's place in window coordinates, kept because the step with the pointer near is aimed
    // from its right edge.
    const QRectF cardRect(s.card->mapToScene(QPointF(0, 0)), s.card->size());
    log(QStringLiteral("card %1,%2 %3x%4 logical")
            .arg(shortNumber(cardRect.x()), shortNumber(cardRect.y()), shortNumber(cardRect.width()),
                shortNumber(cardRect.height())));

    // Declared after the engine, and so destroyed before it.
    const std::unique_ptr<QObject> reader = themeReader(engine);
    QObject* theme = reader ? reader->property("theme").value<QObject*>() : nullptr;
    const int menuText = theme ? theme->property("menuTextSize").toInt() : 0;
    QList<QQuickItem*> texts;
    collectNamed(s.card, QStringLiteral("captureKeyHintsText"), texts);
    // An empty list of words fails here; otherwise the loop below would have nothing to compare
    // and the check would pass.
    bool sized = theme && !texts.isEmpty()
        && s.hints->property("capFont").toInt() == theme->property("menuCaptionSize").toInt()
        && s.hints->property("capHeight").toInt() == theme->property("keycapHeight").toInt();
    for (QQuickItem* text : texts)
        sized = sized && text->property("font").value<QFont>().pixelSize() == menuText;
    s.check(sized,
        QStringLiteral("the words at the menus' %1 px, the keycaps at their caption's (%2 words)")
            .arg(menuText)
            .arg(texts.size()));

    // 7 to 13: the pointer, the keep button and the setting turned off.
    s.key(Qt::Key_W);
    s.check(s.shown(), QStringLiteral("a key while choosing (W) leaves them up"));
    // 20 pixels beyond the right edge and 30 below the top: close to the card but not on it.
    s.move({cardRect.right() + 20, cardRect.top() + 30});
    s.shot(QStringLiteral("pointer-near"));
    // The tolerance allows for a rounded or animated value: 0.145 passes, 0.17 does not.
    s.check(std::abs(s.opacity() - 0.15) < 0.01,
        QStringLiteral("the pointer near: see-through (%1)").arg(shortNumber(s.opacity())));
    s.move(s.keep->mapToScene(QPointF(s.keep->width() / 2, s.keep->height() / 2)));
    s.shot(QStringLiteral("button-hover"));
    s.check(s.opacity() == 1, QStringLiteral("on its button: in full again"));
    // The fault clicks with the left button where the script uses the right one.
    s.clickOn(s.keep, faultWanted("key-hints-left-click") ? Qt::LeftButton : Qt::RightButton);
    // With the fault on, the left click puts a false into the kept list, so the list is not empty
    // and this check fails.
    s.check(session.active() && !session.hasSelection() && s.kept.isEmpty() && s.shown(),
        QStringLiteral("a right click on the button is not Esc, nor a press that hides them"));
    s.clickOn(s.keep, Qt::LeftButton);
    s.check(s.kept == QList<bool>{false} && !s.shown() && !session.hasSelection()
            && session.phase() == capture::CapturePhase::Hover && session.active(),
        QStringLiteral("不再显示 turned the setting off without selecting or ending the capture"));
    s.check(!screen.notice().isEmpty(), QStringLiteral("it says how to have them back: ") + screen.notice());
    settle(window, 4);
    s.check(s.opacity() == 0, QStringLiteral("gone after 不再显示"));

    // 14 to 21: ? for this capture, the setting on again, / and F1, a press.
    s.move({640, 330});
    // The setting is off since the last click, so what shows now is owed to the key alone.
    s.key(Qt::Key_Question, Qt::ShiftModifier);
    s.check(
        s.shown(), QStringLiteral("? (after the click: the overlay still has the keys) shows them for this capture"));
    s.shot(QStringLiteral("temporary"));
    s.check(s.opacity() == 1, QStringLiteral("shown by ? with the setting off"));
    s.clickOn(s.keep, Qt::LeftButton);
    // The list still holds the false from the earlier click; the same button now adds true, since
    // it offers the opposite of the current setting.
    s.check(s.kept == QList<bool>{false, true} && session.keyHintsEnabled() && s.shown(),
        QStringLiteral("一直显示 turned the setting on and they stay"));
    s.key(Qt::Key_Slash);
    s.check(!s.shown(), QStringLiteral("/ hides them"));
    s.key(Qt::Key_F1);
    s.check(s.shown(), QStringLiteral("F1 shows them"));
    settle(window, 4);
    s.move({560, 180});
    s.press({560, 180});
    s.check(!s.shown(), QStringLiteral("a left press hides them at once"));
    // The fade's length is the card's; a loaded machine draws its last frame late.
    pump(60);
    // Logged but not judged, because how far a fade has come after 60 ms depends on the machine's
    // load. The check is that it ends within the time waitFor() allows.
    const qreal early = s.opacity();
    QElapsedTimer fade;
    fade.start();
    const bool gone = waitFor([&] { return s.opacity() == 0; });
    log(QStringLiteral("fade out: %1 after ~60 ms, gone %2 ms later").arg(shortNumber(early)).arg(fade.elapsed()));
    s.check(gone, QStringLiteral("gone once the fade after the press ends"));

    // 22 to 27: a selection, its rows after a pause, hidden by a move.
    const QPointF from(560, 180), to(1080, 470);
    // There is no press here: the left button has been down since the press at {560, 180}. Step 3
    // of 6 lands at (820, 325), and step 6 exactly on the end point before the release.
    for (int step = 1; step <= 6; ++step)
        mouseAt(window, QEvent::MouseMove, from + (to - from) * step / 6.0, Qt::NoButton, Qt::LeftButton);
    s.release(to);
    s.move({640, 330});
    s.check(session.hasSelection() && !s.shown(), QStringLiteral("a selection made: none come back at once"));
    // The rows are due after 2000 ms without input, and the move just above was input; 300 ms are
    // left over for a slow machine.
    pump(2300);
    s.check(s.shown(), QStringLiteral("after %1 ms without input: the selection's rows").arg(2000));
    s.shot(QStringLiteral("selected"));
    s.check(
        s.rows() == QLatin1String("copy,save,pin,arrows,size,ocr,long"), QStringLiteral("selected rows: ") + s.rows());
    s.check(s.opacity() == 1 && s.corner() == 0, QStringLiteral("still bottom-left with a selection in the middle"));
    s.move({650, 335});
    s.check(!s.shown(), QStringLiteral("a move after the pause hides them"));
    // The same wait that brought the rows up before, so their absence now cannot be put down to
    // waiting too briefly.
    pump(2300);
    s.check(!s.shown(), QStringLiteral("and they do not come back in this capture"));

    // 28 to 32: tools and a text being typed.
    s.key(Qt::Key_F1);
    s.setTool(0);
    s.check(s.shown(), QStringLiteral("F1's show stays as a tool is chosen"));
    s.shot(QStringLiteral("tool"));
    s.check(
        s.rows() == QLatin1String("shift,width,undo,delete,toolOff,hide"), QStringLiteral("tool rows: ") + s.rows());
    // Tool 6 places text and has no "shift" row, unlike tool 0 above.
    s.setTool(6);
    s.check(s.rows() == QLatin1String("width,undo,delete,toolOff,hide"), QStringLiteral("text tool rows: ") + s.rows());
    // The point lies inside the selection, which runs from (560, 180) to (1080, 470), so the click
    // starts a text there.
    s.press({620, 300});
    s.release({620, 300});
    settle(window, 4);
    s.check(s.textOpen() && s.rows().isEmpty() && s.opacity() == 0, QStringLiteral("none while a text is typed"));
    // shown() may stay true while a text is open and the rows are empty, so the key is judged by
    // whether it changes the value, not by the value itself.
    const bool shownBefore = s.shown();
    // Called directly for its result: false means that the session leaves the key to the text.
    const bool taken = session.keyPressed(Qt::Key_Slash, Qt::NoModifier);
    s.check(!taken && s.shown() == shownBefore, QStringLiteral("/ while typing is not the hints' key"));

    // 33 to 37: a recalled region, the card out of the selection's way, a drag.
    s.key(Qt::Key_Escape);
    // The text, the tool and the selection are left one after another, so that R is pressed with
    // none of them in the way.
    s.setTool(-1);
    s.key(Qt::Key_Escape);
    s.key(Qt::Key_R);
    s.check(!s.shown() && s.recallIndex->isVisible(), QStringLiteral("R: no hints by themselves, the index below"));
    s.key(Qt::Key_F1);
    s.shot(QStringLiteral("recalled"));
    // Looks at the last row alone, the one a recalled region adds. The panel and the index below
    // tell the same thing, so just one of them may be visible.
    s.check(s.rows().endsWith(QLatin1String(",recalled")) && !s.recallIndex->isVisible(),
        QStringLiteral("recalled region told in the panel, no bar below"));
    s.key(Qt::Key_Escape);
    // Covers the bottom-left corner but ends at x 560 of 1280, which leaves the right corner free
    // for the card.
    dragInSixSteps(window, {4, 300}, {560, 790});
    s.key(Qt::Key_F1);
    s.move({300, 500});
    s.shot(QStringLiteral("moved"));
    s.check(s.corner() == 1 && s.opacity() == 1, QStringLiteral("selection over the left corner: moved right"));
    s.key(Qt::Key_Escape);
    dragInSixSteps(window, {2, 2}, {1276, 796});
    s.key(Qt::Key_F1);
    // Far from the card, so that the fading for a near pointer does not mix with the opacity
    // checked here.
    s.move({640, 330});
    s.shot(QStringLiteral("blocked"));
    // The bounds shut out both the full card and the 0.15 of a near pointer.
    s.check(s.opacity() > 0.5 && s.opacity() < 1,
        QStringLiteral("selection over both corners: over it, see-through (%1)").arg(shortNumber(s.opacity())));
    s.key(Qt::Key_Escape);
    s.move({300, 250});
    s.press({300, 250});
    mouseAt(window, QEvent::MouseMove, {500, 400}, Qt::NoButton, Qt::LeftButton);
    // The button is still down at this point; the next block opens with its release.
    settle(window, 4);
    s.check(s.rows().isEmpty() && s.opacity() == 0, QStringLiteral("none while dragging"));

    // 38 to 43: a delayed capture, the setting off, the lines of thirds.
    s.release({500, 400});
    s.key(Qt::Key_Escape);
    const capture::HoverSources fresh = sources;
    session.begin({&screen}, fresh);
    session.markDelayed();
    s.move({640, 330});
    // Well past the 400 ms after which an ordinary capture shows the hints by themselves.
    pump(700);
    s.check(!s.shown() && s.opacity() == 0, QStringLiteral("a delayed capture: none by themselves"));
    s.key(Qt::Key_Escape);
    session.begin({&screen}, fresh);
    session.setKeyHintsEnabled(false);
    s.key(Qt::Key_R);
    s.move({640, 330});
    // Longer than both the 400 ms at the start and the 2000 ms after a selection, so neither wait
    // can bring the hints up later.
    pump(2300);
    s.shot(QStringLiteral("off-recalled"));
    s.check(s.opacity() == 0 && s.recallIndex->isVisible(),
        QStringLiteral("off: only the recalled region's index, at the bottom"));
    // Counted before the option is turned on, so that the four lines found afterwards can be put
    // down to it: two across and two down.
    s.check(s.gridCount() == 0, QStringLiteral("thirds: none while the option is off"));
    session.setGridLines(true);
    settle(window, 4);
    s.shot(QStringLiteral("thirds"));
    s.check(s.gridCount() == 4, QStringLiteral("thirds: four lines over the selection (%1)").arg(s.gridCount()));
    s.key(Qt::Key_1);
    settle(window, 4);
    s.check(s.gridCount() == 0, QStringLiteral("thirds: hidden with a tool in hand"));
    s.key(Qt::Key_1);
    log(QStringLiteral("key hint checks: %1").arg(s.passed ? QStringLiteral("passed") : QStringLiteral("failed")));
    // The window is deleted here, while the engine, the session and the screen it shows are still
    // alive as locals of this function.
    return finish(window, s.passed);
}

} // namespace qx::captureplugin::preview
