import QtQuick
import Quillet

// The card of shortcut hints in a bottom corner of the monitor; it steps to
// the other corner when something takes this one, wraps its words narrower
// or rises along the edge where that clears it, and fades while the pointer
// is near. Where nothing clears it, it lies over what it may cover (the
// selection), see-through, away from the pointer where it can: asked for,
// it always shows.
Item {
    id: hints
    objectName: "captureKeyHints"
    required property CaptureSession session
    required property AnnotationModel annot
    required property Item keyTarget
    property bool here: false
    property bool suppressed: false
    property real dpr: 1
    property var blockers: []
    // Rectangles it keeps clear of while it can and lies over when nothing else is left.
    property var coverable: []
    property var overlaps: []
    property point pointer: Qt.point(-100000, -100000)
    property rect area

    readonly property int margin: 16
    readonly property int gap: 12
    readonly property int nearPointer: 32
    readonly property real seeThrough: 0.15
    readonly property real overCoverable: 0.85
    readonly property int fadeMs: 150
    readonly property int fadeOutMs: 100
    readonly property int padX: 12
    readonly property int padY: 10
    readonly property int rowGap: 6
    readonly property int columnGap: 12
    readonly property int capPad: 6
    readonly property int capGap: 4
    readonly property int footerGap: 8
    readonly property int buttonPad: 8
    readonly property int textSize: Theme.menuTextSize
    readonly property int capFont: Theme.menuCaptionSize
    readonly property int capHeight: Theme.keycapHeight
    readonly property int rowHeight: Math.max(capHeight, textSize + 6)
    readonly property int buttonHeight: capHeight + 4

    readonly property var rows: session.keyHints
    property var shownRows: []
    property int corner: 0
    property bool jumping: true

    readonly property var tool: annot && annot.tool >= 0 && annot.tool < annot.tools.length ? annot.tools[annot.tool] : null
    readonly property int toolKind: tool ? tool.kind : -1

    function rowFor(id) {
        switch (id) {
        case "copyOnSelect": return [[qsTr("松开鼠标")], qsTr("直接复制并结束，不出工具条（“选好就复制”开着）")]
        case "wheel": return [[qsTr("滚轮")], qsTr("扩大 / 缩小框选范围")]
        case "tab": return [["Tab"], session.windowsOnly ? qsTr("只检测窗口：开") : qsTr("只检测窗口：关")]
        case "wasd": return [["WASD"], qsTr("微调光标 1 像素，加 Shift 10 像素")]
        case "size": return [["F"], session.hasSelection ? qsTr("输入尺寸、锁定比例、选预设") : qsTr("按预设尺寸或比例框选")]
        case "recall": return [["R", "Shift+R"], qsTr("恢复最近选区")]
        case "history": return [[",", "."], qsTr("翻看之前的截图")]
        case "ocr": return [["Shift+C"], qsTr("识别文字并复制")]
        case "quit": return [["Esc"], qsTr("退出截图")]
        case "copy": return [["Enter", "Ctrl+C"], qsTr("复制")]
        case "save": return [[annot.saveKeyText], annot.saveDirect ? qsTr("保存") : qsTr("另存为")]
        case "pin": return [[annot.pinKeyText], qsTr("贴到屏幕上")]
        case "hang": return [[annot.hangKeyText], qsTr("挂到晾衣绳")]
        case "arrows": return [["← ↑ ↓ →"], qsTr("移动选区，加 Shift 改大小")]
        case "long": {
            const caps = [annot.longKeyText, annot.recordKeyText].filter(k => k !== "")
            const text = annot.longKeyText === "" ? qsTr("录屏") : annot.recordKeyText === "" ? qsTr("长截图") : qsTr("长截图 / 录屏")
            return [caps, text]
        }
        case "recalled":
            return [["R", "Shift+R"], qsTr("最近选区 %1/%2").arg(session.recalledSelection + 1).arg(session.selectionHistoryCount)]
        case "shift": {
            const k = toolKind
            return [["Shift"], k < 0 || k === 0 || k === 1 || k === 9 ? qsTr("按住画正方形、正圆")
                : k === 2 || k === 3 ? qsTr("按住让线吸附 15°") : qsTr("按住画直线")]
        }
        case "width": {
            const k = toolKind
            return [["[", "]"], k === 6 || k === 7 ? qsTr("字号小一档 / 大一档") : k === 8 ? qsTr("格子小一档 / 大一档")
                : k === 9 ? qsTr("遮罩浅一档 / 深一档") : qsTr("细一档 / 粗一档")]
        }
        case "undo": return [["Ctrl+Z", "Ctrl+Y"], qsTr("撤销 / 重做")]
        case "delete": return [["Delete"], qsTr("删除选中的对象")]
        case "toolOff": return [[toolKey(), "Esc"], qsTr("关掉“%1”").arg(tool ? tool.name : "")]
        case "hide": return [["H"], qsTr("隐藏工具条")]
        }
        return [[], ""]
    }
    function toolKey() {
        if (!tool)
            return ""
        const letter = tool.letter || ""
        if (letter === "R")
            return "1"
        if (letter === "A")
            return "3"
        return letter !== "" ? letter : String(tool.digit)
    }

    // Rectangles that only touch do not meet, though the sums placing them
    // at fractional scales miss by a rounding error.
    readonly property real slack: 0.001
    function meets(r, x, y, w, h) {
        return r.width > 0 && r.height > 0 && r.x < x + w - slack && r.x + r.width > x + slack
            && r.y < y + h - slack && r.y + r.height > y + slack
    }
    function cornerX(c, w) { return c === 0 ? area.x + margin : area.x + area.width - margin - w }
    function bottomY(h) { return area.y + area.height - margin - h }
    // Where the card stands: the corner's column, `lift` above its bottom
    // place, its words wrapped at `wrap` (0: unwrapped), over the coverable
    // rectangles when `over`.
    property real lift: 0
    property real wrap: 0
    property bool over: false
    readonly property real cardY: bottomY(card.height) - lift
    // What the card keeps clear of where it stands.
    readonly property var obstacles: over ? blockers : blockers.concat(coverable)
    // The rectangles of `among` a w x h card would meet at corner c and top y, with the gap round it.
    function hits(among, c, y, w, h) {
        const x = cornerX(c, w) - gap
        return among.filter(r => meets(r, x, y - gap, w + 2 * gap, h + 2 * gap))
    }
    // How far a w x h card rises in corner c's column to stand clear above
    // the rectangles of `among`; -1 when it reaches the area's top first.
    function liftFor(among, c, w, h) {
        let y = bottomY(h)
        for (let round = 0; round <= among.length; ++round) {
            const met = hits(among, c, y, w, h)
            if (met.length === 0)
                return bottomY(h) - y
            y = Math.min(...met.map(r => r.y)) - gap - h
            if (y < area.y + margin)
                return -1
        }
        return -1
    }
    // The card's size with its words wrapped at `at` (0: unwrapped).
    function sizeAt(at) {
        let keysWidth = 0, textWidth = 0, height = 0
        for (let i = 0; i < cells.count; i += 2) {
            const keys = cells.itemAt(i), words = cells.itemAt(i + 1)
            if (!keys || !words)
                continue
            measure.text = words.row[1]
            measure.width = at > 0 ? at : measure.implicitWidth
            keysWidth = Math.max(keysWidth, keys.width)
            textWidth = Math.max(textWidth, Math.min(measure.implicitWidth, measure.width))
            height += Math.max(rowHeight, measure.height) + (i > 0 ? rowGap : 0)
        }
        const gridWidth = keysWidth + columnGap + textWidth
        return {"width": Theme.snapUp(Math.max(gridWidth, footer.implicitWidth), dpr) + 2 * padX,
            "height": Theme.snapUp(height, dpr) + 2 * footerGap + Theme.edge(dpr) + capHeight + 2 * padY,
            "words": textWidth}
    }
    // The place clear of `among`: a bottom corner, with the words wrapped
    // narrower where that frees one, else the corner whose column the card
    // rises least in; null when none is clear.
    function placeAmong(among, sizes, wraps) {
        for (let k = 0; k < wraps.length; ++k)
            for (const c of [0, 1])
                if (hits(among, c, bottomY(sizes[k].height), sizes[k].width, sizes[k].height).length === 0)
                    return {"corner": c, "lift": 0, "wrap": wraps[k]}
        let found = null
        for (let k = 0; k < wraps.length && !found; ++k) {
            for (const c of [0, 1]) {
                const up = liftFor(among, c, sizes[k].width, sizes[k].height)
                if (up >= 0 && (!found || up < found.lift))
                    found = {"corner": c, "lift": up, "wrap": wraps[k]}
            }
        }
        return found
    }
    // The place the card takes when it next comes up: clear of the blockers
    // and the coverable rectangles; else over the coverable ones, away from
    // the pointer and what lies over the card where it can be; null when even
    // the blockers leave no place.
    function bestPlace() {
        const full = sizeAt(0)
        const wraps = [0]
        for (const share of [0.85, 0.7, 0.55, 0.4])
            if (full.words * share >= 120)
                wraps.push(Math.floor(full.words * share))
        const sizes = wraps.map(at => at > 0 ? sizeAt(at) : full)
        const clear = placeAmong(blockers.concat(coverable), sizes, wraps)
        if (clear)
            return Object.assign(clear, {"over": false})
        const near = pointer.x > -100000
            ? [Qt.rect(pointer.x - nearPointer, pointer.y - nearPointer, 2 * nearPointer, 2 * nearPointer)] : []
        const over = placeAmong(blockers.concat(near, overlaps), sizes, wraps) || placeAmong(blockers, sizes, wraps)
        return over ? Object.assign(over, {"over": true}) : null
    }
    readonly property bool placeFree: hits(obstacles, corner, cardY, card.width, card.height).length === 0
        && cardY >= area.y + margin
    readonly property bool covered: {
        const x = cornerX(corner, card.width), y = cardY
        if (pointer.x >= x - nearPointer && pointer.x < x + card.width + nearPointer
            && pointer.y >= y - nearPointer && pointer.y < y + card.height + nearPointer)
            return true
        for (let i = 0; i < overlaps.length; ++i) {
            if (meets(overlaps[i], x, y, card.width, card.height))
                return true
        }
        return false
    }
    readonly property bool wanted: here && session.active && session.keyHintsShown && rows.length > 0 && !suppressed
    readonly property bool showing: wanted && placeFree
    readonly property bool showsRecalled: showing && rows.indexOf("recalled") >= 0

    function take(place) {
        corner = place ? place.corner : 0
        lift = place ? place.lift : 0
        wrap = place ? place.wrap : 0
        over = place ? place.over : false
    }
    // The place changes only while the card is not seen.
    function pickCorner() {
        if (card.opacity > 0)
            return
        const place = bestPlace()
        if (place)
            take(place)
    }
    function later() { Qt.callLater(hints.pickCorner) }
    onBlockersChanged: later()
    onCoverableChanged: later()
    onAreaChanged: later()
    onWantedChanged: pickCorner()
    onRowsChanged: {
        if (rows.length > 0)
            shownRows = rows
    }
    onShownRowsChanged: later()
    function jump() {
        jumping = true
        if (rows.length > 0)
            shownRows = rows
        take(bestPlace())
        Qt.callLater(() => hints.jumping = false)
    }
    Text {
        id: measure
        visible: false
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: hints.textSize
    }
    Connections {
        target: hints.session
        function onActiveChanged() { hints.jump() }
    }
    Component.onCompleted: jump()

    Item {
        id: card
        objectName: "captureKeyHintsCard"
        x: Theme.snap(hints.cornerX(hints.corner, width), hints.dpr)
        y: Theme.snap(hints.cardY, hints.dpr)
        width: Theme.snapUp(Math.max(grid.width, footer.implicitWidth), hints.dpr) + 2 * hints.padX
        height: Theme.snapUp(grid.height, hints.dpr) + 2 * hints.footerGap + Theme.edge(hints.dpr) + hints.capHeight + 2 * hints.padY
        visible: opacity > 0
        opacity: !hints.showing ? 0 : hints.covered && !keepMouse.containsMouse ? hints.seeThrough
            : hints.over ? hints.overCoverable : 1
        onOpacityChanged: {
            if (opacity === 0)
                hints.pickCorner()
        }
        onWidthChanged: hints.later()
        onHeightChanged: hints.later()
        Behavior on opacity {
            enabled: SystemTheme.animations && !hints.jumping
            NumberAnimation {
                duration: card.opacity < (hints.showing ? 1 : 0) ? hints.fadeMs : hints.fadeOutMs
                easing.type: Easing.OutCubic
            }
        }

        Hook { anchors.fill: parent; lazy: true; part: Theme.menuFrame; dpr: hints.dpr }

        component Cap: Item {
            id: cap
            property string text
            height: hints.capHeight
            width: Math.max(height, Theme.snapUp(capText.implicitWidth, hints.dpr) + 12)
            Hook { id: capFace; anchors.fill: parent; part: Theme.keyHint; dpr: hints.dpr }
            Text {
                id: capText
                anchors.centerIn: parent
                anchors.verticalCenterOffset: capFace.out("contentOffsetY", 0)
                text: cap.text
                textFormat: Text.PlainText
                font.pixelSize: hints.capFont
                color: capFace.out("foreground", Theme.text)
            }
        }

        Grid {
            id: grid
            x: hints.padX
            y: hints.padY
            columns: 2
            columnSpacing: hints.columnGap
            rowSpacing: hints.rowGap
            verticalItemAlignment: Grid.AlignVCenter
            Repeater {
                id: cells
                model: hints.shownRows.length * 2
                Item {
                    id: cell
                    required property int index
                    readonly property var row: hints.rowFor(hints.shownRows[Math.floor(index / 2)])
                    readonly property bool keys: index % 2 === 0
                    width: keys ? caps.implicitWidth : text.width
                    height: keys ? hints.rowHeight : Math.max(hints.rowHeight, text.height)
                    Row {
                        id: caps
                        visible: cell.keys
                        spacing: hints.capGap
                        anchors.verticalCenter: parent.verticalCenter
                        Repeater {
                            model: cell.keys ? cell.row[0] : []
                            Row {
                                required property string modelData
                                required property int index
                                spacing: hints.capGap
                                Text {
                                    visible: index > 0
                                    text: "/"
                                    color: Theme.faint
                                    font.pixelSize: hints.capFont
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Cap { text: modelData }
                            }
                        }
                    }
                    Text {
                        id: text
                        objectName: "captureKeyHintsText"
                        visible: !cell.keys
                        anchors.verticalCenter: parent.verticalCenter
                        text: cell.keys ? "" : cell.row[1]
                        width: hints.wrap > 0 ? Math.min(implicitWidth, hints.wrap) : implicitWidth
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: hints.textSize
                    }
                }
            }
        }
        Rectangle {
            x: hints.padX
            y: Theme.snap(grid.y + grid.height + hints.footerGap, hints.dpr)
            width: card.width - 2 * hints.padX
            height: Theme.edge(hints.dpr)
            color: Theme.divider
        }
        Item {
            id: footer
            x: hints.padX
            y: Theme.snap(grid.y + grid.height + 2 * hints.footerGap + Theme.edge(hints.dpr), hints.dpr)
            width: card.width - 2 * hints.padX
            height: hints.buttonHeight
            implicitWidth: footerLeft.implicitWidth + 24 + keep.width - hints.buttonPad
            Row {
                id: footerLeft
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                Cap { text: "?" }
                Text {
                    text: qsTr("隐藏提示")
                    color: Theme.subtext
                    font.pixelSize: hints.capFont
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Item {
                id: keep
                objectName: "captureKeyHintsKeep"
                x: footer.width - width + hints.buttonPad
                width: Theme.snapUp(keepText.implicitWidth, hints.dpr) + 2 * hints.buttonPad
                height: hints.buttonHeight
                anchors.verticalCenter: parent.verticalCenter
                enabled: hints.showing
                Accessible.role: Accessible.Button
                Accessible.name: keepText.text
                Hook {
                    anchors.fill: parent
                    part: Theme.keySurface
                    flat: true
                    role: "footer"
                    hovered: keepMouse.containsMouse
                    pressed: keepMouse.pressed
                    dpr: hints.dpr
                }
                Text {
                    id: keepText
                    anchors.centerIn: parent
                    text: hints.session.keyHintsEnabled ? qsTr("不再显示") : qsTr("一直显示")
                    color: Theme.accent
                    font.pixelSize: hints.capFont
                }
                MouseArea {
                    id: keepMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: mouse => {
                        if (mouse.button !== Qt.LeftButton)
                            return
                        hints.session.keepKeyHints(!hints.session.keyHintsEnabled)
                        hints.keyTarget.forceActiveFocus()
                    }
                }
            }
        }
    }
}
