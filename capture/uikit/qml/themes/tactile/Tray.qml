import QtQuick

// The shallow tray under result rows.
Rectangle {
    id: part
    property QtObject look: null
    property real dpr: 1
    readonly property real padding: look ? look.trayPadding : 10
    color: look ? look.trayColor : "transparent"
    Rectangle {
        width: parent.width
        height: part.look ? part.look.hair(part.dpr) : 1
        color: part.look ? part.look.trayShade : "transparent"
    }
    Rectangle {
        y: part.look ? part.look.hair(part.dpr) : 1
        width: parent.width
        height: 3
        gradient: Gradient {
            GradientStop { position: 0; color: part.look ? part.look.fade(part.look.trayShade, part.look.trayShade.a * 0.35) : "transparent" }
            GradientStop { position: 1; color: "transparent" }
        }
    }
}
