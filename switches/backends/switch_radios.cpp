/*
 * Reads and switches the Bluetooth and Wi-Fi radios, treating the radios of one kind as one
 * switch. Each read() has list() ask for access and the radios again, then folds the states of one
 * kind into availability and on or off. write() reads, sets the radios that differ and reads
 * again, so its answer rests on what the system reports afterwards. Two descriptor watches, one
 * for the radios and one for the network, hand changed ids to the relay that holds the callback.
 */
#include "switches/backends/switch_radios.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace qx {

namespace {

using platform::RadioAccess;
using platform::RadioKind;
using platform::RadioState;

platform::RadioKind kindOf(const QString& id)
{
    // Any id other than "bluetooth" counts as Wi-Fi.
    return id == QLatin1String("bluetooth") ? RadioKind::Bluetooth : RadioKind::WiFi;
}

QString errorText(platform::ErrorCode code)
{
    return QStringLiteral("%1 %2").arg(code).arg(QString::fromStdString(platform::errorText(code)));
}

} // namespace

SwitchRadios::SwitchRadios()
    : relay_(std::make_shared<SwitchRelay>())
{
}

SwitchRadios::~SwitchRadios() = default;

void SwitchRadios::watch(std::function<void(const QString&)> onChange)
{
    relay_->watch(std::move(onChange));
    // Comes before the radio watch, whose failure returns early and would otherwise leave the
    // network unwatched too.
    watchNetwork();
    // The notifier listens on the old watch's descriptor, so it goes before that watch is
    // replaced.
    notifier_.reset();
    platform::ErrorCode error = platform::error::success;
    radioWatch_ = platform::RadioWatch::open(&error);
    if (!radioWatch_) {
        qWarning("SwitchRadios: radios coming and going not watched: %s", qPrintable(errorText(error)));
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(radioWatch_->descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { report(radioWatch_->takeChange()); });
}

// WLAN's note and its internet flag follow the network.
void SwitchRadios::watchNetwork()
{
    // Same order as for the radios: the notifier first, then the watch that owns its descriptor.
    networkNotifier_.reset();
    platform::ErrorCode error = platform::error::success;
    networkWatch_ = platform::NetworkWatch::open(&error);
    if (!networkWatch_) {
        qWarning("SwitchRadios: network not watched: %s", qPrintable(errorText(error)));
        return;
    }
    networkNotifier_ = std::make_unique<QSocketNotifier>(networkWatch_->descriptor(), QSocketNotifier::Read);
    QObject::connect(networkNotifier_.get(), &QSocketNotifier::activated, [this] {
        if (networkWatch_->takeChange())
            relay_->changed(QStringLiteral("wlan"));
    });
}

void SwitchRadios::report(const platform::RadioWatch::Change& change)
{
    // Devices coming or going may concern either kind, so both switches are reported; otherwise
    // only the kinds that were switched.
    if (change.devices) {
        relay_->changed(QStringLiteral("bluetooth"));
        relay_->changed(QStringLiteral("wlan"));
        return;
    }
    for (RadioKind kind : change.switched)
        relay_->changed(kind == RadioKind::Bluetooth ? QStringLiteral("bluetooth") : QStringLiteral("wlan"));
}

void SwitchRadios::list()
{
    if (!system_)
        system_ = std::make_unique<System>();
    system_->access = platform::requestRadioAccess();
    platform::ErrorCode error = platform::error::success;
    // A failed listing keeps the radios found last time; if there were none, radios stays empty
    // and read() returns a default state.
    if (auto radios = platform::listRadios(&error))
        system_->radios = std::move(*radios);
    else
        qWarning("SwitchRadios: the radios not listed: %s", qPrintable(errorText(error)));
}

SwitchState SwitchRadios::read(const QString& id)
{
    list();
    SwitchState state;
    if (!system_->radios)
        return state;
    const RadioKind kind = kindOf(id);
    std::vector<RadioState> states;
    for (const platform::Radio& radio : *system_->radios) {
        if (radio.kind != kind)
            continue;
        platform::ErrorCode error = platform::error::success;
        // A radio that cannot be read is logged and adds no state; the others of its kind still
        // decide the result.
        if (const auto radioState = platform::radioState(radio.id, &error))
            states.push_back(*radioState);
        else
            qWarning("SwitchRadios: a radio not read: %s", qPrintable(errorText(error)));
    }
    auto any = [&states](RadioState wanted) { return std::find(states.begin(), states.end(), wanted) != states.end(); };
    // The order matters. Denied access is told before anything about the radios, and the empty
    // case comes before the all_of test, which holds for an empty list and would show a missing
    // radio as switched off by hardware.
    if (system_->access == RadioAccess::DeniedByUser) {
        state.availability = SwitchAvailability::DeniedByUser;
        state.note = tr("“让应用控制设备无线电”已关闭");
    } else if (system_->access == RadioAccess::DeniedBySystem) {
        state.availability = SwitchAvailability::Blocked;
        state.note = tr("系统不让应用控制无线电");
    } else if (states.empty()) {
        state.availability = SwitchAvailability::Absent;
        state.note = kind == RadioKind::Bluetooth ? tr("这台电脑没有蓝牙") : tr("这台电脑没有 WLAN");
    } else if (std::all_of(states.begin(), states.end(), [](RadioState s) { return s == RadioState::Disabled; })) {
        state.availability = SwitchAvailability::Blocked;
        state.note = tr("被硬件开关关闭");
    } else {
        state.availability = SwitchAvailability::Available;
        // One radio that is on makes the switch on: On and Off give 1, Off and Disabled give 0,
        // and -1 is left for states that are neither.
        state.on = any(RadioState::On) ? 1 : any(RadioState::Off) ? 0 : -1;
        if (kind == RadioKind::WiFi && state.on == 1) {
            state.note = platform::wirelessAdapterUp() ? tr("已连接") : tr("未连接");
            state.carriesInternet = platform::internetViaWireless();
        }
    }
    return state;
}

SwitchWriteResult SwitchRadios::write(const QString& id, const SwitchIntent& intent)
{
    SwitchWriteResult result;
    // Besides the state before the write, this fills system_->radios, which the loop below goes
    // through.
    result.after = read(id);
    const std::optional<bool> wanted = onOffTarget(intent, "SwitchRadios");
    if (!wanted)
        return result;
    if (result.after.availability != SwitchAvailability::Available)
        return result;
    const bool on = *wanted;
    // With one radio on and one off the switch already counts as on, so "on" writes nothing, while
    // "off" goes on to switch the one that is on.
    if (result.after.on == (on ? 1 : 0)) {
        result.ok = true;
        return result;
    }
    const RadioState wantedState = on ? RadioState::On : RadioState::Off;
    QString reason;
    for (const platform::Radio& radio : *system_->radios) {
        if (radio.kind != kindOf(id))
            continue;
        platform::ErrorCode error = platform::error::success;
        const auto now = platform::radioState(radio.id, &error);
        // Radios already as wanted need no call, and those disabled by hardware are left alone.
        if (now && (*now == wantedState || *now == RadioState::Disabled))
            continue;
        // Unspecified also stands for a state that could not be read, so both failures reach the
        // last branch with their code in error.
        const RadioAccess answer = now ? platform::setRadioState(radio.id, on, &error) : RadioAccess::Unspecified;
        if (answer == RadioAccess::Allowed) {
            result.wrote = true;
        } else if (answer != RadioAccess::Unspecified) {
            qWarning("SwitchRadios: %s not switched: %d", qPrintable(id), static_cast<int>(answer));
            if (answer == RadioAccess::DeniedByUser)
                system_->access = RadioAccess::DeniedByUser;
            // The first reason is kept when several radios fail.
            if (reason.isEmpty())
                reason = tr("系统不让改");
        } else {
            qWarning("SwitchRadios: %s not switched: %s", qPrintable(id), qPrintable(errorText(error)));
            if (reason.isEmpty())
                reason = tr("系统没有回应");
        }
    }
    result.after = read(id);
    if (result.after.availability == SwitchAvailability::Available && result.after.on == (on ? 1 : 0)) {
        result.ok = true;
        return result;
    }
    if (result.after.availability == SwitchAvailability::Available) {
        // No radio refused, yet the switch does not read as wanted. When it is no longer available
        // at all, no error is set, because the state's own note explains that.
        if (reason.isEmpty())
            reason = tr("被系统改回去了");
        if (kindOf(id) == RadioKind::Bluetooth)
            result.error = (on ? tr("没能打开蓝牙：%1") : tr("没能关闭蓝牙：%1")).arg(reason);
        else
            result.error = (on ? tr("没能打开 WLAN：%1") : tr("没能关闭 WLAN：%1")).arg(reason);
    }
    return result;
}

void SwitchRadios::stop()
{
    // Detaches the callback first; the next read() builds system_ anew through list().
    relay_->watch(nullptr);
    system_.reset();
}

} // namespace qx
