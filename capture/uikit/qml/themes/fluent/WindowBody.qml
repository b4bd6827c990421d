import QtQuick

// fluent's window part: only the 1-px edge where the system draws none.
Item {
    property QtObject look: null
    property real dpr: 1
    property string paint: "all"
    property color fill: "transparent"
    property bool active: true
    property bool maximized: false
    property bool nativeEdge: look ? look.dwmEdge : true

    Rectangle {
        anchors.fill: parent
        visible: parent.look !== null && parent.paint !== "back" && !parent.maximized && !parent.nativeEdge
        color: "transparent"
        border.width: parent.look ? parent.look.edge(parent.dpr) : 1
        border.color: parent.look ? parent.look.windowEdge : "transparent"
    }
}
