import QtQuick

// Anything cut into the panel: a tone with one shaded pixel along the top and a short fade under it.
Item {
    id: groove
    property QtObject look: null
    property real dpr: 1
    property real radius: look ? look.searchRadius : 4
    property color tone: look ? look.slot : "transparent"
    property color shade: look ? look.slotShade : "transparent"
    property color fadeColor: look ? look.slotFade : "transparent"
    readonly property real h: look ? look.hair(dpr) : 1
    Rectangle {
        anchors.fill: parent
        radius: groove.radius
        color: Qt.tint(groove.tone, groove.shade)
    }
    Rectangle {
        y: groove.h
        width: parent.width
        height: parent.height - groove.h
        radius: Math.max(0, groove.radius - groove.h)
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.tint(groove.tone, groove.fadeColor) }
            GradientStop { position: groove.height <= 8 ? 0.5 : Math.min(1, 4 / Math.max(1, groove.height - groove.h)); color: groove.tone }
            GradientStop { position: 1; color: groove.tone }
        }
    }
}
