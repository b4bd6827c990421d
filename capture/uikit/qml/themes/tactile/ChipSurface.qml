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
    readonly property bool coloured: !isAll && (hueIndex === -2 || hueIndex >= 0)
    readonly property color hue: !look ? "gray" : hueIndex === -2 ? look.folderHue : hueIndex >= 0 ? look.typeHues[hueIndex % 8] : look.ink2
    readonly property color deep: !look ? "transparent" : hueIndex === -2 ? "#A35B05" : hueIndex >= 0 ? look.typeDeeps[hueIndex % 8] : "transparent"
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
