import QtQuick
import QtQuick.Window
import Quillet

// The capture toolbar: the annotation tools, undo and redo, reading, other
// ways of capturing, where the picture goes, the key list and the way out.
// Two cards beside a capture's selection, or one card in the editing window.
// It keeps no state beyond what it shows: tools and history come from the
// model, rows and availability from the session; actions go to the session,
// or out through `action` without one.
Item {
    id: bar
    property QtObject session: null
    required property QtObject annot
    property bool editor: false
    property bool movable: false
    property Item keyTarget: null
    property bool ocrAvailable: session ? session.ocrAvailable === true : false
    property string copyText: qsTr("复制")
    property string sourceFileName: ""
    property bool pinnable: true
    property bool hangable: session ? session.lineAvailable === true : false
    property rect blockRect: Qt.rect(0, 0, 0, 0)
    // What the key list leaves in sight when it cannot open beside the toolbar (the selection).
    property rect keepInSight: Qt.rect(0, 0, 0, 0)
    property bool opensDown: true
    property real dpr: 1
    property bool flat: false
    property var popupHost: null
    property bool pin: false
    property string pinEditKey: ""
    property bool pinEditFinishes: false
    property bool atEnd: false

    signal action(int which)
    signal moveStarted()
    signal moveBy(real dx, real dy)
    signal keyForwarded(var event)
    signal keyReleased(var event)

    readonly property real pad: 4
    readonly property real spacing: 4
    readonly property real buttonHeight: 36
    readonly property real toolWidth: 32
    readonly property real helpWidth: 24
    readonly property real iconSize: 18
    readonly property real separatorWidth: 8
    readonly property real separatorHeight: 20
    readonly property real rowGap: 4
    readonly property real popupGap: 4
    readonly property real popupMargin: 4
    readonly property real popupPadX: 16
    readonly property real popupPadY: 12
    readonly property real popupTitleGap: 8
    readonly property real popupColumnGap: 16
    readonly property real popupRowGap: 6

    readonly property bool dragging: gripMouse.moving
    // Buttons the settings leave off, and those whose feature this capture lacks.
    readonly property var hidden: {
        if (!session)
            return []
        const off = session.hiddenButtons ? Array.from(session.hiddenButtons) : []
        const absent = session.unavailableButtons ? Array.from(session.unavailableButtons) : []
        return off.concat(absent)
    }
    readonly property CaptureToolbarButtons buttons: CaptureToolbarButtons {}
    readonly property var rowIds: {
        if (editor)
            return [buttons.editorRow]
        const rows = session && session.toolbarRows ? Array.from(session.toolbarRows) : []
        return rows.map(row => String(row).split(",").map(id => id.trim()))
    }
    readonly property var firstRow: rowIds.length > 0 ? laidOut(rowIds[0], 0) : []
    readonly property var secondRow: !editor && rowIds.length > 1 ? laidOut(rowIds[1], -1) : []
    readonly property bool keysDetached: popupHost !== null && popupHost !== undefined
    readonly property CaptureKeyList keyList: CaptureKeyList {
        editor: bar.editor
        annot: bar.annot
        pin: bar.pin
        hangable: bar.hangable
        pinEditKey: bar.pinEditKey
        pinEditFinishes: bar.pinEditFinishes
        sourceFileName: bar.sourceFileName
    }
    readonly property var keyRows: keyList.rows
    readonly property bool twoRows: !editor
    readonly property bool secondShown: twoRows && secondRow.length > 0
    // The rows as cards: a row that would run wider than `maxWidth` (0: no
    // limit) goes on in a card of its own, broken at a separator where it can.
    property real maxWidth: 0
    readonly property real cardHeight: buttonHeight + 2 * pad
    // The grip and the select button before the first row's slots.
    readonly property real leadWidth: (movable ? helpWidth + spacing : 0) + toolWidth
    readonly property var cardRows: wrapped(firstRow, leadWidth).concat(secondShown ? wrapped(secondRow, 0) : [])
    readonly property bool flipped: cardRows.length > 1 && !opensDown
    readonly property var rowRects: {
        const out = [Qt.rect(card1.x, card1.y, card1.width, card1.height)]
        for (let i = 0; i < moreCards.count; ++i) {
            const card = moreCards.itemAt(i)
            if (card && card.number < cardRows.length)
                out.push(Qt.rect(card.x, card.y, card.width, card.height))
        }
        return out
    }
    readonly property var hostWindow: Window.window

    property var tip: null
    property bool keysOpen: false

    readonly property bool annotateToolbar: true

    width: {
        let widest = card1.width
        for (let i = 0; i < moreCards.count; ++i) {
            const card = moreCards.itemAt(i)
            if (card && card.number < cardRows.length)
                widest = Math.max(widest, card.width)
        }
        return widest
    }
    height: cardRows.length * cardHeight + (cardRows.length - 1) * rowGap

    // The help button's slot: when it goes, so do the list and its tip.
    readonly property bool helpShown: firstRow.indexOf("help") >= 0 || secondRow.indexOf("help") >= 0
    onHelpShownChanged: {
        if (helpShown)
            return
        closeKeys()
        if (tip && tip.item && tip.item.objectName === "captureToolbarHelp")
            tip = null
    }
    onVisibleChanged: if (!visible) closeKeys()
    onKeysOpenChanged: keysOpen ? openKeys() : dropKeys()
    Component.onDestruction: dropKeys()

    function act(which) {
        if (session)
            session.act(which)
        else
            action(which)
    }
    function closeKeys() {
        if (!keysOpen)
            return false
        keysOpen = false
        return true
    }
    function shows(id) { return hidden.indexOf(id) < 0 }
    function snap(v) { return Math.round(v * dpr) / dpr }
    function hover(item, hovered, tool) {
        if (hovered)
            tip = {"item": item, "tool": tool}
        else if (tip && tip.item === item)
            tip = null
    }
    function laidOut(ids, after) {
        const out = []
        let last = after
        for (const id of ids) {
            if (id === "" || !buttons.entry(id) || !shows(id) || (id === "pin" && !pinnable) || (id === "hang" && !hangable)
                || (id === "round" && !session))
                continue
            const group = buttons.group(id)
            if (last >= 0 && group !== last)
                out.push("|")
            out.push(id)
            last = group
        }
        return out
    }
    function slotWidth(id) {
        return id === "|" ? separatorWidth : id === "save" ? 56 : id === "help" ? helpWidth : toolWidth
    }
    // A row's slots in lines no wider than maxWidth, the first after `lead`.
    function wrapped(ids, lead) {
        if (maxWidth <= 0)
            return [ids]
        const room = maxWidth - 2 * pad
        const widthOf = (line, start) => line.reduce((w, id, i) => w + (i > 0 || start > 0 ? spacing : 0)
            + slotWidth(id), start)
        const out = []
        let line = [], start = lead
        for (const id of ids) {
            while (line.length > 0 && widthOf(line.concat([id]), start) > room && line.some(s => s !== "|")) {
                const cut = line.lastIndexOf("|")
                out.push(cut > 0 ? line.slice(0, cut) : line)
                line = cut > 0 ? line.slice(cut + 1) : []
                start = 0
            }
            if (!(id === "|" && line.length === 0 && start === 0))
                line.push(id)
        }
        out.push(line)
        return out
    }
    // Where the k-th card stands: the first row next to the selection.
    function cardY(k) { return (flipped ? cardRows.length - 1 - k : k) * (cardHeight + rowGap) }
    function toolOf(kind) {
        const list = annot && annot.tools ? annot.tools : []
        for (const entry of list) {
            if (entry.kind === kind)
                return entry
        }
        return null
    }
    // The keys a tool's tip shows: the digit alone where the letter picks
    // the area in a capture.
    function toolKeys(entry) {
        if (!entry)
            return ""
        const letter = entry.letter ? String(entry.letter) : ""
        const digit = entry.digit !== undefined ? Number(entry.digit) : 0
        if (letter === "" || (!editor && (digit === 1 || digit === 3)))
            return String(digit)
        return digit === 0 ? letter : letter + " / " + digit
    }
    function keyText(name) { return annot && annot[name] ? String(annot[name]) : "" }

    // ---- the action buttons ----
    readonly property var actionIds: ["undo", "redo", "ocr", "table", "formula", "translate", "qr", "long", "record",
        "delay", "round", "pin", "hang", "cancel", "copy"]
    function actionName(id) {
        switch (id) {
        case "undo": return qsTr("撤销")
        case "redo": return qsTr("重做")
        case "ocr": return qsTr("识别文字")
        case "table": return qsTr("识别表格")
        case "formula": return qsTr("公式")
        case "translate": return qsTr("翻译")
        case "qr": return qsTr("二维码")
        case "long": return qsTr("长截图")
        case "record": return qsTr("录屏")
        case "delay": return qsTr("延时")
        case "round": return qsTr("圆角")
        case "pin": return qsTr("贴图")
        case "hang": return qsTr("挂到晾衣绳")
        case "cancel": return qsTr("取消")
        case "copy": return copyText
        }
        return ""
    }
    function actionTip(id) {
        const radius = session && session.cornerRadius ? session.cornerRadius : 0
        switch (id) {
        case "undo": return annot && annot.undoLabel ? qsTr("撤销 %1").arg(annot.undoLabel) : qsTr("撤销")
        case "redo": return annot && annot.redoLabel ? qsTr("重做 %1").arg(annot.redoLabel) : qsTr("重做")
        case "ocr": return ocrAvailable ? qsTr("识别文字：打开识别结果窗口")
            : qsTr("识别文字：安装增强文字识别后继续，安装后可离线使用")
        case "table": return ocrAvailable ? qsTr("识别表格：直接复制成表格，可以粘进 Excel / WPS")
            : qsTr("识别表格：安装增强文字识别后继续，安装后可离线使用")
        case "formula": return qsTr("公式识别：把图里的公式转成 LaTeX，可改、可复制为 Word 公式等")
        case "translate": return qsTr("翻译：把图里的文字翻译好，贴在原来的位置；用“翻译”插件里设好的服务")
        case "qr": return qsTr("二维码：识别选区里的二维码，可复制文字或打开链接")
        case "long": return qsTr("长截图：滚动着截下选区里更长的内容")
        case "record": return qsTr("区域录屏：录制选区里的操作，保存为 MP4 或 GIF")
        case "delay": return qsTr("延时：关掉这次截图，倒计时后重新截（秒数在设置里选）")
        case "round": return radius > 0 ? qsTr("圆角 %1 像素：再点一下换下一档，右键改回直角").arg(radius)
            : qsTr("圆角：点一下，复制、保存、贴图的图片四角变圆（6、12、20 像素三档），这次截图有效")
        case "pin": return qsTr("贴图：留在屏幕上，可拖动、缩放")
        case "hang": return qsTr("挂到晾衣绳：挂在屏幕顶部，之后单击复制或拖进别的程序；不改剪贴板")
        case "cancel": return qsTr("取消")
        case "copy": return copyText
        }
        return ""
    }
    function actionKeys(id) {
        switch (id) {
        case "undo": return "Ctrl+Z"
        case "redo": return "Ctrl+Y"
        case "formula": return editor ? "" : "Shift+F"
        case "qr": return "Q"
        case "long": return keyText("longKeyText")
        case "record": return keyText("recordKeyText")
        case "delay": return "Ctrl+Shift+D"
        case "pin": return keyText("pinKeyText")
        case "hang": return keyText("hangKeyText")
        case "cancel": return "Esc"
        case "copy": return "Enter"
        }
        return ""
    }
    function actionEnabled(id) {
        if (id === "undo")
            return annot ? annot.canUndo === true : false
        if (id === "redo")
            return annot ? annot.canRedo === true : false
        return true
    }
    function actionOn(id) { return id === "round" && session ? session.cornerRadius > 0 : false }
    function actionClicked(id) {
        switch (id) {
        case "undo": if (annot) annot.undo(); return
        case "redo": if (annot) annot.redo(); return
        case "ocr": act(CaptureSession.Ocr); return
        case "table": act(CaptureSession.OcrTable); return
        case "formula": act(CaptureSession.Formula); return
        case "translate": act(CaptureSession.OcrTranslate); return
        case "qr": act(CaptureSession.Qr); return
        case "long": act(CaptureSession.Long); return
        case "record": act(CaptureSession.Record); return
        case "delay": act(CaptureSession.Delay); return
        case "round": if (session) session.stepCornerRadius(); return
        case "pin": act(CaptureSession.Pin); return
        case "hang": act(CaptureSession.Hang); return
        case "cancel": act(CaptureSession.Cancel); return
        case "copy": act(CaptureSession.Copy); return
        }
    }
    function actionRightClicked(id) {
        if (id === "ocr")
            act(CaptureSession.OcrTable)
        else if (id === "round" && session)
            session.setCornerRadius(0)
    }
    function hasRightClick(id) { return id === "ocr" || id === "round" }
    function actionObjectName(id) {
        switch (id) {
        case "ocr": return "captureToolbarOcr"
        case "table": return "captureToolbarTable"
        case "round": return "captureToolbarRound"
        case "hang": return "captureToolbarHang"
        }
        return "captureToolbar_" + id
    }

    // ---- the key list ----
    property Item keysPopup: null
    property var keysWindow: null
    // The list's pairs of columns and the height it shows, scrolling the rest.
    property int keysPairs: 1
    property real keysShownHeight: Infinity
    readonly property int keysMostPairs: 3
    readonly property real keysTextWidth: 320
    function openKeys() {
        keysPairs = 1
        keysShownHeight = Infinity
        if (keysDetached) {
            if (!keysWindow)
                keysWindow = keysWindowComponent.createObject(bar)
            arrangeKeysWindow()
            if (popupHost.prepareMenuWindow)
                popupHost.prepareMenuWindow(keysWindow)
            keysWindow.show()
        } else {
            const content = hostWindow ? hostWindow.contentItem : null
            if (!content)
                return
            if (!keysPopup)
                keysPopup = keysLayerComponent.createObject(content)
            keysPopup.visible = true
            keysPopup.arrange()
            const frame = hostWindow.frame !== undefined ? hostWindow.frame : null
            if (frame && frame.addPopup)
                frame.addPopup(keysPopup.card)
        }
    }
    function dropKeys() {
        if (keysPopup)
            keysPopup.visible = false
        if (keysWindow)
            keysWindow.hide()
    }
    // The free rectangles of a width x height window, `popupMargin` off its
    // edges and `popupGap` off each obstacle, each as large as it can be.
    function freeRects(windowWidth, windowHeight, obstacles) {
        const grown = obstacles.filter(r => r.width > 0 && r.height > 0).map(r => Qt.rect(r.x - popupGap,
            r.y - popupGap, r.width + 2 * popupGap, r.height + 2 * popupGap))
        const left = popupMargin, top = popupMargin, right = windowWidth - popupMargin, bottom = windowHeight - popupMargin
        const edges = (a, b, starts, ends) => [a, b].concat(starts, ends).filter(v => v >= a && v <= b)
            .sort((p, q) => p - q).filter((v, i, all) => i === 0 || v !== all[i - 1])
        const xs = edges(left, right, grown.map(r => r.x), grown.map(r => r.x + r.width))
        const ys = edges(top, bottom, grown.map(r => r.y), grown.map(r => r.y + r.height))
        const clear = (x0, y0, x1, y1) => !grown.some(r => r.x < x1 && r.x + r.width > x0 && r.y < y1 && r.y + r.height > y0)
        const found = []
        for (let i = 0; i < xs.length; ++i)
            for (let j = i + 1; j < xs.length; ++j)
                for (let k = 0; k < ys.length; ++k)
                    for (let l = k + 1; l < ys.length; ++l)
                        if (clear(xs[i], ys[k], xs[j], ys[l]))
                            found.push(Qt.rect(xs[i], ys[k], xs[j] - xs[i], ys[l] - ys[k]))
        // Only those no other one holds.
        return found.filter(r => !found.some(o => o !== r && o.x <= r.x && o.y <= r.y
            && o.x + o.width >= r.x + r.width && o.y + o.height >= r.y + r.height))
    }
    // Where the list goes among the free rectangles: the pairs of columns
    // and the room that show the most of it (all of it in the fewest pairs
    // where it fits), placed as near the rows' right end as the room lets.
    // Null when it fits in none.
    function keysChoice(card, rooms) {
        let best = null
        for (const room of rooms) {
            for (let pairs = 1; pairs <= keysMostPairs; ++pairs) {
                const size = card.sizeFor(pairs)
                if (size.width > room.width)
                    break
                const shown = Math.min(1, (room.height - card.chromeHeight) / Math.max(1, size.height - card.chromeHeight))
                if (shown <= 0)
                    continue
                if (!best || shown > best.shown + 0.001)
                    best = {"pairs": pairs, "room": room, "shown": shown, "size": size}
                if (shown >= 1)
                    break
            }
        }
        return best
    }
    function keysPlaceIn(choice) {
        const room = choice.room
        const width = choice.size.width, height = Math.min(choice.size.height, room.height)
        const clamp = (v, lo, hi) => Math.max(lo, Math.min(v, hi))
        const wantY = opensDown ? blockRect.y + blockRect.height + popupGap : blockRect.y - popupGap - height
        return Qt.point(snap(clamp(blockRect.x + blockRect.width - width, room.x, room.x + room.width - width)),
            snap(clamp(wantY, room.y, room.y + room.height - height)))
    }
    // Opens below or above the toolbar in the window: x is the right edge of
    // the rows minus the list's width. The place when no free room holds the list.
    function keysPlace(listWidth, listHeight, windowWidth, windowHeight) {
        const clamp = (v, size, extent) => Math.max(popupMargin, Math.min(v, extent - size - popupMargin))
        const roomBelow = windowHeight - (blockRect.y + blockRect.height) >= listHeight + popupGap + popupMargin
        const roomAbove = blockRect.y >= listHeight + popupGap + popupMargin
        const x = clamp(blockRect.x + blockRect.width - listWidth, listWidth, windowWidth)
        const down = opensDown ? roomBelow : !roomAbove
        const y = down ? blockRect.y + blockRect.height + popupGap : blockRect.y - popupGap - listHeight
        return Qt.point(snap(x), snap(clamp(y, listHeight, windowHeight)))
    }
    function arrangeKeysWindow() {
        const card = keysWindow.card
        const area = popupHost && popupHost.screenArea ? popupHost.screenArea(bar.mapToGlobal(0, 0))
            : Qt.rect(0, 0, Screen.desktopAvailableWidth, Screen.desktopAvailableHeight)
        const choice = keysChoice(card, [Qt.rect(0, 0, area.width, area.height)])
        keysPairs = choice ? choice.pairs : 1
        keysShownHeight = choice ? choice.room.height : area.height
        keysWindow.width = choice ? choice.size.width : card.width
        keysWindow.height = Math.min(choice ? choice.size.height : card.height, Math.floor(keysShownHeight / 4) * 4)
        placeKeysWindow(keysWindow)
    }
    function placeKeysWindow(popup) {
        if (!hostWindow)
            return
        const corner = bar.mapToGlobal(blockRect.x + blockRect.width - bar.x, blockRect.y - bar.y)
        const area = popupHost && popupHost.screenArea ? popupHost.screenArea(Qt.point(corner.x, corner.y))
            : Qt.rect(0, 0, Screen.desktopAvailableWidth, Screen.desktopAvailableHeight)
        const below = hostWindow.y + hostWindow.height + popupGap
        const above = hostWindow.y - popupGap - popup.height
        const fitsBelow = below + popup.height <= area.y + area.height
        const fitsAbove = above >= area.y
        const down = opensDown ? (fitsBelow || !fitsAbove) : !(fitsAbove || !fitsBelow)
        const x = Math.max(area.x, Math.min(corner.x - popup.width, area.x + area.width - popup.width))
        const y = Math.max(area.y, Math.min(down ? below : above, area.y + area.height - popup.height))
        popup.x = Math.round(x)
        popup.y = Math.round(y)
    }
    Connections {
        target: bar.hostWindow
        enabled: bar.keysDetached
        function onActiveChanged() {
            if (bar.hostWindow && !bar.hostWindow.active)
                bar.closeKeys()
        }
    }

    // ---- the cards ----
    Item {
        id: card1
        objectName: "captureToolbarRow1"
        width: row1.width + 2 * bar.pad
        height: bar.cardHeight
        x: bar.atEnd ? bar.snap(bar.width - width) : 0
        y: bar.cardY(0)
        Hook {
            anchors.fill: parent
            visible: !bar.flat
            part: Theme.menuFrame
            extra: ({"floating": true})
            dpr: bar.dpr
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            hoverEnabled: true
            cursorShape: Qt.ArrowCursor
            onWheel: wheel => wheel.accepted = true
        }
        Row {
            id: row1
            x: bar.pad
            y: bar.pad
            spacing: bar.spacing
            height: bar.buttonHeight

            Item {
                id: grip
                objectName: "captureToolbarGrip"
                visible: bar.movable
                width: bar.helpWidth
                height: bar.buttonHeight
                activeFocusOnTab: true
                readonly property bool lit: gripMouse.containsMouse || bar.dragging
                readonly property string tip: qsTr("按住拖动工具条")
                readonly property string tipKeys: ""
                Accessible.role: Accessible.Grip
                Accessible.name: qsTr("移动工具条")
                Accessible.description: qsTr("按住拖动；聚焦后可用方向键移动，Shift 加速")
                onVisibleChanged: {
                    if (!visible && activeFocus && bar.keyTarget)
                        bar.keyTarget.forceActiveFocus()
                }
                Glyph {
                    anchors.centerIn: parent
                    iconName: "dots-six-vertical"
                    size: bar.iconSize
                    color: grip.lit ? Theme.text : Theme.subtext
                }
                Rectangle {
                    anchors.fill: parent
                    visible: grip.activeFocus
                    color: "transparent"
                    radius: Theme.controlRadius
                    border.width: Theme.edge(bar.dpr)
                    border.color: Theme.text
                }
                MouseArea {
                    id: gripMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    property bool moving: false
                    property point from
                    onContainsMouseChanged: bar.hover(grip, containsMouse, -1)
                    onPressed: mouse => {
                        from = gripMouse.mapToGlobal(mouse.x, mouse.y)
                        moving = true
                        bar.closeKeys()
                        bar.moveStarted()
                        bar.moveBy(0, 0)
                    }
                    onPositionChanged: mouse => {
                        if (!moving)
                            return
                        const at = gripMouse.mapToGlobal(mouse.x, mouse.y)
                        bar.moveBy(at.x - from.x, at.y - from.y)
                    }
                    onReleased: moving = false
                    onCanceled: moving = false
                }
                Keys.onPressed: event => {
                    const step = event.modifiers & Qt.ShiftModifier ? 10 : 1
                    const moves = {[Qt.Key_Left]: [-step, 0], [Qt.Key_Right]: [step, 0], [Qt.Key_Up]: [0, -step],
                        [Qt.Key_Down]: [0, step]}
                    const move = moves[event.key]
                    if (move) {
                        event.accepted = true
                        bar.moveStarted()
                        bar.moveBy(move[0], move[1])
                    } else if (event.key === Qt.Key_Shift && event.isAutoRepeat) {
                        event.accepted = true
                    } else if (event.key === Qt.Key_Escape && bar.keysOpen) {
                        event.accepted = true
                        bar.closeKeys()
                    } else {
                        event.accepted = bar.session ? bar.session.keyPressed(event.key, event.modifiers,
                            event.isAutoRepeat) : false
                    }
                }
                Keys.onReleased: event => {
                    if (!event.isAutoRepeat && bar.session)
                        bar.session.keyReleased(event.key)
                }
            }
            ToolbarButton {
                objectName: "captureToolbarSelect"
                readonly property bool current: on
                iconName: "cursor"
                on: bar.annot ? bar.annot.tool < 0 : true
                tip: qsTr("选择：点选画好的标注，再移动、修改或删除")
                tipKeys: "Esc"
                Accessible.name: qsTr("选择")
                onClicked: if (bar.annot) bar.annot.tool = -1
            }
            Repeater {
                model: bar.cardRows[0]
                delegate: slotDelegate
            }
        }
    }
    // The second card and those a narrow window wraps the rows into; kept
    // while unused, so that a card stays the same item as the rows change.
    Repeater {
        id: moreCards
        model: 5
        Item {
            id: card
            required property int index
            readonly property int number: index + 1
            readonly property var slots: number < bar.cardRows.length ? bar.cardRows[number] : []
            objectName: "captureToolbarRow" + (number + 1)
            visible: number < bar.cardRows.length
            width: row.width + 2 * bar.pad
            height: bar.cardHeight
            x: bar.atEnd ? bar.snap(bar.width - width) : 0
            y: bar.cardY(number)
            Hook {
                anchors.fill: parent
                visible: !bar.flat
                part: Theme.menuFrame
                extra: ({"floating": true})
                dpr: bar.dpr
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                hoverEnabled: true
                cursorShape: Qt.ArrowCursor
                onWheel: wheel => wheel.accepted = true
            }
            Row {
                id: row
                x: bar.pad
                y: bar.pad
                spacing: bar.spacing
                height: bar.buttonHeight
                Repeater {
                    model: card.slots
                    delegate: slotDelegate
                }
            }
        }
    }

    // One slot of a row: a separator, a tool, the save or help button or an action.
    Component {
        id: slotDelegate
        Loader {
            required property var modelData
            readonly property string slotId: modelData
            visible: sourceComponent !== null
            sourceComponent: slotId === "|" ? separatorComponent
                : bar.buttons.isTool(slotId) ? toolComponent
                : slotId === "save" ? saveComponent
                : slotId === "help" ? helpComponent
                : bar.actionIds.indexOf(slotId) >= 0 ? actionComponent : null
        }
    }
    Component {
        id: separatorComponent
        Item {
            width: bar.separatorWidth
            height: bar.buttonHeight
            Hook {
                part: Theme.separator
                orientation: Qt.Vertical
                dpr: bar.dpr
                width: parent.width
                height: bar.separatorHeight
                y: bar.snap((parent.height - height) / 2)
            }
        }
    }
    Component {
        id: toolComponent
        ToolbarButton {
            readonly property int kind: bar.buttons.toolKinds[parent.slotId]
            readonly property var entry: bar.toolOf(kind)
            objectName: "captureToolbarTool" + kind
            toolKind: kind
            on: bar.annot ? bar.annot.tool === kind : false
            tip: entry ? String(entry.name) : bar.buttons.name(parent.slotId)
            tipKeys: bar.toolKeys(entry)
            Accessible.name: tip
            onClicked: if (bar.annot) bar.annot.tool = on ? -1 : kind
        }
    }
    Component {
        id: actionComponent
        ToolbarButton {
            readonly property string buttonId: parent.slotId
            objectName: bar.actionObjectName(buttonId)
            glyph: bar.buttons.glyph(buttonId)
            primary: buttonId === "copy"
            enabled: bar.actionEnabled(buttonId)
            on: bar.actionOn(buttonId)
            tip: bar.actionTip(buttonId)
            tipKeys: bar.actionKeys(buttonId)
            rightClickable: bar.hasRightClick(buttonId)
            Accessible.name: bar.actionName(buttonId)
            onClicked: bar.actionClicked(buttonId)
            onRightClicked: bar.actionRightClicked(buttonId)
        }
    }
    Component {
        id: saveComponent
        CaptureSaveButton {
            dpr: bar.dpr
            keyText: bar.keyText("saveKeyText")
            direct: bar.annot ? bar.annot.saveDirect === true : false
            sourceFileName: bar.sourceFileName
            tipsEnabled: !bar.keysOpen && !bar.dragging
            onSaveRequested: bar.act(CaptureSession.Save)
            onSavePreviousRequested: bar.act(CaptureSession.SavePrevious)
            onSaveAsRequested: bar.act(CaptureSession.SaveAs)
            onSavePdfRequested: bar.act(CaptureSession.SavePdf)
            onKeyForwarded: event => bar.keyForwarded(event)
            onKeyReleased: event => bar.keyReleased(event)
        }
    }
    Component {
        id: helpComponent
        ToolbarButton {
            id: helpButton
            objectName: "captureToolbarHelp"
            width: bar.helpWidth
            iconName: "question"
            on: bar.keysOpen
            tip: qsTr("全部按键")
            Accessible.name: tip
            onClicked: bar.keysOpen = !bar.keysOpen
        }
    }

    // A button on the key surface in its toolbar role, flat until hovered.
    component ToolbarButton: Item {
        id: button
        property string iconName
        property string glyph
        property int toolKind: -1
        property bool on: false
        property bool primary: false
        property bool rightClickable: false
        property string tip
        property string tipKeys
        readonly property Item toolbar: {
            let at = parent
            while (at && at.annotateToolbar !== true)
                at = at.parent
            return at
        }
        readonly property real pixelRatio: toolbar ? toolbar.dpr : 1
        readonly property color foreground: face.out("foreground", on || primary ? Theme.accentText : Theme.text)
        signal clicked()
        signal rightClicked()

        width: toolbar ? toolbar.toolWidth : 32
        height: toolbar ? toolbar.buttonHeight : 36
        opacity: enabled ? 1 : face.out("disabledOpacity", 0.45)
        Accessible.role: Accessible.Button
        Accessible.checkable: toolKind >= 0
        Accessible.checked: on
        Accessible.onPressAction: button.clicked()

        Hook {
            id: face
            anchors.fill: parent
            part: Theme.keySurface
            hovered: mouse.containsMouse
            pressed: mouse.pressed
            checked: button.on
            highlighted: button.primary
            flat: !button.primary
            role: "toolbar"
            dpr: button.pixelRatio
        }
        AnnotateToolIcon {
            visible: button.toolKind >= 0
            kind: button.toolKind
            color: button.foreground
            x: Math.round((button.width - width) / 2 * button.pixelRatio) / button.pixelRatio
            y: Math.round(((button.height - height) / 2 + face.out("contentOffsetY", 0)) * button.pixelRatio)
                / button.pixelRatio
        }
        Glyph {
            visible: button.toolKind < 0
            iconName: button.iconName
            glyph: button.glyph
            size: 18
            color: button.foreground
            x: Math.round((button.width - width) / 2 * button.pixelRatio) / button.pixelRatio
            y: Math.round(((button.height - height) / 2 + face.out("contentOffsetY", 0)) * button.pixelRatio)
                / button.pixelRatio
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: button.rightClickable ? Qt.LeftButton | Qt.RightButton : Qt.LeftButton
            onClicked: mouse => mouse.button === Qt.RightButton ? button.rightClicked() : button.clicked()
            onContainsMouseChanged: if (button.toolbar) button.toolbar.hover(button, containsMouse, button.toolKind)
        }
    }

    HoverTip {
        target: bar.visible && !bar.keysOpen && !bar.dragging && bar.tip ? bar.tip.item : null
        text: bar.tip && bar.tip.item ? bar.tip.item.tip : ""
        shortcut: bar.tip && bar.tip.item ? bar.tip.item.tipKeys : ""
        host: bar.popupHost
        dpr: bar.dpr
    }

    // The key list's card: a title over columns of keys and what they do,
    // scrolling what its room does not show.
    Component {
        id: keysCardComponent
        Item {
            id: keysCard
            objectName: "captureKeysCard"
            readonly property real chromeHeight: title.height + bar.popupTitleGap + 2 * bar.popupPadY
            readonly property var laid: sizeFor(bar.keysPairs)
            width: laid.width
            height: Math.min(laid.height, Math.floor(bar.keysShownHeight / 4) * 4)
            // The card's size in that many pairs of columns, from its cells' own sizes.
            function sizeFor(pairs) {
                const columns = 2 * pairs
                const widths = [], heights = []
                for (let i = 0; i < cells.count; ++i) {
                    const cell = cells.itemAt(i)
                    if (!cell)
                        continue
                    const c = i % columns, r = Math.floor(i / columns)
                    widths[c] = Math.max(widths[c] || 0, cell.width)
                    heights[r] = Math.max(heights[r] || 0, cell.height)
                }
                const sum = list => list.reduce((a, b) => a + b, 0)
                const gridWidth = sum(widths) + Math.max(0, widths.length - 1) * bar.popupColumnGap
                const gridHeight = sum(heights) + Math.max(0, heights.length - 1) * bar.popupRowGap
                return {"width": Math.ceil((gridWidth + 2 * bar.popupPadX) / 4) * 4,
                    "height": Math.ceil((chromeHeight + gridHeight) / 4) * 4}
            }
            Hook {
                anchors.fill: parent
                part: Theme.menuFrame
                extra: ({"floating": true})
                dpr: bar.dpr
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onWheel: wheel => wheel.accepted = true
            }
            Text {
                id: title
                x: bar.popupPadX
                y: bar.popupPadY
                text: qsTr("按键")
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Theme.fontStrong
            }
            Flickable {
                id: view
                objectName: "captureKeysView"
                x: bar.popupPadX
                y: title.y + title.height + bar.popupTitleGap
                width: grid.width
                height: keysCard.height - y - bar.popupPadY
                contentWidth: grid.width
                contentHeight: grid.height
                clip: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                Grid {
                    id: grid
                    columns: 2 * bar.keysPairs
                    verticalItemAlignment: Grid.AlignVCenter
                    columnSpacing: bar.popupColumnGap
                    rowSpacing: bar.popupRowGap
                    Repeater {
                        id: cells
                        model: bar.keyRows
                        Text {
                            required property int index
                            required property var modelData
                            // What a key does wraps at a readable width; the keys stay whole.
                            width: index % 2 === 1 ? Math.min(implicitWidth, bar.keysTextWidth) : implicitWidth
                            wrapMode: index % 2 === 1 ? Text.Wrap : Text.NoWrap
                            text: String(modelData)
                            textFormat: Text.PlainText
                            color: index % 2 === 0 ? Theme.text : Theme.subtext
                            font.pixelSize: Theme.fontCaption
                            font.weight: index % 2 === 0 ? Theme.fontStrong : Font.Normal
                        }
                    }
                }
            }
            ListScrollBar {
                flickable: view
                dpr: bar.dpr
                x: keysCard.width - width - 2
                y: view.y
                height: view.height
            }
        }
    }
    // In the toolbar's window: a layer over the whole window that takes the
    // closing press, and the card above it, clear of the rows and the
    // selection where the window has room for it.
    Component {
        id: keysLayerComponent
        Item {
            id: layer
            objectName: "captureKeysLayer"
            anchors.fill: parent
            z: 100000
            readonly property Item card: cardLoader.item
            property point place
            function arrange() {
                if (!card || !visible)
                    return
                const rooms = bar.freeRects(width, height, [bar.blockRect, bar.keepInSight])
                const choice = bar.keysChoice(card, rooms)
                if (choice) {
                    bar.keysPairs = choice.pairs
                    bar.keysShownHeight = choice.room.height
                    place = bar.keysPlaceIn(choice)
                } else {
                    bar.keysPairs = 1
                    bar.keysShownHeight = height - 2 * bar.popupMargin
                    place = bar.keysPlace(card.width, card.height, width, height)
                }
            }
            onWidthChanged: Qt.callLater(arrange)
            onHeightChanged: Qt.callLater(arrange)
            Connections {
                target: bar
                function onBlockRectChanged() { Qt.callLater(layer.arrange) }
                function onKeepInSightChanged() { Qt.callLater(layer.arrange) }
                function onKeyRowsChanged() { Qt.callLater(layer.arrange) }
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onPressed: bar.closeKeys()
                onWheel: wheel => wheel.accepted = true
            }
            Loader {
                id: cardLoader
                sourceComponent: keysCardComponent
                x: layer.place.x
                y: layer.place.y
                onLoaded: Qt.callLater(layer.arrange)
            }
        }
    }
    // Its own window, when the toolbar's window is too small for it.
    Component {
        id: keysWindowComponent
        Window {
            objectName: "captureKeysWindow"
            readonly property Item card: windowCard.item
            flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
            color: Theme.menuBackground
            Loader {
                id: windowCard
                sourceComponent: keysCardComponent
            }
        }
    }
}
