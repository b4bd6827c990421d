#include "capture/shell/ui_font.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>

#include <algorithm>

namespace qx::captureplugin {

namespace {

// A path with characters from U+0080 up is registered from memory: the file
// is mapped for the life of the process (the font engine reads it lazily),
// or copied when it cannot be mapped.
int addFontFromMemory(const QString& path)
{
    auto* file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return -1;
    }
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
    const bool ascii = std::all_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x80; });
    const int id = ascii ? QFontDatabase::addApplicationFont(path) : addFontFromMemory(path);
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
