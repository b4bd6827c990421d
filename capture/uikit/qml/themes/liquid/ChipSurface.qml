import QtQuick

// liquid's chip: a glass surface without an edge.
GlassSurface {
    property bool checked: false
    property bool hovered: false
    property bool pressed: false
    property bool isAll: false
    property int hueIndex: -1
    readonly property bool filled: checked && !isAll
    readonly property var foreground: !look ? undefined : filled ? look.accentText : look.text
    readonly property var iconColor: look && filled ? look.accentText : undefined
    radius: look ? look.chipRadius : 0
    edgeColor: "transparent"
    baseColor: {
        const l = look
        if (!l)
            return "transparent"
        if (filled)
            return l.accentFill
        if (pressed)
            return l.controlPressed
        if (checked)
            return l.chipRest
        return hovered ? (l.dark ? l.fade("white", 0.10) : l.fade("black", 0.06)) : "transparent"
    }
}
