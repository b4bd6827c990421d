import QtQuick

// brand's switch: fills with near-black ink when on.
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
    readonly property bool lit: active && (checked || (checkbox && mixed)) && (checkbox || !mixed)
    readonly property real disabledOpacity: 1
    readonly property bool moving: animated && !still && look !== null && look.animations
    property Item mark: null
    implicitWidth: look ? (checkbox ? look.toggleHeight : look.toggleWidth) : 40
    implicitHeight: look ? look.toggleHeight : 20
    opacity: enabled ? 1 : 0.45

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
    Rectangle {
        id: track
        anchors.fill: parent
        radius: !part.look ? 0 : part.checkbox ? part.look.smallControlRadius : part.look.pill(height)
        color: !part.look ? "transparent" : part.lit ? part.look.neutralFill
            : part.hovered && part.enabled ? part.look.hoverFill : "transparent"
        border.width: part.look && !part.lit ? part.look.edge(part.dpr) : 0
        border.color: part.look ? part.look.ink3 : "transparent"
        Behavior on color { enabled: part.moving; ColorAnimation { duration: part.look ? part.look.animFast : 0 } }
    }
    Rectangle {
        id: knob
        visible: !part.checkbox && part.active && part.look !== null
        readonly property real across: (part.hovered || part.pressed) && part.enabled ? 14 : 12
        readonly property real gap: (part.height - across) / 2
        width: part.pressed ? 17 : across
        height: across
        radius: height / 2
        y: gap
        readonly property real goalX: Math.round((part.mixed ? (part.width - width) / 2
            : part.checked ? part.width - width - gap : gap) * part.dpr) / part.dpr
        x: goalX
        color: !part.look ? "transparent" : part.lit ? part.look.neutralFillInk : part.look.ink2
        Behavior on x { enabled: part.moving; NumberAnimation { duration: part.look ? part.look.animFast : 0; easing.type: Easing.OutCubic } }
    }
}
