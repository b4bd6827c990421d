import QtQuick
import Quillet

// A push button whose face is the style's key part.
Item {
    id: button
    property string text
    property string glyph
    property string trailingGlyph
    property int fontSize: Theme.fontBody
    property real glyphSize: 16
    property real contentSpacing: 6
    property bool highlighted: false
    property bool danger: false
    property bool flat: false
    property bool keyboardActivation: true
    property real corner: -1
    property string role
    property real dpr: 0
    property bool insetFocusRing: false
    readonly property real pixelRatio: dpr > 0 ? dpr : (Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    readonly property bool hovered: mouse.containsMouse
    readonly property color foreground: face.out("foreground", highlighted || danger ? Theme.accentText : Theme.text)
    property Item focusRing: null
    signal clicked()

    implicitWidth: Math.max(32, content.implicitWidth + (text !== "" ? 24 : 16))
    implicitHeight: [32, 36, 40][Theme.step]
    activeFocusOnTab: keyboardActivation
    opacity: enabled ? 1 : face.out("disabledOpacity", 0.45)
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()

    Keys.onPressed: event => {
        if (keyboardActivation && (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
            event.accepted = true
            button.clicked()
        }
    }
    onActiveFocusChanged: {
        if (activeFocus && !focusRing)
            focusRing = ringComponent.createObject(button)
    }
    Component {
        id: ringComponent
        FocusRing {
            host: button
            corner: (button.corner >= 0 ? button.corner : Theme.controlRadius) + (button.insetFocusRing ? 0 : 3)
            margin: button.insetFocusRing ? 1 : -3
        }
    }

    Hook {
        id: face
        anchors.fill: parent
        part: Theme.keySurface
        hovered: button.hovered
        pressed: mouse.pressed
        highlighted: button.highlighted
        danger: button.danger
        flat: button.flat
        corner: button.corner
        role: button.role
        dpr: button.pixelRatio
    }
    Row {
        id: content
        anchors.centerIn: parent
        anchors.verticalCenterOffset: face.out("contentOffsetY", 0)
        spacing: button.contentSpacing
        Glyph {
            visible: button.glyph !== ""
            glyph: button.glyph
            size: button.glyphSize
            color: button.foreground
            inkScale: face.out("contentScale", 1)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: button.text !== ""
            text: button.text
            textFormat: Text.PlainText
            color: button.foreground
            font.pixelSize: button.fontSize
            font.weight: face.out("fontWeight", Font.Normal)
            anchors.verticalCenter: parent.verticalCenter
        }
        Loader {
            active: button.trailingGlyph !== ""
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Glyph { glyph: button.trailingGlyph; size: 12; color: button.foreground }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
