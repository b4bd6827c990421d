import QtQuick
import Quillet

// A short flash over a switch's track.
Rectangle {
    id: glow
    property bool lit: false
    anchors.fill: parent
    color: lit ? Theme.accentText : Theme.text
    opacity: 0
    function restart() { flash.restart() }
    SequentialAnimation {
        id: flash
        NumberAnimation { target: glow; property: "opacity"; to: 0.3; duration: 80 }
        NumberAnimation { target: glow; property: "opacity"; to: 0; duration: 80 }
    }
}
