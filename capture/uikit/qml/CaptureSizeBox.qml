import QtQuick
import QtQuick.Window
import Quillet

// The size of what is hovered or selected; opened (F or a click), it takes a
// typed size, locks a ratio and lists the size presets.
Item {
    id: box
    objectName: "captureSizeBox"
    required property CaptureSession session
    required property CaptureScreen screenModel
    required property Item keyTarget
    property real dpr: 1
    property rect shown
    property bool selectedHere: false
    property bool hoverHere: false
    property real areaWidth: 0
    property real areaHeight: 0
    property rect avoid

    readonly property int pad: 4
    readonly property int rowHeight: 28
    readonly property int fieldWidth: 58
    readonly property int gap: 4
    readonly property int listRow: 30
    readonly property int listWidth: 200
    readonly property real edge: Theme.edge(dpr)

    property bool openedHere: false
    property point openedAt // pixels of the screen
    readonly property bool editing: session.sizeEditing && (selectedHere || (!session.hasSelection && openedHere))
    property bool listOpen: false
    property int current: -1
    property int lead: Qt.Horizontal
    readonly property var presets: session.sizePresets
    readonly property int typedWidth: number(widthField.text)
    readonly property int typedHeight: number(heightField.text)
    readonly property bool typed: typedWidth > 0 && typedHeight > 0
    readonly property bool presentAsSize: {
        for (let i = 0; i < presets.length; ++i) {
            if (!presets[i].ratio && presets[i].width === typedWidth && presets[i].height === typedHeight)
                return true
        }
        return false
    }
    readonly property bool canAdd: typed && !session.sizePresetsFull && !presentAsSize
    readonly property Item face: editing ? panel : label

    visible: (selectedHere || hoverHere || editing) && !session.ocrOnly
    width: face.width
    height: face.height
    readonly property point place: editing && !selectedHere
        ? screenModel.placeMagnifier(openedAt, width, height)
        : screenModel.placeSizeLabel(shown, width, height, avoid)
    x: Theme.snap(place.x, dpr)
    y: Theme.snap(place.y, dpr)

    function number(text) {
        const n = parseInt(text, 10)
        return /^[0-9]+$/.test(text) && n >= 1 && n <= 99999 ? n : 0
    }
    function commit() {
        if (typed)
            session.setSize(typedWidth, typedHeight, lead === Qt.Vertical ? 2 : 1)
    }
    function close() { session.sizeEditing = false }
    function load() {
        widthField.text = shown.width > 0 ? String(shown.width) : ""
        heightField.text = shown.height > 0 ? String(shown.height) : ""
    }
    function follow(orientation) {
        lead = orientation
        const r = session.ratio
        if (!session.ratioLocked || r.width <= 0 || r.height <= 0)
            return
        if (orientation === Qt.Horizontal) {
            const w = number(widthField.text)
            if (w > 0)
                heightField.text = String(Math.max(1, Math.round(w * r.height / r.width)))
        } else {
            const h = number(heightField.text)
            if (h > 0)
                widthField.text = String(Math.max(1, Math.round(h * r.width / r.height)))
        }
    }
    function step(orientation, by) {
        const field = orientation === Qt.Horizontal ? widthField : heightField
        field.text = String(Math.max(1, Math.min(99999, number(field.text) + by)))
        follow(orientation)
        if (session.hasSelection)
            commit()
    }
    function toggleLock() {
        if (session.ratioLocked)
            session.lockRatio(0, 0)
        else if (typed)
            session.lockRatio(typedWidth, typedHeight)
    }
    function choose(index) {
        if (index === presets.length) {
            if (canAdd)
                session.addSizePreset(typedWidth, typedHeight)
        } else if (index >= 0 && index < presets.length) {
            session.applySizePreset(index)
            close()
        }
    }
    function moveCurrent(by) {
        const count = presets.length + 1
        if (current < 0)
            current = by > 0 ? 0 : count - 1
        else
            current = ((current + by) % count + count) % count
    }
    function fieldKey(event, field, orientation) {
        const other = orientation === Qt.Horizontal ? heightField : widthField
        switch (event.key) {
        case Qt.Key_Escape:
            close()
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (listOpen && current >= 0) {
                choose(current)
            } else {
                commit()
                close()
            }
            break
        case Qt.Key_Tab:
        case Qt.Key_Backtab:
            if (session.hasSelection)
                commit()
            other.forceActiveFocus()
            other.selectAll()
            break
        case Qt.Key_Down:
        case Qt.Key_Up: {
            const by = event.key === Qt.Key_Up ? 1 : -1
            if (event.key === Qt.Key_Down && (event.modifiers & Qt.AltModifier))
                listOpen = true
            else if (listOpen)
                moveCurrent(-by)
            else
                step(orientation, (event.modifiers & Qt.ShiftModifier) ? 10 * by : by)
            break
        }
        case Qt.Key_F4:
            listOpen = !listOpen
            current = -1
            break
        default:
            return
        }
        event.accepted = true
    }

    Connections {
        target: box.session
        function onSizeEditingChanged() {
            if (box.session.sizeEditing) {
                box.openedHere = !box.session.hasSelection && box.screenModel.cursorHere
                box.openedAt = box.screenModel.cursor
            }
        }
    }
    onEditingChanged: {
        if (editing) {
            load()
            lead = Qt.Horizontal
            current = -1
            listOpen = !selectedHere
            Qt.callLater(() => {
                if (!box.editing)
                    return
                if (box.Window.window)
                    box.Window.window.requestActivate()
                widthField.forceActiveFocus()
                widthField.selectAll()
            })
        } else {
            listOpen = false
            if (widthField.activeFocus || heightField.activeFocus)
                keyTarget.forceActiveFocus()
        }
    }
    onShownChanged: {
        if (editing && selectedHere)
            load()
    }

    // ---- the label ----
    Rectangle {
        id: label
        objectName: "captureSizeLabel"
        visible: !box.editing
        width: Theme.snapUp(labelRow.implicitWidth + 24, box.dpr)
        height: Theme.snapUp(labelRow.implicitHeight + 8, box.dpr)
        radius: Theme.smallControlRadius
        color: Theme.accentFill
        Row {
            id: labelRow
            anchors.centerIn: parent
            spacing: 4
            Glyph {
                visible: box.session.ratioLocked && box.selectedHere
                glyph: "ph:lock-simple"
                size: 14
                color: Theme.accentText
                anchors.verticalCenter: parent.verticalCenter
            }
            Glyph {
                objectName: "captureSizeWindowsOnly"
                visible: box.session.windowsOnly && !box.selectedHere
                glyph: "ph:app-window"
                size: 14
                color: Theme.accentText
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "captureSizeText"
                text: box.shown.width + " × " + box.shown.height
                color: Theme.accentText
                font.pixelSize: Theme.fontCaption
                anchors.verticalCenter: parent.verticalCenter
            }
            Glyph {
                visible: box.selectedHere
                glyph: "ph:caret-down"
                size: 12
                color: Theme.accentText
                opacity: labelMouse.containsMouse ? 1 : 0.7
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            id: labelMouse
            anchors.fill: parent
            enabled: box.selectedHere && !box.screenModel.adjusting
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onClicked: mouse => {
                if (mouse.button === Qt.LeftButton)
                    box.session.sizeEditing = true
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("输入尺寸或选预设（F）")
    }

    // ---- the panel ----
    component SizeField: FocusScope {
        id: fieldItem
        property int orientation: Qt.Horizontal
        property alias text: input.text
        width: box.fieldWidth
        height: box.rowHeight
        function selectAll() { input.selectAll() }
        Hook {
            id: fieldFace
            anchors.fill: parent
            part: Theme.inputField
            focused: input.activeFocus
            hovered: fieldMouse.containsMouse
            dpr: box.dpr
        }
        MouseArea {
            id: fieldMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.IBeamCursor
            onPressed: input.forceActiveFocus()
            onWheel: wheel => box.step(fieldItem.orientation,
                (wheel.angleDelta.y > 0 ? 1 : -1) * ((wheel.modifiers & Qt.ShiftModifier) ? 10 : 1))
        }
        TextInput {
            id: input
            focus: true
            anchors.fill: parent
            leftPadding: 6
            rightPadding: 6
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            validator: IntValidator { bottom: 1; top: 99999 }
            maximumLength: 5
            inputMethodHints: Qt.ImhDigitsOnly
            selectByMouse: true
            color: fieldFace.out("textColor", Theme.text)
            selectionColor: Theme.textSelection
            // The selection is a light tint: selected digits keep the text colour to stay readable.
            selectedTextColor: color
            font.pixelSize: Theme.fontBody
            onTextEdited: box.follow(fieldItem.orientation)
            Keys.onPressed: event => box.fieldKey(event, fieldItem, fieldItem.orientation)
        }
    }
    component PanelKey: Item {
        id: key
        property string glyph
        property bool checked: false
        signal clicked()
        width: box.rowHeight
        height: box.rowHeight
        opacity: enabled ? 1 : keyFace.out("disabledOpacity", 0.45)
        Accessible.role: Accessible.Button
        Hook {
            id: keyFace
            anchors.fill: parent
            part: Theme.keySurface
            flat: true
            role: "toolbar"
            hovered: keyMouse.containsMouse
            pressed: keyMouse.pressed
            checked: key.checked
            dpr: box.dpr
        }
        Glyph {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: keyFace.out("contentOffsetY", 0)
            glyph: key.glyph
            size: 18
            color: keyFace.out("foreground", key.checked ? Theme.accentText : Theme.text)
        }
        MouseArea {
            id: keyMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: key.clicked()
        }
    }

    Item {
        id: panel
        objectName: "captureSizePanel"
        visible: box.editing
        width: Theme.snapUp(panelRow.implicitWidth + 2 * box.pad, box.dpr)
        height: box.rowHeight + 2 * box.pad
        Keys.onPressed: event => event.accepted = true
        Keys.onReleased: event => event.accepted = true
        Hook { anchors.fill: parent; lazy: true; part: Theme.menuFrame; dpr: box.dpr }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
        Row {
            id: panelRow
            x: box.pad
            y: box.pad
            spacing: box.gap
            SizeField {
                id: widthField
                objectName: "captureSizeWidth"
                orientation: Qt.Horizontal
                Accessible.name: qsTr("宽度（像素）")
            }
            Text {
                text: "×"
                color: Theme.subtext
                font.pixelSize: Theme.fontBody
                height: box.rowHeight
                verticalAlignment: Text.AlignVCenter
            }
            SizeField {
                id: heightField
                objectName: "captureSizeHeight"
                orientation: Qt.Vertical
                Accessible.name: qsTr("高度（像素）")
            }
            PanelKey {
                objectName: "captureSizeLock"
                glyph: box.session.ratioLocked ? "ph:lock-simple" : "ph:lock-simple-open"
                checked: box.session.ratioLocked
                enabled: box.session.ratioLocked || box.typed
                Accessible.name: box.session.ratioLocked ? qsTr("取消锁定比例") : qsTr("锁定比例")
                onClicked: box.toggleLock()
            }
            PanelKey {
                objectName: "captureSizePresets"
                glyph: "ph:caret-down"
                Accessible.name: qsTr("预设尺寸")
                onClicked: {
                    box.listOpen = !box.listOpen
                    box.current = -1
                }
            }
        }

        Item {
            id: list
            objectName: "captureSizeList"
            visible: box.editing && box.listOpen
            width: box.listWidth
            height: Theme.snapUp(rows.height + 2 * box.pad, box.dpr)
            readonly property bool fitsBelow: box.y + panel.height + box.gap + height <= box.areaHeight
            y: fitsBelow ? panel.height + box.gap : -box.gap - height
            x: Math.max(-box.x, Math.min(0, box.areaWidth - box.x - box.listWidth))
            Hook { anchors.fill: parent; lazy: true; part: Theme.menuFrame; dpr: box.dpr }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: wheel => wheel.accepted = true
            }
            component ListRow: Item {
                id: row
                property int index: 0
                property string text
                property string note
                property string glyph
                property bool removable: false
                signal chosen()
                width: box.listWidth - 2 * box.pad
                height: box.listRow
                readonly property bool lit: enabled && (box.current === index || rowMouse.containsMouse)
                Hook {
                    anchors.fill: parent
                    visible: row.lit
                    lazy: true
                    part: Theme.rowHighlight
                    role: "menu"
                    hovered: true
                    dpr: box.dpr
                }
                Glyph {
                    visible: row.glyph !== ""
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: row.glyph
                    size: 16
                    color: row.enabled ? Theme.text : Theme.faint
                }
                Text {
                    x: row.glyph !== "" ? 28 : 10
                    width: (noteText.visible ? noteText.x - 6 : row.width - (removeKey.visible ? 30 : 10)) - x
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: row.text
                    textFormat: Text.PlainText
                    color: row.enabled ? Theme.text : Theme.faint
                    font.pixelSize: Theme.menuTextSize
                }
                Text {
                    id: noteText
                    visible: row.note !== "" && !removeKey.visible
                    x: row.width - 10 - implicitWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.note
                    textFormat: Text.PlainText
                    color: Theme.faint
                    font.pixelSize: Theme.menuCaptionSize
                }
                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: row.chosen()
                }
                Item {
                    id: removeKey
                    objectName: row.objectName + "Remove"
                    visible: row.removable && rowMouse.containsMouse || removeMouse.containsMouse
                    x: row.width - 3 - width
                    y: 3
                    width: 24
                    height: 24
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("删除这个预设")
                    Glyph { anchors.centerIn: parent; glyph: "ph:x"; size: 14; color: Theme.text }
                    MouseArea {
                        id: removeMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            box.current = -1
                            box.session.removeSizePreset(row.index)
                        }
                    }
                }
            }
            Column {
                id: rows
                x: box.pad
                y: box.pad
                Repeater {
                    model: box.presets
                    ListRow {
                        required property var modelData
                        required property int index
                        objectName: "captureSizePreset" + index
                        text: modelData.label
                        note: modelData.ratio ? qsTr("比例") : ""
                        removable: true
                        onChosen: box.choose(index)
                    }
                }
                Item {
                    visible: box.presets.length > 0
                    width: box.listWidth - 2 * box.pad
                    height: 8 + box.edge
                    Rectangle { y: 4; width: parent.width; height: box.edge; color: Theme.divider }
                }
                ListRow {
                    objectName: "captureSizeAdd"
                    index: box.presets.length
                    glyph: "ph:plus"
                    enabled: box.canAdd
                    text: box.typed ? box.typedWidth + " × " + box.typedHeight : qsTr("存为预设")
                    note: !box.typed ? "" : box.canAdd ? qsTr("存为预设") : box.session.sizePresetsFull ? qsTr("预设已满") : qsTr("已在预设里")
                    onChosen: box.choose(index)
                }
            }
        }
    }
}
