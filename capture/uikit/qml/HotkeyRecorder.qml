import QtQuick
import Quillet

// Records a shortcut while it has the focus and shows it as key caps.
Rectangle {
    id: recorder
    property string hotkey
    property bool previewShortcut: false
    property bool keyMode: false
    property bool tapMode: false
    property int keyMinimumWidth: 140
    property string prompt: qsTr("请按下组合键…")
    property string placeholder: qsTr("点击设置快捷键")
    readonly property bool recording: activeFocus
    property string partial
    property bool partialIsHint: false
    property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property string unusableHint: qsTr("这个键不能用，换一个试试")
    readonly property string holdHint: qsTr("请同时按住 Ctrl、Alt 或 Win")
    readonly property string conflictHint: qsTr("这个快捷键与其他操作冲突")
    signal recorded(string hotkey)
    signal keyPressed(int key, int modifiers, int scanCode)

    function modifierNames(modifiers) {
        const names = []
        if (modifiers & Qt.MetaModifier)
            names.push("Win")
        if (modifiers & Qt.ControlModifier)
            names.push("Ctrl")
        if (modifiers & Qt.AltModifier)
            names.push("Alt")
        if (modifiers & Qt.ShiftModifier)
            names.push("Shift")
        return names
    }
    function keyName(key) {
        if (key >= Qt.Key_A && key <= Qt.Key_Z)
            return String.fromCharCode(key)
        if (key >= Qt.Key_0 && key <= Qt.Key_9)
            return String.fromCharCode(key)
        if (key >= Qt.Key_F1 && key <= Qt.Key_F24)
            return "F" + (key - Qt.Key_F1 + 1)
        switch (key) {
        case Qt.Key_Space: return "Space"
        case Qt.Key_Home: return "Home"
        case Qt.Key_End: return "End"
        case Qt.Key_PageUp: return "PgUp"
        case Qt.Key_PageDown: return "PgDown"
        case Qt.Key_QuoteLeft:
        case Qt.Key_AsciiTilde: return "`"
        }
        if (key < 128) {
            const at = ")!@#$%^&*(".indexOf(String.fromCharCode(key))
            if (at >= 0)
                return String(at)
        }
        return ""
    }
    function stop() {
        partial = ""
        partialIsHint = false
        focus = false
    }
    function isModifier(key) {
        return key === Qt.Key_Control || key === Qt.Key_Alt || key === Qt.Key_Shift || key === Qt.Key_Meta
    }
    function hint(text) {
        partial = text
        partialIsHint = true
    }

    Keys.onPressed: event => {
        const key = event.key
        const mods = event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.ShiftModifier | Qt.MetaModifier)
        const tab = key === Qt.Key_Tab || key === Qt.Key_Backtab
        event.accepted = true
        if (tapMode) {
            if (key === Qt.Key_Escape)
                stop()
            else if (key === Qt.Key_Backspace || key === Qt.Key_Delete) {
                recorded("")
                stop()
            } else if (tab)
                event.accepted = false
            else if (!event.isAutoRepeat)
                keyPressed(key, event.modifiers, event.nativeScanCode)
            return
        }
        if (isModifier(key)) {
            partial = modifierNames(mods).join(" + ") + " + …"
            partialIsHint = false
            return
        }
        if (keyMode) {
            if (tab && mods === 0)
                event.accepted = false
            else
                keyPressed(key, event.modifiers, event.nativeScanCode)
            return
        }
        if (key === Qt.Key_Escape) {
            stop()
            return
        }
        if ((key === Qt.Key_Backspace || key === Qt.Key_Delete) && mods === 0) {
            recorded("")
            stop()
            return
        }
        if (tab && mods === 0) {
            event.accepted = false
            return
        }
        const part = (event.modifiers & Qt.KeypadModifier) ? "" : keyName(key)
        if (part === "") {
            hint(unusableHint)
            return
        }
        const combination = modifierNames(mods).concat([part]).join("+")
        const fine = previewShortcut ? HotkeyRule.previewAllowed(combination) : HotkeyRule.allowed(combination)
        if (!fine) {
            hint(previewShortcut ? conflictHint : holdHint)
            return
        }
        recorded(combination)
        stop()
    }
    Keys.onReleased: event => {
        event.accepted = true
        if (partialIsHint)
            return
        const mods = event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.ShiftModifier | Qt.MetaModifier)
        if (mods === 0)
            partial = ""
    }
    onRecordingChanged: {
        if (!recording) {
            partial = ""
            partialIsHint = false
        }
    }
    onVisibleChanged: if (!visible && activeFocus) stop()
    Connections {
        target: recorder.Window.window
        function onActiveChanged() { if (recorder.Window.window && !recorder.Window.window.active) recorder.stop() }
    }

    TextMetrics { id: hintOne; text: recorder.unusableHint; font.pixelSize: Theme.fontBody; font.weight: Theme.fontStrong }
    TextMetrics { id: hintTwo; text: recorder.holdHint; font.pixelSize: Theme.fontBody; font.weight: Theme.fontStrong }
    TextMetrics { id: promptText; text: recorder.prompt; font.pixelSize: Theme.fontBody }
    implicitHeight: [32, 36, 40][Theme.step]
    // Wide enough for the prompt it shows while recording, and for the hints.
    implicitWidth: Math.max(keyMode ? keyMinimumWidth : Math.max(150, Math.max(hintOne.width, hintTwo.width) + 28),
        Math.ceil(promptText.advanceWidth) + 28, caps.implicitWidth + 24)
    radius: Theme.controlRadius
    color: "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: recording ? qsTr("正在录制快捷键") : (hotkey !== "" ? hotkey : qsTr("录制快捷键"))
    Accessible.onPressAction: recording ? stop() : forceActiveFocus()

    Hook {
        anchors.fill: parent
        part: Theme.inputField
        focused: recorder.recording
        hovered: mouse.containsMouse
        dpr: recorder.dpr
    }
    Text {
        objectName: "recorderLabel"
        visible: recorder.recording
        anchors.centerIn: parent
        width: Math.min(implicitWidth, recorder.width - 28)
        elide: Text.ElideRight
        text: recorder.partial !== "" ? recorder.partial : recorder.prompt
        textFormat: Text.PlainText
        color: recorder.partialIsHint ? Theme.danger : Theme.text
        font.pixelSize: Theme.fontBody
    }
    Row {
        visible: !recorder.recording && recorder.hotkey === ""
        x: Theme.snap((recorder.width - width) / 2, recorder.dpr)
        y: Theme.snap((recorder.height - height) / 2, recorder.dpr)
        spacing: 6
        readonly property color ink: mouse.containsMouse ? Theme.accent : Theme.subtext
        Glyph { glyph: "\ue765"; size: 16; color: parent.ink; anchors.verticalCenter: parent.verticalCenter }
        Text { text: recorder.placeholder; textFormat: Text.PlainText; color: parent.ink; font.pixelSize: Theme.fontCaption; anchors.verticalCenter: parent.verticalCenter }
    }
    Row {
        id: caps
        visible: !recorder.recording && recorder.hotkey !== ""
        x: Theme.snap((recorder.width - width) / 2, recorder.dpr)
        y: Theme.snap((recorder.height - height) / 2, recorder.dpr)
        spacing: 4
        Repeater {
            model: recorder.hotkey === "" ? [] : recorder.hotkey.split("+")
            Row {
                spacing: 4
                Text {
                    visible: index > 0
                    text: "+"
                    color: Theme.subtext
                    font.pixelSize: Theme.fontCaption
                    anchors.verticalCenter: parent.verticalCenter
                }
                Item {
                    width: Theme.snapUp(Math.max(24, word.implicitWidth + 12), recorder.dpr)
                    height: 24
                    Hook { id: cap; anchors.fill: parent; part: Theme.keyHint; dpr: recorder.dpr }
                    Text {
                        id: word
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset: cap.out("contentOffsetY", 0)
                        text: modelData
                        textFormat: Text.PlainText
                        color: cap.out("foreground", Theme.text)
                        font.pixelSize: Theme.fontCaption
                        font.weight: Theme.fontStrong
                    }
                }
            }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: recorder.recording ? recorder.stop() : recorder.forceActiveFocus()
    }
}
