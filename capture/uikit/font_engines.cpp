#include "capture/uikit/font_engines.h"

#include <QtGlobal>

// The private font cache's layout and behaviour are those of this release only.
#if QT_VERSION == QT_VERSION_CHECK(6, 4, 2)
#define QX_PRIVATE_FONT_CACHE 1
#include <QtGui/private/qfont_p.h>
#endif

#include <cstring>

namespace qx::uikit {

bool releaseFontEngines()
{
#ifdef QX_PRIVATE_FONT_CACHE
    if (std::strcmp(qVersion(), QT_VERSION_STR) != 0)
        return false;
    QFontCache::instance()->clear();
    return true;
#else
    return false;
#endif
}

} // namespace qx::uikit
