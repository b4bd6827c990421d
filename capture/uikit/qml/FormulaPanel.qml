import QtQuick
import QtQuick.Window
import Quillet

// The formula panel: the picture, the formula drawn from the LaTeX, the LaTeX
// to correct, the copy format, copy and export, and the model download.
Window {
    id: panel
    required property CaptureFormula formula
    required property WindowFrame frame

    readonly property real margin: 16
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property bool reading: formula.model === "ready" && formula.busy
    readonly property bool hasFormula: formula.model === "ready" && !formula.busy && formula.message === ""
    readonly property var formats: [
        {"value": "latex", "title": "LaTeX", "caption": qsTr("论文、公式编辑器")},
        {"value": "markdown", "title": "Markdown", "caption": qsTr("笔记软件，$$ 包围")},
        {"value": "word", "title": qsTr("Word 公式"), "caption": qsTr("粘贴到 Word 即为公式")},
        {"value": "typst", "title": "Typst", "caption": qsTr("Typst 文档")}
    ]
    readonly property string formatTitle: {
        for (let i = 0; i < formats.length; ++i)
            if (formats[i].value === formula.format)
                return formats[i].title
        return "LaTeX"
    }
    property string noticeText: ""
    property bool noticeFailed: false

    function copyAndClose() {
        if (!hasFormula || editor.text === "")
            return
        formula.copy(editor.text)
        formula.close()
    }

    objectName: "FormulaPanel"
    width: 680
    height: 560
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Theme.backdrop && SystemTheme.materials ? "transparent" : Theme.background
    title: qsTr("公式识别")

    onClosing: close => {
        close.accepted = false
        formula.close()
    }

    Connections {
        target: panel.formula
        function onChanged() {
            panel.noticeText = ""
            noticeTimer.stop()
            editor.text = panel.formula.busy ? "" : panel.formula.latex
            editor.cursorPosition = 0
            if (panel.hasFormula)
                editor.forceActiveFocus()
        }
        function onNoticed(text, failed) {
            panel.noticeText = text
            panel.noticeFailed = failed
            if (!noticeHover.hovered)
                noticeTimer.restart()
        }
    }
    Timer {
        id: noticeTimer
        interval: 2000
        onTriggered: panel.noticeText = ""
    }

    component SectionLabel: Text {
        color: Theme.subtext
        font.pixelSize: Theme.uiCaption
    }
    component Panel: Rectangle {
        color: Theme.card
        border.color: Theme.cardBorder
        border.width: Theme.edge(panel.dpr)
        radius: Theme.cardRadius
    }
    component FormatChoice: Item {
        id: choice
        property var entry: ({})
        readonly property bool chosen: panel.formula.format === entry.value
        width: parent ? parent.width : 0
        height: 48
        activeFocusOnTab: true
        Accessible.role: Accessible.RadioButton
        Accessible.name: entry.title
        Accessible.checked: chosen
        Keys.onSpacePressed: panel.formula.format = entry.value
        Rectangle {
            anchors.fill: parent
            radius: Theme.controlRadius
            color: rowMouse.pressed ? Theme.pressed : rowMouse.containsMouse ? Theme.hover : "transparent"
        }
        FocusRing { host: choice; corner: Theme.controlRadius; margin: 0 }
        Glyph {
            id: mark
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            size: 18
            iconName: choice.chosen ? "radio-button" : "circle"
            filled: choice.chosen
            color: choice.chosen ? Theme.accent : Theme.subtext
        }
        Column {
            x: mark.x + mark.size + 10
            width: choice.width - x - 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "formulaFormatTitle"
                width: parent.width
                text: choice.entry.title
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.uiBody
                elide: Text.ElideRight
            }
            Text {
                objectName: "formulaFormatCaption"
                width: parent.width
                text: choice.entry.caption
                textFormat: Text.PlainText
                color: Theme.subtext
                font.pixelSize: Theme.uiCaption
                elide: Text.ElideRight
            }
        }
        MouseArea {
            id: rowMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: panel.formula.format = choice.entry.value
        }
    }
    component ModelSetup: Column {
        readonly property string stage: panel.formula.model
        spacing: 12
        Text {
            objectName: "formulaModelText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Theme.uiBody
            color: parent.stage === "missing" && panel.formula.modelStatus !== "" ? Theme.danger : Theme.text
            text: parent.stage === "update" ? qsTr("这个 Quillet 版本还不能下载公式识别模型，请先更新 Quillet。")
                : parent.stage === "downloading"
                    ? qsTr("正在下载公式识别模型… %1%").arg(Math.floor(panel.formula.progress * 100))
                : panel.formula.modelStatus !== "" ? panel.formula.modelStatus
                : qsTr("公式识别需要先下载识别模型（%1），之后在本机识别，图片不会上传。")
                    .arg(panel.formula.modelSize !== "" ? panel.formula.modelSize : qsTr("约 120 MB"))
        }
        Rectangle {
            visible: parent.stage === "downloading"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 240)
            height: 4
            radius: Theme.progressRadius
            color: Theme.track
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, panel.formula.progress))
                height: parent.height
                radius: parent.radius
                color: Theme.accent
            }
        }
        FlatButton {
            objectName: "formulaModelDownload"
            visible: parent.stage === "missing" || parent.stage === "downloading"
            anchors.horizontalCenter: parent.horizontalCenter
            dpr: panel.dpr
            readonly property bool downloading: parent.stage === "downloading"
            highlighted: !downloading
            text: downloading ? qsTr("取消") : panel.formula.modelStatus !== "" ? qsTr("重试") : qsTr("下载模型")
            onClicked: downloading ? panel.formula.cancelDownload() : panel.formula.downloadModel()
        }
    }

    WindowEdge {
        anchors.fill: parent
        fill: panel.color
        nativeEdge: SystemTheme.nativeWindowBorder && SystemTheme.roundedCorners
    }

    FocusScope {
        id: root
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape) {
                event.accepted = true
                panel.formula.close()
            } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                       && (event.modifiers & Qt.ControlModifier)) {
                event.accepted = true
                panel.copyAndClose()
            }
        }

        Item {
            id: header
            width: parent.width
            height: Math.max(Theme.headerHeight, 40)
            Text {
                id: titleText
                x: panel.margin
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("公式识别")
                color: Theme.text
                font.pixelSize: Theme.uiTitle
                font.weight: Theme.fontStrong
            }
            // Between the title and ×; a path too long for that room is cut in
            // its middle, and a hover shows it whole.
            Row {
                id: notice
                objectName: "formulaNotice"
                visible: panel.noticeText !== ""
                x: titleText.x + titleText.width + 16
                width: Math.max(0, closeButton.x - 8 - x)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Glyph {
                    id: noticeMark
                    anchors.verticalCenter: parent.verticalCenter
                    size: 16
                    iconName: panel.noticeFailed ? "warning" : "check"
                    color: panel.noticeFailed ? Theme.danger : Theme.success
                }
                Text {
                    id: noticeWords
                    objectName: "formulaNoticeText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, notice.width - noticeMark.width - notice.spacing)
                    text: panel.noticeText
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: panel.noticeFailed ? Theme.danger : Theme.text
                    font.pixelSize: Theme.uiBody
                }
                HoverHandler {
                    id: noticeHover
                    // The notice stays while it is read, and its time starts again after.
                    onHoveredChanged: {
                        if (hovered)
                            noticeTimer.stop()
                        else if (panel.noticeText !== "")
                            noticeTimer.restart()
                    }
                }
            }
            HoverTip {
                target: noticeHover.hovered && noticeWords.truncated ? notice : null
                text: panel.noticeText
                kind: "path"
                dpr: panel.dpr
            }
            FlatButton {
                id: closeButton
                objectName: "formulaClose"
                width: 32
                height: 32
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                glyph: "\uE8BB"
                glyphSize: 12
                dpr: panel.dpr
                Accessible.name: qsTr("关闭")
                onClicked: panel.formula.close()
            }
        }

        Item {
            id: rightColumn
            anchors.top: header.bottom
            anchors.right: parent.right
            anchors.rightMargin: panel.margin
            anchors.bottom: footer.top
            width: 184
            Column {
                width: parent.width
                spacing: 6
                SectionLabel { text: qsTr("复制格式") }
                Repeater {
                    model: panel.formats
                    FormatChoice { entry: modelData }
                }
            }
        }

        Item {
            id: leftColumn
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.leftMargin: panel.margin
            anchors.right: rightColumn.left
            anchors.rightMargin: panel.margin
            anchors.bottom: footer.top

            Column {
                id: upper
                width: parent.width
                spacing: 6
                SectionLabel { text: qsTr("原始图像") }
                Panel {
                    width: parent.width
                    height: 88
                    PictureView {
                        objectName: "formulaPicture"
                        anchors.fill: parent
                        anchors.margins: 8
                        image: panel.formula.picture
                    }
                }
                SectionLabel { text: qsTr("识别结果"); topPadding: 6 }
                Panel {
                    width: parent.width
                    height: Math.max(120, setup.visible ? setup.implicitHeight + 24 : 0)
                    FormulaView {
                        id: drawing
                        objectName: "formulaDrawing"
                        anchors.fill: parent
                        anchors.margins: 12
                        visible: panel.hasFormula
                        fontSize: 24
                        color: Theme.text
                        latex: editor.text
                    }
                    Text {
                        objectName: "formulaStatus"
                        anchors.fill: parent
                        anchors.margins: 12
                        visible: panel.formula.model === "ready"
                            && (!panel.hasFormula || drawing.error !== "" || editor.text === "")
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: Theme.subtext
                        font.pixelSize: Theme.uiBody
                        text: panel.reading ? qsTr("正在识别…")
                            : panel.formula.message !== "" ? panel.formula.message
                            : editor.text === "" ? qsTr("在下面输入 LaTeX，这里显示公式。")
                            : qsTr("公式有误，暂时无法显示，请检查括号是否成对。")
                    }
                    ModelSetup {
                        id: setup
                        visible: panel.formula.model !== "ready"
                        x: 12
                        width: parent.width - 24
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Row {
                    objectName: "formulaUnsure"
                    visible: panel.hasFormula && panel.formula.unsure
                    spacing: 6
                    Glyph {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 14
                        iconName: "warning"
                        color: Theme.caution
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("可能不准确，请对照原图检查")
                        color: Theme.caution
                        font.pixelSize: Theme.uiCaption
                    }
                }
                SectionLabel { text: qsTr("LaTeX 源码"); topPadding: 6 }
            }

            Item {
                id: editorBox
                anchors.top: upper.bottom
                anchors.topMargin: 6
                width: parent.width
                height: Math.max(64, parent.height - upper.height - 6 - 12)
                enabled: panel.hasFormula
                opacity: enabled ? 1 : 0.6
                Hook {
                    anchors.fill: parent
                    part: Theme.inputField
                    focused: editor.activeFocus
                    dpr: panel.dpr
                }
                Flickable {
                    id: flick
                    anchors.fill: parent
                    anchors.margins: 8
                    clip: true
                    contentWidth: width
                    contentHeight: editor.contentHeight
                    boundsBehavior: Flickable.StopAtBounds
                    function keepInView(r) {
                        if (contentY >= r.y)
                            contentY = r.y
                        else if (contentY + height <= r.y + r.height)
                            contentY = r.y + r.height - height
                    }
                    TextEdit {
                        id: editor
                        objectName: "formulaSource"
                        width: flick.width
                        height: Math.max(flick.height, contentHeight)
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.WrapAnywhere
                        selectByMouse: true
                        font.family: "Consolas"
                        font.pixelSize: Theme.uiBody
                        color: Theme.text
                        selectionColor: Theme.textSelection
                        selectedTextColor: Theme.text
                        Accessible.name: qsTr("LaTeX 源码")
                        onCursorRectangleChanged: flick.keepInView(cursorRectangle)
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Escape) {
                                event.accepted = true
                                if (!editor.inputMethodComposing)
                                    panel.formula.close()
                            } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                       && (event.modifiers & Qt.ControlModifier)) {
                                event.accepted = true
                                panel.copyAndClose()
                            }
                        }
                    }
                }
                ListScrollBar {
                    flickable: flick
                    dpr: panel.dpr
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                }
            }
        }

        Item {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: 56
            Row {
                anchors.right: parent.right
                anchors.rightMargin: panel.margin
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                FlatButton {
                    id: exportButton
                    objectName: "formulaExport"
                    dpr: panel.dpr
                    text: qsTr("导出")
                    trailingGlyph: "\uE70D"
                    enabled: panel.hasFormula && drawing.error === "" && editor.text !== ""
                    onClicked: exportMenu.open = !exportMenu.open
                }
                FlatButton {
                    objectName: "formulaCopy"
                    dpr: panel.dpr
                    highlighted: true
                    text: qsTr("复制 %1").arg(panel.formatTitle)
                    enabled: panel.hasFormula && editor.text !== ""
                    onClicked: panel.formula.copy(editor.text)
                }
            }
        }
    }

    DropMenu {
        id: exportMenu
        anchor: exportButton
        menuWidth: 180
        entries: [
            {"text": qsTr("复制为图片"), "glyph": "ph:copy"},
            {"text": qsTr("保存为 PNG…"), "glyph": "ph:file-png"},
            {"text": qsTr("保存为 SVG…"), "glyph": "ph:file-svg"}
        ]
        onActivated: index => panel.formula.exportPicture(editor.text, ["copy", "png", "svg"][index], panel)
    }

    Component.onCompleted: {
        frame.addDragArea(header)
        frame.addControl(closeButton)
    }
}
