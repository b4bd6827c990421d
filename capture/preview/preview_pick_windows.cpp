// The window picking check: a painted file-manager window and taskbar with the
// rectangles a real screen would give, on a real overlay driven by one script.
#include "capture/preview/preview_pick_windows.h"

#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_overlay_driving.h"
#include "capture/preview/preview_window.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTranslator>
#include <QtGui/QFocusEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <functional>
#include <vector>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureSession;

// Everything is laid out in logical points from the screen's top left corner;
// OverlayFixture::physical turns the same rectangles into the physical pixels that hover() is
// compared in. The toolbar band and the list lie inside windowBody, and the taskbar ends at 752 +
// 48 = 800, the screen's bottom edge.
const QSize screenSize(1280, 800);
const QRectF windowBody(300, 110, 680, 440);
const QRectF toolbarBand(312, 154, 656, 40);
const QRectF listArea(312, 206, 656, 332);
const QRectF taskbar(0, 752, 1280, 48);

// Buttons are 84 wide at a pitch of 92, so 8 points lie between neighbours: button 1 spans 410 to
// 494 and its centre is (452, 174). The last one used, k = 3, ends at 678, still inside
// toolbarBand.
QRectF button(int k)
{
    return QRectF(318 + 92 * k, 159, 84, 30);
}

// Gaps of 16 lie between the slots and belong to the taskbar alone; slot 2 spans 574 to 614, with
// its centre at (594, 776).
QRectF iconSlot(int k)
{
    return QRectF(462 + 56 * k, 756, 40, 40);
}

// The point is the left end of the text's baseline. Font and pen stay set on the painter
// afterwards.
void drawText(QPainter& painter, QPointF baseline, int pixelSize, const QString& text)
{
    QFont font(QGuiApplication::font().family());
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(baseline, text);
}

QImage filePicture(double dpr)
{
    QImage picture = OverlayFixture::picture(screenSize, dpr);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // With this scale the painting takes the same logical rectangles as fileSources(), so a
    // rectangle changed above moves both the picture and the outline the checks expect.
    painter.scale(dpr, dpr);
    QLinearGradient sky(QPointF(0, 0), QPointF(1280, 800));
    sky.setColorAt(0, QColor(58, 96, 150));
    sky.setColorAt(1, QColor(150, 186, 214));
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(screenSize)), sky);
    painter.fillRect(windowBody, QColor(249, 249, 249));
    painter.fillRect(QRectF(300, 110, 680, 36), QColor(238, 238, 238));
    drawText(painter, QPointF(314, 133), 14, QStringLiteral("示例 - 文件管理"));
    painter.fillRect(toolbarBand, QColor(242, 242, 242));
    const QString labels[]
        = {QStringLiteral("新建"), QStringLiteral("复制"), QStringLiteral("粘贴"), QStringLiteral("删除")};
    for (int k = 0; k < 4; ++k) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(224, 224, 224));
        painter.drawRoundedRect(button(k), 4, 4);
        QFont font(QGuiApplication::font().family());
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 30));
        painter.drawText(button(k), Qt::AlignCenter, labels[k]);
    }
    for (int n = 1; n <= 8; ++n)
        drawText(painter, QPointF(328, 236 + 38 * (n - 1)), 15,
            QStringLiteral("第 %1 项：Tab 只框整个窗口，再按一次框里面的按钮和列表。").arg(n));
    painter.fillRect(taskbar, QColor(32, 32, 32));
    for (int k = 0; k < 6; ++k) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(90 + 20 * k, 140, 210));
        painter.drawRoundedRect(iconSlot(k).adjusted(8, 8, -8, -8), 4, 4);
    }
    return picture;
}

// The lists follow the order of sources.windows: index 0 is the file window, index 1 the taskbar.
// A point on a button lies in both the band and the button, and the checks expect the button, so
// this also tests the choice between nested rectangles.
capture::HoverSources fileSources(double dpr)
{
    std::vector<QRect> elements0{OverlayFixture::physical(toolbarBand, dpr)};
    for (int k = 0; k < 4; ++k)
        elements0.push_back(OverlayFixture::physical(button(k), dpr));
    elements0.push_back(OverlayFixture::physical(listArea, dpr));
    std::vector<QRect> elements1;
    for (int k = 0; k < 6; ++k)
        elements1.push_back(OverlayFixture::physical(iconSlot(k), dpr));
    capture::HoverSources sources;
    sources.windows = {OverlayFixture::physical(windowBody, dpr), OverlayFixture::physical(taskbar, dpr)};
    // The lambda owns its copy of the lists, so it stays usable after this function returns. An
    // index past the second window gives an empty list.
    sources.children = [lists = std::vector<std::vector<QRect>>{elements0, elements1}](
                           std::size_t index) { return index < lists.size() ? lists[index] : std::vector<QRect>(); };
    return sources;
}

