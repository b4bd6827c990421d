import QtQuick
import QtQuick.Window
import Quillet

// One monitor's capture overlay: the frozen picture, the shade, the hover
// outline, the selection with its handles, the toolbar, the size, the
// magnifier and the notice. Every event goes to the session.
Window {
    id: overlay
    required property CaptureSession session
    required property CaptureScreen screenModel

    readonly property real sx: screenModel.scaleX
    readonly property real sy: screenModel.scaleY
    readonly property real dpr: screenModel.dpr
    readonly property int line: Math.max(1, Math.round(dpr))
    readonly property rect selection: screenModel.selection
    readonly property rect hover: screenModel.hover
    readonly property bool selectedHere: selection.width > 0
    readonly property bool hoverHere: hover.width > 0 && !selectedHere
    readonly property rect shown: selectedHere ? selection : hover
    readonly property bool home: screenModel.home
    readonly property bool homeSelected: selectedHere && home

    function px(v) { return v * sx }
    function py(v) { return v * sy }
    function snap(v) { return Math.round(v * dpr) / dpr }

    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.Tool
    color: "black"
    title: "截图"

    CaptureToolbarButtons {
        id: table
    }

    CaptureImage {
        objectName: "capturePicture"
        x: 0
        y: 0
        width: overlay.px(overlay.screenModel.pixels.width)
        height: overlay.py(overlay.screenModel.pixels.height)
        image: overlay.screenModel.image
    }

    AnnotationCanvas {
        objectName: "captureAnnotations"
        readonly property rect area: overlay.screenModel.annotationArea
        x: overlay.px(area.x)
        y: overlay.py(area.y)
        width: overlay.px(area.width)
        height: overlay.py(area.height)
        visible: overlay.selectedHere
        model: overlay.session.annotation
        sparse: true
        scaleX: overlay.sx
        scaleY: overlay.sy
    }

    // The shade: four rectangles around the clear area, or one without it.
    Item {
        id: shade
        objectName: "captureShade"
        anchors.fill: parent
        visible: overlay.screenModel.dimmed
        readonly property bool clear: overlay.selectedHere || overlay.hoverHere
        readonly property real clearLeft: clear ? Math.max(0, overlay.px(overlay.shown.x)) : 0
        readonly property real clearTop: clear ? Math.max(0, overlay.py(overlay.shown.y)) : 0
        readonly property real clearRight: clear ? Math.min(width, overlay.px(overlay.shown.x + overlay.shown.width)) : 0
        readonly property real clearBottom: clear ? Math.min(height, overlay.py(overlay.shown.y + overlay.shown.height)) : 0
        readonly property color tint: Qt.rgba(0, 0, 0, 0.45)

        Rectangle { color: shade.tint; x: 0; y: 0; width: shade.width; height: shade.clear ? shade.clearTop : shade.height }
        Rectangle {
            visible: shade.clear
            color: shade.tint; x: 0; y: shade.clearBottom; width: shade.width; height: shade.height - shade.clearBottom
        }
        Rectangle {
            visible: shade.clear
            color: shade.tint; x: 0; y: shade.clearTop; width: shade.clearLeft; height: shade.clearBottom - shade.clearTop
        }
        Rectangle {
            visible: shade.clear
            color: shade.tint; x: shade.clearRight; y: shade.clearTop; width: shade.width - shade.clearRight
            height: shade.clearBottom - shade.clearTop
        }
    }

    Rectangle {
        objectName: "captureHover"
        visible: overlay.hoverHere
        x: overlay.px(overlay.hover.x)
        y: overlay.py(overlay.hover.y)
        width: overlay.px(overlay.hover.width)
        height: overlay.py(overlay.hover.height)
        color: "transparent"
        border.width: overlay.px(overlay.line)
        border.color: Theme.accent
    }

    Item {
        id: frame
        objectName: "captureSelection"
        visible: overlay.selectedHere
        x: overlay.px(overlay.selection.x)
        y: overlay.py(overlay.selection.y)
        width: overlay.px(overlay.selection.width)
        height: overlay.py(overlay.selection.height)
        readonly property int handle: Math.round(7 * overlay.dpr) | 1

        Rectangle {
            x: -overlay.px(overlay.line)
            y: -overlay.py(overlay.line)
            width: parent.width + 2 * overlay.px(overlay.line)
            height: parent.height + 2 * overlay.py(overlay.line)
            color: "transparent"
            border.width: overlay.px(overlay.line)
            border.color: Theme.accent
        }
        Repeater {
            model: overlay.session.gridLines && overlay.selection.width >= 48 && overlay.selection.height >= 48
                && overlay.session.annotation.tool < 0 ? 4 : 0
            Item {
                objectName: "captureGridLine"
                readonly property bool vertical: index < 2
                readonly property int at: Math.round((vertical ? overlay.selection.width : overlay.selection.height) * (index % 2 + 1) / 3) - 1
                x: vertical ? overlay.px(at) : 0
                y: vertical ? 0 : overlay.py(at)
                width: vertical ? overlay.px(2) : frame.width
                height: vertical ? frame.height : overlay.py(2)
                Rectangle {
                    color: Qt.rgba(0, 0, 0, 0.35)
                    width: parent.vertical ? overlay.px(1) : parent.width
                    height: parent.vertical ? parent.height : overlay.py(1)
                }
                Rectangle {
                    color: Qt.rgba(1, 1, 1, 0.7)
                    x: parent.vertical ? overlay.px(1) : 0
                    y: parent.vertical ? 0 : overlay.py(1)
                    width: parent.vertical ? overlay.px(1) : parent.width
                    height: parent.vertical ? parent.height : overlay.py(1)
                }
            }
        }
        Repeater {
            model: [[0, 0], [0.5, 0], [1, 0], [0, 0.5], [1, 0.5], [0, 1], [0.5, 1], [1, 1]]
            Rectangle {
                objectName: "captureHandle"
                x: overlay.px(Math.round(overlay.selection.width * modelData[0]) - Math.floor(frame.handle / 2))
                y: overlay.py(Math.round(overlay.selection.height * modelData[1]) - Math.floor(frame.handle / 2))
                width: overlay.px(frame.handle)
                height: overlay.py(frame.handle)
                color: Theme.accentFill
                border.width: overlay.px(1)
                border.color: Theme.accentText
            }
        }
    }

    AnnotateLayer {
        anchors.fill: parent
        session: overlay.session
        screenModel: overlay.screenModel
        annot: overlay.session.annotation
        keyTarget: keyItem
        here: overlay.selectedHere
        home: overlay.homeSelected || (!overlay.selectedHere && overlay.home)
        area: overlay.screenModel.annotationArea
        barRect: Qt.rect(toolbar.x, toolbar.y, toolbar.width, toolbar.height)
        blockRect: Qt.rect(toolbar.x, toolbar.y, toolbar.width, toolbar.height)
        toolbarSide: toolbar.y >= overlay.py(overlay.selection.y + overlay.selection.height) ? "below"
            : toolbar.y + toolbar.height <= overlay.py(overlay.selection.y) ? "above" : "inside"
        toolbarShown: toolbar.visible
    }

    CaptureSizeBox {
        id: sizeBox
        session: overlay.session
        screenModel: overlay.screenModel
        keyTarget: keyItem
        dpr: overlay.dpr
        shown: overlay.shown
        selectedHere: overlay.homeSelected
        hoverHere: overlay.hoverHere && overlay.home
        areaWidth: overlay.width
        areaHeight: overlay.height
        avoid: toolbar.visible ? Qt.rect(toolbar.x, toolbar.y, toolbar.width, toolbar.height) : Qt.rect(0, 0, 0, 0)
    }

    // The toolbar: the way out and where the picture goes.
    Rectangle {
        id: toolbar
        objectName: "captureToolbar"
        visible: overlay.homeSelected && !overlay.screenModel.adjusting && !overlay.session.toolbarHidden
            && !overlay.session.quickPicking
        width: Theme.snapUp(buttons.implicitWidth + 8, overlay.dpr)
        height: Theme.snapUp(buttons.implicitHeight + 8, overlay.dpr)
        readonly property point place: overlay.screenModel.placeToolbar(overlay.selection, width, height)
        x: overlay.snap(place.x)
        y: overlay.snap(place.y)
        radius: 6
        color: Theme.background
        border.width: Theme.edge(overlay.dpr)
        border.color: Theme.windowEdge
        // Steps aside while an annotation gesture runs under it.
        readonly property rect gesture: {
            const b = overlay.session.annotation.gestureBounds
            const a = overlay.screenModel.annotationArea
            return Qt.rect(a.x + b.x, a.y + b.y, b.width, b.height)
        }
        readonly property bool underGesture: overlay.session.annotation.gestureActive
            && overlay.px(gesture.x + gesture.width) > x && overlay.px(gesture.x) < x + width
            && overlay.py(gesture.y + gesture.height) > y && overlay.py(gesture.y) < y + height
        opacity: underGesture ? 0 : 1
        enabled: !underGesture
        Behavior on opacity { NumberAnimation { duration: 100 } }

        Row {
            id: buttons
            anchors.centerIn: parent
            spacing: 2
            FlatButton {
                objectName: "capturePinButton"
                flat: true
                dpr: overlay.dpr
                glyph: table.glyph("pin")
                Accessible.name: table.name("pin")
                keyboardActivation: false
                onClicked: overlay.session.act(CaptureSession.Pin)
            }
            CaptureSaveButton {
                dpr: overlay.dpr
                direct: overlay.session.saveDirect
                onSaveRequested: overlay.session.act(CaptureSession.Save)
                onSavePreviousRequested: overlay.session.act(CaptureSession.SavePrevious)
                onSaveAsRequested: overlay.session.act(CaptureSession.SaveAs)
                onSavePdfRequested: overlay.session.act(CaptureSession.SavePdf)
                onKeyForwarded: event => keyItem.handlePress(event)
                onKeyReleased: event => keyItem.handleRelease(event)
            }
            FlatButton {
                objectName: "captureCancelButton"
                flat: true
                dpr: overlay.dpr
                glyph: table.glyph("cancel")
                Accessible.name: table.name("cancel")
                keyboardActivation: false
                onClicked: overlay.session.act(CaptureSession.Cancel)
            }
            FlatButton {
                objectName: "captureCopyButton"
                highlighted: true
                dpr: overlay.dpr
                glyph: table.glyph("copy")
                Accessible.name: table.name("copy")
                keyboardActivation: false
                onClicked: overlay.session.act(CaptureSession.Copy)
            }
        }
    }

    // The magnifier: 15 × 15 picture pixels, the position and the colour.
    Rectangle {
        id: magnifier
        objectName: "captureMagnifier"
        readonly property int cells: 15
        readonly property int cell: Math.max(1, Math.round(11 * overlay.dpr))
        readonly property real edge: Math.max(1, Math.round(overlay.dpr)) / overlay.dpr
        visible: overlay.screenModel.magnifierShown && overlay.screenModel.hasImage
        width: loupe.width + 2 * edge
        height: loupe.height + 2 * edge + texts.height + 10
        readonly property point place: overlay.screenModel.placeMagnifier(overlay.screenModel.cursor, width, height)
        x: overlay.snap(place.x)
        y: overlay.snap(place.y)
        color: Theme.background
        border.width: edge
        border.color: Theme.windowEdge

        CaptureLoupe {
            id: loupe
            objectName: "captureLoupe"
            x: magnifier.edge
            y: magnifier.edge
            width: overlay.px(magnifier.cells * magnifier.cell)
            height: overlay.py(magnifier.cells * magnifier.cell)
            image: overlay.screenModel.loupe
            Rectangle {
                y: overlay.py(7 * magnifier.cell)
                width: parent.width
                height: overlay.py(magnifier.cell)
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25)
            }
            Rectangle {
                x: overlay.px(7 * magnifier.cell)
                width: overlay.px(magnifier.cell)
                height: parent.height
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25)
            }
            Rectangle {
                x: overlay.px(7 * magnifier.cell)
                y: overlay.py(7 * magnifier.cell)
                width: overlay.px(magnifier.cell)
                height: overlay.py(magnifier.cell)
                color: "transparent"
                border.width: overlay.px(1)
                border.color: Theme.accentText
            }
        }
        Column {
            id: texts
            x: 8
            y: overlay.snap(loupe.y + loupe.height + 5)
            width: magnifier.width - 16
            spacing: 2
            Text {
                width: parent.width
                elide: Text.ElideRight
                color: Theme.text
                font.pixelSize: Theme.fontCaption
                text: "位置 %1, %2".arg(overlay.screenModel.cursor.x + overlay.screenModel.origin.x)
                    .arg(overlay.screenModel.cursor.y + overlay.screenModel.origin.y)
            }
            Row {
                spacing: 6
                Rectangle {
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    color: overlay.screenModel.color !== "" ? overlay.screenModel.color : "transparent"
                    border.width: 1
                    border.color: Theme.windowEdge
                }
                Text {
                    width: texts.width - 18
                    elide: Text.ElideRight
                    color: Theme.text
                    font.pixelSize: Theme.fontCaption
                    text: overlay.screenModel.colorText
                }
            }
            Text {
                width: parent.width
                elide: Text.ElideRight
                color: Theme.subtext
                font.pixelSize: Theme.fontCaption
                text: overlay.session.annotation.picking ? "单击取色 · Esc 取消"
                    : overlay.screenModel.flash !== "" ? overlay.screenModel.flash : "C 复制 · Shift 换格式"
            }
        }
    }

    CaptureKeyHints {
        anchors.fill: parent
        session: overlay.session
        annot: overlay.session.annotation
        keyTarget: keyItem
        here: overlay.session.hasSelection ? overlay.homeSelected : overlay.screenModel.cursorHere
        dpr: overlay.dpr
        blockers: !overlay.homeSelected ? [] : [
            Qt.rect(overlay.px(overlay.selection.x), overlay.py(overlay.selection.y), overlay.px(overlay.selection.width),
                overlay.py(overlay.selection.height)),
            Qt.rect(sizeBox.x, sizeBox.y, sizeBox.visible ? sizeBox.width : 0, sizeBox.height),
            Qt.rect(toolbar.x, toolbar.y, toolbar.visible ? toolbar.width : 0, toolbar.height)]
        overlaps: [Qt.rect(magnifier.x, magnifier.y, magnifier.visible ? magnifier.width : 0, magnifier.height)]
        pointer: overlay.screenModel.cursorHere
            ? Qt.point(overlay.px(overlay.screenModel.cursor.x), overlay.py(overlay.screenModel.cursor.y)) : Qt.point(-100000, -100000)
        readonly property rect work: overlay.screenModel.workArea
        area: Qt.rect(overlay.px(work.x), overlay.py(work.y), overlay.px(work.width), overlay.py(work.height))
    }

    CapturePointer {
        anchors.fill: parent
        z: -1
        shape: overlay.screenModel.cursorShape
        dpr: overlay.dpr
        brushSize: overlay.screenModel.brushSize
        brushColor: overlay.screenModel.brushColor

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            cursorShape: undefined
            onPositionChanged: mouse => overlay.session.mouseMoved(overlay.screenModel.index, mouse.x, mouse.y)
            onEntered: overlay.session.mouseMoved(overlay.screenModel.index, mouseX, mouseY)
            onExited: overlay.session.mouseLeft(overlay.screenModel.index)
            onPressed: mouse => overlay.session.mousePressed(overlay.screenModel.index, mouse.x, mouse.y, mouse.button)
            onReleased: mouse => overlay.session.mouseReleased(overlay.screenModel.index, mouse.x, mouse.y, mouse.button)
            onDoubleClicked: mouse => {
                if (mouse.button === Qt.LeftButton)
                    overlay.session.mouseDoubleClicked(overlay.screenModel.index, mouse.x, mouse.y)
            }
            onWheel: wheel => overlay.session.wheeled(overlay.screenModel.index, wheel.x, wheel.y, wheel.angleDelta.y)
        }
    }

    // Takes every key first, without an input method, so letters reach the session.
    Item {
        id: keyItem
        focus: true
        Keys.enabled: true

        function handlePress(event) {
            if (event.key === Qt.Key_Shift && event.isAutoRepeat) {
                event.accepted = true
                return
            }
            event.accepted = overlay.session.keyPressed(event.key, event.modifiers, event.isAutoRepeat)
        }
        function handleRelease(event) {
            if (!event.isAutoRepeat)
                overlay.session.keyReleased(event.key)
        }
        Keys.onPressed: event => handlePress(event)
        Keys.onReleased: event => handleRelease(event)
        Connections {
            target: overlay.session
            function onActiveChanged() {
                if (overlay.session.active)
                    keyItem.forceActiveFocus()
            }
        }
    }
}
