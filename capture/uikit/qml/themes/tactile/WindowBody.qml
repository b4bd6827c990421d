import QtQuick

// tactile's window: an opaque panel with a slight top light and a fine grain.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property string paint: "all"
    property color fill: "transparent"
    property bool active: true
    property bool maximized: false
    property bool nativeEdge: true
    readonly property bool ownTones: !look || fill.a === 0 || Qt.colorEqual(fill, look.panelBottom)
    readonly property color bottomTone: !look ? "transparent" : ownTones ? look.panelBottom : fill
    readonly property color topTone: !look ? "transparent" : ownTones ? look.panelTop
        : Qt.tint(fill, look.fade("white", look.dark ? 0.033 : 0.55))
    visible: look !== null && paint !== "edge"
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: part.topTone }
            GradientStop { position: Math.min(1, (part.look ? part.look.panelLightHeight : 140) / Math.max(1, part.height)); color: part.bottomTone }
            GradientStop { position: 1; color: part.bottomTone }
        }
    }
    Image {
        anchors.fill: parent
        source: part.look ? part.look.grainSource : ""
        fillMode: Image.Tile
        smooth: false
        opacity: part.look ? part.look.grainOpacity : 0
    }
}
