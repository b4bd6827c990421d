#pragma once

// What a finished capture is pinned on: the pin manager, reached through the
// capture's callbacks without the capture knowing the pins.

#include "capture/contracts/redact_line.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>

namespace qx::capture {

// A pin as the capture holds it: only the pins side knows the window behind
// it (PinManager::pinOf).
class PinHandle {
protected:
    PinHandle() = default;
    ~PinHandle() = default;
};

class PinTarget {
public:
    // The new pin at `position` (desktop pixels), with the annotation package
    // and the recognised lines it starts with; null when none was made.
    virtual PinHandle* pin(const QImage& picture, QPoint position, bool screenshot, const QByteArray& project,
        const QList<RedactLine>& lines)
        = 0;

protected:
    ~PinTarget() = default;
};

} // namespace qx::capture
