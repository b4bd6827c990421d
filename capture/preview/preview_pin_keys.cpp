/*
 * Renders the pin key card with sizes read from the live QML theme, places it on a plain backdrop,
 * saves that as pin-keys.png and checks that the card's type matches the theme's. A small QML
 * object exposes the Theme singleton; lookFromTheme() copies its values over the default look, and
 * that one look serves the drawing, the logged sizes and the final comparison. The engine has to
 * be prepared before the QML is loaded. The run gives 0 when passed, 1 when the comparison or the
 * saving failed and 3 without a theme.
 */
#include "capture/preview/preview_pin_keys.h"

#include "capture/pins/pin_key_card.h"
#include "capture/pins/pin_window_drawing.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_window.h"
#include "capture/uikit/quillet_module.h"

#include <QtCore/QDir>
#include <QtCore/QTranslator>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <memory>

#include <cmath>

namespace qx::captureplugin::preview {

namespace {

using capture::roundAway;

// The card's look as the shell builds it: the theme's menu type and key caps over the default colours.
capture::PinKeyCard::Look lookFromTheme(const QObject& theme, bool dark)
{
    capture::PinKeyCard::Look look = capture::PinKeyCard::defaultLook(dark);
    const QColor keyEdge = theme.property("keyEdge").value<QColor>();
    if (keyEdge.isValid())
        look.keyEdge = keyEdge;
    // A missing property converts to 0 and keeps the default, as does any value below 1.
    const auto size = [&theme](const char* name, int current) {
        const int value = theme.property(name).toInt();
        return value >= 1 ? value : current;
    };
    look.menuTextSize = size("menuTextSize", look.menuTextSize);
    look.menuCaptionSize = size("menuCaptionSize", look.menuCaptionSize);
    look.keycapHeight = size("keycapHeight", look.keycapHeight);
    return look;
}

} // namespace

int runPinKeys(const QStringList& arguments)
{
    const QString output = valueAfter(arguments, QStringLiteral("--preview-capture-tools"));
    if (!output.isEmpty())
        QDir().mkpath(output);
    QTranslator translator;
    loadLanguage(arguments, translator);

    QQmlEngine engine;
    uikit::prepareEngine(engine);
    // The module's singleton as any QML file of the module sees it.
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Quillet\nQtObject { readonly property QtObject theme: Theme }\n",
        QUrl(QStringLiteral("qrc:/quillet/pin-keys-check.qml")));
    // Declared after the engine, so it is destroyed first. A component that is not ready leaves it
    // null, which ends the run with 3 below.
    const std::unique_ptr<QObject> reader(component.isReady() ? component.create() : nullptr);
    QObject* theme = reader ? reader->property("theme").value<QObject*>() : nullptr;
    if (!theme) {
        log(QStringLiteral("pin keys: no Theme"));
        return 3;
    }

    const bool dark = arguments.contains(QLatin1String("--dark"));
    const capture::PinKeyCard::Look look = lookFromTheme(*theme, dark);
    bool ok = false;
    double scale = valueAfter(arguments, QStringLiteral("--scale"), QStringLiteral("1")).toDouble(&ok);
    if (!ok || !std::isfinite(scale) || scale <= 0) {
        log(QStringLiteral("pin keys: the scale is not a positive number, 1 is used"));
        scale = 1;
    }

    const std::vector<capture::PinKeyCard::Row> rows
        = capture::pinKeyRows(capture::CaptureKeys::defaults(), true, false, false, false);
    const QImage card = capture::PinKeyCard::render(rows, scale, look);
    const int s = capture::PinKeyCard::shadowMargin(scale);
    const int m = roundAway(16 * scale);
    // The card picture includes its shadow margin s, hence the subtraction. At scale 1, m is 16:
    // the card's body has 16 free on the left and 96 on the right, 56 above and 16 below.
    QImage design(2 * m - 2 * s + card.width() + roundAway(80 * scale),
        2 * m - 2 * s + card.height() + roundAway(40 * scale), QImage::Format_RGB32);
    design.fill(dark ? QColor(31, 35, 42) : QColor(221, 229, 238));
    {
        QPainter painter(&design);
        painter.drawImage(m - s, m - s + roundAway(40 * scale), card);
    }

    const QSize size = capture::PinKeyCard::cardSize(rows, scale, look);
    log(QStringLiteral("pin keys: %1 rows, card %2x%3 device px at %4, words %5 px, keycaps %6 px in %7 px")
            .arg(rows.size())
            .arg(size.width())
            .arg(size.height())
            .arg(QString::number(scale, 'g'))
            .arg(look.menuTextSize)
            .arg(look.menuCaptionSize)
            .arg(look.keycapHeight));
    // Catches the fallback in lookFromTheme(): a theme value below 1 leaves the default in look,
    // and the two then differ unless the default is the same number.
    bool passed = theme->property("menuTextSize").toInt() == look.menuTextSize
        && theme->property("menuCaptionSize").toInt() == look.menuCaptionSize
        && theme->property("keycapHeight").toInt() == look.keycapHeight;
    if (!passed)
        log(QStringLiteral("FAIL: pin keys: the card's type is not the menus' at this 界面大小"));
    passed = savePicture(design, QDir(output).filePath(QStringLiteral("pin-keys.png"))) && passed;
    log(QStringLiteral("pin keys: %1").arg(passed ? QStringLiteral("passed") : QStringLiteral("failed")));
    return passed ? 0 : 1;
}

} // namespace qx::captureplugin::preview
