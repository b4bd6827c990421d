import QtQuick
import Quillet

// The recording options under the panel's tool bar: quality, frame rate,
// pointer and key display, and the save folder.
Item {
    id: options
    objectName: "recordingOptionsContent"
    required property var recorder
    readonly property bool gif: recorder.format === Recorder.Gif
    readonly property real labelWidth: Math.max(qualityLabel.implicitWidth, fpsLabel.implicitWidth,
        mouseLabel.implicitWidth, keysLabel.implicitWidth, saveLabel.implicitWidth)
    readonly property real qualityWidth: labelWidth + 8 + qualityRow.implicitWidth
    readonly property real fpsWidth: labelWidth + 8 + Math.max(fpsGroup.implicitWidth, gifRate.implicitWidth)
    // The place picker counts while hidden, so that showing it moves nothing.
    readonly property real keysWidth: labelWidth + 8 + keysRow.implicitWidth + 8 + place.width
    readonly property real mouseWidth: labelWidth + 8 + mouseRow.implicitWidth
    property real availableWidth: width
    // Quality and frame rate share a line.
    readonly property bool wide: qualityWidth + 8 + fpsWidth <= availableWidth

    // The width they ask for: quality and frame rate on one line; a window
    // narrower than that gets them in one column.
    readonly property real preferredWidth: Math.max(qualityWidth + 8 + fpsWidth, mouseWidth, keysWidth)
    implicitWidth: Math.max(wide ? qualityWidth + 8 + fpsWidth : Math.max(qualityWidth, fpsWidth), mouseWidth, keysWidth)
    implicitHeight: body.implicitHeight

    function qualityTip(q) {
        if (gif)
            return [qsTr("10 帧/秒，最长边 960 像素，适合简单操作。"), qsTr("15 帧/秒，最长边 1280 像素，兼顾清晰度和体积。"),
                qsTr("20 帧/秒，最长边 1920 像素，文件可能较大。"), qsTr("20 帧/秒，保持原始尺寸，文件最大。")][q]
        return [qsTr("文件最小，细节略有损失，适合简单操作。"), qsTr("兼顾清晰度和文件大小。"), qsTr("细节更锐利，文件更大。"),
            qsTr("最清晰，文件也最大。选区不超过 1920 × 1080 时按 2 倍尺寸保存，彩色小字和屏幕上一样清楚。")][q]
    }
    function toggleTip(name, on) { return qsTr("%1：%2").arg(name).arg(on ? qsTr("开") : qsTr("关")) }

    component OptionLabel: Text {
        textFormat: Text.PlainText
        color: Theme.subtext
        font.pixelSize: Theme.fontCaption
        height: 32
        verticalAlignment: Text.AlignVCenter
    }
    component ChoiceGroup: Rectangle {
        default property alias buttons: row.data
        implicitWidth: row.implicitWidth + 4
        implicitHeight: 36
        radius: Theme.controlRadius
        color: Theme.track
        Row {
            id: row
            x: 2
            y: 2
            spacing: 2
        }
    }
    component Choice: RecordingButton {
        height: 32
        inGroup: true
        checkable: true
        autoExclusive: true
        tipsEnabled: true
        description: tip
    }
    component Toggle: RecordingButton {
        height: 32
        checkable: true
        selectionFill: false
        tipsEnabled: true
        property string name: text
        tip: options.toggleTip(name, checked)
        Glyph {
            visible: parent.checked
            glyph: "\uE73E"
            size: 10
            color: Theme.accent
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 2
        }
    }

    Column {
        id: body
        width: parent.width
        spacing: 8
        // The rows side by side while they fit, the labels all as wide.
        Flow {
            width: parent.width
            spacing: 8
                Row {
                    spacing: 8
                    OptionLabel { id: qualityLabel; text: qsTr("画质"); width: options.labelWidth }
                    ChoiceGroup {
                        id: qualityRow
                        Choice { objectName: "recordingSmallFile"; text: qsTr("小体积"); tip: options.qualityTip(0)
                            checked: options.recorder.quality === Recorder.SmallFile
                            onClicked: options.recorder.quality = Recorder.SmallFile }
                        Choice { objectName: "recordingStandard"; text: qsTr("标准"); tip: options.qualityTip(1)
                            checked: options.recorder.quality === Recorder.Standard
                            onClicked: options.recorder.quality = Recorder.Standard }
                        Choice { objectName: "recordingHighQuality"; text: qsTr("高清"); tip: options.qualityTip(2)
                            checked: options.recorder.quality === Recorder.HighQuality
                            onClicked: options.recorder.quality = Recorder.HighQuality }
                        Choice { objectName: "recordingUltraQuality"; text: qsTr("超清"); tip: options.qualityTip(3)
                            checked: options.recorder.quality === Recorder.UltraQuality
                            onClicked: options.recorder.quality = Recorder.UltraQuality }
                    }
                }
                Row {
                    spacing: 8
                    OptionLabel { id: fpsLabel; text: qsTr("帧率"); width: options.labelWidth }
                    Item {
                        id: fpsRow
                        implicitWidth: options.gif ? gifRate.implicitWidth : fpsGroup.implicitWidth
                        implicitHeight: options.gif ? 32 : fpsGroup.implicitHeight
                        width: implicitWidth
                        height: implicitHeight
                        ChoiceGroup {
                            id: fpsGroup
                            visible: !options.gif
                            Choice { objectName: "recordingFps15"; text: qsTr("15 帧")
                                tip: qsTr("每秒 15 帧，文件最小，适合文字和简单操作。")
                                checked: options.recorder.frameRate === 15; onClicked: options.recorder.frameRate = 15 }
                            Choice { objectName: "recordingFps30"; text: qsTr("30 帧")
                                tip: qsTr("每秒 30 帧，流畅，适合大多数情况。")
                                checked: options.recorder.frameRate === 30; onClicked: options.recorder.frameRate = 30 }
                            Choice { objectName: "recordingFps60"; text: qsTr("60 帧")
                                tip: qsTr("每秒 60 帧，最顺滑，适合游戏、动画和滚动；文件更大，也更吃电脑性能。")
                                checked: options.recorder.frameRate === 60; onClicked: options.recorder.frameRate = 60 }
                        }
                        Text {
                            id: gifRate
                            objectName: "recordingGifRate"
                            visible: options.gif
                            height: 32
                            verticalAlignment: Text.AlignVCenter
                            text: qsTr("%1 帧/秒，随画质").arg(options.recorder.savedFrameRate)
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: Theme.fontCaption
                        }
                    }
                }
                Row {
                    spacing: 8
                    OptionLabel { id: mouseLabel; text: qsTr("鼠标"); width: options.labelWidth }
                    Row {
                        id: mouseRow
                        spacing: 4
                        Toggle { objectName: "recordingCursor"; text: qsTr("鼠标指针"); glyph: "\uE7C9"
                            checked: options.recorder.cursor
                            onClicked: options.recorder.cursor = !options.recorder.cursor }
                        Toggle { objectName: "recordingClicks"; text: qsTr("点击高亮"); glyph: "\uE8B0"
                            checked: options.recorder.clickHighlights
                            onClicked: options.recorder.clickHighlights = !options.recorder.clickHighlights }
                        Toggle { objectName: "recordingTrail"; text: qsTr("鼠标拖尾"); iconName: "path"
                            checked: options.recorder.cursor && options.recorder.cursorTrail
                            onClicked: {
                                const on = !(options.recorder.cursor && options.recorder.cursorTrail)
                                if (on)
                                    options.recorder.cursor = true
                                options.recorder.cursorTrail = on
                            } }
                        Toggle { objectName: "recordingMouseButtons"; text: qsTr("鼠标按键"); glyph: "\uE962"
                            checked: options.recorder.mouseButtons
                            onClicked: options.recorder.mouseButtons = !options.recorder.mouseButtons }
                        Rectangle { width: 1; height: 18; color: Theme.divider; anchors.verticalCenter: parent.verticalCenter }
                        Toggle { objectName: "recordingCountdown"; text: qsTr("3 秒倒计时"); glyph: "\uE916"
                            checked: options.recorder.countdown
                            onClicked: options.recorder.countdown = !options.recorder.countdown }
                    }
                }
                Row {
                    spacing: 8
                    OptionLabel { id: keysLabel; text: qsTr("按键"); width: options.labelWidth
                        Accessible.name: qsTr("显示按键") }
                    ChoiceGroup {
                        id: keysRow
                        Choice { objectName: "recordingKeysOff"; text: qsTr("不显示")
                            checked: options.recorder.keys === Recorder.KeysOff
                            onClicked: options.recorder.keys = Recorder.KeysOff }
                        Choice { objectName: "recordingKeysShortcuts"; tipAbove: true; text: qsTr("仅快捷键")
                            tip: qsTr("“仅快捷键”显示组合键和功能键，不显示输入的文字。")
                            checked: options.recorder.keys === Recorder.KeysShortcuts
                            onClicked: options.recorder.keys = Recorder.KeysShortcuts }
                        Choice { objectName: "recordingKeysAll"; tipAbove: true; text: qsTr("全部按键")
                            tip: qsTr("全部按键会录下输入的文字和密码，输入密码前请暂停。")
                            checked: options.recorder.keys === Recorder.KeysAll
                            onClicked: options.recorder.keys = Recorder.KeysAll }
                    }
                    Rectangle {
                        id: place
                        objectName: "recordingKeysPlace"
                        visible: options.recorder.keys !== Recorder.KeysOff || options.recorder.mouseButtons
                        Accessible.name: qsTr("按键显示位置")
                        width: 3 * 18 + 2 * 2 + 4
                        height: 2 * 14 + 2 * 2 + 4
                        anchors.verticalCenter: parent.verticalCenter
                        radius: Theme.controlRadius
                        color: "transparent"
                        border.color: Theme.controlBorder
                        Grid {
                            x: 2
                            y: 2
                            columns: 3
                            spacing: 2
                            Repeater {
                                model: [
                                    {name: "TopLeft", value: Recorder.KeysTopLeft, label: qsTr("左上角"), h: 0, v: 0},
                                    {name: "TopCenter", value: Recorder.KeysTopCenter, label: qsTr("顶部中间"), h: 1, v: 0},
                                    {name: "TopRight", value: Recorder.KeysTopRight, label: qsTr("右上角"), h: 2, v: 0},
                                    {name: "BottomLeft", value: Recorder.KeysBottomLeft, label: qsTr("左下角"), h: 0, v: 1},
                                    {name: "BottomCenter", value: Recorder.KeysBottomCenter, label: qsTr("底部中间"), h: 1, v: 1},
                                    {name: "BottomRight", value: Recorder.KeysBottomRight, label: qsTr("右下角"), h: 2, v: 1}
                                ]
                                RecordingButton {
                                    id: cell
                                    required property var modelData
                                    objectName: "recordingKeysPlace" + modelData.name
                                    width: 18
                                    height: 14
                                    implicitHeight: 14
                                    checkable: true
                                    autoExclusive: true
                                    selectionFill: false
                                    inGroup: true
                                    tipsEnabled: true
                                    tip: qsTr("按键显示在%1").arg(modelData.label)
                                    checked: options.recorder.keysPlace === modelData.value
                                    onClicked: options.recorder.keysPlace = modelData.value
                                    Rectangle {
                                        width: 10
                                        height: 4
                                        radius: 2
                                        x: cell.modelData.h === 0 ? 3 : cell.modelData.h === 1 ? (cell.width - width) / 2
                                            : cell.width - width - 3
                                        y: cell.modelData.v === 0 ? 3 : cell.height - height - 3
                                        color: cell.checked ? Theme.accentFill : cell.hovered ? Theme.text : Theme.faint
                                    }
                                }
                            }
                        }
                    }
                }
        }
        Text {
            visible: options.recorder.keys === Recorder.KeysAll
            width: parent.width
            text: qsTr("全部按键会录下输入的文字和密码，输入密码前请暂停。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.caution
            font.pixelSize: Theme.fontCaption
        }
        Row {
            spacing: 8
            width: parent.width
            OptionLabel { id: saveLabel; text: qsTr("保存到"); width: options.labelWidth }
            Text {
                width: Math.max(40, parent.width - options.labelWidth - chooseFolder.width - 16)
                height: 32
                verticalAlignment: Text.AlignVCenter
                text: options.recorder.folder
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: Theme.text
                font.pixelSize: Theme.fontCaption
            }
            RecordingButton {
                id: chooseFolder
                objectName: "recordingChooseFolder"
                glyph: "\uE70F"
                height: 32
                tipsEnabled: true
                Accessible.name: qsTr("更改保存文件夹")
                tip: qsTr("更改保存文件夹") + "\n" + options.recorder.folder
                onClicked: options.recorder.chooseFolder()
            }
        }
    }
}
