/*
 * Registers the canvas and model types with QML through two functions that each act once, reached
 * through callbacks handed to uikit::addQuilletType or directly from registerAnnotationQmlTypes.
 */
#include "capture/annotation/annotation_qml.h"

#include "capture/annotation/annotation_canvas.h"
#include "capture/annotation/annotation_model.h"
#include "capture/uikit/quillet_module.h"

#include <QtQml/qqml.h>

#include <utility>

namespace qx::capture {

namespace {

constexpr const char* uri = "Quillet";

void registerCanvas()
{
    static bool registered = false;
    if (!std::exchange(registered, true))
        qmlRegisterType<AnnotationCanvas>(uri, 1, 0, "AnnotationCanvas");
}

void registerModel()
{
    static bool registered = false;
    if (!std::exchange(registered, true))
        qmlRegisterUncreatableType<AnnotationModel>(
            uri, 1, 0, "AnnotationModel", QStringLiteral("Made by the capture"));
}

// Initialising this constant runs both addQuilletType calls as a side effect; its value is just
// the closing true.
const bool addedToModule = (uikit::addQuilletType(uikit::QuilletType::AnnotationCanvas, &registerCanvas),
    uikit::addQuilletType(uikit::QuilletType::AnnotationModel, &registerModel), true);

} // namespace

void registerAnnotationQmlTypes()
{
    registerCanvas();
    registerModel();
}

} // namespace qx::capture
