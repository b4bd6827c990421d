/*
 * Writes pictures as PNG files into the desktop's review folder, creating it when needed. Screen
 * grabs pass through the same saving function as ready pictures.
 */
#include "tests/support/review_picture.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace qx::testsupport {

void keepForReview(const FitDesktop& desktop, const QImage& picture, const std::string& name)
{
    const QString folder = QString::fromStdString(desktop.reviewFolder());
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    picture.save(QDir(folder).filePath(QString::fromStdString(name) + ".png"));
}

void keepScreenForReview(const FitDesktop& desktop, const QRect& area, const std::string& name)
{
    // Checked before grabbing, so that a run without a folder does not touch the screen.
    if (desktop.reviewFolder().empty())
        return;
    const QImage shown
        = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    keepForReview(desktop, shown, name);
}

} // namespace qx::testsupport
