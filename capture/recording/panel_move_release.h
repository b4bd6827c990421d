#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWindow;

namespace qx::capture {

// The panel moves through the window manager once its drag handler takes a
// drag. A manager that takes the move only after the button is up moves the
// panel with the button released and keeps the keyboard from it until the next
// click; when the release still reaches the panel, the move is called off.
class PanelMoveRelease : public QObject {
public:
    PanelMoveRelease(QWindow* panel, QObject* dragHandler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow* panel_;
    QPointer<QObject> dragHandler_;
};

} // namespace qx::capture
