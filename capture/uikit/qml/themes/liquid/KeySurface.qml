import QtQuick

// liquid's key: a glass surface, filled for primary, checked and armed keys.
GlassSurface {
    id: part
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
    readonly property var foreground: {
        const l = look
        if (!l)
            return undefined
        const wanted = restInk !== undefined ? restInk : l.text
        const ink = l.inkOn(color, l.menuBackground, wanted, Qt.colorEqual(wanted, l.accentText) ? l.text : l.accentText)
        return restInk === undefined && Qt.colorEqual(ink, wanted) ? undefined : ink
    }
    readonly property var iconColor: foreground
    property real contentScale: pressed ? 0.84 : 1
    readonly property real disabledOpacity: 0.45
    Behavior on contentScale {
        NumberAnimation { duration: part.look && part.look.animations ? 110 : 0; easing.type: Easing.OutCubic }
    }
    radius: corner >= 0 ? corner : (look ? look.controlRadius : 0)
    baseColor: {
        const l = look
        if (!l)
            return "transparent"
        if (filled) {
            const base = danger ? l.dangerFill : l.accentFill
            return pressed ? Qt.darker(base, 1.12) : base
        }
        if (pressed)
            return flat ? l.pressed : l.controlPressed
        if (hovered || current)
            return flat ? l.hover : l.controlHover
        return flat ? "transparent" : l.control
    }
    edgeColor: look && !flat && !filled ? look.controlBorder : "transparent"
}
