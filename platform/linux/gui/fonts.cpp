/*
 * Registers Noto and DejaVu families as substitutes for four Windows font names, which Qt turns to
 * when the named family is not installed.
 */
#include "qx/platform/fonts.h"

#include <QFont>
#include <QStringList>

#include <mutex>

namespace qx::platform {

void installFontSubstitutes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Order is preference: these two names try the CJK font first, Segoe UI the Latin one.
        const QStringList cjk{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")};
        QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei UI"), cjk);
        QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"), cjk);
        QFont::insertSubstitutions(
            QStringLiteral("Segoe UI"), {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC")});
        QFont::insertSubstitutions(
            QStringLiteral("Consolas"), {QStringLiteral("Noto Sans Mono"), QStringLiteral("DejaVu Sans Mono")});
    });
}

} // namespace qx::platform
