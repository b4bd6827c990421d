#pragma once

// What the desktop tests of the pins read off the screen, and where they keep review pictures.

#include <QImage>
#include <QPoint>
#include <QString>

QImage screenNow();
// The screen shows `colour` at the point (each channel within `tolerance`) before a few seconds pass.
bool screenShows(QPoint point, QRgb colour, int tolerance = 2);
// Into QUILLET_REVIEW_DIR, when it is set.
void saveReview(const QImage& picture, const QString& name);
