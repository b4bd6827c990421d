import QtQuick
import Quillet

// What lies over the picture about the annotations: the text line under the
// redaction tool, the selected items' outlines and handles, the box words are
// typed in and the box that renumbers a badge. Only the two boxes take the
// pointer; every other press goes through to the item below.
Item {
    id: view
    required property QtObject annot
    required property Item keyTarget
    property bool here: true
    property real sx: 1
    property real sy: 1
    property real dpr: 1
    property real unitX: sx
    property real unitY: sy
    property rect editArea: Qt.rect(0, 0, 0, 0)

    readonly property real margin: 4
    readonly property real numberWidth: 64
    readonly property real numberHeight: 32
    readonly property real numberPad: 6
    readonly property int handle: Math.round(7 * dpr) | 1

    signal keyForwarded(int key, int modifiers)

    function px(v) { return v * sx }
    function py(v) { return v * sy }
    function snap(v) { return Math.round(v * dpr) / dpr }
    function clampX(x, w) { return Math.max(margin, Math.min(x, width - w - margin)) }
    function clampY(y, h) { return Math.max(margin, Math.min(y, height - h - margin)) }
    function owns(x, y) {
        return editArea.width <= 0 || (x >= editArea.x && x < editArea.x + editArea.width
            && y >= editArea.y && y < editArea.y + editArea.height)
    }
    function roundAway(v) { return v < 0 ? -Math.round(-v) : Math.round(v) }
    function activate(item) {
        if (view.Window.window && !(view.Window.window.flags & Qt.WindowDoesNotAcceptFocus))
            view.Window.window.requestActivate()
        item.forceActiveFocus()
    }
    function giveBackFocus() {
        if (keyTarget)
            keyTarget.forceActiveFocus()
    }

    // The recognised line under the redaction tool.
    Rectangle {
        readonly property rect box: view.annot ? view.annot.textTarget : Qt.rect(0, 0, 0, 0)
        readonly property bool hidden: view.annot ? view.annot.textTargetHidden : false
        readonly property color ink: hidden ? Theme.accent : Theme.danger
        objectName: "textTargetOutline"
        visible: view.here && box.width > 0 && box.height > 0
        x: view.px(box.x) - 2 * view.unitX
        y: view.py(box.y) - 2 * view.unitY
        width: view.px(box.width) + 4 * view.unitX
        height: view.py(box.height) + 4 * view.unitY
        radius: 2
        color: hidden ? "transparent" : Qt.rgba(ink.r, ink.g, ink.b, 0.12)
        border.width: Math.max(1, Math.round(1.5 * view.dpr)) * view.unitX
        border.color: ink
    }

    // The selected items.
    Repeater {
        model: view.here && view.annot ? view.annot.selection : []
        Item {
            id: chosen
            required property var modelData
            readonly property var handles: modelData.handles || []
            readonly property real leftEdge: Math.floor(modelData.x)
            readonly property real topEdge: Math.floor(modelData.y)
            readonly property real rightEdge: Math.ceil(modelData.x + modelData.width)
            readonly property real bottomEdge: Math.ceil(modelData.y + modelData.height)

            Rectangle {
                objectName: "selectionOutline"
                visible: chosen.modelData.box === true || chosen.handles.length === 0
                x: view.px(chosen.leftEdge) - view.unitX
                y: view.py(chosen.topEdge) - view.unitY
                width: view.px(chosen.rightEdge - chosen.leftEdge) + 2 * view.unitX
                height: view.py(chosen.bottomEdge - chosen.topEdge) + 2 * view.unitY
                color: "transparent"
                border.width: view.unitX
                border.color: Theme.accent
            }
            Repeater {
                model: chosen.modelData.curve === true && chosen.handles.length === 4 ? [[0, 2], [1, 3]] : []
                Rectangle {
                    required property var modelData
                    readonly property var from: chosen.handles[modelData[0]]
                    readonly property var to: chosen.handles[modelData[1]]
                    readonly property real dx: view.px(to.x) - view.px(from.x)
                    readonly property real dy: view.py(to.y) - view.py(from.y)
                    objectName: "curveGuide"
                    x: view.px(from.x)
                    y: view.py(from.y) - height / 2
                    width: Math.sqrt(dx * dx + dy * dy)
                    height: view.unitY
                    color: Theme.accent
                    transform: Rotation {
                        origin.x: 0
                        origin.y: view.unitY / 2
                        angle: Math.atan2(dy, dx) * 180 / Math.PI
                    }
                }
            }
            Repeater {
                model: chosen.handles
                Rectangle {
                    required property var modelData
                    readonly property bool control: modelData.control === true
                    objectName: control ? "controlHandle" : "handle"
                    x: view.px(view.roundAway(modelData.x - view.handle / 2 * view.unitX / view.sx))
                    y: view.py(view.roundAway(modelData.y - view.handle / 2 * view.unitY / view.sy))
                    width: view.handle * view.unitX
                    height: view.handle * view.unitY
                    radius: control ? width / 2 : 0
                    color: control ? Theme.background : Theme.accentFill
                    border.width: view.unitX
                    border.color: control ? Theme.accent : Theme.accentText
                }
            }
        }
    }

    // The words being typed.
    Item {
        id: typing
        readonly property var ed: view.annot ? view.annot.editing : ({})
        readonly property bool active: view.here && ed.fontPx !== undefined && view.owns(ed.x, ed.y)
        readonly property bool isNumber: ed.number === true
        readonly property bool borderHot: ed.borderHot === true
        readonly property bool boxed: ed.boxed === true
        readonly property string editKey: active ? String(ed.token) : ""
        readonly property real fontPx: ed.fontPx || 1
        readonly property real ascent: ed.ascent || 0
        readonly property real pitch: ed.pitch || 0
        readonly property real descent: ed.descent !== undefined ? ed.descent : pitch - ascent
        readonly property real pad: ed.pad || 0
        readonly property real stroke: ed.stroke || 0
        readonly property int lines: Math.max(1, field.lineCount)
        readonly property real inkWidth: Math.ceil(field.contentWidth / view.sx - 0.01)
        readonly property real minWidth: Math.max(1, Math.round(view.px(Math.max(1, fontPx / 2))))
        readonly property real minHeight: Math.max(1, Math.round(view.py(ascent + descent)))
        readonly property real contentWidth: field.contentWidth
        readonly property real contentHeight: Math.max(field.contentHeight, view.py(ascent + descent + (lines - 1) * pitch))
        readonly property real originX: view.px(ed.x || 0)
        readonly property real originY: view.py(ed.y || 0)

        anchors.fill: parent
        visible: active

        function report() {
            if (active && !isNumber && view.sx > 0 && view.sy > 0)
                view.annot.setEditingContentSize(Math.ceil(contentWidth / view.sx), Math.ceil(contentHeight / view.sy))
        }
        function placeCaret() {
            if (!active)
                return
            view.activate(field)
            if (ed.clickX === undefined || ed.clickX < 0)
                field.cursorPosition = field.length
            else
                field.cursorPosition = field.positionAt(view.px(ed.x + ed.clickX) - field.x, view.py(ed.y + ed.clickY) - field.y)
        }

        onEditKeyChanged: {
            if (editKey !== "") {
                field.text = ed.text || ""
                report()
                Qt.callLater(placeCaret)
            } else {
                field.text = ""
                view.giveBackFocus()
            }
        }
        onContentWidthChanged: report()
        onContentHeightChanged: report()

        // Every key typed here stays here; the owner's key handling sees none.
        Keys.onPressed: event => event.accepted = true

        Connections {
            target: view.annot
            function onGestureChanged() {
                if (!view.annot.gestureActive && typing.active && !field.activeFocus)
                    field.forceActiveFocus()
            }
        }

        // The frame round the words, on device pixels; dragging it moves the box.
        Item {
            id: frame
            readonly property real padX: typing.boxed ? view.px(typing.pad) + 4 : view.px(typing.stroke) + 6
            readonly property real padY: typing.boxed ? view.py(typing.pad) + 4 : view.py(typing.stroke) + 6
            readonly property real x0: Math.floor((typing.originX - padX) / view.unitX) * view.unitX
            readonly property real x1: Math.ceil((typing.originX + typing.contentWidth + padX) / view.unitX) * view.unitX
            readonly property real y0: Math.floor((typing.originY - padY) / view.unitY) * view.unitY
            readonly property real y1: Math.ceil((typing.originY + typing.contentHeight + padY) / view.unitY) * view.unitY
            visible: !typing.isNumber
            Rectangle {
                x: frame.x0 - view.unitX
                y: frame.y0 - view.unitY
                width: frame.x1 - frame.x0 + 2 * view.unitX
                height: frame.y1 - frame.y0 + 2 * view.unitY
                radius: 2
                color: "transparent"
                border.width: view.unitX
                border.color: Qt.rgba(1, 1, 1, 0.55)
            }
            Rectangle {
                objectName: "textFrame"
                x: frame.x0
                y: frame.y0
                width: frame.x1 - frame.x0
                height: frame.y1 - frame.y0
                radius: 2
                color: typing.borderHot ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08) : "transparent"
                border.width: (typing.borderHot ? Math.max(2, Math.round(1.5 * view.dpr)) : 1) * view.unitX
                border.color: Theme.accent
            }
        }

        // The box behind boxed words, as the compositor will draw it.
        Rectangle {
            objectName: "textBox"
            visible: typing.boxed
            x: view.px((typing.ed.x || 0) - typing.pad)
            y: view.py((typing.ed.y || 0) - typing.pad)
            width: view.px(typing.inkWidth + 2 * typing.pad)
            height: view.py(typing.ascent + typing.descent + (typing.lines - 1) * typing.pitch + 2 * typing.pad)
            radius: view.px(typing.ed.radius || 0)
            color: typing.ed.fill || "transparent"
        }

        // The outline of unboxed words: copies of them in a ring under the field.
        Item {
            id: ring
            readonly property real r: typing.active ? typing.stroke * view.sx : 0
            readonly property int outer: Math.max(12, Math.min(64, Math.ceil(2 * Math.PI * r)))
            readonly property int inner: typing.stroke >= 4 ? Math.ceil(outer / 2) : 0
            readonly property color ink: typing.ed.strokeColor || "#FFFFFF"
            visible: !typing.boxed && r > 0
            Repeater {
                model: ring.visible ? ring.outer + ring.inner : 0
                Text {
                    required property int index
                    objectName: "outlineCopy"
                    readonly property bool outside: index < ring.outer
                    readonly property real angle: outside ? 2 * Math.PI * index / ring.outer
                        : 2 * Math.PI * (index - ring.outer + 0.5) / ring.inner
                    readonly property real distance: outside ? ring.r : ring.r / 2
                    x: field.x + distance * Math.cos(angle)
                    y: field.y + distance * Math.sin(angle)
                    text: field.text
                    textFormat: Text.PlainText
                    renderType: Text.NativeRendering
                    font: field.font
                    color: ring.ink
                }
            }
        }

        FontMetrics { id: metrics; font: field.font }

        TextEdit {
            id: field
            objectName: "annotateTextField"
            x: typing.originX
            y: view.py((typing.ed.y || 0) + typing.ascent) - metrics.ascent
            width: Math.max(Math.ceil(typing.contentWidth), typing.minWidth)
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.NoWrap
            renderType: Text.NativeRendering
            selectByMouse: true
            font.family: view.annot ? view.annot.fontFamily : ""
            font.pointSize: typing.active ? Math.max(1, typing.fontPx * view.sx * 0.75) : 12
            font.bold: typing.ed.bold === true
            font.hintingPreference: Font.PreferVerticalHinting
            color: typing.ed.color || "#000000"
            selectionColor: Theme.textSelection
            selectedTextColor: color

            onTextChanged: if (typing.active) view.annot.setEditingText(text)

            // A resize lays the words out again, which can move the height this is made of:
            // the height is set once the change that moved it has run, never inside it.
            Binding on height {
                value: Math.max(Math.ceil(typing.contentHeight), typing.minHeight)
                delayed: true
            }

            Keys.onPressed: event => {
                const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                const control = (event.modifiers & Qt.ControlModifier) !== 0
                const shift = (event.modifiers & Qt.ShiftModifier) !== 0
                // While an input method composes, Enter and Esc belong to it: the field takes
                // neither as a line break or an end.
                if (enter) {
                    if (inputMethodComposing && !control) {
                        event.accepted = true
                        return
                    }
                    if (control || (typing.isNumber && !shift)) {
                        event.accepted = true
                        view.annot.commitText(text)
                    }
                    return
                }
                if (event.key === Qt.Key_Escape) {
                    event.accepted = true
                    if (inputMethodComposing)
                        return
                    if (view.annot.gestureActive)
                        view.annot.cancelGesture()
                    else
                        view.annot.commitText(text)
                    return
                }
                const modifiers = event.modifiers & (Qt.ShiftModifier | Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)
                if (view.annot.isFinishKey(event.key, modifiers)) {
                    event.accepted = true
                    view.annot.commitText(text)
                    view.keyForwarded(event.key, modifiers)
                }
            }

            // Takes hover from the picture below, so the model's border state stays right.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                hoverEnabled: true
                cursorShape: Qt.IBeamCursor
                readonly property bool reporting: containsMouse && typing.active && !typing.isNumber
                    && view.sx > 0 && view.sy > 0
                function tell() {
                    if (!view.annot)
                        return
                    if (reporting)
                        view.annot.setEditingPointer(Qt.point(Math.round((field.x + mouseX) / view.sx),
                            Math.round((field.y + mouseY) / view.sy)))
                    else
                        view.annot.setEditingPointer(Qt.point(-1, -1))
                }
                onReportingChanged: tell()
                onPositionChanged: tell()
            }
        }

        Text {
            objectName: "noteHint"
            visible: typing.isNumber && field.text === "" && field.preeditText === ""
            x: field.x + 4
            y: field.y
            text: qsTr("输入文字，Esc 跳过")
            color: Theme.subtext
            font: field.font
        }
    }

    // The box that renumbers a badge.
    Item {
        id: numbering
        readonly property var ne: view.annot ? view.annot.numberEdit : ({})
        readonly property bool active: view.here && ne.id !== undefined && view.owns(ne.x, ne.y)
        readonly property string editKey: active ? String(ne.id) : ""
        // The input had the focus in this edit; hiding the box takes it before the key changes.
        property bool focusedInside: false
        objectName: "numberBox"
        visible: active
        width: view.numberWidth
        height: view.numberHeight
        x: view.snap(view.clampX(view.px(ne.x || 0) - width / 2, width))
        y: view.snap(view.clampY(view.py(ne.y || 0) - height / 2, height))

        function open() {
            if (!active)
                return
            view.activate(input)
            input.selectAll()
        }
        onEditKeyChanged: {
            if (editKey !== "") {
                input.text = String(ne.shown)
                Qt.callLater(open)
            } else if (focusedInside) {
                focusedInside = false
                view.giveBackFocus()
            }
        }

        Hook {
            id: face
            anchors.fill: parent
            part: Theme.inputField
            focused: input.activeFocus
            hovered: numberMouse.containsMouse
            dpr: view.dpr
        }
        MouseArea {
            id: numberMouse
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.IBeamCursor
            onPressed: input.forceActiveFocus()
        }
        TextInput {
            id: input
            objectName: "numberInput"
            anchors.fill: parent
            leftPadding: view.numberPad
            rightPadding: view.numberPad
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            validator: IntValidator { bottom: 0; top: 99999 }
            inputMethodHints: Qt.ImhDigitsOnly
            selectByMouse: true
            color: face.out("textColor", Theme.text)
            selectionColor: Theme.textSelection
            selectedTextColor: color
            font.pixelSize: Theme.fontBody

            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    event.accepted = true
                    const words = text.trim()
                    view.annot.setNumber(numbering.ne.id, words === "" ? "" : parseInt(words, 10))
                } else if (event.key === Qt.Key_Escape) {
                    event.accepted = true
                    view.annot.closeNumberEdit()
                }
            }
            onActiveFocusChanged: {
                if (!numbering.active)
                    return
                numbering.focusedInside = activeFocus
                if (!activeFocus)
                    view.annot.closeNumberEdit()
            }
        }
    }
}
