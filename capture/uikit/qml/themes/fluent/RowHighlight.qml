import QtQuick

// fluent's row highlight: a tint and, for the chosen row, an accent pill at the left.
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

    function grow() {
        if (look && look.animations && marker.visible)
            growIn.restart()
    }
    onPositionChanged: grow()
    onSelectedChanged: grow()

    Rectangle {
        anchors.fill: parent
        radius: !part.look ? 0 : part.inMenu ? part.look.menuItemRadius : part.look.rowRadius
        color: {
            const l = part.look
            if (!l)
                return "transparent"
            if (part.inMenu)
                return part.selected || part.hovered ? l.menuHover : "transparent"
            return part.selected ? l.accentTint : part.hovered ? l.hover : "transparent"
        }
    }
    Rectangle {
        id: marker
        visible: part.look !== null && !part.inMenu && (part.selected || part.current)
        width: Math.round(3 * part.dpr) / part.dpr
        height: Math.min(16, part.height - 8)
        anchors.verticalCenter: parent.verticalCenter
        radius: part.look ? part.look.pill(width) : 0
        color: part.look ? part.look.accentLine : "transparent"
        transform: Scale { id: markerScale; origin.y: marker.height / 2; yScale: 1 }
        NumberAnimation {
            id: growIn
            target: markerScale; property: "yScale"; from: 0.35; to: 1
            duration: part.look ? part.look.animMove : 0; easing.type: Easing.OutCubic
        }
    }
}
