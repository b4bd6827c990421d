#pragma once

#include "capture/settings/capture_options.h"
#include "capture/settings/pin_group.h"
#include "capture/shell/capture_features.h"

#include <QtCore/QJsonArray>
#include <QtCore/QMap>
#include <QtCore/QString>

namespace qx::captureplugin {

// What the launcher items are built from.
struct LauncherState {
    CaptureOptions options;
    CaptureFeatures features;
    FeatureState state;
    capture::PinGroups groups; // the pin manager's, else the settings'
    QMap<QString, int> pinsInGroup; // open pins per group id
};

// The id of the first regex trigger row one of whose phrases equals the
// text (trimmed, ignoring case); empty when none does.
QString regexTriggerId(const QString& text);

// The items answered to "query" for a text and trigger, in answer order.
QJsonArray launcherItems(const QString& text, const QString& trigger, const LauncherState& state);

// The self-test component names answered to "__selftest".
const QStringList& selfTestComponents();

} // namespace qx::captureplugin
