import QtQuick

// fluent's selector bar: hover faces per segment and a sliding accent pill.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property int count: 0
    property int currentIndex: -1
    property int hoveredIndex: -1
    property int pressedIndex: -1
    property bool iconOnly: false
    property var segments: []
    property string role: ""
    property bool sliding: false

    function segment(i) { return segments && i >= 0 && i < segments.length ? segments[i] : null }
    function labelColor(i) {
        const l = look
        if (!l)
            return "black"
        if (!enabled)
            return l.faint
        if (iconOnly && i === currentIndex)
            return l.accent
        return i === currentIndex || i === hoveredIndex || i === pressedIndex ? l.text : l.subtext
    }

    onCurrentIndexChanged: {
        if (visible && look && look.animations && segments && segments.length > 0) {
            sliding = true
            slideWindow.restart()
            stretch.restart()
        }
    }
    Timer { id: slideWindow; interval: part.look ? part.look.animMove + 50 : 0; onTriggered: part.sliding = false }

    Repeater {
        model: part.segments ? part.segments.length : 0
        Rectangle {
            readonly property var seg: part.segment(index)
            readonly property real inset: part.iconOnly ? Math.round(2 * part.dpr) / part.dpr : 0
            x: seg ? seg.x : 0
            width: seg ? seg.width : 0
            y: inset
            height: part.height - 2 * inset
            radius: part.look ? part.look.largeControlRadius : 0
            color: {
                const l = part.look
                if (!l)
                    return "transparent"
                if (index === part.pressedIndex)
                    return l.pressed
                if (index === part.hoveredIndex || (part.iconOnly && index === part.currentIndex))
                    return l.hover
                return l.fade(l.hover, 0)
            }
            Behavior on color { ColorAnimation { duration: part.look ? part.look.animFast : 0 } }
        }
    }
    Rectangle {
        id: pill
        readonly property var seg: part.segment(part.currentIndex)
        readonly property real labelWidth: seg ? (seg.label > 0 ? seg.label : seg.width) : 0
        visible: !part.iconOnly && seg !== null && part.look !== null
        width: 16
        height: Math.round(3 * part.dpr) / part.dpr
        radius: part.look ? part.look.pill(height) : 0
        color: part.look ? part.look.accentLine : "transparent"
        x: seg ? seg.x + (seg.width - width) / 2 : 0
        y: part.height - height - Math.round(part.dpr) / part.dpr
        Behavior on x {
            enabled: part.sliding
            NumberAnimation { duration: part.look ? part.look.animMove : 0; easing.type: Easing.OutCubic }
        }
        transform: Scale { id: stretchScale; origin.x: 8; xScale: 1 }
        SequentialAnimation {
            id: stretch
            NumberAnimation { target: stretchScale; property: "xScale"; to: 1.9; duration: 90; easing.type: Easing.OutCubic }
            NumberAnimation { target: stretchScale; property: "xScale"; to: 1; duration: 110; easing.type: Easing.OutCubic }
        }
    }
}
