#include "switches/switch_backend.h"

namespace qx {

const QStringList& knownSwitchIds()
{
    static const QStringList ids{QStringLiteral("theme"), QStringLiteral("hidden-files"),
        QStringLiteral("file-extensions"), QStringLiteral("bluetooth"), QStringLiteral("wlan"),
        QStringLiteral("volume"), QStringLiteral("keep-awake")};
    return ids;
}

} // namespace qx
