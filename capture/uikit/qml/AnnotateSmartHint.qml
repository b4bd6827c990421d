import QtQuick
import Quillet

// The floating button that offers to hide every sensitive place one-click
// redaction found.
Item {
    id: hint
    required property QtObject annot
    property real dpr: 1
    readonly property int found: annot ? annot.smartFound : -1
    readonly property int fadeMs: 120
    readonly property real padX: 12

    function snap(v) { return Math.round(v * dpr) / dpr }

    visible: found > 0
    width: snap(label.implicitWidth + 2 * padX)
    height: snap(32)
    Accessible.role: Accessible.Button
    Accessible.name: label.text
    Accessible.onPressAction: if (annot) annot.smartRedact()

    NumberAnimation {
        id: fade
        target: hint
        property: "opacity"
        from: 0
        to: 1
        duration: hint.fadeMs
        easing.type: Easing.OutCubic
    }
    onVisibleChanged: {
        if (visible) {
            fade.restart()
        } else {
            fade.stop()
            opacity = 1
        }
    }
    Component.onCompleted: if (visible) fade.restart()

    Hook {
        id: face
        anchors.fill: parent
        part: Theme.keySurface
        role: "toolbar"
        hovered: mouse.containsMouse
        pressed: mouse.pressed
        dpr: hint.dpr
    }
    Text {
        id: label
        objectName: "smartHintLabel"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: face.out("contentOffsetY", 0)
        text: qsTr("发现 %1 处 · 点此打码").arg(hint.found)
        color: face.out("foreground", Theme.text)
        font.pixelSize: Theme.fontCaption
        font.weight: face.out("fontWeight", Font.Normal)
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (hint.annot) hint.annot.smartRedact()
    }
}
