/*
 * Switches the process to one of three languages by swapping two translators: the caller's, for
 * the program's own texts, and a static one for Qt's. Both are removed before anything is loaded,
 * so a repeated call leaves no texts of the previous language behind.
 */
#include "capture/shell/translation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

namespace qx::captureplugin {

namespace {

// Qt's own texts (dialog buttons and labels) from the catalogues installed
// with Qt; its source texts are English.
void loadQtTranslation(const QString& fileLanguage)
{
    // Static because an installed translator has to stay alive for as long as the application uses
    // it.
    static QTranslator qt;
    QCoreApplication::removeTranslator(&qt);
    if (fileLanguage == QLatin1String("en"))
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Qt names its Chinese catalogues by territory, so the bare "zh" is spelled out.
    const QLocale locale(fileLanguage == QLatin1String("zh") ? QStringLiteral("zh_CN") : fileLanguage);
    if (qt.load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(&qt);
    else
        qWarning().noquote() << "Missing translation: Qt's own for" << locale.name() << "in" << folder;
}

} // namespace

void loadTranslation(QTranslator& translator, const QString& name, const QString& locale)
{
    // Only the language part counts: "zh_TW" gives "zh", "ru_RU" gives "ru" and "de_DE" falls to
    // "en".
    const QLocale::Language language = QLocale(locale.isEmpty() ? QStringLiteral("zh") : locale).language();
    const QString fileLanguage = language == QLocale::Chinese ? QStringLiteral("zh")
        : language == QLocale::Russian                        ? QStringLiteral("ru")
                                                              : QStringLiteral("en");
    QCoreApplication::removeTranslator(&translator);
    QLocale::setDefault(QLocale(fileLanguage));
    loadQtTranslation(fileLanguage);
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
