#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

// What the switches service knows of a switch back end.
namespace qx {

// The seven switch ids, in the service's order.
const QStringList& knownSwitchIds();

enum class SwitchAvailability : std::uint8_t { Unknown = 0, Available = 1, Absent = 2, DeniedByUser = 3, Blocked = 4 };

struct SwitchState {
    SwitchAvailability availability = SwitchAvailability::Unknown;
    std::int8_t on = -1; // -1 unknown, 0 off, 1 on, 2 mixed
    std::int8_t level = -1; // -1 none, else 0..100
    QString note;
    QString error;
    QDateTime until;
    QString openInstead;
    bool mixedToggleOn = false;
    bool carriesInternet = false;
};

struct SwitchIntent {
    enum class Kind : std::uint8_t {
        Toggle = 0,
        On = 1,
        Off = 2,
        SetLevel = 3,
        StepLevel = 4,
        AwakeFor = 5,
        AwakeUntil = 6,
        OpenSettings = 7,
        LevelOnly = 8,
    };
    Kind kind = Kind::Toggle;
    std::int32_t value = 0; // within -100000..100000
};

struct SwitchWriteResult {
    bool ok = false;
    bool wrote = false;
    QString error;
    SwitchState after;
};

// For back ends that serve only On and Off: true for On, false for Off;
// none for another kind, logged as "<backend>: only on or off, not <kind>".
std::optional<bool> onOffTarget(const SwitchIntent& intent, const char* backend);

// Shared by a back end and the callbacks it registers with the system, so
// it outlives the back end while the system may still call.
struct SwitchRelay {
    std::mutex mutex;
    std::function<void(const QString&)> onChange;

    void watch(std::function<void(const QString&)> callback)
    {
        std::lock_guard lock(mutex);
        onChange = std::move(callback);
    }
    void changed(const QString& id)
    {
        std::lock_guard lock(mutex);
        if (onChange)
            onChange(id);
    }
};

// One back end: reads, sets and watches the switches it names in ids().
// read, write, configure and stop run on the service's worker thread one at
// a time; ids, attach, watch, refresh and destruction on the main thread.
class SwitchBackend {
public:
    virtual ~SwitchBackend() = default;
    virtual QStringList ids() const = 0;
    virtual void attach(std::stop_token) { }
    virtual void watch(std::function<void(const QString&)> onChange) = 0;
    virtual SwitchState read(const QString& id) = 0;
    virtual SwitchWriteResult write(const QString& id, const SwitchIntent& intent) = 0;
    virtual void refresh(const QString&) { }
    virtual void configure(const QJsonObject&) { }
    virtual void stop() { }
};

} // namespace qx
