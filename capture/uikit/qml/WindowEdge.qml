import QtQuick
import Quillet

// A window's edge and, where the style has one, its body under everything.
Item {
    id: edge
    anchors.fill: parent
    z: 1000
    property color fill: "transparent"
    property bool body: true
    property bool nativeEdge: SystemTheme.nativeWindowBorder
    readonly property bool maximized: Window.window
        ? (Window.window.visibility === Window.Maximized || Window.window.visibility === Window.FullScreen) : false
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property bool windowActive: Window.active
    visible: !nativeEdge && !maximized

    Hook {
        parent: edge.parent
        anchors.fill: parent
        z: -1000
        visible: part !== null
        part: edge.body && Theme.look && Theme.base && Theme.look.windowFrame !== Theme.base.windowFrame
            ? Theme.windowFrame : null
        paint: "back"
        fill: edge.fill
        maximized: edge.maximized
        active: edge.windowActive
        dpr: edge.dpr
    }
    Hook {
        anchors.fill: parent
        part: Theme.base ? Theme.base.windowFrame : null
        paint: "edge"
        extra: ({"nativeEdge": edge.nativeEdge})
        fill: edge.fill
        maximized: edge.maximized
        active: edge.windowActive
        dpr: edge.dpr
    }
}
