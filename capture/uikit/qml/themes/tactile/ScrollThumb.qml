import QtQuick

// tactile's scroll bar: a recessed track while active; the thumb is a flat bar at rest and
// a slim key under the pointer, held down while dragged.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool active: false
    property bool hovered: false
    property bool pressed: false
    property real position: 0
    property real extent: 0
    readonly property bool keyed: hovered || pressed

    Rectangle {
        anchors.fill: parent
        visible: part.active && part.look !== null
        radius: part.look ? part.look.pill(width) : 0
        color: part.look ? part.look.fade(part.look.slot, 0.7) : "transparent"
    }
    Rectangle {
        objectName: "scrollThumb"
        visible: !part.keyed && part.look !== null
        y: part.position
        width: part.width
        height: part.extent
        radius: part.look ? part.look.pill(width) : 0
        color: part.look ? part.look.fade(part.look.ink3, part.active ? 0.6 : 0.45) : "transparent"
    }
    KeySurface {
        objectName: "scrollThumbKey"
        visible: part.keyed
        look: part.look
        dpr: part.dpr
        y: part.position
        width: part.width
        height: part.extent
        corner: part.look ? part.look.pill(width) : 0
        drop: false
        hovered: part.hovered
        pressed: part.pressed
    }
}
