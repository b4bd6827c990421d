/*
 * Supplies the list of ids that switch requests and change reports are checked against, and
 * reduces an intent to on or off for back ends that know nothing else.
 */
#include "switches/switch_backend.h"

#include <QtCore/QDebug>

namespace qx {

const QStringList& knownSwitchIds()
{
    // Built on the first call; later calls return the same list.
    static const QStringList ids{QStringLiteral("theme"), QStringLiteral("hidden-files"),
        QStringLiteral("file-extensions"), QStringLiteral("bluetooth"), QStringLiteral("wlan"),
        QStringLiteral("volume"), QStringLiteral("keep-awake")};
    return ids;
}

std::optional<bool> onOffTarget(const SwitchIntent& intent, const char* backend)
{
    if (intent.kind == SwitchIntent::Kind::On || intent.kind == SwitchIntent::Kind::Off)
        return intent.kind == SwitchIntent::Kind::On;
    qWarning("%s: only on or off, not %d", backend, static_cast<int>(intent.kind));
    return std::nullopt;
}

} // namespace qx
