import QtQuick

// brand's divider line.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property int orientation: Qt.Horizontal
    property bool card: false
    Rectangle {
        readonly property bool across: part.orientation === Qt.Horizontal
        readonly property real thickness: part.look ? part.look.edge(part.dpr) : 1
        width: across ? part.width : thickness
        height: across ? thickness : part.height
        x: across ? 0 : Math.round((part.width - width) / 2 * part.dpr) / part.dpr
        y: across ? Math.round((part.height - height) / 2 * part.dpr) / part.dpr : 0
        color: part.look ? part.look.line : "transparent"
    }
}
