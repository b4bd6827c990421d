#pragma once

#include "qx/platform/power.h"
#include "switches/switch_backend.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace qx::switchplugin {

class ComWorker;
class Protocol;

using BackendList = std::vector<std::unique_ptr<SwitchBackend>>;

// "kind" (one of the nine wire texts) and an integer "value" within
// -100000..100000; none for anything else.
std::optional<SwitchIntent> parseIntent(const QJsonValue& value);
QJsonObject stateJson(const SwitchState& state);
QJsonObject writeResultJson(const SwitchWriteResult& result);

// The switches plug-in's request handler and the owner of its back ends:
// reads and writes run on the worker, answers go out on the main thread,
// change reports become one "systemSwitches/changed" notification.
class Service : public QObject {
public:
    Service(BackendList backends, Protocol& protocol);
    ~Service() override;

    void request(const QJsonValue& id, const QString& method, const QJsonObject& params);
    void configure(const QJsonObject& settings);
    // Ends the service's work; the back ends stop on the worker. Idempotent.
    void stop();
    void markChanged(const QString& id);

private:
    void publishChanges();
    void read(const QJsonValue& id, SwitchBackend* backend, const QString& switchId);
    void write(const QJsonValue& id, SwitchBackend* backend, const QString& switchId, const SwitchIntent& intent);

    Protocol& protocol_;
    BackendList backends_;
    QHash<QString, SwitchBackend*> bySwitch_;
    QSet<QString> pending_;
    QTimer changeTimer_;
    bool running_ = true;
    std::unique_ptr<ComWorker> worker_;
    // A change of the active power scheme reports "keep-awake".
    std::unique_ptr<platform::PowerSchemeWatch> powerWatch_;
    std::unique_ptr<QSocketNotifier> powerNotifier_;
};

} // namespace qx::switchplugin
