import QtQuick

// fluent's key: flat or bordered, filled for primary, checked and armed keys.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool hovered: false
    property bool pressed: false
    property bool checked: false
    property bool current: false
    property bool highlighted: false
    property bool danger: false
    property bool flat: true
    property real corner: -1
    property string role: ""
    readonly property bool filled: highlighted || danger || checked
    readonly property var restInk: !look ? undefined : filled ? look.accentText : current ? look.accent : undefined
    // The face fades between states: the ink follows the face as drawn, so that it reads throughout.
    readonly property var foreground: {
        const l = look
        if (!l)
            return undefined
        const wanted = restInk !== undefined ? restInk : l.text
        const ink = l.inkOn(face.color, l.menuBackground, wanted, Qt.colorEqual(wanted, l.accentText) ? l.text : l.accentText)
        return restInk === undefined && Qt.colorEqual(ink, wanted) ? undefined : ink
    }
    readonly property var iconColor: foreground
    property real contentScale: pressed ? 0.84 : 1
    readonly property real disabledOpacity: 0.45
    Behavior on contentScale {
        NumberAnimation { duration: part.look && part.look.animations ? 110 : 0; easing.type: Easing.OutCubic }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        visible: part.look !== null
        radius: part.corner >= 0 ? part.corner : (part.look ? part.look.controlRadius : 0)
        color: {
            const l = part.look
            if (!l)
                return "transparent"
            if (part.filled) {
                const base = part.danger ? l.dangerFill : l.accentFill
                return part.pressed ? Qt.darker(base, 1.15) : part.hovered ? Qt.lighter(base, 1.08) : base
            }
            if (part.flat)
                return part.pressed ? l.pressed : (part.hovered || part.current) ? l.hover : l.fade(l.hover, 0)
            return part.pressed ? l.controlPressed : part.hovered ? l.controlHover : l.control
        }
        border.width: part.look && !part.flat && !part.filled ? part.look.edge(part.dpr) : 0
        border.color: part.look ? part.look.controlBorder : "transparent"
        Behavior on color { ColorAnimation { duration: part.look && part.look.animations ? 100 : 0 } }
    }
}
