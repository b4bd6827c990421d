#pragma once

#include <QtCore/QString>
#include <QtCore/QUuid>

#include <cstdint>
#include <memory>
#include <optional>

namespace qx {

// Access to the power schemes' lid-close action (0 do nothing, 1 sleep,
// 2 hibernate, 3 shut down) for mains (ac) and battery (dc) power.
class PowerPlans {
public:
    struct LidAction {
        std::int32_t ac = 0;
        std::int32_t dc = 0;
    };
    virtual ~PowerPlans() = default;
    virtual bool lidPresent() = 0;
    virtual bool lidActionLocked() = 0;
    virtual QUuid activeScheme() = 0;
    virtual std::optional<LidAction> readLidAction(const QUuid& scheme) = 0;
    virtual bool writeLidAction(const QUuid& scheme, const LidAction& action) = 0;
};

// The system's power schemes through the platform layer.
class SystemPlans : public PowerPlans {
public:
    bool lidPresent() override;
    bool lidActionLocked() override;
    QUuid activeScheme() override;
    std::optional<LidAction> readLidAction(const QUuid& scheme) override;
    bool writeLidAction(const QUuid& scheme, const LidAction& action) override;
};

// Sets the active scheme's lid-close action to "do nothing" while keep-awake
// wants it, and puts the user's actions back after. The user's actions are
// first saved in a record file, so a run that dies leaves them to the next.
class LidOverride {
public:
    struct Record {
        QUuid scheme;
        std::optional<std::int32_t> ac;
        std::optional<std::int32_t> dc;
    };
    enum class Result { Applied = 0, NoLid = 1, PolicyLocked = 2, Failed = 3 };

    // Puts back a record left by an earlier run at once.
    LidOverride(std::unique_ptr<PowerPlans> plans, QString recordPath);
    ~LidOverride();

    Result apply();
    // Keeps an active override on the active scheme.
    Result follow();
    void release();

    bool active() const { return active_; }
    bool lidPresent() const { return lidPresent_; }

    // The record in a file's bytes; none when it is not valid.
    static std::optional<Record> parseRecord(const QByteArray& bytes);

private:
    bool putBack(const Record& record);
    bool writeRecord(const Record& record);
    void removeRecord();

    std::unique_ptr<PowerPlans> plans_;
    QString recordPath_;
    bool lidPresent_ = false;
    bool active_ = false;
    QUuid appliedScheme_;
    std::optional<Record> saved_;
};

} // namespace qx
