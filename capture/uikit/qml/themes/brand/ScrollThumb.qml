import QtQuick

// brand's scroll bar: a grey track while active and an ink thumb.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool active: false
    property bool hovered: false
    property bool pressed: false
    property real position: 0
    property real extent: 24
    function snap(v) { return Math.round(v * dpr) / dpr }
    opacity: active || pressed ? 1 : 0.6
    Behavior on opacity { NumberAnimation { duration: part.look ? part.look.animFast : 0 } }

    Rectangle {
        anchors.fill: parent
        visible: part.active && part.look !== null
        radius: part.look ? part.look.pill(width) : 0
        color: part.look ? part.look.segTrack : "transparent"
    }
    Rectangle {
        objectName: "scrollThumb"
        visible: part.look !== null
        y: part.snap(part.position)
        width: part.width
        height: part.snap(Math.max(part.width, part.extent))
        radius: part.look ? part.look.pill(width) : 0
        color: !part.look ? "transparent" : part.pressed ? part.look.ink : part.hovered ? part.look.ink2 : part.look.ink3
    }
}
