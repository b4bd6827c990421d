import QtQuick
import QtQuick.Window
import Quillet

// Asks for the name of a pin group. Submitting leaves the window open: the
// receiver hides it, or sets errorText, shown until the name is edited.
Window {
    id: prompt
    required property WindowFrame frame
    property string heading: qsTr("新建贴图分组")
    property string hint: qsTr("输入分组名称，用于按工作场景分组显示贴图")
    property string confirmLabel: qsTr("确定")
    property string errorText: ""
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    signal submitted(string name)
    signal cancelled()

    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    title: heading
    width: 360
    minimumWidth: 320
    maximumWidth: 420
    // The window keeps the height of its content. The size limits open before
    // it grows and close after it shrank: the window manager holds a window to
    // the limits it last saw.
    readonly property real wantedHeight: Theme.snap(body.implicitHeight + titleBar.height + 24, dpr)
    function fitHeight() {
        if (wantedHeight > maximumHeight) {
            maximumHeight = wantedHeight
            minimumHeight = wantedHeight
        } else {
            minimumHeight = wantedHeight
            maximumHeight = wantedHeight
        }
        height = wantedHeight
    }
    onWantedHeightChanged: fitHeight()
    Component.onCompleted: fitHeight()
    color: Theme.backdrop && SystemTheme.materials && active ? "transparent" : Theme.page

    function openWith(titleText, descriptionText, initialText, buttonText) {
        heading = titleText
        hint = descriptionText
        confirmLabel = buttonText
        errorText = ""
        nameInput.text = initialText
        show()
        raise()
        requestActivate()
        Qt.callLater(function () {
            nameInput.takeFocus()
            nameInput.select(0, nameInput.text.length)
        })
    }

    function submit() {
        if (nameInput.text.trim() !== "")
            submitted(nameInput.text)
    }

    function cancel() {
        errorText = ""
        cancelled()
        hide()
    }

    WindowEdge {
        fill: prompt.color
    }

    TitleBar {
        id: titleBar
        frame: prompt.frame
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: prompt.heading
        maximizable: false
        closeIntercepted: true
        onCloseRequested: prompt.cancel()
    }

    Column {
        id: body
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 8
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        Text {
            width: parent.width
            visible: prompt.hint !== ""
            text: prompt.hint
            textFormat: Text.PlainText
            color: Theme.subtext
            font.pixelSize: Theme.fontCaption
            wrapMode: Text.Wrap
        }

        InputBox {
            id: nameInput
            objectName: "pinGroupNameInput"
            width: parent.width
            maximumLength: 32
            placeholder: qsTr("例如：工作、参考、设计")
            error: prompt.errorText !== ""
            onTextChanged: prompt.errorText = ""
            onAccepted: prompt.submit()
        }

        Text {
            objectName: "pinGroupErrorText"
            width: parent.width
            visible: prompt.errorText !== ""
            text: prompt.errorText
            textFormat: Text.PlainText
            color: Theme.danger
            font.pixelSize: Theme.fontCaption
            wrapMode: Text.Wrap
        }

        Row {
            anchors.right: parent.right
            spacing: 8

            FlatButton {
                text: qsTr("取消")
                onClicked: prompt.cancel()
            }

            FlatButton {
                objectName: "pinGroupConfirmButton"
                highlighted: true
                text: prompt.confirmLabel
                enabled: nameInput.text.trim() !== ""
                onClicked: prompt.submit()
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: prompt.cancel()
    }
}
