#pragma once

#include "qx/platform/audio.h"
#include "switches/switch_backend.h"

#include <QtCore/QCoreApplication>

#include <memory>

namespace qx {

// "volume": the mute state and master volume of the default sound output.
// Changes by anyone else are reported; its own are not.
class SwitchAudio : public SwitchBackend {
    Q_DECLARE_TR_FUNCTIONS(qx::SwitchAudio)
public:
    SwitchAudio();
    ~SwitchAudio() override;

    QStringList ids() const override { return {QStringLiteral("volume")}; }
    void watch(std::function<void(const QString&)> onChange) override;
    SwitchState read(const QString& id) override;
    SwitchWriteResult write(const QString& id, const SwitchIntent& intent) override;
    void stop() override;

    // A scalar volume as a level in percent, halves away from zero.
    static int levelOf(float scalar);

private:
    bool bind();

    std::unique_ptr<platform::audio::OutputVolumeControl> binding_;
    std::shared_ptr<SwitchRelay> relay_;
};

} // namespace qx
