import QtQuick
import Quillet

// A tip that follows the pointer's target after a delay; one tip serves a
// group of neighbours by gliding between them.
Item {
    id: tip
    property Item target: null
    property string text
    property string shortcut
    property int delay: 250
    property real maxWidth: 0
    property int linger: 150
    property real dpr: 0
    property var host: null
    property real ceiling: 0
    property bool essential: false
    property string kind: "interface"
    readonly property bool allowed: essential || (SystemTheme.hoverTips
        && (kind === "action" ? SystemTheme.hoverTipsActions : kind === "path" ? SystemTheme.hoverTipsPaths
        : SystemTheme.hoverTipsInterface))
    property bool shown: false
    property bool detached: false
    property Item anchor: null
    property string shownText
    property string shownShortcut
    property real bubbleX: 0
    property real bubbleY: 0
    property point placedAt
    property Item bubble: null
    property var detachedPopup: null
    readonly property real fullWidth: bubble ? bubble.fullWidth : 0
    property Item dismissedTarget: null

    parent: target && target.Window.contentItem ? target.Window.contentItem : parent
    anchors.fill: parent
    z: 1000
    visible: bubble !== null && bubble.opacity > 0 && !detached

    function dismiss() {
        wait.stop()
        dismissedTarget = target
        hide()
    }
    function hide() { shown = false }
    function take() {
        anchor = target
        shownText = text
        shownShortcut = shortcut
        if (!bubble)
            bubble = bodyComponent.createObject(tip, {"tip": tip})
    }
    function sync() {
        if (target && target === dismissedTarget)
            return
        dismissedTarget = null
        if (target && allowed) {
            if (wait.hiding)
                wait.stop()
            if (shown) {
                take()
                place()
            } else if (!wait.running) {
                wait.hiding = false
                wait.interval = delay
                wait.start()
            }
        } else {
            if (wait.running && !wait.hiding)
                wait.stop()
            if (shown && !wait.running) {
                wait.hiding = true
                wait.interval = linger
                wait.start()
            }
        }
    }
    function place() {
        if (!anchor || !bubble)
            return
        const content = tip.parent
        const p = anchor.mapToItem(content, 0, 0)
        placedAt = Qt.point(p.x, p.y)
        const fitsAbove = p.y - bubble.height - 6 >= Math.max(4, ceiling)
        detached = host !== null && !fitsAbove && p.y + anchor.height + 6 + bubble.height > content.height - 4
        if (detached) {
            if (!detachedPopup)
                detachedPopup = windowComponent.createObject(tip, {"tip": tip})
            const at = anchor.mapToGlobal(0, 0)
            const area = host.screenArea(at)
            const w = detachedPopup.width
            const h = detachedPopup.height
            detachedPopup.x = Math.round(Math.max(area.x, Math.min(at.x + (anchor.width - fullWidth) / 2, area.x + area.width - w)))
            const bottom = at.y - p.y + content.height
            const below = Math.max(at.y + anchor.height + 6, bottom + 4)
            detachedPopup.y = Math.round(Math.max(area.y, below + h <= area.y + area.height ? below : at.y - h - 6))
            return
        }
        bubbleX = Math.max(8, Math.min(p.x + (anchor.width - fullWidth) / 2, content.width - fullWidth - 8))
        bubbleY = fitsAbove ? p.y - bubble.height - 6 : p.y + anchor.height + 6
    }

    onTargetChanged: syncLater.restart()
    onTextChanged: syncLater.restart()
    onShortcutChanged: syncLater.restart()
    onAllowedChanged: {
        if (!allowed) {
            wait.stop()
            hide()
        } else if (target) {
            sync()
        }
    }
    onFullWidthChanged: if (shown) place()
    Timer { id: syncLater; interval: 0; onTriggered: tip.sync() }
    Timer {
        id: wait
        property bool hiding: false
        onTriggered: {
            if (hiding) {
                tip.hide()
            } else if (tip.target && tip.allowed) {
                tip.take()
                tip.place()
                tip.shown = true
            }
        }
    }
    Connections {
        target: tip.parent
        function onWidthChanged() { tip.contentResized() }
        function onHeightChanged() { tip.contentResized() }
    }
    function contentResized() {
        if (!shown || !anchor)
            return
        const p = anchor.mapToItem(tip.parent, 0, 0)
        if (Math.abs(p.x - placedAt.x) >= 0.5 || Math.abs(p.y - placedAt.y) >= 0.5) {
            dismiss()
            dismissedTarget = null
            syncLater.restart()
        } else {
            place()
        }
    }
    Component { id: bodyComponent; HoverTipBody {} }
    Component { id: windowComponent; HoverTipWindow {} }
}
