import QtQuick
import QtQuick.Window
import Quillet

// The presenter's toolbar: tools, laser, style panel, undo, boards, through,
// folding and leaving, with a line for tips and hints. Never takes the focus;
// the host makes inputRects the window's mask.
Window {
    id: toolbar

    required property QtObject presenter

    readonly property QtObject annot: presenter.model
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property bool through: presenter.through
    readonly property bool folded: !presenter.toolbarShown
    property bool colorsOpen: false
    property Item tipItem: null
    readonly property string lineText: tipItem ? tipItem.name : presenter.hint
    readonly property var inputRects: {
        const rects = [Qt.rect(0, column.y + bar.y, bar.width, bar.height)]
        if (panelHolder.visible)
            rects.push(Qt.rect(panelHolder.x, column.y + panelHolder.y, panelHolder.width, panelHolder.height))
        if (line.visible)
            rects.push(Qt.rect(line.x, column.y + line.y, line.width, line.height))
        return rects
    }
    readonly property var toolOrder: [4, 5, 2, 3, 0, 1, 6, 7]

    readonly property real padding: snap(4)
    readonly property real spacing: snap(4)
    readonly property real buttonHeight: snap(36)
    readonly property real toolWidth: snap(32)
    readonly property real gripWidth: snap(20)
    readonly property real iconSize: snap(18)
    readonly property real gap: snap(4)
    readonly property real linePadding: snap(10)
    readonly property real lineHeight: snap(28)
    readonly property real edgeGap: snap(8)
    // A long line wraps within the room left to the screen's right edge: as wide
    // as the bar, or a readable width when the bar is narrower, never past the edge.
    readonly property real lineRoom: Math.max(Screen.virtualX + Screen.width - x - edgeGap, snap(160))
    readonly property real lineMax: Math.max(Math.min(bar.width, lineRoom), Math.min(snap(480), lineRoom))
    readonly property int showMs: 150
    readonly property int hintMs: 8000
    readonly property bool panelApplies: annot !== null && annot.panelVisible
    readonly property bool laser: presenter.laser
    // Whether it blends with the desktop (a compositing manager runs); without
    // it the toolbar shows at once, with no fade.
    property bool blends: true

    function snap(v) { return Math.round(v * dpr) / dpr }
    function toolInfo(kind) {
        const tools = annot ? annot.tools : []
        for (let i = 0; i < tools.length; ++i)
            if (tools[i].kind === kind)
                return tools[i]
        return null
    }
    function toolKeys(info) {
        if (!info)
            return ""
        const digit = info.digit !== undefined && info.digit !== "" ? String(info.digit) : ""
        return info.letter !== "" ? (digit !== "" ? info.letter + " / " + digit : info.letter) : digit
    }

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: "transparent"
    title: qsTr("演示工具条")
    width: column.width
    height: column.height

    onFoldedChanged: if (folded) colorsOpen = false
    onVisibleChanged: {
        if (!visible) {
            colorsOpen = false
            tipItem = null
        } else if (blends) {
            appear.restart()
        }
    }
    onLineTextChanged: {
        if (!tipItem && presenter.hint !== "")
            hintTimer.restart()
    }

    Timer {
        id: hintTimer
        interval: toolbar.hintMs
        onTriggered: toolbar.presenter.dismissHint()
    }
    ParallelAnimation {
        id: appear
        NumberAnimation { target: column; property: "opacity"; from: 0; to: 1; duration: toolbar.showMs }
        NumberAnimation { target: column; property: "y"; from: -4; to: 0; duration: toolbar.showMs; easing.type: Easing.OutCubic }
    }

    component BarButton: FlatButton {
        id: barButton
        property string name
        property string keys
        property bool checked: false
        width: toolbar.toolWidth
        height: toolbar.buttonHeight
        flat: !checked
        highlighted: checked
        glyphSize: toolbar.iconSize
        dpr: toolbar.dpr
        onHoveredChanged: {
            if (hovered)
                toolbar.tipItem = barButton
            else if (toolbar.tipItem === barButton)
                toolbar.tipItem = null
        }
    }
    component Separator: Item {
        width: toolbar.snap(8)
        height: toolbar.buttonHeight
        Rectangle {
            anchors.centerIn: parent
            width: Theme.hair(toolbar.dpr)
            height: toolbar.snap(20)
            color: Theme.divider
        }
    }

    Column {
        id: column
        objectName: "presenterColumn"
        spacing: toolbar.gap

        Item {
            id: bar
            objectName: "presenterBar"
            width: row.width + 2 * toolbar.padding
            height: toolbar.buttonHeight + 2 * toolbar.padding

            Hook { anchors.fill: parent; part: Theme.menuFrame; extra: ({"floating": true}); dpr: toolbar.dpr }
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.LeftButton | Qt.RightButton }

            Row {
                id: row
                x: toolbar.padding
                y: toolbar.padding
                spacing: toolbar.spacing

                Item {
                    id: grip
                    objectName: "presenterGrip"
                    readonly property string name: qsTr("按住拖动工具条")
                    readonly property string keys: ""
                    width: toolbar.gripWidth
                    height: toolbar.buttonHeight
                    Glyph { anchors.centerIn: parent; glyph: "ph:dots-six-vertical"; size: toolbar.iconSize; color: Theme.subtext }
                    // The host moves the window while the grip is dragged.
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.SizeAllCursor
                        onContainsMouseChanged: {
                            if (containsMouse)
                                toolbar.tipItem = grip
                            else if (toolbar.tipItem === grip)
                                toolbar.tipItem = null
                        }
                    }
                }

                Repeater {
                    model: toolbar.folded ? [] : toolbar.toolOrder
                    delegate: BarButton {
                        required property int modelData
                        readonly property var info: toolbar.toolInfo(modelData)
                        objectName: "presenterTool" + modelData
                        name: info ? info.name : ""
                        keys: toolbar.toolKeys(info)
                        checked: !toolbar.laser && toolbar.presenter.tool === modelData
                        AnnotateToolIcon {
                            anchors.centerIn: parent
                            kind: parent.modelData
                            size: toolbar.iconSize
                            color: parent.foreground
                        }
                        onClicked: {
                            toolbar.presenter.tool = checked ? -1 : modelData
                            toolbar.presenter.draw()
                        }
                    }
                }

                Separator { visible: !toolbar.folded }
                BarButton {
                    objectName: "presenterLaser"
                    visible: !toolbar.folded
                    name: qsTr("激光笔：按住拖动，留下渐隐的红色轨迹")
                    keys: "X"
                    checked: toolbar.laser
                    onClicked: {
                        toolbar.presenter.laser = !toolbar.presenter.laser
                        toolbar.presenter.draw()
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: toolbar.iconSize
                        height: width
                        radius: width / 2
                        color: "transparent"
                        border.width: toolbar.snap(1.5)
                        border.color: parent.checked ? parent.foreground : toolbar.presenter.laserColor
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: toolbar.snap(8)
                        height: width
                        radius: width / 2
                        color: parent.checked ? parent.foreground : toolbar.presenter.laserColor
                    }
                }
                BarButton {
                    objectName: "presenterColors"
                    visible: !toolbar.folded
                    name: qsTr("颜色和粗细")
                    keys: "[ ]"
                    enabled: !toolbar.laser && toolbar.panelApplies
                    checked: toolbar.colorsOpen
                    onClicked: toolbar.colorsOpen = !toolbar.colorsOpen
                    Rectangle {
                        anchors.centerIn: parent
                        width: toolbar.snap(14)
                        height: width
                        radius: width / 2
                        color: toolbar.annot && toolbar.annot.panel.color ? toolbar.annot.panel.color : Theme.text
                        border.width: Theme.hair(toolbar.dpr)
                        border.color: Theme.controlBorder
                    }
                }

                Separator { visible: !toolbar.folded }
                BarButton {
                    objectName: "presenterUndo"
                    visible: !toolbar.folded
                    name: qsTr("撤销")
                    keys: "Ctrl+Z"
                    glyph: "ph:arrow-counter-clockwise"
                    enabled: toolbar.presenter.canUndo
                    onClicked: toolbar.presenter.undo()
                }
                BarButton {
                    objectName: "presenterRedo"
                    visible: !toolbar.folded
                    name: qsTr("重做")
                    keys: "Ctrl+Y"
                    glyph: "ph:arrow-clockwise"
                    enabled: toolbar.presenter.canRedo
                    onClicked: toolbar.presenter.redo()
                }
                BarButton {
                    objectName: "presenterClear"
                    visible: !toolbar.folded
                    name: qsTr("清屏（可撤销）")
                    keys: "Delete"
                    glyph: "ph:trash"
                    enabled: toolbar.presenter.canClear
                    onClicked: toolbar.presenter.clear()
                }

                Separator { visible: !toolbar.folded }
                Repeater {
                    model: toolbar.folded ? [] : [
                        {"board": PresenterState.White, "name": qsTr("白板"), "keys": "W"},
                        {"board": PresenterState.Black, "name": qsTr("黑板"), "keys": "K"}]
                    delegate: BarButton {
                        required property var modelData
                        objectName: modelData.board === PresenterState.White ? "presenterWhiteBoard" : "presenterBlackBoard"
                        name: modelData.name
                        keys: modelData.keys
                        checked: toolbar.presenter.board === modelData.board
                        onClicked: toolbar.presenter.toggleBoard(modelData.board)
                        Rectangle {
                            anchors.centerIn: parent
                            width: toolbar.snap(14)
                            height: width
                            radius: toolbar.snap(2)
                            color: parent.modelData.board === PresenterState.White ? toolbar.presenter.whiteBoardColor
                                                                                   : toolbar.presenter.blackBoardColor
                            border.width: Theme.hair(toolbar.dpr)
                            border.color: Theme.controlBorder
                        }
                    }
                }

                Separator { visible: !toolbar.folded }
                BarButton {
                    objectName: "presenterThrough"
                    visible: !toolbar.folded
                    name: toolbar.through ? qsTr("回到画笔") : qsTr("穿透：操作下面的程序，笔迹留着")
                    keys: toolbar.through ? "" : "Esc"
                    glyph: toolbar.through ? "ph:pen" : "ph:cursor-click"
                    enabled: toolbar.through || toolbar.presenter.canThrough
                    checked: toolbar.through
                    onClicked: toolbar.presenter.toggleThrough()
                }

                Separator { visible: !toolbar.folded }
                BarButton {
                    objectName: "presenterFold"
                    name: toolbar.folded ? qsTr("展开工具条") : qsTr("收起工具条")
                    keys: "H"
                    glyph: toolbar.folded ? "ph:caret-right" : "ph:caret-left"
                    onClicked: toolbar.presenter.toggleToolbar()
                }
                BarButton {
                    objectName: "presenterEnd"
                    name: qsTr("结束演示（笔迹不保留）")
                    glyph: "ph:x"
                    onClicked: toolbar.presenter.close()
                }
            }
        }

        Item {
            id: panelHolder
            width: panel.width
            height: panel.height
            // The holder decides: a child's visibility is false while its parent is hidden.
            visible: toolbar.colorsOpen && !toolbar.folded && !toolbar.laser && toolbar.panelApplies
            AnnotateStylePanel {
                id: panel
                annot: toolbar.annot
                dpr: toolbar.dpr
                picker: false
            }
        }

        Item {
            id: line
            objectName: "presenterLine"
            visible: toolbar.lineText !== ""
            width: lineRow.width + 2 * toolbar.linePadding
            height: Math.max(toolbar.lineHeight, lineRow.height + 2 * toolbar.snap(5))
            Hook { anchors.fill: parent; part: Theme.menuFrame; extra: ({"floating": true}); dpr: toolbar.dpr }
            Row {
                id: lineRow
                x: toolbar.linePadding
                anchors.verticalCenter: parent.verticalCenter
                spacing: toolbar.spacing * 2
                Text {
                    width: Math.min(implicitWidth, toolbar.lineMax - 2 * toolbar.linePadding
                                    - (lineKeys.visible ? lineKeys.implicitWidth + lineRow.spacing : 0))
                    anchors.verticalCenter: parent.verticalCenter
                    text: toolbar.lineText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.pixelSize: Theme.fontCaption
                }
                Text {
                    id: lineKeys
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    text: toolbar.tipItem ? toolbar.tipItem.keys : ""
                    textFormat: Text.PlainText
                    color: Theme.subtext
                    font.pixelSize: Theme.fontCaption
                }
            }
            MouseArea { anchors.fill: parent; onClicked: toolbar.presenter.dismissHint() }
        }
    }
}
