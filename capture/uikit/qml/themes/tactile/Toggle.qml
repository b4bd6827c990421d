import QtQuick

// tactile's slide switch: a groove and a round key with a lamp that lights when on.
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
    readonly property real disabledOpacity: 1
    readonly property real padding: look ? look.switchPadding : 2
    readonly property bool moving: animated && !still && look !== null && look.animations
    implicitWidth: look ? (checkbox ? look.checkSize : look.toggleWidth) : 40
    implicitHeight: look ? (checkbox ? look.checkSize : look.toggleHeight) : 20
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
            mark = look.checkMark.createObject(part, {"toggle": part})
    }
    Groove {
        anchors.fill: parent
        visible: !part.checkbox
        look: part.look
        dpr: part.dpr
        radius: height / 2
    }
    KeySurface {
        id: knob
        visible: !part.checkbox && part.active
        look: part.look
        dpr: part.dpr
        readonly property real side: part.height - 2 * part.padding
        width: side
        height: side
        corner: side / 2
        hovered: part.hovered
        pressed: part.pressed
        y: part.padding
        readonly property real goalX: part.mixed ? Math.round((part.width - side) / 2 * part.dpr) / part.dpr
            : part.checked ? part.width - part.padding - side : part.padding
        x: goalX
        Behavior on x { enabled: part.moving; NumberAnimation { duration: part.look ? part.look.animSlide : 0; easing.type: Easing.OutCubic } }
        Lamp {
            look: part.look
            dpr: part.dpr
            visible: part.lit && knob.enabled
            lit: part.lit
            x: Math.round((knob.width - width) / 2 * part.dpr) / part.dpr
            y: Math.round(((knob.height - height) / 2 + knob.contentOffsetY) * part.dpr) / part.dpr
        }
    }
}
