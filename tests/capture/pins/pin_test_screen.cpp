/*
 * Lets the desktop tests judge pins by what the X server really shows. Colour checks grab the
 * whole screen anew at each try, since a window may appear or be painted late; review pictures are
 * written only on request.
 */
#include "tests/capture/pins/pin_test_screen.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cstdlib>

QImage screenNow()
{
    // One fixed format without alpha, whatever the grab delivers.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool screenShows(QPoint point, QRgb colour, int tolerance)
{
    return QTest::qWaitFor(
        [&] {
            const QRgb seen = screenNow().pixel(point);
            return std::abs(qRed(seen) - qRed(colour)) <= tolerance
                && std::abs(qGreen(seen) - qGreen(colour)) <= tolerance
                && std::abs(qBlue(seen) - qBlue(colour)) <= tolerance;
        },
        5000);
}

void saveReview(const QImage& picture, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUILLET_REVIEW_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    picture.save(folder + QLatin1Char('/') + name);
}
