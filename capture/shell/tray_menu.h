#pragma once

#include "capture/settings/capture_options.h"
#include "capture/settings/pin_group.h"
#include "capture/shell/capture_features.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QString>

namespace qx::captureplugin {

// What the tray menu is built from; the tree is built anew for every request.
struct TrayState {
    CaptureOptions options;
    CaptureFeatures features;
    FeatureState state;
    bool captureExists = false;
    capture::PinGroups groups;
    QMap<QString, int> pinsInGroup;
};

// Entry builders of the host's menu tree.
QJsonObject menuItem(const QString& id, const QString& title, bool checked = false, bool enabled = true);
QJsonObject menuSeparator();
QJsonObject submenu(const QString& title, const QJsonArray& children);
// The text, a tab and the hotkey; the text alone without a hotkey.
QString titleWithHotkey(const QString& text, const QString& hotkey);

QJsonArray trayMenuItems(const TrayState& state);

} // namespace qx::captureplugin
