#pragma once

#include "capture/contracts/redact_line.h"

#include <QImage>
#include <QList>
#include <QString>

namespace qx::capture {

// What a region scan hands to one-click redaction.
struct RedactScan {
    QList<RedactLine> lines; // corners relative to the scanned rectangle's top-left corner
    QImage picture; // the scanned rectangle in 8-bit grey; null when the scan did not run
    QString error; // why recognition failed; empty when it ran or was not needed
};

} // namespace qx::capture
