import QtQuick
import Quillet

// A chord shown on the style's key-hint cap; struck through when another program holds it.
Item {
    id: cap
    property string keys
    property bool taken: false
    property real dpr: 0
    readonly property real pixelRatio: dpr > 0 ? dpr : (Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    implicitHeight: Theme.keycapHeight + 4
    implicitWidth: Math.max(implicitHeight, Math.ceil(label.implicitWidth) + 12)
    Hook { id: face; anchors.fill: parent; part: Theme.keyHint; dpr: cap.pixelRatio }
    CenteredNumber {
        id: label
        text: cap.keys
        font.pixelSize: Theme.uiBody
        font.weight: Theme.fontStrong
        font.strikeout: cap.taken
        color: cap.taken ? Theme.faint : face.out("foreground", Theme.text)
    }
}
