import QtQuick

// liquid's switch: a glass track and a sliding knob, or a check box.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool checked: false
    property bool hovered: false
    property bool pressed: false
    property bool mixed: false
    property bool active: true
    property string kind: ""
    property bool animated: true
    property bool still: false
    readonly property bool checkbox: kind === "check"
    readonly property bool lit: checked && !mixed && active
    readonly property real disabledOpacity: 0.4
    readonly property bool moving: animated && !still && look !== null && look.animations
    property Item mark: null

    function settle() {
        still = true
        knob.x = Qt.binding(() => knob.goalX)
        still = false
    }
    onKindChanged: makeMark()
    Component.onCompleted: makeMark()
    function makeMark() {
        if (checkbox && !mark && look && look.checkMark)
            mark = look.checkMark.createObject(track, {"toggle": part})
    }

    GlassSurface {
        id: track
        anchors.fill: parent
        look: part.look
        dpr: part.dpr
        radius: !part.look ? 0 : part.checkbox ? part.look.controlRadius : part.look.pill(height)
        baseColor: !part.look ? "transparent" : part.lit ? part.look.accentFill
            : part.hovered ? part.look.controlHover : part.look.controlPressed
        edgeColor: !part.look ? "transparent" : part.lit ? part.look.accentFill : part.look.controlBorder
    }
    Rectangle {
        id: knob
        visible: !part.checkbox && part.active && part.look !== null
        width: part.pressed ? 17 : 14
        height: 14
        radius: height / 2
        y: Math.round((part.height - height) / 2 * part.dpr) / part.dpr
        readonly property real goalX: part.mixed ? (part.width - width) / 2 : part.lit ? part.width - width - 3 : 3
        x: goalX
        color: !part.look ? "transparent" : part.lit ? part.look.accentText : part.look.subtext
        Behavior on x {
            enabled: part.moving
            NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
        }
    }
}
