import QtQuick

// fluent's chip: accent when chosen, neutral for the all-types chip.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool checked: false
    property bool hovered: false
    property bool pressed: false
    property bool isAll: false
    property int hueIndex: -1
    readonly property bool filled: checked && !isAll
    readonly property var foreground: look && filled ? look.accentText : undefined
    readonly property var iconColor: foreground
    readonly property var fontWeight: undefined

    Rectangle {
        anchors.fill: parent
        radius: part.look ? part.look.chipRadius : 0
        color: {
            const l = part.look
            if (!l)
                return "transparent"
            if (part.checked)
                return part.isAll ? l.chipRest : (part.pressed ? Qt.darker(l.accentFill, 1.15) : l.accentFill)
            return part.pressed ? l.pressed : part.hovered ? l.hover : l.fade(l.hover, 0)
        }
        Behavior on color { ColorAnimation { duration: part.look && part.look.animations ? 120 : 0 } }
    }
}
