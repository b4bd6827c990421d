import QtQuick

// The capsule behind a row's buttons.
Rectangle {
    property QtObject look: null
    property real dpr: 1
    property int count: 0
    readonly property real padding: look ? look.capsulePadding : 0
    readonly property real keyRadius: look ? look.capsuleKeyRadius : 0
    radius: look ? look.capsuleRadius : 0
    color: look ? look.capsuleFill : "transparent"
}
