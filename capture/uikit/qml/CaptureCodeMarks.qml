import QtQuick
import QtQuick.Window
import Quillet

// One button beside each QR code found in the resting selection of this
// monitor's overlay; a click reads that code.
Item {
    id: marks
    required property var session
    required property var screenModel
    property rect area
    property bool shown: false
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property var codes: session && session.codeMarks ? session.codeMarks : []
    anchors.fill: parent
    visible: shown

    function snap(v) { return Math.round(v * dpr) / dpr }
    function tipOf(mark) {
        let text = String(mark.text).replace(/\s+/g, " ").trim()
        if (text.length > 60)
            text = text.substring(0, 60) + "…"
        return mark.link ? qsTr("二维码里的链接：%1").arg(text) : qsTr("二维码：%1").arg(text)
    }

    Repeater {
        model: marks.shown ? marks.codes : []
        Item {
            id: mark
            required property var modelData
            required property int index
            objectName: "captureCodeMark"
            readonly property real sx: marks.screenModel ? marks.screenModel.scaleX : 1
            readonly property real sy: marks.screenModel ? marks.screenModel.scaleY : 1
            readonly property real boxLeft: (marks.area.x + modelData.x) * sx
            readonly property real boxTop: (marks.area.y + modelData.y) * sy
            readonly property real boxRight: (marks.area.x + modelData.x + modelData.width) * sx
            readonly property real boxBottom: (marks.area.y + modelData.y + modelData.height) * sy
            readonly property string tip: marks.tipOf(modelData)
            visible: boxRight > 0 && boxBottom > 0 && boxLeft < marks.width && boxTop < marks.height
            width: 28
            height: 28
            x: marks.snap(Math.max(4, Math.min(boxRight + 6, marks.width - 28 - 4)))
            y: marks.snap(Math.max(4, Math.min(boxTop, marks.height - 28 - 4)))
            opacity: 0
            Component.onCompleted: opacity = 1
            Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            Accessible.role: Accessible.Button
            Accessible.name: tip
            Accessible.onPressAction: marks.session.readCode(index)

            Hook {
                id: face
                anchors.fill: parent
                part: Theme.keySurface
                hovered: press.containsMouse
                pressed: press.pressed
                dpr: marks.dpr
            }
            Glyph {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: face.out("contentOffsetY", 0)
                glyph: "ph:qr-code"
                size: 16
                color: face.out("foreground", Theme.text)
            }
            MouseArea {
                id: press
                anchors.fill: parent
                hoverEnabled: true
                onClicked: marks.session.readCode(mark.index)
            }
            HoverTip {
                target: press.containsMouse ? mark : null
                text: mark.tip
            }
        }
    }
}