// The item or one of its descendants is visible and shows exactly this text.
bool showsText(QQuickItem* item, const QString& text)
{
    // isVisible() already takes hidden parents into account, so text in a hidden card does not
    // count. An item without a text property reads as an empty string.
    if (item->isVisible() && item->property("text").toString() == text)
        return true;
    for (QQuickItem* child : item->childItems())
        if (showsText(child, text))
            return true;
    return false;
}

// Climbs the parent chain from the item itself, so an item is inside itself. A null item, as when
// nothing has the focus, gives false.
bool inside(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (; item; item = item->parentItem())
        if (item == ancestor)
            return true;
    return false;
}

} // namespace

// One continuous script: later steps rely on the pointer position, mode and selection left by
// earlier ones, so they can't be reordered freely. The switches expected before quick mode are
// true, false, true, false. Returns 3 when no window could be shown, otherwise what finish() makes
// of the result.
int runPickWindows(const QStringList& arguments)
{
    const QDir output(valueAfter(arguments, QStringLiteral("--preview-capture-tools"), QStringLiteral(".")));
    QDir().mkpath(output.path());
    QTranslator translator;
    loadLanguage(arguments, translator);

    const double dpr = OverlayFixture::primaryDpr();
    OverlayFixture fixture;
    CaptureSession& session = fixture.session;
    capture::CaptureScreen& screen = fixture.screen;
    session.setOcrAvailable(true);
    fixture.begin(filePicture(dpr), dpr, screenSize, fileSources(dpr));
    QList<bool> record;
    // Connected after fixture.begin(), so record holds just the switches made from here on, and
    // its size shows a Tab that switched twice or not at all.
    QObject::connect(
        &session, &CaptureSession::windowsOnlyChanged, &session, [&record](bool on) { record.append(on); });

    QQuickWindow* window = fixture.showWindowOffScreen(screenSize);
    if (!window)
        return 3;
    // The window is off screen, so the focus is given by a sent event. The item that then holds it
    // is the reference for the later checks that the overlay has the keys.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(window, &focusIn);
    QQuickItem* keyItem = window->activeFocusItem();

    QQuickItem* sizeLabel = fixture.item(QStringLiteral("captureSizeLabel"));
    QQuickItem* mark = fixture.item(QStringLiteral("captureSizeWindowsOnly"));
    QQuickItem* card = fixture.item(QStringLiteral("captureKeyHintsCard"));
    QQuickItem* toolbar = fixture.item(QStringLiteral("captureToolbar"));
    if (!keyItem || !sizeLabel || !mark || !card || !toolbar) {
        log(QStringLiteral("FAIL: the keys' item, the size label, its mark, the key hints or the toolbar not found"));
        return finish(window, false);
    }
    const QString onText = QCoreApplication::translate("CaptureKeyHints", "只检测窗口：开");
    const QString offText = QCoreApplication::translate("CaptureKeyHints", "只检测窗口：关");

    bool passed = true;
    const auto outlined
        = [&](const QRectF& logical) { return screen.hover() == OverlayFixture::physical(logical, dpr); };
    const auto moveTo = [&](QPointF point) { mouseAt(window, QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton); };
    const auto shot = [&](const QString& name) {
        settle(window, 4);
        // saveShot stands before passed, so the picture is written even after an earlier failure.
        passed = saveShot(window, output.filePath(QStringLiteral("pick-%1.png").arg(name))) && passed;
    };
    const auto rowText = [&] { return session.keyHints().join(QLatin1Char(',')); };
    const QPointF b2 = button(1).center();

    session.begin({&screen}, fileSources(dpr));
    moveTo(b2);
    report(passed, !session.windowsOnly() && outlined(button(1)),
        QStringLiteral("interface elements: the button under the pointer"));
    keyTap(window, Qt::Key_F1);
    settle(window, 4);
    // Kept from before Tab, to show that the mark adds no height to the label.
    const double labelHeight = sizeLabel->height();
    report(passed, sizeLabel->isVisible() && !mark->isVisible(), QStringLiteral("the size label, no window mark"));
    // The comma after tab makes it a complete entry and needs another one behind it.
    report(passed, rowText().startsWith(QLatin1String("wheel,tab,")) && showsText(card, offText),
        QStringLiteral("the hints say: Tab ") + offText);
    shot(QStringLiteral("elements"));

    keyTap(window, Qt::Key_Tab);
    report(
        passed, session.windowsOnly() && record == QList<bool>{true}, QStringLiteral("Tab: windows only, told once"));
    // No mouse event was sent since the pointer went to button 1, so the outline has to follow the
    // key alone.
    report(passed, outlined(windowBody), QStringLiteral("the whole window outlined at once, the pointer still"));
    report(passed, !screen.notice().isEmpty(), QStringLiteral("said at the top: ") + screen.notice());
    settle(window, 4);
    report(passed, mark->isVisible() && sizeLabel->height() == labelHeight,
        QStringLiteral("the size label marks it, as high as before (%1, %2)")
            .arg(QString::number(sizeLabel->height()), QString::number(labelHeight)));
    report(passed, showsText(card, onText), QStringLiteral("the hints say: ") + onText);
    shot(QStringLiteral("windows"));
    moveTo(listArea.center());
    report(passed, outlined(windowBody), QStringLiteral("over the list in it: still the window"));
    // Sent as a repeat, which must not switch. The wanted fault sends a plain Tab instead: the
    // mode flips, record grows to 2 and the next check fails.
    keyTap(window, Qt::Key_Tab, {}, !faultWanted("pick-tab-repeat"));
    report(passed, session.windowsOnly() && record.size() == 1, QStringLiteral("Tab held down: no more switching"));
    keyTap(window, Qt::Key_Backtab, Qt::ShiftModifier);
    report(passed, !session.windowsOnly() && record == QList<bool>{true, false} && outlined(listArea),
        QStringLiteral("Shift+Tab: interface elements again, the list under the pointer"));
    settle(window, 4);
    report(
        passed, !mark->isVisible() && showsText(card, offText), QStringLiteral("no mark; the hints say: ") + offText);
    moveTo(iconSlot(2).center());
    report(passed, outlined(iconSlot(2)), QStringLiteral("an icon in the taskbar"));
    keyTap(window, Qt::Key_Tab);
    report(passed, outlined(taskbar), QStringLiteral("windows only: the whole taskbar"));

    dragInSixSteps(window, QPointF(420, 260), QPointF(760, 480));
    settle(window, 4);
    // The windows-only mode stays on through the drag, as the next check confirms; the mark has to
    // hide because of the selection, not because the mode changed.
    report(passed,
        session.hasSelection() && toolbar->isVisible() && window->activeFocusItem() == keyItem && !mark->isVisible()
            && screen.notice().isEmpty(),
        QStringLiteral("a selection: the toolbar up, the keys still the overlay's, no window mark, Tab's notice gone"));
    keyTap(window, Qt::Key_Tab);
    QQuickItem* focused = window->activeFocusItem();
    // The third switch was the Tab over the taskbar. With a selection Tab moves the focus instead,
    // so the count stays at 3.
    report(passed, inside(focused, toolbar) && session.windowsOnly() && record.size() == 3,
        QStringLiteral("Tab with a selection: to the toolbar (%1), nothing switched")
            .arg(focused ? focused->objectName() : QString()));
    shot(QStringLiteral("toolbar-focus"));
    mouseAt(window, QEvent::MouseButtonPress, QPointF(760, 480), Qt::RightButton, Qt::RightButton);
    mouseAt(window, QEvent::MouseButtonRelease, QPointF(760, 480), Qt::RightButton, Qt::NoButton);
    settle(window, 4);
    report(passed, session.active() && !session.hasSelection() && window->activeFocusItem() == keyItem,
        QStringLiteral("the right button: the selection gone, the keys the overlay's again"));
    // This fourth switch leaves the mode on interface elements, which the first quick mode check,
    // of the button, starts from.
    keyTap(window, Qt::Key_Tab);
    report(passed, !session.windowsOnly() && record.size() == 4, QStringLiteral("then Tab switches again"));

    keyTap(window, Qt::Key_Escape);
    session.setQuickMode(1);
    session.begin({&screen}, fileSources(dpr));
    moveTo(b2);
    report(passed, outlined(button(1)), QStringLiteral("识别屏幕文字: the button"));
    keyTap(window, Qt::Key_Tab);
    report(passed, session.windowsOnly() && outlined(windowBody) && !screen.notice().isEmpty(),
        QStringLiteral("识别屏幕文字: Tab, the whole window"));
    keyTap(window, Qt::Key_F1);
    settle(window, 4);
    // The row list is compared whole here, not by its beginning, so an extra or missing row fails
    // too.
    report(passed,
        !sizeLabel->isVisible() && rowText() == QLatin1String("wheel,tab,wasd,quit") && showsText(card, onText),
        QStringLiteral("识别屏幕文字: no size label; the hints say: ") + onText);
    shot(QStringLiteral("ocr"));
    session.setQuickMode(0);
    log(QStringLiteral("pick windows checks: %1").arg(passed ? QStringLiteral("passed") : QStringLiteral("failed")));
    return finish(window, passed);
}

} // namespace qx::captureplugin::preview
