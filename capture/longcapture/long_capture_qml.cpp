// LongCapture in the QML module Quillet.
#include "capture/longcapture/long_capture.h"
#include "capture/uikit/quillet_module.h"

#include <QtQml/qqml.h>

namespace qx::capture {

namespace {

// Initializing this constant calls addQuilletType() as a side effect, so the type is handed over
// without an explicit caller. The comma operator drops the call's result and stores true.
const bool addedToModule = (uikit::addQuilletType(uikit::QuilletType::LongCapture,
                                [] {
                                    qmlRegisterUncreatableType<LongCapture>(
                                        "Quillet", 1, 0, "LongCapture", QStringLiteral("Capture makes it"));
                                }),
    true);

} // namespace

} // namespace qx::capture
