import QtQml

// The capture toolbar's buttons: their tool kinds, groups, glyphs and names,
// shared by the capture's toolbar, the editing window's and the settings page.
QtObject {
    readonly property var buttons: [
        { id: "rect", tool: 0, group: 0, glyph: "", name: qsTranslate("Annotation", "矩形") },
        { id: "ellipse", tool: 1, group: 0, glyph: "", name: qsTranslate("Annotation", "椭圆") },
        { id: "arrow", tool: 2, group: 0, glyph: "", name: qsTranslate("Annotation", "箭头") },
        { id: "line", tool: 3, group: 0, glyph: "", name: qsTranslate("Annotation", "直线") },
        { id: "pen", tool: 4, group: 0, glyph: "", name: qsTranslate("Annotation", "画笔") },
        { id: "marker", tool: 5, group: 0, glyph: "", name: qsTranslate("Annotation", "荧光笔") },
        { id: "text", tool: 6, group: 0, glyph: "", name: qsTranslate("Annotation", "文字") },
        { id: "number", tool: 7, group: 0, glyph: "", name: qsTranslate("Annotation", "序号") },
        { id: "mosaic", tool: 8, group: 0, glyph: "", name: qsTranslate("Annotation", "打码") },
        { id: "spotlight", tool: 9, group: 0, glyph: "", name: qsTranslate("Annotation", "聚光灯") },
        { id: "undo", tool: -1, group: 1, glyph: "\uE7A7", name: qsTr("撤销") },
        { id: "redo", tool: -1, group: 1, glyph: "\uE7A6", name: qsTr("重做") },
        { id: "ocr", tool: -1, group: 2, glyph: "\uE8D2", name: qsTr("识别文字") },
        { id: "table", tool: -1, group: 2, glyph: "ph:table", name: qsTr("识别表格") },
        { id: "formula", tool: -1, group: 2, glyph: "ph:function", name: qsTr("公式识别") },
        { id: "translate", tool: -1, group: 2, glyph: "\uE8C1", name: qsTr("翻译") },
        { id: "qr", tool: -1, group: 2, glyph: "\uED14", name: qsTr("二维码") },
        { id: "long", tool: -1, group: 3, glyph: "\uEC8F", name: qsTr("长截图") },
        { id: "record", tool: -1, group: 3, glyph: "\uE714", name: qsTr("录屏") },
        { id: "delay", tool: -1, group: 3, glyph: "\uE916", name: qsTr("延时") },
        { id: "round", tool: -1, group: 4, glyph: "ph:frame-corners", name: qsTr("圆角") },
        { id: "pin", tool: -1, group: 4, glyph: "\uE718", name: qsTr("贴图") },
        { id: "hang", tool: -1, group: 4, glyph: "ph:coat-hanger", name: qsTr("挂到晾衣绳") },
        { id: "save", tool: -1, group: 4, glyph: "\uE74E", name: qsTr("保存") },
        { id: "help", tool: -1, group: 5, glyph: "ph:question", name: qsTr("全部按键") },
        { id: "cancel", tool: -1, group: 6, glyph: "\uE711", name: qsTr("取消") },
        { id: "copy", tool: -1, group: 6, glyph: "\uE73E", name: qsTr("复制") }
    ]
    // The table by id, as maps: tool kinds (tools only), groups, glyphs and names.
    readonly property var toolKinds: byId(b => b.tool >= 0, b => b.tool)
    readonly property var groups: byId(b => true, b => b.group)
    readonly property var glyphs: byId(b => b.glyph !== "", b => b.glyph)
    readonly property var names: byId(b => true, b => b.name)
    readonly property var editorRow: ["rect", "ellipse", "arrow", "line", "pen", "marker", "text", "number", "mosaic",
        "spotlight", "undo", "redo", "ocr", "table", "formula", "pin", "hang", "save", "help", "cancel", "copy"]

    function byId(keep, value) {
        const map = {}
        for (const b of buttons) {
            if (keep(b))
                map[b.id] = value(b)
        }
        return map
    }
    function entry(id) {
        for (let i = 0; i < buttons.length; ++i) {
            if (buttons[i].id === id)
                return buttons[i]
        }
        return null
    }
    function isTool(id) {
        const found = entry(id)
        return found !== null && found.tool >= 0
    }
    function group(id) {
        const found = entry(id)
        return found !== null ? found.group : 0
    }
    function glyph(id) {
        const found = entry(id)
        return found !== null ? found.glyph : ""
    }
    function name(id) {
        const found = entry(id)
        return found !== null ? found.name : ""
    }
}
