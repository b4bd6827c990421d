#include "capture/shell/app_icon.h"

#include "capture/uikit/phosphor_icons.h"

#include "qx/platform/data_files.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

#include <optional>
#include <string>

namespace qx::captureplugin {

namespace {

// The plug-in's own icon: the crop mark on a rounded blue square.
QImage pluginIcon(int edge)
{
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, edge, edge), edge * 0.22, edge * 0.22);
    painter.fillPath(square, QColor(0x2f, 0x6f, 0xed));
    icons::loadPhosphorFonts();
    const icons::Glyph crop = icons::glyphByName(QStringLiteral("crop"), true);
    if (crop.found) {
        QFont font(crop.family);
        font.setPixelSize(std::max(1, qRound(edge * 0.7)));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, edge, edge), Qt::AlignCenter, crop.text);
    }
    return image;
}

constexpr std::uint64_t iconFileLimit = 16 << 20;

// The host's icon file read as desktops read their data files: through links,
// but only from a regular file of bounded size, so a FIFO or a device in its
// place never blocks. A vector icon is drawn at the edge, a raster one offers
// each of its sizes.
QIcon hostIcon(const QString& path, int edge)
{
    const std::optional<std::string> bytes
        = platform::readDataFile(QFile::encodeName(path).toStdString(), iconFileLimit);
    if (!bytes)
        return {};
    QByteArray data = QByteArray::fromStdString(*bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QImageReader reader(&buffer, format);
    if (format == "svg")
        reader.setScaledSize(reader.size().scaled(edge, edge, Qt::KeepAspectRatio));
    QIcon icon;
    do {
        const QImage picture = reader.read();
        if (picture.isNull())
            break;
        icon.addPixmap(QPixmap::fromImage(picture));
    } while (reader.jumpToNextImage());
    return icon;
}

} // namespace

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
    if (edge > 0) {
        // The host's folder, then the desktop's icon theme, where Linux keeps a program's icon.
        const QIcon icon = !path_.isEmpty() ? hostIcon(path_, edge) : QIcon::fromTheme(QStringLiteral("quillet"));
        image = icon.pixmap(edge, edge).toImage();
        if (image.isNull())
            image = pluginIcon(edge);
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace qx::captureplugin
