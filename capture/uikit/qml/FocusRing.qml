import QtQuick
import Quillet

// The keyboard focus mark round a control.
Rectangle {
    required property Item host
    property real corner: Theme.largeControlRadius
    property real margin: -3
    anchors.fill: parent
    anchors.margins: margin
    radius: corner
    color: "transparent"
    border.width: 2
    border.color: Theme.text
    visible: host.activeFocus
}
