import QtQuick
import QtQuick.Window
import Quillet

// The long-capture panel beside the region: status, direction, automatic
// scrolling and its speed, the hint and the actions; its child window shows
// the growing picture. Neither window takes the focus from the scrolled one.
Window {
    id: panel
    required property var capture
    property color edgeColor: Theme.accent
    property bool previewVisible: true
    readonly property int padding: 12
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property bool lost: capture.status === LongCapture.Lost
    readonly property bool atLimit: capture.status === LongCapture.Full
    readonly property bool liveAuto: capture.autoScroll && capture.canAutoScroll && !lost && !atLimit
    readonly property var statusWords: [qsTr("等待滚动"), qsTr("拼接中"), qsTr("已截取的内容"), qsTr("需要接回"), qsTr("到上限")]
    readonly property var speedWords: [qsTr("慢速"), qsTr("标准"), qsTr("快速")]
    readonly property string sizeText: capture.horizontal ? qsTr("宽 %1 像素").arg(capture.pictureHeight)
                                                          : qsTr("高 %1 像素").arg(capture.pictureHeight)

    function speedWord(speed) {
        return speed >= 0 && speed < speedWords.length ? speedWords[speed] : qsTr("标准")
    }

    objectName: "LongCapturePanel"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: Theme.background
    title: qsTr("长截图")
    width: Math.max(actions.implicitWidth + 2 * padding, heading.implicitWidth + switches.implicitWidth + 3 * padding)
    height: content.implicitHeight + 2 * padding

    onClosing: close => {
        close.accepted = false
        panel.capture.cancel()
    }

    WindowEdge {
        anchors.fill: parent
        fill: Theme.background
        nativeEdge: SystemTheme.nativeWindowBorder && SystemTheme.roundedCorners
    }

    // Widths are kept for the widest word of a list, so the heading does not jump.
    FontMetrics { id: captionMetrics; font.pixelSize: Theme.fontCaption }
    FontMetrics { id: bodyMetrics; font.pixelSize: Theme.fontBody }
    function widest(words, metrics) {
        let most = 0
        for (let i = 0; i < words.length; ++i)
            most = Math.max(most, (metrics || captionMetrics).advanceWidth(words[i]))
        return Math.ceil(most)
    }
    readonly property real statusWidth: widest(statusWords)
    readonly property real sizeWidth: widest([qsTr("高 %1 像素").arg(1048576), qsTr("宽 %1 像素").arg(1048576)])
    // The direction and speed buttons keep the width of their widest word, so
    // neither a turn nor a new speed moves the strip.
    function buttonWidth(words) {
        return Math.max(32, 16 + 6 + widest(words, bodyMetrics) + 24)
    }

    Column {
        id: content
        x: panel.padding
        y: panel.padding
        width: panel.width - 2 * panel.padding
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(heading.implicitHeight, switches.implicitHeight)
            Row {
                id: heading
                objectName: "longCaptureHeading"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                // Dragging the heading moves the window (LongCapture does it).
                Rectangle {
                    id: dot
                    width: 8
                    height: 8
                    radius: 4
                    anchors.verticalCenter: parent.verticalCenter
                    color: panel.lost ? Theme.danger
                        : (panel.liveAuto || panel.capture.status === LongCapture.Stitching || panel.atLimit) ? Theme.accent
                        : Theme.subtext
                    readonly property real restOpacity: panel.liveAuto ? 1
                        : (panel.capture.status === LongCapture.Waiting || panel.capture.status === LongCapture.Behind) ? 0.55 : 1
                    opacity: restOpacity
                    SequentialAnimation on opacity {
                        running: panel.visible && panel.liveAuto
                        loops: Animation.Infinite
                        onRunningChanged: if (!running) dot.opacity = Qt.binding(() => dot.restOpacity)
                        NumberAnimation { from: 1.0; to: 0.35; duration: 650; easing.type: Easing.InOutSine }
                        NumberAnimation { from: 0.35; to: 1.0; duration: 650; easing.type: Easing.InOutSine }
                    }
                }
                Text {
                    text: qsTr("长截图")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.uiTitle
                    font.weight: Theme.fontStrong
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "longCaptureStatus"
                    width: panel.statusWidth
                    text: panel.statusWords[panel.capture.status] || ""
                    textFormat: Text.PlainText
                    color: panel.lost ? Theme.danger : Theme.subtext
                    font.pixelSize: Theme.fontCaption
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "longCaptureSize"
                    width: panel.sizeWidth
                    text: panel.sizeText
                    textFormat: Text.PlainText
                    color: Theme.subtext
                    font.pixelSize: Theme.fontCaption
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                id: switches
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                FlatButton {
                    objectName: "longCaptureDirection"
                    dpr: panel.dpr
                    implicitWidth: panel.buttonWidth([qsTr("横向"), qsTr("竖向")])
                    implicitHeight: 28
                    keyboardActivation: false
                    text: panel.capture.horizontal ? qsTr("横向") : qsTr("竖向")
                    glyph: panel.capture.horizontal ? "ph:arrows-left-right" : "ph:arrows-down-up"
                    Accessible.name: panel.capture.horizontal ? qsTr("横向长截图，点一下改成竖向")
                                                              : qsTr("竖向长截图，点一下改成横向")
                    onClicked: panel.capture.horizontal = !panel.capture.horizontal
                }
                FlatButton {
                    objectName: "longCaptureSpeed"
                    dpr: panel.dpr
                    implicitWidth: panel.buttonWidth(panel.speedWords)
                    implicitHeight: 28
                    keyboardActivation: false
                    enabled: panel.capture.canAutoScroll
                    opacity: !enabled ? 0.4 : panel.capture.autoScroll ? 1 : 0.72
                    text: panel.speedWord(panel.capture.autoScrollSpeed)
                    glyph: "ph:gauge"
                    Accessible.name: qsTr("自动滚动速度：%1，点一下切换").arg(text)
                    onClicked: panel.capture.cycleAutoScrollSpeed()
                }
                Text {
                    text: qsTr("自动滚动")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.fontBody
                    anchors.verticalCenter: parent.verticalCenter
                }
                ToggleSwitch {
                    objectName: "longCaptureAutoScroll"
                    dpr: panel.dpr
                    word: false
                    enabled: panel.capture.canAutoScroll
                    checked: panel.capture.autoScroll && panel.capture.canAutoScroll
                    anchors.verticalCenter: parent.verticalCenter
                    onToggled: on => panel.capture.autoScroll = on
                }
            }
        }

        Text {
            id: hintLine
            objectName: "longCaptureHint"
            width: parent.width
            height: 2 * fontMetrics.height
            text: panel.capture.partial && !panel.lost && !panel.atLimit ? qsTr("有一段是推测着接上的，请检查预览")
                                                                        : panel.capture.hint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: panel.lost ? Theme.danger : Theme.subtext
            font.pixelSize: Theme.fontCaption
            FontMetrics { id: fontMetrics; font.pixelSize: Theme.fontCaption }
        }

        Row {
            id: actions
            spacing: 6
            FlatButton {
                objectName: "longCapturePreviewToggle"
                dpr: panel.dpr
                keyboardActivation: false
                text: qsTr("预览")
                glyph: panel.previewVisible ? "ph:eye" : "ph:eye-slash"
                flat: !panel.previewVisible
                onClicked: panel.previewVisible = !panel.previewVisible
            }
            FlatButton {
                objectName: "longCaptureDiagnostics"
                dpr: panel.dpr
                keyboardActivation: false
                text: qsTr("诊断")
                Accessible.name: qsTr("复制诊断信息")
                onClicked: panel.capture.copyDiagnostics()
            }
            FlatButton {
                objectName: "longCapturePin"
                dpr: panel.dpr
                keyboardActivation: false
                text: qsTr("贴图")
                glyph: "ph:push-pin"
                onClicked: panel.capture.exportTo(LongCapture.Pin)
            }
            FlatButton {
                objectName: "longCaptureSave"
                dpr: panel.dpr
                keyboardActivation: false
                text: qsTr("保存")
                glyph: "ph:floppy-disk"
                onClicked: panel.capture.exportTo(LongCapture.Save)
            }
            FlatButton {
                objectName: "longCaptureDone"
                dpr: panel.dpr
                keyboardActivation: false
                text: qsTr("完成")
                Accessible.name: qsTr("完成并编辑")
                onClicked: panel.capture.finish()
            }
            FlatButton {
                objectName: "longCaptureCancel"
                dpr: panel.dpr
                keyboardActivation: false
                text: qsTr("取消")
                onClicked: panel.capture.cancel()
            }
            FlatButton {
                objectName: "longCaptureCopy"
                dpr: panel.dpr
                keyboardActivation: false
                text: qsTr("复制")
                glyph: "ph:check"
                highlighted: true
                onClicked: panel.capture.exportTo(LongCapture.Copy)
            }
        }
    }

    Window {
        id: previewWindow
        objectName: "longCapturePreview"
        transientParent: null
        flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
        color: Theme.background
        title: qsTr("长图预览")
        visible: panel.visible && panel.previewVisible
        width: panel.capture.previewBox.width + 2 * panel.padding
        height: previewHeader.implicitHeight + panel.capture.previewBox.height + 3 * panel.padding
        readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1

        onClosing: close => {
            close.accepted = false
            panel.previewVisible = false
        }

        WindowEdge {
            anchors.fill: parent
            fill: Theme.background
            nativeEdge: SystemTheme.nativeWindowBorder && SystemTheme.roundedCorners
        }
        // Dragging anywhere moves it (LongCapture does it). The size text stands
        // beside the title where both fit, with room for the widest size, else
        // under it, so the header never changes its lines while the picture grows.
        Item {
            id: previewHeader
            objectName: "longCapturePreviewHeader"
            x: panel.padding
            y: panel.padding
            width: panel.capture.previewBox.width
            readonly property bool stacked: previewTitle.implicitWidth + 8 + panel.sizeWidth > width
            implicitHeight: stacked ? previewTitle.height + 2 + previewSize.height
                                    : Math.max(previewTitle.height, previewSize.y + previewSize.height)
            Text {
                id: previewTitle
                width: Math.min(implicitWidth, parent.width)
                text: qsTr("长图预览")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Theme.fontStrong
            }
            Text {
                id: previewSize
                objectName: "longCapturePreviewSize"
                x: previewHeader.stacked ? 0 : previewTitle.width + 8
                y: previewHeader.stacked ? previewTitle.height + 2
                                         : previewTitle.baselineOffset - baselineOffset
                width: Math.min(implicitWidth, parent.width - x)
                text: panel.sizeText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.subtext
                font.pixelSize: Theme.fontCaption
            }
        }
        Item {
            id: previewBox
            x: panel.padding
            y: previewHeader.y + previewHeader.implicitHeight + panel.padding
            width: panel.capture.previewBox.width
            height: panel.capture.previewBox.height
            readonly property real pictureWidth: panel.capture.previewSize.width / previewWindow.dpr
            readonly property real pictureHeight: panel.capture.previewSize.height / previewWindow.dpr
            Rectangle {
                visible: panel.capture.hasPreview
                x: Math.round((parent.width - previewBox.pictureWidth) / 2 * previewWindow.dpr) / previewWindow.dpr - border.width
                y: -border.width
                width: previewBox.pictureWidth + 2 * border.width
                height: previewBox.pictureHeight + 2 * border.width
                color: "transparent"
                border.color: Theme.windowEdge
                border.width: Theme.edge(previewWindow.dpr)
                CaptureImage {
                    x: parent.border.width
                    y: parent.border.width
                    width: previewBox.pictureWidth
                    height: previewBox.pictureHeight
                    image: panel.capture.preview
                }
            }
            Text {
                visible: !panel.capture.hasPreview
                anchors.centerIn: parent
                text: qsTr("等第一帧…")
                textFormat: Text.PlainText
                color: Theme.subtext
                font.pixelSize: Theme.fontCaption
            }
        }
    }
}
