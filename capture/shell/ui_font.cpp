#include "capture/shell/ui_font.h"

#include "qx/platform/data_files.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>

namespace qx::captureplugin {

namespace {

constexpr std::uint64_t fontFileLimit = 256 << 20;

// The font is registered from memory, so that the font engine never opens the
// path itself: opened through links to a regular file only, without waiting
// on a FIFO, then mapped for the life of the process (the font engine reads
// it lazily), or copied when it cannot be mapped.
int addFontFromMemory(const QString& path)
{
    platform::FileHandle opened = platform::openDataFile(QFile::encodeName(path).toStdString(), fontFileLimit);
    if (!opened.isValid())
        return -1;
    auto* file = new QFile;
    if (!file->open(opened.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        delete file;
        return -1;
    }
    opened.release(); // the file closes it
    if (uchar* mapped = file->map(0, file->size()))
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file->size()));
    const QByteArray copy = file->readAll();
    delete file;
    return QFontDatabase::addApplicationFontFromData(copy);
}

} // namespace

void loadUiFont(const QString& hostFolder)
{
    const QString fonts = hostFolder + QStringLiteral("/fonts/");
    const QString path = fonts + QStringLiteral("AlibabaPuHuiTi-3-55-Regular.ttf");
    const int id = addFontFromMemory(path);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty()) {
        qWarning("UI font: nothing loaded from %s, using the system font",
            QDir::toNativeSeparators(fonts).toUtf8().constData());
        return;
    }
    QFont font(families.first());
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QGuiApplication::setFont(font);
}

} // namespace qx::captureplugin
