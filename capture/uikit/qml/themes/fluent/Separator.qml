import QtQuick

// A line on whole device pixels across the middle of the part.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property int orientation: Qt.Horizontal
    property bool card: false
    readonly property real thickness: look ? look.edge(dpr) : 1

    Rectangle {
        readonly property bool across: part.orientation === Qt.Horizontal
        width: across ? part.width : part.thickness
        height: across ? part.thickness : part.height
        x: across ? 0 : Math.round((part.width - width) / 2 * part.dpr) / part.dpr
        y: across ? Math.round((part.height - height) / 2 * part.dpr) / part.dpr : 0
        color: !part.look ? "transparent" : part.card ? part.look.cardBorder : part.look.divider
    }
}
