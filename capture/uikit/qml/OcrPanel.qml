import QtQuick
import QtQuick.Window
import Quillet

// The recognition window: the words read from a picture beside the picture,
// with the selected words marked on it, the actions on the words, and the
// translation under them.
Window {
    id: panel
    required property CaptureOcr ocr
    required property WindowFrame frame
    property bool pictureWanted: true

    readonly property int padding: 16
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    function onPixel(v) { return Math.round(v * dpr) / dpr }
    // A window manager sizes a scaled window in steps of device pixels: the
    // window takes the next whole size on a step, never a pixel short.
    function onStep(v) { return frame.stepSize(v, dpr) }

    readonly property bool pictureShown: pictureWanted && ocr.pictureSize.width > 0 && ocr.pictureSize.height > 0
    readonly property size natural: Qt.size(ocr.pictureSize.width / dpr, ocr.pictureSize.height / dpr)
    readonly property int pictureMargin: 12
    readonly property real pictureWidth: pictureShown
        ? Math.round(Math.max(240, Math.min(520, natural.width))) + 2 * pictureMargin : 0
    readonly property int wordsMargin: 12
    readonly property bool wordsShown: !ocr.busy && ocr.message === ""
    readonly property real wordsHeight: wordsShown
        ? Math.max(84, Math.min(pictureShown ? 516 : 436, Math.ceil(words.contentHeight) + 2 * wordsMargin))
        : (ocr.needsPackage ? 132 : 84)
    readonly property real headerHeight: [44, 48, 52][Theme.step]
    readonly property real plainHeight: onStep(headerHeight
        + Math.max(wordsHeight, pictureShown ? Math.min(516, Math.round(natural.height) + 2 * pictureMargin) : 0))
    // The window is the words' part, at least 400 wide, beside the picture;
    // the header runs over both, and the words' part widens only when the
    // header's buttons, or the set-up buttons under the words, need more.
    readonly property real headerNeed: actions.x + actions.width + 6 + copiedMark.size + 16 + tools.width + 8
    readonly property real setupNeed: Math.max(setupButton.visible ? setupButton.implicitWidth : 0,
        translationPart.visible && setupTranslationButton.visible ? setupTranslationButton.implicitWidth : 0)
        + 2 * padding
    readonly property real wordsWidth: onStep(Math.max(400, Math.ceil(headerNeed - pictureWidth), Math.ceil(setupNeed))
        + pictureWidth) - pictureWidth
    readonly property int translationHeight: 200
    // The height of the work area of the window's monitor, set by the shell;
    // 0 when unknown. A taller window gives up height from the words and
    // the picture, which then scroll and fit in less.
    property real roomHeight: 0
    readonly property real fullHeight: plainHeight + (ocr.translationShown ? translationHeight : 0)
    readonly property real bodyHeight: Math.max(84, plainHeight - headerHeight
        - (roomHeight > 0 ? Math.max(0, fullHeight - roomHeight) : 0))
    property var marks: []
    property bool linesMerged: false
    property string textBeforeMerge: ""
    property bool copiedShown: false

    // The picture part's scale: `zoom` 0 is fitted.
    property real zoom: 0
    readonly property real viewWidth: Math.max(1, pictureWidth - 2 * pictureMargin)
    readonly property real viewHeight: Math.max(1, bodyHeight - 2 * pictureMargin)
    readonly property real fitScale: natural.width > 0 && natural.height > 0
        ? Math.min(1, viewWidth / natural.width, viewHeight / natural.height) : 1
    readonly property real scale: zoom > 0 ? zoom : fitScale
    readonly property real perPixel: ocr.pictureSize.width > 0 ? picture.width / ocr.pictureSize.width : 1
    readonly property bool pictureLarger: picture.width > view.width + 0.5 || picture.height > view.height + 0.5

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    title: qsTr("识别结果")
    color: Theme.backdrop && SystemTheme.materials ? "transparent" : Theme.background
    // The size the window asks for, in whole pixels. A window manager can
    // drop a request, or answer an older one after the last: the window then
    // keeps another size. It looks again shortly after each change and asks
    // again while the size is not the one wanted, a few times for one size.
    readonly property int wantedWidth: wordsWidth + pictureWidth
    readonly property int wantedHeight: onStep(headerHeight + bodyHeight + (ocr.translationShown ? translationHeight : 0))
    property int sizeTries: 0
    width: wantedWidth
    height: wantedHeight
    function watchSize(wanted) {
        if (wanted)
            sizeTries = 0
        sizeAgain.restart()
    }
    onWantedWidthChanged: watchSize(true)
    onWantedHeightChanged: watchSize(true)
    onWidthChanged: watchSize(false)
    onHeightChanged: watchSize(false)
    onVisibleChanged: watchSize(true)
    Timer {
        id: sizeAgain
        interval: 150
        onTriggered: {
            if (!panel.visible || (panel.width === panel.wantedWidth && panel.height === panel.wantedHeight)
                    || panel.sizeTries >= 5)
                return
            ++panel.sizeTries
            panel.width = Qt.binding(() => panel.wantedWidth)
            panel.height = Qt.binding(() => panel.wantedHeight)
            restart()
        }
    }

    function flashCopied() {
        copiedShown = true
        copiedTimer.restart()
    }
    function wordsOrSelection() { return words.selectedText !== "" ? selectedWords() : words.text }
    function selectedWords() { return words.selectedText.replace(/\u2029/g, "\n") }
    function mergeable() { return words.text.indexOf("\n") >= 0 && ocr.mergeLines(words.text) !== words.text }
    function toggleMerge() {
        if (linesMerged) {
            words.text = textBeforeMerge
            textBeforeMerge = ""
            linesMerged = false
        } else {
            const merged = ocr.mergeLines(words.text)
            if (merged !== words.text) {
                textBeforeMerge = words.text
                words.text = merged
                linesMerged = true
            }
        }
        words.cursorPosition = 0
        words.forceActiveFocus()
    }
    function newContent() {
        linesMerged = false
        textBeforeMerge = ""
        copiedShown = false
        if (!ocr.busy) {
            words.text = ocr.text
            if (ocr.mergeLinesByDefault && ocr.title === "" && ocr.link === "") {
                const merged = ocr.mergeLines(words.text)
                if (merged !== words.text) {
                    textBeforeMerge = words.text
                    words.text = merged
                    linesMerged = true
                }
            }
            words.cursorPosition = 0
            words.forceActiveFocus()
        } else {
            words.text = ""
        }
        zoom = 0
        refreshMarks()
    }
    function refreshMarks() {
        if (pictureShown && words.selectionEnd > words.selectionStart)
            marks = ocr.selectionBoxes(words.selectionStart, words.selectionEnd)
        else
            marks = []
        if (marks.length > 0 && !pick.pressed)
            bringIntoView(marks[0])
    }
    function bringIntoView(box) {
        if (!pictureLarger)
            return
        const left = picture.x + box.x * perPixel
        const top = picture.y + box.y * perPixel
        const w = box.width * perPixel
        const h = box.height * perPixel
        if (left < view.contentX || left + w > view.contentX + view.width)
            view.contentX = clampX(w > view.width ? left : left + w / 2 - view.width / 2)
        if (top < view.contentY || top + h > view.contentY + view.height)
            view.contentY = clampY(h > view.height ? top : top + h / 2 - view.height / 2)
    }
    function clampX(x) { return Math.max(0, Math.min(view.contentWidth - view.width, x)) }
    function clampY(y) { return Math.max(0, Math.min(view.contentHeight - view.height, y)) }
    function zoomAbout(px, py, factor) {
        const next = Math.min(4, Math.max(fitScale, scale * factor))
        if (Math.abs(next - scale) < 0.0001)
            return
        const ratio = next / scale
        const cx = (view.contentX + px) * ratio - px
        const cy = (view.contentY + py) * ratio - py
        zoom = Math.abs(next - fitScale) < 0.0001 ? 0 : next
        view.contentX = clampX(cx)
        view.contentY = clampY(cy)
    }
    // Ctrl+Enter, Ctrl+C and Esc of the window and its texts; true when taken.
    function copyKey(event) {
        const mods = event.modifiers & ~Qt.KeypadModifier
        if (event.key === Qt.Key_Escape && mods === 0) {
            ocr.close()
            return true
        }
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && mods === Qt.ControlModifier) {
            if (ocr.busy)
                return true
            let text = ""
            if (translationText.activeFocus && translationText.selectedText !== "")
                text = translationText.selectedText.replace(/\u2029/g, "\n")
            else
                text = wordsOrSelection()
            if (text !== "") {
                ocr.copyAll(text)
                ocr.close()
            }
            return true
        }
        if (event.key === Qt.Key_C && mods === Qt.ControlModifier && !ocr.busy) {
            const field = translationText.activeFocus ? translationText : words
            if (field.selectedText === "" && field.text !== "") {
                ocr.copyAll(field.text)
                ocr.close()
                return true
            }
        }
        return false
    }

    // Scrolls a text view by a wheel turn, within its content.
    function wheelScroll(flick, event) {
        flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, flick.contentY - event.angleDelta.y / 2))
    }
    // Brings a text view's caret rectangle into view.
    function keepInView(flick, r) {
        if (flick.contentY >= r.y)
            flick.contentY = r.y
        else if (flick.contentY + flick.height <= r.y + r.height)
            flick.contentY = r.y + r.height - flick.height
    }

    Component.onCompleted: {
        frame.addDragArea(header)
        // Every button of the header is a control: a press on one never moves the window.
        for (const row of [actions, tools]) {
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].clicked !== undefined)
                    frame.addControl(row.children[i])
            }
        }
        newContent()
    }
    onPictureShownChanged: {
        zoom = 0
        refreshMarks()
    }

    Connections {
        target: panel.ocr
        function onChanged() { panel.newContent() }
    }
    Timer {
        id: copiedTimer
        interval: 1500
        onTriggered: panel.copiedShown = false
    }

    WindowEdge {
        fill: panel.color
    }

    component ToolButton: FlatButton {
        id: toolButton
        property string tip
        width: text === "" ? 28 : implicitWidth
        height: 28
        glyphSize: 16
        flat: true
        Accessible.name: tip
        onHoveredChanged: {
            if (hovered)
                panel.hoveredTool = toolButton
            else if (panel.hoveredTool === toolButton)
                panel.hoveredTool = null
        }
    }
    property Item hoveredTool: null
    HoverTip {
        target: panel.hoveredTool
        text: panel.hoveredTool ? panel.hoveredTool.tip : ""
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: panel.headerHeight

        Row {
            id: actions
            x: panel.wordsMargin
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Text {
                visible: panel.ocr.title !== ""
                text: panel.ocr.title
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Theme.fontStrong
                anchors.verticalCenter: parent.verticalCenter
            }
            FlatButton {
                objectName: "copyAllWords"
                text: qsTr("复制全部")
                highlighted: panel.ocr.link === ""
                enabled: !panel.ocr.busy && words.text !== ""
                onClicked: {
                    panel.ocr.copyAll(words.text)
                    panel.flashCopied()
                }
            }
            FlatButton {
                objectName: "copyTable"
                text: qsTr("复制为表格")
                visible: panel.ocr.table !== ""
                enabled: !panel.ocr.busy
                onClicked: {
                    panel.ocr.copyTable()
                    panel.flashCopied()
                }
            }
            FlatButton {
                objectName: "openOcrLink"
                text: qsTr("打开链接")
                highlighted: true
                visible: panel.ocr.link !== ""
                onClicked: panel.ocr.openLink(panel.ocr.link)
            }
            FlatButton {
                objectName: "translateWords"
                text: qsTr("翻译")
                visible: panel.ocr.link === ""
                enabled: !panel.ocr.busy && !panel.ocr.translating && words.text.trim() !== ""
                onClicked: panel.ocr.translate(panel.wordsOrSelection())
            }
            FlatButton {
                objectName: "searchWords"
                text: qsTr("用它搜索")
                enabled: !panel.ocr.busy && words.text.trim() !== ""
                onClicked: panel.ocr.search(panel.wordsOrSelection())
            }
            FlatButton {
                objectName: "webSearchWords"
                text: qsTr("网页搜索")
                visible: panel.ocr.link === ""
                enabled: !panel.ocr.busy && words.text.trim() !== ""
                onClicked: panel.ocr.webSearch(panel.wordsOrSelection())
            }
        }
        // Beside the buttons, in room kept for it: the window does not change size while it flashes.
        Glyph {
            id: copiedMark
            objectName: "ocrCopiedMark"
            x: actions.x + actions.width + 6
            visible: panel.copiedShown
            glyph: "\uE73E"
            size: 14
            color: Theme.success
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: qsTr("已复制")
        }

        Row {
            id: tools
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            layoutDirection: Qt.RightToLeft

            FlatButton {
                objectName: "ocrClose"
                width: 32
                height: 32
                flat: true
                glyph: "\uE8BB"
                glyphSize: 10
                Accessible.name: qsTr("关闭")
                onClicked: panel.ocr.close()
            }
            ToolButton {
                objectName: "ocrPictureToggle"
                visible: panel.ocr.pictureSize.width > 0
                glyph: "ph:image"
                flat: !panel.pictureShown
                tip: panel.pictureShown ? qsTr("收起原图") : qsTr("原图对照")
                onClicked: panel.pictureWanted = !panel.pictureWanted
            }
            ToolButton {
                objectName: "ocrPictureScale"
                visible: panel.pictureShown && (panel.zoom > 0 || panel.fitScale < 0.9999)
                text: Math.round(panel.scale * 100) + "%"
                fontSize: Theme.fontCaption
                tip: (panel.zoom > 0 ? qsTr("缩小到整张可见") : qsTr("按原始大小显示")) + qsTr("（Ctrl+滚轮缩放）")
                onClicked: {
                    if (panel.zoom > 0)
                        panel.zoom = 0
                    else
                        panel.zoomAbout(view.width / 2, view.height / 2, 1 / panel.scale)
                }
            }
            ToolButton {
                objectName: "ocrMergeLines"
                visible: !panel.ocr.busy && panel.ocr.link === "" && (panel.linesMerged || panel.mergeable())
                glyph: "ph:paragraph"
                flat: !panel.linesMerged
                tip: panel.linesMerged ? qsTr("还原原始换行") : qsTr("合并段落内的换行")
                onClicked: panel.toggleMerge()
            }
            ToolButton {
                objectName: "ocrLanguage"
                visible: !panel.ocr.busy && !panel.ocr.needsPackage && panel.ocr.link === ""
                glyph: "ph:globe"
                tip: qsTr("识别语言：认韩文、俄文、阿拉伯文等其他语言…")
                onClicked: panel.ocr.chooseLanguage()
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Theme.hair(panel.dpr)
            color: Theme.divider
        }
    }

    Item {
        id: picturePart
        objectName: "ocrPicturePart"
        visible: panel.pictureShown
        anchors.left: parent.left
        anchors.top: header.bottom
        width: panel.pictureWidth
        height: panel.bodyHeight

        Flickable {
            id: view
            objectName: "ocrPictureView"
            readonly property real scale: panel.scale
            anchors.fill: parent
            anchors.margins: panel.pictureMargin
            interactive: false
            clip: true
            contentWidth: Math.max(width, picture.width)
            contentHeight: Math.max(height, picture.height)

            CaptureImage {
                id: picture
                objectName: "ocrPicture"
                image: panel.ocr.picture
                resized: true
                width: panel.onPixel(panel.natural.width * panel.scale)
                height: panel.onPixel(panel.natural.height * panel.scale)
                x: panel.onPixel(Math.max(0, (view.width - width) / 2))
                y: panel.onPixel(Math.max(0, (view.height - height) / 2))

                Repeater {
                    model: panel.marks
                    Rectangle {
                        objectName: "ocrPictureMark"
                        x: modelData.x * panel.perPixel
                        y: modelData.y * panel.perPixel
                        width: modelData.width * panel.perPixel
                        height: modelData.height * panel.perPixel
                        color: Theme.accentFill
                        opacity: 0.35
                    }
                }
            }

            MouseArea {
                id: pick
                objectName: "ocrPicturePick"
                x: 0
                y: 0
                width: view.contentWidth
                height: view.contentHeight
                enabled: panel.ocr.placed && !panel.ocr.busy
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                property int anchorPos: -1
                property bool moving: false
                property point grabbed
                property bool doubled: false
                cursorShape: moving ? Qt.ClosedHandCursor
                    : onWords(mouseX, mouseY) ? Qt.IBeamCursor
                    : panel.pictureLarger ? Qt.OpenHandCursor : Qt.ArrowCursor

                function toPicture(mx, my) {
                    return Qt.point((mx - picture.x) / panel.perPixel, (my - picture.y) / panel.perPixel)
                }
                function onWords(mx, my) {
                    return panel.ocr.placed && panel.ocr.wordsAt(toPicture(mx, my), 3 / panel.perPixel)
                }
                function selectTo(mx, my) {
                    const to = panel.ocr.positionAt(toPicture(mx, my))
                    if (anchorPos < 0 || to < 0)
                        return
                    if (to === anchorPos) {
                        words.deselect()
                        words.cursorPosition = to
                    } else {
                        words.select(anchorPos, to)
                    }
                }
                onPressed: mouse => {
                    words.forceActiveFocus()
                    doubled = false
                    const shift = (mouse.modifiers & Qt.ShiftModifier) !== 0
                    if (panel.pictureLarger && !shift && !onWords(mouse.x, mouse.y)) {
                        moving = true
                        grabbed = Qt.point(mouse.x - view.contentX, mouse.y - view.contentY)
                        return
                    }
                    moving = false
                    if (shift && words.cursorPosition >= 0) {
                        if (words.selectionStart === words.selectionEnd)
                            anchorPos = words.cursorPosition
                        else if (words.cursorPosition === words.selectionStart)
                            anchorPos = words.selectionEnd
                        else
                            anchorPos = words.selectionStart
                    } else {
                        anchorPos = panel.ocr.positionAt(toPicture(mouse.x, mouse.y))
                    }
                    selectTo(mouse.x, mouse.y)
                }
                onPositionChanged: mouse => {
                    if (!pressed)
                        return
                    if (moving) {
                        // In the view's own coordinates, which do not move with the content.
                        const dx = (mouse.x - view.contentX) - grabbed.x
                        const dy = (mouse.y - view.contentY) - grabbed.y
                        grabbed = Qt.point(mouse.x - view.contentX, mouse.y - view.contentY)
                        view.contentX = panel.clampX(view.contentX - dx)
                        view.contentY = panel.clampY(view.contentY - dy)
                        return
                    }
                    if (!doubled)
                        selectTo(mouse.x, mouse.y)
                }
                onReleased: {
                    moving = false
                    panel.refreshMarks()
                }
                onDoubleClicked: mouse => {
                    if (!onWords(mouse.x, mouse.y))
                        return
                    doubled = true
                    words.cursorPosition = panel.ocr.positionAt(toPicture(mouse.x, mouse.y))
                    words.selectWord()
                }
                onWheel: wheel => {
                    if (wheel.modifiers & Qt.ControlModifier) {
                        panel.zoomAbout(wheel.x - view.contentX, wheel.y - view.contentY,
                            Math.pow(1.2, wheel.angleDelta.y / 120))
                    } else if (wheel.modifiers & Qt.ShiftModifier) {
                        view.contentX = panel.clampX(view.contentX - wheel.angleDelta.y / 2)
                    } else {
                        view.contentY = panel.clampY(view.contentY - wheel.angleDelta.y / 2)
                        view.contentX = panel.clampX(view.contentX - wheel.angleDelta.x / 2)
                    }
                }
            }
        }

        ListScrollBar {
            objectName: "ocrPictureScrollBar"
            flickable: view
            dpr: panel.dpr
            anchors.top: view.top
            anchors.bottom: view.bottom
        }

        Rectangle {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: Theme.hair(panel.dpr)
            color: Theme.divider
        }
    }

    // The small button that copies a selection once it rests.
    component SelectionCopy: FlatButton {
        id: copyButton
        required property TextEdit field
        required property Flickable scroller
        property bool resting: false
        property bool done: false
        height: 28
        fontSize: Theme.fontCaption
        glyphSize: 14
        highlighted: true
        text: done ? qsTr("已复制") : qsTr("复制")
        glyph: done ? "ph:check" : "ph:copy"
        Accessible.name: qsTr("复制选中的文字")
        readonly property rect cursor: field.cursorRectangle
        readonly property bool below: field.cursorPosition === field.selectionEnd
        readonly property real bandTop: scroller.contentY - 10
        readonly property real bandBottom: scroller.contentY + scroller.height + 10
        readonly property real wantedY: {
            const under = cursor.y + cursor.height + 4
            const over = cursor.y - 4 - height
            let y = below ? under : over
            if (below && y + height > bandBottom)
                y = over
            else if (!below && y < bandTop)
                y = under
            return Math.max(bandTop, Math.min(bandBottom - height, y))
        }
        visible: resting && !panel.ocr.busy && field.selectedText !== ""
            && wantedY + height > scroller.contentY - 10 && wantedY < scroller.contentY + scroller.height + 10
        x: panel.onPixel(Math.max(0, Math.min(field.width - width, cursor.x - width / 2)))
        y: panel.onPixel(wantedY)
        z: 10
        Timer {
            id: rest
            interval: 300
            onTriggered: copyButton.resting = true
        }
        function moved() {
            resting = false
            done = false
            rest.restart()
        }
        Connections {
            target: copyButton.field
            function onSelectionStartChanged() { copyButton.moved() }
            function onSelectionEndChanged() { copyButton.moved() }
            function onCursorPositionChanged() { copyButton.moved() }
        }
        Timer {
            id: doneTimer
            interval: 1500
            onTriggered: copyButton.done = false
        }
        onClicked: {
            panel.ocr.copyAll(field.selectedText.replace(/\u2029/g, "\n"))
            done = true
            doneTimer.restart()
        }
    }

    Item {
        id: wordsPart
        anchors.left: picturePart.visible ? picturePart.right : parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        height: panel.bodyHeight

        Flickable {
            id: wordsView
            anchors.fill: parent
            anchors.leftMargin: panel.wordsMargin
            anchors.topMargin: panel.wordsMargin
            anchors.bottomMargin: panel.wordsMargin
            anchors.rightMargin: 16
            visible: panel.wordsShown
            clip: true
            contentWidth: width
            contentHeight: words.contentHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: false

            TextEdit {
                id: words
                objectName: "ocrWords"
                width: wordsView.width
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                persistentSelection: true
                color: Theme.text
                selectionColor: Theme.textSelection
                selectedTextColor: Theme.text
                font.pixelSize: Theme.fontBody
                onTextChanged: {
                    panel.ocr.wordsEdited(text)
                    panel.refreshMarks()
                }
                onSelectionStartChanged: panel.refreshMarks()
                onSelectionEndChanged: panel.refreshMarks()
                onCursorRectangleChanged: panel.keepInView(wordsView, cursorRectangle)
                Keys.onPressed: event => {
                    if (!inputMethodComposing && panel.copyKey(event))
                        event.accepted = true
                }

                SelectionCopy {
                    objectName: "copySelectedWords"
                    field: words
                    scroller: wordsView
                }
            }
            WheelHandler {
                onWheel: event => panel.wheelScroll(wordsView, event)
            }
        }
        ListScrollBar {
            objectName: "ocrWordsScrollBar"
            flickable: wordsView
            dpr: panel.dpr
            visible: scrollable && wordsView.visible
            anchors.top: wordsView.top
            anchors.bottom: wordsView.bottom
        }

        Column {
            anchors.centerIn: parent
            width: parent.width - 2 * panel.padding
            visible: !panel.wordsShown
            spacing: 10
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: panel.ocr.busy ? qsTr("正在识别…") : panel.ocr.message
                color: Theme.subtext
                font.pixelSize: Theme.fontBody
            }
            FlatButton {
                id: setupButton
                objectName: "setupEnhancedOcr"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: panel.ocr.needsPackage
                highlighted: true
                text: qsTr("安装增强文字识别…")
                onClicked: panel.ocr.setupRecognition()
            }
        }
    }

    Item {
        id: translationPart
        objectName: "ocrTranslation"
        visible: panel.ocr.translationShown
        anchors.left: wordsPart.left
        anchors.right: parent.right
        anchors.top: wordsPart.bottom
        height: panel.translationHeight - 12

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: Theme.hair(panel.dpr)
            color: Theme.divider
        }
        Item {
            id: caption
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: panel.wordsMargin
            anchors.rightMargin: 8
            height: 36
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("译文")
                color: Theme.subtext
                font.pixelSize: Theme.fontCaption
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                ToolButton {
                    objectName: "copyTranslation"
                    visible: panel.ocr.translation !== ""
                    glyph: "\uE8C8"
                    tip: qsTr("复制译文")
                    onClicked: {
                        panel.ocr.copyAll(translationText.selectedText !== ""
                            ? translationText.selectedText.replace(/\u2029/g, "\n") : panel.ocr.translation)
                        panel.flashCopied()
                    }
                }
                ToolButton {
                    objectName: "closeTranslation"
                    glyph: "ph:x"
                    glyphSize: 14
                    tip: qsTr("收起译文")
                    onClicked: {
                        panel.ocr.closeTranslation()
                        words.forceActiveFocus()
                    }
                }
            }
        }
        Flickable {
            id: translationView
            objectName: "ocrTranslationView"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: caption.bottom
            anchors.bottom: parent.bottom
            anchors.leftMargin: panel.wordsMargin
            anchors.rightMargin: 16
            visible: panel.ocr.translation !== ""
            clip: true
            contentWidth: width
            contentHeight: translationText.contentHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: false
            WheelHandler {
                onWheel: event => panel.wheelScroll(translationView, event)
            }
            TextEdit {
                id: translationText
                objectName: "ocrTranslationText"
                width: translationView.width
                text: panel.ocr.translation
                textFormat: TextEdit.PlainText
                readOnly: true
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                persistentSelection: true
                color: Theme.text
                selectionColor: Theme.textSelection
                selectedTextColor: Theme.text
                font.pixelSize: Theme.fontBody
                onCursorRectangleChanged: panel.keepInView(translationView, cursorRectangle)
                Keys.onPressed: event => {
                    if (!inputMethodComposing && panel.copyKey(event))
                        event.accepted = true
                }
                SelectionCopy {
                    objectName: "copySelectedTranslation"
                    field: translationText
                    scroller: translationView
                }
            }
        }
        ListScrollBar {
            objectName: "ocrTranslationScrollBar"
            flickable: translationView
            dpr: panel.dpr
            visible: scrollable && translationView.visible
            anchors.top: translationView.top
            anchors.bottom: translationView.bottom
        }
        Column {
            anchors.centerIn: translationView
            width: translationView.width
            visible: panel.ocr.translation === ""
            spacing: 10
            Text {
                objectName: "ocrTranslationNote"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: panel.ocr.translating ? qsTr("正在翻译…") : panel.ocr.translationNote
                color: Theme.subtext
                font.pixelSize: Theme.fontBody
            }
            FlatButton {
                id: setupTranslationButton
                objectName: "setupTranslation"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !panel.ocr.translating && panel.ocr.translationNeeds !== ""
                text: panel.ocr.translationNeeds === "plugin" ? qsTr("安装翻译插件…")
                    : panel.ocr.translationNeeds === "on" ? qsTr("打开翻译插件…") : qsTr("设置翻译服务…")
                onClicked: panel.ocr.setupTranslation()
            }
        }
    }

    Item {
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => {
            if (panel.copyKey(event))
                event.accepted = true
        }
    }
}
