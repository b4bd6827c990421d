/*
 * Keeps the computer awake by holding a platform power request for as long as the switch is on;
 * whether request_ is filled is the on state itself. write() takes or drops the request and stores
 * the end, read() reports both, and each first ends a request whose deadline has passed. watch()
 * creates the timer, refresh() arms it for the deadline, and timerStep() ends the request and
 * reports it. One mutex guards the request, the end and the lid fields, and it is released before
 * onChange_ is called.
 */
#include "switches/backends/switch_keep_awake.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace qx {

namespace {

constexpr char reason[] = "Quillet：保持唤醒";

std::optional<platform::PowerRequest> takeRequest()
{
    platform::ErrorCode error = platform::error::success;
    platform::PowerRequest request = platform::PowerRequest::create(reason, &error);
    if (!request.isValid()) {
        qWarning("SwitchKeepAwake: PowerCreateRequest failed %u", error);
        return std::nullopt;
    }
    // Both types have to be set. If the second fails, the local request is destroyed on return and
    // the switch stays off.
    for (auto type : {platform::PowerRequestType::SystemRequired, platform::PowerRequestType::DisplayRequired}) {
        if ((error = request.set(type)) != platform::error::success) {
            qWarning("SwitchKeepAwake: PowerSetRequest failed %d %u", static_cast<int>(type), error);
            return std::nullopt;
        }
    }
    return request;
}

void dropRequest(std::optional<platform::PowerRequest>& request)
{
    if (!request)
        return;
    request->clear(platform::PowerRequestType::SystemRequired);
    request->clear(platform::PowerRequestType::DisplayRequired);
    request.reset();
}

} // namespace

SwitchKeepAwake::SwitchKeepAwake(Clock clock, std::unique_ptr<LidOverride> lidOverride)
    : clock_(std::move(clock))
    , lidOverride_(std::move(lidOverride))
{
}

SwitchKeepAwake::~SwitchKeepAwake()
{
    // The callback and the timer go first, so that no timer step can run while the rest is torn
    // down.
    onChange_ = nullptr;
    timer_.reset();
    lidOverride_.reset();
    dropRequest(request_);
}

void SwitchKeepAwake::watch(std::function<void(const QString&)> onChange)
{
    onChange_ = std::move(onChange);
    // The timer belongs to the thread that calls watch(), and Qt lets it be started and stopped
    // only there, so refresh() must be called on that thread too. Without watch(), rearm() does
    // nothing.
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    // Qt's default coarse timer may be off by 5%, three minutes in an hour.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { timerStep(); });
}

QDateTime SwitchKeepAwake::deadline(const SwitchIntent& intent, const QDateTime& now)
{
    if (intent.kind == SwitchIntent::Kind::AwakeFor) {
        // One minute to 99 hours. The milliseconds are dropped so the end falls on a whole second:
        // 30 minutes from 10:00:15.400 is 10:30:15.000.
        const qint64 minutes = std::clamp<qint64>(intent.value, 1, 5940);
        return now.addSecs(minutes * 60).addMSecs(-now.time().msec());
    }
    if (intent.kind == SwitchIntent::Kind::AwakeUntil) {
        // The value is a minute of the day: 450 is 07:30. At 22:00 that has passed, so the end is
        // tomorrow's 07:30; a time equal to now moves on too, or it would expire at once.
        const int minute = std::clamp(intent.value, 0, 1439);
        QDateTime candidate(now.date(), QTime(minute / 60, minute % 60));
        if (candidate <= now)
            candidate = QDateTime(now.date().addDays(1), QTime(minute / 60, minute % 60));
        return candidate;
    }
    return {};
}

QString SwitchKeepAwake::deadlineText(const QDateTime& until, const QDateTime& now)
{
    if (!until.isValid())
        return tr("直到手动结束或退出 Quillet");
    const QString time = until.toLocalTime().toString(QStringLiteral("HH:mm"));
    const qint64 seconds = now.secsTo(until);
    if (seconds <= 0)
        return tr("到 %1").arg(time);
    // Rounds up, so 61 seconds left show as 2 minutes and the last second still as 1.
    const qint64 minutes = (seconds + 59) / 60;
    const int hours = static_cast<int>(minutes / 60);
    const int rest = static_cast<int>(minutes % 60);
    const QString duration = hours == 0 ? tr("%n 分钟", nullptr, rest)
        : rest == 0                     ? tr("%n 小时", nullptr, hours)
                    : tr("%1 %2").arg(tr("%n 小时", nullptr, hours), tr("%n 分钟", nullptr, rest));
    return tr("到 %1 · 还剩 %2").arg(time, duration);
}

// The caller holds mutex_. Nothing is reported from here; clearing until_ makes the next plain
// "on" start without a deadline.
void SwitchKeepAwake::end()
{
    if (lidOverride_)
        lidOverride_->release();
    lidResult_.reset();
    dropRequest(request_);
    until_ = QDateTime();
}

