import QtQuick
import QtQuick.Window
import Quillet

// The card beside a screen area read at once: reading, what was copied, or
// why nothing was. It never takes the keyboard focus. No window manager
// stacks it, so it shows over a full-screen program.
Window {
    id: bubble
    required property WindowFrame frame
    property var host: null
    property string phase: "reading"
    property string words: ""
    property string detail: ""
    property int hideSeconds: 4
    property bool pinned: false
    property bool hadHover: false
    readonly property bool copiedAny: phase === "copied" || phase === "copiedTable" || phase === "copiedFallback"
    readonly property bool reading: phase === "reading"
    readonly property int padding: 14
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property bool dismissOnOutside: visible && !reading && !pinned
    readonly property bool hovered: hover.hovered

    readonly property string headline: {
        switch (phase) {
        case "reading": return qsTr("正在识别…")
        case "copied": return qsTr("已复制识别的文字")
        case "copiedTable": return detail !== "" ? detail : qsTr("已复制为表格")
        case "copiedFallback": return detail !== "" ? detail : qsTr("未检测到表格，已复制纯文字")
        default: return qsTr("没识别到文字")
        }
    }
    readonly property string bodyText: copiedAny ? words : phase === "none" ? detail : ""

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
        | Qt.BypassWindowManagerHint
    title: qsTr("识别文字")
    color: Theme.backdrop && SystemTheme.materials ? "transparent" : Theme.background
    readonly property real headerWidth: 18 + 8 + headlineText.implicitWidth
        + (copiedAny ? 8 + buttons.implicitWidth : 0)
    width: Math.min(480, Math.max(320 + 16 * Theme.step, Math.ceil(headerWidth) + 2 * padding))
    height: Math.ceil(body.implicitHeight) + 2 * padding

    function present(newPhase, newWords, newDetail) {
        pinned = false
        hadHover = false
        leaveTimer.stop()
        phase = newPhase
        words = newWords
        detail = newDetail
        restartHide()
    }
    function restartHide() {
        hideTimer.stop()
        if (!reading && hideSeconds > 0) {
            hideTimer.interval = (phase === "copied" || phase === "copiedTable" ? hideSeconds
                : Math.max(hideSeconds, 3)) * 1000
            hideTimer.start()
        }
    }
    function dismiss() {
        hideTimer.stop()
        leaveTimer.stop()
        pinned = false
        hadHover = false
        hide()
    }

    onHoveredChanged: {
        if (hovered) {
            hadHover = true
            hideTimer.stop()
            leaveTimer.stop()
        } else if (!pinned && hadHover && hideSeconds > 0) {
            leaveTimer.restart()
        }
    }
    onPinnedChanged: {
        if (pinned) {
            hideTimer.stop()
            leaveTimer.stop()
        } else if (visible && !reading && !hovered && hideSeconds > 0) {
            if (hadHover)
                leaveTimer.restart()
            else
                restartHide()
        }
    }

    Timer {
        id: hideTimer
        onTriggered: {
            if (bubble.visible && !bubble.reading && !bubble.pinned && !bubble.hovered && !bubble.hadHover)
                bubble.dismiss()
        }
    }
    Timer {
        id: leaveTimer
        interval: 300
        onTriggered: {
            if (!bubble.hovered && !bubble.pinned)
                bubble.dismiss()
        }
    }

    WindowEdge {
        objectName: "ocrBubbleEdge"
        fill: bubble.color.a > 0 ? bubble.color : Theme.background
    }

    HoverHandler {
        id: hover
    }

    Item {
        id: dragArea
        anchors.fill: parent
        Component.onCompleted: {
            bubble.frame.addDragArea(dragArea)
            // The buttons are controls: a press on one never moves the card.
            for (let i = 0; i < buttons.children.length; ++i)
                bubble.frame.addControl(buttons.children[i])
        }
    }

    Column {
        id: body
        x: bubble.padding
        y: bubble.padding
        width: bubble.width - 2 * bubble.padding
        spacing: 6

        Item {
            width: parent.width
            height: Math.max(28, headerRow.height)
            Row {
                id: headerRow
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                Glyph {
                    visible: !bubble.reading
                    glyph: bubble.phase === "copied" || bubble.phase === "copiedTable" ? "\uE73E" : "\uE7BA"
                    size: 18
                    color: bubble.phase === "copied" || bubble.phase === "copiedTable" ? Theme.success : Theme.caution
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    id: headlineText
                    objectName: "ocrBubbleHeadline"
                    text: bubble.headline
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.fontTitle
                    font.weight: Theme.fontStrong
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, body.width - 18 - 8 - buttons.width - 8)
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                visible: bubble.copiedAny
                FlatButton {
                    objectName: "ocrBubblePin"
                    width: 28
                    height: 28
                    flat: !bubble.pinned
                    glyph: bubble.pinned ? "ph-fill:push-pin" : "ph:push-pin"
                    keyboardActivation: false
                    Accessible.name: bubble.pinned ? qsTr("取消钉住") : qsTr("钉住")
                    onClicked: bubble.pinned = !bubble.pinned
                }
                FlatButton {
                    objectName: "ocrBubbleEdit"
                    height: 28
                    flat: true
                    glyph: "\uE70F"
                    glyphSize: 14
                    text: qsTr("编辑")
                    fontSize: Theme.fontCaption
                    keyboardActivation: false
                    onClicked: {
                        const words = bubble.words
                        if (bubble.host)
                            bubble.host.editOcrText(words)
                        bubble.dismiss()
                    }
                }
                FlatButton {
                    objectName: "ocrBubbleClose"
                    width: 28
                    height: 28
                    flat: true
                    glyph: "\uE711"
                    glyphSize: 12
                    keyboardActivation: false
                    Accessible.name: qsTr("关闭")
                    onClicked: bubble.dismiss()
                }
            }
        }

        Text {
            objectName: "ocrBubbleBody"
            visible: bubble.bodyText !== ""
            width: parent.width
            text: bubble.bodyText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            lineHeight: 1.3
            font.pixelSize: Theme.fontCaption
            color: bubble.copiedAny ? Theme.text : Theme.subtext
        }
    }
}
