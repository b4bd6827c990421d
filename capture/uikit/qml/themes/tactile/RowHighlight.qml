import QtQuick
import Quillet

// tactile's chosen row: a card lifted out of the tray; in menus a rising key face.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool selected: false
    property bool hovered: false
    property bool current: false
    property bool pressed: false
    property string role: ""
    property bool inMenu: role === "menu"
    property real corner: -1
    property real position: 0
    readonly property var foreground: look ? look.ink : undefined
    readonly property real contentInset: 0
    readonly property real h: look ? look.hair(dpr) : 1
    readonly property bool lifted: !inMenu && (selected || current)
    readonly property real radius: corner >= 0 ? corner : !look ? 0 : inMenu ? look.menuItemRadius : look.liftRadius

    Rectangle {
        anchors.fill: parent
        visible: part.look !== null && !part.lifted && !part.inMenu && part.hovered
        radius: part.radius
        color: part.look ? part.look.rowHover : "transparent"
    }
    Loader {
        anchors.fill: parent
        active: part.look !== null && part.lifted
        sourceComponent: Item {
            BoxGlow {
                anchors.fill: card
                anchors.topMargin: 3 + 2
                anchors.bottomMargin: -3 + 2
                visible: !part.pressed
                glowRadius: 4.8
                cornerRadius: part.radius + glowRadius
                color: part.look.cardShadow
            }
            Rectangle {
                anchors.fill: card
                anchors.topMargin: part.h
                anchors.bottomMargin: -part.h
                visible: !part.pressed
                radius: part.radius
                color: part.look.cardShadowNear
            }
            Rectangle {
                id: card
                anchors.fill: parent
                radius: part.radius
                color: Qt.tint(part.look.cardColor, part.look.cardLine)
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: part.h
                    radius: Math.max(0, part.radius - part.h)
                    color: Qt.tint(part.look.cardColor, part.look.cardHighlight)
                }
                Rectangle {
                    x: part.h; y: 2 * part.h
                    width: parent.width - 2 * part.h
                    height: parent.height - 3 * part.h
                    radius: Math.max(0, part.radius - part.h)
                    color: part.look.cardColor
                }
            }
        }
    }
    Loader {
        anchors.fill: parent
        active: part.look !== null && part.inMenu && (part.selected || part.current || part.hovered)
        sourceComponent: KeySurface { look: part.look; dpr: part.dpr; corner: part.radius; drop: false }
    }
}
