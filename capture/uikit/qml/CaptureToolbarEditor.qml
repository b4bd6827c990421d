import QtQuick
import Quillet

// The capture toolbar's two rows as they stand: a click leaves a button off
// the toolbar or puts it back, a drag moves it within its row or to the other
// one, and the keyboard does both. Changes are reported, never stored here.
Item {
    id: editor

    property string order
    property var hidden: []
    property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    signal moved(string order)
    signal toggled(string id, bool shown)

    readonly property var rows: {
        const parts = order.split("|")
        return [0, 1].map(i => i < parts.length ? parts[i].split(",").filter(id => id !== "") : [])
    }
    property var ids: []
    property string current
    property QtObject buttons: null

    property string dragged
    property int targetRow: 0
    property int targetIndex: 0
    property point grab
    property point pointer
    property bool dragCancelled: false

    readonly property var shownRows: {
        if (dragged === "")
            return rows
        const made = rows.map(row => row.filter(id => id !== dragged))
        made[targetRow].splice(Math.min(targetIndex, made[targetRow].length), 0, dragged)
        return made
    }

    readonly property real pad: 4
    readonly property real keyHeight: 36
    readonly property real iconSize: 18
    readonly property real cardHeight: keyHeight + 2 * pad
    readonly property real rowGap: 4
    readonly property int longest: Math.max(1, shownRows[0].length, shownRows[1].length)
    readonly property real pitch: Math.max(iconSize + 1, Math.min(36, Math.floor((width - 8) / longest)))
    readonly property real gap: pitch >= 36 ? 4 : pitch >= 26 ? 2 : 1
    readonly property real keyWidth: pitch - gap
    property bool settled: false
    readonly property bool animate: settled && SystemTheme.animations
    property Item tipTarget: null

    function cardWidth(count) { return 2 * pad + Math.max(1, count) * pitch - gap }
    function placeOf(id) {
        for (let r = 0; r < 2; ++r) {
            const index = shownRows[r].indexOf(id)
            if (index >= 0)
                return {"row": r, "index": index}
        }
        return {"row": 0, "index": 0}
    }
    function nameOf(id) { return buttons && buttons.names && buttons.names[id] ? buttons.names[id] : id }
    function glyphOf(id) { return buttons && buttons.glyphs && buttons.glyphs[id] ? buttons.glyphs[id] : "" }
    function toolKindOf(id) {
        return buttons && buttons.toolKinds && buttons.toolKinds[id] !== undefined ? buttons.toolKinds[id] : -1
    }
    function commit(made) {
        const text = made.map(row => row.join(",")).join("|")
        if (text !== order)
            moved(text)
    }
    function click(id) {
        current = id
        toggled(id, hidden.indexOf(id) >= 0)
    }
    function aim() {
        targetRow = pointer.y < cardHeight + rowGap / 2 ? 0 : 1
        const others = rows[targetRow].filter(id => id !== dragged).length
        targetIndex = Math.max(0, Math.min(others, Math.round((pointer.x - grab.x - pad) / pitch)))
    }
    function startDrag(id, at, grabbed) {
        grab = grabbed
        pointer = at
        const place = placeOf(id)
        targetRow = place.row
        targetIndex = place.index
        dragCancelled = false
        dragged = id
        current = id
        forceActiveFocus()
        aim()
    }
    function endDrag() {
        if (dragged === "")
            return
        commit(dragCancelled ? rows : shownRows)
        dragged = ""
    }
    function keepCurrent() {
        if (rows[0].indexOf(current) < 0 && rows[1].indexOf(current) < 0)
            current = rows[0].length > 0 ? rows[0][0] : rows[1].length > 0 ? rows[1][0] : ""
    }
    function step(dx, dy, moving) {
        const place = placeOf(current)
        if (current === "")
            return
        if (moving) {
            const made = rows.map(row => row.slice())
            made[place.row].splice(place.index, 1)
            const row = Math.max(0, Math.min(1, place.row + dy))
            made[row].splice(Math.max(0, Math.min(made[row].length, place.index + dx)), 0, current)
            commit(made)
            return
        }
        if (dy !== 0) {
            const other = rows[1 - place.row]
            if (other.length > 0)
                current = other[Math.min(place.index, other.length - 1)]
            return
        }
        const row = rows[place.row]
        current = row[Math.max(0, Math.min(row.length - 1, place.index + dx))]
    }

    onRowsChanged: {
        const all = rows[0].concat(rows[1]).slice().sort()
        if (all.join(",") !== ids.join(","))
            ids = all
        keepCurrent()
    }
    Component.onCompleted: {
        const catalogue = Qt.createComponent("CaptureToolbarButtons.qml")
        if (catalogue.status === Component.Ready)
            buttons = catalogue.createObject(editor)
        Qt.callLater(() => editor.settled = true)
    }

    implicitHeight: 2 * cardHeight + rowGap
    activeFocusOnTab: true
    Accessible.role: Accessible.List
    Accessible.name: qsTr("工具条上的按钮")
    Accessible.description: qsTr("方向键选按钮，空格显示或隐藏，Ctrl 加方向键移动")

    Keys.onPressed: event => {
        const moving = (event.modifiers & Qt.ControlModifier) !== 0
        if (event.key === Qt.Key_Escape && dragged !== "") {
            dragCancelled = true
            event.accepted = true
        } else if (event.key === Qt.Key_Left) {
            step(-1, 0, moving)
        } else if (event.key === Qt.Key_Right) {
            step(1, 0, moving)
        } else if (event.key === Qt.Key_Up) {
            step(0, -1, moving)
        } else if (event.key === Qt.Key_Down) {
            step(0, 1, moving)
        } else if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (current !== "")
                click(current)
        } else {
            return
        }
        event.accepted = true
    }

    Repeater {
        model: 2
        Rectangle {
            objectName: "captureToolbarEditorRow" + index
            y: index * (editor.cardHeight + editor.rowGap)
            width: Theme.snap(editor.cardWidth(editor.shownRows[index].length), editor.dpr)
            height: editor.cardHeight
            color: Theme.control
            border.color: Theme.controlBorder
            border.width: Theme.edge(editor.dpr)
            radius: Theme.controlRadius
            Behavior on width {
                enabled: editor.animate
                NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
            }
        }
    }

    Repeater {
        model: editor.ids
        Item {
            id: key
            required property string modelData
            readonly property string keyId: modelData
            readonly property bool off: editor.hidden.indexOf(keyId) >= 0
            readonly property bool dragging: editor.dragged === keyId
            readonly property var place: editor.placeOf(keyId)
            readonly property real restX: Theme.snap(editor.pad + place.index * editor.pitch, editor.dpr)
            readonly property real restY: Theme.snap(place.row * (editor.cardHeight + editor.rowGap) + editor.pad, editor.dpr)
            readonly property bool primary: keyId === "copy" && !off

            objectName: "captureToolbarEditorKey_" + keyId
            width: editor.keyWidth
            height: editor.keyHeight
            z: dragging ? 2 : 1
            x: dragging ? Theme.snap(Math.max(0, Math.min(editor.width - width, editor.pointer.x - editor.grab.x)), editor.dpr)
                : restX
            y: dragging ? Theme.snap(Math.max(0, Math.min(editor.height - height, editor.pointer.y - editor.grab.y)), editor.dpr)
                : restY
            Behavior on x {
                enabled: editor.animate && !key.dragging
                NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
            }
            Behavior on y {
                enabled: editor.animate && !key.dragging
                NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
            }
            Accessible.role: Accessible.CheckBox
            Accessible.name: editor.nameOf(keyId)
            Accessible.checkable: true
            Accessible.checked: !off
            Accessible.onToggleAction: editor.click(keyId)
            Accessible.onPressAction: editor.click(keyId)

            Hook {
                id: face
                anchors.fill: parent
                part: Theme.keySurface
                role: "toolbar"
                flat: !key.primary && !hover.hovered
                highlighted: key.primary
                hovered: hover.hovered
                pressed: tap.pressed
                dpr: editor.dpr
            }
            AnnotateToolIcon {
                visible: editor.toolKindOf(key.keyId) >= 0
                anchors.centerIn: parent
                kind: editor.toolKindOf(key.keyId)
                size: editor.iconSize
                color: face.out("foreground", key.primary ? Theme.accentText : Theme.text)
                opacity: key.off ? 0.35 : 1
            }
            Glyph {
                visible: editor.toolKindOf(key.keyId) < 0
                anchors.centerIn: parent
                glyph: editor.glyphOf(key.keyId)
                size: editor.iconSize
                color: face.out("foreground", key.primary ? Theme.accentText : Theme.text)
                opacity: key.off ? 0.35 : 1
            }
            Rectangle {
                visible: editor.activeFocus && editor.current === key.keyId
                anchors.fill: parent
                color: "transparent"
                border.width: 2
                border.color: Theme.text
                radius: Theme.controlRadius
            }
            HoverHandler {
                id: hover
                onHoveredChanged: {
                    if (hovered)
                        editor.tipTarget = key
                    else if (editor.tipTarget === key)
                        editor.tipTarget = null
                }
            }
            TapHandler {
                id: tap
                // A press let go without a drag is a click, however long it was held.
                longPressThreshold: 3600
                onTapped: editor.click(key.keyId)
            }
            DragHandler {
                id: drag
                objectName: "captureToolbarEditorDrag"
                target: null
                dragThreshold: Math.max(8, Qt.styleHints.startDragDistance)
                cursorShape: Qt.ClosedHandCursor
                onActiveChanged: {
                    if (active)
                        editor.startDrag(key.keyId, key.mapToItem(editor, centroid.position), centroid.pressPosition)
                    else
                        editor.endDrag()
                }
                onCentroidChanged: {
                    if (!active || !key.dragging)
                        return
                    editor.pointer = key.mapToItem(editor, centroid.position)
                    editor.aim()
                }
            }
            Connections {
                target: editor
                function onDragCancelledChanged() {
                    if (editor.dragCancelled && key.dragging) {
                        drag.enabled = false
                        drag.enabled = true
                    }
                }
            }
        }
    }

    HoverTip {
        target: editor.dragged === "" ? editor.tipTarget : null
        text: !target ? "" : target.off ? qsTr("%1（已隐藏）").arg(editor.nameOf(target.keyId)) : editor.nameOf(target.keyId)
        dpr: editor.dpr
    }
}
