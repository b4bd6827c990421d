import QtQuick
import Quillet

// brand's menu: a far and a near shadow under a white box.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool floating: false
    readonly property real radius: look ? look.menuRadius : 0
    readonly property real padding: look ? look.menuPadding : 4
    readonly property real itemRadius: look ? look.menuItemRadius : 4
    readonly property real itemHeight: look ? look.menuItemHeight : 34
    readonly property var foreground: look ? look.ink : undefined
    readonly property var iconColor: look ? look.ink2 : undefined
    readonly property color textColor: look ? look.ink : "black"
    readonly property var dangerInk: look ? look.danger : undefined

    BoxGlow {
        anchors.fill: box
        anchors.topMargin: 3 + 2
        anchors.bottomMargin: -3 + 2
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        glowRadius: 6
        cornerRadius: box.radius + glowRadius
        color: part.look ? part.look.menuShadowFar : "transparent"
    }
    BoxGlow {
        anchors.fill: box
        anchors.topMargin: 1 + 1
        anchors.bottomMargin: -1 + 1
        anchors.leftMargin: 1
        anchors.rightMargin: 1
        glowRadius: 1.5
        cornerRadius: box.radius + glowRadius
        color: part.look ? part.look.menuShadowNear : "transparent"
    }
    Rectangle {
        id: box
        anchors.fill: parent
        visible: part.look !== null
        radius: part.radius
        color: part.look ? part.look.menuFill : "transparent"
        border.width: part.look ? part.look.edge(part.dpr) : 0
        border.color: !part.look ? "transparent" : part.floating ? part.look.windowEdge : part.look.menuEdge
    }
}
