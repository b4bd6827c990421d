import QtQuick
import Quillet

// An overlay scroll bar for a flickable: thin at rest, wider while scrolling or near the pointer.
Item {
    id: bar
    required property Flickable flickable
    property real dpr: 0
    readonly property real pixelRatio: dpr > 0 ? dpr : (Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    readonly property real minY: flickable ? flickable.originY - flickable.topMargin : 0
    readonly property real maxY: flickable
        ? flickable.originY + flickable.contentHeight + flickable.bottomMargin - flickable.height : 0
    readonly property bool scrollable: flickable !== null && flickable.height > 0 && flickable.contentHeight > 0
        && maxY > minY + 0.5
    readonly property real position: scrollable ? Math.max(0, Math.min(1, (flickable.contentY - minY) / (maxY - minY))) : 0
    readonly property bool expanded: hover.containsMouse || hover.pressed || expandLinger.running
    readonly property bool scrolling: scrollLinger.running
    property real lastOffset: NaN
    property real lastExtent: NaN
    property real grab: 0

    function pixels(v) { return Math.max(1, Math.round(v * pixelRatio)) / pixelRatio }
    function scrollTo(fraction) {
        flickable.cancelFlick()
        flickable.contentY = minY + Math.max(0, Math.min(1, fraction)) * (maxY - minY)
    }
    function page(direction) {
        flickable.cancelFlick()
        flickable.contentY = Math.max(minY, Math.min(maxY, flickable.contentY + direction * flickable.height))
    }
    function forget() {
        lastOffset = NaN
        lastExtent = NaN
    }
    onFlickableChanged: forget()
    onVisibleChanged: if (!visible) forget()
    onScrollableChanged: if (!scrollable) forget()
    // Movement is judged once the turn that moved the view is over: a model reset moves the view
    // before the list has measured its new content, and both changes are seen together.
    function observe() {
        if (!flickable)
            return
        const offset = flickable.contentY - minY
        const extent = maxY - minY
        if (!isNaN(lastOffset) && Math.abs(offset - lastOffset) >= 1) {
            const toEdge = Math.abs(offset) <= 1 || Math.abs(offset - extent) <= 1
            if (!(toEdge && Math.abs(extent - lastExtent) > 1))
                scrollLinger.restart()
        }
        lastOffset = offset
        lastExtent = extent
    }
    Connections {
        target: bar.flickable
        function onContentYChanged() { Qt.callLater(bar.observe) }
    }
    Timer { id: scrollLinger; interval: 900 }
    Timer { id: expandLinger; interval: 600 }

    visible: scrollable
    implicitWidth: 14
    anchors.right: parent ? parent.right : undefined
    anchors.top: parent ? parent.top : undefined
    anchors.bottom: parent ? parent.bottom : undefined

    Hook {
        id: track
        anchors.right: parent.right
        anchors.rightMargin: Math.round(3 * bar.pixelRatio) / bar.pixelRatio
        y: 4
        height: bar.height - 8
        width: bar.expanded ? bar.pixels(8) : bar.scrolling ? bar.pixels(5) : bar.pixels(3)
        Behavior on width {
            enabled: SystemTheme.animations
            NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
        }
        part: Theme.scrollBar
        active: bar.expanded || bar.scrolling
        hovered: hover.containsMouse && hover.mouseY >= thumb.top && hover.mouseY < thumb.top + thumb.size
        pressed: hover.dragging
        position: thumb.top - track.y
        extent: thumb.size
        dpr: bar.pixelRatio
    }
    QtObject {
        id: thumb
        readonly property real size: bar.flickable
            ? Math.max(24, track.height * bar.flickable.height / Math.max(1, bar.maxY - bar.minY + bar.flickable.height)) : 24
        readonly property real top: track.y + bar.position * (track.height - size)
    }
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        property bool dragging: false
        onExited: expandLinger.restart()
        onPressed: mouse => {
            if (mouse.y >= thumb.top && mouse.y < thumb.top + thumb.size) {
                dragging = true
                bar.grab = mouse.y - thumb.top
            } else {
                bar.page(mouse.y < thumb.top ? -1 : 1)
            }
        }
        onPositionChanged: mouse => {
            if (dragging)
                bar.scrollTo((mouse.y - bar.grab - track.y) / (track.height - thumb.size))
        }
        onReleased: mouse => {
            dragging = false
            if (!containsMouse)
                expandLinger.restart()
        }
    }
}
