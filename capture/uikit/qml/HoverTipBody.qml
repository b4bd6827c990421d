import QtQuick
import Quillet

// The bubble of a hover tip: its words and shortcut on the style's menu box.
Item {
    id: body
    required property Item tip
    readonly property real keysWidth: tip.shownShortcut !== "" ? 10 + keys.implicitWidth : 0
    readonly property real labelWidth: {
        const content = tip.parent ? tip.parent.width : 400
        let w = Math.min(one.implicitWidth, Math.max(40, content - 16 - 20 - keysWidth))
        if (tip.maxWidth > 0)
            w = Math.min(w, tip.maxWidth)
        return Math.ceil(w)
    }
    readonly property real fullWidth: labelWidth + keysWidth + 20
    parent: tip.detached && tip.detachedPopup ? tip.detachedPopup.contentItem : tip
    x: tip.detached ? 0 : tip.bubbleX
    y: (tip.detached ? 0 : tip.bubbleY) + (tip.shown ? 0 : 4)
    width: fullWidth
    height: Math.max(label.height, keys.height) + 12
    opacity: tip.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: SystemTheme.animations ? 120 : 0 } }
    Behavior on x { enabled: body.tip.shown && SystemTheme.animations; NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
    Behavior on width { enabled: body.tip.shown && SystemTheme.animations; NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    Text { id: one; visible: false; text: body.tip.shownText; textFormat: Text.PlainText; font.pixelSize: Theme.fontCaption }
    Hook { anchors.fill: parent; lazy: true; part: Theme.menuFrame }
    Row {
        anchors.centerIn: parent
        spacing: 10
        Text {
            id: label
            width: body.labelWidth
            text: body.tip.shownText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font.pixelSize: Theme.fontCaption
        }
        Text {
            id: keys
            visible: body.tip.shownShortcut !== ""
            text: body.tip.shownShortcut
            textFormat: Text.PlainText
            color: Theme.faint
            font.pixelSize: Theme.fontCaption
        }
    }
}
