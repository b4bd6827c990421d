/*
 * Draws a made-up screen with text at the left and one QR code at the right, puts an overlay
 * window over it and drives that window with mouse input. A first selection encloses the code, and
 * the button that appears is measured, hidden and brought back by a tool change, then clicked. The
 * click ends the session, so a new one is begun for a second selection that holds no code.
 * Failures add up in one flag, while a missing overlay or first button ends the run early.
 */
#include "capture/preview/preview_code_marks.h"

#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_overlay_driving.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/uikit/quillet_module.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureScreen;
using capture::CaptureSession;

const QSize logicalScreen(1280, 800);
// The text read from the code is compared with this whole string, so it and the symbol table have
// to change together.
const QString address = QStringLiteral("https://quillet.example/qr");
// In logical pixels, and tied to the two constants below: 25 modules of 6 make the side of 150.
// The selections and the position check rely on it too.
const QRect codeRect(700, 250, 150, 150);
constexpr int modules = 25;
constexpr int moduleSide = 6;
// Four modules of 6 on each side.
constexpr int quietZone = 24;

// The address's QR symbol (version 2, no quiet zone), a row a string, '#' a dark module.
constexpr const char* symbol[modules] = {
    "#######...#..#.#..#######",
    "#.....#..#...#.##.#.....#",
    "#.###.#.#..#..#...#.###.#",
    "#.###.#..#..#.##..#.###.#",
    "#.###.#..#..#.##..#.###.#",
    "#.....#...####.#..#.....#",
    "#######.#.#.#.#.#.#######",
    "........#..#.##.#........",
    "###.#####...##.####...#..",
    "#....#..##.##.....#.....#",
    "...#..#...###...#####.###",
    "#.#.#...###.#####..#...#.",
    "#####.#.#.####...###.#.##",
    ".#.......###.##.###..#..#",
    "#.#######...#.#....#..###",
    ".#..#........#.##...#..#.",
    "#.....###....#..######...",
    "........###.#..##...##.##",
    "#######.#.#....##.#.##.##",
    "#.....#.####.#..#...##.##",
    "#.###.#.##...#..######...",
    "#.###.#.....##.#...####..",
    "#.###.#.#.#....#....#...#",
    "#.....#.#.#.#####.#.##.#.",
    "#######.#.#######.##...##",
};

// Eight lines of text at the left and the code at the right, drawn at `dpr`.
QImage fixture(double dpr)
{
    // The picture is in device pixels while all drawing below is in logical ones: at a ratio of
    // 1.5 it is 1920 by 1200 and a module covers 9 pixels.
    QImage picture(int(std::lround(logicalScreen.width() * dpr)), int(std::lround(logicalScreen.height() * dpr)),
        QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.scale(dpr, dpr);
    painter.fillRect(QRect(QPoint(), logicalScreen), QColor(244, 246, 248));
    QFont font(QGuiApplication::font().family());
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(37, 48, 71));
    for (int line = 1; line <= 8; ++line)
        painter.drawText(
            QPointF(48, 96 + 40 * (line - 1)), QStringLiteral("第 %1 行：扫一扫右边的二维码查看详情。").arg(line));
    // The patch runs from 676,226 with a side of 198. It has to come before the modules, which it
    // would otherwise cover, and the light modules are simply left showing it.
    painter.fillRect(codeRect.adjusted(-quietZone, -quietZone, quietZone, quietZone), Qt::white);
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules; ++column) {
            if (symbol[row][column] == '#')
                painter.fillRect(
                    QRect(codeRect.x() + moduleSide * column, codeRect.y() + moduleSide * row, moduleSide, moduleSide),
                    Qt::black);
        }
    }
    return picture;
}

void collectMarks(QQuickItem* item, QList<QQuickItem*>& list)
{
    // Visibility here includes that of the parents, so a button inside a hidden parent is not
    // counted either.
    if (item->objectName() == u"captureCodeMark" && item->isVisible())
        list.append(item);
    for (QQuickItem* child : item->childItems())
        collectMarks(child, list);
}

// Borrows the session, screen and window, which must outlive it; the window has to be set before
// any other method is used.
class CodeMarksCheck {
public:
    CodeMarksCheck(CaptureSession& session, CaptureScreen& screen)
        : session_(session)
        , screen_(screen)
    {
    }

    void setWindow(QQuickWindow* window) { window_ = window; }

    void dragSelect(QPointF from, QPointF to)
    {
        // Beginning anew lets a drag follow a capture that has already ended, as the second
        // selection does after the click.
        session_.begin({&screen_}, {});
        dragInSixSteps(window_, from, to);
        settle(window_, 4);
    }

    // Returns as soon as exactly `count` buttons are visible, or with whatever is there once the
    // limit has passed, so callers must test the size before taking an item.
    QList<QQuickItem*> waitMarks(int count, int limitMs)
    {
        QElapsedTimer timer;
        timer.start();
        QList<QQuickItem*> list;
        for (;;) {
            // Events run before each look, so even a zero limit gives the scene one turn to
            // update.
            pump(20);
            list.clear();
            collectMarks(window_->contentItem(), list);
            if (list.size() == count || timer.elapsed() >= limitMs)
                break;
        }
        settle(window_, 4);
        return list;
    }

    bool save(const QDir& folder, const QString& name) { return saveShot(window_, folder.filePath(name)); }

private:
    CaptureSession& session_;
    CaptureScreen& screen_;
    QQuickWindow* window_ = nullptr;
};

} // namespace

