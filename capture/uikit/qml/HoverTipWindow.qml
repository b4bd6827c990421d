import QtQuick
import QtQuick.Window
import Quillet

// The window a tip opens in when it fits neither above nor below its anchor.
Window {
    id: window
    required property Item tip
    objectName: "hoverTipWindow"
    flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
        | Qt.WindowTransparentForInput
    color: Theme.menuBackground
    width: Math.max(1, Math.ceil(tip.fullWidth))
    height: tip.bubble ? Math.max(1, Math.ceil(tip.bubble.height)) : 1
    visible: tip.shown && tip.detached && tip.anchor !== null && tip.anchor.Window.window !== null
        && tip.anchor.Window.window.visible
    Component.onCompleted: {
        if (tip.host && tip.host.prepareMenuWindow)
            tip.host.prepareMenuWindow(window)
        Qt.callLater(tip.place)
    }
}
