// quillet-host-clipboard FILE: what the stand-in host's "clipboard_add_image"
// does with the raw picture file the plug-in wrote: reads it, owns the X
// clipboard with the picture, prints "ready" and keeps serving it until
// another program takes the clipboard. Exit code 2 for a file that is no
// raw picture.
#include <QtCore/QFile>
#include <QtCore/QtEndian>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <cstdio>

namespace {

constexpr quint32 magic = 0x474D4951; // "QIMG"
constexpr qint64 maxPixels = 100000000;

// The picture of a raw picture file: a 24-byte header (magic, version 1,
// width, height, stride, QImage format) and premultiplied 32-bit rows.
QImage readRawPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(24);
    if (header.size() != 24)
        return {};
    quint32 fields[6];
    for (int i = 0; i < 6; ++i)
        fields[i] = qFromLittleEndian<quint32>(header.constData() + 4 * i);
    const qint64 width = fields[2];
    const qint64 height = fields[3];
    const qint64 stride = fields[4];
    if (fields[0] != magic || fields[1] != 1 || width < 1 || height < 1 || width * height > maxPixels
        || stride != width * 4 || fields[5] != quint32(QImage::Format_ARGB32_Premultiplied)
        || file.size() != 24 + stride * height)
        return {};
    QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        if (file.read(reinterpret_cast<char*>(picture.scanLine(y)), stride) != stride)
            return {};
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (application.arguments().size() != 2) {
        std::fprintf(stderr, "usage: quillet-host-clipboard FILE\n");
        return 64;
    }
    const QImage picture = readRawPicture(application.arguments().at(1));
    if (picture.isNull()) {
        std::fprintf(stderr, "quillet-host-clipboard: %s is no raw picture\n", argv[1]);
        return 2;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setImage(picture.convertToFormat(QImage::Format_ARGB32));
    QObject::connect(clipboard, &QClipboard::dataChanged, &application, [clipboard] {
        if (!clipboard->ownsClipboard())
            QGuiApplication::quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
