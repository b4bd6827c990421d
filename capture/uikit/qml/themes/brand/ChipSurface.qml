import QtQuick

// brand's chip: neutral ink, the place's deep colour when chosen.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool checked: false
    property bool hovered: false
    property bool pressed: false
    property bool isAll: false
    property int hueIndex: -1
    readonly property var tone: look ? look.chipHue(hueIndex) : null
    readonly property bool neutral: isAll || hueIndex === -1
    readonly property var foreground: !look ? undefined : checked ? (neutral ? look.neutralFillInk : look.accentText)
        : hovered ? look.ink : look.ink2
    readonly property var iconColor: !look ? undefined : checked ? foreground : tone.ink
    readonly property int fontWeight: Font.Normal

    Rectangle {
        anchors.fill: parent
        radius: part.look ? part.look.chipRadius : 0
        color: {
            const l = part.look
            if (!l)
                return "transparent"
            if (part.checked)
                return part.neutral ? l.neutralFill : part.tone.deep
            return part.pressed ? l.pressedFill : part.hovered ? l.hoverFill : "transparent"
        }
        Behavior on color { ColorAnimation { duration: part.look ? part.look.animFast : 0 } }
    }
}
