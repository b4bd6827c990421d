/*
 * Answers the plug-in's requests by sending reads and writes to a worker and bringing each result
 * back to the application's thread, where the reply is written. Changes take the opposite way: a
 * back end's callback is queued to that same thread, markChanged gathers the ids and a zero timer
 * lets publishChanges send them together. running_ gates both paths; once stop() clears it, late
 * results and reports are dropped. Jobs hold raw back-end pointers, so the worker has to go before
 * the back ends.
 */
#include "switches/service.h"

#include "switches/com_worker.h"
#include "switches/protocol.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QPointer>

#include <array>
#include <exception>

namespace qx::switchplugin {

namespace {

// The position of a text is its SwitchIntent::Kind value, as parseIntent casts the index:
// "set-level" sits at 3, which is SetLevel. The order must follow the enum.
constexpr std::array<const char*, 9> kindTexts{
    "toggle", "on", "off", "set-level", "step-level", "awake-for", "awake-until", "open-settings", "level-only"};

const QString unknownSwitch = QStringLiteral("Unknown switch or provider stopped");
const QString needsIntent = QStringLiteral("An explicit switch intent is required");
const QString backendFailed = QStringLiteral("The switch back end failed");

// What a job hands back: the value, or the text of what it threw.
template <typename T> struct Outcome {
    // Empty exactly when the call threw. Test this and not the failure text, which an exception
    // may leave blank.
    std::optional<T> value;
    QString failure;
};

// Turns whatever the call throws into a logged Outcome, so one failing back end does not keep the
// loops over all back ends from reaching the next.
template <typename T, typename Call> Outcome<T> guarded(const char* what, const QString& id, Call call)
{
    try {
        return {call(), {}};
    } catch (const std::exception& failure) {
        qWarning("Service: %s of %s failed: %s", what, qPrintable(id), failure.what());
        return {std::nullopt, QString::fromUtf8(failure.what())};
    } catch (...) {
        qWarning("Service: %s of %s failed", what, qPrintable(id));
        return {std::nullopt, QStringLiteral("unknown failure")};
    }
}

} // namespace

std::optional<SwitchIntent> parseIntent(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QString kind = object.value(QLatin1String("kind")).toString();
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < kindTexts.size(); ++i)
        if (kind == QLatin1String(kindTexts[i]))
            index = i;
    if (!index)
        return std::nullopt;
    const QJsonValue number = object.value(QLatin1String("value"));
    // Starts just outside the range, so a missing, non-numeric or fractional value fails the check
    // below, even for "on". For 2.5 toInteger() gives 0, which differs from 2.5, and level stays
    // at -100001; 30 passes as 30.
    qint64 level = -100001;
    if (number.isDouble() && number.toDouble() == static_cast<double>(number.toInteger()))
        level = number.toInteger();
    if (level < -100000 || level > 100000)
        return std::nullopt;
    return SwitchIntent{static_cast<SwitchIntent::Kind>(*index), static_cast<std::int32_t>(level)};
}

QJsonObject stateJson(const SwitchState& state)
{
    QJsonObject object{
        {QStringLiteral("availability"), static_cast<int>(state.availability)},
        {QStringLiteral("on"), state.on},
        {QStringLiteral("level"), state.level},
        {QStringLiteral("note"), state.note},
        {QStringLiteral("error"), state.error},
        {QStringLiteral("openInstead"), state.openInstead},
        {QStringLiteral("mixedToggleOn"), state.mixedToggleOn},
        {QStringLiteral("carriesInternet"), state.carriesInternet},
    };
    if (state.until.isValid())
        object.insert(QStringLiteral("until"), static_cast<double>(state.until.toMSecsSinceEpoch()));
    return object;
}

QJsonObject writeResultJson(const SwitchWriteResult& result)
{
    return {{QStringLiteral("ok"), result.ok}, {QStringLiteral("wrote"), result.wrote},
        {QStringLiteral("error"), result.error}, {QStringLiteral("after"), stateJson(result.after)}};
}

Service::Service(BackendList backends, Protocol& protocol)
    : protocol_(protocol)
    , backends_(std::move(backends))
{
    std::vector<SwitchBackend*> stopOrder;
    for (const auto& backend : backends_)
        stopOrder.push_back(backend.get());
    // Made before the loop below, which hands its stop token to each back end. The callback works
    // on a copied list of pointers, valid as long as stop() resets the worker before it clears
    // backends_.
    worker_ = std::make_unique<ComWorker>([stopOrder] {
        for (SwitchBackend* backend : stopOrder)
            guarded<bool>("stop", QStringLiteral("a back end"), [&] {
                backend->stop();
                return true;
            });
    });
    const QPointer<Service> self(this);
    for (const auto& backend : backends_) {
        // An id outside the known list is skipped; if two back ends name the same one, the later
        // takes it.
        for (const QString& id : backend->ids())
            if (knownSwitchIds().contains(id))
                bySwitch_.insert(id, backend.get());
        backend->attach(worker_->stopToken());
        backend->watch([self](const QString& id) {
            QCoreApplication* application = QCoreApplication::instance();
            if (!application)
                return;
            // A report may come from another thread, so it is queued to the application, and self
            // is tested only when the call runs there.
            QMetaObject::invokeMethod(
                application,
                [self, id] {
                    if (self)
                        self->markChanged(id);
                },
                Qt::QueuedConnection);
        });
    }
    changeTimer_.setSingleShot(true);
    // Fires once the event loop has dealt with what is waiting, so reports of volume, volume and
    // wlan in one go become one notification with two ids.
    changeTimer_.setInterval(0);
    connect(&changeTimer_, &QTimer::timeout, this, &Service::publishChanges);
    // Nothing is reported when the scheme cannot be watched.
    powerWatch_ = platform::PowerSchemeWatch::open();
    if (powerWatch_) {
        powerNotifier_ = std::make_unique<QSocketNotifier>(powerWatch_->descriptor(), QSocketNotifier::Read);
        connect(powerNotifier_.get(), &QSocketNotifier::activated, this, [this] {
            if (powerWatch_->takeChange())
                markChanged(QStringLiteral("keep-awake"));
        });
    }
}

