#pragma once

#include <QtCore/QObject>
#include <QtGui/QWindow>

#include <cstdint>

namespace qx::win {

// The styling choices made for one window, kept as a child of the window
// ("__qx_framelessStyleKeeper") and applied again to each new native window
// Qt makes for it.
class FramelessStyleKeeper : public QObject {
    Q_OBJECT

public:
    explicit FramelessStyleKeeper(QWindow* window);

    bool framelessWanted = false;
    bool backdropWanted = false;
    int shadowKind = 0;
    bool darkTitleBar = false;
    bool darkTitleBarSet = false;
    bool iconsWanted = false;

    // The native window the choices were last applied to; 0 for none.
    std::uintptr_t lastHandle() const { return lastHandle_; }
    // Applies every recorded choice to the window's native window now.
    void applyAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow* window_;
    std::uintptr_t lastHandle_ = 0;
    bool applying_ = false;
};

// The window's keeper; made when `create` and there is none yet, else null.
FramelessStyleKeeper* styleKeeper(QWindow* window, bool create);

} // namespace qx::win
