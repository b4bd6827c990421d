import QtQuick
import QtQuick.Window
import Quillet

// The recording panel beside the recorded region: a tool bar whose controls
// follow the recorder's stage, the options, the saved file, advice and errors.
Window {
    id: panel
    required property var recorder
    readonly property bool ready: recorder.stage === Recorder.Ready
    readonly property bool completed: recorder.stage === Recorder.Done || recorder.stage === Recorder.Failed
    readonly property bool recording: recorder.stage === Recorder.Recording || recorder.stage === Recorder.Paused
    readonly property bool gif: recorder.format === Recorder.Gif
    // While it records where no screen has room for the whole panel: a small
    // pill with the time and the buttons' icons.
    readonly property bool pill: recorder.pill
    property bool optionsShown: false
    readonly property int padding: pill ? 4 : 10
    property real maximumOptionsHeight: Math.max(80, Screen.desktopAvailableHeight - 100
        - (errorView.visible ? errorView.height : 0))

    objectName: "RecordingPanel"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Theme.background
    title: qsTr("录屏")
    // The tool bar's natural width counts the status area at its preferred width,
    // or at the width of its words when they are wider; a narrower window takes
    // the difference from the status area. Narrower still, the tool bar is
    // compact: closer and narrower buttons, the area choices and the start
    // button without their words, and before the start no status area.
    readonly property real statusPreferred: pill ? statusWords.implicitWidth + 12
        : Math.max(ready ? 168 : (recording || completed) ? 152 : 250,
            recording ? 0 : statusWords.implicitWidth + (dot.visible ? 12 : 0))
    readonly property real statusMinimum: ready ? 24 : 60
    readonly property real toolBarOthers: othersWidth(false)
    readonly property real naturalOthers: othersWidth(true)
    readonly property bool compact: pill || width < naturalOthers + statusMinimum + 2 * padding
    function othersWidth(natural) {
        let sum = 0
        let count = 0
        for (let i = 0; i < toolBar.children.length; ++i) {
            const child = toolBar.children[i]
            if (child === statusArea || !child.visible)
                continue
            sum += natural && child.fullWidth !== undefined ? child.fullWidth : child.width
            ++count
        }
        return sum + count * (natural ? 6 : toolBar.spacing)
    }

    // Compact, the buttons that show only their icon are narrower.
    readonly property real iconWidth: compact ? 28 : 32
    // The options, when shown, widen the window up to the width they ask for.
    readonly property real optionsPreferred: optionsLoader.active && optionsLoader.item
        ? optionsLoader.item.optionsPreferred : 0
    // Whole pixels, rounded up, so that a window size never cuts the content.
    // The pill is always compact: its buttons take their compact widths.
    readonly property real wantedWidth: Math.min(Math.ceil(Math.max((pill ? toolBarOthers : naturalOthers)
        + statusPreferred, optionsPreferred) + 2 * padding), Screen.desktopAvailableWidth - 16)
    readonly property real wantedHeight: Math.ceil(body.implicitHeight + 2 * padding)
    // The recorder gives the panel this size, together with its place beside the region.
    Component.onCompleted: {
        width = wantedWidth
        height = wantedHeight
    }

    // Set once the user drags the panel: the recorder then leaves it where it was put.
    property bool movedByUser: false

    onVisibleChanged: if (!visible) { optionsShown = false; movedByUser = false }
    onClosing: close => {
        close.accepted = false
        recorder.close()
    }
    Connections {
        target: panel.recorder
        function onChanged() {
            if (!panel.ready)
                panel.optionsShown = false
            else if (panel.visible && panel.recorder.error !== "")
                panel.optionsShown = true
        }
    }
    Shortcut {
        sequence: "Escape"
        autoRepeat: false
        enabled: panel.visible && panel.recorder.stage !== Recorder.Saving
        onActivated: {
            if (panel.optionsShown) {
                panel.optionsShown = false
                optionsButton.forceActiveFocus(Qt.TabFocusReason)
            } else {
                panel.recorder.close()
            }
        }
    }

    WindowEdge {
        anchors.fill: parent
        fill: Theme.background
        nativeEdge: SystemTheme.nativeWindowBorder && SystemTheme.roundedCorners
    }

    // Drags the window from every place that no control takes.
    DragHandler {
        id: drag
        objectName: "recordingPanelDrag"
        target: null
        acceptedButtons: Qt.LeftButton
        onActiveChanged: if (active) { panel.movedByUser = true; panel.startSystemMove() }
    }

    FocusScope {
        id: bodyScope
        anchors.fill: parent
        focus: true
        Item {
            id: body
            objectName: "recordingBody"
            x: panel.padding
            y: panel.padding
            width: panel.width - 2 * panel.padding
            implicitHeight: column.implicitHeight
            focus: true
            Keys.onPressed: event => {
                if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                    return
                if (panel.ready) {
                    event.accepted = true
                    if (!event.isAutoRepeat)
                        panel.recorder.start()
                } else if (panel.recorder.stage === Recorder.Counting) {
                    event.accepted = true
                    if (!event.isAutoRepeat)
                        panel.recorder.skipCountdown()
                }
            }

            Column {
                id: column
                width: parent.width
                Row {
                    id: toolBar
                    objectName: "recordingToolBar"
                    height: 36
                    spacing: panel.compact ? 4 : 6
                    Item {
                        id: grip
                        objectName: "recordingDragHandle"
                        width: 14
                        height: 36
                        Glyph {
                            anchors.centerIn: parent
                            glyph: "\uE76F"
                            size: 14
                            color: Theme.faint
                        }
                        HoverHandler { cursorShape: Qt.SizeAllCursor }
                    }
                    Rectangle {
                        visible: panel.ready
                        width: areaRow.implicitWidth + 4
                        // Its width with the words, also while compact shows the icons.
                        readonly property real fullWidth: Math.max(32, areaWords.implicitWidth + 20)
                            + Math.max(32, fullScreenWords.implicitWidth + 20) + 2 + 4
                        height: 36
                        radius: Theme.controlRadius
                        color: Theme.track
                        Text { id: areaWords; visible: false; text: qsTr("选区"); font.pixelSize: Theme.fontCaption
                            font.bold: true }
                        Text { id: fullScreenWords; visible: false; text: qsTr("全屏"); font.pixelSize: Theme.fontCaption
                            font.bold: true }
                        // Compact, the choices show icons; their words stay in the tips and accessible names.
                        Row {
                            id: areaRow
                            x: 2; y: 2; spacing: 2
                            RecordingButton { objectName: "recordingArea"; height: 32; inGroup: true; checkable: true
                                autoExclusive: true; narrowest: panel.iconWidth
                                text: panel.compact ? "" : areaWords.text; iconName: panel.compact ? "selection" : ""
                                tip: qsTr("录制原来选择的区域")
                                tipsEnabled: panel.ready; checked: !panel.recorder.fullScreen
                                onClicked: panel.recorder.fullScreen = false }
                            RecordingButton { objectName: "recordingFullScreen"; height: 32; inGroup: true; checkable: true
                                autoExclusive: true; narrowest: panel.iconWidth
                                text: panel.compact ? "" : fullScreenWords.text; iconName: panel.compact ? "corners-out" : ""
                                tip: qsTr("录制选区所在的整个屏幕，包含任务栏")
                                tipsEnabled: panel.ready; checked: panel.recorder.fullScreen
                                onClicked: panel.recorder.fullScreen = true }
                        }
                    }
                    Rectangle {
                        visible: panel.ready
                        width: formatRow.implicitWidth + 4
                        height: 36
                        radius: Theme.controlRadius
                        color: Theme.track
                        Row {
                            id: formatRow
                            x: 2; y: 2; spacing: 2
                            RecordingButton { objectName: "recordingMp4"; height: 32; inGroup: true; checkable: true
                                autoExclusive: true; text: "MP4"; Accessible.name: qsTr("MP4 视频")
                                checked: !panel.gif; onClicked: panel.recorder.format = Recorder.Mp4 }
                            RecordingButton { objectName: "recordingGif"; height: 32; inGroup: true; checkable: true
                                autoExclusive: true; text: "GIF"; Accessible.name: qsTr("GIF 动图")
                                checked: panel.gif; onClicked: panel.recorder.format = Recorder.Gif }
                        }
                    }
                    Item {
                        id: statusArea
                        // Compact and ready, the size text has no room to be read: the buttons take it.
                        visible: !panel.compact || !panel.ready
                        // It fills the room the other items leave in the window as it really is.
                        width: Math.max(panel.statusMinimum, bodyScope.width - 2 * panel.padding - panel.toolBarOthers)
                        height: 36
                        Rectangle {
                            id: dot
                            visible: !panel.ready
                            width: 6; height: 6; radius: 3
                            anchors.verticalCenter: parent.verticalCenter
                            color: panel.recorder.stage === Recorder.Failed || panel.recorder.stage === Recorder.Recording
                                ? Theme.danger : panel.recorder.stage === Recorder.Done ? Theme.success : Theme.subtext
                            SequentialAnimation on opacity {
                                running: panel.recorder.stage === Recorder.Recording && panel.visible
                                loops: Animation.Infinite
                                onRunningChanged: if (!running) dot.opacity = 1
                                NumberAnimation { from: 1.0; to: 0.3; duration: 650; easing.type: Easing.InOutSine }
                                NumberAnimation { from: 0.3; to: 1.0; duration: 650; easing.type: Easing.InOutSine }
                            }
                        }
                        Column {
                            x: dot.visible ? 12 : 0
                            width: parent.width - x
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                id: statusWords
                                width: parent.width
                                text: panel.ready ? panel.recorder.dimensions
                                    : panel.recording ? panel.recorder.timeText : panel.recorder.status
                                textFormat: Text.PlainText
                                color: panel.recorder.stage === Recorder.Failed ? Theme.danger : Theme.text
                                font.pixelSize: panel.recording ? Theme.fontBody : Theme.fontCaption
                                elide: Text.ElideRight
                            }
                            Text {
                                visible: (panel.recording || panel.completed) && !panel.pill
                                width: parent.width
                                text: panel.completed ? "%1 · %2".arg(panel.recorder.timeText).arg(panel.recorder.sizeText)
                                    : panel.recorder.stage === Recorder.Paused
                                    ? qsTr("已暂停 · %1").arg(panel.recorder.sizeText) : panel.recorder.sizeText
                                textFormat: Text.PlainText
                                color: Theme.subtext
                                font.pixelSize: 12
                                elide: Text.ElideRight
                            }
                        }
                    }
                    RecordingButton {
                        objectName: "recordingSystemAudio"
                        narrowest: panel.iconWidth
                        visible: panel.ready
                        enabled: !panel.gif
                        checkable: true
                        selectionFill: false
                        tipsEnabled: panel.ready
                        checked: !panel.gif && panel.recorder.systemAudio
                        glyph: checked ? "\uE767" : "\uE74F"
                        tip: panel.gif ? qsTr("GIF 不含音频")
                            : qsTr("系统声音：%1").arg(panel.recorder.systemAudio ? qsTr("开") : qsTr("关"))
                        onClicked: panel.recorder.systemAudio = !panel.recorder.systemAudio
                    }
                    RecordingButton {
                        objectName: "recordingMicrophone"
                        narrowest: panel.iconWidth
                        visible: panel.ready
                        enabled: !panel.gif
                        checkable: true
                        selectionFill: false
                        tipsEnabled: panel.ready
                        checked: !panel.gif && panel.recorder.microphone
                        glyph: checked ? "\uE720" : "\uEC54"
                        tip: panel.gif ? qsTr("GIF 不含音频")
                            : qsTr("麦克风：%1").arg(panel.recorder.microphone ? qsTr("开") : qsTr("关"))
                        onClicked: panel.recorder.microphone = !panel.recorder.microphone
                    }
                    RecordingButton {
                        id: optionsButton
                        objectName: "recordingOptions"
                        narrowest: panel.iconWidth
                        visible: panel.ready
                        checkable: true
                        checked: panel.optionsShown
                        glyph: "\uE713"
                        tip: qsTr("录屏选项")
                        tipsEnabled: panel.ready
                        onClicked: panel.optionsShown = !panel.optionsShown
                    }
                    RecordingButton {
                        objectName: "recordingPlay"
                        visible: panel.completed
                        enabled: panel.recorder.fileName !== ""
                        text: qsTr("播放")
                        glyph: "\uE768"
                        tipsEnabled: panel.completed
                        onClicked: panel.recorder.play()
                    }
                    RecordingButton {
                        objectName: "recordingReveal"
                        visible: panel.completed
                        enabled: panel.recorder.fileName !== ""
                        glyph: "\uE838"
                        tip: qsTr("打开文件夹")
                        tipsEnabled: panel.completed
                        onClicked: panel.recorder.reveal()
                    }
                    RecordingButton {
                        objectName: "recordingCopy"
                        visible: panel.completed
                        enabled: panel.recorder.fileName !== ""
                        highlighted: enabled
                        text: qsTr("复制文件")
                        glyph: "\uE8C8"
                        tipsEnabled: panel.completed
                        onClicked: panel.recorder.copy()
                    }
                    RecordingButton {
                        objectName: "recordingPause"
                        visible: panel.recording
                        readonly property bool paused: panel.recorder.stage === Recorder.Paused
                        readonly property string words: paused ? qsTr("继续") : qsTr("暂停")
                        text: panel.pill ? "" : words
                        tip: panel.pill ? words : ""
                        glyph: paused ? "\uE768" : "\uE769"
                        width: panel.pill ? panel.iconWidth : Math.max(resumeWidth.implicitWidth, pauseWidth.implicitWidth) + 42
                        fullWidth: width
                        tipsEnabled: panel.recording
                        onClicked: panel.recorder.pause()
                        Text { id: resumeWidth; visible: false; text: qsTr("继续"); font.pixelSize: Theme.fontCaption }
                        Text { id: pauseWidth; visible: false; text: qsTr("暂停"); font.pixelSize: Theme.fontCaption }
                    }
                    RecordingButton {
                        objectName: "recordingAgain"
                        visible: panel.completed
                        text: panel.recorder.stage === Recorder.Done ? qsTr("再录一段") : qsTr("重新设置")
                        tipsEnabled: panel.completed
                        onClicked: {
                            const failed = panel.recorder.stage === Recorder.Failed
                            panel.recorder.again()
                            if (failed)
                                panel.optionsShown = true
                        }
                    }
                    RecordingButton {
                        objectName: "recordingDraw"
                        visible: panel.recording && panel.recorder.canDraw
                        iconName: "pencil-simple"
                        tip: qsTr("在屏幕上画（画笔、箭头、文字等都会录进视频）；Esc 或右键把鼠标还给屏幕，再点一次结束")
                        tipsEnabled: panel.recording
                        onClicked: panel.recorder.draw()
                    }
                    RecordingButton {
                        objectName: "recordingDiscard"
                        visible: panel.recording
                        iconName: "trash"
                        tip: qsTr("放弃本次录制（不保存）")
                        tipsEnabled: panel.recording
                        onClicked: panel.recorder.discard()
                    }
                    RecordingButton {
                        id: startButton
                        objectName: "recordingStart"
                        narrowest: panel.iconWidth
                        visible: !panel.completed
                        highlighted: true
                        enabled: panel.recorder.stage !== Recorder.Saving
                        readonly property bool before: panel.ready || panel.recorder.stage === Recorder.Counting
                        readonly property string words: panel.ready ? qsTr("开始录制")
                            : panel.recorder.stage === Recorder.Counting ? qsTr("立即开始")
                            : panel.recorder.stage === Recorder.Saving ? qsTr("保存中…") : qsTr("停止并保存")
                        // Its width with the words, also while compact shows only the icon.
                        fullWidth: Math.max(32, 18 + 6 + startWords.implicitWidth + 20)
                        text: panel.compact ? "" : words
                        Accessible.name: words
                        Text { id: startWords; visible: false; text: startButton.words; font.pixelSize: Theme.fontCaption }
                        iconName: before ? "record" : "stop"
                        tip: panel.ready ? qsTr("按 Enter 开始；再次按截图快捷键停止。控制条不会录入视频。") : ""
                        tipsEnabled: panel.ready || panel.recording
                        onClicked: {
                            if (panel.ready)
                                panel.recorder.start()
                            else if (panel.recorder.stage === Recorder.Counting)
                                panel.recorder.skipCountdown()
                            else
                                panel.recorder.finish()
                        }
                    }
                    RecordingButton {
                        objectName: "recordingClose"
                        narrowest: panel.iconWidth
                        visible: panel.ready || panel.completed || panel.recorder.stage === Recorder.Counting
                        glyph: "\uE711"
                        tip: panel.completed ? qsTr("关闭") : qsTr("取消")
                        tipsEnabled: panel.ready || panel.completed
                        onClicked: panel.recorder.close()
                    }
                }
                Loader {
                    id: optionsLoader
                    objectName: "recordingOptionsLoader"
                    active: panel.ready && panel.optionsShown
                    visible: active
                    width: parent.width
                    height: active && item ? Math.min(item.implicitHeight, panel.maximumOptionsHeight) : 0
                    sourceComponent: Flickable {
                        id: viewport
                        objectName: "recordingOptionsViewport"
                        clip: true
                        contentWidth: width
                        contentHeight: optionsColumn.implicitHeight
                        implicitHeight: optionsColumn.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        function reveal(item) {
                            const r = item.mapToItem(optionsColumn, 0, 0, item.width, item.height)
                            if (r.y < contentY)
                                contentY = r.y
                            else if (r.y + r.height > contentY + height)
                                contentY = r.y + r.height - height
                        }
                        Connections {
                            target: panel
                            function onActiveFocusItemChanged() {
                                const item = panel.activeFocusItem
                                for (let p = item; p; p = p.parent) {
                                    if (p === optionsColumn) {
                                        viewport.reveal(item)
                                        return
                                    }
                                }
                            }
                        }
                        readonly property real optionsPreferred: optionsContent.preferredWidth
                        Column {
                            id: optionsColumn
                            width: viewport.width
                            Item { width: 1; height: 8 }
                            Rectangle {
                                objectName: "recordingOptionsDivider"
                                width: parent.width
                                height: 1
                                color: Theme.divider
                            }
                            Item { width: 1; height: 8 }
                            RecordingOptions {
                                id: optionsContent
                                width: parent.width
                                availableWidth: parent.width
                                recorder: panel.recorder
                            }
                        }
                    }
                }
                Text {
                    visible: panel.completed && panel.recorder.fileName !== ""
                    topPadding: 10
                    width: parent.width
                    text: panel.recorder.fileName
                    textFormat: Text.PlainText
                    color: Theme.subtext
                    font.pixelSize: Theme.fontCaption
                    elide: Text.ElideMiddle
                }
                Text {
                    objectName: "recordingAdvice"
                    visible: panel.recorder.stage === Recorder.Done && panel.recorder.advice !== ""
                    topPadding: 6
                    width: parent.width
                    text: panel.recorder.advice
                    textFormat: Text.PlainText
                    color: Theme.caution
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.fontCaption
                }
                Text {
                    visible: panel.recording && panel.recorder.keys === Recorder.KeysAll
                    topPadding: 8
                    width: parent.width
                    text: qsTr("正在显示全部按键；输入密码前请暂停。")
                    textFormat: Text.PlainText
                    color: Theme.caution
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.fontCaption
                }
                Item {
                    width: 1
                    height: errorView.visible ? 12 : 0
                }
                Flickable {
                    id: errorView
                    visible: panel.recorder.error !== ""
                    width: parent.width
                    height: visible ? Math.min(errorText.implicitHeight + 12, 160, Screen.desktopAvailableHeight / 3) : 0
                    contentHeight: errorText.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    TextEdit {
                        id: errorText
                        width: errorView.width
                        readOnly: true
                        selectByMouse: true
                        text: panel.recorder.error
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        color: Theme.danger
                        font.pixelSize: Theme.fontCaption
                    }
                }
            }
        }
    }
}
