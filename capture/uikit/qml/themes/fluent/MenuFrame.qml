import QtQuick
import Quillet

// fluent's menu and tip box: a soft shadow under a bordered rounded box.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool floating: false
    readonly property real padding: look ? look.menuPadding : 4
    readonly property real itemRadius: look ? look.menuItemRadius : 4
    readonly property real itemHeight: look ? look.menuItemHeight : 36
    readonly property var foreground: undefined
    readonly property var iconColor: undefined
    readonly property color textColor: look ? look.text : "black"

    BoxGlow {
        anchors.fill: box
        anchors.topMargin: 2
        anchors.bottomMargin: -2
        visible: part.look !== null
        glowRadius: part.look ? part.look.menuShadowSpread : 0
        spread: 0
        cornerRadius: box.radius + glowRadius
        color: part.look ? part.look.menuShadow : "transparent"
    }
    Rectangle {
        id: box
        anchors.fill: parent
        visible: part.look !== null
        radius: part.look ? part.look.menuRadius : 0
        color: part.look ? part.look.menuBackground : "transparent"
        border.width: part.look ? part.look.edge(part.dpr) : 0
        border.color: part.look ? part.look.menuEdge : "transparent"
    }
}
