import QtQuick
import Quillet

// brand's segmented control: a grey track with a white pill that slides to the chosen segment.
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
    property bool inField: false
    property bool sliding: false
    // Choices set while the part is first laid out jump.
    property bool laidOut: false
    Component.onCompleted: Qt.callLater(() => { laidOut = true })
    readonly property real room: look ? look.segPad : 2
    readonly property real radius: !look ? 0 : inField ? look.segInFieldRadius : look.segRadius
    readonly property real pillRadius: radius > 0 ? Math.max(2, radius - room) : 0
    // Each segment's box {x, width}: given boxes, one width for all, a list of widths, or equal shares.
    readonly property bool listed: segments !== null && typeof segments === "object" && segments.length !== undefined
    readonly property var boxes: {
        const n = listed && segments.length > 0 ? segments.length : count
        const shares = (width - 2 * room) / Math.max(1, n)
        const made = []
        let x = room
        for (let i = 0; i < n; ++i) {
            const given = listed ? segments[i] : segments
            if (given !== null && typeof given === "object" && given.x !== undefined) {
                made.push({"x": given.x, "width": given.width})
                continue
            }
            const w = typeof given === "number" ? given : shares
            made.push({"x": x, "width": w})
            x += w
        }
        return made
    }

    function box(i) { return i >= 0 && i < boxes.length ? boxes[i] : null }
    function segmentX(i) { const b = box(i); return b ? b.x : 0 }
    function labelColor(i) {
        const l = look
        if (!l)
            return "black"
        if (!enabled)
            return l.ink3
        if (iconOnly && i === currentIndex)
            return l.accent
        return i === currentIndex || i === hoveredIndex || i === pressedIndex ? l.ink : l.ink2
    }
    onCurrentIndexChanged: {
        if (laidOut && visible && look && look.animations && boxes.length > 0) {
            sliding = true
            slideWindow.restart()
        }
    }
    Timer { id: slideWindow; interval: part.look ? part.look.animMove + 50 : 0; onTriggered: part.sliding = false }

    Rectangle {
        anchors.fill: parent
        visible: part.look !== null
        radius: part.radius
        color: part.look ? part.look.segTrack : "transparent"
    }
    Rectangle {
        readonly property var seg: part.hoveredIndex !== part.currentIndex ? part.box(part.hoveredIndex) : null
        visible: seg !== null && part.look !== null
        x: seg ? seg.x : 0
        width: seg ? seg.width : 0
        y: part.room
        height: part.height - 2 * part.room
        radius: part.pillRadius
        color: !part.look ? "transparent" : part.pressedIndex === part.hoveredIndex ? part.look.pressedFill : part.look.hoverFill
    }
    BoxShadow {
        anchors.fill: pill
        visible: pill.visible
        cornerRadius: pill.radius
        sourceOpacity: pill.color.a
        verticalOffset: 1
        radius: 2.4
        samples: 7
        color: part.look ? part.look.segShadow : "transparent"
    }
    Rectangle {
        id: pill
        objectName: "segmentedPill"
        readonly property var seg: part.box(part.currentIndex)
        visible: seg !== null && part.look !== null
        x: seg ? seg.x : 0
        width: seg ? seg.width : 0
        y: part.room
        height: part.height - 2 * part.room
        radius: part.pillRadius
        color: !part.look ? "transparent" : part.pressedIndex === part.currentIndex ? part.look.controlPressed : part.look.segPill
        border.width: part.look && !part.look.dark ? part.look.edge(part.dpr) : 0
        border.color: part.look ? part.look.segRing : "transparent"
        Behavior on x {
            enabled: part.sliding
            NumberAnimation { duration: part.look ? part.look.animMove : 0; easing.type: Easing.BezierSpline; easing.bezierCurve: part.look ? part.look.easeOut : [] }
        }
        Behavior on width {
            enabled: part.sliding
            NumberAnimation { duration: part.look ? part.look.animMove : 0; easing.type: Easing.BezierSpline; easing.bezierCurve: part.look ? part.look.easeOut : [] }
        }
    }
}
