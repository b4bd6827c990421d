import QtQuick

// tactile's settings plate: flat, with a rim and a one-pixel top light.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool hovered: false
    property real corner: -1
    property bool inset: false
    property bool tag: false
    readonly property real h: look ? look.hair(dpr) : 1
    readonly property real radius: corner >= 0 ? corner : (look ? look.cardRadius : 0)
    readonly property color faceColor: !look ? "transparent" : hovered ? look.plateHover : look.plate
    visible: look !== null
    Rectangle {
        anchors.fill: parent
        radius: part.radius
        color: part.look ? Qt.tint(part.faceColor, part.look.cardLine) : "transparent"
        Rectangle {
            anchors.fill: parent
            anchors.margins: part.h
            radius: Math.max(0, part.radius - part.h)
            color: part.look ? Qt.tint(part.faceColor, part.look.cardHighlight) : "transparent"
            Rectangle {
                x: 0
                y: part.h
                width: parent.width
                height: parent.height - part.h
                radius: parent.radius
                color: part.faceColor
                Behavior on color { ColorAnimation { duration: part.look ? part.look.animFast : 0 } }
            }
        }
    }
}
