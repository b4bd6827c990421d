import QtQuick
import Quillet

// The sub-tab inside a scope tab: a chevron and a chip.
Item {
    id: sub
    required property Item tabs
    required property Item tab
    readonly property bool isCurrent: tabs.current === tabs.subValue
    readonly property real chipWidth: Math.ceil(words.implicitWidth) + 16
    readonly property real fullWidth: 14 + 2 + chipWidth + 6
    width: fullWidth
    height: tab.height
    opacity: tab.subShown ? 1 : 0
    Behavior on opacity { enabled: sub.tabs.animate; NumberAnimation { duration: 150 } }
    Glyph { x: 0; width: 14; anchors.verticalCenter: parent.verticalCenter; glyph: "\ue76c"; size: 12; color: Theme.faint }
    Rectangle {
        x: 16
        width: sub.chipWidth
        height: sub.tab.height - 8
        anchors.verticalCenter: parent.verticalCenter
        radius: Theme.controlRadius
        color: sub.isCurrent ? Theme.accentFill : mouse.containsMouse ? Theme.chipHover : "transparent"
        Text {
            id: words
            anchors.centerIn: parent
            text: sub.tabs.subLabel
            textFormat: Text.PlainText
            font.pixelSize: sub.tabs.captionSize
            font.weight: sub.isCurrent ? Theme.fontStrong : Font.Normal
            color: sub.isCurrent ? Theme.accentText : mouse.containsMouse ? Theme.text : Theme.subtext
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            anchors.margins: -4
            enabled: sub.tab.subShown
            hoverEnabled: true
            onClicked: sub.tabs.activated(sub.isCurrent ? sub.tab.Positioner.index : sub.tabs.subValue)
        }
    }
}
