/*
 * Gives each QML type its own registration function, reachable by two routes: the Quillet module's
 * list of types, filled during static initialization, and the direct calls in
 * registerPresenterQmlTypes(). Since both routes may run, each function keeps a static flag, and
 * its type is registered once however often it is asked for.
 */
#include "capture/presenter/presenter_qml.h"

#include "capture/annotation/annotation_qml.h"
#include "capture/presenter/laser_trail_item.h"
#include "capture/presenter/presenter.h"
#include "capture/uikit/quillet_module.h"

#include <QtQml/qqml.h>

#include <utility>

namespace qx::capture {

namespace {

constexpr const char* uri = "Quillet";

void registerLaserTrail()
{
    static bool registered = false;
    // std::exchange sets the flag and returns its old value, so only the first call sees false and
    // registers.
    if (!std::exchange(registered, true))
        qmlRegisterType<LaserTrailItem>(uri, 1, 0, "LaserTrail");
}

void registerPresenter()
{
    static bool registered = false;
    if (!std::exchange(registered, true))
        qmlRegisterUncreatableType<Presenter>(uri, 1, 0, "Presenter", QStringLiteral("Made by the app"));
}

void registerPresenterScreen()
{
    static bool registered = false;
    if (!std::exchange(registered, true))
        qmlRegisterUncreatableType<PresenterScreen>(
            uri, 1, 0, "PresenterScreen", QStringLiteral("Made by the presenter"));
}

void registerPresenterState()
{
    static bool registered = false;
    if (!std::exchange(registered, true))
        qmlRegisterUncreatableMetaObject(
            presenterQml::staticMetaObject, uri, 1, 0, "PresenterState", QStringLiteral("Only enumerations"));
}

// The comma operators run the calls from left to right and yield the closing true, giving the
// calls a variable whose initialization runs them.
const bool addedToModule = (uikit::addQuilletType(uikit::QuilletType::LaserTrail, &registerLaserTrail),
    uikit::addQuilletType(uikit::QuilletType::Presenter, &registerPresenter),
    uikit::addQuilletType(uikit::QuilletType::PresenterScreen, &registerPresenterScreen),
    uikit::addQuilletType(uikit::QuilletType::PresenterState, &registerPresenterState), true);

} // namespace

void registerPresenterQmlTypes()
{
    registerAnnotationQmlTypes();
    registerLaserTrail();
    registerPresenter();
    registerPresenterScreen();
    registerPresenterState();
}

} // namespace qx::capture
