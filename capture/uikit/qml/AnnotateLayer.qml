import QtQuick
import Quillet

// What lies over the annotation canvas of one monitor's overlay: the
// annotations' boxes and outlines, and the short word bars.
Item {
    id: layer
    required property CaptureSession session
    required property CaptureScreen screenModel
    required property QtObject annot
    required property Item keyTarget
    property bool here: false
    property bool home: here
    property rect area: Qt.rect(0, 0, 0, 0)
    property rect barRect: Qt.rect(0, 0, 0, 0)
    property rect blockRect: Qt.rect(0, 0, 0, 0)
    property string toolbarSide: "below"
    property bool toolbarShown: false
    property bool keyHintsShowing: false
    // What the notice must not cover (the size label), in window coordinates.
    property rect keepClear: Qt.rect(0, 0, 0, 0)

    readonly property real hintGap: 8
    readonly property real margin: 4
    readonly property real noticeTop: 16
    readonly property real barHeight: 28
    readonly property real barPad: 10
    readonly property int hintMs: 6000
    readonly property real sx: screenModel.scaleX
    readonly property real sy: screenModel.scaleY
    readonly property real dpr: screenModel.dpr

    function px(v) { return v * sx }
    function py(v) { return v * sy }
    function snap(v) { return Math.round(v * dpr) / dpr }
    function clampX(x, w) { return Math.max(margin, Math.min(x, width - w - margin)) }
    function clampY(y, h) { return Math.max(margin, Math.min(y, height - h - margin)) }

    AnnotateObjects {
        x: layer.px(layer.area.x)
        y: layer.py(layer.area.y)
        width: layer.px(layer.area.width)
        height: layer.py(layer.area.height)
        annot: layer.annot
        keyTarget: layer.keyTarget
        here: layer.here
        sx: layer.sx
        sy: layer.sy
        dpr: layer.dpr
        editArea: Qt.rect(-layer.area.x, -layer.area.y, layer.screenModel.pixels.width, layer.screenModel.pixels.height)
        onKeyForwarded: (key, modifiers) => layer.session.keyPressed(key, modifiers)
    }

    // A short floating word bar that fades in and out; one shown when it is
    // made is there at once.
    component FadeBar: Rectangle {
        id: bar
        property string words
        property bool wanted: false
        property bool allowed: true
        property real dpr: 1
        signal clicked()
        height: 28
        width: Math.ceil((label.implicitWidth + 2 * 10) / 4) * 4
        radius: 6
        color: Theme.background
        border.width: Theme.edge(dpr)
        border.color: Theme.windowEdge
        opacity: wanted ? 1 : 0
        visible: opacity > 0 && allowed
        Component.onCompleted: fade.enabled = true
        Behavior on opacity {
            id: fade
            enabled: false
            NumberAnimation { duration: bar.wanted ? 120 : 200 }
        }
        Text {
            id: label
            anchors.centerIn: parent
            color: Theme.text
            font.pixelSize: Theme.fontCaption
            text: bar.words
            textFormat: Text.PlainText
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.ArrowCursor
            onClicked: bar.clicked()
        }
    }

    // The first tool's hint, shown once ever beside the toolbar of the home monitor.
    FadeBar {
        id: toolHint
        objectName: "annotateToolHint"
        words: qsTr("再按一次关掉 · [ ] 改粗细 · H 隐藏工具条")
        dpr: layer.dpr
        allowed: layer.home && layer.toolbarShown && !layer.keyHintsShowing
        onClicked: wanted = false
        readonly property bool fitsLeft: layer.barRect.x - layer.hintGap - width >= layer.margin
        x: layer.snap(fitsLeft ? layer.barRect.x - layer.hintGap - width
            : layer.clampX(layer.barRect.x + layer.barRect.width - width, width))
        y: layer.snap(fitsLeft ? layer.barRect.y + (layer.barRect.height - height) / 2
            : layer.clampY(layer.toolbarSide === "below" ? layer.blockRect.y + layer.blockRect.height + layer.hintGap
                : layer.blockRect.y - layer.hintGap - height, height))
        Timer {
            id: toolHintTimer
            interval: layer.hintMs
            onTriggered: toolHint.wanted = false
        }
        Connections {
            target: layer.annot
            function onToolChanged() {
                if (!layer.home)
                    return
                if (layer.annot.tool < 0) {
                    toolHintTimer.stop()
                    toolHint.wanted = false
                } else if (!layer.session.toolHintSeen && layer.toolbarShown) {
                    layer.session.toolHintSeen = true
                    toolHint.wanted = true
                    toolHintTimer.restart()
                }
            }
        }
    }

    // The word when the toolbar is hidden with H.
    FadeBar {
        objectName: "captureToolbarHiddenHint"
        words: qsTr("按 H 显示工具条")
        dpr: layer.dpr
        allowed: layer.home
        wanted: layer.session.toolbarHidden && !layer.screenModel.adjusting && layer.here
        x: layer.snap(layer.clampX(layer.barRect.x + layer.barRect.width - width, width))
        y: layer.snap(layer.clampY(layer.toolbarSide === "below" ? layer.barRect.y
            : layer.barRect.y + layer.barRect.height - height, height))
    }

    // The notice: on the home monitor beside the selection, elsewhere at the top.
    FadeBar {
        id: notice
        objectName: "captureNotice"
        property string shownWords
        words: shownWords
        dpr: layer.dpr
        wanted: layer.screenModel.notice !== ""
        onWantedChanged: if (wanted) shownWords = layer.screenModel.notice
        Connections {
            target: layer.screenModel
            function onNoticeChanged() {
                if (layer.screenModel.notice !== "")
                    notice.shownWords = layer.screenModel.notice
            }
        }
        readonly property rect sel: Qt.rect(layer.px(layer.screenModel.selection.x), layer.py(layer.screenModel.selection.y),
            layer.px(layer.screenModel.selection.width), layer.py(layer.screenModel.selection.height))
        readonly property bool besideSelection: layer.home && sel.width > 0
        x: layer.snap(besideSelection ? layer.clampX(sel.x + sel.width / 2 - width / 2, width) : (layer.width - width) / 2)
        readonly property real plainY: !besideSelection ? layer.noticeTop
            : layer.toolbarSide === "above"
                ? (sel.y + sel.height + layer.hintGap + height <= layer.height - layer.margin
                    ? sel.y + sel.height + layer.hintGap : sel.y + sel.height - layer.hintGap - height)
                : (sel.y - layer.hintGap - height >= layer.margin ? sel.y - layer.hintGap - height : sel.y + layer.hintGap)
        // Over the size label it steps past it: above when there is room, else below.
        readonly property rect clear: layer.keepClear
        readonly property bool onLabel: clear.width > 0 && x < clear.x + clear.width && clear.x < x + width
            && plainY < clear.y + clear.height && clear.y < plainY + height
        y: layer.snap(!onLabel ? plainY
            : clear.y - layer.hintGap - height >= layer.margin ? clear.y - layer.hintGap - height
            : clear.y + clear.height + layer.hintGap)
    }
}
