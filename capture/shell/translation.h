#pragma once

#include <QtCore/QString>

class QTranslator;

namespace qx::captureplugin {

// Makes the locale's language ("zh", "ru", else "en") the process's default
// locale and installs the catalogue ":/i18n/<name>_<language>.qm" for it; the
// source texts are Chinese, so "zh" needs none. An empty locale is "zh".
// Qt's own catalogue of that language (Chinese, Russian) goes in beside it.
// Logs the catalogue it installed, or the one it could not load.
void loadTranslation(QTranslator& translator, const QString& name, const QString& locale);

} // namespace qx::captureplugin
