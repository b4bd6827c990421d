// CaptureOcr in the QML module Quillet.
#include "capture/ocr/capture_ocr.h"
#include "capture/uikit/quillet_module.h"

#include <QtQml/qqml.h>

namespace qx::capture {

namespace {

// Initialising this constant is what runs the registration; the comma makes its value true
// whatever the call returns.
const bool addedToModule = (uikit::addQuilletType(uikit::QuilletType::CaptureOcr,
                                [] {
                                    // QML can use an instance it is given; creating one fails with
                                    // this message.
                                    qmlRegisterUncreatableType<CaptureOcr>(
                                        "Quillet", 1, 0, "CaptureOcr", QStringLiteral("Provided by the application"));
                                }),
    true);

} // namespace

} // namespace qx::capture
