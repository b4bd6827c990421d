// The capture's types in the QML module Quillet.

#include "capture/screen/capture_items.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/uikit/quillet_module.h"

#include <QtQml/qqml.h>

namespace qx::capture {

void registerCaptureQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    const char* uri = "Quillet";
    const QString made = QStringLiteral("Made by the capture");
    // Overlay QML can name these two types but not create them: makeOverlays passes the instances
    // in as initial properties. The three items below are created by QML itself.
    qmlRegisterUncreatableType<CaptureSession>(uri, 1, 0, "CaptureSession", made);
    qmlRegisterUncreatableType<CaptureScreen>(uri, 1, 0, "CaptureScreen", made);
    qmlRegisterType<CaptureImage>(uri, 1, 0, "CaptureImage");
    qmlRegisterType<CaptureLoupe>(uri, 1, 0, "CaptureLoupe");
    qmlRegisterType<CapturePointer>(uri, 1, 0, "CapturePointer");
}

namespace {
// Initialising this constant makes the call during static initialisation, with no explicit call
// needed; the comma operator discards its result and yields true.
const bool addedToModule = (uikit::addQuilletTypes(&registerCaptureQmlTypes), true);
} // namespace

} // namespace qx::capture
