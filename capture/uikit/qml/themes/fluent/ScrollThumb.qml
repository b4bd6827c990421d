import QtQuick

// fluent's scroll bar: a track while active and the thumb.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool active: false
    property bool hovered: false
    property bool pressed: false
    property real position: 0
    property real extent: 0
    opacity: active ? 1 : 0.6
    Behavior on opacity { NumberAnimation { duration: part.look && part.look.animations ? 120 : 0 } }

    Rectangle {
        anchors.fill: parent
        visible: part.active && part.look !== null
        radius: part.look ? part.look.pill(width) : 0
        color: part.look ? part.look.track : "transparent"
    }
    Rectangle {
        y: part.position
        width: part.width
        height: part.extent
        radius: part.look ? part.look.pill(width) : 0
        color: {
            const l = part.look
            if (!l)
                return "transparent"
            return part.pressed ? l.text : part.hovered ? Qt.lighter(l.subtext, 1.15) : part.active ? l.subtext : l.faint
        }
    }
}
