import QtQuick

// liquid's menu box: a glass surface, no shadow.
GlassSurface {
    property bool floating: false
    readonly property real padding: look ? look.menuPadding !== undefined ? look.menuPadding : 4 : 4
    readonly property real itemRadius: look ? look.menuItemRadius : 4
    readonly property real itemHeight: 36
    readonly property var foreground: undefined
    readonly property var iconColor: undefined
    readonly property color textColor: look ? look.text : "black"
    radius: look ? look.menuRadius : 0
    baseColor: look ? look.menuBackground : "transparent"
    edgeColor: look ? look.menuEdge : "transparent"
}
