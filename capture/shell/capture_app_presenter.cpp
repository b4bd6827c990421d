// The presenter: its host made on first use, its hotkey text, and starting
// or ending drawing on the screen.
#include "capture/shell/capture_app.h"

#include "capture/presenter/presenter_host.h"
#include "capture/settings/idle_trim.h"

namespace qx::captureplugin {

// Builds the presenter host on the first call, wires its signals to the app, and returns that same
// host on later calls. Toggling to open goes through here, while closing and settings changes test
// the pointer directly, so they never create a host.
PresenterHost& CaptureApp::presenter()
{
    if (presenter_)
        return *presenter_;
    const QString ini = dataFolder_.isEmpty() ? QString() : dataFolder_ + QStringLiteral("/presenter.ini");
    presenter_ = std::make_unique<PresenterHost>(engine_.get(), ini);
    presenter_->presenter().setHotkeyText(settings_.options.presentHotkey);
    presenter_->setOnReleased([this] { releaseCaches(); });
    connect(presenter_.get(), &PresenterHost::saveFailed, this, [this](const QString& reason) {
        notify(tr("演示设置没有保存"),
            tr("笔的样式、工具和工具条的位置没能写入设置文件，重新启动后不会保留。%1").arg(reason).trimmed());
    });
    connect(presenter_.get(), &PresenterHost::closed, this, [this] {
        if (idleTrim_)
            idleTrim_->touch();
    });
    return *presenter_;
}

void CaptureApp::togglePresenter()
{
    // Any mode other than Closed counts as open and is closed. The pointer is tested first because
    // presenter() would build a host just to read its mode.
    if (presenter_ && presenter_->presenter().mode() != capture::Presenter::Mode::Closed)
        presenter_->presenter().close();
    else
        presenter().presenter().open();
}

void CaptureApp::applyPresenter()
{
    // Without a host nothing is lost, since presenter() reads the hotkey text from the settings
    // when it builds one.
    if (presenter_)
        presenter_->presenter().setHotkeyText(settings_.options.presentHotkey);
}

} // namespace qx::captureplugin
