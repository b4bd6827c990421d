import QtQuick

// liquid's window body: the tint over the backdrop; the system owns the edge.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property string paint: "all"
    property color fill: "transparent"
    property bool active: true
    property bool maximized: false
    property bool nativeEdge: true

    Rectangle {
        anchors.fill: parent
        visible: part.look !== null && part.paint === "back" && part.look.backdrop
        color: part.look ? part.look.windowTint : "transparent"
    }
}
