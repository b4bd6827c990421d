// The brush stroke check: three jittery pen strokes through the overlay's
// pointer routing, the live stroke against the export compositor, the pen's
// tip on the pointer item and a click's dot.
#include "capture/preview/preview_brush.h"

#include "capture/annotation/annotation_model.h"
#include "capture/annotation/annotation_styles.h"
#include "capture/annotation/compositor.h"
#include "capture/annotation/hit_testing.h"
#include "capture/annotation/item_shapes.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_toolbar_drag.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture_items.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qx::captureplugin::preview {

namespace {

using capture::AnnotationModel;
using capture::CapturePointer;
namespace annot = capture::annot;

int roundAway(double v)
{
    return annot::roundHalfAway(v);
}

// The slow part of a stroke's path, j pixels from its start. Stroke 0 sinks by 37.2 over 620
// pixels, stroke 1 swings 26 up and down with a period of about 597 pixels (2 pi times 95), and
// stroke 2 is level.
double drift(int stroke, double j)
{
    if (stroke == 0)
        return 0.06 * j;
    if (stroke == 1)
        return 26 * std::sin(j / 95);
    return 0;
}

QList<CapturePointer*> pointerItems(QQuickWindow* window)
{
    return window->findChildren<CapturePointer*>();
}

// The copy of the document whose first strokes take their raw input simplified
// as plain polylines are, drawn over the same base.
QImage beforePicture(const AnnotationModel& model, const std::vector<QList<QPointF>>& raw)
{
    // A copy of the document, so the model's own strokes stay as drawn. Items and raw lists are
    // paired by position, which holds while the document has just the strokes of this check in the
    // order they were drawn; the loop stops at the shorter of the two.
    annot::Document before = model.document();
    for (std::size_t i = 0; i < raw.size() && i < std::size_t(before.items.size()); ++i)
        before.items[qsizetype(i)].points = annot::simplifyPolyline(raw[i], 0.75);
    annot::Compositor compositor(32 * 1024 * 1024);
    return compositor.render(before, model.picture(), model.outputRect());
}

// Puts two pictures side by side below a white strip for the captions, 50 logical pixels high, so
// 100 device pixels at a ratio of 2. The total width is twice that of the second picture, so both
// are expected to have the same size.
QImage comparisonPicture(const QImage& before, const QImage& after, double dpr)
{
    const int top = roundAway(50 * dpr);
    QImage picture(2 * after.width(), after.height() + top, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font = QGuiApplication::font();
    font.setPixelSize(roundAway(20 * dpr));
    painter.setFont(font);
    painter.setPen(QColor(35, 40, 45));
    painter.drawText(QPoint(roundAway(20 * dpr), roundAway(32 * dpr)), QStringLiteral("改进前 · 同一段输入"));
    painter.drawText(
        QPoint(after.width() + roundAway(20 * dpr), roundAway(32 * dpr)), QStringLiteral("改进后 · 实时防抖"));
    painter.drawImage(0, top, before);
    painter.drawImage(after.width(), top, after);
    return picture;
}

// Blanks what the toolbar covers of the window's `cut` in `image`: the rows
// and the panel stand over a selection too tall to leave room beside it.
void hideToolbar(const ToolbarCheck& check, const QRect& cut, QImage& image)
{
    // A toolbar that is missing or hidden covers nothing, and the image stays as it is.
    QQuickItem* toolbar = check.fixture.item(QStringLiteral("captureToolbar"));
    if (!toolbar || !toolbar->isVisible())
        return;
    // With the toolbar goes the shadow round its frames, which reaches past the rects it reports.
    constexpr qreal shadowReach = 20;
    QPainter painter(&image);
    // From logical window coordinates to device pixels, then to the cut's own origin. At a ratio
    // of 1, with the cut at 190, 170, a frame at 300, 400 of 200x40 grows to 280, 380 of 240x80,
    // then by one more pixel to 279, 379 of 242x82, and is filled at 89, 209.
    for (const QVariant& rect : toolbar->property("visibleRects").toList()) {
        const QRectF logical = rect.toRectF().adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach);
        const QRectF device(logical.topLeft() * check.dpr, logical.size() * check.dpr);
        painter.fillRect(device.toAlignedRect().adjusted(-1, -1, 1, 1).translated(-cut.topLeft()), Qt::black);
    }
}

} // namespace

