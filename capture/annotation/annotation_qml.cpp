#include "capture/annotation/annotation_qml.h"

#include "capture/annotation/annotation_canvas.h"
#include "capture/annotation/annotation_model.h"
#include "capture/uikit/quillet_module.h"

#include <QtQml/qqml.h>

namespace qx::capture {

void registerAnnotationQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    constexpr const char* uri = "Quillet";
    qmlRegisterUncreatableType<AnnotationModel>(uri, 1, 0, "AnnotationModel", QStringLiteral("Made by the capture"));
    qmlRegisterType<AnnotationCanvas>(uri, 1, 0, "AnnotationCanvas");
}

namespace {

const bool addedToModule = (uikit::addQuilletTypes(&registerAnnotationQmlTypes), true);

} // namespace

} // namespace qx::capture