SwitchState SwitchKeepAwake::state(const QDateTime& now) const
{
    // The caller holds mutex_. While on, a lid problem is shown as an error beside a switch that
    // stays on; while off, the note tells what switching on would do.
    SwitchState state;
    state.availability = SwitchAvailability::Available;
    state.on = isOn() ? 1 : 0;
    state.until = until_;
    if (isOn()) {
        state.note = deadlineText(until_, now);
        if (lidResult_ == LidOverride::Result::PolicyLocked)
            state.error = tr("合盖仍会睡眠：合盖的动作由管理员统一设定");
        else if (lidResult_ == LidOverride::Result::Failed)
            state.error = tr("合盖仍会睡眠：系统没让改合盖的动作");
    } else if (lidOverride_ && !lidOverride_->lidPresent()) {
        state.note = tr("电脑不睡眠、屏幕不关");
    } else if (lidOverride_ && lidClosed_) {
        state.note = tr("电脑不睡眠、屏幕不关，合盖也不睡眠");
    } else {
        state.note = tr("电脑不睡眠、屏幕不关；合盖仍会睡眠");
    }
    return state;
}

SwitchState SwitchKeepAwake::read(const QString&)
{
    const QDateTime now = clock_();
    std::lock_guard lock(mutex_);
    // The deadline may have passed before the timer step ran, so an expired request is ended here
    // and not shown as on.
    if (expired(now))
        end();
    if (isOn() && lidOverride_ && lidOverride_->active())
        lidResult_ = lidOverride_->follow();
    return state(now);
}

SwitchWriteResult SwitchKeepAwake::write(const QString&, const SwitchIntent& intent)
{
    const QDateTime now = clock_();
    std::lock_guard lock(mutex_);
    if (expired(now))
        end();
    SwitchWriteResult result;
    result.after = state(now);
    QDateTime newDeadline;
    switch (intent.kind) {
    case SwitchIntent::Kind::On:
        // Keeps the present deadline when already on; from off, until_ is invalid, which means no
        // deadline.
        newDeadline = until_;
        break;
    case SwitchIntent::Kind::Off:
        result.ok = true;
        if (isOn()) {
            end();
            result.wrote = true;
        }
        result.after = state(now);
        return result;
    case SwitchIntent::Kind::AwakeFor:
    case SwitchIntent::Kind::AwakeUntil:
        newDeadline = deadline(intent, now);
        break;
    default:
        qWarning("SwitchKeepAwake: not for keep awake: %d", static_cast<int>(intent.kind));
        return result;
    }
    if (!isOn()) {
        request_ = takeRequest();
        if (!request_) {
            result.error = tr("没能保持唤醒：系统没有接受请求");
            return result;
        }
        result.wrote = true;
    }
    // A refusal here only sets lidResult_; the write still succeeds, because the power request is
    // held.
    if (lidOverride_ && !lidOverride_->active() && lidClosed_ && isOn())
        lidResult_ = lidOverride_->apply();
    // Only the end is stored; the timer follows when refresh() calls rearm().
    if (until_ != newDeadline) {
        until_ = newDeadline;
        result.wrote = true;
    }
    result.ok = true;
    result.after = state(now);
    return result;
}

void SwitchKeepAwake::refresh(const QString&)
{
    rearm();
}

void SwitchKeepAwake::rearm()
{
    if (!timer_)
        return;
    QDateTime until;
    {
        std::lock_guard lock(mutex_);
        if (isOn())
            until = until_;
    }
    if (!until.isValid()) {
        timer_->stop();
        return;
    }
    const qint64 ms = clock_().msecsTo(until);
    // QTimer takes an int of milliseconds; the upper bound is about 23 days, well above the 99
    // hours deadline() allows. A deadline already past becomes 1 ms and ends through timerStep().
    timer_->start(static_cast<int>(std::clamp<qint64>(ms, 1, 2000000000)));
}

void SwitchKeepAwake::timerStep()
{
    bool ended = false;
    {
        std::lock_guard lock(mutex_);
        if (expired(clock_())) {
            end();
            ended = true;
        }
    }
    // The timer fired early, or the deadline was moved or removed meanwhile: rearm() waits again
    // or stops the timer.
    if (!ended) {
        rearm();
        return;
    }
    timer_->stop();
    if (onChange_)
        onChange_(QStringLiteral("keep-awake"));
}

void SwitchKeepAwake::configure(const QJsonObject& settings)
{
    const bool lidClosed = settings.value(QLatin1String("keepAwakeLidClosed")).toBool(false);
    {
        std::lock_guard lock(mutex_);
        if (lidClosed == lidClosed_)
            return;
        // While on, the new setting takes effect at once; while off, it waits for the next
        // write().
        lidClosed_ = lidClosed;
        if (!lidClosed) {
            if (lidOverride_)
                lidOverride_->release();
            lidResult_.reset();
        } else if (lidOverride_ && isOn()) {
            lidResult_ = lidOverride_->apply();
        }
    }
    if (onChange_)
        onChange_(QStringLiteral("keep-awake"));
}

void SwitchKeepAwake::stop()
{
    std::lock_guard lock(mutex_);
    end();
}

} // namespace qx
