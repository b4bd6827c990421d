import QtQuick

// liquid's segmented control: a track with a glass face for the chosen
// segment, or tabs with fluent's sliding pill.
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
    readonly property bool tabs: !iconOnly && (role === "tabs" || role === "scope" || role === "sort")
    readonly property real inset: 2 / Math.max(1, dpr)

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
        }
    }
    Timer { id: slideWindow; interval: part.look ? part.look.animMove + 50 : 0; onTriggered: part.sliding = false }

    Rectangle {
        anchors.fill: parent
        visible: !part.tabs && part.look !== null
        radius: part.look ? part.look.largeControlRadius : 0
        color: part.look ? part.look.track : "transparent"
    }
    Repeater {
        model: part.segments ? part.segments.length : 0
        GlassSurface {
            readonly property var seg: part.segment(index)
            readonly property bool chosen: !part.tabs && index === part.currentIndex
            look: part.look
            dpr: part.dpr
            x: (seg ? seg.x : 0) + part.inset
            y: part.inset
            width: (seg ? seg.width : 0) - 2 * part.inset
            height: part.height - 2 * part.inset
            baseColor: !part.look ? "transparent" : chosen ? part.look.control : index === part.pressedIndex
                ? part.look.pressed : index === part.hoveredIndex ? part.look.hover : "transparent"
            edgeColor: chosen && part.look ? part.look.cardBorder : "transparent"
        }
    }
    Rectangle {
        readonly property var seg: part.segment(part.currentIndex)
        visible: part.tabs && seg !== null && part.look !== null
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
    }
}
