import QtQuick
import QtQuick.Window
import Quillet

// The recording panel's button: an icon and words on the style's key, or,
// inside a choice group, a segment that is filled while chosen.
Item {
    id: button
    property string glyph
    property string iconName
    property string text
    property string tip
    property bool tipsEnabled: false
    // The tip opens above the button, for a button with something of its own just below.
    property bool tipAbove: false
    property bool selectionFill: true
    // The least width, for a button with only its icon.
    property real narrowest: 32
    property bool highlighted: false
    property bool checkable: false
    property bool checked: false
    property bool inGroup: false
    property bool autoExclusive: false
    property string description
    readonly property bool hovered: mouse.containsMouse
    readonly property bool pressed: mouse.pressed
    readonly property color foreground: !enabled ? Theme.faint
        : (checked && selectionFill) || highlighted ? Theme.accentText : Theme.text
    signal clicked()

    implicitHeight: 36
    // Its width at the least width of 32, whatever `narrowest` says.
    property real fullWidth: Math.max(32, content.implicitWidth + (text !== "" ? 20 : 12) + (inGroup ? boldExtra.extra : 0))
    implicitWidth: Math.max(narrowest,
        content.implicitWidth + (text !== "" ? 20 : Math.min(12, narrowest - 18)) + (inGroup ? boldExtra.extra : 0))
    activeFocusOnTab: enabled
    opacity: enabled ? 1 : 0.55
    Accessible.role: checkable ? (autoExclusive ? Accessible.RadioButton : Accessible.CheckBox) : Accessible.Button
    Accessible.name: tip !== "" ? tip : text
    Accessible.description: description
    Accessible.checkable: checkable
    Accessible.checked: checked
    Accessible.onPressAction: activate()

    // The checked state is bound to what the button stands for, so a click
    // only reports itself.
    function activate() {
        if (enabled)
            clicked()
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat) {
            event.accepted = true
            activate()
        }
    }

    Text {
        id: boldExtra
        visible: false
        text: button.text
        font.pixelSize: Theme.fontCaption
        font.bold: true
        readonly property real extra: Math.max(0, implicitWidth - label.implicitWidth)
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.controlRadius
        color: (button.checked && button.selectionFill) || button.highlighted
            ? (button.pressed ? Qt.darker(Theme.accentFill, 1.1) : Theme.accentFill)
            : button.pressed ? Theme.pressed : button.hovered ? Theme.hover
            : button.inGroup ? "transparent" : Theme.control
        border.width: button.inGroup || button.highlighted ? 0 : 1
        border.color: Theme.controlBorder
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Glyph {
            visible: button.glyph !== "" || button.iconName !== ""
            glyph: button.glyph
            iconName: button.iconName
            size: 18
            color: button.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            visible: button.text !== ""
            text: button.text
            textFormat: Text.PlainText
            color: button.foreground
            font.pixelSize: Theme.fontCaption
            font.bold: button.inGroup && button.checked
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Rectangle {
        visible: button.activeFocus
        anchors.fill: parent
        anchors.margins: -2
        radius: Theme.controlRadius + 2
        color: "transparent"
        border.width: 2
        border.color: Theme.text
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.LeftButton
        onClicked: button.activate()
    }
    // The tip opens in a window of its own, so that the small panel never cuts it.
    readonly property bool tipWanted: tipsEnabled && tip !== "" && SystemTheme.hoverTips && (hovered || activeFocus)
        && Window.window !== null && Window.window.visible
    property bool tipShown: false
    onTipWantedChanged: {
        tipShown = false
        if (tipWanted)
            tipDelay.restart()
        else
            tipDelay.stop()
    }
    Timer {
        id: tipDelay
        interval: 450
        onTriggered: button.tipShown = true
    }
    Timer {
        interval: 5000
        running: button.tipShown
        onTriggered: button.tipShown = false
    }
    Loader {
        active: button.tipShown
        sourceComponent: Window {
            id: tipWindow
            flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
                | Qt.WindowTransparentForInput
            transientParent: button.Window.window
            color: Theme.menuBackground
            // The button's monitor: the tip stays whole on it.
            readonly property var monitor: button.Window.window.screen
            readonly property real dpr: monitor.devicePixelRatio
            // A window's size is whole units: the least one of at least `size`
            // that is whole pixels too, so that the edge is whole all round.
            function wholePixels(size) {
                let units = Math.ceil(size - 0.000001)
                for (let i = 0; i < 8 && Math.abs(units * dpr - Math.round(units * dpr)) > 0.01; ++i)
                    ++units
                return units
            }
            width: wholePixels(Math.min(480, monitor.width - 16, Math.ceil(metrics.advanceWidth) + 16))
            height: wholePixels(tipText.implicitHeight + 16)
            Component.onCompleted: {
                const at = button.mapToGlobal(0, button.tipAbove ? -4 - height : button.height + 4)
                x = Math.max(monitor.virtualX + 8, Math.min(at.x, monitor.virtualX + monitor.width - width - 8))
                y = Math.max(monitor.virtualY, Math.min(at.y, monitor.virtualY + monitor.height - height))
                visible = true
            }
            // An edge, so that the tip never reads as stray words over the controls below it.
            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.width: Theme.edge(tipWindow.dpr)
                border.color: Theme.menuEdge
            }
            TextMetrics {
                id: metrics
                text: button.tip
                font: tipText.font
            }
            Text {
                id: tipText
                x: 8
                y: 8
                width: tipWindow.width - 16
                text: button.tip
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font.pixelSize: Theme.fontCaption
            }
        }
    }
}