int runCodeMarks(const QStringList& arguments)
{
    const QDir folder(valueAfter(arguments, QStringLiteral("--preview-capture-tools")));
    QDir().mkpath(folder.path());
    QTranslator translator;
    loadLanguage(arguments, translator);

    const double dpr = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    const QImage picture = fixture(dpr);
    CaptureScreen screen(0);
    screen.place(QRect(QPoint(), picture.size()), dpr, logicalScreen);
    screen.setImage(picture);
    CaptureSession session;
    session.begin({&screen}, {});
    int action = -1;
    QString taken;
    // The code is taken while the signal is being handled, and the initial -1 shows that no finish
    // has arrived.
    QObject::connect(&session, &CaptureSession::finished, [&](CaptureSession::Action finished, int, const QRect&) {
        action = int(finished);
        taken = session.takeReadCode();
    });

    QQmlEngine engine;
    uikit::prepareEngine(engine);
    // The module as the shell takes it: from the host's folder when that holds one.
    const QString appDir
        = valueAfter(arguments, QStringLiteral("--app-dir"), QString::fromLocal8Bit(qgetenv("QX_APP_DIR")));
    // Must precede the creation of the overlay, since an added path is searched first only by
    // imports resolved afterwards.
    if (!appDir.isEmpty())
        engine.addImportPath(QDir(appDir).filePath(QStringLiteral("qml")));
    QQuickWindow* window = createOverlay(engine, session, screen);
    if (!window)
        return 3;
    // At this size window coordinates equal the fixture's logical ones, so drag points can be read
    // straight off the drawing.
    window->resize(logicalScreen);
    showOffScreen(window);
    settle(window, 4);
    CodeMarksCheck check(session, screen);
    check.setWindow(window);
    bool ok = true;

    check.dragSelect(QPointF(560, 180), QPointF(1000, 520));
    QList<QQuickItem*> marks = check.waitMarks(1, 3300);
    report(ok, marks.size() == 1 && session.codeMarks().size() == 1,
        QStringLiteral("one code marked once the selection held still (%1 buttons, %2 codes)")
            .arg(marks.size())
            .arg(session.codeMarks().size()));
    // Everything below reads the first button and the first code, which an empty list does not
    // have.
    if (marks.size() != 1)
        return finish(window, false);

    QQuickItem* mark = marks.first();
    const QRectF r = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
    const QVariantMap m = session.codeMarks().first().toMap();
    report(ok, m.value(QStringLiteral("text")).toString() == address && m.value(QStringLiteral("link")).toBool(),
        QStringLiteral("it holds the link"));
    // The last column is 849, so the left edge may lie up to 861; the top may lie from 244 to 256.
    const double lastColumn = codeRect.x() + codeRect.width() - 1;
    report(ok,
        QRectF(QPointF(), logicalScreen).contains(r) && !r.intersects(codeRect) && r.left() >= lastColumn
            && r.left() <= lastColumn + 12 && std::abs(r.top() - codeRect.y()) <= 6,
        QStringLiteral("the button is by the code's top right corner, clear of it: %1,%2 %3x%4 by %5,%6 %7x%8")
            .arg(shortNumber(r.x()), shortNumber(r.y()), shortNumber(r.width()), shortNumber(r.height()))
            .arg(codeRect.x())
            .arg(codeRect.y())
            .arg(codeRect.width())
            .arg(codeRect.height()));
    // At a ratio of 1.5, x = 856 lands on pixel 1284 and passes, while 855 gives 1282.5 and fails.
    report(ok,
        qFuzzyCompare(r.x() * dpr, std::round(r.x() * dpr)) && qFuzzyCompare(r.y() * dpr, std::round(r.y() * dpr)),
        QStringLiteral("on whole screen pixels"));
    // Saving comes first in the expression, so the picture is written even when an earlier check
    // has failed.
    ok = check.save(folder, QStringLiteral("codemarks-found.png")) && ok;

    session.annotation()->setTool(0);
    marks = check.waitMarks(0, 500);
    report(ok, marks.isEmpty(), QStringLiteral("a tool chosen: the button is out of the way"));
    session.annotation()->setTool(-1);
    marks = check.waitMarks(1, 500);
    report(ok, marks.size() == 1, QStringLiteral("the tool put down: it is back"));

    if (marks.size() == 1) {
        const QQuickItem* button = marks.first();
        const QPointF c = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        // A move with no button held comes first, so the hover look can be saved before the press.
        mouseAt(window, QEvent::MouseMove, c, Qt::NoButton, Qt::NoButton);
        settle(window, 4);
        ok = check.save(folder, QStringLiteral("codemarks-hover.png")) && ok;
        mouseAt(window, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
        mouseAt(window, QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
        // Nothing is pumped in between, so the finish must have been signalled by the time the
        // release call returns.
        report(ok, action == CaptureSession::Qr && taken == address,
            QStringLiteral("a click ends the capture as 二维码 with that code (action %1)").arg(action));
    }

    // This area starts below the last text baseline at 376 and ends left of the white patch at
    // 676, so it holds plain background.
    check.dragSelect(QPointF(60, 420), QPointF(560, 760));
    // Waiting for one button that should not come uses up the whole 900 ms; asking for zero would
    // return at the first empty look and miss a late one.
    marks = check.waitMarks(1, 900);
    report(
        ok, marks.isEmpty() && session.codeMarks().isEmpty(), QStringLiteral("a selection with no code has no button"));
    ok = check.save(folder, QStringLiteral("codemarks-none.png")) && ok;

    log(QStringLiteral("code marks checks: %1").arg(ok ? QStringLiteral("passed") : QStringLiteral("failed")));
    return finish(window, ok);
}

} // namespace qx::captureplugin::preview
