import QtQuick
import Quillet

// A text input's cursor: one device pixel wide, on whole device pixels, blinking.
Rectangle {
    id: caret
    property real dpr: 1
    property real markHeight: 0
    property real markY: 0
    readonly property Item input: parent
    property bool lit: true
    readonly property int flash: Qt.styleHints.cursorFlashTime
    width: Math.max(1, Math.round(dpr)) / dpr
    height: markHeight > 0 ? markHeight : (input ? input.cursorRectangle.height : 0)
    visible: input && input.cursorVisible && lit
    transform: Translate { id: shift; y: caret.markHeight > 0 ? caret.markY - caret.y + (caret.input ? caret.input.cursorRectangle.y : 0) : 0 }

    function align() {
        const d = caret.mapToItem(null, 0, 0).x * dpr
        shift.x = (Math.round(d) - d) / dpr
    }
    function wake() {
        align()
        lit = true
        blink.restart()
    }
    onXChanged: align()
    onDprChanged: align()
    Connections {
        target: caret.input
        function onCursorPositionChanged() { caret.wake() }
        function onTextChanged() { caret.wake() }
        function onActiveFocusChanged() { caret.wake() }
        function onCursorVisibleChanged() { caret.wake() }
    }
    Timer {
        id: blink
        interval: Math.max(1, caret.flash / 2)
        repeat: true
        running: caret.flash > 0 && caret.input && caret.input.activeFocus
        onTriggered: caret.lit = !caret.lit
    }
}
