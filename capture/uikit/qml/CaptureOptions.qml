import QtQuick
import Quillet

// The capture settings page: seven tabs of cards. Every control shows a
// property of the settings model and hands the user's change back to it.
Column {
    id: optionsPage

    required property CaptureSettings editor
    property int currentGroup: 0
    property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1

    readonly property var groups: [qsTr("快捷键", "tab"), qsTr("按键"), qsTr("截图"), qsTr("鼠标"), qsTr("贴图", "tab"), qsTr("打码"),
        qsTr("工具条")]
    property Item keyRecording: null
    // Hotkey boxes of the hotkeys and pins tabs that are recording now.
    property int hotkeyBoxesRecording: 0
    readonly property bool recordingHotkey: keyRecording !== null || hotkeyBoxesRecording > 0

    readonly property var mouseChoices: [
        {"value": "none", "text": qsTr("无")},
        {"value": "copy", "text": qsTr("复制并关闭")},
        {"value": "copypin", "text": qsTr("复制并贴图")},
        {"value": "save", "text": qsTr("保存")},
        {"value": "pin", "text": qsTr("贴图")},
        {"value": "hang", "text": qsTr("挂到晾衣绳")},
        {"value": "ocr", "text": qsTr("识别文字")},
        {"value": "ocrcopy", "text": qsTr("识别文字并复制")},
        {"value": "ocrsearch", "text": qsTr("识别文字并搜索")},
        {"value": "ocrweb", "text": qsTr("识别文字并网页搜索")},
        {"value": "ocrtranslate", "text": qsTr("识别文字并翻译")},
        {"value": "cancel", "text": qsTr("取消截图")}
    ]
    readonly property var rightChoices: [mouseChoices[0], {"value": "back", "text": qsTr("后退（重新框选）")}]
        .concat(mouseChoices.slice(1))
    readonly property real pickWidth: Math.ceil(Math.max(...rightChoices.map(choice => bodyMetrics.advanceWidth(choice.text))))
        + 6 + 10 + 24
    readonly property var hiddenButtons: editor.captureToolbarHidden.split(",")

    // Rows of the in-capture keys: id and label (context qx::capture::CaptureKeys).
    readonly property var captureKeyRows: [["Pin", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "贴到屏幕")],
        ["Save", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "保存")],
        ["Long", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "长截图")],
        ["Record", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "录屏")],
        ["Hang", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "挂到晾衣绳")]]
    readonly property var pinKeyRows: [["PinClose", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "关闭贴图")],
        ["PinCopy", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "复制")],
        ["PinSave", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "保存")],
        ["PinHang", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "挂到晾衣绳")],
        ["PinEdit", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "编辑")],
        ["PinOcr", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "识别文字")],
        ["PinOcrCopy", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "复制全部文字")],
        ["PinFormula", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "识别公式")],
        ["PinCollapseEdge", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "收到屏幕顶边")],
        ["PinCollapse", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "收起/展开")],
        ["PinTextPick", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "选取文字")],
        ["PinRotateRight", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "向右转")],
        ["PinRotateLeft", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "向左转")],
        ["PinFlipHorizontal", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "左右翻转")],
        ["PinFlipVertical", QT_TRANSLATE_NOOP("qx::capture::CaptureKeys", "上下翻转")]]

    readonly property var pageComponents: [hotkeysPage, keysPage, capturePage, mousePage, pinsPage, redactPage,
        toolbarPage]
    property var made: [false, false, false, false, false, false, false]
    readonly property bool allMade: made.every(done => done)

    function makePage(index) {
        if (index < 0 || index >= made.length || made[index])
            return
        const next = made.slice()
        next[index] = true
        made = next
    }
    function makeCurrent() { makePage(currentGroup) }
    function makeNextMissing() { makePage(made.indexOf(false)) }
    function unloadTabs() {
        keyRecording = null
        made = [false, false, false, false, false, false, false]
        if (Window.window && Window.window.visible)
            makeCurrent()
    }
    // A tab row's index of a value: the first tab when none holds it, where the row asks for that.
    function tabOf(values, value, firstWhenNone) {
        const index = values.indexOf(value)
        return index >= 0 ? index : firstWhenNone ? 0 : -1
    }

    objectName: "captureOptions"
    spacing: 20
    onCurrentGroupChanged: makeCurrent()
    Component.onCompleted: makeCurrent()
    Binding {
        target: optionsPage.editor
        property: "recordingHotkey"
        value: optionsPage.recordingHotkey
    }
    Timer {
        interval: 100
        repeat: true
        running: !optionsPage.allMade && optionsPage.Window.window !== null && optionsPage.Window.window.visible
        onTriggered: optionsPage.makeNextMissing()
    }
    FontMetrics { id: bodyMetrics; font.pixelSize: Theme.fontBody }
    FontMetrics { id: keyMetrics; font.pixelSize: Theme.fontCaption; font.weight: Theme.fontStrong }

    Repeater {
        model: 7
        Loader {
            required property int index
            width: optionsPage.width
            active: optionsPage.made[index]
            visible: active && index === optionsPage.currentGroup
            sourceComponent: optionsPage.pageComponents[index]
        }
    }

    // One tab's cards; the sections find their column through the page.
    component Page: Column {
        property int currentPage: -1
        property int currentTab: 0
        property var search: null
        property real dpr: optionsPage.dpr
        width: optionsPage.width
        spacing: 20
    }

    component ProblemText: Text {
        color: Theme.danger
        font.pixelSize: Theme.fontCaption
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    component ToggleRow: SettingRow {
        id: toggleRow
        property string key
        property string switchName: "toggleRowSwitch"
        ToggleSwitch {
            objectName: toggleRow.switchName
            checked: optionsPage.editor[toggleRow.key]
            dpr: optionsPage.dpr
            onToggled: on => optionsPage.editor[toggleRow.key] = on
        }
    }

    component TabsRow: SettingRow {
        id: tabsRow
        property string key
        property string tabsName: key + "Tabs"
        property var tabValues: []
        property var tabLabels: []
        property bool firstWhenNone: false
        ScopeTabs {
            objectName: tabsRow.tabsName
            labels: tabsRow.tabLabels
            current: optionsPage.tabOf(tabsRow.tabValues, optionsPage.editor[tabsRow.key], tabsRow.firstWhenNone)
            dpr: optionsPage.dpr
            onActivated: index => optionsPage.editor[tabsRow.key] = tabsRow.tabValues[index]
        }
    }

    component HotkeyRow: SettingRow {
        id: hotkeyRow
        property string key
        property string problemKey
        readonly property string hotkey: optionsPage.editor[key]
        readonly property string problem: optionsPage.editor[problemKey]
        signal recorded(string hotkey)
        bodyShown: problem !== ""
        onRecorded: text => optionsPage.editor[hotkeyRow.key] = text
        body: [
            ProblemText { width: parent ? parent.width : 0; text: hotkeyRow.problem }
        ]
        FlatButton {
            text: qsTr("清除")
            flat: true
            visible: hotkeyRow.hotkey !== "" && !box.recording
            dpr: optionsPage.dpr
            onClicked: hotkeyRow.recorded("")
        }
        HotkeyRecorder {
            id: box
            hotkey: hotkeyRow.hotkey
            dpr: optionsPage.dpr
            onRecorded: text => hotkeyRow.recorded(text)
            onRecordingChanged: optionsPage.hotkeyBoxesRecording += recording ? 1 : -1
            Component.onDestruction: if (recording) optionsPage.hotkeyBoxesRecording -= 1
        }
    }

    component KeyRow: SettingRow {
        id: keyRow
        property string keyId
        property string label
        property bool captureScope: true
        property string error
        readonly property var info: optionsPage.editor.captureKeys[keyId] || ({})
        readonly property string keyText: info.text || ""
        readonly property string shownProblem: error !== "" ? error : (info.conflict || "")
        title: qsTranslate("qx::capture::CaptureKeys", label)
        bodyShown: shownProblem !== ""
        body: [
            ProblemText { width: parent ? parent.width : 0; text: keyRow.shownProblem }
        ]
        function press(key, modifiers, scanCode) {
            const held = modifiers & (Qt.ShiftModifier | Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)
            if (captureScope && key === Qt.Key_Escape && held === 0) {
                keyBox.stop()
                return
            }
            const answer = optionsPage.editor.setCaptureKey(keyId, key, modifiers, scanCode)
            error = answer
            if (answer === "")
                keyBox.stop()
        }
        FlatButton {
            id: clearButton
            text: qsTr("清除")
            flat: true
            dpr: optionsPage.dpr
            visible: (keyRow.keyText !== "" && keyRow.hovered) || keyBox.recording || activeFocus
            onClicked: {
                keyBox.stop()
                keyRow.error = ""
                optionsPage.editor.clearCaptureKey(keyRow.keyId)
            }
        }
        FlatButton {
            text: qsTr("恢复默认")
            flat: true
            dpr: optionsPage.dpr
            visible: info.changed === true
            onClicked: {
                keyBox.stop()
                keyRow.error = ""
                optionsPage.editor.resetCaptureKey(keyRow.keyId)
            }
        }
        HotkeyRecorder {
            id: keyBox
            objectName: "captureKey" + keyRow.keyId
            keyMode: true
            keyMinimumWidth: 180
            hotkey: keyRow.keyText
            prompt: qsTr("请按下按键…")
            placeholder: qsTr("未设置")
            dpr: optionsPage.dpr
            onKeyPressed: (key, modifiers, scanCode) => keyRow.press(key, modifiers, scanCode)
            onRecordingChanged: {
                if (recording) {
                    keyRow.error = ""
                    optionsPage.keyRecording = keyRow
                } else if (optionsPage.keyRecording === keyRow) {
                    optionsPage.keyRecording = null
                }
            }
            Component.onDestruction: if (optionsPage.keyRecording === keyRow) optionsPage.keyRecording = null
        }
    }

    component FixedKeys: Item {
        id: fixed
        property var pairs: []
        readonly property real keysWidth: Math.min(width * 0.4,
            Math.ceil(Math.max(0, ...pairs.filter((text, index) => index % 2 === 0).map(text => keyMetrics.advanceWidth(text)))))
        width: parent ? parent.width : 0
        height: grid.height + 24
        Grid {
            id: grid
            x: 18
            y: 12
            width: fixed.width - 36
            columns: 2
            columnSpacing: 20
            rowSpacing: 8
            Repeater {
                model: fixed.pairs
                Text {
                    required property int index
                    required property string modelData
                    readonly property bool keys: index % 2 === 0
                    width: keys ? fixed.keysWidth : Math.max(0, grid.width - fixed.keysWidth - grid.columnSpacing)
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: keys ? Theme.text : Theme.subtext
                    font.pixelSize: Theme.fontCaption
                    font.weight: keys ? Theme.fontStrong : Font.Normal
                }
            }
        }
    }

    component MouseRow: SettingRow {
        id: mouseRow
        property string key
        property var choices: optionsPage.mouseChoices
        readonly property string value: optionsPage.editor[key]
        readonly property int chosen: choices.findIndex(choice => choice.value === value)
        FlatButton {
            id: pick
            implicitWidth: optionsPage.pickWidth
            text: mouseRow.chosen >= 0 ? mouseRow.choices[mouseRow.chosen].text : ""
            trailingGlyph: "\uE70D"
            dpr: optionsPage.dpr
            onClicked: menu.open = !menu.open
            onVisibleChanged: if (!visible) menu.open = false
        }
        DropMenu {
            id: menu
            anchor: pick
            entries: mouseRow.choices.map((choice, index) => ({"text": choice.text,
                "glyph": index === mouseRow.chosen ? "\uE73E" : ""}))
            onActivated: index => {
                optionsPage.editor[mouseRow.key] = mouseRow.choices[index].value
                open = false
            }
        }
    }

    component FolderRow: SettingRow {
        id: folderRow
        property string key
        property string fallback
        property string pickTitle
        property string defaultText
        property string start
        description: optionsPage.editor[key] !== "" ? optionsPage.editor[key] : fallback
        FlatButton {
            text: folderRow.defaultText
            enabled: optionsPage.editor[folderRow.key] !== ""
            dpr: optionsPage.dpr
            onClicked: optionsPage.editor[folderRow.key] = ""
        }
        FlatButton {
            text: qsTr("选择文件夹…")
            dpr: optionsPage.dpr
            onClicked: {
                const chosen = optionsPage.editor.pickFolder(folderRow.pickTitle, folderRow.start)
                if (chosen !== "")
                    optionsPage.editor[folderRow.key] = chosen
            }
        }
    }

    Component {
        id: hotkeysPage
        Page {
            SettingsSection {
                title: qsTr("开始截图")
                glyph: "\uE765"
                HotkeyRow {
                    title: qsTr("快捷键")
                    description: qsTr("按它开始截图，截图时再按一次取消")
                    key: "captureHotkey"
                    problemKey: "captureHotkeyError"
                }
                HotkeyRow {
                    objectName: "capturePinCaptureHotkey"
                    title: qsTr("截图并直接贴图")
                    description: qsTr("按下后直接拖选区域或单击窗口，松开鼠标就贴到原位置，没有截图工具条。Esc 或右键取消；普通截图选好区域后按它也能直接贴图")
                    key: "capturePinCaptureHotkey"
                    problemKey: "capturePinCaptureHotkeyError"
                }
                HotkeyRow {
                    objectName: "captureCopyCaptureHotkey"
                    title: qsTr("截图并直接复制")
                    description: qsTr("按下后直接拖选区域或单击窗口，松开鼠标就复制并关闭，没有截图工具条。Esc 或右键取消；普通截图选好区域后按它也能直接复制")
                    key: "captureCopyCaptureHotkey"
                    problemKey: "captureCopyCaptureHotkeyError"
                }
                SettingRow {
                    title: qsTr("用 PrtScn 键截图")
                    description: qsTr("让 PrtScn 不再打开桌面自带的截图工具，改用这里的截图。Quillet 退出时还给截图工具，下次启动再接管；关掉这项也恢复原来的设置")
                    bodyShown: optionsPage.editor.captureNote !== ""
                    body: [
                        ProblemText { width: parent ? parent.width : 0; text: optionsPage.editor.captureNote }
                    ]
                    ToggleSwitch {
                        checked: optionsPage.editor.capturePrintScreen
                        dpr: optionsPage.dpr
                        onToggled: on => optionsPage.editor.capturePrintScreen = on
                    }
                }
                TabsRow {
                    title: qsTr("游戏和全屏程序里按截图快捷键")
                    description: qsTr("玩游戏或其他程序全屏时按到截图快捷键、PrtScn：“再按一次”先在屏幕上方提示，提示还在时再按一次才截图（独占全屏的游戏里没有提示）；“不响应”不截图，按键照常交给游戏。从菜单开始的截图不受影响")
                    key: "captureGuardedKeys"
                    tabValues: [0, 1, 2]
                    tabLabels: [qsTr("直接截图"), qsTr("再按一次"), qsTr("不响应")]
                }
                ToggleRow {
                    title: qsTr("截图和贴图时显示快捷键提示")
                    description: qsTr("截图或点了贴图后停下来时，在屏幕左下角列出此刻能用的按键，一按鼠标就消失，挡路时自动让开。关闭后按 ? 仍可临时显示")
                    key: "captureKeyHints"
                    switchName: "captureKeyHintsSwitch"
                }
            }
            SettingsSection {
                title: qsTr("识别屏幕文字")
                glyph: "\uE8D2"
                HotkeyRow {
                    objectName: "captureOcrHotkey"
                    title: qsTr("快捷键")
                    description: qsTr("按下后直接拖选区域或单击窗口，松开鼠标就识别文字并复制，没有截图工具条，也不留截图。Esc 或右键取消。不设时可从托盘菜单或搜索“识别屏幕文字”使用")
                    key: "captureOcrHotkey"
                    problemKey: "captureOcrHotkeyError"
                }
                HotkeyRow {
                    objectName: "captureOcrTableHotkey"
                    title: qsTr("识别表格快捷键")
                    description: qsTr("按下后直接拖选表格区域，松开鼠标就识别表格并复制（保留合并单元格，可直接粘贴进 Excel / WPS）。不设时可点截图工具条的“识别表格”，或从托盘菜单、贴图菜单、搜索“识别屏幕表格”使用")
                    key: "captureOcrTableHotkey"
                    problemKey: "captureOcrTableHotkeyError"
                }
                ToggleRow {
                    title: qsTr("复制后显示提示卡片")
                    description: qsTr("识别屏幕文字、识别屏幕表格，或截图、贴图按 Shift+C 快速复制后，在选区旁显示提示卡片（可编辑或钉住）。关闭后静默复制；点截图工具条或贴图菜单的“识别文字”仍会打开完整识别窗口（含复制为表格、原图对照）；未识别到内容时仍会提示")
                    key: "captureOcrBubble"
                    switchName: "captureOcrBubbleSwitch"
                }
                TabsRow {
                    sub: true
                    shown: optionsPage.editor.captureOcrBubble
                    title: qsTr("提示卡片自动消失")
                    description: qsTr("仅作用于上述提示卡片：点外部或切换窗口时立即消失，移开鼠标后短暂消失；点卡片上的钉住按钮可一直保持显示")
                    key: "captureOcrBubbleSeconds"
                    tabValues: [2, 4, 0]
                    tabLabels: [qsTr("2 秒"), qsTr("4 秒"), qsTr("不限时")]
                    firstWhenNone: true
                }
                ToggleRow {
                    objectName: "captureOcrMergeLinesSwitch"
                    title: qsTr("识别出的文字自动合并换行")
                    description: qsTr("一段话被屏幕宽度拆成的几行接回一段再显示和复制，句末、列表项和空行处仍然断开。“识别结果”窗口右上角的“合并换行”亮着，点一下看原来的换行")
                    key: "captureOcrMergeLines"
                }
            }
            SettingsSection {
                title: qsTr("截图翻译")
                glyph: "\uE8C1"
                HotkeyRow {
                    objectName: "captureTranslateHotkey"
                    title: qsTr("快捷键")
                    description: qsTr("按下后直接拖选区域或单击窗口，松开鼠标就在原位置显示译文，没有截图工具条。Esc 或右键取消。用“翻译”插件里设好的服务。不设时可从托盘菜单或搜索“截图翻译”使用")
                    key: "captureTranslateHotkey"
                    problemKey: "captureTranslateHotkeyError"
                }
            }
        }
    }

    Component {
        id: keysPage
        Page {
            SettingsSection {
                title: qsTr("截图时")
                glyph: "\uE765"
                note: qsTr("截图和编辑图片时按，可以设成单个字母（如 L）。设成某个工具的字母后，那个工具改按数字键选。清除后仍可点工具条上的按钮")
                Repeater {
                    model: optionsPage.captureKeyRows
                    KeyRow {
                        required property var modelData
                        keyId: modelData[0]
                        label: modelData[1]
                    }
                }
            }
            SettingsSection {
                title: qsTr("贴图窗口")
                glyph: "\uE718"
                note: qsTr("点一下贴图再按。清除后仍可从贴图的右键菜单操作")
                Repeater {
                    model: optionsPage.pinKeyRows
                    KeyRow {
                        required property var modelData
                        keyId: modelData[0]
                        label: modelData[1]
                        captureScope: false
                    }
                }
            }
            CaptureKeyList { id: captureList }
            CaptureKeyList { id: editorList; editor: true }
            SettingsSection {
                title: qsTr("截图时的其他按键")
                glyph: "\uE765"
                note: qsTr("这些按键是固定的。截图时按 ? 可在屏幕角落列出此刻能用的")
                FixedKeys { pairs: captureList.rows }
            }
            SettingsSection {
                title: qsTr("编辑图片时")
                glyph: "\uE70F"
                note: qsTr("打开图片编辑时。贴图按“编辑”就在贴图上编辑：Enter 完成，Esc 关闭编辑、贴图保持原样。撤销、打码等和截图时一样")
                FixedKeys { pairs: editorList.commonRows.slice(0, 4).concat(editorList.editorRows) }
            }
            SettingsSection {
                title: qsTr("贴图窗口里的其他按键")
                glyph: "\uE718"
                note: qsTr("这些按键是固定的。点了贴图后停下来，屏幕角落会列出它的按键，按 ? 也可以")
                FixedKeys { pairs: captureList.pinRows }
            }
        }
    }

    Component {
        id: capturePage
        Page {
            SettingsSection {
                title: qsTr("框选")
                glyph: "\uE7C9"
                ToggleRow {
                    title: qsTr("框选时显示放大镜")
                    description: qsTr("在指针旁放大显示像素和颜色值。关闭后，按 C 复制颜色、按 Shift 换颜色格式也一并停用。")
                    key: "captureMagnifier"
                }
                ToggleRow {
                    title: qsTr("框选时只检测窗口")
                    description: qsTr("鼠标移到窗口上只框出整个窗口，不框里面的按钮、输入框等界面元素。截图时按 Tab 也能切换，下次截图沿用。")
                    key: "captureWindowsOnly"
                    switchName: "captureWindowsOnlySwitch"
                }
                ToggleRow {
                    shown: !optionsPage.editor.captureWindowsOnly
                    title: qsTr("识别窗口里的元素")
                    description: qsTr("鼠标指到哪，就框出那里的按钮、图片、卡片或一段文字，浏览器、VS Code、微信里也行；滚轮向上框得更大。关闭后只框窗口和系统控件。")
                    key: "captureControlsUia"
                }
                ToggleRow {
                    title: qsTr("选区显示三分线")
                    description: qsTr("在选区里横竖各画两条细线，把它分成九格，方便构图和对齐。只在截图界面上，不会出现在图片里；拿起标注工具时收起。")
                    key: "captureGridLines"
                }
                ToggleRow {
                    title: qsTr("选好区域后直接拿起上次的工具")
                    description: qsTr("框选完就能接着画，不用先点工具条，用的是上次拿过的标注工具。这时在选区里拖动是画，移动选区请拖它的边框；点工具条最前面的“选择”可以放下工具。")
                    key: "captureKeepTool"
                }
            }
            SettingsSection {
                title: qsTr("复制与保存")
                glyph: "\uE8C8"
                ToggleRow {
                    title: qsTr("选好就复制")
                    description: qsTr("松开鼠标或点选窗口后立即复制并结束，不出工具条，不能标注和调整。关闭时可继续编辑，再按 Enter 复制，或按保存键保存。只想给某个键这样用，在“快捷键”分类设“截图并直接复制”。")
                    key: "captureCopyOnSelect"
                }
                TabsRow {
                    title: qsTr("截当前窗口后")
                    description: qsTr("“截当前窗口”截的是最前面的那个窗口，不用框选。在托盘菜单“截图 › 其他截图方式”里，或在搜索框输入 cap 选它；收藏后可以在 Quillet 设置里给它设快捷键。")
                    key: "captureWindowAction"
                    tabValues: ["copy", "save", "pin", "none"]
                    tabLabels: [qsTr("复制"), qsTr("保存"), qsTr("贴图"), qsTr("留下标注")]
                }
                TabsRow {
                    title: qsTr("截当前屏幕后")
                    description: qsTr("“截当前屏幕”截的是鼠标所在的整块屏幕，入口和快捷键的设法同上。选“留下标注”时停在截图界面，可以接着调整和标注。")
                    key: "captureScreenAction"
                    tabValues: ["copy", "save", "pin", "none"]
                    tabLabels: [qsTr("复制"), qsTr("保存"), qsTr("贴图"), qsTr("留下标注")]
                }
                ToggleRow {
                    title: qsTr("复制截图时同时贴图")
                    description: qsTr("复制时同步贴到屏幕，也适用于“选好就复制”。只想偶尔使用，可在“鼠标”分类设置“复制并贴图”。")
                    key: "capturePinOnCopy"
                }
                ToggleRow {
                    title: qsTr("截图带上鼠标指针")
                    description: qsTr("在图片中保留截图那一刻的鼠标指针，复制、保存、贴图均生效。")
                    key: "captureCursor"
                }
                FolderRow {
                    title: qsTr("截图保存文件夹")
                    key: "captureSaveFolder"
                    fallback: qsTr("系统的“屏幕截图”文件夹")
                    defaultText: qsTr("使用系统默认")
                    pickTitle: qsTr("选择截图保存文件夹")
                    start: optionsPage.editor.captureSaveFolder
                }
                FolderRow {
                    objectName: "captureRecordingFolderRow"
                    title: qsTr("录屏保存文件夹")
                    key: "captureRecordingFolder"
                    fallback: optionsPage.editor.captureRecordingDefaultFolder
                    defaultText: qsTr("使用默认")
                    pickTitle: qsTr("选择录屏保存文件夹")
                    start: optionsPage.editor.captureRecordingFolder !== "" ? optionsPage.editor.captureRecordingFolder
                        : optionsPage.editor.captureRecordingDefaultFolder
                }
                ToggleRow {
                    title: qsTr("HDR 屏幕上同时保存 HDR 图片")
                    description: qsTr("在开着 HDR 的屏幕上保存截图时，PNG 旁边再存一份同名的 .jxr，亮的地方保持原来的亮度，可用支持 JPEG XR 的看图程序查看。复制和贴图不变。")
                    key: "captureHdrFile"
                }
            }
            SettingsSection {
                title: qsTr("截图晾衣绳")
                glyph: "\uEB9F"
                ToggleRow {
                    id: lineRow
                    title: qsTr("把截图挂在屏幕顶部")
                    description: qsTr("截图挂在屏幕顶部的一根绳上，平时收在屏幕外。单击复制，拖到聊天窗口、文档或文件夹里就是图片文件，双击继续编辑，右键还有贴到屏幕、识别文字、固定等。也可以从托盘菜单“截图 › 贴图 › 截图晾衣绳”放下它")
                    key: "captureLine"
                    switchName: "captureLineSwitch"
                    unlocks: [lineAutoRow, linePeekRow, lineEdgeRow, lineKeyRow, lineZoomRow, lineStyleRow, lineClickRow,
                        lineCountRow]
                }
                ToggleRow {
                    id: lineAutoRow
                    objectName: "captureLineAutoRow"
                    sub: true
                    shown: optionsPage.editor.captureLine
                    title: qsTr("复制、保存或贴图的截图也自动挂上")
                    description: qsTr("关着时绳上只挂你送上去的图：截图或编辑时按 F4（可在“按键”里改）或点工具条上的衣架按钮，贴图上按 F4 或右键“挂到晾衣绳”。打开后每张复制、保存或贴图的截图都会自己上绳")
                    keywords: "自动;全部;一刀切;手动;挑选;只挂;不挂;F4;auto;manual;hang".split(";")
                    key: "captureLineAuto"
                }
                ToggleRow {
                    id: linePeekRow
                    objectName: "captureLinePeekRow"
                    sub: true
                    shown: optionsPage.editor.captureLine && optionsPage.editor.captureLineAuto
                    title: qsTr("自动挂上时放下来看一眼")
                    description: qsTr("截图自动挂上时晾衣绳滑下来约 2 秒，新图挂在最右边；鼠标移上去就留住。你自己送上去的图总会放下来给你看")
                    key: "captureLinePeek"
                }
                ToggleRow {
                    id: lineEdgeRow
                    sub: true
                    shown: optionsPage.editor.captureLine
                    title: qsTr("鼠标停在屏幕顶边中间时放下")
                    description: qsTr("鼠标在屏幕顶边中间三分之一处停一下，晾衣绳就滑下来，移开后自动收起。只是路过、按着鼠标键或有程序全屏时不会放下")
                    key: "captureLineEdge"
                }
                TabsRow {
                    id: lineKeyRow
                    sub: true
                    shown: optionsPage.editor.captureLine && optionsPage.editor.captureLineEdge
                    title: qsTr("同时要按住的键")
                    description: qsTr("选 Ctrl 或 Shift 后，要按住它、鼠标又停在顶边中间才放下，平时鼠标碰到顶边不会放下。放下后可以松开键")
                    keywords: "按住;按键;误触;不想显示;Ctrl;Shift;hold;key".split(";")
                    key: "captureLineKey"
                    tabValues: ["none", "ctrl", "shift"]
                    tabLabels: [qsTr("不用按"), "Ctrl", "Shift"]
                    firstWhenNone: true
                }
                ToggleRow {
                    id: lineZoomRow
                    sub: true
                    shown: optionsPage.editor.captureLine
                    title: qsTr("鼠标停在图上时放大查看")
                    description: qsTr("鼠标在绳上的某张图上停一下，就在它下方按原始大小显示这张图（屏幕放不下时缩小到放得下），移开就收起；单击、拖动和右键照常")
                    key: "captureLineZoom"
                }
                TabsRow {
                    id: lineStyleRow
                    sub: true
                    shown: optionsPage.editor.captureLine
                    title: qsTr("样式")
                    description: qsTr("玻璃丝：一根透明的细线和小白夹，图片不加边框，尽量不打扰桌面；麻绳木夹：麻绳、小木夹，图片带一圈相纸白边")
                    key: "captureLineStyle"
                    tabValues: ["glass", "twine"]
                    tabLabels: [qsTr("玻璃丝"), qsTr("麻绳木夹")]
                    firstWhenNone: true
                }
                TabsRow {
                    id: lineClickRow
                    sub: true
                    shown: optionsPage.editor.captureLine
                    title: qsTr("双击绳上的图")
                    description: qsTr("编辑：打开编辑窗口，原来的标注还能改；贴到屏幕：钉在屏幕上，可缩放、移动；识别文字：读出图里的字。单击始终是复制，三项在右键菜单里都有")
                    key: "captureLineDoubleClick"
                    tabsName: "captureLineClickTabs"
                    tabValues: ["edit", "pin", "ocr"]
                    tabLabels: [qsTr("编辑"), qsTr("贴到屏幕"), qsTr("识别文字")]
                    firstWhenNone: true
                }
                TabsRow {
                    id: lineCountRow
                    sub: true
                    shown: optionsPage.editor.captureLine
                    title: qsTr("最多挂几张")
                    description: qsTr("挂满后最早的一张让位给新的，右键“固定在绳上”的不会被挤掉")
                    key: "captureLineCount"
                    tabValues: [6, 12, 20]
                    tabLabels: [qsTr("6 张"), qsTr("12 张"), qsTr("20 张")]
                    firstWhenNone: true
                }
            }
            SettingsSection {
                title: qsTr("延时与回看")
                glyph: "\uE81C"
                TabsRow {
                    title: qsTr("延时截图")
                    description: qsTr("从托盘菜单“截图 › 其他截图方式”选几秒后截图，或截图时按 D，适合截菜单和悬停提示。再次按截图快捷键或点击倒计时可取消。")
                    key: "captureDelay"
                    tabValues: [3, 5, 10]
                    tabLabels: tabValues.map(seconds => qsTr("%1 秒").arg(seconds))
                }
                TabsRow {
                    title: qsTr("截图时翻看之前的画面")
                    description: qsTr("截图时按 , 翻到上一次截图时的画面，按 . 往回翻：整个屏幕、选区和标注都恢复，可以重新框选或接着改。会在本机保存最近几次截图时的整屏画面；选“关闭”不再保存，并删除已保存的（不影响用关键词找截过的图）。")
                    key: "captureHistoryCount"
                    tabsName: "captureHistoryTabs"
                    tabValues: [0, 10, 30, 100]
                    tabLabels: tabValues.map(count => count === 0 ? qsTr("关闭", "capture history") : qsTr("%1 次").arg(count))
                }
            }
        }
    }

    Component {
        id: mousePage
        Page {
            SettingsSection {
                title: qsTr("框选后的鼠标操作")
                glyph: "\uE962"
                note: qsTr("选好区域后使用以下动作。标注时右键撤回当前笔画，其他鼠标动作暂停；Esc 可取消选区、重新框选。") + "\n"
                    + qsTr("识别出的文字可直接复制、送到 Quillet 搜索，或用网页搜索列表中的第一个网站查询。")
                MouseRow { title: qsTr("双击左键"); key: "captureMouseDoubleLeft" }
                MouseRow { title: qsTr("右键"); key: "captureMouseRight"; choices: optionsPage.rightChoices }
                MouseRow { title: qsTr("中键"); key: "captureMouseMiddle" }
                MouseRow { title: qsTr("侧键（后退）"); key: "captureMouseBack" }
                MouseRow { title: qsTr("侧键（前进）"); key: "captureMouseForward" }
            }
        }
    }

    Component {
        id: pinsPage
        Page {
            SettingsSection {
                title: qsTr("贴图操作")
                glyph: "\uE718"
                TabsRow {
                    title: qsTr("双击贴图")
                    description: qsTr("复位：回到原来的大小；关闭：贴图不要了；收起：缩成小方块，点一下再展开。贴图里的按键在“按键”分类设置")
                    key: "capturePinDoubleClick"
                    tabsName: "capturePinClickTabs"
                    tabValues: ["reset", "close", "collapse", "none"]
                    tabLabels: [qsTr("复位"), qsTr("关闭"), qsTr("收起"), qsTr("不做")]
                }
                ToggleRow {
                    title: qsTr("贴图后自动识别文字")
                    description: qsTr("贴图出现后在后台识别图里的文字，鼠标移到文字上可直接拖选，按复制键复制选中文字；拖空白处或按住 Alt 仍可移动贴图。关闭后仍可按选取文字键或从右键菜单开启")
                    key: "capturePinAutoOcr"
                    switchName: "capturePinAutoOcrSwitch"
                }
                ToggleRow {
                    title: qsTr("贴图带边框和阴影")
                    description: qsTr("关闭后贴图只有图片本身，贴在原处和屏幕连成一片。单张贴图可在它的右键菜单“边框和阴影”里单独开关；收起的小块和顶边标签始终带边框")
                    key: "capturePinFrame"
                    switchName: "capturePinFrameSwitch"
                }
                ToggleRow {
                    title: qsTr("重启后恢复贴图")
                    description: qsTr("Quillet 更新、重新启动或电脑重启后，屏幕上的贴图回到原来的位置、大小和分组，标注还能再编辑；关掉的贴图不会回来。贴图的图片保存在本机的插件数据里，关闭后立即删除")
                    key: "capturePinKeep"
                    switchName: "capturePinKeepSwitch"
                }
                TabsRow {
                    title: qsTr("连按贴图键贴出历史记录")
                    description: qsTr("剪贴板没变化时，继续按贴图快捷键按顺序把之前截过或关掉的图贴回来，并保留标注；选“关闭”则只贴当前剪贴板或最近一张")
                    key: "capturePinHistoryCount"
                    tabsName: "capturePinHistoryTabs"
                    tabValues: [0, 10, 20, 50]
                    tabLabels: tabValues.map(count => count === 0 ? qsTr("关闭", "pin history") : qsTr("%1 张").arg(count))
                }
                TabsRow {
                    enabled: optionsPage.editor.capturePinHistoryCount > 0
                    opacity: enabled ? 1 : 0.5
                    title: qsTr("历史贴图恢复顺序")
                    description: qsTr("最近关闭优先：优先找回刚关掉的贴图和最新截图；按截图时间：严格按截图先后依次贴出")
                    key: "capturePinHistoryOrder"
                    tabValues: ["closed", "created"]
                    tabLabels: [qsTr("最近关闭优先"), qsTr("按截图时间")]
                }
            }
            SettingsSection {
                title: qsTr("贴图分组")
                glyph: "\uE8B7"
                PinGroupRow {}
            }
            SettingsSection {
                title: qsTr("快捷键")
                glyph: "\uE765"
                HotkeyRow {
                    objectName: "capturePinImageHotkey"
                    title: qsTr("贴图的快捷键")
                    description: qsTr("优先贴剪贴板里的图片或文字；连续按下会按顺序贴出之前的历史截图与贴图（并保留标注）。截图时按它直接贴出选区，可以和“截图时 › 贴到屏幕”设成同一个键。不设时仍可从托盘菜单操作")
                    key: "captureLastPinHotkey"
                    problemKey: "captureLastPinHotkeyError"
                }
                HotkeyRow {
                    title: qsTr("隐藏 / 显示全部贴图的快捷键")
                    description: qsTr("按一下藏起所有贴图，再按一下放回来；新贴一张图时也会放回来。不设就只能从托盘菜单或贴图的右键菜单操作")
                    key: "capturePinsHotkey"
                    problemKey: "capturePinsHotkeyError"
                }
                HotkeyRow {
                    objectName: "capturePinGroupHotkey"
                    title: qsTr("切换贴图分组的快捷键")
                    description: qsTr("按一下依次切换贴图分组，只显示当前分组的贴图；不设时仍可从贴图右键菜单、托盘菜单或 cap 搜索切换")
                    key: "capturePinGroupHotkey"
                    problemKey: "capturePinGroupHotkeyError"
                }
                HotkeyRow {
                    title: qsTr("找回穿透贴图的快捷键")
                    description: qsTr("设成“鼠标穿透”的贴图点不到时，按它让所有贴图都能点；平时按住 Ctrl 把鼠标放上去也行")
                    key: "capturePinsRestoreHotkey"
                    problemKey: "capturePinsRestoreHotkeyError"
                }
                HotkeyRow {
                    objectName: "capturePresentHotkey"
                    title: qsTr("演示 / 白板的快捷键")
                    description: qsTr("在屏幕上直接画、用激光笔指，W/K 切白板黑板，Esc 让鼠标去操作下面的程序；画的时候再按一次结束。录屏或共享时请选显示器采集或共享整个屏幕")
                    key: "capturePresentHotkey"
                    problemKey: "capturePresentHotkeyError"
                }
            }
        }
    }

    component PinGroupRow: SettingRow {
        id: groupRow
        property string groupError
        readonly property var groupList: optionsPage.editor.capturePinGroups
        title: qsTr("分组管理")
        description: qsTr("为不同工作场景建立贴图分组，切换分组时只显示当前组的贴图；删除分组后，里面的贴图会安全回到“默认”分组。也可从贴图右键菜单、托盘菜单或 cap 搜索里操作")
        function add() {
            groupError = optionsPage.editor.addPinGroup(groupInput.text)
            if (groupError === "")
                groupInput.clear()
        }
        body: [
            ProblemText {
                width: parent ? parent.width : 0
                visible: groupRow.groupError !== ""
                text: groupRow.groupError
                wrapMode: Text.WordWrap
            },
            Flow {
                width: parent ? parent.width : 0
                spacing: 8
                Repeater {
                    model: groupRow.groupList
                    GroupChip {
                        required property var modelData
                        label: modelData.name
                        active: modelData.active
                        removable: !modelData.builtin
                        onChosen: optionsPage.editor.selectPinGroup(modelData.id)
                        onRemoved: optionsPage.editor.removePinGroup(modelData.id)
                    }
                }
                GroupChip {
                    visible: groupRow.groupList.length > 1
                    label: qsTr("显示全部")
                    active: optionsPage.editor.capturePinGroupsShowAll
                    onChosen: optionsPage.editor.selectPinGroup("*")
                }
            }
        ]
        InputBox {
            id: groupInput
            objectName: "capturePinGroupInput"
            width: 168
            implicitWidth: 168
            maximumLength: 32
            placeholder: qsTr("新分组名称")
            error: groupRow.groupError !== ""
            dpr: optionsPage.dpr
            onTextChanged: groupRow.groupError = ""
            onAccepted: groupRow.add()
        }
        FlatButton {
            objectName: "capturePinGroupAddButton"
            text: qsTr("新建")
            enabled: groupInput.text.trim() !== ""
            dpr: optionsPage.dpr
            onClicked: groupRow.add()
        }
    }

    component GroupChip: Rectangle {
        id: chip
        property string label
        property bool active: false
        property bool removable: false
        signal chosen()
        signal removed()
        height: 28
        width: chipRow.implicitWidth + (removable ? 16 : 20)
        radius: Theme.controlRadius
        color: active ? Theme.accentFill : chipHover.hovered ? Theme.hover : Theme.card
        border.width: active ? 0 : Theme.edge(optionsPage.dpr)
        border.color: Theme.cardBorder
        HoverHandler { id: chipHover }
        MouseArea {
            anchors.fill: parent
            onClicked: chip.chosen()
        }
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                textFormat: Text.PlainText
                color: chip.active ? Theme.accentText : Theme.text
                font.pixelSize: Theme.fontCaption
                font.weight: chip.active ? Font.DemiBold : Font.Normal
            }
            Item {
                visible: chip.removable
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                Glyph {
                    anchors.centerIn: parent
                    glyph: "\uE711"
                    size: 12
                    color: chip.active ? Theme.accentText : markHover.hovered ? Theme.danger : Theme.subtext
                }
                HoverHandler { id: markHover }
                // Takes the click, so the chip under it is not chosen too.
                MouseArea {
                    objectName: "capturePinGroupRemove"
                    anchors.fill: parent
                    onClicked: chip.removed()
                }
            }
        }
    }

    Component {
        id: redactPage
        Page {
            SettingsSection {
                title: qsTr("智能打码")
                glyph: "\uE7EF"
                note: qsTr("在打码工具里点“智能打码”（或按 Shift+B），自动找出图里的手机号、身份证号、银行卡号、邮箱、密钥和密码、本机用户名，一次全部盖住，Ctrl+Z 一次撤销。识别在本机完成，图和文字都不会发出去；自动找的可能有漏，发出去前再看一眼")
                ToggleRow {
                    title: qsTr("框选后自动识别")
                    description: qsTr("选好区域停一会儿，就在后台找要打码的内容，找到了在工具条边上提示“发现 N 处”。关掉后，点“智能打码”时才识别")
                    key: "captureSmartPrescan"
                }
                ToggleRow {
                    title: qsTr("也打码 IP 和 MAC 地址")
                    key: "captureSmartIpMac"
                }
                ToggleRow {
                    title: qsTr("把所有文字都打码")
                    description: qsTr("点“智能打码”就盖住图里每一行字")
                    key: "captureSmartAllText"
                }
                SettingRow {
                    title: qsTr("我自己的词")
                    description: qsTr("图里出现这些词就打码，用逗号隔开，比如项目代号、客户名")
                    InputBox {
                        id: wordsBox
                        objectName: "captureSmartWords"
                        width: 220
                        implicitWidth: 220
                        maximumLength: 400
                        text: optionsPage.editor.captureSmartWords
                        dpr: optionsPage.dpr
                        function store() {
                            optionsPage.editor.captureSmartWords = text
                            text = Qt.binding(() => optionsPage.editor.captureSmartWords)
                        }
                        onAccepted: store()
                        onEditingFinished: store()
                    }
                }
            }
        }
    }

    Component {
        id: toolbarPage
        Page {
            SettingsSection {
                title: qsTr("工具条上的按钮")
                glyph: "\uE8A9"
                note: qsTr("下面就是截图时的工具条，上面一行靠近选区。按住按钮拖动可以换位置，也能拖到另一行；点一下隐藏或显示，隐藏后快捷键仍可使用。识别文字没有快捷键，隐藏后可在“鼠标”分类设置动作。")
                SettingRow {
                    objectName: "captureToolbarNeverShown"
                    shown: optionsPage.editor.captureCopyOnSelect
                    title: qsTr("现在截图时不会出现工具条")
                    description: qsTr("“选好就复制”开着：松开鼠标或点选窗口就直接复制并结束。要用工具条标注，先把它关掉。")
                    FlatButton {
                        objectName: "captureToolbarCopyOnSelectOff"
                        text: qsTr("关闭“选好就复制”")
                        dpr: optionsPage.dpr
                        onClicked: optionsPage.editor.captureCopyOnSelect = false
                    }
                }
                SettingRow {
                    title: qsTr("按钮的顺序和显示")
                    FlatButton {
                        objectName: "captureToolbarReset"
                        text: qsTr("恢复默认")
                        flat: true
                        visible: optionsPage.editor.captureToolbarChanged
                        dpr: optionsPage.dpr
                        onClicked: optionsPage.editor.resetCaptureToolbar()
                    }
                }
                Item {
                    width: parent ? parent.width : 0
                    height: toolbarEditor.height + 24
                    CaptureToolbarEditor {
                        id: toolbarEditor
                        objectName: "captureToolbarEditor"
                        x: 18
                        y: 12
                        width: parent.width - 36
                        height: implicitHeight
                        order: optionsPage.editor.captureToolbarOrder
                        hidden: optionsPage.hiddenButtons.filter(id => id !== "")
                        dpr: optionsPage.dpr
                        onMoved: text => optionsPage.editor.captureToolbarOrder = text
                        onToggled: (id, shown) => {
                            const kept = optionsPage.hiddenButtons.filter(other => other !== "" && other !== id)
                            if (!shown)
                                kept.push(id)
                            optionsPage.editor.captureToolbarHidden = kept.join(",")
                        }
                    }
                }
            }
        }
    }
}