// Expects the pen as the current tool and a document without items, because it later asks for
// exactly three items and then for four. Most failures are noted in check.ok and the run goes on,
// so one run reports them together.
int runBrushStrokes(ToolbarCheck& check)
{
    AnnotationModel& model = *check.fixture.session.annotation();
    const double dpr = check.dpr;
    // The same step from logical window coordinates to the centre of a picture pixel for each raw
    // point, so the raw input can be drawn over the model's picture.
    const auto picturePoint = [dpr](double x, double y) { return annot::pixelCenter(QPointF(x * dpr, y * dpr)); };
    std::vector<QList<QPointF>> raw(3);
    std::vector<qint64> timings;
    // The test switch releases the button 30 pixels below the last move, to show that a changed
    // stroke is noticed.
    const bool moveOnRelease = faultWanted("brush-release-elsewhere");

    // The strokes start at a height of 200, 305 and 410, far enough apart for the wave and the
    // jitter not to bring them together.
    for (int i = 0; i < 3; ++i) {
        const double y0 = 200 + 105 * i;
        raw[std::size_t(i)].append(picturePoint(210, y0));
        check.mouse(QEvent::MouseButtonPress, QPointF(210, y0), Qt::LeftButton, Qt::LeftButton);
        for (int j = 1; j <= 620; ++j) {
            const double x = 210 + j;
            // The jitter changes sides every second move: -2 at j = 1, +2 at 2 and 3, -2 at 4 and
            // 5. A tremor this regular shows up clearly when the smoothing does not work.
            const double y = y0 + drift(i, j) + ((j & 2) ? 2 : -2);
            raw[std::size_t(i)].append(picturePoint(x, y));
            // The clock runs round the sending of one move alone, and the event is handled before
            // the call returns. Three strokes give 1860 timings; the last move of each stroke is
            // not timed.
            QElapsedTimer clock;
            clock.start();
            check.mouse(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::LeftButton);
            timings.push_back(clock.nsecsElapsed());
        }
        // The last move is on the drift's path without jitter, one pixel past the loop's end at
        // 830.
        const QPointF end(831, y0 + drift(i, 621));
        raw[std::size_t(i)].append(picturePoint(end.x(), end.y()));
        check.mouse(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        // Copied before the release and compared after it: the stroke seen while drawing must be
        // the one that is kept, point for point.
        const QList<annot::Item> live = model.document().items;
        check.mouse(
            QEvent::MouseButtonRelease, moveOnRelease ? end + QPointF(0, 30) : end, Qt::LeftButton, Qt::NoButton);
        check.expect(model.document().items == live, QStringLiteral("releasing changed the live stroke"));
    }

    check.expect(
        model.document().items.size() == 3, QStringLiteral("QML pointer routing did not create three strokes"));
    // The pen is put aside and the pointer moved to a corner, so that neither the pen's tip nor a
    // hover gets into the shot. The tool number is kept for the tip check further down.
    const int pen = model.tool();
    model.setTool(0);
    check.mouse(QEvent::MouseMove, QPointF(30, 30), Qt::NoButton, Qt::NoButton);
    check.shot(QStringLiteral("brush-overlay"));
    const QImage exported = model.flatten();
    // The save stands before check.ok, so it is carried out even after an earlier failure; the
    // other way round the short circuit would skip the picture.
    check.ok = savePicture(exported, check.output.filePath(QStringLiteral("brush-export.png"))) && check.ok;
    check.ok = savePicture(comparisonPicture(beforePicture(model, raw), exported, dpr),
                   check.output.filePath(QStringLiteral("brush-comparison.png")))
        && check.ok;

    // Sorted, the value at index n * 95 / 100 is the one wanted: with 1860 timings that is index
    // 1767. Nanoseconds divided by 1e6 are milliseconds.
    std::sort(timings.begin(), timings.end());
    const std::size_t n = timings.size();
    log(QStringLiteral("QML move event handling p95: %1 ms (%2 events; not a display frame-rate measurement)")
            .arg(double(timings[n * 95 / 100]) / 1e6, 0, 'f', 3)
            .arg(n));

    // The part of the window that holds all three strokes, 190 to 850 across and 170 to 470 down
    // in logical pixels, rounded to device pixels.
    const QRect cut(roundAway(190 * dpr), roundAway(170 * dpr), roundAway(660 * dpr), roundAway(300 * dpr));
    // Both pictures are brought to RGB32, so the format and the alpha do not count. After that
    // they must be equal pixel by pixel, with no tolerance.
    QImage visible = check.window->grabWindow().copy(cut).convertToFormat(QImage::Format_RGB32);
    QImage composed;
    annot::Compositor compositor;
    compositor.compose(model.document(), model.picture(), model.outputRect(), cut, &composed);
    composed.convertTo(QImage::Format_RGB32);
    // The window shows the toolbar and the composed picture does not. The same areas are blanked
    // in both, so they compare equal there.
    hideToolbar(check, cut, visible);
    hideToolbar(check, cut, composed);
    check.expect(!visible.isNull() && visible == composed,
        QStringLiteral("visible brush pixels differ from the export compositor"));

    model.setTool(pen);
    // The point lies between the first stroke, which is near 217 at this x, and the second, near
    // 307, so the pointer is over free picture and the click below does not touch an older stroke.
    check.mouse(QEvent::MouseMove, QPointF(500, 262), Qt::NoButton, Qt::NoButton);
    const QList<CapturePointer*> pointers = pointerItems(check.window);
    if (pointers.size() != 1) {
        log(QStringLiteral("FAIL: the overlay's pointer item was not found"));
        check.ok = false;
    } else {
        const CapturePointer* pointer = pointers.first();
        const annot::ToolStyle& style = model.toolStyles()[std::size_t(annot::Kind::Pen)];
        // The tip is measured in picture pixels and is at least one wide: a style width of 4 at a
        // ratio of 1.5 gives 6.
        const double width = std::max(1, roundAway(style.width * model.document().dpr));
        check.expect(
            qFuzzyCompare(pointer->brushSize(), width), QStringLiteral("the pointer does not show the pen's width"));
        // rgb() leaves the alpha out, so a translucent pen passes with an opaque tip of the same
        // colour.
        check.expect(pointer->brushColor().rgb() == QColor::fromRgba(style.color).rgb(),
            QStringLiteral("the pointer does not show the pen's colour"));
        check.expect(pointer->cursor().shape() == Qt::BitmapCursor, QStringLiteral("the pen's tip is not the cursor"));
    }

    // A press and a release at one place, with no move between them.
    check.mouse(QEvent::MouseButtonPress, QPointF(500, 262), Qt::LeftButton, Qt::LeftButton);
    check.mouse(QEvent::MouseButtonRelease, QPointF(500, 262), Qt::LeftButton, Qt::NoButton);
    const QList<annot::Item> items = model.document().items;
    // The engine keeps a click as a dot whose points all coincide.
    const bool dot = items.size() == 4 && items.last().kind == annot::Kind::Pen && !items.last().points.isEmpty()
        && std::all_of(items.last().points.begin(), items.last().points.end(),
            [&](const QPointF& p) { return p == items.last().points.first(); })
        && std::abs(items.last().points.first().x() - 500 * dpr) + std::abs(items.last().points.first().y() - 262 * dpr)
            <= 2;
    // The new stroke must be the fourth item, with all its points equal, and lie within 2 picture
    // pixels of the click, the differences in x and y added together.
    check.expect(dot, QStringLiteral("a click with the pen did not leave a dot"));

    model.setTool(0);
    check.mouse(QEvent::MouseMove, QPointF(30, 30), Qt::NoButton, Qt::NoButton);
    // Tested only where the pointer item was found above; its absence has already failed the run.
    if (pointers.size() == 1)
        check.expect(pointers.first()->brushSize() == 0, QStringLiteral("the tip stayed with another tool"));
    check.shot(QStringLiteral("brush-dot"));
    log(QStringLiteral("brush QML input, release stability and visible/export pixel checks: %1")
            .arg(check.ok ? QStringLiteral("passed") : QStringLiteral("failed")));
    return finish(check.window, check.ok);
}

} // namespace qx::captureplugin::preview
