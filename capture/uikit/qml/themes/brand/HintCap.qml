import QtQuick

// brand's key hint: an outline.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    readonly property var foreground: look ? look.ink2 : undefined
    readonly property real leadingInset: 6
    readonly property real contentOffsetY: 0
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: part.look ? part.look.keyHintRadius : 0
        border.width: part.look ? part.look.edge(part.dpr) : 0
        border.color: part.look ? part.look.capEdge : "transparent"
    }
}
