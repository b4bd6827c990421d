import QtQuick

// fluent's settings card, inset card or tag.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool hovered: false
    property real corner: -1
    property bool inset: false
    property bool tag: false

    Rectangle {
        anchors.fill: parent
        visible: part.look !== null
        radius: part.corner >= 0 ? part.corner : (part.look ? part.look.cardRadius : 0)
        color: !part.look || part.inset ? "transparent" : part.tag ? part.look.control : part.look.cardFill
        border.width: part.look ? part.look.edge(part.dpr) : 0
        border.color: !part.look ? "transparent" : part.tag ? part.look.controlBorder : part.look.cardBorder
    }
}
