#include "capture/presenter/presenter_qml.h"

#include "capture/annotation/annotation_qml.h"
#include "capture/presenter/laser_trail_item.h"
#include "capture/presenter/presenter.h"

#include <QtQml/qqml.h>

namespace qx::capture {

void registerPresenterQmlTypes()
{
    constexpr const char* uri = "Quillet";
    registerAnnotationQmlTypes();
    qmlRegisterUncreatableMetaObject(
        presenterQml::staticMetaObject, uri, 1, 0, "PresenterState", QStringLiteral("Only enumerations"));
    qmlRegisterUncreatableType<Presenter>(uri, 1, 0, "Presenter", QStringLiteral("Made by the app"));
    qmlRegisterUncreatableType<PresenterScreen>(uri, 1, 0, "PresenterScreen", QStringLiteral("Made by the presenter"));
    qmlRegisterType<LaserTrailItem>(uri, 1, 0, "LaserTrail");
}

} // namespace qx::capture
