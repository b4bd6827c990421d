#include "capture/shell/translation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

namespace qx::captureplugin {

void loadTranslation(QTranslator& translator, const QString& name, const QString& locale)
{
    const QLocale::Language language = QLocale(locale.isEmpty() ? QStringLiteral("zh") : locale).language();
    const QString fileLanguage = language == QLocale::Chinese ? QStringLiteral("zh")
        : language == QLocale::Russian                        ? QStringLiteral("ru")
                                                              : QStringLiteral("en");
    QCoreApplication::removeTranslator(&translator);
    QLocale::setDefault(QLocale(fileLanguage));
    if (fileLanguage == QLatin1String("zh"))
        return;
    const QString path = QStringLiteral(":/i18n/%1_%2.qm").arg(name, fileLanguage);
    if (translator.load(path)) {
        QCoreApplication::installTranslator(&translator);
        qInfo().noquote() << "Translation: installed" << path;
    } else {
        qWarning().noquote() << "Missing translation" << path;
    }
}

} // namespace qx::captureplugin
