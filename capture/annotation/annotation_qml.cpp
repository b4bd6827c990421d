#include "capture/annotation/annotation_qml.h"

#include "capture/annotation/annotation_model.h"

#include <QtQml/qqml.h>

namespace qx::capture {

void registerAnnotationQmlTypes()
{
    qmlRegisterUncreatableType<AnnotationModel>(
        "Quillet", 1, 0, "AnnotationModel", QStringLiteral("Made by the capture"));
}

} // namespace qx::capture
