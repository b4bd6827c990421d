import QtQuick

// fluent's switch track and knob, or a check box with its mark.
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
        knob.color = Qt.binding(() => knob.goalColor)
        still = false
    }
    onKindChanged: makeMark()
    Component.onCompleted: makeMark()
    function makeMark() {
        if (checkbox && !mark && look && look.checkMark)
            mark = look.checkMark.createObject(track, {"toggle": part})
    }

    Rectangle {
        id: track
        anchors.fill: parent
        radius: !part.look ? 0 : part.checkbox ? part.look.controlRadius : part.look.pill(height)
        color: !part.look ? "transparent" : part.lit ? part.look.accentFill
            : part.hovered ? part.look.controlHover : part.look.fade(part.look.controlHover, 0)
        border.width: part.look && !part.lit ? part.look.edge(part.dpr) : 0
        border.color: part.look ? part.look.subtext : "transparent"
    }
    Rectangle {
        id: knob
        visible: !part.checkbox && part.active && part.look !== null
        readonly property real across: part.pressed || part.hovered ? 14 : 12
        width: part.pressed ? 17 : across
        height: across
        radius: height / 2
        y: (part.height - height) / 2
        readonly property real goalX: part.mixed ? (part.width - width) / 2 : part.lit ? part.width - width - 4 : 4
        readonly property color goalColor: !part.look ? "transparent" : part.lit ? part.look.accentText : part.look.subtext
        x: goalX
        color: goalColor
        Behavior on x {
            enabled: part.moving
            NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
        }
        Behavior on color {
            enabled: part.moving
            ColorAnimation { duration: 120 }
        }
    }
}
