import QtQuick
import Quillet

// An on/off switch with its word; the host binds checked and answers toggled.
Item {
    id: toggle
    property bool checked: false
    property bool mixed: false
    property bool unknown: false
    property bool busy: false
    property bool word: true
    property bool mixable: false
    property int wordAlign: Text.AlignRight
    property bool animated: true
    readonly property bool hovered: mouse.containsMouse
    property real dpr: 0
    readonly property real pixelRatio: dpr > 0 ? dpr : (Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    readonly property bool lit: checked && !mixed && !unknown
    property bool dimmed: false
    property Item glowItem: null
    property Item focusRing: null
    signal toggled(bool on)

    function settle() {
        track.call("settle", [], undefined)
        dimmed = false
    }
    function pulse() {
        if (!glowItem)
            glowItem = glowComponent.createObject(track)
        glowItem.restart()
    }

    readonly property real wordWidth: {
        const words = [qsTr("开"), qsTr("关")].concat(mixable ? [qsTr("自定义")] : [])
        let widest = 0
        for (const w of words)
            widest = Math.max(widest, SystemTheme.textAdvance(w, Theme.fontBody))
        return Math.ceil(widest)
    }
    implicitHeight: 32
    implicitWidth: (word ? wordWidth + 10 : 0) + 40
    activeFocusOnTab: true
    opacity: !enabled ? track.out("disabledOpacity", 0.4) : dimmed ? 0.5 : 1
    Behavior on opacity { NumberAnimation { duration: 80 } }
    Accessible.role: Accessible.CheckBox
    Accessible.checked: lit
    Keys.onSpacePressed: toggle.toggled(!toggle.checked)

    onBusyChanged: {
        if (busy)
            busyWait.restart()
        else {
            busyWait.stop()
            dimmed = false
        }
    }
    Timer { id: busyWait; interval: 150; onTriggered: toggle.dimmed = toggle.busy }
    Connections {
        target: toggle.Window.window
        function onVisibleChanged() { if (toggle.Window.window && toggle.Window.window.visible) toggle.settle() }
    }
    onActiveFocusChanged: {
        if (activeFocus && !focusRing)
            focusRing = ringComponent.createObject(track)
    }
    Component {
        id: ringComponent
        FocusRing { host: toggle; corner: Theme.pillRadius(20) > 0 ? Theme.pillRadius(20) + 3 : 0 }
    }
    Component {
        id: glowComponent
        ToggleGlow { lit: toggle.lit; radius: Theme.pillRadius(20) }
    }

    Text {
        id: label
        visible: toggle.word
        width: toggle.wordWidth
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: toggle.wordAlign
        text: toggle.unknown ? "" : toggle.mixed ? qsTr("自定义") : toggle.checked ? qsTr("开") : qsTr("关")
        color: Theme.text
        font.pixelSize: Theme.fontBody
    }
    Hook {
        id: track
        x: toggle.word ? Theme.snap(toggle.wordWidth + 10, toggle.pixelRatio) : 0
        y: Theme.snap((toggle.height - 20) / 2, toggle.pixelRatio)
        width: 40
        height: 20
        part: Theme.toggle
        extra: ({"animated": toggle.animated})
        checked: toggle.checked
        mixed: toggle.mixed
        active: !toggle.unknown
        hovered: toggle.hovered
        pressed: mouse.pressed
        dpr: toggle.pixelRatio
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: toggle.toggled(!toggle.checked)
    }
}
