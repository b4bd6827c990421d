import QtQuick
import Quillet

// Mouse-wheel scrolling that plans an aligned destination and glides to it:
// stops land on whole device pixels from the rest position, or on row edges.
Item {
    id: scroller
    required property Flickable view
    property bool animate: true
    property int acceptedModifiers: Qt.KeyboardModifierMask
    property int scrollLines: Qt.styleHints.wheelScrollLines
    property real lineHeight: 24
    property bool logicalPixelSteps: false
    property bool snapRows: false
    property int headingRow: -1
    property real headingHeight: 0
    property var consumeWheel: null
    readonly property bool running: glide.running
    readonly property bool bottomUp: view && view.verticalLayoutDirection !== undefined
        && view.verticalLayoutDirection === ListView.BottomToTop
    readonly property real topY: view ? view.originY - view.topMargin : 0
    readonly property real bottomY: view ? view.originY + view.contentHeight + view.bottomMargin - view.height : 0
    readonly property real minimumY: bottomUp ? Math.min(topY, bottomY) : topY
    readonly property real maximumY: bottomUp ? bottomY : Math.max(topY, bottomY)
    readonly property real restY: bottomUp ? maximumY : minimumY
    readonly property real dpr: view && view.Screen.devicePixelRatio > 0 ? view.Screen.devicePixelRatio : 1
    property int direction: 0
    property real requested: NaN
    property real carry: 0
    property bool unsnapped: false
    property int writing: 0
    signal overscrolled(int direction, real angleDelta)
    signal boundaryReached(int direction)

    anchors.fill: view
    function bounded(y) { return Math.max(minimumY, Math.min(maximumY, y)) }
    function aligned(y) {
        if (y === -Infinity)
            y = minimumY
        else if (y === Infinity)
            y = maximumY
        if (snapRows && isFinite(y))
            return bounded(y)
        if (logicalPixelSteps)
            return bounded(Math.round(y))
        return bounded(restY + Math.round((y - restY) * dpr) / dpr)
    }
    function endGoal(y, dir) {
        if (dir < 0 && y <= minimumY)
            return -Infinity
        if (dir > 0 && y >= maximumY)
            return Infinity
        return y
    }
    function atEnd(y, dir) { return dir < 0 ? Math.abs(y - minimumY) < 0.01 : Math.abs(y - maximumY) < 0.01 }
    function cancel() {
        glide.stop()
        direction = 0
    }
    function write(y) {
        ++writing
        view.contentY = logicalPixelSteps ? bounded(Math.round(y)) : y
        --writing
    }
    // The row edge along a direction from y, or NaN without a made row there.
    function edgeFrom(y, dir) {
        if (!view.itemAt)
            return NaN
        const probe = y + view.topMargin + 0.5 * dir
        const row = view.itemAt(view.contentX + 1, probe)
        if (!row)
            return NaN
        return (dir > 0 ? row.y + row.height : row.y) - view.topMargin
    }
    function rowGoal(from, step, notch) {
        if (!isFinite(from))
            return from
        carry += step
        const dir = carry > 0 ? 1 : -1
        let y = from
        let moved = false
        for (let i = 0; i < 400 && carry * dir > 0; ++i) {
            const edge = edgeFrom(y, dir)
            if (isNaN(edge)) {
                y += carry
                carry = 0
                unsnapped = true
                moved = true
                break
            }
            const distance = (edge - y) * dir
            if (Math.abs(carry) < distance / 2)
                break
            y = edge
            carry -= distance * dir
            moved = true
        }
        if (!moved && notch) {
            const edge = edgeFrom(y, dir)
            if (isNaN(edge)) {
                y += step
                unsnapped = true
            } else {
                y = edge
            }
            carry = 0
        }
        return y
    }
    function moveTo(y) {
        glide.stop()
        const destination = aligned(y)
        if (Math.abs(destination - view.contentY) < 0.000001)
            return
        const before = view.contentY
        if (!animate) {
            write(destination)
            for (let i = 0; i < 8 && !isFinite(y) && Math.abs(aligned(y) - view.contentY) > 0.000001; ++i)
                write(aligned(y))
            finish(before)
            return
        }
        glide.from = view.contentY
        glide.to = destination
        glide.start()
    }
    function finish(before) {
        const dir = direction
        if (maximumY > minimumY + 0.5 && Math.abs(view.contentY - before) > 0.000001 && dir !== 0 && atEnd(view.contentY, dir))
            boundaryReached(dir)
    }
    function wheel(angle, modifiers) {
        const lines = scrollLines
        if (lines === 0) {
            cancel()
            return
        }
        const step = -angle / 120 * (lines > 0 ? lines * lineHeight : view.height)
        const dir = step > 0 ? 1 : step < 0 ? -1 : 0
        if (dir === 0)
            return
        const plain = modifiers === Qt.NoModifier
        if (plain && consumeWheel && consumeWheel(dir)) {
            cancel()
            view.cancelFlick()
            return
        }
        const gliding = glide.running
        const continues = dir === direction && (gliding || Math.abs(view.contentY - aligned(requested)) < 0.000001)
        const base = continues ? requested : view.contentY
        glide.stop()
        view.cancelFlick()
        if (!continues) {
            carry = 0
            unsnapped = false
        }
        direction = dir
        const goal = snapRows ? rowGoal(base, step, Math.abs(angle) >= 120) : base + step
        requested = endGoal(goal, dir)
        const destination = aligned(requested)
        if (Math.abs(destination - view.contentY) < 0.000001 && atEnd(destination, dir)) {
            if (plain) {
                if (!gliding)
                    overscrolled(dir, Math.abs(angle))
                else
                    boundaryReached(dir)
            }
            return
        }
        moveTo(requested)
    }

    NumberAnimation {
        id: glide
        target: scroller
        property: "glideY"
        duration: 200
        easing.type: Easing.OutCubic
        property real before: 0
        onStarted: before = scroller.view.contentY
        onFinished: scroller.finish(before)
    }
    property real glideY: 0
    onGlideYChanged: if (glide.running) write(glideY)
    onMaximumYChanged: retarget()
    onMinimumYChanged: retarget()
    function retarget() {
        if (!glide.running || writing > 0)
            return
        const destination = aligned(requested)
        if ((destination - view.contentY) * direction < 0) {
            cancel()
            return
        }
        if (Math.abs(destination - glide.to) > 0.000001) {
            glide.stop()
            glide.from = view.contentY
            glide.to = destination
            glide.start()
        }
    }
    onDprChanged: cancel()
    Connections {
        target: scroller.view
        function onContentYChanged() { if (scroller.writing === 0 && glide.running) scroller.cancel() }
        function onMovementStarted() { scroller.cancel() }
        function onFlickStarted() { scroller.cancel() }
        function onVisibleChanged() { if (!scroller.view.visible) scroller.cancel() }
        function onInteractiveChanged() { if (!scroller.view.interactive) scroller.cancel() }
    }
    WheelHandler {
        target: null
        acceptedDevices: PointerDevice.Mouse
        acceptedModifiers: scroller.acceptedModifiers
        enabled: scroller.view !== null && scroller.view.interactive
        onWheel: event => {
            scroller.wheel(event.angleDelta.y, event.modifiers)
            event.accepted = true
        }
    }
}
