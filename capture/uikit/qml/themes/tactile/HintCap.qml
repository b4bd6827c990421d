import QtQuick

// tactile's key hint: an outline only.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    readonly property var foreground: look ? look.ink3 : undefined
    readonly property real leftPadding: 3
    readonly property real rightPadding: 4
    readonly property real contentOffsetY: -0.5
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: part.look ? part.look.capRadius : 0
        border.width: part.look ? part.look.hair(part.dpr) : 0
        border.color: part.look ? part.look.capLine : "transparent"
    }
}
