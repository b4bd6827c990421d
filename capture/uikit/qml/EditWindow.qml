import QtQuick
import QtQuick.Window
import Quillet

// The picture editor's window. The editor does the arithmetic and the input;
// this window places things where the editor says. In pin mode the window is
// the pin grown a band of toolbar and style rows.
Window {
    id: win
    required property CaptureEditor editor
    required property WindowFrame frame

    readonly property QtObject annotation: editor.model
    readonly property real dpr: editor.dpr
    readonly property real margin: 12
    readonly property bool pin: editor.pinMode
    readonly property real bandY: editor.toolbarBelow ? height - editor.toolbarRow - editor.stripHeight : 0
    readonly property real toolbarY: !pin ? titleBar.height : (editor.toolbarBelow ? bandY : editor.stripHeight)
    readonly property real stripY: !pin ? height - editor.bottomHeight : (editor.toolbarBelow ? bandY + editor.toolbarRow : 0)
    // The size text and the zoom button, both shown.
    readonly property real statusWidth: sizeLabel.implicitWidth + statusRow.spacing + zoomButton.width
    // The rows size themselves: their widths stand for their implicit widths.
    // The style row counts at its widest for the tool, so that drawing does
    // not widen the window.
    readonly property real rowsWidth: Math.ceil(Math.max(toolbar.width + (pin ? 0 : 2 * margin),
        statusWidth + 2 * margin,
        stylePanel.visible ? stylePanel.roomWidth + statusWidth + 3 * margin : 0))

    function onPixel(v) { return Math.round(v * dpr) / dpr }
    function focusKeys() { keyItem.forceActiveFocus() }
    function keyPressed(event) {
        if (event.key === Qt.Key_Escape && toolbar.closeKeys()) {
            event.accepted = true
            return
        }
        if (event.key === Qt.Key_Space) {
            if (!event.isAutoRepeat)
                editor.spaceHeld(true)
            event.accepted = true
            return
        }
        event.accepted = editor.keyPressed(event.key, event.modifiers)
    }
    function keyReleased(event) {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat) {
            editor.spaceHeld(false)
            event.accepted = true
        }
    }

    flags: Qt.Window | Qt.FramelessWindowHint
    color: pin ? Theme.menuBackground : Theme.page
    title: pin ? "" : qsTr("编辑图片")
    width: 1000
    height: 700
    // Never wider than the screen: there the size and the zoom give way.
    minimumWidth: pin ? 0 : Math.min(rowsWidth, Screen.width)
    minimumHeight: pin ? 0 : 360

    onRowsWidthChanged: editor.chromeWidth = rowsWidth
    Component.onCompleted: editor.chromeWidth = rowsWidth
    onActiveChanged: if (active && editor.open) focusKeys()
    Connections {
        target: win.editor
        function onOpenChanged() { if (win.editor.open) win.focusKeys() }
    }

    TitleBar {
        id: titleBar
        frame: win.frame
        visible: !win.pin
        height: win.pin ? 0 : 48
        title: win.title + " - " + Qt.application.displayName
        closeIntercepted: true
        z: 2
        onCloseRequested: win.editor.close()
    }

    AnnotateToolbar {
        id: toolbar
        objectName: "editToolbar"
        annot: win.annotation
        editor: true
        keyTarget: keyItem
        dpr: win.dpr
        copyText: win.editor.copyText
        sourceFileName: win.editor.sourceFileName
        hangable: win.editor.hangable
        ocrAvailable: win.editor.ocrAvailable
        pinnable: !win.editor.fromPin
        pin: win.pin
        flat: win.pin
        pinEditKey: win.editor.pinEditKeyText
        pinEditFinishes: win.editor.pinEditFinishes
        blockRect: Qt.rect(x, y, width, height)
        opensDown: !win.pin || win.editor.toolbarBelow
        popupHost: win.pin ? win.editor : null
        x: win.pin ? win.onPixel(win.width - width) : win.margin
        y: win.onPixel(win.toolbarY + (win.editor.toolbarRow - height) / 2)
        z: 3
        onAction: which => win.editor.act(which)
        onKeyForwarded: event => win.keyPressed(event)
        onKeyReleased: event => win.keyReleased(event)
    }

    Item {
        id: view
        objectName: "editView"
        x: win.editor.viewRect.x
        y: win.editor.viewRect.y
        width: win.editor.viewRect.width
        height: win.editor.viewRect.height
        clip: true

        Rectangle {
            anchors.fill: parent
            visible: !win.pin
            color: Theme.track
        }

        CapturePointer {
            anchors.fill: parent
            shape: win.editor.cursorShape
            brushSize: win.editor.brushSize
            brushColor: win.editor.brushColor
            dpr: win.dpr

            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.MiddleButton | Qt.RightButton
                cursorShape: undefined
                property real lastX: 0
                property real lastY: 0
                onPressed: m => win.editor.mousePressed(m.x + view.x, m.y + view.y, m.button, m.modifiers)
                onPositionChanged: m => win.editor.mouseMoved(m.x + view.x, m.y + view.y, m.modifiers)
                onReleased: m => win.editor.mouseReleased(m.x + view.x, m.y + view.y, m.button)
                onEntered: win.editor.mouseMoved(mouseX + view.x, mouseY + view.y, 0)
                onExited: win.editor.mouseLeft()
                onDoubleClicked: m => {
                    if (m.button === Qt.LeftButton)
                        win.editor.mouseDoubleClicked(m.x + view.x, m.y + view.y)
                }
                onWheel: w => {
                    win.editor.wheeled(w.x + view.x, w.y + view.y, w.angleDelta.y, w.angleDelta.x, w.modifiers)
                    w.accepted = true
                }
            }
        }

        Item {
            id: picture
            objectName: "editPicture"
            readonly property rect crop: win.annotation ? win.annotation.crop : Qt.rect(0, 0, 0, 0)
            readonly property real sx: win.editor.scaleX
            readonly property real sy: win.editor.scaleY
            readonly property real cropX: crop.x * sx
            readonly property real cropY: crop.y * sy
            readonly property real cropW: crop.width * sx
            readonly property real cropH: crop.height * sy
            readonly property bool cropped: crop.width > 0 && (crop.x > 0 || crop.y > 0
                || crop.width < win.editor.imageSize.width || crop.height < win.editor.imageSize.height)
            readonly property real near: 28
            readonly property bool nearEdge: mouse.containsMouse && win.annotation && win.annotation.tool < 0
                && pointerIn(near) && !pointerIn(-near)
            readonly property bool showFrame: cropped || nearEdge || (win.annotation && win.annotation.cropping)
            readonly property bool showHandles: nearEdge || (win.annotation && win.annotation.cropping)
            readonly property real unit: win.editor.unitX

            function pointerIn(grow) {
                const px = mouse.mouseX - x
                const py = mouse.mouseY - y
                return px >= cropX - grow && px < cropX + cropW + grow && py >= cropY - grow && py < cropY + cropH + grow
            }

            x: win.editor.contentOrigin.x - view.x
            y: win.editor.contentOrigin.y - view.y
            width: win.editor.contentSize.width
            height: win.editor.contentSize.height

            AnnotationCanvas {
                objectName: "editCanvas"
                anchors.fill: parent
                model: win.annotation
                limited: true
                viewport: win.editor.visible
                linear: win.editor.linear
                scaleX: win.editor.scaleX
                scaleY: win.editor.scaleY
            }

            // The shade outside the crop.
            Repeater {
                model: picture.cropped ? [
                    Qt.rect(0, 0, picture.width, picture.cropY),
                    Qt.rect(0, picture.cropY + picture.cropH, picture.width, picture.height - picture.cropY - picture.cropH),
                    Qt.rect(0, picture.cropY, picture.cropX, picture.cropH),
                    Qt.rect(picture.cropX + picture.cropW, picture.cropY, picture.width - picture.cropX - picture.cropW, picture.cropH)
                ] : []
                Rectangle {
                    required property rect modelData
                    x: modelData.x
                    y: modelData.y
                    width: modelData.width
                    height: modelData.height
                    color: "black"
                    opacity: 0.45
                }
            }

            Rectangle {
                objectName: "editCropFrame"
                visible: picture.showFrame
                x: picture.cropX - picture.unit
                y: picture.cropY - win.editor.unitY
                width: picture.cropW + 2 * picture.unit
                height: picture.cropH + 2 * win.editor.unitY
                color: "transparent"
                border.width: picture.unit
                border.color: Theme.accent
            }

            Repeater {
                model: picture.showHandles ? 8 : 0
                Rectangle {
                    required property int index
                    readonly property int side: (Math.round(7 * win.dpr) | 1)
                    readonly property real size: side / win.dpr
                    readonly property real fx: [0, 0.5, 1, 1, 1, 0.5, 0, 0][index]
                    readonly property real fy: [0, 0, 0, 0.5, 1, 1, 1, 0.5][index]
                    x: win.onPixel(picture.cropX + fx * picture.cropW - size / 2)
                    y: win.onPixel(picture.cropY + fy * picture.cropH - size / 2)
                    width: size
                    height: size
                    color: Theme.accentFill
                    border.width: 1 / win.dpr
                    border.color: Theme.accentText
                }
            }

            AnnotateObjects {
                anchors.fill: parent
                annot: win.annotation
                keyTarget: keyItem
                sx: win.editor.scaleX
                sy: win.editor.scaleY
                unitX: win.editor.unitX
                unitY: win.editor.unitY
                dpr: win.dpr
                visible: win.editor.open
                onKeyForwarded: (key, modifiers) => win.editor.keyPressed(key, modifiers)
            }

            Rectangle {
                readonly property rect m: win.annotation ? win.annotation.marquee : Qt.rect(0, 0, 0, 0)
                visible: m.width > 0
                x: m.x * picture.sx
                y: m.y * picture.sy
                width: m.width * picture.sx
                height: m.height * picture.sy
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                border.width: picture.unit
                border.color: Theme.accent
            }
        }
    }

    // A short word over the picture; it keeps its last words while it fades.
    Item {
        id: noticePanel
        objectName: "editNotice"
        property string shown: ""
        readonly property string words: win.editor.notice
        onWordsChanged: if (words !== "") shown = words
        width: Math.ceil((noticeText.implicitWidth + 20) / 4) * 4
        height: 28
        x: win.onPixel(Math.max(4, Math.min(view.x + (view.width - width) / 2, win.width - width - 4)))
        y: win.onPixel(view.y + 12)
        z: 4
        opacity: words !== "" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        visible: opacity > 0

        Hook { anchors.fill: parent; part: Theme.menuFrame; extra: ({"floating": true}); dpr: win.dpr }
        Text {
            id: noticeText
            anchors.centerIn: parent
            text: noticePanel.shown
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontCaption
            color: Theme.text
        }
    }

    Item {
        id: strip
        objectName: "editStrip"
        x: 0
        y: win.stripY
        width: win.width
        height: win.editor.stripHeight
        z: 3

        Rectangle {
            visible: !win.pin
            width: parent.width
            height: 1 / win.dpr
            color: Theme.windowEdge
        }

        AnnotateSmartHint {
            annot: win.annotation
            dpr: win.dpr
            x: win.margin
            anchors.verticalCenter: parent.verticalCenter
            visible: !stylePanel.visible && found > 0
        }

        AnnotateStylePanel {
            id: stylePanel
            objectName: "editStylePanel"
            annot: win.annotation
            dpr: win.dpr
            x: win.pin ? 0 : win.margin
            anchors.verticalCenter: parent.verticalCenter
            visible: win.annotation ? win.annotation.panelVisible : false
            direction: win.editor.toolbarBelow ? 1 : -1
            flat: win.pin
            tipHost: win.pin ? win.editor : null
        }

        // The window widens for the size and the zoom beside the style row;
        // only where the screen is too narrow for them do they give way, size first.
        Row {
            id: statusRow
            spacing: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter

            Text {
                id: sizeLabel
                objectName: "editSizeText"
                anchors.verticalCenter: parent.verticalCenter
                visible: !stylePanel.visible || stylePanel.x + stylePanel.width + 12
                    <= strip.width - 12 - win.statusWidth
                text: win.editor.sizeText
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontCaption
                color: Theme.subtext
            }

            Item {
                id: zoomButton
                objectName: "editZoomButton"
                width: zoomLabel.implicitWidth + 16
                height: 28
                visible: !stylePanel.visible || stylePanel.x + stylePanel.width + 12 <= strip.width - 12 - width
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("缩放")
                Accessible.onPressAction: { win.editor.toggleFit(); win.focusKeys() }

                Hook {
                    anchors.fill: parent
                    part: Theme.keySurface
                    role: "footer"
                    flat: true
                    hovered: zoomMouse.containsMouse
                    pressed: zoomMouse.pressed
                    dpr: win.dpr
                }
                Text {
                    id: zoomLabel
                    anchors.centerIn: parent
                    text: win.editor.zoomText
                    font.pixelSize: Theme.fontCaption
                    color: Theme.text
                }
                MouseArea {
                    id: zoomMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: { win.editor.toggleFit(); win.focusKeys() }
                }
            }
        }
    }

    // The separators of the pin-mode band.
    Rectangle {
        visible: win.pin
        z: 3
        width: win.width
        height: 1 / win.dpr
        y: win.onPixel(win.editor.toolbarBelow ? win.bandY + win.editor.toolbarRow : win.editor.stripHeight)
        color: Theme.windowEdge
    }
    Rectangle {
        visible: win.pin
        z: 3
        width: win.width
        height: 1 / win.dpr
        y: win.onPixel(win.editor.toolbarBelow ? win.bandY : win.editor.topHeight)
        color: Theme.windowEdge
    }

    // Takes the keys; no input method, so letters stay tool keys.
    Item {
        id: keyItem
        objectName: "editKeys"
        focus: true
        Keys.onPressed: event => win.keyPressed(event)
        Keys.onReleased: event => win.keyReleased(event)
    }

    WindowEdge { fill: win.color; body: !win.pin; z: 5 }
}
