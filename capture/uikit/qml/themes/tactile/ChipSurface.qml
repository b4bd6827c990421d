import QtQuick

// tactile's chip: a key; the all chip lights a lamp, a coloured chip goes down into its deep colour.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool checked: false
    property bool hovered: false
    property bool pressed: false
    property bool isAll: false
    property int hueIndex: -1
    property real corner: -1
    property string role: ""
    readonly property string hueKey: look ? look.hueKey(hueIndex) : ""
    readonly property bool coloured: !isAll && hueKey !== ""
    readonly property color hue: !look ? "gray" : coloured ? look.typeHue(hueKey) : look.ink2
    readonly property color deep: coloured ? look.typeDeep(hueKey) : "transparent"
    readonly property real contentOffsetY: key.contentOffsetY
    readonly property real leadingInset: key.leadingInset
    readonly property var foreground: key.foreground
    readonly property int fontWeight: key.fontWeight
    readonly property var iconColor: !look ? undefined : !enabled ? look.ink3 : checked && coloured ? "#FFFFFF" : coloured ? hue : look.ink2
    KeySurface {
        id: key
        anchors.fill: parent
        look: part.look
        dpr: part.dpr
        corner: part.corner
        checked: part.checked
        hovered: part.hovered
        pressed: part.pressed
        indicator: part.isAll
        downFill: part.coloured && part.checked ? part.deep : "transparent"
    }
}
