#pragma once

#include "qx/platform/power.h"
#include "switches/backends/lid_override.h"
#include "switches/switch_backend.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qx {

// "keep-awake": holds a power request so the computer stays awake and the
// screen on, until ended or a deadline passes; with "keepAwakeLidClosed"
// closing the lid does not sleep either (the lid override).
class SwitchKeepAwake : public SwitchBackend {
    Q_DECLARE_TR_FUNCTIONS(qx::SwitchKeepAwake)
public:
    using Clock = std::function<QDateTime()>;

    SwitchKeepAwake(Clock clock, std::unique_ptr<LidOverride> lidOverride);
    ~SwitchKeepAwake() override;

    QStringList ids() const override { return {QStringLiteral("keep-awake")}; }
    void watch(std::function<void(const QString&)> onChange) override;
    SwitchState read(const QString& id) override;
    SwitchWriteResult write(const QString& id, const SwitchIntent& intent) override;
    void refresh(const QString& id) override;
    void configure(const QJsonObject& settings) override;
    void stop() override;

    // The end an "awake-for" or "awake-until" intent sets from `now`; invalid for other kinds.
    static QDateTime deadline(const SwitchIntent& intent, const QDateTime& now);
    // The note while on: the deadline and what is left of it.
    static QString deadlineText(const QDateTime& until, const QDateTime& now);

private:
    bool isOn() const { return request_.has_value(); }
    void end();
    bool expired(const QDateTime& now) const { return isOn() && until_.isValid() && now >= until_; }
    SwitchState state(const QDateTime& now) const;
    void rearm();
    void timerStep();

    Clock clock_;
    mutable std::mutex mutex_;
    std::optional<platform::PowerRequest> request_;
    QDateTime until_;
    std::unique_ptr<LidOverride> lidOverride_;
    bool lidClosed_ = false;
    std::optional<LidOverride::Result> lidResult_;
    std::unique_ptr<QTimer> timer_;
    std::function<void(const QString&)> onChange_;
};

} // namespace qx
