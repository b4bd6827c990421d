import QtQuick

// liquid's base surface: a flat fill with a one-device-pixel edge.
Rectangle {
    id: glass
    property QtObject look: null
    property real dpr: 1
    property color baseColor: "transparent"
    property color edgeColor: look ? look.controlBorder : "transparent"
    radius: look ? look.controlRadius : 0
    color: baseColor
    border.width: look ? look.hair(dpr) : 0
    border.color: edgeColor
    antialiasing: radius > 0
}
