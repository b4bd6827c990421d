import QtQuick
import Quillet

// brand's key: neutral, a raised pill in tracks and capsules, filled only for primary and armed keys.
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
    property bool raised: false
    property real corner: -1
    property string role: ""
    readonly property bool filled: highlighted || danger
    readonly property bool pill: raised && enabled && !filled && (hovered || checked || current || pressed)
    readonly property bool bare: flat || raised || role === "fieldKey"
    readonly property var restInk: !look ? undefined : filled ? look.accentText : !enabled ? look.ink3
        : current ? look.accent : (!bare || hovered || checked || pressed) ? look.ink : look.ink2
    // The face fades between states: the ink follows the face as drawn, so that it reads throughout.
    readonly property var foreground: !look ? undefined
        : look.inkOn(face.color, look.menuBackground, restInk, Qt.colorEqual(restInk, look.accentText) ? look.ink : look.accentText)
    readonly property var iconColor: foreground
    readonly property int fontWeight: checked && !raised ? Font.Bold : Font.Normal
    readonly property real contentOffsetY: 0
    readonly property real disabledOpacity: 1
    opacity: enabled ? 1 : 0.5

    BoxShadow {
        anchors.fill: face
        visible: part.pill
        cornerRadius: face.radius
        sourceOpacity: face.color.a
        verticalOffset: 1
        radius: 2.4
        samples: 7
        color: part.look ? part.look.segShadow : "transparent"
    }
    Rectangle {
        id: face
        anchors.fill: parent
        visible: part.look !== null
        radius: part.corner >= 0 ? part.corner : (part.look ? part.look.keyRadius : 0)
        color: {
            const l = part.look
            if (!l)
                return "transparent"
            if (part.filled) {
                const base = part.danger ? l.dangerFill : l.accentFill
                return part.pressed ? Qt.darker(base, 1.12) : part.hovered ? Qt.darker(base, 1.06) : base
            }
            if (part.pill)
                return part.pressed ? l.controlPressed : l.segPill
            if (!part.enabled)
                return part.bare ? "transparent" : l.control
            if (part.pressed)
                return part.bare ? l.pressedFill : l.controlPressed
            if (part.hovered)
                return part.bare ? l.hoverFill : l.controlHover
            if (part.checked || part.current)
                return l.segTrack
            return part.bare ? "transparent" : l.control
        }
        border.width: !part.look ? 0 : (part.pill && !part.look.dark) || (!part.filled && !part.bare && !part.pill)
            ? part.look.edge(part.dpr) : 0
        border.color: !part.look ? "transparent" : part.pill ? part.look.segRing : part.look.controlBorder
        Behavior on color { ColorAnimation { duration: part.look ? part.look.animFast : 0 } }
    }
}
