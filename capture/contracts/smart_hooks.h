#pragma once

// What a capture or the editor gives its annotation model for one-click
// redaction: start and cancel a text scan, the current rules, and whether
// scans start by themselves. Any member may be empty.

#include "capture/contracts/redact_rules.h"
#include "capture/contracts/redact_scan.h"

#include <QImage>
#include <QRect>

#include <functional>

namespace qx::capture {

struct SmartHooks {
    // Reads the area of the picture as 8-bit grey on the recognition worker and
    // calls done later on the GUI thread; a newer request replaces a pending one.
    std::function<void(const QImage& picture, const QRect& area, double dpr, std::function<void(RedactScan)> done)>
        scan;
    std::function<void()> cancel;
    std::function<RedactRules()> rules;
    std::function<bool()> autoScan;
};

} // namespace qx::capture
