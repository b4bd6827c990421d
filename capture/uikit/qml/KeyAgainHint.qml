import QtQuick
import QtQuick.Window
import Quillet

// Asks for a guarded capture hotkey once more. It takes neither the focus nor
// the pointer: the program underneath keeps its keys and clicks. No window
// manager stacks it, so it shows over a full-screen program.
Window {
    id: hint
    required property WindowFrame frame
    property string key: ""
    property string what: ""

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
        | Qt.WindowTransparentForInput | Qt.BypassWindowManagerHint
    color: Theme.backdrop && SystemTheme.materials ? "transparent" : Theme.background
    title: qsTranslate("qx::captureplugin::CaptureApp", "再按一次")
    width: Math.ceil(words.implicitWidth) + 32
    height: [40, 44, 48][Theme.step]

    function escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    WindowEdge {
        fill: Theme.background
    }

    Text {
        id: words
        objectName: "keyAgainWords"
        anchors.centerIn: parent
        textFormat: Text.StyledText
        text: qsTranslate("qx::captureplugin::CaptureApp", "再按一次 <b>%1</b> %2").arg(hint.escaped(hint.key))
            .arg(hint.escaped(hint.what))
        color: Theme.text
        font.pixelSize: Theme.fontBody
    }
}
