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
    // Set while the overlay draws its frames hidden before the first capture,
    // so the toolbar's items and text are made then and not at the first press.
    property bool warming: false

    function px(v) { return v * sx }
    function py(v) { return v * sy }
    function snap(v) { return Math.round(v * dpr) / dpr }

    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.Tool
    color: "black"
    title: qsTr("截图")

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

    // The shade: four rectangles around the clear area, one without it, or a
    // ring when the corners are rounded.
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
        // The clear area's corners follow the output's rounded corners.
        readonly property real cornerRadius: overlay.selectedHere
            ? Math.min(overlay.px(overlay.session.cornerRadius), overlay.px(overlay.selection.width) / 2,
                overlay.py(overlay.selection.height) / 2) : 0
        readonly property bool squares: !clear || cornerRadius <= 0

        // Each piece is one logical pixel scaled to its size: the software
        // renderer rounds a rectangle's own size up to whole logical pixels,
        // so pieces meeting at a fraction would overlap and shade a line twice.
        component Piece: Rectangle {
            property real across
            property real down
            width: 1
            height: 1
            color: shade.tint
            transform: Scale { xScale: Math.max(0, across); yScale: Math.max(0, down) }
        }
        Piece {
            x: 0; y: 0; across: shade.width; down: shade.clear ? shade.clearTop : shade.height
        }
        Piece {
            visible: shade.clear
            x: 0; y: shade.clearBottom; across: shade.width; down: shade.height - shade.clearBottom
        }
        Piece {
            visible: shade.clear
            x: 0; y: shade.clearTop; across: shade.clearLeft; down: shade.clearBottom - shade.clearTop
        }
        Piece {
            visible: shade.clear
            x: shade.clearRight; y: shade.clearTop; across: shade.width - shade.clearRight
            down: shade.clearBottom - shade.clearTop
        }
        // Rounded, each corner of the clear area is shaded outside its arc by a
        // small ring clipped to the corner: its inner edge is the arc. A ring as
        // big as the window would cost the software renderer a picture of its
        // corners twice its radius square.
        component CornerPiece: Item {
            property bool atRight
            property bool atBottom
            readonly property real r: shade.cornerRadius
            readonly property real side: Math.ceil(4 * r)
            visible: !shade.squares
            x: atRight ? shade.clearRight - r : shade.clearLeft
            y: atBottom ? shade.clearBottom - r : shade.clearTop
            width: r
            height: r
            clip: true
            Rectangle {
                x: (parent.atRight ? 0 : parent.r) - parent.side / 2
                y: (parent.atBottom ? 0 : parent.r) - parent.side / 2
                width: parent.side
                height: parent.side
                radius: parent.side / 2
                color: "transparent"
                border.width: parent.side / 2 - parent.r
                border.color: shade.tint
                antialiasing: true
            }
        }
        Item {
            objectName: "captureCornerRing"
            readonly property real radius: shade.cornerRadius
            anchors.fill: parent
            visible: !shade.squares
            CornerPiece { atRight: false; atBottom: false }
            CornerPiece { atRight: true; atBottom: false }
            CornerPiece { atRight: false; atBottom: true }
            CornerPiece { atRight: true; atBottom: true }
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
        barRect: toolbar.firstRow
        blockRect: toolbar.visibleRows
        toolbarSide: toolbar.side
        toolbarShown: toolbar.visible
        keyHintsShowing: keyHints.showing
        keepClear: sizeBox.visible ? Qt.rect(sizeBox.x, sizeBox.y, sizeBox.width, sizeBox.height) : Qt.rect(0, 0, 0, 0)
    }

    CaptureCodeMarks {
        session: overlay.session
        screenModel: overlay.screenModel
        area: overlay.screenModel.annotationArea
        shown: overlay.selectedHere && !overlay.screenModel.adjusting && !overlay.session.sizeEditing
            && overlay.session.annotation !== null && overlay.session.annotation.tool < 0
            && !overlay.session.annotation.gestureActive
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
        avoid: toolbar.visible ? toolbar.visibleRows : Qt.rect(0, 0, 0, 0)
    }

    // The toolbar with the style panel's row beside it; the row keeps its
    // place whether the panel shows or not.
    Item {
        id: toolbar
        objectName: "captureToolbar"
        readonly property real gap: 4
        readonly property real panelHeight: 40
        readonly property QtObject annot: overlay.session.annotation
        visible: overlay.warming || (overlay.homeSelected && !overlay.screenModel.adjusting
            && !overlay.session.toolbarHidden && !overlay.session.quickPicking)
        width: bar.width
        height: bar.height + gap + panelHeight

        readonly property point autoPlace: overlay.screenModel.placeToolbar(overlay.selection, width, height)
        readonly property string autoSide: {
            const top = overlay.snap(autoPlace.y)
            if (top >= overlay.py(overlay.selection.y + overlay.selection.height))
                return "below"
            if (top + height <= overlay.py(overlay.selection.y))
                return "above"
            return "inside"
        }
        // A place the user gave with the grip; dropped with the selection or a new geometry.
        property bool manual: false
        readonly property bool manuallyPlaced: manual
        property point manualPlace
        property string manualSide: "below"
        property point dragOrigin
        readonly property string side: manual ? manualSide : autoSide
        x: manual ? manualPlace.x : overlay.snap(autoPlace.x)
        y: manual ? manualPlace.y : overlay.snap(autoPlace.y)

        // Which end the shorter row keeps, chosen once for each selection rectangle.
        property bool atEnd: true
        property string atEndFor
        function chooseEnd() {
            const s = overlay.selection
            const key = [s.x, s.y, s.width, s.height].join(",")
            if (!visible || manual || atEndFor === key)
                return
            atEndFor = key
            if (overlay.screenModel.cursorHere)
                atEnd = overlay.px(overlay.screenModel.cursor.x) >= x + width / 2
        }
        onVisibleChanged: chooseEnd()
        Component.onCompleted: chooseEnd()
        Connections {
            target: overlay.screenModel
            function onGeometryChanged() { toolbar.manual = false }
            function onChanged() { toolbar.chooseEnd() }
        }
        Connections {
            target: overlay
            function onHomeSelectedChanged() {
                if (!overlay.homeSelected)
                    toolbar.manual = false
            }
        }

        function rowX(wide) {
            return overlay.snap(Math.max(4 - x, Math.min(atEnd ? width - wide : 0, overlay.width - 4 - x - wide)))
        }
        readonly property real barY: side === "below" ? 0 : panelHeight + gap
        readonly property real panelY: side === "below" ? bar.height + gap : 0
        readonly property bool panelShown: panelLoader.item !== null && panelLoader.item.visible
        // The toolbar's cards and the shown panel, in window coordinates.
        readonly property var visibleRects: {
            const out = bar.rowRects.map(r => Qt.rect(x + bar.x + r.x, y + bar.y + r.y, r.width, r.height))
            if (panelShown)
                out.push(Qt.rect(x + panelLoader.x, y + panelLoader.y, panelLoader.width, panelLoader.height))
            return out
        }
        readonly property rect visibleRows: {
            let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity
            for (const r of visibleRects) {
                left = Math.min(left, r.x)
                top = Math.min(top, r.y)
                right = Math.max(right, r.x + r.width)
                bottom = Math.max(bottom, r.y + r.height)
            }
            return visibleRects.length > 0 ? Qt.rect(left, top, right - left, bottom - top) : Qt.rect(0, 0, 0, 0)
        }
        readonly property rect firstRow: bar.rowRects.length > 0
            ? Qt.rect(x + bar.x + bar.rowRects[0].x, y + bar.y + bar.rowRects[0].y, bar.rowRects[0].width,
                bar.rowRects[0].height) : Qt.rect(0, 0, 0, 0)

        // Steps aside while an annotation gesture runs under its rows.
        readonly property rect gesture: {
            const b = annot.gestureBounds
            const a = overlay.screenModel.annotationArea
            return Qt.rect(overlay.px(a.x + b.x), overlay.py(a.y + b.y), overlay.px(b.width), overlay.py(b.height))
        }
        readonly property bool underGesture: annot.gestureActive && visibleRects.some(r =>
            gesture.x + gesture.width > r.x && gesture.x < r.x + r.width
            && gesture.y + gesture.height > r.y && gesture.y < r.y + r.height)
        opacity: underGesture ? 0 : 1
        enabled: !underGesture
        Behavior on opacity { NumberAnimation { duration: 100 } }

        AnnotateToolbar {
            id: bar
            objectName: "captureToolbarBar"
            y: toolbar.barY
            session: overlay.session
            annot: toolbar.annot
            movable: true
            keyTarget: keyItem
            dpr: overlay.dpr
            maxWidth: overlay.width
            blockRect: toolbar.visibleRows
            keepInSight: Qt.rect(overlay.px(overlay.selection.x), overlay.py(overlay.selection.y),
                overlay.px(overlay.selection.width), overlay.py(overlay.selection.height))
            opensDown: toolbar.side === "below"
            atEnd: toolbar.atEnd
            onMoveStarted: {
                overlay.session.mouseLeft(overlay.screenModel.index)
                toolbar.manualPlace = Qt.point(toolbar.x, toolbar.y)
                toolbar.manualSide = toolbar.side
                toolbar.dragOrigin = toolbar.manualPlace
                toolbar.manual = true
            }
            onMoveBy: (dx, dy) => {
                toolbar.manualPlace = Qt.point(
                    overlay.snap(Math.max(0, Math.min(toolbar.dragOrigin.x + dx, overlay.width - toolbar.width))),
                    overlay.snap(Math.max(0, Math.min(toolbar.dragOrigin.y + dy, overlay.height - toolbar.height))))
            }
            onKeyForwarded: event => keyItem.handlePress(event)
            onKeyReleased: event => keyItem.handleRelease(event)
        }
        readonly property rect smartRect: smartLoader.item && smartLoader.item.visible
            ? Qt.rect(x + smartLoader.x, y + smartLoader.y, smartLoader.item.width, smartLoader.item.height)
            : Qt.rect(0, 0, 0, 0)
        Loader {
            id: smartLoader
            active: !toolbar.panelShown && toolbar.annot.smartFound > 0
            x: item ? toolbar.rowX(item.width) : 0
            y: item ? overlay.snap(toolbar.panelY + (toolbar.panelHeight - item.height) / 2) : 0
            sourceComponent: AnnotateSmartHint { annot: toolbar.annot; dpr: overlay.dpr }
        }
        Loader {
            id: panelLoader
            objectName: "captureStylePanelLoader"
            active: false
            readonly property bool wanted: toolbar.annot.panelVisible
            onWantedChanged: if (wanted) active = true
            Component.onCompleted: if (wanted) active = true
            x: item ? toolbar.rowX(item.width) : 0
            y: toolbar.panelY
            height: toolbar.panelHeight
            sourceComponent: AnnotateStylePanel {
                objectName: "captureStylePanel"
                annot: toolbar.annot
                dpr: overlay.dpr
                height: toolbar.panelHeight
                direction: toolbar.side === "below" ? 1 : -1
                visible: toolbar.annot.panelVisible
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
        // Once there is a selection it never covers the toolbar's buttons.
        readonly property bool coversToolbar: toolbar.visible && toolbar.visibleRects.some(r =>
            x < r.x + r.width && r.x < x + width && y < r.y + r.height && r.y < y + height)
        visible: overlay.screenModel.magnifierShown && overlay.screenModel.hasImage && !coversToolbar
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
                objectName: "captureMagnifierPosition"
                width: parent.width
                elide: Text.ElideRight
                color: Theme.text
                font.pixelSize: Theme.fontCaption
                text: qsTr("位置 %1, %2").arg(overlay.screenModel.cursor.x + overlay.screenModel.origin.x)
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
                objectName: "captureMagnifierHint"
                width: parent.width
                wrapMode: Text.Wrap
                color: Theme.subtext
                font.pixelSize: Theme.fontCaption
                text: overlay.session.annotation.picking ? qsTr("单击取色 · Esc 取消")
                    : overlay.screenModel.flash !== "" ? overlay.screenModel.flash : qsTr("C 复制 · Shift 换格式")
            }
        }
    }

    // Which recent selection R brought back, while the key hints do not say it.
    Item {
        objectName: "captureRecallIndex"
        visible: overlay.session.active && overlay.homeSelected && overlay.session.recalledSelection >= 0
            && overlay.session.keyHints.length > 0 && !keyHints.showsRecalled
        width: Theme.snapUp(recallText.implicitWidth + 24, overlay.dpr)
        height: Theme.snapUp(recallText.implicitHeight + 12, overlay.dpr)
        x: overlay.snap((overlay.width - width) / 2)
        y: overlay.snap(overlay.height - 12 - height)
        Hook { anchors.fill: parent; lazy: true; part: Theme.menuFrame; dpr: overlay.dpr }
        Text {
            id: recallText
            anchors.centerIn: parent
            text: qsTr("最近选区 %1/%2 · R / Shift+R").arg(overlay.session.recalledSelection + 1)
                .arg(overlay.session.selectionHistoryCount)
            color: Theme.subtext
            font.pixelSize: Theme.fontCaption
        }
    }

    CaptureKeyHints {
        id: keyHints
        anchors.fill: parent
        suppressed: bar.keysOpen
        session: overlay.session
        annot: overlay.session.annotation
        keyTarget: keyItem
        here: overlay.session.hasSelection ? overlay.homeSelected : overlay.screenModel.cursorHere
        dpr: overlay.dpr
        blockers: !overlay.homeSelected ? [] : [
            Qt.rect(sizeBox.x, sizeBox.y, sizeBox.visible ? sizeBox.width : 0, sizeBox.height)]
            .concat(toolbar.visible ? toolbar.visibleRects.concat([toolbar.smartRect]) : [])
        coverable: !overlay.homeSelected ? [] : [
            Qt.rect(overlay.px(overlay.selection.x), overlay.py(overlay.selection.y), overlay.px(overlay.selection.width),
                overlay.py(overlay.selection.height))]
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
            if (event.key === Qt.Key_Escape && bar.closeKeys()) {
                event.accepted = true
                return
            }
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
