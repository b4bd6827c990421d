import QtQuick

// A key's lamp: a dimple when off, the signal orange with a glow when lit.
Item {
    id: lamp
    property QtObject look: null
    property real dpr: 1
    property bool lit: false
    property bool animated: true
    readonly property real side: look ? look.ledSize : 6
    width: side
    height: side
    Rectangle {
        anchors.centerIn: parent
        visible: lamp.lit
        width: lamp.side + 4; height: width; radius: width / 2
        color: lamp.look ? lamp.look.ledGlow : "transparent"
        opacity: 0.35
    }
    Rectangle {
        anchors.centerIn: parent
        visible: lamp.lit
        width: lamp.side + 2; height: width; radius: width / 2
        color: lamp.look ? lamp.look.ledGlow : "transparent"
        opacity: 0.6
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: !lamp.look ? "transparent" : lamp.lit ? lamp.look.led : lamp.look.keySideColor
        border.width: lamp.lit || !lamp.look ? 0 : lamp.look.hair(lamp.dpr)
        border.color: lamp.look ? lamp.look.keyRim : "transparent"
        Behavior on color { enabled: lamp.animated; ColorAnimation { duration: 120 } }
    }
}