Service::~Service()
{
    stop();
}

void Service::request(const QJsonValue& id, const QString& method, const QJsonObject& params)
{
    if (method == QLatin1String("settingsChanged")) {
        configure(params.value(QLatin1String("settings")).toObject());
        return;
    }
    if (method == QLatin1String("shutdown")) {
        stop();
        // The reply follows stop() and precedes exit(), so the client hears only once the service
        // has been wound up.
        protocol_.respond(id, QJsonObject());
        QCoreApplication::exit(0);
        return;
    }
    // The calls above work as notifications too; from here on an answer is due, so a call without
    // an id is dropped.
    if (id.isUndefined() || id.isNull())
        return;
    if (method == QLatin1String("query")) {
        protocol_.respond(id, QJsonObject{{QStringLiteral("items"), QJsonArray()}});
        return;
    }
    const bool reading = method == QLatin1String("systemSwitches/read");
    if (reading || method == QLatin1String("systemSwitches/write")) {
        const QJsonValue switchValue = params.value(QLatin1String("id"));
        const QString switchId = switchValue.isString() ? switchValue.toString() : QString();
        SwitchBackend* backend = bySwitch_.value(switchId);
        if (!running_ || !backend || !knownSwitchIds().contains(switchId)) {
            protocol_.respondError(id, -32602, unknownSwitch);
            return;
        }
        if (reading) {
            read(id, backend, switchId);
            return;
        }
        const std::optional<SwitchIntent> intent = parseIntent(params.value(QLatin1String("intent")));
        // Both kinds parse, but neither says which state to reach, so they are refused before a
        // back end sees them.
        if (!intent || intent->kind == SwitchIntent::Kind::Toggle || intent->kind == SwitchIntent::Kind::OpenSettings) {
            protocol_.respondError(id, -32602, needsIntent);
            return;
        }
        write(id, backend, switchId, *intent);
        return;
    }
    protocol_.respondError(id, -32601, QStringLiteral("Unknown method"));
}

void Service::read(const QJsonValue& id, SwitchBackend* backend, const QString& switchId)
{
    const QPointer<Service> self(this);
    worker_->post([self, id, backend, switchId] {
        auto outcome = guarded<SwitchState>("read", switchId, [&] { return backend->read(switchId); });
        // Posted to the application and not to the service, which may be gone when the job ends.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id, outcome = std::move(outcome)] {
                if (!self || !self->running_)
                    return;
                if (outcome.value)
                    self->protocol_.respond(id, stateJson(*outcome.value));
                else
                    self->protocol_.respondError(id, -32603, backendFailed);
            },
            Qt::QueuedConnection);
    });
}

void Service::write(const QJsonValue& id, SwitchBackend* backend, const QString& switchId, const SwitchIntent& intent)
{
    const QPointer<Service> self(this);
    worker_->post([self, id, backend, switchId, intent] {
        auto outcome = guarded<SwitchWriteResult>("write", switchId, [&] { return backend->write(switchId, intent); });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id, backend, switchId, outcome = std::move(outcome)] {
                if (!self || !self->running_)
                    return;
                // Only an exception becomes an error reply. A write that merely failed goes back
                // as a result with ok false and its error text.
                if (!outcome.value) {
                    self->protocol_.respondError(id, -32603, backendFailed);
                    return;
                }
                // Done here because refresh belongs to the main thread; running_ being true means
                // the back ends still exist.
                if (outcome.value->wrote && switchId != QLatin1String("theme"))
                    backend->refresh(switchId);
                self->protocol_.respond(id, writeResultJson(*outcome.value));
            },
            Qt::QueuedConnection);
    });
}

void Service::configure(const QJsonObject& settings)
{
    if (!running_)
        return;
    std::vector<SwitchBackend*> targets;
    for (const auto& backend : backends_)
        targets.push_back(backend.get());
    worker_->post([targets, settings] {
        for (SwitchBackend* backend : targets)
            guarded<bool>("configure", QStringLiteral("a back end"), [&] {
                backend->configure(settings);
                return true;
            });
    });
}

void Service::markChanged(const QString& id)
{
    if (!running_ || !knownSwitchIds().contains(id))
        return;
    pending_.insert(id);
    if (!changeTimer_.isActive())
        changeTimer_.start();
}

void Service::publishChanges()
{
    // Emptied before sending, so an id marked from now on starts a new round.
    const QSet<QString> ids = std::exchange(pending_, {});
    if (ids.isEmpty() || !running_)
        return;
    QJsonArray list;
    for (const QString& id : ids)
        list.append(id);
    protocol_.notify(QStringLiteral("systemSwitches/changed"), {{QStringLiteral("ids"), list}});
}

void Service::stop()
{
    if (!running_)
        return;
    // Order matters. The flag falls first so that results already queued are ignored and a second
    // call returns at once; the notifier goes before the watch whose descriptor it monitors, and
    // the worker before the back ends its jobs point to.
    running_ = false;
    powerNotifier_.reset();
    powerWatch_.reset();
    changeTimer_.stop();
    worker_.reset();
    backends_.clear();
    bySwitch_.clear();
}

} // namespace qx::switchplugin
