// The rounded-corner check: a selection on a plain light screen, the toolbar's
// 圆角 button clicked through its radius steps, the ring and the pixels
// around the selection's corner read back from the rendered overlay.
#include "capture/preview/preview_rounded_corners.h"

#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_overlay_driving.h"
#include "capture/preview/preview_window.h"

#include <QtCore/QDir>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <cstdlib>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureSession;

const QSize screenSize(1280, 800);

// The overlay's luma at a window point, after the scene has rendered.
int lumaAt(QQuickWindow* window, double dpr, QPointF point)
{
    settle(window, 4);
    const QImage shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    // The point is logical, the grabbed picture physical. A point off the picture gives -1, which
    // stands apart from real values of 0 to 255.
    const QPoint at(int(std::lround(point.x() * dpr)), int(std::lround(point.y() * dpr)));
    if (!shot.rect().contains(at))
        return -1;
    const QRgb c = shot.pixel(at);
    // The weights add up to 32, so grey keeps its value: the fill (244, 246, 248) gives 7860 / 32
    // = 245 in whole numbers.
    return (11 * qRed(c) + 16 * qGreen(c) + 5 * qBlue(c)) / 32;
}

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

} // namespace

// The clicks build on each other: the radius goes 0, 6, 12, 20, 0, 6, then 0 by the right button
// and one step on again before the session ends. Returns 3 when no window could be shown.
int runRoundedCorners(const QStringList& arguments)
{
    const QDir output(valueAfter(arguments, QStringLiteral("--preview-capture-tools"), QStringLiteral(".")));
    QDir().mkpath(output.path());

    const double dpr = OverlayFixture::primaryDpr();
    QImage picture = OverlayFixture::picture(screenSize, dpr);
    // One flat colour, so an undimmed point anywhere in the selection has the same luma and can be
    // held against one reference.
    picture.fill(QColor(244, 246, 248));
    OverlayFixture fixture;
    fixture.begin(picture, dpr, screenSize);
    QQuickWindow* window = fixture.showWindowOffScreen(screenSize);
    if (!window)
        return 3;

    CaptureSession& session = fixture.session;
    bool passed = true;
    dragInSixSteps(window, QPointF(300, 200), QPointF(900, 500));
    settle(window, 4);
    report(passed, session.hasSelection(), QStringLiteral("a selection was dragged"));
    QQuickItem* round = fixture.item(QStringLiteral("captureToolbarRound"));
    QQuickItem* ring = fixture.item(QStringLiteral("captureCornerRing"));
    report(passed, round && round->isVisible() && ring, QStringLiteral("the 圆角 button and overlay are present"));
    // The lambdas and clicks below use round and ring unchecked.
    if (!passed)
        return finish(window, false);

    // The radius is in physical pixels while the probe (304, 204) is 4 logical points in from the
    // corner. At ratio 1, radius 20 has its arc centre at (320, 220), 22.6 away, so the probe is
    // cut; radius 12 has it at (312, 212), 11.3 away, so it stays. At ratio 2 the probe lies 8
    // pixels in and even radius 20 keeps it.
    const bool lowRatio = dpr < 1.1;
    const int reference = lumaAt(window, dpr, QPointF(420, 280));
    // Dimming is taken as 0.55 of the picture: a reference of 245 gives 135.
    const int shaded = int(std::lround(reference * 0.55));
    const auto square = [&] { return session.cornerRadius() == 0 && !ring->isVisible(); };
    const auto pictureAtCorner = [&](const QString& name) {
        if (lowRatio)
            report(passed, std::abs(lumaAt(window, dpr, QPointF(304, 204)) - reference) <= 2, name);
    };
    report(passed, square(), QStringLiteral("square at first: no ring"));
    pictureAtCorner(QStringLiteral("square: the pixel in along the diagonal is the picture's"));

    for (const int radius : {6, 12, 20}) {
        clickWith(window, round, Qt::LeftButton);
        report(passed, session.cornerRadius() == radius && ring->isVisible(),
            QStringLiteral("click: %1 pixels, the ring shown").arg(radius));
        const double inner = ring->property("radius").toDouble();
        // The item's radius is logical: 6 pixels at ratio 2 must read 3.
        report(passed, std::abs(inner - radius / dpr) < 0.01,
            QStringLiteral("%1 px: the corners' arc radius is %2 (logical %3)")
                .arg(radius)
                .arg(number(inner), number(radius / dpr)));
        if (lowRatio) {
            const int a = lumaAt(window, dpr, QPointF(304, 204));
            if (radius == 20)
                report(passed, std::abs(a - shaded) <= 6,
                    QStringLiteral("20 px: the pixel in along the diagonal is cut (%1, as %2)").arg(a).arg(shaded));
            else
                report(passed, std::abs(a - reference) <= 2,
                    QStringLiteral("%1 px: the pixel in along the diagonal is still the picture's").arg(radius));
        }
        // Eight points beyond the arc's end and one below the top edge: for 20 pixels at ratio 1
        // the arc ends at 320 and the probe is at 328.
        const int e = lumaAt(window, dpr, QPointF(308 + radius / dpr, 201));
        report(passed, std::abs(e - reference) <= 2,
            QStringLiteral("%1 px: the edge past the arc is the picture's (%2, as %3)")
                .arg(radius)
                .arg(e)
                .arg(reference));
        settle(window, 4);
        passed = saveShot(window, output.filePath(QStringLiteral("roundedcorners-%1.png").arg(radius))) && passed;
    }

    clickWith(window, round, Qt::LeftButton);
    report(passed, square(), QStringLiteral("a fourth click: square again, no ring"));
    clickWith(window, round, Qt::LeftButton);
    report(passed, session.cornerRadius() == 6, QStringLiteral("and round again"));
    // The wanted fault clicks left instead, which steps from 6 to 12, so the check for square
    // fails.
    clickWith(window, round, faultWanted("rounded-right-click") ? Qt::LeftButton : Qt::RightButton);
    report(passed, square(), QStringLiteral("right click: square at once"));
    pictureAtCorner(QStringLiteral("square again: the pixel in along the diagonal is the picture's"));

    // A radius is set again so that the check after end() shows a reset.
    clickWith(window, round, Qt::LeftButton);
    QList<int> actions;
    QObject::connect(&session, &CaptureSession::finished, window,
        [&actions](CaptureSession::Action action, int, const QRect&) { actions.append(int(action)); });
    QQuickItem* table = fixture.item(QStringLiteral("captureToolbarTable"));
    QQuickItem* ocr = fixture.item(QStringLiteral("captureToolbarOcr"));
    // With either button missing nothing is clicked, actions stays empty and the check below
    // fails.
    if (table && ocr) {
        clickWith(window, table, Qt::LeftButton);
        clickWith(window, ocr, Qt::RightButton);
    }
    const QList<int> tableTwice{int(CaptureSession::OcrTable), int(CaptureSession::OcrTable)};
    report(passed, actions == tableTwice,
        QStringLiteral("table button and OCR right click both request table recognition"));
    session.end();
    report(passed, session.cornerRadius() == 0, QStringLiteral("the next capture is square"));
    log(QStringLiteral("rounded corner checks: %1").arg(passed ? QStringLiteral("passed") : QStringLiteral("failed")));
    return finish(window, passed);
}

} // namespace qx::captureplugin::preview
