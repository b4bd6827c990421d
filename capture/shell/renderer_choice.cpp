/*
 * Picks software or OpenGL drawing from a setting and gives the reason as text; the guess function
 * is called only when the setting is blank or "auto".
 */
#include "capture/shell/renderer_choice.h"

namespace qx::captureplugin {

RendererChoice chooseRenderer(const QString& setting, const std::function<platform::GlRasteriser()>& guess)
{
    const QString name = setting.trimmed().toLower();
    if (name == QLatin1String("software"))
        return {true, QStringLiteral("the appearance asks for it")};
    // Any other name means OpenGL, even an unknown one; the reason quotes it untrimmed.
    if (!name.isEmpty() && name != QLatin1String("auto"))
        return {false, QStringLiteral("the appearance asks for \"%1\"").arg(setting)};
    const platform::GlRasteriser rasteriser = guess();
    const QString why = QString::fromStdString(rasteriser.reason);
    if (rasteriser.software)
        return {true, QStringLiteral("OpenGL would draw in software: %1").arg(why)};
    return {false, QStringLiteral("OpenGL has the hardware: %1").arg(why)};
}

} // namespace qx::captureplugin
