/*
 * Reads and sets the mute state and level of the sound output over a connection made on first use
 * and dropped when it fails. Events from the connection reach the listener through a shared relay,
 * which filters out volume changes carrying this back end's own tag. A write reads the state,
 * works out a target, sets only what differs and reads again, and that second read decides
 * success.
 */
#include "switches/backends/switch_audio.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace qx {

namespace {

using platform::audio::OutputVolume;
using HResult = platform::media::HResult;

// Tags the changes this back end makes.
constexpr std::uint64_t ownEventContext = 0x51756c6c65745357;

QString code(HResult result)
{
    return QStringLiteral("0x%1").arg(result, 8, 16, QLatin1Char('0'));
}

} // namespace

SwitchAudio::SwitchAudio()
    : relay_(std::make_shared<SwitchRelay>())
{
}

SwitchAudio::~SwitchAudio() = default;

// Rounding keeps a level stable through the float. 29 is stored as about 0.28999999, which
// truncation would turn into 28, and write() would then see a mismatch. Results outside 0 to 100
// are clamped.
int SwitchAudio::levelOf(float scalar)
{
    const double scaled = static_cast<double>(scalar) * 100.0;
    const int rounded = static_cast<int>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
    return std::clamp(rounded, 0, 100);
}

void SwitchAudio::watch(std::function<void(const QString&)> onChange)
{
    relay_->watch(std::move(onChange));
}

bool SwitchAudio::bind()
{
    // The callbacks hold the relay weakly, so an event arriving after this object is gone finds no
    // relay and is dropped.
    std::weak_ptr<SwitchRelay> relay = relay_;
    platform::audio::OutputVolumeControl::Events events;
    events.outputChanged = [relay] {
        if (auto alive = relay.lock())
            alive->changed(QStringLiteral("volume"));
    };
    // Changes tagged with ownEventContext are skipped, as write() already returns the state they
    // led to.
    events.volumeChanged = [relay](std::uint64_t context) {
        if (auto alive = relay.lock(); alive && context != ownEventContext)
            alive->changed(QStringLiteral("volume"));
    };
    HResult error = 0;
    binding_ = platform::audio::OutputVolumeControl::connect(std::move(events), &error);
    if (!binding_)
        qWarning("SwitchAudio: no sound server: %s", qPrintable(code(error)));
    return binding_ != nullptr;
}

SwitchState SwitchAudio::read(const QString&)
{
    SwitchState state;
    // No sound server answering means no sound output to switch.
    if (!binding_ && !bind()) {
        state.availability = SwitchAvailability::Absent;
        state.note = tr("没有声音输出设备");
        return state;
    }
    // At most two reads: a first failure drops the connection and tries once over a new one, a
    // second returns the state with its availability unset. A missing output is an answer, not a
    // failure, and is not retried.
    for (int attempt = 0;; ++attempt) {
        OutputVolume volume;
        const HResult result = binding_->read(&volume);
        if (result == platform::audio::notFoundResult) {
            state.availability = SwitchAvailability::Absent;
            state.note = tr("没有声音输出设备");
            return state;
        }
        if (result == platform::media::okResult) {
            state.availability = SwitchAvailability::Available;
            state.on = volume.muted ? 0 : 1;
            state.level = static_cast<std::int8_t>(levelOf(volume.level));
            state.note = QString::fromStdString(volume.name);
            return state;
        }
        qWarning("SwitchAudio: not read: %s", qPrintable(code(result)));
        binding_.reset();
        if (attempt == 1 || !bind())
            return state;
    }
}

SwitchWriteResult SwitchAudio::write(const QString& id, const SwitchIntent& intent)
{
    SwitchWriteResult result;
    result.after = read(id);
    if (result.after.availability != SwitchAvailability::Available)
        return result;
    const int level = result.after.level;
    const bool muted = result.after.on == 0;
    int targetLevel = level;
    bool targetMuted = muted;
    switch (intent.kind) {
    case SwitchIntent::Kind::On:
        targetMuted = false;
        break;
    case SwitchIntent::Kind::Off:
        targetMuted = true;
        break;
    case SwitchIntent::Kind::SetLevel:
        targetLevel = std::clamp(intent.value, 0, 100);
        targetMuted = false;
        break;
    // A step up also unmutes, while a step down keeps the mute state. From 95, a step of 10 stops
    // at 100.
    case SwitchIntent::Kind::StepLevel:
        targetLevel = std::clamp(level + intent.value, 0, 100);
        targetMuted = intent.value > 0 ? false : muted;
        break;
    // Unlike SetLevel, this leaves a muted output muted.
    case SwitchIntent::Kind::LevelOnly:
        targetLevel = std::clamp(intent.value, 0, 100);
        break;
    default:
        qWarning("SwitchAudio: not for the volume: %d", static_cast<int>(intent.kind));
        return result;
    }
    // Already at the target: success without a write, so `wrote` stays false.
    if (targetLevel == level && targetMuted == muted) {
        result.ok = true;
        return result;
    }
    HResult failure = platform::media::okResult;
    if (targetLevel != level) {
        const HResult set = binding_->setLevel(static_cast<float>(targetLevel) / 100.0f, ownEventContext);
        if (set == platform::media::okResult)
            result.wrote = true;
        else
            failure = set;
    }
    if (targetMuted != muted) {
        const HResult set = binding_->setMute(targetMuted, ownEventContext);
        // An unchanged result means the mute state was already as wanted, so it counts neither as
        // a write nor as a failure.
        if (set == platform::media::okResult)
            result.wrote = true;
        else if (set != platform::audio::unchangedResult)
            failure = set;
    }
    if (failure != platform::media::okResult) {
        qWarning("SwitchAudio: not set: %s", qPrintable(code(failure)));
        // With the connection dropped, the read below makes a new one before judging the outcome.
        if (failure == platform::audio::noServerResult)
            binding_.reset();
    }
    result.after = read(id);
    // Compares what the device now reports, so a setter's failure does not matter if the target
    // was reached, and a success that did not last is an error.
    if (result.after.availability == SwitchAvailability::Available && result.after.level == targetLevel
        && (result.after.on == 1) == !targetMuted) {
        result.ok = true;
        return result;
    }
    if (result.after.availability == SwitchAvailability::Available) {
        const QString reason = failure != platform::media::okResult ? tr("声音设备没有回应") : tr("被系统改回去了");
        // If the mute state is right, the level must be what missed, which picks the message.
        if ((result.after.on == 0) == targetMuted)
            result.error = tr("没能调音量：%1").arg(reason);
        else
            result.error = (targetMuted ? tr("没能静音：%1") : tr("没能取消静音：%1")).arg(reason);
    }
    return result;
}

void SwitchAudio::stop()
{
    // The relay is given an empty callback before the connection goes, so closing it reports
    // nothing to the old listener.
    relay_->watch(nullptr);
    binding_.reset();
}

} // namespace qx
