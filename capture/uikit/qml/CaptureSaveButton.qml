import QtQuick
import QtQuick.Controls.Basic as Basic
import Quillet

// The capture's save button with its menu of other ways to save.
Row {
    id: saveRow
    property bool tipsEnabled: true
    property string keyText: "Ctrl+S"
    property bool direct: false
    property string sourceFileName: ""
    property real dpr: 0
    readonly property bool hasSource: sourceFileName !== ""
    signal saveRequested()
    signal savePreviousRequested()
    signal saveAsRequested()
    signal savePdfRequested()
    signal keyForwarded(var event)
    signal keyReleased(var event)

    spacing: 0
    onVisibleChanged: if (!visible) menu.close()

    function forward(event) {
        if (event.key === Qt.Key_Space)
            return
        keyForwarded(event)
    }

    FlatButton {
        id: saveButton
        objectName: "captureSaveButton"
        width: 32
        flat: true
        dpr: saveRow.dpr
        glyph: "\uE74E"
        readonly property string tip: saveRow.hasSource
            ? (saveRow.keyText !== "" ? qsTr("保存到原文件 %1（%2）").arg(saveRow.sourceFileName).arg(saveRow.keyText) : qsTr("保存到原文件 %1").arg(saveRow.sourceFileName))
            : saveRow.direct
                ? (saveRow.keyText !== "" ? qsTr("保存（%1）").arg(saveRow.keyText) : qsTr("保存"))
                : (saveRow.keyText !== "" ? qsTr("另存为…（%1）").arg(saveRow.keyText) : qsTr("另存为…"))
        Accessible.name: tip
        onClicked: saveRow.saveRequested()
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true
                saveRow.saveRequested()
            } else {
                saveRow.forward(event)
            }
        }
        Keys.onReleased: event => saveRow.keyReleased(event)
    }
    FlatButton {
        id: menuButton
        objectName: "captureSaveMenuButton"
        width: 24
        flat: true
        dpr: saveRow.dpr
        glyph: "\uE70D"
        Accessible.name: qsTr("更多保存选项")
        Accessible.role: Accessible.ButtonMenu
        onClicked: menu.opened ? menu.close() : menu.open()
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Down) {
                event.accepted = true
                menu.opened ? menu.close() : menu.open()
            } else {
                saveRow.forward(event)
            }
        }
        Keys.onReleased: event => saveRow.keyReleased(event)

        Basic.Popup {
            id: menu
            objectName: "captureSaveMenu"
            y: menuButton.height + 4
            margins: 8
            padding: 4
            modal: true
            dim: false
            // The open menu takes the keys, so Escape closes it and not the
            // capture; once it closes they go back where they were.
            focus: true
            property Item keysBefore: null
            onAboutToShow: keysBefore = menuButton.Window.activeFocusItem
            onClosed: {
                if (keysBefore)
                    keysBefore.forceActiveFocus()
                keysBefore = null
            }
            closePolicy: Basic.Popup.CloseOnEscape | Basic.Popup.CloseOnPressOutside
            enter: null
            exit: null
            width: Math.max(160, items.implicitWidth + 2 * padding)
            background: Rectangle {
                radius: 6
                color: Theme.background
                border.width: 1
                border.color: Theme.windowEdge
            }
            contentItem: Column {
                id: items
                Repeater {
                    model: [
                        { name: "captureSavePreviousItem", shown: true,
                          text: saveRow.hasSource || saveRow.direct ? qsTr("另存为…") : qsTr("保存到旧路径"),
                          run: function () { saveRow.hasSource || saveRow.direct ? saveRow.saveAsRequested() : saveRow.savePreviousRequested() } },
                        { name: "captureSaveFolderItem", shown: saveRow.hasSource, text: qsTr("保存到截图文件夹"),
                          run: function () { saveRow.savePreviousRequested() } },
                        { name: "captureSavePdfItem", shown: true, text: qsTr("保存为 PDF…"),
                          run: function () { saveRow.savePdfRequested() } }
                    ]
                    Rectangle {
                        objectName: modelData.name
                        visible: modelData.shown
                        width: Math.max(items.width, label.implicitWidth + 32)
                        height: 34
                        color: area.containsMouse ? Theme.accentTint : "transparent"
                        radius: 4
                        Text {
                            id: label
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            color: Theme.text
                            font.pixelSize: Theme.fontCaption
                            text: modelData.text
                            textFormat: Text.PlainText
                        }
                        MouseArea {
                            id: area
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: {
                                menu.close()
                                modelData.run()
                            }
                        }
                    }
                }
            }
        }
    }
}
