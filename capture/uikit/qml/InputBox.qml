import QtQuick
import Quillet

// A one-line text field on the style's field part, with an optional clear button.
Item {
    id: box
    property alias text: field.text
    property alias validator: field.validator
    property alias horizontalAlignment: field.horizontalAlignment
    property alias echoMode: field.echoMode
    property alias readOnly: field.readOnly
    property alias maximumLength: field.maximumLength
    property alias tabFocus: field.activeFocusOnTab
    property string placeholder
    property bool clearable: false
    property bool error: false
    property real dpr: 0
    readonly property bool inputFocused: field.activeFocus
    readonly property real textInset: 10
    readonly property real pixelRatio: dpr > 0 ? dpr : (Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    readonly property bool clearShown: clearable && !readOnly && text !== ""
    signal accepted()
    signal editingFinished()
    signal cleared()

    function clear() { field.clear() }
    function takeFocus() { field.forceActiveFocus() }
    function select(from, to) { field.select(from, to) }
    function showStart() { field.cursorPosition = 0 }

    implicitWidth: 220
    implicitHeight: [32, 36, 40][Theme.step]
    opacity: enabled ? 1 : face.out("disabledOpacity", 0.4)

    Hook {
        id: face
        anchors.fill: parent
        part: Theme.inputField
        focused: field.activeFocus
        hovered: hover.containsMouse
        error: box.error
        dpr: box.pixelRatio
    }
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.IBeamCursor
        onPressed: mouse => {
            field.forceActiveFocus()
            field.cursorPosition = mouse.x < width / 2 ? 0 : field.length
        }
    }
    TextInput {
        id: field
        x: box.textInset
        width: box.width - x - (box.clearShown ? 28 : 10)
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        color: face.out("textColor", Theme.text)
        font.pixelSize: Theme.fontBody
        selectByMouse: true
        selectionColor: Theme.textSelection
        selectedTextColor: Theme.text
        autoScroll: activeFocus
        readonly property color caretColor: face.out("caretColor", "transparent")
        cursorDelegate: caretColor.a > 0 ? caretComponent : null
        onAccepted: box.accepted()
        onEditingFinished: box.editingFinished()
        Component {
            id: caretComponent
            Caret { dpr: box.pixelRatio; color: field.caretColor }
        }
    }
    Text {
        x: field.x
        width: field.width
        anchors.verticalCenter: parent.verticalCenter
        text: box.placeholder
        textFormat: Text.PlainText
        color: face.out("placeholderColor", Theme.faint)
        font.pixelSize: Theme.fontBody
        elide: Text.ElideRight
        horizontalAlignment: field.horizontalAlignment
        visible: field.text === "" && field.preeditText === ""
            && !(field.activeFocus && field.horizontalAlignment !== TextInput.AlignLeft)
    }
    Loader {
        active: box.clearable
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Rectangle {
            objectName: "inputClear"
            width: 24
            height: 24
            visible: box.clearShown
            radius: Theme.controlRadius
            color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, clearMouse.pressed ? 0.12 : clearMouse.containsMouse ? 0.07 : 0)
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("清空")
            Glyph { anchors.centerIn: parent; iconName: "x"; size: 14; color: clearMouse.containsMouse ? Theme.text : Theme.subtext }
            MouseArea {
                id: clearMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: {
                    field.clear()
                    field.forceActiveFocus()
                    box.cleared()
                }
            }
        }
    }
}
