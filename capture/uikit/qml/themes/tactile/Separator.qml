import QtQuick

// tactile's machined seam: a light band with one dark device pixel along it.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property int orientation: Qt.Horizontal
    property bool card: false
    readonly property bool across: orientation === Qt.Horizontal
    readonly property real thickness: look ? look.seamThickness : 2
    Rectangle {
        width: part.across ? part.width : part.thickness
        height: part.across ? part.thickness : part.height
        x: part.across ? 0 : Math.round((part.width - width) / 2 * part.dpr) / part.dpr
        y: part.across ? Math.round((part.height - height) / 2 * part.dpr) / part.dpr : 0
        color: part.look ? part.look.seamLight : "transparent"
        Rectangle {
            width: part.across ? parent.width : 1 / Math.max(1, part.dpr)
            height: part.across ? 1 / Math.max(1, part.dpr) : parent.height
            color: part.look ? part.look.seamDark : "transparent"
        }
    }
}
