import QtQuick
import Quillet

// What draws the eye to a row: the flash, and the search's highlight.
Item {
    id: marks
    required property Item row
    anchors.fill: parent
    function flash() {
        if (SystemTheme.animations)
            pulse.restart()
        else {
            glow.opacity = 0.14
            still.restart()
        }
    }
    Rectangle {
        id: glow
        anchors.fill: parent
        anchors.margins: marks.row.edge
        radius: Theme.insetCardRadius
        color: Theme.accent
        opacity: 0
    }
    SequentialAnimation {
        id: pulse
        NumberAnimation { target: glow; property: "opacity"; to: 0.16; duration: 160; easing.type: Easing.OutQuad }
        NumberAnimation { target: glow; property: "opacity"; to: 0.04; duration: 360 }
        NumberAnimation { target: glow; property: "opacity"; to: 0.16; duration: 200; easing.type: Easing.InOutQuad }
        NumberAnimation { target: glow; property: "opacity"; to: 0; duration: 700; easing.type: Easing.InQuad }
    }
    Timer { id: still; interval: 1600; onTriggered: glow.opacity = 0 }
    Hook {
        anchors.fill: parent
        visible: marks.row.current
        lazy: true
        part: Theme.rowHighlight
        selected: true
        role: "panel"
    }
}
