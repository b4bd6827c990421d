import QtQuick

// fluent's key cap that only tells: an outline.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    readonly property var foreground: undefined
    readonly property real leadingInset: 0
    readonly property real contentOffsetY: 0

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: part.look ? part.look.controlRadius : 0
        border.width: part.look ? part.look.edge(part.dpr) : 0
        border.color: part.look ? part.look.keyEdge : "transparent"
    }
}
