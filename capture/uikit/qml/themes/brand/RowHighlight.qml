import QtQuick
import Quillet

// brand's row highlight: the chosen row is a white raised face with an ink bar.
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
    property bool bar: true
    property real corner: -1
    property real position: 0
    readonly property var foreground: look ? look.ink : undefined
    readonly property real contentInset: 14
    readonly property bool raisedFace: selected && !inMenu

    BoxShadow {
        anchors.fill: face
        visible: part.raisedFace && part.look !== null && !part.look.dark
        cornerRadius: face.radius
        sourceOpacity: face.color.a
        verticalOffset: 1
        radius: 2.4
        samples: 7
        color: part.look ? part.look.rowSelectedShadow : "transparent"
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: part.corner >= 0 ? part.corner : !part.look ? 0 : part.inMenu ? part.look.menuItemRadius : part.look.rowRadius
        color: {
            const l = part.look
            if (!l)
                return "transparent"
            if (part.inMenu)
                return part.selected || part.hovered ? l.menuHover : "transparent"
            if (part.selected)
                return l.rowSelected
            if (part.hovered)
                return part.role === "panel" ? l.panelHover : l.rowHover
            return "transparent"
        }
        border.width: part.look && !part.inMenu && (part.selected || part.current) ? part.look.edge(part.dpr) : 0
        border.color: !part.look ? "transparent" : part.selected ? part.look.rowSelectedEdge : part.look.capEdge
        Behavior on color { ColorAnimation { duration: part.visible && part.look ? part.look.animFast : 0 } }
    }
    Rectangle {
        visible: part.look !== null && !part.inMenu && part.bar
        x: (part.look ? part.look.edge(part.dpr) : 1) + 4
        width: Math.round(3 * part.dpr) / part.dpr
        height: 16
        y: Math.round((part.height - height) / 2 * part.dpr) / part.dpr
        radius: part.look ? part.look.pill(width) : 0
        color: part.look ? part.look.indicator : "transparent"
        transform: Scale { origin.y: 8; yScale: part.selected ? 1 : 0
            Behavior on yScale { NumberAnimation { duration: part.look ? part.look.animMove : 0; easing.type: Easing.OutCubic } } }
    }
}
