#include "capture/shell/app_icon.h"

#include <QtCore/QFileInfo>
#include <QtGui/QIcon>

namespace qx::captureplugin {

AppIcon::AppIcon(const QString& hostFolder)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , path_(iconFile(hostFolder))
{
}

QString AppIcon::iconFile(const QString& hostFolder)
{
    for (const char* name : {"Quillet.png", "Quillet.svg", "Quillet.ico"}) {
        const QString path = hostFolder + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QImage AppIcon::requestImage(const QString&, QSize* size, const QSize& requestedSize)
{
    const int edge = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 32;
    QImage image;
    if (!path_.isEmpty() && edge > 0)
        image = QIcon(path_).pixmap(edge, edge).toImage();
    if (size)
        *size = image.size();
    return image;
}

} // namespace qx::captureplugin
