import QtQml

// The fixed keys of a capture, of the picture editing window and of a pin
// window as flat lists of [keys, what they do] pairs.
QtObject {
    id: list

    property bool editor: false
    property bool pin: false
    property bool hangable: false
    property string pinEditKey
    property bool pinEditFinishes: false
    property string sourceFileName
    property var annot: null

    readonly property var tools: annot && annot.tools ? annot.tools : []
    readonly property bool lettersTaken: tools.some(tool => !tool.letter)
    readonly property string toolKeys: tools.map((tool, index) => {
        const digit = tool.digit !== undefined ? String(tool.digit) : String(index + 1)
        if (!tool.letter)
            return digit
        if (!editor && (tool.letter === "R" || tool.letter === "A"))
            return digit
        return tool.letter
    }).join(" ")

    function keyText(name) { return annot && annot[name] ? String(annot[name]) : "" }

    readonly property var commonRows: {
        const rows = [
            lettersTaken ? qsTr("%1 或 1–9").arg(toolKeys)
                : editor ? qsTranslate("AnnotateToolbar", "R E A L P M T N B G 或 1–9") : qsTranslate("AnnotateToolbar", "1 E 3 L P M T N B G 或 1–9"),
            qsTranslate("AnnotateToolbar", "选工具：矩形、椭圆、箭头、直线、画笔、荧光笔、文字、序号、打码、聚光灯"),
            qsTranslate("AnnotateToolbar", "工具键再按一次"), qsTranslate("AnnotateToolbar", "关掉工具"),
            "Ctrl+Z", qsTranslate("AnnotateToolbar", "撤销"),
            qsTranslate("AnnotateToolbar", "Ctrl+Y、Ctrl+Shift+Z"), qsTranslate("AnnotateToolbar", "重做"),
            qsTranslate("AnnotateToolbar", "Delete、Backspace"), qsTranslate("AnnotateToolbar", "删除选中的对象"),
            "[  ]", qsTranslate("AnnotateToolbar", "粗细、字号、格子小一档 / 大一档"),
            "Shift+B", qsTranslate("AnnotateToolbar", "智能打码：自动找出手机号、证件号、卡号、邮箱、密钥，一次全部打码"),
            "Ctrl+[  Ctrl+]", qsTranslate("AnnotateToolbar", "下移一层 / 上移一层，加 Shift 到底 / 到顶"),
            qsTranslate("AnnotateToolbar", "用序号时拖动"), qsTranslate("AnnotateToolbar", "序号放在按下的地方，拉出一个箭头指到松手处"),
            qsTranslate("AnnotateToolbar", "画的时候按住 Shift"), qsTranslate("AnnotateToolbar", "正方形、正圆；线和箭头吸附 15°；画笔、荧光笔画直线"),
            qsTranslate("AnnotateToolbar", "画线、箭头时按住 Ctrl"), qsTranslate("AnnotateToolbar", "端点吸到附近线条的端点或拐点上，把线接起来"),
            qsTranslate("AnnotateToolbar", "双击"), qsTranslate("AnnotateToolbar", "文字：改文字；序号：改号，序号旁的字：改字"),
            qsTranslate("AnnotateToolbar", "Ctrl+Enter、Esc"), qsTranslate("AnnotateToolbar", "写完文字（Enter 换行；序号旁的字 Enter 就写完）"),
            qsTranslate("AnnotateToolbar", "Ctrl+C、Enter"), pin ? qsTr("完成：贴图换成改好的图") : qsTranslate("AnnotateToolbar", "复制")
        ]
        const save = keyText("saveKeyText")
        if (save !== "")
            rows.push(save, sourceFileName !== "" ? qsTranslate("AnnotateToolbar", "保存到原文件")
                : annot.saveDirect ? qsTranslate("AnnotateToolbar", "保存到设置的保存位置") : qsTranslate("AnnotateToolbar", "另存为：选择保存位置"))
        const pinKey = keyText("pinKeyText")
        if (pinKey !== "")
            rows.push(pinKey, qsTranslate("AnnotateToolbar", "贴图"))
        const hang = keyText("hangKeyText")
        if (hangable && hang !== "")
            rows.push(hang, qsTranslate("AnnotateToolbar", "挂到晾衣绳：挂在屏幕顶部，不改剪贴板"))
        return rows
    }

    readonly property var overlayRows: {
        const rows = [
            "WASD", qsTranslate("AnnotateToolbar", "微调鼠标光标，每次 1 个物理像素；按住左键拖选区、拖手柄或画标注时也有效"),
            "Shift+WASD", qsTranslate("AnnotateToolbar", "微调鼠标光标，每次 10 个物理像素"),
            qsTranslate("AnnotateToolbar", "滚轮"), qsTr("框选前扩大 / 缩小框选范围；有工具或选中对象时改粗细"),
            "Tab", qsTr("框选前开关“只检测窗口”：只框整个窗口，不框里面的按钮等界面元素；下次截图沿用"),
            qsTranslate("AnnotateToolbar", "方向键"), qsTranslate("AnnotateToolbar", "挪动选中的对象；否则移动选区 1 个物理像素，Shift 调整选区大小；未框选时微调光标"),
            qsTr("拖动时按住 Shift"), qsTr("框选时拖出正方形；拖选区的边或角时保持原来的比例"),
            "F", qsTr("框选前按预设尺寸或比例框选；框选后输入尺寸、锁定比例、选预设"),
            "H", qsTranslate("AnnotateToolbar", "隐藏 / 显示工具条"),
            qsTr("?、F1"), qsTranslate("AnnotateToolbar", "显示 / 隐藏屏幕角落的快捷键提示（只管这次截图）"),
            qsTranslate("AnnotateToolbar", "C、Shift"), qsTranslate("AnnotateToolbar", "复制颜色并结束截图；单按 Shift 换颜色格式（HEX 带或不带 #、RGB、HSL）"),
            "Shift+C", qsTranslate("AnnotateToolbar", "识别选区里的文字并复制"),
            "Shift+F", qsTranslate("AnnotateToolbar", "识别选区里的公式，转成 LaTeX、Word 公式等"),
            "R / Shift+R", qsTranslate("AnnotateToolbar", "恢复最近选区：向前 / 向后循环，最多 10 个；使用当前画面"),
            ",  .", qsTranslate("AnnotateToolbar", "翻看之前截图时的画面（整屏、选区和标注），. 往回翻"),
            "Q", qsTranslate("AnnotateToolbar", "识别选区里的二维码"),
            "Ctrl+Shift+D", qsTranslate("AnnotateToolbar", "延时截图：关掉这次，倒计时后再截")
        ]
        const longKey = keyText("longKeyText")
        if (longKey !== "")
            rows.push(longKey, qsTranslate("AnnotateToolbar", "长截图：选区里的内容一边滚动一边截"))
        const record = keyText("recordKeyText")
        if (record !== "")
            rows.push(record, qsTranslate("AnnotateToolbar", "区域录屏：把选区里的操作录成 MP4 或 GIF"))
        rows.push("Esc", qsTr("写完文字、放下工具、放弃标注；都没有就关闭截图"),
            qsTr("右键"), qsTr("和 Esc 一样退一步，只是选好的区域先退回重新框选"))
        return rows
    }

    readonly property var editorRows: {
        const rows = [
            qsTranslate("AnnotateToolbar", "方向键"), qsTranslate("AnnotateToolbar", "挪动选中的对象，按住 Shift 一次 10 像素；没有选中时滚动图片"),
            qsTranslate("AnnotateToolbar", "Shift+点击、拖空白处"), qsTranslate("AnnotateToolbar", "多选；Ctrl+A 全选，Ctrl+D 复制一份"),
            "I", qsTranslate("AnnotateToolbar", "吸管：点图上的一点，取它的颜色"),
            qsTranslate("AnnotateToolbar", "拖图片的边"), qsTranslate("AnnotateToolbar", "裁剪（没有工具时；有工具时从图外拖）"),
            qsTranslate("AnnotateToolbar", "滚轮"), qsTranslate("AnnotateToolbar", "上下滚动，Shift 左右；Alt+滚轮改粗细"),
            qsTranslate("AnnotateToolbar", "Ctrl+滚轮、Ctrl+加号 / 减号"), qsTranslate("AnnotateToolbar", "缩放"),
            "Z", qsTranslate("AnnotateToolbar", "适合窗口 / 100%"),
            qsTranslate("AnnotateToolbar", "空格 + 拖动，或中键拖动"), qsTranslate("AnnotateToolbar", "平移"),
            qsTranslate("AnnotateToolbar", "Esc"), pin ? qsTr("写完文字；否则关闭编辑，贴图保持原样")
                : qsTranslate("AnnotateToolbar", "写完文字；有改动时放弃全部（Ctrl+Z 恢复）；没有改动时关闭")
        ]
        if (pin && pinEditKey !== "")
            rows.push(pinEditKey, pinEditFinishes ? qsTr("贴图的编辑键：再按一次也是完成")
                : qsTr("贴图的编辑键：在这里和截图时一样选工具，完成按 Enter"))
        return rows
    }

    readonly property var pinRows: [
        qsTranslate("AnnotateToolbar", "方向键"), qsTr("移动贴图 1 个物理像素，按住 Shift 一次 10 个"),
        qsTranslate("AnnotateToolbar", "滚轮"), qsTr("缩放；Ctrl+滚轮改透明度"),
        qsTr("加号 / 减号"), qsTr("放大 / 缩小"),
        qsTr("拖四角"), qsTr("按比例缩放"),
        qsTr("中键"), qsTr("收成小块 / 展开"),
        qsTr("拖顶边的小条"), qsTr("沿屏幕顶边左右挪开；点一下展开"),
        qsTr("右键、菜单键"), qsTr("贴图菜单：另存为、置顶、鼠标穿透、关闭其他等"),
        "Tab", qsTr("截图翻译的贴图：看原文 / 看译文"),
        "Ctrl+A", qsTr("全选已识别的文字"),
        "Esc", qsTr("取消选中文字或退出选择文字（关闭贴图的键改了也是）"),
        qsTr("按住 Alt 拖动"), qsTr("文字上也可直接移动贴图"),
        qsTr("按住 Ctrl"), qsTr("鼠标穿透的贴图暂时可以拖动和点"),
        qsTr("?、F1"), qsTr("显示 / 隐藏屏幕角落的快捷键提示")
    ]

    readonly property var rows: commonRows.concat(editor ? editorRows : overlayRows)
}
