import QtQuick

// liquid's row highlight with a still accent bar for the chosen row.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool selected: false
    property bool hovered: false
    property bool current: false
    property bool pressed: false
    property string role: ""
    property real position: 0
    readonly property bool inMenu: role === "menu"
    readonly property var foreground: undefined
    readonly property real contentInset: 0

    Rectangle {
        anchors.fill: parent
        radius: !part.look ? 0 : part.inMenu ? part.look.menuItemRadius : part.look.rowRadius
        color: !part.look ? "transparent" : part.pressed ? part.look.pressed
            : (part.selected || part.current) ? part.look.selection : part.hovered ? part.look.hover : "transparent"
    }
    Rectangle {
        visible: part.look !== null && !part.inMenu && (part.selected || part.current)
        width: Math.round(3 * part.dpr) / part.dpr
        height: Math.min(18, part.height - 8)
        anchors.verticalCenter: parent.verticalCenter
        radius: part.look ? part.look.pill(width) : 0
        color: part.look ? part.look.accentLine : "transparent"
    }
}
