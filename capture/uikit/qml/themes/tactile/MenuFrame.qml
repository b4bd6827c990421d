import QtQuick
import Quillet

// tactile's menu: the lifted card's material with a soft shadow.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool floating: false
    readonly property real padding: look ? look.menuPadding : 6
    readonly property real itemRadius: look ? look.menuItemRadius : 4
    readonly property real itemHeight: look ? look.menuItemHeight : 34
    readonly property color textColor: look ? look.ink : "black"
    readonly property var foreground: undefined
    readonly property var iconColor: look ? look.ink2 : undefined
    readonly property real h: look ? look.hair(dpr) : 1
    readonly property real radius: look ? look.menuRadius : 0
    visible: look !== null
    BoxGlow {
        anchors.fill: card
        anchors.topMargin: 5
        anchors.bottomMargin: -1
        glowRadius: 6
        cornerRadius: part.radius + glowRadius
        color: part.look ? part.look.menuShadow : "transparent"
    }
    Rectangle {
        anchors.fill: card
        anchors.topMargin: part.h
        anchors.bottomMargin: -part.h
        radius: part.radius
        color: part.look ? part.look.menuShadowNear : "transparent"
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: part.radius
        color: part.look ? Qt.tint(part.look.cardColor, part.look.cardLine) : "transparent"
        Rectangle {
            anchors.fill: parent
            anchors.margins: part.h
            radius: Math.max(0, part.radius - part.h)
            color: part.look ? Qt.tint(part.look.cardColor, part.look.cardHighlight) : "transparent"
        }
        Rectangle {
            x: part.h; y: 2 * part.h
            width: parent.width - 2 * part.h
            height: parent.height - 3 * part.h
            radius: Math.max(0, part.radius - part.h)
            color: part.look ? part.look.cardColor : "transparent"
        }
    }
}
