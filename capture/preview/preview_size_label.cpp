/*
 * Drags six selections over a painted document in the capture overlay and checks, for each, where
 * the size label lands against the screen edges, the selection and the toolbar. The document,
 * screen and session are made before the overlay window that shows them. The loop then begins the
 * session anew, drags, lets the window settle, reads the items and saves a picture. A failed check
 * does not stop the loop: the failures gather in one flag that decides the result handed to
 * finish.
 */
#include "capture/preview/preview_size_label.h"

#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_overlay_driving.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"

#include <QtCore/QDir>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>

namespace qx::captureplugin::preview {

namespace {

constexpr int logicalWidth = 1280;
constexpr int logicalHeight = 800;

struct Case {
    const char* name;
    QPointF press;
    QPointF release;
    bool inside; // no room outside: the label goes inside
};

// Points are logical and go up to 1279 and 799, the last whole positions of a 1280 by 800 screen.
// The cases leave room on different sides: title-bar only below, bottom above and beside,
// top-to-bottom only beside, whole-screen nowhere.
constexpr Case cases[] = {
    {"open", {300, 200}, {900, 500}, false},
    {"title-bar", {0, 0}, {1279, 39}, false},
    {"top-left-small", {0, 0}, {120, 60}, false},
    {"bottom", {200, 700}, {1000, 799}, false},
    {"top-to-bottom", {500, 0}, {800, 799}, false},
    {"whole-screen", {0, 0}, {1279, 799}, true},
};

// The image has physical pixels, 1920 by 1200 at a ratio of 1.5, while the scaled painter lets the
// drawing below keep logical coordinates.
QImage documentPicture(qreal ratio)
{
    QImage picture(static_cast<int>(std::lround(logicalWidth * ratio)),
        static_cast<int>(std::lround(logicalHeight * ratio)), QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.scale(ratio, ratio);
    painter.fillRect(QRect(0, 0, logicalWidth, logicalHeight), QColor(244, 246, 248));
    painter.fillRect(QRect(0, 0, logicalWidth, 40), QColor(226, 232, 240));
    painter.setPen(QColor(37, 48, 71));
    QFont font(QGuiApplication::font().family());
    font.setPixelSize(15);
    painter.setFont(font);
    painter.drawText(QPointF(16, 26), QStringLiteral("季度报告 - 文档"));
    for (int line = 1, y = 96; y < 576; ++line, y += 40)
        painter.drawText(
            QPointF(48, y), QStringLiteral("第 %1 行：截图尺寸显示在选区外面，不挡住要标注的地方。").arg(line));
    return picture;
}

QRectF windowRect(const QQuickItem* item)
{
    return QRectF(item->mapToScene(QPointF(0, 0)), item->size());
}

} // namespace

int runSizeLabel(const QStringList& arguments)
{
    const QString output = valueAfter(arguments, QStringLiteral("--preview-capture-tools"), QStringLiteral("."));
    QDir().mkpath(output);
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QImage picture = documentPicture(ratio);

    capture::CaptureScreen screen(0);
    screen.place(QRect(QPoint(0, 0), picture.size()), ratio, QSize(logicalWidth, logicalHeight));
    screen.setImage(picture);
    capture::CaptureSession session;
    session.begin({&screen}, {});

    QQmlEngine engine;
    QQuickWindow* window = showOverlayOffScreen(engine, session, screen, QSize(logicalWidth, logicalHeight));
    if (!window)
        return 3;

    QQuickItem* label = findWindowItem(window, "captureSizeBox");
    QQuickItem* toolbar = findWindowItem(window, "captureToolbar");
    if (!label || !toolbar) {
        log(QStringLiteral("FAIL: the size label or the toolbar not found"));
        return finish(window, false);
    }

    bool passed = true;
    const QRectF screenArea(0, 0, logicalWidth, logicalHeight);
    for (const Case& c : cases) {
        const QString name = QLatin1String(c.name);
        // A fresh begin for each case keeps the selection of the previous drag from being what the
        // next press grabs.
        session.begin({&screen}, {});
        // The fault drags the whole screen in place of the first case.
        const Case& driven = &c == &cases[0] && faultWanted("size-label-whole") ? cases[5] : c;
        dragInSixSteps(window, driven.press, driven.release);
        settle(window, 4);

        const QRect selected = session.selection().rect;
        // The session selects in physical pixels and the items report logical ones, so the
        // division must come before the rectangles are compared: at 1.5 a left edge of 450 becomes
        // 300.
        const QRectF selection(
            selected.x() / ratio, selected.y() / ratio, selected.width() / ratio, selected.height() / ratio);
        const QRectF box = windowRect(label);
        const QRectF bar = windowRect(toolbar);
        const QString detail
            = QStringLiteral("%1: label %2, selection %3").arg(name, rectText(box), rectText(selection));

        report(passed, session.hasSelection() && label->isVisible() && toolbar->isVisible(),
            QStringLiteral("%1: selected, the label and the toolbar shown").arg(name));
        report(passed, screenArea.contains(box), QStringLiteral("on the screen: ") + detail);
        // The expectation comes from the listed case, not from the driven one. With the fault, the
        // case open still wants the label outside while the whole screen is selected, so a label
        // on the screen cannot pass.
        if (c.inside)
            report(passed, box.intersects(selection), QStringLiteral("inside, no room outside: ") + detail);
        else
            report(passed, !box.intersects(selection), QStringLiteral("outside the selection: ") + detail);
        report(passed, !box.intersects(bar), QStringLiteral("%1: clear of the toolbar at %2").arg(name, rectText(bar)));
        if (!saveShot(window, QDir(output).filePath(QStringLiteral("sizelabel-%1.png").arg(name))))
            passed = false;
    }
    log(QStringLiteral("size label checks: %1").arg(passed ? QStringLiteral("passed") : QStringLiteral("failed")));
    return finish(window, passed);
}

} // namespace qx::captureplugin::preview
