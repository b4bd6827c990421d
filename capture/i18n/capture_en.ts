<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AnnotateLayer</name>
    <message>
        <source>再按一次关掉 · [ ] 改粗细 · H 隐藏工具条</source>
        <translation>Press again to turn it off · [ ] width · H hides the toolbar</translation>
    </message>
    <message>
        <source>按 H 显示工具条</source>
        <translation>Press H to show the toolbar</translation>
    </message>
</context>
<context>
    <name>AnnotateObjects</name>
    <message>
        <source>输入文字，Esc 跳过</source>
        <translation>Type words, Esc to skip</translation>
    </message>
</context>
<context>
    <name>AnnotateSmartHint</name>
    <message>
        <source>发现 %1 处 · 点此打码</source>
        <translation>%1 found · click to redact</translation>
    </message>
</context>
<context>
    <name>AnnotateStylePanel</name>
    <message>
        <source>直线</source>
        <translation>Straight</translation>
    </message>
    <message>
        <source>拖动绘制直线，Shift 吸附角度</source>
        <translation>Drag to draw a straight line; Shift snaps the angle</translation>
    </message>
    <message>
        <source>折线</source>
        <translation>Polyline</translation>
    </message>
    <message>
        <source>单击加点，点击起点闭合；双击/回车结束，退格撤回节点</source>
        <translation>Click to add points, click the start to close; double-click or Enter to finish, Backspace removes a point</translation>
    </message>
    <message>
        <source>单击加点，双击/回车结束，箭头在最后一点；退格撤回节点</source>
        <translation>Click to add points, double-click or Enter to finish, the head goes on the last point; Backspace removes a point</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Curve</translation>
    </message>
    <message>
        <source>拖出曲线，再拖动两个圆形控制点调整弧度</source>
        <translation>Drag out a curve, then drag the two round handles to bend it</translation>
    </message>
    <message>
        <source>空心</source>
        <translation>Outline</translation>
    </message>
    <message>
        <source>空心箭头</source>
        <translation>Outline arrow</translation>
    </message>
    <message>
        <source>尺寸线</source>
        <translation>Dimension</translation>
    </message>
    <message>
        <source>两端带短横的尺寸标注线，标出一段距离</source>
        <translation>A dimension line with short bars at both ends, marking a distance</translation>
    </message>
    <message>
        <source>涂画</source>
        <translation>Freehand</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>新荧光笔标注的绘制方式；叠在文字上仍可读</source>
        <translation>How new highlighter marks are drawn; text under them stays readable</translation>
    </message>
    <message>
        <source>马赛克</source>
        <translation>Mosaic</translation>
    </message>
    <message>
        <source>模糊</source>
        <translation>Blur</translation>
    </message>
    <message>
        <source>纯色</source>
        <translation>Solid</translation>
    </message>
    <message>
        <source>抹平</source>
        <translation>Smooth</translation>
    </message>
    <message>
        <source>用四周的底色盖住，像擦掉了一样</source>
        <translation>Covers it with the surrounding colour, as if erased</translation>
    </message>
    <message>
        <source>框</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>拖出一个框来打码</source>
        <translation>Drag out a box to redact</translation>
    </message>
    <message>
        <source>涂抹</source>
        <translation>Brush</translation>
    </message>
    <message>
        <source>沿着鼠标走过的地方打码</source>
        <translation>Redacts where the mouse goes</translation>
    </message>
    <message>
        <source>矩形聚光灯，可多次框选实现不连续高亮</source>
        <translation>Rectangular spotlight; select several times to light up separate areas</translation>
    </message>
    <message>
        <source>圆形</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>圆形/椭圆聚光灯，按住 Shift 画正圆</source>
        <translation>Circular or elliptical spotlight; hold Shift for a circle</translation>
    </message>
    <message>
        <source>任意</source>
        <translation>Freehand</translation>
    </message>
    <message>
        <source>按住圈出任意形状，松开自动闭合；遮罩调到 100% 就只留圈出的部分</source>
        <translation>Hold and circle any shape, release to close it; set the mask to 100% to keep only what you circled</translation>
    </message>
    <message>
        <source>遮罩不透明度 100%（全遮盖，只显示框选区域，支持多选区不连续截图）</source>
        <translation>Mask opacity 100% (covers everything but the selected areas; several areas can make one screenshot)</translation>
    </message>
    <message>
        <source>遮罩不透明度 %1%</source>
        <translation>Mask opacity %1%</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>描边颜色自动：深色字配白边，浅色字配深边</source>
        <translation>Automatic outline colour: light outline for dark text, dark outline for light text</translation>
    </message>
    <message>
        <source>吸管：点图上的一点，取它的颜色</source>
        <translation>Eyedropper: click a point of the picture to take its colour</translation>
    </message>
    <message>
        <source>笔宽 %1</source>
        <translation>Brush width %1</translation>
    </message>
    <message>
        <source>粗细 %1</source>
        <translation>Width %1</translation>
    </message>
    <message>
        <source>实线</source>
        <translation>Solid line</translation>
    </message>
    <message>
        <source>虚线</source>
        <translation>Dashed line</translation>
    </message>
    <message>
        <source>点线</source>
        <translation>Dotted line</translation>
    </message>
    <message>
        <source>%1（滚轮切换）</source>
        <translation>%1 (wheel to switch)</translation>
    </message>
    <message>
        <source>圆角</source>
        <translation>Radius</translation>
    </message>
    <message>
        <source>直角（滚轮可微调圆角）</source>
        <translation>Square corners (wheel to fine-tune the radius)</translation>
    </message>
    <message>
        <source>圆角 %1（滚轮可微调）</source>
        <translation>Corner radius %1 (wheel to fine-tune)</translation>
    </message>
    <message>
        <source>荧光笔不透明度 %1%（滚轮可微调）</source>
        <translation>Highlighter opacity %1% (wheel to fine-tune)</translation>
    </message>
    <message>
        <source>不填充</source>
        <translation>No fill</translation>
    </message>
    <message>
        <source>浅色填充</source>
        <translation>Light fill</translation>
    </message>
    <message>
        <source>实心填充</source>
        <translation>Solid fill</translation>
    </message>
    <message>
        <source>字号 %1</source>
        <translation>Font size %1</translation>
    </message>
    <message>
        <source>粗体</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>底框</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>描边</source>
        <translation>Outline</translation>
    </message>
    <message>
        <source>无边</source>
        <translation>None</translation>
    </message>
    <message>
        <source>文字不描边</source>
        <translation>No text outline</translation>
    </message>
    <message>
        <source>细</source>
        <translation>Thin</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>粗</source>
        <translation>Thick</translation>
    </message>
    <message>
        <source>描边 %1</source>
        <translation>Outline %1</translation>
    </message>
    <message>
        <source>描边颜色：开启后，色块改为选描边的颜色</source>
        <translation>Outline colour: when on, the swatches set the outline colour</translation>
    </message>
    <message>
        <source>格子 %1</source>
        <translation>Cell %1</translation>
    </message>
    <message>
        <source>序号写成 1 2 3</source>
        <translation>Number as 1 2 3</translation>
    </message>
    <message>
        <source>序号写成 A B C</source>
        <translation>Number as A B C</translation>
    </message>
    <message>
        <source>序号写成 a b c</source>
        <translation>Number as a b c</translation>
    </message>
    <message>
        <source>序号写成 Ⅰ Ⅱ Ⅲ（罗马数字）</source>
        <translation>Number as Ⅰ Ⅱ Ⅲ (Roman numerals)</translation>
    </message>
    <message>
        <source>序号写成 ① ② ③（圈里的数字）</source>
        <translation>Number as ① ② ③ (circled numbers)</translation>
    </message>
    <message>
        <source>起始值减 1</source>
        <translation>Start value minus 1</translation>
    </message>
    <message>
        <source>当前组起始值（滚轮或点两侧增减）</source>
        <translation>Start value of the current series (wheel or click either side to change)</translation>
    </message>
    <message>
        <source>起始值加 1</source>
        <translation>Start value plus 1</translation>
    </message>
    <message>
        <source>新组</source>
        <translation>New series</translation>
    </message>
    <message>
        <source>另起一组：之后的序号从 1 重新数</source>
        <translation>Start a new series: the next numbers count from 1 again</translation>
    </message>
    <message>
        <source>识别中…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>智能打码 %1</source>
        <translation>Smart redaction %1</translation>
    </message>
    <message>
        <source>智能打码</source>
        <translation>Smart redaction</translation>
    </message>
    <message>
        <source>找出图里的手机号、证件号、银行卡、邮箱、密钥和本机用户名，一次全部打码</source>
        <translation>Finds phone numbers, ID numbers, bank cards, email addresses, keys and the local user name in the picture and redacts them all at once</translation>
    </message>
    <message>
        <source>上移一层</source>
        <translation>Bring forward</translation>
    </message>
    <message>
        <source>下移一层</source>
        <translation>Send backward</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>恢复默认样式</source>
        <translation>Restore the default style</translation>
    </message>
</context>
<context>
    <name>AnnotateToolbar</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Read text</translation>
    </message>
    <message>
        <source>识别表格</source>
        <translation>Read table</translation>
    </message>
    <message>
        <source>公式</source>
        <translation>Formula</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>二维码</source>
        <translation>QR code</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Long screenshot</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Record screen</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>圆角</source>
        <translation>Rounded corners</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Hang on the clothesline</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>撤销 %1</source>
        <translation>Undo %1</translation>
    </message>
    <message>
        <source>重做 %1</source>
        <translation>Redo %1</translation>
    </message>
    <message>
        <source>识别文字：打开识别结果窗口</source>
        <translation>Read text: open the recognition window</translation>
    </message>
    <message>
        <source>识别文字：安装增强文字识别后继续，安装后可离线使用</source>
        <translation>Read text: install enhanced text recognition to go on; it then works offline</translation>
    </message>
    <message>
        <source>识别表格：直接复制成表格，可以粘进 Excel / WPS</source>
        <translation>Read table: copy it straight as a table, ready to paste into Excel or WPS</translation>
    </message>
    <message>
        <source>识别表格：安装增强文字识别后继续，安装后可离线使用</source>
        <translation>Read table: install enhanced text recognition to go on; it then works offline</translation>
    </message>
    <message>
        <source>公式识别：把图里的公式转成 LaTeX，可改、可复制为 Word 公式等</source>
        <translation>Formula recognition: turns the formula in the picture into LaTeX, to edit or copy as a Word equation and more</translation>
    </message>
    <message>
        <source>翻译：把图里的文字翻译好，贴在原来的位置；用“翻译”插件里设好的服务</source>
        <translation>Translate: translates the text in the picture and lays it over the original; uses the service set in the Translate plug-in</translation>
    </message>
    <message>
        <source>二维码：识别选区里的二维码，可复制文字或打开链接</source>
        <translation>QR code: reads the QR codes in the selection, to copy their text or open their links</translation>
    </message>
    <message>
        <source>长截图：滚动着截下选区里更长的内容</source>
        <translation>Long screenshot: scrolls and captures more of the selection&apos;s content</translation>
    </message>
    <message>
        <source>区域录屏：录制选区里的操作，保存为 MP4 或 GIF</source>
        <translation>Record screen: records what happens in the selection as MP4 or GIF</translation>
    </message>
    <message>
        <source>延时：关掉这次截图，倒计时后重新截（秒数在设置里选）</source>
        <translation>Delay: closes this screenshot and captures again after a countdown (the seconds are set in the settings)</translation>
    </message>
    <message>
        <source>圆角 %1 像素：再点一下换下一档，右键改回直角</source>
        <translation>Corner radius %1 px: click again for the next size, right-click for square corners</translation>
    </message>
    <message>
        <source>圆角：点一下，复制、保存、贴图的图片四角变圆（6、12、20 像素三档），这次截图有效</source>
        <translation>Rounded corners: click to round the corners of the copied, saved and pinned picture (6, 12 or 20 px), for this screenshot</translation>
    </message>
    <message>
        <source>贴图：留在屏幕上，可拖动、缩放</source>
        <translation>Pin: keep it on the screen, to drag and zoom</translation>
    </message>
    <message>
        <source>挂到晾衣绳：挂在屏幕顶部，之后单击复制或拖进别的程序；不改剪贴板</source>
        <translation>Hang on the clothesline: hang it at the top of the screen, then click to copy it or drag it into another program; the clipboard stays as it is</translation>
    </message>
    <message>
        <source>按住拖动工具条</source>
        <translation>Hold and drag to move the toolbar</translation>
    </message>
    <message>
        <source>移动工具条</source>
        <translation>Move the toolbar</translation>
    </message>
    <message>
        <source>按住拖动；聚焦后可用方向键移动，Shift 加速</source>
        <translation>Hold and drag; when focused, the arrow keys move it, Shift goes faster</translation>
    </message>
    <message>
        <source>选择：点选画好的标注，再移动、修改或删除</source>
        <translation>Select: click a drawn annotation to move, change or delete it</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>全部按键</source>
        <translation>All keys</translation>
    </message>
    <message>
        <source>按键</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>R E A L P M T N B G 或 1–9</source>
        <translation>R E A L P M T N B G or 1–9</translation>
    </message>
    <message>
        <source>1 E 3 L P M T N B G 或 1–9</source>
        <translation>1 E 3 L P M T N B G or 1–9</translation>
    </message>
    <message>
        <source>选工具：矩形、椭圆、箭头、直线、画笔、荧光笔、文字、序号、打码、聚光灯</source>
        <translation>Choose a tool: rectangle, ellipse, arrow, line, pen, highlighter, text, number, redact, spotlight</translation>
    </message>
    <message>
        <source>工具键再按一次</source>
        <translation>The tool&apos;s key again</translation>
    </message>
    <message>
        <source>关掉工具</source>
        <translation>Turn the tool off</translation>
    </message>
    <message>
        <source>Ctrl+Y、Ctrl+Shift+Z</source>
        <translation>Ctrl+Y, Ctrl+Shift+Z</translation>
    </message>
    <message>
        <source>Delete、Backspace</source>
        <translation>Delete, Backspace</translation>
    </message>
    <message>
        <source>删除选中的对象</source>
        <translation>Delete the selected objects</translation>
    </message>
    <message>
        <source>粗细、字号、格子小一档 / 大一档</source>
        <translation>Width, font size or cell one step smaller / larger</translation>
    </message>
    <message>
        <source>智能打码：自动找出手机号、证件号、卡号、邮箱、密钥，一次全部打码</source>
        <translation>Smart redaction: finds phone numbers, ID numbers, card numbers, email addresses and keys and redacts them all at once</translation>
    </message>
    <message>
        <source>下移一层 / 上移一层，加 Shift 到底 / 到顶</source>
        <translation>Send backward / bring forward; with Shift, to the back / front</translation>
    </message>
    <message>
        <source>用序号时拖动</source>
        <translation>Drag with the number tool</translation>
    </message>
    <message>
        <source>序号放在按下的地方，拉出一个箭头指到松手处</source>
        <translation>The number goes where you pressed, with an arrow to where you release</translation>
    </message>
    <message>
        <source>画的时候按住 Shift</source>
        <translation>Hold Shift while drawing</translation>
    </message>
    <message>
        <source>正方形、正圆；线和箭头吸附 15°；画笔、荧光笔画直线</source>
        <translation>Squares and circles; lines and arrows snap to 15°; the pen and highlighter draw straight lines</translation>
    </message>
    <message>
        <source>画线、箭头时按住 Ctrl</source>
        <translation>Hold Ctrl while drawing a line or arrow</translation>
    </message>
    <message>
        <source>端点吸到附近线条的端点或拐点上，把线接起来</source>
        <translation>The end snaps to the end or corner of a nearby line, joining them</translation>
    </message>
    <message>
        <source>双击</source>
        <translation>Double-click</translation>
    </message>
    <message>
        <source>文字：改文字；序号：改号，序号旁的字：改字</source>
        <translation>Text: edit it; number: change it; words beside a number: edit them</translation>
    </message>
    <message>
        <source>Ctrl+Enter、Esc</source>
        <translation>Ctrl+Enter, Esc</translation>
    </message>
    <message>
        <source>写完文字（Enter 换行；序号旁的字 Enter 就写完）</source>
        <translation>Finish the text (Enter starts a new line; beside a number Enter finishes)</translation>
    </message>
    <message>
        <source>Ctrl+C、Enter</source>
        <translation>Ctrl+C, Enter</translation>
    </message>
    <message>
        <source>保存到原文件</source>
        <translation>Save to the original file</translation>
    </message>
    <message>
        <source>保存到设置的保存位置</source>
        <translation>Save to the save location set in the settings</translation>
    </message>
    <message>
        <source>另存为：选择保存位置</source>
        <translation>Save as: choose where to save</translation>
    </message>
    <message>
        <source>挂到晾衣绳：挂在屏幕顶部，不改剪贴板</source>
        <translation>Hang on the clothesline: hang it at the top of the screen, the clipboard stays as it is</translation>
    </message>
    <message>
        <source>微调鼠标光标，每次 1 个物理像素；按住左键拖选区、拖手柄或画标注时也有效</source>
        <translation>Nudge the mouse pointer by 1 physical pixel; also while dragging a selection, a handle or an annotation</translation>
    </message>
    <message>
        <source>微调鼠标光标，每次 10 个物理像素</source>
        <translation>Nudge the mouse pointer by 10 physical pixels</translation>
    </message>
    <message>
        <source>滚轮</source>
        <translation>Wheel</translation>
    </message>
    <message>
        <source>方向键</source>
        <translation>Arrow keys</translation>
    </message>
    <message>
        <source>挪动选中的对象；否则移动选区 1 个物理像素，Shift 调整选区大小；未框选时微调光标</source>
        <translation>Move the selected objects; else move the selection by 1 physical pixel, Shift resizes it; before selecting, nudge the pointer</translation>
    </message>
    <message>
        <source>隐藏 / 显示工具条</source>
        <translation>Hide / show the toolbar</translation>
    </message>
    <message>
        <source>显示 / 隐藏屏幕角落的快捷键提示（只管这次截图）</source>
        <translation>Show / hide the key hints in the screen corner (for this screenshot only)</translation>
    </message>
    <message>
        <source>C、Shift</source>
        <translation>C, Shift</translation>
    </message>
    <message>
        <source>复制颜色并结束截图；单按 Shift 换颜色格式（HEX 带或不带 #、RGB、HSL）</source>
        <translation>Copy the colour and end the screenshot; Shift alone switches the colour format (HEX with or without #, RGB, HSL)</translation>
    </message>
    <message>
        <source>识别选区里的文字并复制</source>
        <translation>Read the text in the selection and copy it</translation>
    </message>
    <message>
        <source>识别选区里的公式，转成 LaTeX、Word 公式等</source>
        <translation>Read the formula in the selection, as LaTeX, a Word equation and more</translation>
    </message>
    <message>
        <source>恢复最近选区：向前 / 向后循环，最多 10 个；使用当前画面</source>
        <translation>Recall recent selections: forward / back in a loop, up to 10; on the current screen</translation>
    </message>
    <message>
        <source>翻看之前截图时的画面（整屏、选区和标注），. 往回翻</source>
        <translation>Browse the screens of earlier screenshots (whole screen, selection and annotations); . goes back</translation>
    </message>
    <message>
        <source>识别选区里的二维码</source>
        <translation>Read the QR codes in the selection</translation>
    </message>
    <message>
        <source>延时截图：关掉这次，倒计时后再截</source>
        <translation>Delayed screenshot: close this one and capture again after a countdown</translation>
    </message>
    <message>
        <source>长截图：选区里的内容一边滚动一边截</source>
        <translation>Long screenshot: captures the selection&apos;s content while it scrolls</translation>
    </message>
    <message>
        <source>区域录屏：把选区里的操作录成 MP4 或 GIF</source>
        <translation>Record screen: records what happens in the selection as MP4 or GIF</translation>
    </message>
    <message>
        <source>挪动选中的对象，按住 Shift 一次 10 像素；没有选中时滚动图片</source>
        <translation>Move the selected objects, with Shift 10 pixels at a time; with nothing selected, scroll the picture</translation>
    </message>
    <message>
        <source>Shift+点击、拖空白处</source>
        <translation>Shift+click, drag on empty space</translation>
    </message>
    <message>
        <source>多选；Ctrl+A 全选，Ctrl+D 复制一份</source>
        <translation>Select several; Ctrl+A selects all, Ctrl+D duplicates</translation>
    </message>
    <message>
        <source>吸管：点图上的一点，取它的颜色</source>
        <translation>Eyedropper: click a point of the picture to take its colour</translation>
    </message>
    <message>
        <source>拖图片的边</source>
        <translation>Drag the picture&apos;s edges</translation>
    </message>
    <message>
        <source>裁剪（没有工具时；有工具时从图外拖）</source>
        <translation>Crop (without a tool; with a tool, drag from outside the picture)</translation>
    </message>
    <message>
        <source>上下滚动，Shift 左右；Alt+滚轮改粗细</source>
        <translation>Scroll up and down, with Shift left and right; Alt+wheel changes the width</translation>
    </message>
    <message>
        <source>Ctrl+滚轮、Ctrl+加号 / 减号</source>
        <translation>Ctrl+wheel, Ctrl+plus / minus</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>适合窗口 / 100%</source>
        <translation>Fit the window / 100%</translation>
    </message>
    <message>
        <source>空格 + 拖动，或中键拖动</source>
        <translation>Space + drag, or drag with the middle button</translation>
    </message>
    <message>
        <source>平移</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>写完文字；有改动时放弃全部（Ctrl+Z 恢复）；没有改动时关闭</source>
        <translation>Finish the text; with changes, discard them all (Ctrl+Z restores); without changes, close</translation>
    </message>
</context>
<context>
    <name>Annotation</name>
    <message>
        <source>矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>椭圆</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Arrow</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>画笔</source>
        <translation>Pen</translation>
    </message>
    <message>
        <source>荧光笔</source>
        <translation>Highlighter</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>打码</source>
        <translation>Redact</translation>
    </message>
    <message>
        <source>聚光灯</source>
        <translation>Spotlight</translation>
    </message>
    <message>
        <source>智能打码</source>
        <translation>Smart redaction</translation>
    </message>
    <message>
        <source>取消打码</source>
        <translation>Show the text again</translation>
    </message>
    <message>
        <source>文字打码</source>
        <translation>Redact the text</translation>
    </message>
    <message>
        <source>标注文件已损坏。</source>
        <translation>The annotation file is damaged.</translation>
    </message>
    <message>
        <source>这不是 Quillet 的标注文件。</source>
        <translation>This is not a Quillet annotation file.</translation>
    </message>
    <message>
        <source>这张图是新版 Quillet 存的，升级后才能编辑</source>
        <translation>This picture was saved by a newer Quillet; update it to edit the picture</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>改序号</source>
        <translation>Renumber</translation>
    </message>
    <message>
        <source>调层</source>
        <translation>Reorder</translation>
    </message>
    <message>
        <source>放弃修改</source>
        <translation>Give up changes</translation>
    </message>
    <message>
        <source>改形状</source>
        <translation>Reshape</translation>
    </message>
    <message>
        <source>改样式</source>
        <translation>Restyle</translation>
    </message>
    <message>
        <source>改文字</source>
        <translation>Edit text</translation>
    </message>
    <message>
        <source>裁剪</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>另起一组</source>
        <translation>New series</translation>
    </message>
    <message>
        <source>改序号格式</source>
        <translation>Change number format</translation>
    </message>
    <message>
        <source>改起始值</source>
        <translation>Change start value</translation>
    </message>
</context>
<context>
    <name>Capture</name>
    <message>
        <source>找不到“屏幕截图”文件夹</source>
        <translation>The “Screenshots” folder was not found</translation>
    </message>
    <message>
        <source>截图已保存，但 HDR 图片没能保存到 %1</source>
        <translation>The screenshot was saved, but the HDR picture could not be saved to %1</translation>
    </message>
    <message>
        <source>无法保存到 %1</source>
        <translation>Could not save to %1</translation>
    </message>
    <message>
        <source>没有保存之前的画面，可在设置 › 截图里打开</source>
        <translation>Earlier screens are not kept; turn this on in Settings › Capture</translation>
    </message>
    <message>
        <source>已是当前画面，按 , 看之前的</source>
        <translation>This is the current screen; press , to see earlier ones</translation>
    </message>
    <message>
        <source>回到当前画面</source>
        <translation>Back to the current screen</translation>
    </message>
    <message>
        <source>没有更早的画面了</source>
        <translation>There are no earlier screens</translation>
    </message>
    <message>
        <source>还没有之前的画面</source>
        <translation>There are no earlier screens yet</translation>
    </message>
    <message>
        <source>之前的画面 %1/%2 · %3 · , 更早  . 更近</source>
        <translation>Earlier screen %1/%2 · %3 · , earlier  . later</translation>
    </message>
    <message>
        <source>%1。截图时按 , 翻看不到之前的画面。</source>
        <translation>%1. During a capture, the , key cannot show earlier screens.</translation>
    </message>
    <message>
        <source>之前的画面没能保存，无法翻看</source>
        <translation>Earlier screens could not be kept, so there are none to step back to</translation>
    </message>
</context>
<context>
    <name>CaptureCodeMarks</name>
    <message>
        <source>二维码里的链接：%1</source>
        <translation>Link in the QR code: %1</translation>
    </message>
    <message>
        <source>二维码：%1</source>
        <translation>QR code: %1</translation>
    </message>
</context>
<context>
    <name>CaptureKeyHints</name>
    <message>
        <source>隐藏提示</source>
        <translation>Hide hints</translation>
    </message>
    <message>
        <source>滚轮</source>
        <translation>Wheel</translation>
    </message>
    <message>
        <source>松开鼠标</source>
        <translation>Release the mouse</translation>
    </message>
    <message>
        <source>直接复制并结束，不出工具条（“选好就复制”开着）</source>
        <translation>Copy at once and end, without the toolbar (“Copy on select” is on)</translation>
    </message>
    <message>
        <source>扩大 / 缩小框选范围</source>
        <translation>Widen / narrow the selection</translation>
    </message>
    <message>
        <source>只检测窗口：开</source>
        <translation>Windows only: on</translation>
    </message>
    <message>
        <source>只检测窗口：关</source>
        <translation>Windows only: off</translation>
    </message>
    <message>
        <source>微调光标 1 像素，加 Shift 10 像素</source>
        <translation>Nudge the pointer 1 pixel, with Shift 10 pixels</translation>
    </message>
    <message>
        <source>输入尺寸、锁定比例、选预设</source>
        <translation>Type a size, lock the ratio, choose a preset</translation>
    </message>
    <message>
        <source>按预设尺寸或比例框选</source>
        <translation>Select by a preset size or ratio</translation>
    </message>
    <message>
        <source>恢复最近选区</source>
        <translation>Recall a recent selection</translation>
    </message>
    <message>
        <source>翻看之前的截图</source>
        <translation>Browse earlier screenshots</translation>
    </message>
    <message>
        <source>识别文字并复制</source>
        <translation>Read text and copy</translation>
    </message>
    <message>
        <source>退出截图</source>
        <translation>Quit the screenshot</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>贴到屏幕上</source>
        <translation>Pin to the screen</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Hang on the clothesline</translation>
    </message>
    <message>
        <source>移动选区，加 Shift 改大小</source>
        <translation>Move the selection, with Shift resize it</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Record screen</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Long screenshot</translation>
    </message>
    <message>
        <source>长截图 / 录屏</source>
        <translation>Long screenshot / Record screen</translation>
    </message>
    <message>
        <source>最近选区 %1/%2</source>
        <translation>Recent selection %1/%2</translation>
    </message>
    <message>
        <source>按住画正方形、正圆</source>
        <translation>Hold for squares and circles</translation>
    </message>
    <message>
        <source>按住让线吸附 15°</source>
        <translation>Hold to snap lines to 15°</translation>
    </message>
    <message>
        <source>按住画直线</source>
        <translation>Hold to draw straight lines</translation>
    </message>
    <message>
        <source>字号小一档 / 大一档</source>
        <translation>Font size one step smaller / larger</translation>
    </message>
    <message>
        <source>格子小一档 / 大一档</source>
        <translation>Cells one step smaller / larger</translation>
    </message>
    <message>
        <source>遮罩浅一档 / 深一档</source>
        <translation>Mask one step lighter / darker</translation>
    </message>
    <message>
        <source>细一档 / 粗一档</source>
        <translation>One step thinner / thicker</translation>
    </message>
    <message>
        <source>撤销 / 重做</source>
        <translation>Undo / redo</translation>
    </message>
    <message>
        <source>删除选中的对象</source>
        <translation>Delete the selected objects</translation>
    </message>
    <message>
        <source>关掉“%1”</source>
        <translation>Turn off “%1”</translation>
    </message>
    <message>
        <source>隐藏工具条</source>
        <translation>Hide the toolbar</translation>
    </message>
    <message>
        <source>不再显示</source>
        <translation>Don&apos;t show again</translation>
    </message>
    <message>
        <source>一直显示</source>
        <translation>Always show</translation>
    </message>
</context>
<context>
    <name>CaptureKeyList</name>
    <message>
        <source>%1 或 1–9</source>
        <translation>%1 or 1–9</translation>
    </message>
    <message>
        <source>完成：贴图换成改好的图</source>
        <translation>Done: the pin shows the edited picture</translation>
    </message>
    <message>
        <source>框选前扩大 / 缩小框选范围；有工具或选中对象时改粗细</source>
        <translation>Before selecting, widen / narrow the selection; with a tool or selected objects, change the width</translation>
    </message>
    <message>
        <source>框选前开关“只检测窗口”：只框整个窗口，不框里面的按钮等界面元素；下次截图沿用</source>
        <translation>Before selecting, switch “Windows only”: select whole windows, not the buttons and other elements inside them; kept for the next screenshot</translation>
    </message>
    <message>
        <source>拖动时按住 Shift</source>
        <translation>Hold Shift while dragging</translation>
    </message>
    <message>
        <source>框选时拖出正方形；拖选区的边或角时保持原来的比例</source>
        <translation>Drag out a square while selecting; keep the ratio while dragging the selection&apos;s edges or corners</translation>
    </message>
    <message>
        <source>框选前按预设尺寸或比例框选；框选后输入尺寸、锁定比例、选预设</source>
        <translation>Before selecting, select by a preset size or ratio; after selecting, type a size, lock the ratio or choose a preset</translation>
    </message>
    <message>
        <source>写完文字、放下工具、放弃标注；都没有就关闭截图</source>
        <translation>Finish the text, put the tool down, discard the annotations; with none of them, close the screenshot</translation>
    </message>
    <message>
        <source>右键</source>
        <translation>Right click</translation>
    </message>
    <message>
        <source>和 Esc 一样退一步，只是选好的区域先退回重新框选</source>
        <translation>One step back like Esc, but a selected area goes back to selecting again</translation>
    </message>
    <message>
        <source>写完文字；否则关闭编辑，贴图保持原样</source>
        <translation>Finish the text; else close editing and leave the pin as it was</translation>
    </message>
    <message>
        <source>贴图的编辑键：再按一次也是完成</source>
        <translation>The pin&apos;s edit key: pressing it again also finishes</translation>
    </message>
    <message>
        <source>贴图的编辑键：在这里和截图时一样选工具，完成按 Enter</source>
        <translation>The pin&apos;s edit key: choose tools here as in a screenshot, press Enter when done</translation>
    </message>
    <message>
        <source>移动贴图 1 个物理像素，按住 Shift 一次 10 个</source>
        <translation>Move the pin by 1 physical pixel, with Shift 10 at a time</translation>
    </message>
    <message>
        <source>缩放；Ctrl+滚轮改透明度</source>
        <translation>Zoom; Ctrl+wheel changes the opacity</translation>
    </message>
    <message>
        <source>加号 / 减号</source>
        <translation>Plus / minus</translation>
    </message>
    <message>
        <source>放大 / 缩小</source>
        <translation>Zoom in / out</translation>
    </message>
    <message>
        <source>拖四角</source>
        <translation>Drag the corners</translation>
    </message>
    <message>
        <source>按比例缩放</source>
        <translation>Scale keeping the ratio</translation>
    </message>
    <message>
        <source>中键</source>
        <translation>Middle click</translation>
    </message>
    <message>
        <source>收成小块 / 展开</source>
        <translation>Collapse / expand</translation>
    </message>
    <message>
        <source>拖顶边的小条</source>
        <translation>Drag the bar at the top edge</translation>
    </message>
    <message>
        <source>沿屏幕顶边左右挪开；点一下展开</source>
        <translation>Move it left or right along the top of the screen; click to expand</translation>
    </message>
    <message>
        <source>右键、菜单键</source>
        <translation>Right-click, Menu key</translation>
    </message>
    <message>
        <source>贴图菜单：另存为、置顶、鼠标穿透、关闭其他等</source>
        <translation>Pin menu: save as, always on top, click-through, close others and more</translation>
    </message>
    <message>
        <source>截图翻译的贴图：看原文 / 看译文</source>
        <translation>Pin of a screenshot translation: show the original / the translation</translation>
    </message>
    <message>
        <source>全选已识别的文字</source>
        <translation>Select all recognised text</translation>
    </message>
    <message>
        <source>取消选中文字或退出选择文字（关闭贴图的键改了也是）</source>
        <translation>Clear the selected text or stop selecting text (also when the key that closes pins is changed)</translation>
    </message>
    <message>
        <source>按住 Alt 拖动</source>
        <translation>Drag with Alt held</translation>
    </message>
    <message>
        <source>文字上也可直接移动贴图</source>
        <translation>Moves the pin even over text</translation>
    </message>
    <message>
        <source>按住 Ctrl</source>
        <translation>Hold Ctrl</translation>
    </message>
    <message>
        <source>鼠标穿透的贴图暂时可以拖动和点</source>
        <translation>A click-through pin can be dragged and clicked for a moment</translation>
    </message>
    <message>
        <source>显示 / 隐藏屏幕角落的快捷键提示</source>
        <translation>Show / hide the key hints in the screen corner</translation>
    </message>
    <message>
        <source>?、F1</source>
        <translation>?, F1</translation>
    </message>
</context>
<context>
    <name>CaptureOptions</name>
    <message>
        <source>快捷键</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>按键</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>截图</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>鼠标</source>
        <translation>Mouse</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source>打码</source>
        <translation>Redact</translation>
    </message>
    <message>
        <source>工具条</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>复制并关闭</source>
        <translation>Copy and close</translation>
    </message>
    <message>
        <source>复制并贴图</source>
        <translation>Copy and pin</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Hang on the clothesline</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Read text</translation>
    </message>
    <message>
        <source>识别文字并复制</source>
        <translation>Read text and copy</translation>
    </message>
    <message>
        <source>识别文字并搜索</source>
        <translation>Read text and search</translation>
    </message>
    <message>
        <source>识别文字并网页搜索</source>
        <translation>Read text and search the web</translation>
    </message>
    <message>
        <source>识别文字并翻译</source>
        <translation>Read text and translate</translation>
    </message>
    <message>
        <source>取消截图</source>
        <translation>Cancel the screenshot</translation>
    </message>
    <message>
        <source>后退（重新框选）</source>
        <translation>Back (select again)</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restore default</translation>
    </message>
    <message>
        <source>请按下按键…</source>
        <translation>Press a key…</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
    <message>
        <source>选择文件夹…</source>
        <translation>Choose folder…</translation>
    </message>
    <message>
        <source>开始截图</source>
        <translation>Start screenshot</translation>
    </message>
    <message>
        <source>按它开始截图，截图时再按一次取消</source>
        <translation>Press it to start a screenshot, press it again during a screenshot to cancel</translation>
    </message>
    <message>
        <source>截图并直接贴图</source>
        <translation>Capture and pin at once</translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就贴到原位置，没有截图工具条。Esc 或右键取消；普通截图选好区域后按它也能直接贴图</source>
        <translation>After pressing it, drag an area or click a window: releasing the mouse pins it in place, without the screenshot toolbar. Esc or right-click cancels; in a normal screenshot, pressing it after selecting also pins at once</translation>
    </message>
    <message>
        <source>截图并直接复制</source>
        <translation>Capture and copy at once</translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就复制并关闭，没有截图工具条。Esc 或右键取消；普通截图选好区域后按它也能直接复制</source>
        <translation>After pressing it, drag an area or click a window: releasing the mouse copies it and closes, without the screenshot toolbar. Esc or right-click cancels; in a normal screenshot, pressing it after selecting also copies at once</translation>
    </message>
    <message>
        <source>用 PrtScn 键截图</source>
        <translation>Capture with the PrtScn key</translation>
    </message>
    <message>
        <source>让 PrtScn 不再打开桌面自带的截图工具，改用这里的截图。Quillet 退出时还给截图工具，下次启动再接管；关掉这项也恢复原来的设置</source>
        <translation>PrtScn no longer opens the desktop&apos;s own screenshot tool and captures here instead. When Quillet quits it goes back to the screenshot tool and is taken over again at the next start; turning this off also restores the original setting</translation>
    </message>
    <message>
        <source>游戏和全屏程序里按截图快捷键</source>
        <translation>Screenshot shortcuts in games and full-screen programs</translation>
    </message>
    <message>
        <source>玩游戏或其他程序全屏时按到截图快捷键、PrtScn：“再按一次”先在屏幕上方提示，提示还在时再按一次才截图（独占全屏的游戏里没有提示）；“不响应”不截图，按键照常交给游戏。从菜单开始的截图不受影响</source>
        <translation>When a game or another program runs full screen and a screenshot shortcut or PrtScn is pressed: “Press again” first shows a hint at the top of the screen and captures only when it is pressed again while the hint shows (exclusive full-screen games show no hint); “Ignore” does not capture and the key goes to the game as usual. Screenshots started from the menu are not affected</translation>
    </message>
    <message>
        <source>直接截图</source>
        <translation>Capture at once</translation>
    </message>
    <message>
        <source>再按一次</source>
        <translation>Press again</translation>
    </message>
    <message>
        <source>不响应</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>截图和贴图时显示快捷键提示</source>
        <translation>Show key hints while capturing and in pins</translation>
    </message>
    <message>
        <source>截图或点了贴图后停下来时，在屏幕左下角列出此刻能用的按键，一按鼠标就消失，挡路时自动让开。关闭后按 ? 仍可临时显示</source>
        <translation>When a screenshot or a clicked pin waits, the keys you can use right now are listed in the bottom-left corner of the screen; they go away at a mouse press and move aside when in the way. When off, ? still shows them for a moment</translation>
    </message>
    <message>
        <source>识别屏幕文字</source>
        <translation>Read text on screen</translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就识别文字并复制，没有截图工具条，也不留截图。Esc 或右键取消。不设时可从托盘菜单或搜索“识别屏幕文字”使用</source>
        <translation>After pressing it, drag an area or click a window: releasing the mouse reads the text and copies it, without the screenshot toolbar and without keeping a screenshot. Esc or right-click cancels. When not set, use it from the tray menu or search for “Read text on screen”</translation>
    </message>
    <message>
        <source>识别表格快捷键</source>
        <translation>Read table shortcut</translation>
    </message>
    <message>
        <source>按下后直接拖选表格区域，松开鼠标就识别表格并复制（保留合并单元格，可直接粘贴进 Excel / WPS）。不设时可点截图工具条的“识别表格”，或从托盘菜单、贴图菜单、搜索“识别屏幕表格”使用</source>
        <translation>After pressing it, drag over a table: releasing the mouse reads the table and copies it (merged cells are kept; paste it straight into Excel or WPS). When not set, click “Read table” on the screenshot toolbar, or use the tray menu, the pin menu or search for “Read table on screen”</translation>
    </message>
    <message>
        <source>复制后显示提示卡片</source>
        <translation>Show a hint card after copying</translation>
    </message>
    <message>
        <source>识别屏幕文字、识别屏幕表格，或截图、贴图按 Shift+C 快速复制后，在选区旁显示提示卡片（可编辑或钉住）。关闭后静默复制；点截图工具条或贴图菜单的“识别文字”仍会打开完整识别窗口（含复制为表格、原图对照）；未识别到内容时仍会提示</source>
        <translation>After reading text or a table on screen, or a quick copy with Shift+C in a screenshot or pin, a hint card shows beside the selection (it can be edited or kept). When off, the copy is silent; “Read text” on the screenshot toolbar or the pin menu still opens the full recognition window (with copy as table and the original to compare); a hint still shows when nothing was read</translation>
    </message>
    <message>
        <source>提示卡片自动消失</source>
        <translation>Hint card closes by itself</translation>
    </message>
    <message>
        <source>仅作用于上述提示卡片：点外部或切换窗口时立即消失，移开鼠标后短暂消失；点卡片上的钉住按钮可一直保持显示</source>
        <translation>Only for the hint card above: it goes away at once when you click elsewhere or switch windows, and shortly after the mouse leaves it; its keep button keeps it shown</translation>
    </message>
    <message>
        <source>2 秒</source>
        <translation>2 seconds</translation>
    </message>
    <message>
        <source>4 秒</source>
        <translation>4 seconds</translation>
    </message>
    <message>
        <source>不限时</source>
        <translation>No limit</translation>
    </message>
    <message>
        <source>识别出的文字自动合并换行</source>
        <translation>Join the lines of recognised text</translation>
    </message>
    <message>
        <source>一段话被屏幕宽度拆成的几行接回一段再显示和复制，句末、列表项和空行处仍然断开。“识别结果”窗口右上角的“合并换行”亮着，点一下看原来的换行</source>
        <translation>The lines that the screen width split a paragraph into are joined again for showing and copying; the ends of sentences, list items and empty lines still break. “Join lines” at the top right of the result window is lit; click it to see the original line breaks</translation>
    </message>
    <message>
        <source>截图翻译</source>
        <translation>Screenshot translation</translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就在原位置显示译文，没有截图工具条。Esc 或右键取消。用“翻译”插件里设好的服务。不设时可从托盘菜单或搜索“截图翻译”使用</source>
        <translation>After pressing it, drag an area or click a window: releasing the mouse shows the translation in place, without the screenshot toolbar. Esc or right-click cancels. Uses the service set in the Translate plug-in. When not set, use it from the tray menu or search for “Screenshot translation”</translation>
    </message>
    <message>
        <source>截图时</source>
        <translation>While capturing</translation>
    </message>
    <message>
        <source>截图和编辑图片时按，可以设成单个字母（如 L）。设成某个工具的字母后，那个工具改按数字键选。清除后仍可点工具条上的按钮</source>
        <translation>Pressed while capturing and editing pictures; a single letter (such as L) works. When it is set to a tool&apos;s letter, that tool is chosen with its number key instead. When cleared, the toolbar button still works</translation>
    </message>
    <message>
        <source>贴图窗口</source>
        <translation>Pin window</translation>
    </message>
    <message>
        <source>点一下贴图再按。清除后仍可从贴图的右键菜单操作</source>
        <translation>Click a pin, then press it. When cleared, the pin&apos;s right-click menu still does it</translation>
    </message>
    <message>
        <source>截图时的其他按键</source>
        <translation>Other keys while capturing</translation>
    </message>
    <message>
        <source>这些按键是固定的。截图时按 ? 可在屏幕角落列出此刻能用的</source>
        <translation>These keys are fixed. Press ? while capturing to list the ones you can use in the screen corner</translation>
    </message>
    <message>
        <source>编辑图片时</source>
        <translation>While editing pictures</translation>
    </message>
    <message>
        <source>打开图片编辑时。贴图按“编辑”就在贴图上编辑：Enter 完成，Esc 关闭编辑、贴图保持原样。撤销、打码等和截图时一样</source>
        <translation>When editing a picture. “Edit” on a pin edits right on the pin: Enter finishes, Esc closes editing and leaves the pin as it was. Undo, redaction and the rest work as while capturing</translation>
    </message>
    <message>
        <source>贴图窗口里的其他按键</source>
        <translation>Other keys in pin windows</translation>
    </message>
    <message>
        <source>这些按键是固定的。点了贴图后停下来，屏幕角落会列出它的按键，按 ? 也可以</source>
        <translation>These keys are fixed. When a clicked pin waits, its keys are listed in the screen corner; ? shows them too</translation>
    </message>
    <message>
        <source>框选</source>
        <translation>Selecting</translation>
    </message>
    <message>
        <source>框选时显示放大镜</source>
        <translation>Show the magnifier while selecting</translation>
    </message>
    <message>
        <source>在指针旁放大显示像素和颜色值。关闭后，按 C 复制颜色、按 Shift 换颜色格式也一并停用。</source>
        <translation>Shows the pixels and the colour value enlarged beside the pointer. When off, C to copy the colour and Shift to switch the colour format are off too.</translation>
    </message>
    <message>
        <source>框选时只检测窗口</source>
        <translation>Only windows while selecting</translation>
    </message>
    <message>
        <source>鼠标移到窗口上只框出整个窗口，不框里面的按钮、输入框等界面元素。截图时按 Tab 也能切换，下次截图沿用。</source>
        <translation>Hovering a window selects the whole window, not the buttons, boxes and other elements inside it. Tab switches it while capturing too, and the next screenshot keeps it.</translation>
    </message>
    <message>
        <source>识别窗口里的元素</source>
        <translation>Detect elements in windows</translation>
    </message>
    <message>
        <source>鼠标指到哪，就框出那里的按钮、图片、卡片或一段文字，浏览器、VS Code、微信里也行；滚轮向上框得更大。关闭后只框窗口和系统控件。</source>
        <translation>Selects the button, picture, card or block of text under the pointer, also in browsers, VS Code and WeChat; wheel up selects a larger one. When off, only windows and system controls are selected.</translation>
    </message>
    <message>
        <source>选区显示三分线</source>
        <translation>Rule-of-thirds lines in the selection</translation>
    </message>
    <message>
        <source>在选区里横竖各画两条细线，把它分成九格，方便构图和对齐。只在截图界面上，不会出现在图片里；拿起标注工具时收起。</source>
        <translation>Draws two thin lines across and two down the selection, splitting it into nine parts for composing and aligning. Only on the capture screen, never in the picture; hidden while an annotation tool is taken.</translation>
    </message>
    <message>
        <source>选好区域后直接拿起上次的工具</source>
        <translation>Take the last tool once an area is selected</translation>
    </message>
    <message>
        <source>框选完就能接着画，不用先点工具条，用的是上次拿过的标注工具。这时在选区里拖动是画，移动选区请拖它的边框；点工具条最前面的“选择”可以放下工具。</source>
        <translation>Draw right after selecting, without clicking the toolbar first, with the annotation tool you used last. Dragging inside the selection then draws; drag its border to move it; “Select” at the start of the toolbar puts the tool down.</translation>
    </message>
    <message>
        <source>复制与保存</source>
        <translation>Copy and save</translation>
    </message>
    <message>
        <source>选好就复制</source>
        <translation>Copy on select</translation>
    </message>
    <message>
        <source>松开鼠标或点选窗口后立即复制并结束，不出工具条，不能标注和调整。关闭时可继续编辑，再按 Enter 复制，或按保存键保存。只想给某个键这样用，在“快捷键”分类设“截图并直接复制”。</source>
        <translation>Copies and ends as soon as you release the mouse or click a window, without the toolbar, annotations or adjustments. When off, keep editing, then press Enter to copy or the save key to save. To have this for one key only, set “Capture and copy at once” under “Shortcuts”.</translation>
    </message>
    <message>
        <source>截当前窗口后</source>
        <translation>After capturing the current window</translation>
    </message>
    <message>
        <source>“截当前窗口”截的是最前面的那个窗口，不用框选。在托盘菜单“截图 › 其他截图方式”里，或在搜索框输入 cap 选它；收藏后可以在 Quillet 设置里给它设快捷键。</source>
        <translation>“Capture current window” captures the front window without selecting. Choose it in the tray menu under “Capture › Other ways to capture”, or type cap in the search box; once it is a favourite, give it a shortcut in Quillet&apos;s settings.</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>留下标注</source>
        <translation>Keep annotating</translation>
    </message>
    <message>
        <source>截当前屏幕后</source>
        <translation>After capturing the current screen</translation>
    </message>
    <message>
        <source>“截当前屏幕”截的是鼠标所在的整块屏幕，入口和快捷键的设法同上。选“留下标注”时停在截图界面，可以接着调整和标注。</source>
        <translation>“Capture current screen” captures the whole screen under the mouse; start it and give it a shortcut as above. With “Keep annotating” the capture screen stays, to adjust and annotate.</translation>
    </message>
    <message>
        <source>复制截图时同时贴图</source>
        <translation>Pin when copying a screenshot</translation>
    </message>
    <message>
        <source>复制时同步贴到屏幕，也适用于“选好就复制”。只想偶尔使用，可在“鼠标”分类设置“复制并贴图”。</source>
        <translation>Pins to the screen while copying, also with “Copy on select”. To use it only now and then, set “Copy and pin” under “Mouse”.</translation>
    </message>
    <message>
        <source>截图带上鼠标指针</source>
        <translation>Include the mouse pointer</translation>
    </message>
    <message>
        <source>在图片中保留截图那一刻的鼠标指针，复制、保存、贴图均生效。</source>
        <translation>Keeps the mouse pointer of the moment of capture in the picture, for copying, saving and pinning.</translation>
    </message>
    <message>
        <source>截图保存文件夹</source>
        <translation>Screenshot folder</translation>
    </message>
    <message>
        <source>系统的“屏幕截图”文件夹</source>
        <translation>The system&apos;s “Screenshots” folder</translation>
    </message>
    <message>
        <source>使用系统默认</source>
        <translation>Use the system default</translation>
    </message>
    <message>
        <source>选择截图保存文件夹</source>
        <translation>Choose the screenshot folder</translation>
    </message>
    <message>
        <source>录屏保存文件夹</source>
        <translation>Recording folder</translation>
    </message>
    <message>
        <source>使用默认</source>
        <translation>Use the default</translation>
    </message>
    <message>
        <source>选择录屏保存文件夹</source>
        <translation>Choose recording folder</translation>
    </message>
    <message>
        <source>HDR 屏幕上同时保存 HDR 图片</source>
        <translation>Also save an HDR picture on HDR screens</translation>
    </message>
    <message>
        <source>在开着 HDR 的屏幕上保存截图时，PNG 旁边再存一份同名的 .jxr，亮的地方保持原来的亮度，可用支持 JPEG XR 的看图程序查看。复制和贴图不变。</source>
        <translation>When a screenshot of a screen with HDR on is saved, a .jxr of the same name goes beside the PNG, keeping the brightness of bright areas; a picture viewer that reads JPEG XR shows it. Copying and pinning stay as they are.</translation>
    </message>
    <message>
        <source>截图晾衣绳</source>
        <translation>Screenshot clothesline</translation>
    </message>
    <message>
        <source>把截图挂在屏幕顶部</source>
        <translation>Hang screenshots at the top of the screen</translation>
    </message>
    <message>
        <source>截图挂在屏幕顶部的一根绳上，平时收在屏幕外。单击复制，拖到聊天窗口、文档或文件夹里就是图片文件，双击继续编辑，右键还有贴到屏幕、识别文字、固定等。也可以从托盘菜单“截图 › 贴图 › 截图晾衣绳”放下它</source>
        <translation>Screenshots hang on a line at the top of the screen, kept off screen until needed. Click to copy; drag into a chat, document or folder to drop a picture file; double-click to edit again; right-click to pin to the screen, read text, keep and more. You can also let it down from the tray menu under “Capture › Pins › Screenshot clothesline”</translation>
    </message>
    <message>
        <source>复制、保存或贴图的截图也自动挂上</source>
        <translation>Also hang screenshots that are copied, saved or pinned</translation>
    </message>
    <message>
        <source>自动挂上时放下来看一眼</source>
        <translation>Let it down for a look when a screenshot hangs itself</translation>
    </message>
    <message>
        <source>截图自动挂上时晾衣绳滑下来约 2 秒，新图挂在最右边；鼠标移上去就留住。你自己送上去的图总会放下来给你看</source>
        <translation>When a screenshot hangs itself, the clothesline slides down for about 2 seconds with the new picture at the right end; it stays while the mouse is over it. Pictures you send yourself always let it down</translation>
    </message>
    <message>
        <source>鼠标停在屏幕顶边中间时放下</source>
        <translation>Let it down when the mouse rests at the middle of the top edge</translation>
    </message>
    <message>
        <source>鼠标在屏幕顶边中间三分之一处停一下，晾衣绳就滑下来，移开后自动收起。只是路过、按着鼠标键或有程序全屏时不会放下</source>
        <translation>Rest the mouse on the middle third of the top edge and the clothesline slides down; it goes back up when the mouse leaves. Passing by, holding a mouse button or a full-screen program does not let it down</translation>
    </message>
    <message>
        <source>同时要按住的键</source>
        <translation>Key to hold as well</translation>
    </message>
    <message>
        <source>选 Ctrl 或 Shift 后，要按住它、鼠标又停在顶边中间才放下，平时鼠标碰到顶边不会放下。放下后可以松开键</source>
        <translation>With Ctrl or Shift, it lets down only while you hold the key with the mouse at the middle of the top edge, so touching the top edge alone does nothing. Once it is down, you can release the key</translation>
    </message>
    <message>
        <source>不用按</source>
        <translation>No key</translation>
    </message>
    <message>
        <source>鼠标停在图上时放大查看</source>
        <translation>Enlarge a picture while the mouse rests on it</translation>
    </message>
    <message>
        <source>鼠标在绳上的某张图上停一下，就在它下方按原始大小显示这张图（屏幕放不下时缩小到放得下），移开就收起；单击、拖动和右键照常</source>
        <translation>Rest the mouse on a picture on the line and it shows below at its original size (smaller when the screen cannot hold it); it goes away when the mouse leaves; clicks, drags and right-clicks work as usual</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>玻璃丝：一根透明的细线和小白夹，图片不加边框，尽量不打扰桌面；麻绳木夹：麻绳、小木夹，图片带一圈相纸白边</source>
        <translation>Glass thread: a clear thin line with small white clips, pictures without a frame, hardly in the way; Twine and pegs: twine with small wooden pegs, pictures with a white photo border</translation>
    </message>
    <message>
        <source>玻璃丝</source>
        <translation>Glass thread</translation>
    </message>
    <message>
        <source>麻绳木夹</source>
        <translation>Twine and pegs</translation>
    </message>
    <message>
        <source>双击绳上的图</source>
        <translation>Double-click a picture on the line</translation>
    </message>
    <message>
        <source>编辑：打开编辑窗口，原来的标注还能改；贴到屏幕：钉在屏幕上，可缩放、移动；识别文字：读出图里的字。单击始终是复制，三项在右键菜单里都有</source>
        <translation>Edit: open the edit window, the annotations stay editable; Pin to the screen: keep it on the screen to zoom and move; Read text: read the words in the picture. A click always copies; all three are in the right-click menu</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>贴到屏幕</source>
        <translation>Pin to the screen</translation>
    </message>
    <message>
        <source>最多挂几张</source>
        <translation>Pictures on the line at most</translation>
    </message>
    <message>
        <source>挂满后最早的一张让位给新的，右键“固定在绳上”的不会被挤掉</source>
        <translation>When the line is full, the oldest picture makes room for the new one; pictures kept with “Keep on the line” stay</translation>
    </message>
    <message>
        <source>6 张</source>
        <translation>6 pictures</translation>
    </message>
    <message>
        <source>12 张</source>
        <translation>12 pictures</translation>
    </message>
    <message>
        <source>20 张</source>
        <translation>20 pictures</translation>
    </message>
    <message>
        <source>延时与回看</source>
        <translation>Delay and look back</translation>
    </message>
    <message>
        <source>延时截图</source>
        <translation>Delayed screenshot</translation>
    </message>
    <message>
        <source>从托盘菜单“截图 › 其他截图方式”选几秒后截图，或截图时按 D，适合截菜单和悬停提示。再次按截图快捷键或点击倒计时可取消。</source>
        <translation>Choose a delay in the tray menu under “Capture › Other ways to capture”, or press D while capturing; good for menus and hover tips. Press the screenshot shortcut again or click the countdown to cancel.</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 seconds</translation>
    </message>
    <message>
        <source>截图时翻看之前的画面</source>
        <translation>Look back at earlier screens while capturing</translation>
    </message>
    <message>
        <source>截图时按 , 翻到上一次截图时的画面，按 . 往回翻：整个屏幕、选区和标注都恢复，可以重新框选或接着改。会在本机保存最近几次截图时的整屏画面；选“关闭”不再保存，并删除已保存的（不影响用关键词找截过的图）。</source>
        <translation>Press , while capturing to go to the screen of the last screenshot and . to go back: the whole screen, the selection and the annotations come back, to select again or keep editing. The whole screens of the last few screenshots are kept on this computer; “Off” keeps none and deletes the kept ones (finding earlier screenshots by keyword is not affected).</translation>
    </message>
    <message>
        <source>关闭</source>
        <comment>capture history</comment>
        <translation>Off</translation>
    </message>
    <message>
        <source>%1 次</source>
        <translation>%1 times</translation>
    </message>
    <message>
        <source>框选后的鼠标操作</source>
        <translation>Mouse actions after selecting</translation>
    </message>
    <message>
        <source>选好区域后使用以下动作。标注时右键撤回当前笔画，其他鼠标动作暂停；Esc 可取消选区、重新框选。</source>
        <translation>These actions work once an area is selected. While annotating, a right-click takes back the current stroke and other mouse actions pause; Esc clears the selection to select again.</translation>
    </message>
    <message>
        <source>识别出的文字可直接复制、送到 Quillet 搜索，或用网页搜索列表中的第一个网站查询。</source>
        <translation>Recognised text can be copied, sent to Quillet search, or looked up with the first site of the web search list.</translation>
    </message>
    <message>
        <source>双击左键</source>
        <translation>Double left-click</translation>
    </message>
    <message>
        <source>右键</source>
        <translation>Right click</translation>
    </message>
    <message>
        <source>中键</source>
        <translation>Middle click</translation>
    </message>
    <message>
        <source>侧键（后退）</source>
        <translation>Side button (back)</translation>
    </message>
    <message>
        <source>侧键（前进）</source>
        <translation>Side button (forward)</translation>
    </message>
    <message>
        <source>贴图操作</source>
        <translation>Pin actions</translation>
    </message>
    <message>
        <source>双击贴图</source>
        <translation>Double-click a pin</translation>
    </message>
    <message>
        <source>复位：回到原来的大小；关闭：贴图不要了；收起：缩成小方块，点一下再展开。贴图里的按键在“按键”分类设置</source>
        <translation>Reset: back to the original size; Close: the pin goes away; Collapse: shrinks it to a small square, click to expand. The keys in pins are set under “Keys”</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>收起</source>
        <translation>Collapse</translation>
    </message>
    <message>
        <source>不做</source>
        <translation>Nothing</translation>
    </message>
    <message>
        <source>贴图后自动识别文字</source>
        <translation>Read the text of new pins</translation>
    </message>
    <message>
        <source>贴图出现后在后台识别图里的文字，鼠标移到文字上可直接拖选，按复制键复制选中文字；拖空白处或按住 Alt 仍可移动贴图。关闭后仍可按选取文字键或从右键菜单开启</source>
        <translation>Once a pin shows, the text in it is read in the background: drag over the text to select it and press the copy key to copy it; drag an empty spot or hold Alt to move the pin. When off, the select-text key or the right-click menu still turns it on</translation>
    </message>
    <message>
        <source>贴图带边框和阴影</source>
        <translation>Pins with frame and shadow</translation>
    </message>
    <message>
        <source>关闭后贴图只有图片本身，贴在原处和屏幕连成一片。单张贴图可在它的右键菜单“边框和阴影”里单独开关；收起的小块和顶边标签始终带边框</source>
        <translation>When off, a pin is only the picture, blending with the screen where it was taken. Each pin can switch it in its right-click menu under “Frame and shadow”; collapsed squares and top-edge tabs always have a frame</translation>
    </message>
    <message>
        <source>重启后恢复贴图</source>
        <translation>Bring pins back after a restart</translation>
    </message>
    <message>
        <source>Quillet 更新、重新启动或电脑重启后，屏幕上的贴图回到原来的位置、大小和分组，标注还能再编辑；关掉的贴图不会回来。贴图的图片保存在本机的插件数据里，关闭后立即删除</source>
        <translation>After Quillet updates or restarts, or the computer restarts, the pins on the screen come back at their places, sizes and groups, and their annotations stay editable; closed pins do not come back. The pins&apos; pictures are kept in the plug-in&apos;s data on this computer and deleted as soon as they are closed</translation>
    </message>
    <message>
        <source>连按贴图键贴出历史记录</source>
        <translation>Press the pin key again to pin earlier pictures</translation>
    </message>
    <message>
        <source>剪贴板没变化时，继续按贴图快捷键按顺序把之前截过或关掉的图贴回来，并保留标注；选“关闭”则只贴当前剪贴板或最近一张</source>
        <translation>While the clipboard is unchanged, pressing the pin shortcut again brings back earlier screenshots and closed pins in turn, with their annotations; “Off” pins only the clipboard or the latest screenshot</translation>
    </message>
    <message>
        <source>关闭</source>
        <comment>pin history</comment>
        <translation>Off</translation>
    </message>
    <message>
        <source>%1 张</source>
        <translation>%1 pictures</translation>
    </message>
    <message>
        <source>历史贴图恢复顺序</source>
        <translation>Order of earlier pins</translation>
    </message>
    <message>
        <source>最近关闭优先：优先找回刚关掉的贴图和最新截图；按截图时间：严格按截图先后依次贴出</source>
        <translation>Recently closed first: first the pins just closed and the newest screenshots; By capture time: strictly in the order they were captured</translation>
    </message>
    <message>
        <source>最近关闭优先</source>
        <translation>Recently closed first</translation>
    </message>
    <message>
        <source>按截图时间</source>
        <translation>By capture time</translation>
    </message>
    <message>
        <source>贴图分组</source>
        <translation>Pin groups</translation>
    </message>
    <message>
        <source>贴图的快捷键</source>
        <translation>Pin shortcut</translation>
    </message>
    <message>
        <source>优先贴剪贴板里的图片或文字；连续按下会按顺序贴出之前的历史截图与贴图（并保留标注）。截图时按它直接贴出选区，可以和“截图时 › 贴到屏幕”设成同一个键。不设时仍可从托盘菜单操作</source>
        <translation>Pins the picture or text on the clipboard first; pressing it again pins earlier screenshots and pins in turn (with their annotations). While capturing it pins the selection at once, and may be the same key as “While capturing › Pin to the screen”. When not set, use the tray menu</translation>
    </message>
    <message>
        <source>隐藏 / 显示全部贴图的快捷键</source>
        <translation>Hide / show all pins shortcut</translation>
    </message>
    <message>
        <source>按一下藏起所有贴图，再按一下放回来；新贴一张图时也会放回来。不设就只能从托盘菜单或贴图的右键菜单操作</source>
        <translation>Press it once to hide all pins and again to bring them back; pinning a new picture brings them back too. When not set, use the tray menu or a pin&apos;s right-click menu</translation>
    </message>
    <message>
        <source>切换贴图分组的快捷键</source>
        <translation>Switch pin group shortcut</translation>
    </message>
    <message>
        <source>按一下依次切换贴图分组，只显示当前分组的贴图；不设时仍可从贴图右键菜单、托盘菜单或 cap 搜索切换</source>
        <translation>Each press switches to the next pin group and shows only its pins; when not set, switch from a pin&apos;s right-click menu, the tray menu or the cap search</translation>
    </message>
    <message>
        <source>找回穿透贴图的快捷键</source>
        <translation>Reach click-through pins shortcut</translation>
    </message>
    <message>
        <source>设成“鼠标穿透”的贴图点不到时，按它让所有贴图都能点；平时按住 Ctrl 把鼠标放上去也行</source>
        <translation>When click-through pins cannot be clicked, press it to make all pins clickable; holding Ctrl over a pin works too</translation>
    </message>
    <message>
        <source>演示 / 白板的快捷键</source>
        <translation>Present / whiteboard shortcut</translation>
    </message>
    <message>
        <source>在屏幕上直接画、用激光笔指，W/K 切白板黑板，Esc 让鼠标去操作下面的程序；画的时候再按一次结束。录屏或共享时请选显示器采集或共享整个屏幕</source>
        <translation>Draw right on the screen, point with the laser, W/K switch the white and black boards, Esc lets the mouse work the programs below; press it again while drawing to end. For recording or sharing, capture a display or share the whole screen</translation>
    </message>
    <message>
        <source>分组管理</source>
        <translation>Manage groups</translation>
    </message>
    <message>
        <source>为不同工作场景建立贴图分组，切换分组时只显示当前组的贴图；删除分组后，里面的贴图会安全回到“默认”分组。也可从贴图右键菜单、托盘菜单或 cap 搜索里操作</source>
        <translation>Make pin groups for different work; switching groups shows only the current group&apos;s pins; deleting a group safely moves its pins back to the “Default” group. This also works from a pin&apos;s right-click menu, the tray menu or the cap search</translation>
    </message>
    <message>
        <source>显示全部</source>
        <translation>Show all</translation>
    </message>
    <message>
        <source>新分组名称</source>
        <translation>New group name</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>智能打码</source>
        <translation>Smart redaction</translation>
    </message>
    <message>
        <source>在打码工具里点“智能打码”（或按 Shift+B），自动找出图里的手机号、身份证号、银行卡号、邮箱、密钥和密码、本机用户名，一次全部盖住，Ctrl+Z 一次撤销。识别在本机完成，图和文字都不会发出去；自动找的可能有漏，发出去前再看一眼</source>
        <translation>Click “Smart redaction” in the redaction tool (or press Shift+B) to find the phone numbers, ID card numbers, bank card numbers, email addresses, keys and passwords and the local user name in the picture and cover them all at once; Ctrl+Z undoes it in one step. The reading runs on this computer and neither the picture nor the text is sent anywhere; what is found automatically may miss something, so take another look before you send it</translation>
    </message>
    <message>
        <source>框选后自动识别</source>
        <translation>Look for it once an area is selected</translation>
    </message>
    <message>
        <source>选好区域停一会儿，就在后台找要打码的内容，找到了在工具条边上提示“发现 N 处”。关掉后，点“智能打码”时才识别</source>
        <translation>When a selected area rests for a moment, what to redact is looked for in the background, and “N found” shows beside the toolbar. When off, the reading runs only when you click “Smart redaction”</translation>
    </message>
    <message>
        <source>也打码 IP 和 MAC 地址</source>
        <translation>Also redact IP and MAC addresses</translation>
    </message>
    <message>
        <source>把所有文字都打码</source>
        <translation>Redact all text</translation>
    </message>
    <message>
        <source>点“智能打码”就盖住图里每一行字</source>
        <translation>“Smart redaction” covers every line of text in the picture</translation>
    </message>
    <message>
        <source>我自己的词</source>
        <translation>My own words</translation>
    </message>
    <message>
        <source>图里出现这些词就打码，用逗号隔开，比如项目代号、客户名</source>
        <translation>Redact these words when they appear in the picture, separated by commas, such as project code names or customer names</translation>
    </message>
    <message>
        <source>工具条上的按钮</source>
        <translation>Toolbar buttons</translation>
    </message>
    <message>
        <source>下面就是截图时的工具条，上面一行靠近选区。按住按钮拖动可以换位置，也能拖到另一行；点一下隐藏或显示，隐藏后快捷键仍可使用。识别文字没有快捷键，隐藏后可在“鼠标”分类设置动作。</source>
        <translation>Below is the screenshot toolbar; the upper row is next to the selection. Hold and drag a button to move it, also to the other row; click to hide or show it; a hidden button&apos;s shortcut still works. Read text has no shortcut: when hidden, give it an action under “Mouse”.</translation>
    </message>
    <message>
        <source>现在截图时不会出现工具条</source>
        <translation>No toolbar shows while capturing now</translation>
    </message>
    <message>
        <source>“选好就复制”开着：松开鼠标或点选窗口就直接复制并结束。要用工具条标注，先把它关掉。</source>
        <translation>“Copy on select” is on: releasing the mouse or clicking a window copies and ends at once. Turn it off to annotate with the toolbar.</translation>
    </message>
    <message>
        <source>关闭“选好就复制”</source>
        <translation>Turn off “Copy on select”</translation>
    </message>
    <message>
        <source>按钮的顺序和显示</source>
        <translation>Button order and visibility</translation>
    </message>
    <message>
        <source>快捷键</source>
        <comment>tab</comment>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>贴图</source>
        <comment>tab</comment>
        <translation>Pin</translation>
    </message>
    <message>
        <source>关着时绳上只挂你送上去的图：截图或编辑时按 F4（可在“按键”里改）或点工具条上的衣架按钮，贴图上按 F4 或右键“挂到晾衣绳”。打开后每张复制、保存或贴图的截图都会自己上绳</source>
        <translation>When off, only pictures you send hang on the line: press F4 (change it under “Keys”) or click the hanger button on the toolbar while capturing or editing, or press F4 or right-click “Hang on the clothesline” on a pin. When on, every screenshot that is copied, saved or pinned goes on the line by itself</translation>
    </message>
</context>
<context>
    <name>CaptureOverlay</name>
    <message>
        <source>截图</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>位置 %1, %2</source>
        <translation>Position %1, %2</translation>
    </message>
    <message>
        <source>单击取色 · Esc 取消</source>
        <translation>Click to pick the colour · Esc cancels</translation>
    </message>
    <message>
        <source>C 复制 · Shift 换格式</source>
        <translation>C copy · Shift format</translation>
    </message>
    <message>
        <source>最近选区 %1/%2 · R / Shift+R</source>
        <translation>Recent selection %1/%2 · R / Shift+R</translation>
    </message>
</context>
<context>
    <name>CaptureSaveButton</name>
    <message>
        <source>保存到原文件 %1（%2）</source>
        <translation>Save to the original file %1 (%2)</translation>
    </message>
    <message>
        <source>保存到原文件 %1</source>
        <translation>Save to the original file %1</translation>
    </message>
    <message>
        <source>保存（%1）</source>
        <translation>Save (%1)</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>另存为…（%1）</source>
        <translation>Save as… (%1)</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>更多保存选项</source>
        <translation>More ways to save</translation>
    </message>
    <message>
        <source>保存到旧路径</source>
        <translation>Save to the last path</translation>
    </message>
    <message>
        <source>保存到截图文件夹</source>
        <translation>Save to the screenshot folder</translation>
    </message>
    <message>
        <source>保存为 PDF…</source>
        <translation>Save as PDF…</translation>
    </message>
</context>
<context>
    <name>CaptureSettingsPage</name>
    <message>
        <source>截图</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>截图设置分类</source>
        <translation>Screenshot settings sections</translation>
    </message>
</context>
<context>
    <name>CaptureSettingsWindow</name>
    <message>
        <source>截图设置</source>
        <translation>Screenshot settings</translation>
    </message>
</context>
<context>
    <name>CaptureSizeBox</name>
    <message>
        <source>输入尺寸或选预设（F）</source>
        <translation>Type a size or choose a preset (F)</translation>
    </message>
    <message>
        <source>宽度（像素）</source>
        <translation>Width (pixels)</translation>
    </message>
    <message>
        <source>高度（像素）</source>
        <translation>Height (pixels)</translation>
    </message>
    <message>
        <source>取消锁定比例</source>
        <translation>Unlock the ratio</translation>
    </message>
    <message>
        <source>锁定比例</source>
        <translation>Lock the ratio</translation>
    </message>
    <message>
        <source>预设尺寸</source>
        <translation>Preset sizes</translation>
    </message>
    <message>
        <source>删除这个预设</source>
        <translation>Delete this preset</translation>
    </message>
    <message>
        <source>比例</source>
        <translation>Ratio</translation>
    </message>
    <message>
        <source>存为预设</source>
        <translation>Save as preset</translation>
    </message>
    <message>
        <source>预设已满</source>
        <translation>Presets are full</translation>
    </message>
    <message>
        <source>已在预设里</source>
        <translation>Already a preset</translation>
    </message>
</context>
<context>
    <name>CaptureToolbarButtons</name>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Read text</translation>
    </message>
    <message>
        <source>识别表格</source>
        <translation>Read table</translation>
    </message>
    <message>
        <source>公式识别</source>
        <translation>Formula recognition</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>二维码</source>
        <translation>QR code</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Long screenshot</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Record screen</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>圆角</source>
        <translation>Rounded corners</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Hang on the clothesline</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>全部按键</source>
        <translation>All keys</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
</context>
<context>
    <name>CaptureToolbarEditor</name>
    <message>
        <source>工具条上的按钮</source>
        <translation>Toolbar buttons</translation>
    </message>
    <message>
        <source>方向键选按钮，空格显示或隐藏，Ctrl 加方向键移动</source>
        <translation>Arrow keys choose a button, Space shows or hides it, Ctrl with the arrow keys moves it</translation>
    </message>
    <message>
        <source>%1（已隐藏）</source>
        <translation>%1 (hidden)</translation>
    </message>
</context>
<context>
    <name>EditWindow</name>
    <message>
        <source>编辑图片</source>
        <translation>Edit picture</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Zoom</translation>
    </message>
</context>
<context>
    <name>FormulaPanel</name>
    <message>
        <source>论文、公式编辑器</source>
        <translation>Papers, editors</translation>
    </message>
    <message>
        <source>笔记软件，$$ 包围</source>
        <translation>Note apps, in $$</translation>
    </message>
    <message>
        <source>Word 公式</source>
        <translation>Word equation</translation>
    </message>
    <message>
        <source>粘贴到 Word 即为公式</source>
        <translation>Editable in Word</translation>
    </message>
    <message>
        <source>Typst 文档</source>
        <translation>Typst documents</translation>
    </message>
    <message>
        <source>公式识别</source>
        <translation>Formula recognition</translation>
    </message>
    <message>
        <source>这个 Quillet 版本还不能下载公式识别模型，请先更新 Quillet。</source>
        <translation>This version of Quillet cannot download the formula recognition model. Update Quillet first.</translation>
    </message>
    <message>
        <source>正在下载公式识别模型… %1%</source>
        <translation>Downloading the formula recognition model… %1%</translation>
    </message>
    <message>
        <source>公式识别需要先下载识别模型（%1），之后在本机识别，图片不会上传。</source>
        <translation>Formula recognition needs its model downloaded first (%1). It then reads on this PC, and no picture is uploaded.</translation>
    </message>
    <message>
        <source>约 120 MB</source>
        <translation>about 120 MB</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>下载模型</source>
        <translation>Download model</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>复制格式</source>
        <translation>Copy as</translation>
    </message>
    <message>
        <source>原始图像</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>正在识别…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>在下面输入 LaTeX，这里显示公式。</source>
        <translation>Type LaTeX below to see the formula here.</translation>
    </message>
    <message>
        <source>公式有误，暂时无法显示，请检查括号是否成对。</source>
        <translation>The formula has an error and cannot be shown. Check that the braces pair up.</translation>
    </message>
    <message>
        <source>可能不准确，请对照原图检查</source>
        <translation>May be inaccurate: check it against the picture</translation>
    </message>
    <message>
        <source>LaTeX 源码</source>
        <translation>LaTeX source</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>复制 %1</source>
        <translation>Copy %1</translation>
    </message>
    <message>
        <source>复制为图片</source>
        <translation>Copy as picture</translation>
    </message>
    <message>
        <source>保存为 PNG…</source>
        <translation>Save as PNG…</translation>
    </message>
    <message>
        <source>保存为 SVG…</source>
        <translation>Save as SVG…</translation>
    </message>
</context>
<context>
    <name>GifExport</name>
    <message>
        <source>文件已存在，请选择其他保存名称。</source>
        <translation>The file already exists. Choose another name.</translation>
    </message>
    <message>
        <source>无法创建 GIF 文件，请检查保存位置和剩余空间。</source>
        <translation>Could not create the GIF file. Check the save location and free space.</translation>
    </message>
    <message>
        <source>无法生成 GIF（错误 %1）。</source>
        <translation>Could not make the GIF (error %1).</translation>
    </message>
    <message>
        <source>无法保存 GIF，请检查文件是否已存在或磁盘是否已满。</source>
        <translation>Could not save the GIF. Check whether the file already exists or the disk is full.</translation>
    </message>
</context>
<context>
    <name>HotkeyRecorder</name>
    <message>
        <source>请按下组合键…</source>
        <translation>Press a key combination…</translation>
    </message>
    <message>
        <source>点击设置快捷键</source>
        <translation>Click to set a shortcut</translation>
    </message>
    <message>
        <source>这个键不能用，换一个试试</source>
        <translation>This key cannot be used</translation>
    </message>
    <message>
        <source>请同时按住 Ctrl、Alt 或 Win</source>
        <translation>Add Ctrl, Alt or Win</translation>
    </message>
    <message>
        <source>这个快捷键与其他操作冲突</source>
        <translation>This shortcut conflicts with another action</translation>
    </message>
    <message>
        <source>正在录制快捷键</source>
        <translation>Recording a shortcut</translation>
    </message>
    <message>
        <source>录制快捷键</source>
        <translation>Record a shortcut</translation>
    </message>
</context>
<context>
    <name>InputBox</name>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>LongCapturePanel</name>
    <message>
        <source>等待滚动</source>
        <translation>Waiting for scrolling</translation>
    </message>
    <message>
        <source>拼接中</source>
        <translation>Stitching</translation>
    </message>
    <message>
        <source>已截取的内容</source>
        <translation>Captured so far</translation>
    </message>
    <message>
        <source>需要接回</source>
        <translation>Needs joining</translation>
    </message>
    <message>
        <source>到上限</source>
        <translation>Limit reached</translation>
    </message>
    <message>
        <source>慢速</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>快速</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>宽 %1 像素</source>
        <translation>Width %1 px</translation>
    </message>
    <message>
        <source>高 %1 像素</source>
        <translation>Height %1 px</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Long screenshot</translation>
    </message>
    <message>
        <source>横向</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>竖向</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>横向长截图，点一下改成竖向</source>
        <translation>Horizontal long screenshot; click for vertical</translation>
    </message>
    <message>
        <source>竖向长截图，点一下改成横向</source>
        <translation>Vertical long screenshot; click for horizontal</translation>
    </message>
    <message>
        <source>自动滚动速度：%1，点一下切换</source>
        <translation>Auto-scroll speed: %1; click to switch</translation>
    </message>
    <message>
        <source>自动滚动</source>
        <translation>Auto-scroll</translation>
    </message>
    <message>
        <source>有一段是推测着接上的，请检查预览</source>
        <translation>One part was joined by a guess; check the preview</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>诊断</source>
        <translation>Diagnostics</translation>
    </message>
    <message>
        <source>复制诊断信息</source>
        <translation>Copy diagnostics</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>完成并编辑</source>
        <translation>Done and edit</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>长图预览</source>
        <translation>Long picture preview</translation>
    </message>
    <message>
        <source>等第一帧…</source>
        <translation>Waiting for the first frame…</translation>
    </message>
</context>
<context>
    <name>OcrBubble</name>
    <message>
        <source>正在识别…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>已复制识别的文字</source>
        <translation>Recognised text copied</translation>
    </message>
    <message>
        <source>已复制为表格</source>
        <translation>Copied as a table</translation>
    </message>
    <message>
        <source>未检测到表格，已复制纯文字</source>
        <translation>No table found; plain text copied</translation>
    </message>
    <message>
        <source>没识别到文字</source>
        <translation>No text recognised</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Read text</translation>
    </message>
    <message>
        <source>取消钉住</source>
        <translation>Unpin</translation>
    </message>
    <message>
        <source>钉住</source>
        <translation>Keep shown</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>OcrPanel</name>
    <message>
        <source>识别结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>复制全部</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <source>复制为表格</source>
        <translation>Copy as table</translation>
    </message>
    <message>
        <source>打开链接</source>
        <translation>Open link</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>用它搜索</source>
        <translation>Search for it</translation>
    </message>
    <message>
        <source>网页搜索</source>
        <translation>Search the web</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>收起原图</source>
        <translation>Hide the original</translation>
    </message>
    <message>
        <source>原图对照</source>
        <translation>Compare with the original</translation>
    </message>
    <message>
        <source>缩小到整张可见</source>
        <translation>Fit the whole picture</translation>
    </message>
    <message>
        <source>按原始大小显示</source>
        <translation>Show at original size</translation>
    </message>
    <message>
        <source>（Ctrl+滚轮缩放）</source>
        <translation>(Ctrl+wheel to zoom)</translation>
    </message>
    <message>
        <source>还原原始换行</source>
        <translation>Restore the original line breaks</translation>
    </message>
    <message>
        <source>合并段落内的换行</source>
        <translation>Join the line breaks within paragraphs</translation>
    </message>
    <message>
        <source>识别语言：认韩文、俄文、阿拉伯文等其他语言…</source>
        <translation>Recognition languages: read Korean, Russian, Arabic and other languages…</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制选中的文字</source>
        <translation>Copy the selected text</translation>
    </message>
    <message>
        <source>正在识别…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>安装增强文字识别…</source>
        <translation>Install enhanced text recognition…</translation>
    </message>
    <message>
        <source>译文</source>
        <translation>Translation</translation>
    </message>
    <message>
        <source>复制译文</source>
        <translation>Copy translation</translation>
    </message>
    <message>
        <source>收起译文</source>
        <translation>Hide the translation</translation>
    </message>
    <message>
        <source>正在翻译…</source>
        <translation>Translating…</translation>
    </message>
    <message>
        <source>安装翻译插件…</source>
        <translation>Install the Translate plug-in…</translation>
    </message>
    <message>
        <source>打开翻译插件…</source>
        <translation>Open the Translate plug-in…</translation>
    </message>
    <message>
        <source>设置翻译服务…</source>
        <translation>Set up a translation service…</translation>
    </message>
</context>
<context>
    <name>PinGroupPrompt</name>
    <message>
        <source>新建贴图分组</source>
        <translation>New pin group</translation>
    </message>
    <message>
        <source>输入分组名称，用于按工作场景分组显示贴图</source>
        <translation>Type a group name, to show pins in groups by what you work on</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>例如：工作、参考、设计</source>
        <translation>For example: Work, Reference, Design</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>PresenterOverlay</name>
    <message>
        <source>演示</source>
        <translation>Presenter</translation>
    </message>
</context>
<context>
    <name>PresenterToolbar</name>
    <message>
        <source>演示工具条</source>
        <translation>Presenter toolbar</translation>
    </message>
    <message>
        <source>按住拖动工具条</source>
        <translation>Hold and drag to move the toolbar</translation>
    </message>
    <message>
        <source>激光笔：按住拖动，留下渐隐的红色轨迹</source>
        <translation>Laser pointer: hold and drag to leave a fading red trail</translation>
    </message>
    <message>
        <source>颜色和粗细</source>
        <translation>Colour and width</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>清屏（可撤销）</source>
        <translation>Clear the screen (can be undone)</translation>
    </message>
    <message>
        <source>白板</source>
        <translation>Whiteboard</translation>
    </message>
    <message>
        <source>黑板</source>
        <translation>Blackboard</translation>
    </message>
    <message>
        <source>回到画笔</source>
        <translation>Back to the pen</translation>
    </message>
    <message>
        <source>穿透：操作下面的程序，笔迹留着</source>
        <translation>Click-through: work the programs below, the drawing stays</translation>
    </message>
    <message>
        <source>展开工具条</source>
        <translation>Expand the toolbar</translation>
    </message>
    <message>
        <source>收起工具条</source>
        <translation>Collapse the toolbar</translation>
    </message>
    <message>
        <source>结束演示（笔迹不保留）</source>
        <translation>End presenting (the drawing is not kept)</translation>
    </message>
</context>
<context>
    <name>Recording</name>
    <message>
        <source>录制屏幕已断开或关闭</source>
        <translation>The recorded display was disconnected or closed</translation>
    </message>
    <message>
        <source>系统声音不可用，请检查播放设备，或关闭“系统声音”</source>
        <translation>System audio is unavailable. Check the playback device or turn off system audio</translation>
    </message>
    <message>
        <source>麦克风不可用，请检查设备与系统的麦克风设置，或关闭“麦克风”</source>
        <translation>The microphone is unavailable. Check the device and the system&apos;s microphone settings, or turn off “Microphone”</translation>
    </message>
    <message>
        <source>Quillet 区域录屏 — clear text 0123456789 · H.264 / MP4</source>
        <translation>Quillet area recording — clear text 0123456789 · H.264 / MP4</translation>
    </message>
    <message>
        <source>录屏组件缺失或已损坏，无法录屏。请重新安装 Quillet。</source>
        <translation>The recording component is missing or damaged, so nothing can be recorded. Reinstall Quillet.</translation>
    </message>
    <message>
        <source>录屏请求无效（%1）。</source>
        <translation>The recording request is not valid (%1).</translation>
    </message>
    <message>
        <source>无法完成保存，录制文件保留在：%1</source>
        <translation>Could not finish saving; the recording is kept at: %1</translation>
    </message>
    <message>
        <source>录屏失败：%1（0x%2）</source>
        <translation>Recording failed: %1 (0x%2)</translation>
    </message>
    <message>
        <source>录屏失败：%1</source>
        <translation>Recording failed: %1</translation>
    </message>
    <message>
        <source>录屏路径已存在，或录制区域 / 帧率不可用</source>
        <translation>The recording path already exists, or the recording area or frame rate cannot be used</translation>
    </message>
    <message>
        <source>无法写入录屏文件夹：%1</source>
        <translation>Cannot write to the recording folder: %1</translation>
    </message>
    <message>
        <source>无法启动录屏工作进程：%1</source>
        <translation>Could not start the recording worker: %1</translation>
    </message>
    <message>
        <source>录屏工作进程未响应或意外退出（%1）。请重试；已恢复操作。</source>
        <translation>The recording worker stopped responding or exited unexpectedly (%1). You can use the controls again; please retry.</translation>
    </message>
    <message>
        <source>未完成的录制文件保留在：%1</source>
        <translation>The unfinished recording is kept at: %1</translation>
    </message>
    <message>
        <source>无法创建 GIF 临时文件夹，请检查保存位置和剩余空间。</source>
        <translation>Could not create a temporary GIF folder. Check the save location and free space.</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>RecordingOptions</name>
    <message>
        <source>10 帧/秒，最长边 960 像素，适合简单操作。</source>
        <translation>10 fps, up to 960 px on the longest edge. For simple actions.</translation>
    </message>
    <message>
        <source>15 帧/秒，最长边 1280 像素，兼顾清晰度和体积。</source>
        <translation>15 fps, up to 1280 px on the longest edge. Balances clarity and size.</translation>
    </message>
    <message>
        <source>20 帧/秒，最长边 1920 像素，文件可能较大。</source>
        <translation>20 fps, up to 1920 px on the longest edge. Files may be larger.</translation>
    </message>
    <message>
        <source>20 帧/秒，保持原始尺寸，文件最大。</source>
        <translation>20 fps at the original size. Largest files.</translation>
    </message>
    <message>
        <source>文件最小，细节略有损失，适合简单操作。</source>
        <translation>Smallest file with slightly less detail. For simple actions.</translation>
    </message>
    <message>
        <source>兼顾清晰度和文件大小。</source>
        <translation>Balances clarity and file size.</translation>
    </message>
    <message>
        <source>细节更锐利，文件更大。</source>
        <translation>Sharper detail, larger files.</translation>
    </message>
    <message>
        <source>最清晰，文件也最大。选区不超过 1920 × 1080 时按 2 倍尺寸保存，彩色小字和屏幕上一样清楚。</source>
        <translation>The sharpest, and the largest files. A selection up to 1920 × 1080 is saved at twice its size, so small coloured text stays as clear as on screen.</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>画质</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>小体积</source>
        <translation>Smaller file</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>高清</source>
        <translation>High</translation>
    </message>
    <message>
        <source>超清</source>
        <translation>Ultra</translation>
    </message>
    <message>
        <source>帧率</source>
        <translation>FPS</translation>
    </message>
    <message>
        <source>15 帧</source>
        <translation>15</translation>
    </message>
    <message>
        <source>每秒 15 帧，文件最小，适合文字和简单操作。</source>
        <translation>15 frames a second: the smallest files, for text and simple actions.</translation>
    </message>
    <message>
        <source>30 帧</source>
        <translation>30</translation>
    </message>
    <message>
        <source>每秒 30 帧，流畅，适合大多数情况。</source>
        <translation>30 frames a second: smooth, right for most recordings.</translation>
    </message>
    <message>
        <source>60 帧</source>
        <translation>60</translation>
    </message>
    <message>
        <source>每秒 60 帧，最顺滑，适合游戏、动画和滚动；文件更大，也更吃电脑性能。</source>
        <translation>60 frames a second: the smoothest, for games, animation and scrolling. Larger files, and more work for the computer.</translation>
    </message>
    <message>
        <source>%1 帧/秒，随画质</source>
        <translation>%1 fps, set by the quality</translation>
    </message>
    <message>
        <source>鼠标</source>
        <translation>Mouse</translation>
    </message>
    <message>
        <source>鼠标指针</source>
        <translation>Cursor</translation>
    </message>
    <message>
        <source>点击高亮</source>
        <translation>Click highlight</translation>
    </message>
    <message>
        <source>鼠标拖尾</source>
        <translation>Cursor trail</translation>
    </message>
    <message>
        <source>鼠标按键</source>
        <translation>Mouse buttons</translation>
    </message>
    <message>
        <source>3 秒倒计时</source>
        <translation>3-sec countdown</translation>
    </message>
    <message>
        <source>按键</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>显示按键</source>
        <translation>Show keys</translation>
    </message>
    <message>
        <source>不显示</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>仅快捷键</source>
        <translation>Shortcuts only</translation>
    </message>
    <message>
        <source>“仅快捷键”显示组合键和功能键，不显示输入的文字。</source>
        <translation>Shortcuts only shows combinations and function keys, without typed text.</translation>
    </message>
    <message>
        <source>全部按键</source>
        <translation>All keys</translation>
    </message>
    <message>
        <source>全部按键会录下输入的文字和密码，输入密码前请暂停。</source>
        <translation>All keys records typed text and passwords. Pause before entering passwords.</translation>
    </message>
    <message>
        <source>按键显示位置</source>
        <translation>Where the keys show</translation>
    </message>
    <message>
        <source>左上角</source>
        <translation>top left</translation>
    </message>
    <message>
        <source>顶部中间</source>
        <translation>top middle</translation>
    </message>
    <message>
        <source>右上角</source>
        <translation>top right</translation>
    </message>
    <message>
        <source>左下角</source>
        <translation>bottom left</translation>
    </message>
    <message>
        <source>底部中间</source>
        <translation>bottom middle</translation>
    </message>
    <message>
        <source>右下角</source>
        <translation>bottom right</translation>
    </message>
    <message>
        <source>按键显示在%1</source>
        <translation>Keys show at the %1</translation>
    </message>
    <message>
        <source>保存到</source>
        <translation>Save to</translation>
    </message>
    <message>
        <source>更改保存文件夹</source>
        <translation>Change save folder</translation>
    </message>
</context>
<context>
    <name>RecordingPanel</name>
    <message>
        <source>录屏</source>
        <translation>Screen recording</translation>
    </message>
    <message>
        <source>选区</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>录制原来选择的区域</source>
        <translation>Record the originally selected area</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>录制选区所在的整个屏幕，包含任务栏</source>
        <translation>Record the entire screen containing the selection, including the taskbar</translation>
    </message>
    <message>
        <source>MP4 视频</source>
        <translation>MP4 video</translation>
    </message>
    <message>
        <source>GIF 动图</source>
        <translation>Animated GIF</translation>
    </message>
    <message>
        <source>已暂停 · %1</source>
        <translation>Paused · %1</translation>
    </message>
    <message>
        <source>GIF 不含音频</source>
        <translation>GIF has no audio</translation>
    </message>
    <message>
        <source>系统声音：%1</source>
        <translation>System audio: %1</translation>
    </message>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>麦克风：%1</source>
        <translation>Microphone: %1</translation>
    </message>
    <message>
        <source>录屏选项</source>
        <translation>Recording options</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>复制文件</source>
        <translation>Copy file</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>再录一段</source>
        <translation>Record another</translation>
    </message>
    <message>
        <source>重新设置</source>
        <translation>Change settings</translation>
    </message>
    <message>
        <source>在屏幕上画（画笔、箭头、文字等都会录进视频）；Esc 或右键把鼠标还给屏幕，再点一次结束</source>
        <translation>Draw on the screen (pen, arrows, text and the rest are recorded); Esc or a right click hands the mouse back, another click ends it</translation>
    </message>
    <message>
        <source>放弃本次录制（不保存）</source>
        <translation>Discard this recording without saving</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>立即开始</source>
        <translation>Start now</translation>
    </message>
    <message>
        <source>保存中…</source>
        <translation>Saving…</translation>
    </message>
    <message>
        <source>停止并保存</source>
        <translation>Stop and save</translation>
    </message>
    <message>
        <source>按 Enter 开始；再次按截图快捷键停止。控制条不会录入视频。</source>
        <translation>Press Enter to start; press the screenshot shortcut again to stop. The controls are excluded from the video.</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在显示全部按键；输入密码前请暂停。</source>
        <translation>All keys are shown; pause before entering passwords.</translation>
    </message>
</context>
<context>
    <name>ScopeTabs</name>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Content</translation>
    </message>
</context>
<context>
    <name>SettingRow</name>
    <message>
        <source>打开后可以设置：%1</source>
        <translation>Turning it on lets you set: %1</translation>
    </message>
</context>
<context>
    <name>SettingsSectionLead</name>
    <message>
        <source>在“%1”中查看</source>
        <translation>See it under “%1”</translation>
    </message>
</context>
<context>
    <name>ToggleSwitch</name>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
</context>
<context>
    <name>qx::WindowFrame</name>
    <message>
        <source>关闭(&amp;C)	Alt+F4</source>
        <translation>&amp;Close	Alt+F4</translation>
    </message>
    <message>
        <source>还原(&amp;R)</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>移动(&amp;M)</source>
        <translation>&amp;Move</translation>
    </message>
    <message>
        <source>大小(&amp;S)</source>
        <translation>&amp;Size</translation>
    </message>
    <message>
        <source>最小化(&amp;N)</source>
        <translation>Mi&amp;nimize</translation>
    </message>
    <message>
        <source>最大化(&amp;X)</source>
        <translation>Ma&amp;ximize</translation>
    </message>
</context>
<context>
    <name>qx::capture::AnnotationModel</name>
    <message>
        <source>撤回节点</source>
        <translation>Remove point</translation>
    </message>
    <message>
        <source>只能在图片里画</source>
        <translation>You can only draw inside the picture</translation>
    </message>
    <message>
        <source>只能在选区里画</source>
        <translation>You can only draw inside the selection</translation>
    </message>
    <message>
        <source>单击添加节点 · 双击/回车结束，箭头在最后一点 · 退格撤回 · Esc 取消</source>
        <translation>Click to add points · double-click or Enter to finish, the head goes on the last point · Backspace removes a point · Esc cancels</translation>
    </message>
    <message>
        <source>单击添加节点 · 点击起点闭合 · 双击/回车结束 · 退格撤回 · Esc 取消</source>
        <translation>Click to add points · click the start to close · double-click or Enter to finish · Backspace removes a point · Esc cancels</translation>
    </message>
    <message>
        <source>%1 个对象</source>
        <translation>%1 objects</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>点一下文字就能打码，再点一下取消</source>
        <translation>Click text to redact it, click again to undo</translation>
    </message>
    <message>
        <source>没找到要打码的内容</source>
        <translation>Nothing to redact was found</translation>
    </message>
    <message>
        <source>已打码 %1 处 · Ctrl+Z 撤销</source>
        <translation>Redacted %1 · Ctrl+Z undoes</translation>
    </message>
    <message>
        <source> · 自动找的可能有漏，发出去前再看一眼</source>
        <translation> · automatic finds may miss something, take another look before you send it</translation>
    </message>
    <message>
        <source>正在识别文字…</source>
        <translation>Reading text…</translation>
    </message>
</context>
<context>
    <name>qx::capture::Capture</name>
    <message>
        <source>保存为 PDF</source>
        <translation>Save as PDF</translation>
    </message>
    <message>
        <source>保存截图</source>
        <translation>Save screenshot</translation>
    </message>
    <message>
        <source>识别文字：拖选区域，或单击窗口 · Esc 取消</source>
        <translation>Read text: drag an area or click a window · Esc cancels</translation>
    </message>
    <message>
        <source>识别表格：拖选表格区域，或单击窗口 · Esc 取消</source>
        <translation>Read table: drag over a table or click a window · Esc cancels</translation>
    </message>
    <message>
        <source>截图翻译：拖选区域，或单击窗口 · Esc 取消</source>
        <translation>Screenshot translation: drag an area or click a window · Esc cancels</translation>
    </message>
    <message>
        <source>截图并贴图：拖选区域，或单击窗口 · Esc 取消</source>
        <translation>Capture and pin: drag an area or click a window · Esc cancels</translation>
    </message>
    <message>
        <source>截图并复制：拖选区域，或单击窗口 · Esc 取消</source>
        <translation>Capture and copy: drag an area or click a window · Esc cancels</translation>
    </message>
    <message>
        <source>录屏：拖选要录的区域，或单击窗口 · Esc 取消</source>
        <translation>Record screen: drag the area to record or click a window · Esc cancels</translation>
    </message>
    <message>
        <source>长截图：拖选要滚动的区域，或单击窗口 · Esc 取消</source>
        <translation>Long screenshot: drag the area to scroll or click a window · Esc cancels</translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureEditor</name>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>已放弃修改 · Ctrl+Z 恢复</source>
        <translation>Changes discarded · Ctrl+Z restores</translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureFormula</name>
    <message>
        <source>没有图片可以识别。</source>
        <translation>There is no picture to read.</translation>
    </message>
    <message>
        <source>图中没有找到公式。</source>
        <translation>No formula was found in the picture.</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>公式有误，无法生成图片</source>
        <translation>The formula has an error; no picture can be made</translation>
    </message>
    <message>
        <source>已复制图片</source>
        <translation>Picture copied</translation>
    </message>
    <message>
        <source>保存公式</source>
        <translation>Save formula</translation>
    </message>
    <message>
        <source>SVG 矢量图</source>
        <translation>SVG image</translation>
    </message>
    <message>
        <source>PNG 图片</source>
        <translation>PNG image</translation>
    </message>
    <message>
        <source>无法保存到 %1</source>
        <translation>Could not save to %1</translation>
    </message>
    <message>
        <source>已保存</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>公式识别模型无法加载，请在 Quillet 设置 › 剪贴板 › 公式识别模型中移除后重新下载。</source>
        <translation>The formula recognition model could not be loaded. Remove it in Quillet Settings › Clipboard › Formula recognition model and download it again.</translation>
    </message>
    <message>
        <source>识别没有完成，请再试一次。</source>
        <translation>The reading did not finish. Try again.</translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureKeys</name>
    <message>
        <source>贴到屏幕</source>
        <translation>Pin to the screen</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Long screenshot</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Record screen</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Hang on the clothesline</translation>
    </message>
    <message>
        <source>关闭贴图</source>
        <translation>Close pin</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Read text</translation>
    </message>
    <message>
        <source>复制全部文字</source>
        <translation>Copy all text</translation>
    </message>
    <message>
        <source>识别公式</source>
        <translation>Read formula</translation>
    </message>
    <message>
        <source>收到屏幕顶边</source>
        <translation>Tuck under the top edge</translation>
    </message>
    <message>
        <source>收起/展开</source>
        <translation>Collapse/expand</translation>
    </message>
    <message>
        <source>选取文字</source>
        <translation>Select text</translation>
    </message>
    <message>
        <source>向右转</source>
        <translation>Rotate right</translation>
    </message>
    <message>
        <source>向左转</source>
        <translation>Rotate left</translation>
    </message>
    <message>
        <source>左右翻转</source>
        <translation>Flip horizontally</translation>
    </message>
    <message>
        <source>上下翻转</source>
        <translation>Flip vertically</translation>
    </message>
    <message>
        <source>截图时这个键已经有用处</source>
        <translation>This key already has a use while capturing</translation>
    </message>
    <message>
        <source>截图时不支持这个键</source>
        <translation>This key is not supported while capturing</translation>
    </message>
    <message>
        <source>截图时数字、符号和带 Shift 的字母另有用处，请用单个字母、带上 Ctrl 或 Alt，或用功能键</source>
        <translation>Digits, symbols and letters with Shift have other uses while capturing; use a single letter, add Ctrl or Alt, or use a function key</translation>
    </message>
    <message>
        <source>贴图窗口不支持这个键</source>
        <translation>This key is not supported in pin windows</translation>
    </message>
    <message>
        <source>贴图窗口里这个键已经有用处</source>
        <translation>This key already has a use in pin windows</translation>
    </message>
    <message>
        <source>已被“%1”使用</source>
        <translation>Already used by “%1”</translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureOcr</name>
    <message>
        <source>没有图片可以识别。</source>
        <translation>There is no picture to read.</translation>
    </message>
    <message>
        <source>增强文字识别尚未安装。安装后可以离线使用，并继续识别这张图片。</source>
        <translation>Enhanced text recognition is not installed yet. Once installed it works offline and goes on reading this picture.</translation>
    </message>
    <message>
        <source>识别失败：%1</source>
        <translation>Recognition failed: %1</translation>
    </message>
    <message>
        <source>图片里没有找到文字。</source>
        <translation>No text was found in the picture.</translation>
    </message>
    <message>
        <source>增强文字识别尚未安装。</source>
        <translation>Enhanced text recognition is not installed yet.</translation>
    </message>
    <message>
        <source>翻译失败。</source>
        <translation>Translation failed.</translation>
    </message>
    <message>
        <source>翻译失败：%1</source>
        <translation>Translation failed: %1</translation>
    </message>
    <message>
        <source>还没有设置翻译服务，设置好后再点“翻译”。</source>
        <translation>No translation service is set up yet; set one up, then click “Translate” again.</translation>
    </message>
    <message>
        <source>%1。设置好后再点“翻译”。</source>
        <translation>%1. Set it up, then click “Translate” again.</translation>
    </message>
    <message>
        <source>需要插件库里的“翻译”插件，装好后再点“翻译”。</source>
        <translation>The “Translate” plug-in from the plug-in library is needed; install it, then click “Translate” again.</translation>
    </message>
    <message>
        <source>翻译插件关着，打开后再点“翻译”。</source>
        <translation>The Translate plug-in is off; turn it on, then click “Translate” again.</translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureSession</name>
    <message>
        <source>截图晾衣绳已关闭，在截图设置里打开后才能挂</source>
        <translation>The screenshot clothesline is off; turn it on in the screenshot settings to hang pictures</translation>
    </message>
    <message>
        <source>选区跨了多个屏幕，不能录屏</source>
        <translation>The selection spans several screens and cannot be recorded</translation>
    </message>
    <message>
        <source>选区跨了多个屏幕，不能长截图</source>
        <translation>The selection spans several screens; no long screenshot</translation>
    </message>
    <message>
        <source>选区太小，不能录屏</source>
        <translation>The selection is too small to record</translation>
    </message>
    <message>
        <source>选区太小，不能长截图</source>
        <translation>The selection is too small for a long screenshot</translation>
    </message>
    <message>
        <source>已有标注：拖边框调整选区，Esc 放弃标注</source>
        <translation>There are annotations: drag the border to adjust the selection, Esc discards the annotations</translation>
    </message>
    <message>
        <source>已放弃这次的标注 · Ctrl+Z 恢复</source>
        <translation>This screenshot&apos;s annotations were discarded · Ctrl+Z restores</translation>
    </message>
    <message>
        <source>已取消选区 · 再点一次右键退出截图</source>
        <translation>Selection cleared · right-click again to quit the screenshot</translation>
    </message>
    <message>
        <source>已关闭快捷键提示 · 按 ? 临时显示，截图设置里可重新打开</source>
        <translation>Key hints are off · press ? to show them for a moment, turn them back on in the screenshot settings</translation>
    </message>
    <message>
        <source>只检测窗口 · Tab 切换</source>
        <translation>Windows only · Tab switches</translation>
    </message>
    <message>
        <source>检测界面元素 · Tab 切换</source>
        <translation>Detecting elements · Tab switches</translation>
    </message>
    <message>
        <source>HEX 不带 #</source>
        <translation>HEX without #</translation>
    </message>
    <message>
        <source>颜色格式：%1</source>
        <translation>Colour format: %1</translation>
    </message>
    <message>
        <source>已锁定比例 %1 : %2 · 拖动框选</source>
        <translation>Ratio locked at %1 : %2 · drag to select</translation>
    </message>
    <message>
        <source>先完成或放弃标注，再恢复选区</source>
        <translation>Finish or discard the annotations before recalling a selection</translation>
    </message>
    <message>
        <source>最近选区所在的显示器已断开</source>
        <translation>The display of the recent selection is disconnected</translation>
    </message>
    <message>
        <source>还没有最近选区，完成一次截图后即可恢复</source>
        <translation>No recent selection yet; finish a screenshot to recall it</translation>
    </message>
</context>
<context>
    <name>qx::capture::CountdownWindow</name>
    <message>
        <source>秒后截图
点这里取消</source>
        <translation>seconds to capture
click here to cancel</translation>
    </message>
    <message>
        <source>Quillet 延时截图</source>
        <translation>Quillet delayed screenshot</translation>
    </message>
</context>
<context>
    <name>qx::capture::LongCapture</name>
    <message>
        <source>正在自动滚动，移动鼠标可暂停。Enter 完成，Esc 取消</source>
        <translation>Scrolling automatically; move the mouse to pause. Enter finishes, Esc cancels</translation>
    </message>
    <message>
        <source>在区域内向左或向右滚动（Shift+滚轮），滚完按 Enter 或点“完成”</source>
        <translation>Scroll left or right in the area (Shift+wheel), then press Enter or click “Done”</translation>
    </message>
    <message>
        <source>在区域内向上或向下滚动，滚完按 Enter 或点“完成”</source>
        <translation>Scroll up or down in the area, then press Enter or click “Done”</translation>
    </message>
    <message>
        <source>已暂停：把鼠标移回要滚动的区域继续，或点“完成”</source>
        <translation>Paused: move the mouse back into the area to scroll to go on, or click “Done”</translation>
    </message>
    <message>
        <source>这个程序以管理员身份运行，请手动滚动，滚完点“完成”</source>
        <translation>This program runs as administrator; scroll by hand, then click “Done”</translation>
    </message>
    <message>
        <source>这个程序以管理员身份运行，请手动滚动，滚完点“完成”。要自动滚动：以管理员身份运行 Quillet，再到“设置 › 插件”确认截图插件</source>
        <translation>This program runs as administrator; scroll by hand, then click “Done”. To scroll automatically, run Quillet as administrator and confirm the capture plug-in under “Settings › Plug-ins”</translation>
    </message>
    <message>
        <source>自动滚动不起作用，请自己滚动</source>
        <translation>Automatic scrolling does not work; scroll yourself</translation>
    </message>
    <message>
        <source>没接上：慢慢往回滚一点，接上后再继续</source>
        <translation>Not joined: scroll back a little, slowly, and go on once it joins</translation>
    </message>
    <message>
        <source>5 秒没有新画面</source>
        <translation>No new picture for 5 seconds</translation>
    </message>
    <message>
        <source>已到图像或存储上限。点“完成”保留已截取的部分，或按 Esc 取消</source>
        <translation>The picture or storage limit is reached. Click “Done” to keep what was captured, or press Esc to cancel</translation>
    </message>
    <message>
        <source>诊断信息已复制</source>
        <translation>Diagnostics copied</translation>
    </message>
    <message>
        <source>无法生成长截图。请检查可用内存和系统临时文件夹的剩余空间</source>
        <translation>Could not make the long screenshot. Check the free memory and the space left in the system&apos;s temporary folder</translation>
    </message>
</context>
<context>
    <name>qx::capture::PictureSaveAs</name>
    <message>
        <source>PNG 图片</source>
        <translation>PNG image</translation>
    </message>
    <message>
        <source>PDF 文档</source>
        <translation>PDF document</translation>
    </message>
    <message>
        <source>JPEG 图片</source>
        <translation>JPEG image</translation>
    </message>
    <message>
        <source>BMP 图片</source>
        <translation>BMP image</translation>
    </message>
    <message>
        <source>TIFF 图片</source>
        <translation>TIFF image</translation>
    </message>
</context>
<context>
    <name>qx::capture::PictureWrite</name>
    <message>
        <source>无法保存到 %1（目录不存在）</source>
        <translation>Could not save to %1 (the folder does not exist)</translation>
    </message>
    <message>
        <source>无法保存到 %1（文件只读或没有写入权限）</source>
        <translation>Could not save to %1 (the file is read-only or cannot be written)</translation>
    </message>
    <message>
        <source>无法保存到 %1（文件正被其他程序占用）</source>
        <translation>Could not save to %1 (the file is in use by another program)</translation>
    </message>
    <message>
        <source>无法保存到 %1（磁盘空间不足）</source>
        <translation>Could not save to %1 (the disk is full)</translation>
    </message>
    <message>
        <source>无法保存到 %1</source>
        <translation>Could not save to %1</translation>
    </message>
</context>
<context>
    <name>qx::capture::PinGroups</name>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>全部分组</source>
        <translation>All groups</translation>
    </message>
    <message>
        <source>请输入分组名称</source>
        <translation>Type a group name</translation>
    </message>
    <message>
        <source>分组名称最多 %1 个字</source>
        <translation>A group name has at most %1 characters</translation>
    </message>
    <message>
        <source>不能使用内置分组名称</source>
        <translation>Built-in group names cannot be used</translation>
    </message>
    <message>
        <source>已有同名分组</source>
        <translation>A group of that name exists</translation>
    </message>
    <message>
        <source>最多可创建 %1 个自定义分组</source>
        <translation>At most %1 custom groups can be made</translation>
    </message>
    <message>
        <source>默认分组不能重命名</source>
        <translation>The default group cannot be renamed</translation>
    </message>
    <message>
        <source>未找到该分组</source>
        <translation>The group was not found</translation>
    </message>
    <message>
        <source>分组 %1</source>
        <translation>Group %1</translation>
    </message>
    <message>
        <source>新分组</source>
        <translation>New group</translation>
    </message>
</context>
<context>
    <name>qx::capture::PinKeyCard</name>
    <message>
        <source>截图设置里可关闭</source>
        <translation>Can be turned off in the screenshot settings</translation>
    </message>
    <message>
        <source>Quillet 贴图按键</source>
        <translation>Quillet pin keys</translation>
    </message>
    <message>
        <source>Ctrl+滚轮</source>
        <translation>Ctrl+wheel</translation>
    </message>
    <message>
        <source>缩放 / 透明度</source>
        <translation>Zoom / opacity</translation>
    </message>
</context>
<context>
    <name>qx::capture::PinManager</name>
    <message>
        <source>识别文字</source>
        <translation>Read text</translation>
    </message>
    <message>
        <source>识别文字（安装增强识别…）</source>
        <translation>Read text (install enhanced recognition…)</translation>
    </message>
    <message>
        <source>复制选中文字</source>
        <translation>Copy selected text</translation>
    </message>
    <message>
        <source>复制文字</source>
        <translation>Copy text</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制全部文字</source>
        <translation>Copy all text</translation>
    </message>
    <message>
        <source>复制图片</source>
        <translation>Copy picture</translation>
    </message>
    <message>
        <source>复制为文件</source>
        <translation>Copy as file</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Hang on the clothesline</translation>
    </message>
    <message>
        <source>保存到“屏幕截图”</source>
        <translation>Save to “Screenshots”</translation>
    </message>
    <message>
        <source>保存到原文件（%1）</source>
        <translation>Save to the original file (%1)</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>保存为 PDF…</source>
        <translation>Save as PDF…</translation>
    </message>
    <message>
        <source>展开</source>
        <translation>Expand</translation>
    </message>
    <message>
        <source>置顶</source>
        <translation>Always on top</translation>
    </message>
    <message>
        <source>显示原文</source>
        <translation>Show original</translation>
    </message>
    <message>
        <source>显示译文</source>
        <translation>Show translation</translation>
    </message>
    <message>
        <source>复制译文</source>
        <translation>Copy translation</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>原文和译文</source>
        <translation>Original and translation</translation>
    </message>
    <message>
        <source>复制为表格</source>
        <translation>Copy as table</translation>
    </message>
    <message>
        <source>识别公式</source>
        <translation>Read formula</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>选择文字</source>
        <translation>Select text</translation>
    </message>
    <message>
        <source>旋转与翻转</source>
        <translation>Rotate and flip</translation>
    </message>
    <message>
        <source>向右转 90°</source>
        <translation>Rotate right 90°</translation>
    </message>
    <message>
        <source>向左转 90°</source>
        <translation>Rotate left 90°</translation>
    </message>
    <message>
        <source>左右翻转</source>
        <translation>Flip horizontally</translation>
    </message>
    <message>
        <source>上下翻转</source>
        <translation>Flip vertically</translation>
    </message>
    <message>
        <source>收起</source>
        <translation>Collapse</translation>
    </message>
    <message>
        <source>收成小块</source>
        <translation>Collapse</translation>
    </message>
    <message>
        <source>收到屏幕顶边</source>
        <translation>Tuck under the top edge</translation>
    </message>
    <message>
        <source>鼠标穿透（按住 Ctrl 可操作）</source>
        <translation>Click-through (hold Ctrl to use it)</translation>
    </message>
    <message>
        <source>边框和阴影</source>
        <translation>Frame and shadow</translation>
    </message>
    <message>
        <source>新建分组并移入…</source>
        <translation>New group and move…</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>切换当前分组</source>
        <translation>Switch group</translation>
    </message>
    <message>
        <source>显示全部分组（%1）</source>
        <translation>Show all groups (%1)</translation>
    </message>
    <message>
        <source>分组</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>关闭其他</source>
        <translation>Close others</translation>
    </message>
    <message>
        <source>显示全部贴图</source>
        <translation>Show all pins</translation>
    </message>
    <message>
        <source>隐藏全部贴图</source>
        <translation>Hide all pins</translation>
    </message>
    <message>
        <source>全部置顶</source>
        <translation>All on top</translation>
    </message>
    <message>
        <source>关闭当前分组（%1）</source>
        <translation>Close the current group (%1)</translation>
    </message>
    <message>
        <source>关闭全部贴图</source>
        <translation>Close all pins</translation>
    </message>
    <message>
        <source>全部贴图</source>
        <translation>All pins</translation>
    </message>
    <message>
        <source>保存为 PDF</source>
        <translation>Save as PDF</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>已移至「%1」</source>
        <translation>Moved to “%1”</translation>
    </message>
    <message>
        <source>已移至分组「%1」</source>
        <translation>Moved to group “%1”</translation>
    </message>
    <message>
        <source>已新建分组「%1」并移入贴图</source>
        <translation>Made group “%1” and moved the pin there</translation>
    </message>
</context>
<context>
    <name>qx::capture::PinPill</name>
    <message>
        <source>Quillet 贴图提示</source>
        <translation>Quillet pin hint</translation>
    </message>
</context>
<context>
    <name>qx::capture::PinWindow</name>
    <message>
        <source>Quillet 贴图</source>
        <translation>Quillet pin</translation>
    </message>
    <message>
        <source>已识别文字，可拖选</source>
        <translation>Text recognised; drag to select</translation>
    </message>
    <message>
        <source>识别文字中…</source>
        <translation>Reading text…</translation>
    </message>
    <message>
        <source>拖选文字 · Esc 退出</source>
        <translation>Drag to select text · Esc quits</translation>
    </message>
    <message>
        <source>右键复制选中文字</source>
        <translation>Right-click copies the selected text</translation>
    </message>
    <message>
        <source>%1 复制文字</source>
        <translation>%1 copies text</translation>
    </message>
    <message>
        <source>已复制文字 · Esc 退出</source>
        <translation>Text copied · Esc quits</translation>
    </message>
    <message>
        <source>已复制选中文字</source>
        <translation>Selected text copied</translation>
    </message>
    <message>
        <source>已复制全部文字</source>
        <translation>All text copied</translation>
    </message>
    <message>
        <source>图片里没有找到文字</source>
        <translation>No text was found in the picture</translation>
    </message>
    <message>
        <source>透明度 %1%</source>
        <translation>Opacity %1%</translation>
    </message>
    <message>
        <source>编辑后不再是透明底</source>
        <translation>After editing the background is no longer transparent</translation>
    </message>
</context>
<context>
    <name>qx::capture::Presenter</name>
    <message>
        <source>录屏或共享屏幕时，请选「显示器采集」或「共享整个屏幕」：只选一个窗口录不到笔迹</source>
        <translation>When recording or sharing the screen, choose “Display capture” or “Share entire screen”: recording only one window misses the drawing</translation>
    </message>
    <message>
        <source>现在可以操作下面的程序，笔迹还在；点工具条上的“回到画笔”接着画</source>
        <translation>You can work the programs below now and the drawing stays; click “Back to the pen” on the toolbar to draw on</translation>
    </message>
    <message>
        <source>现在可以操作下面的程序，笔迹还在；按 %1 或点工具条上的“回到画笔”接着画</source>
        <translation>You can work the programs below now and the drawing stays; press %1 or click “Back to the pen” on the toolbar to draw on</translation>
    </message>
</context>
<context>
    <name>qx::capture::Recorder</name>
    <message>
        <source>录制屏幕不可用，请重新选择录屏区域。</source>
        <translation>The recording screen is unavailable. Select a recording area again.</translation>
    </message>
    <message>
        <source>屏幕布局已改变，请重新选择录屏区域。</source>
        <translation>The screen layout has changed. Select a recording area again.</translation>
    </message>
    <message>
        <source>%1 × %2 · %3 帧/秒</source>
        <translation>%1 × %2 · %3 fps</translation>
    </message>
    <message>
        <source>准备录屏</source>
        <translation>Getting ready to record</translation>
    </message>
    <message>
        <source>%1 秒后开始</source>
        <translation>Starting in %1 s</translation>
    </message>
    <message>
        <source>正在切换到兼容编码…</source>
        <translation>Switching to a compatible encoder…</translation>
    </message>
    <message>
        <source>正在准备录制…</source>
        <translation>Preparing the recording…</translation>
    </message>
    <message>
        <source>正在录制</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>正在完成保存…</source>
        <translation>Finishing the save…</translation>
    </message>
    <message>
        <source>正在生成 GIF…</source>
        <translation>Making the GIF…</translation>
    </message>
    <message>
        <source>正在生成 GIF… %1%</source>
        <translation>Making the GIF… %1%</translation>
    </message>
    <message>
        <source>录屏已保存</source>
        <translation>Recording saved</translation>
    </message>
    <message>
        <source>录屏未完成</source>
        <translation>Recording not finished</translation>
    </message>
    <message>
        <source>编码中</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>请选择完整的录屏保存文件夹路径。</source>
        <translation>Choose an absolute path for the recording folder.</translation>
    </message>
    <message>
        <source>无法写入 %1，请选择其他保存文件夹。</source>
        <translation>Cannot write to %1. Choose another save folder.</translation>
    </message>
    <message>
        <source>无法启用点击高亮，请关闭该选项后重试。</source>
        <translation>Could not enable click highlights. Turn off this option and try again.</translation>
    </message>
    <message>
        <source>空格</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>左键</source>
        <translation>Left click</translation>
    </message>
    <message>
        <source>右键</source>
        <translation>Right click</translation>
    </message>
    <message>
        <source>中键</source>
        <translation>Middle click</translation>
    </message>
    <message>
        <source>后退键</source>
        <translation>Back button</translation>
    </message>
    <message>
        <source>前进键</source>
        <translation>Forward button</translation>
    </message>
    <message>
        <source>无法显示按键，请选“不显示按键”后重试。</source>
        <translation>Could not show the keys. Choose &quot;No keys&quot; and try again.</translation>
    </message>
    <message>
        <source>无法显示鼠标按键，请关闭该选项后重试。</source>
        <translation>Could not show the mouse buttons. Turn off this option and try again.</translation>
    </message>
    <message>
        <source>%1
已保留原始视频：%2</source>
        <translation>%1
Original video kept at: %2</translation>
    </message>
    <message>
        <source>这台电脑录不了 2 倍尺寸，这一段按原尺寸保存。</source>
        <translation>This computer cannot record at twice the size: this one was saved at the selection&apos;s own size.</translation>
    </message>
    <message>
        <source>这台电脑没跟上 %1 帧/秒，实际约 %2 帧/秒。下次可以把画质换成“高清”，或选低一档的帧率。</source>
        <translation>This computer could not keep up with %1 fps: about %2 fps were recorded. Next time, choose “High” quality or a lower frame rate.</translation>
    </message>
    <message>
        <source>这台电脑没跟上 %1 帧/秒，实际约 %2 帧/秒。下次可以选低一档的帧率。</source>
        <translation>This computer could not keep up with %1 fps: about %2 fps were recorded. Next time, choose a lower frame rate.</translation>
    </message>
    <message>
        <source>选择录屏保存文件夹</source>
        <translation>Choose recording folder</translation>
    </message>
    <message>
        <source>录屏已找回</source>
        <translation>Recording recovered</translation>
    </message>
    <message>
        <source>上次录屏没有正常结束，已保存为 %1。</source>
        <translation>The last recording did not end normally. It was saved as %1.</translation>
    </message>
    <message>
        <source>上次有 %1 段录屏没有正常结束，已保存在 %2。</source>
        <translation>%1 recordings did not end normally last time. They were saved in %2.</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::CaptureApp</name>
    <message>
        <source>截图</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>没能编辑这张图片</source>
        <translation>Could not edit this picture</translation>
    </message>
    <message>
        <source>读不出这张图片。</source>
        <translation>This picture cannot be read.</translation>
    </message>
    <message>
        <source>没能打开编辑窗口。</source>
        <translation>Could not open the edit window.</translation>
    </message>
    <message>
        <source>它已不在历史里，或读不出来。</source>
        <translation>It is no longer in the history, or it cannot be read.</translation>
    </message>
    <message>
        <source>没能保存到原文件</source>
        <translation>Could not save to the original file</translation>
    </message>
    <message>
        <source>截图没能保存</source>
        <translation>The screenshot was not saved</translation>
    </message>
    <message>
        <source>已保存到原文件</source>
        <translation>Saved to the original file</translation>
    </message>
    <message>
        <source>已保存为 PDF</source>
        <translation>Saved as PDF</translation>
    </message>
    <message>
        <source>截图已保存</source>
        <translation>Screenshot saved</translation>
    </message>
    <message>
        <source>点击打开所在文件夹</source>
        <translation>Click to open its folder</translation>
    </message>
    <message>
        <source>无法识别“%1”，请重新设置。</source>
        <translation>“%1” is not a shortcut that can be used; set it again.</translation>
    </message>
    <message>
        <source>快捷键不可用</source>
        <translation>Shortcut unavailable</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Read text</translation>
    </message>
    <message>
        <source>识别表格</source>
        <translation>Read table</translation>
    </message>
    <message>
        <source>截图翻译</source>
        <translation>Screenshot translation</translation>
    </message>
    <message>
        <source>截图并贴图</source>
        <translation>Capture and pin</translation>
    </message>
    <message>
        <source>截图并复制</source>
        <translation>Capture and copy</translation>
    </message>
    <message>
        <source>没能改 PrtScn 的设置，它还会打开截图工具。</source>
        <translation>Could not change the PrtScn setting; it still opens the snipping tool.</translation>
    </message>
    <message>
        <source>没能把 PrtScn 的设置改回去。</source>
        <translation>Could not change the PrtScn setting back.</translation>
    </message>
    <message>
        <source>没能挂到晾衣绳</source>
        <translation>Could not hang it on the clothesline</translation>
    </message>
    <message>
        <source>截图晾衣绳已关闭，请在“截图设置 › 截图 › 截图晾衣绳”里打开。</source>
        <translation>The screenshot clothesline is off; turn it on under “Screenshot settings › Capture › Screenshot clothesline”.</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source>贴图分组</source>
        <translation>Pin groups</translation>
    </message>
    <message>
        <source>剪贴板里没有可用图片或文字，也没有最近截图。请先复制，或截一张。</source>
        <translation>There is no picture or text on the clipboard and no recent screenshot. Copy something or take a screenshot first.</translation>
    </message>
    <message>
        <source>剪贴板里的图片读不出来，请重新复制。</source>
        <translation>The picture on the clipboard cannot be read; copy it again.</translation>
    </message>
    <message>
        <source>没能复制为文件</source>
        <translation>Could not copy as a file</translation>
    </message>
    <message>
        <source>图片没能写到磁盘，或剪贴板正被别的程序占用</source>
        <translation>The picture could not be written to disk, or another program is using the clipboard</translation>
    </message>
    <message>
        <source>剪贴板正被别的程序占用，请再试一次。</source>
        <translation>Another program is using the clipboard; try again.</translation>
    </message>
    <message>
        <source>历史截图已全部贴在屏幕上。</source>
        <translation>All earlier screenshots are pinned on the screen.</translation>
    </message>
    <message>
        <source>没能贴到屏幕</source>
        <translation>Could not pin it to the screen</translation>
    </message>
    <message>
        <source>这段文字只有空白，没有可贴的内容。</source>
        <translation>This text is only blank space; there is nothing to pin.</translation>
    </message>
    <message>
        <source>还没有其他贴图分组，可在贴图右键菜单或截图设置里新建。</source>
        <translation>There are no other pin groups yet; make one from a pin&apos;s right-click menu or in the screenshot settings.</translation>
    </message>
    <message>
        <source>已切换到「%1」（暂无贴图）</source>
        <translation>Switched to “%1” (no pins yet)</translation>
    </message>
    <message>
        <source>已切换到「%1」（%2 张贴图）</source>
        <translation>Switched to “%1” (%2 pins)</translation>
    </message>
    <message>
        <source>新建分组并移入贴图</source>
        <translation>New group with this pin</translation>
    </message>
    <message>
        <source>新建贴图分组</source>
        <translation>New pin group</translation>
    </message>
    <message>
        <source>为新分组命名，当前贴图将移入该分组</source>
        <translation>Name the new group; the current pin moves into it</translation>
    </message>
    <message>
        <source>输入分组名称，用于按工作场景分组显示贴图</source>
        <translation>Type a group name, to show pins in groups by what you work on</translation>
    </message>
    <message>
        <source>创建</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>重命名贴图分组</source>
        <translation>Rename pin group</translation>
    </message>
    <message>
        <source>输入新的分组名称</source>
        <translation>Type the new group name</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>已新建并切换到分组「%1」</source>
        <translation>Made and switched to group “%1”</translation>
    </message>
    <message>
        <source>已显示全部分组（共 %1 张）</source>
        <translation>Showing all groups (%1 pins)</translation>
    </message>
    <message>
        <source>已切换到分组「%1」（%2 张）</source>
        <translation>Switched to group “%1” (%2 pins)</translation>
    </message>
    <message>
        <source>已删除分组「%1」，组内贴图已移回默认分组</source>
        <translation>Group “%1” deleted; its pins are back in the default group</translation>
    </message>
    <message>
        <source>“%1” 已被其他程序或系统占用，请换一个。</source>
        <translation>“%1” is taken by another program or the system; choose another one.</translation>
    </message>
    <message>
        <source>快捷键 %1</source>
        <translation>Shortcut %1</translation>
    </message>
    <message>
        <source>截下来直接复制</source>
        <translation>Capture and copy at once</translation>
    </message>
    <message>
        <source>截下来直接保存</source>
        <translation>Capture and save at once</translation>
    </message>
    <message>
        <source>截下来直接贴到屏幕</source>
        <translation>Capture and pin to the screen at once</translation>
    </message>
    <message>
        <source>选好它，接着标注或调整</source>
        <translation>Select it, then annotate or adjust</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>切换</source>
        <translation>Switch</translation>
    </message>
    <message>
        <source>当前分组 · %1 张贴图</source>
        <translation>Current group · %1 pins</translation>
    </message>
    <message>
        <source>切换到该分组 · %1 张贴图</source>
        <translation>Switch to this group · %1 pins</translation>
    </message>
    <message>
        <source>贴图分组：%1</source>
        <translation>Pin group: %1</translation>
    </message>
    <message>
        <source>贴图分组：显示全部</source>
        <translation>Pin group: show all</translation>
    </message>
    <message>
        <source>当前已显示全部分组 · 共 %1 张</source>
        <translation>All groups are shown · %1 pins in all</translation>
    </message>
    <message>
        <source>同时显示所有分组的贴图 · 共 %1 张</source>
        <translation>Show the pins of all groups together · %1 pins in all</translation>
    </message>
    <message>
        <source>新建并切换到贴图分组「%1」</source>
        <translation>Make and switch to pin group “%1”</translation>
    </message>
    <message>
        <source>创建新分组并设为当前贴图分组</source>
        <translation>Make a new group and make it the current pin group</translation>
    </message>
    <message>
        <source>开始截图</source>
        <translation>Start screenshot</translation>
    </message>
    <message>
        <source>框选窗口或区域</source>
        <translation>Select a window or an area</translation>
    </message>
    <message>
        <source>框选后松开鼠标直接贴到原位置</source>
        <translation>Select, then release the mouse to pin it in place</translation>
    </message>
    <message>
        <source>框选后松开鼠标直接复制，不出工具条</source>
        <translation>Select, then release the mouse to copy it, without the toolbar</translation>
    </message>
    <message>
        <source>截当前窗口</source>
        <translation>Capture current window</translation>
    </message>
    <message>
        <source>截当前屏幕</source>
        <translation>Capture current screen</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Long screenshot</translation>
    </message>
    <message>
        <source>框选要滚动的区域，一边滚一边拼成长图</source>
        <translation>Select the area to scroll; it is stitched into a long picture as it scrolls</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Record screen</translation>
    </message>
    <message>
        <source>框选区域录成 MP4 或 GIF</source>
        <translation>Select an area to record as MP4 or GIF</translation>
    </message>
    <message>
        <source>识别屏幕文字</source>
        <translation>Read text on screen</translation>
    </message>
    <message>
        <source>框选一块屏幕，识别出的文字直接复制</source>
        <translation>Select part of the screen; the recognised text is copied</translation>
    </message>
    <message>
        <source>识别屏幕表格</source>
        <translation>Read table on screen</translation>
    </message>
    <message>
        <source>框选表格区域，直接复制为表格（支持合并单元格）</source>
        <translation>Select a table; it is copied as a table (merged cells included)</translation>
    </message>
    <message>
        <source>框选一块屏幕，在原位置显示译文</source>
        <translation>Select part of the screen; the translation shows in place</translation>
    </message>
    <message>
        <source>%1 秒后截图</source>
        <translation>Screenshot in %1 seconds</translation>
    </message>
    <message>
        <source>先打开要截的菜单或提示</source>
        <translation>Open the menu or tip to capture first</translation>
    </message>
    <message>
        <source>优先剪贴板图片，否则贴回最近截图并保留标注</source>
        <translation>Pins the clipboard picture first, else the latest screenshot with its annotations</translation>
    </message>
    <message>
        <source>结束演示</source>
        <translation>End presenting</translation>
    </message>
    <message>
        <source>演示 / 白板</source>
        <translation>Present / whiteboard</translation>
    </message>
    <message>
        <source>在屏幕上画、激光笔、白板黑板</source>
        <translation>Draw on the screen, laser pointer, white and black boards</translation>
    </message>
    <message>
        <source>截图设置</source>
        <translation>Screenshot settings</translation>
    </message>
    <message>
        <source>快捷键、鼠标、贴图、打码和工具条</source>
        <translation>Shortcuts, mouse, pins, redaction and toolbar</translation>
    </message>
    <message>
        <source>3 秒后截图</source>
        <translation>Screenshot in 3 seconds</translation>
    </message>
    <message>
        <source>5 秒后截图</source>
        <translation>Screenshot in 5 seconds</translation>
    </message>
    <message>
        <source>10 秒后截图</source>
        <translation>Screenshot in 10 seconds</translation>
    </message>
    <message>
        <source>其他截图方式</source>
        <translation>Other ways to capture</translation>
    </message>
    <message>
        <source>识别和翻译</source>
        <translation>Read and translate</translation>
    </message>
    <message>
        <source>贴到屏幕</source>
        <translation>Pin to the screen</translation>
    </message>
    <message>
        <source>截图晾衣绳</source>
        <translation>Screenshot clothesline</translation>
    </message>
    <message>
        <source>显示全部贴图</source>
        <translation>Show all pins</translation>
    </message>
    <message>
        <source>隐藏全部贴图</source>
        <translation>Hide all pins</translation>
    </message>
    <message>
        <source>全部置顶</source>
        <translation>All on top</translation>
    </message>
    <message>
        <source>取消所有贴图的穿透（单个：按住 Ctrl 点它）</source>
        <translation>Turn off click-through for all pins (one pin: Ctrl+click it)</translation>
    </message>
    <message>
        <source>关闭全部贴图</source>
        <translation>Close all pins</translation>
    </message>
    <message>
        <source>新建分组…</source>
        <translation>New group…</translation>
    </message>
    <message>
        <source>贴图</source>
        <comment>tray submenu</comment>
        <translation>Pins</translation>
    </message>
    <message>
        <source>显示全部分组（%1）</source>
        <translation>Show all groups (%1)</translation>
    </message>
    <message>
        <source>重命名当前分组…</source>
        <translation>Rename the current group…</translation>
    </message>
    <message>
        <source>删除当前分组</source>
        <translation>Delete the current group</translation>
    </message>
    <message>
        <source>贴图分组（%1）</source>
        <translation>Pin groups (%1)</translation>
    </message>
    <message>
        <source>找回刚放弃的标注</source>
        <translation>Bring back the annotations just discarded</translation>
    </message>
    <message>
        <source>截图设置…</source>
        <translation>Screenshot settings…</translation>
    </message>
    <message>
        <source>读不出这张图。</source>
        <translation>This picture cannot be read.</translation>
    </message>
    <message>
        <source>再按一次</source>
        <translation>Press again</translation>
    </message>
    <message>
        <source>再按一次 &lt;b&gt;%1&lt;/b&gt; %2</source>
        <translation>Press &lt;b&gt;%1&lt;/b&gt; again: %2</translation>
    </message>
    <message>
        <source>正在翻译…</source>
        <translation>Translating…</translation>
    </message>
    <message>
        <source>没有找到文字</source>
        <translation>No text found</translation>
    </message>
    <message>
        <source>Tab 看原文</source>
        <translation>Tab: the original</translation>
    </message>
    <message>
        <source>Tab 看原文 · %1 原文和译文</source>
        <translation>Tab: the original · %1: original and translation</translation>
    </message>
    <message>
        <source>已保存到 %1</source>
        <translation>Saved to %1</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Saving failed</translation>
    </message>
    <message>
        <source>设置没有保存</source>
        <translation>Settings not saved</translation>
    </message>
    <message>
        <source>这项更改没能写入设置文件，重新启动后不会保留。%1</source>
        <translation>The change could not be written to the settings file and will not be kept after a restart. %1</translation>
    </message>
    <message>
        <source>%1。截图已直接复制到剪贴板，但不会进入 Quillet 的剪贴板历史。</source>
        <translation>%1. The screenshot was copied straight to the clipboard, but it will not be in Quillet&apos;s clipboard history.</translation>
    </message>
    <message>
        <source>%1。这张截图不会进入 Quillet 的剪贴板历史。</source>
        <translation>%1. This screenshot will not be in Quillet&apos;s clipboard history.</translation>
    </message>
    <message>
        <source>截图没能交给 Quillet</source>
        <translation>The screenshot could not be handed to Quillet</translation>
    </message>
    <message>
        <source>贴图没能保留</source>
        <translation>The pins could not be kept</translation>
    </message>
    <message>
        <source>%1。重启后这些贴图不会回来。</source>
        <translation>%1. These pins will not come back after a restart.</translation>
    </message>
    <message>
        <source>保留的贴图没能恢复</source>
        <translation>The kept pins could not be restored</translation>
    </message>
    <message>
        <source>记录保留贴图的文件读不出来。贴图的图片没有删除，已原样移到 %1。</source>
        <translation>The file that lists the kept pins cannot be read. Their pictures were not deleted: they were moved as they are to %1.</translation>
    </message>
    <message>
        <source>演示设置没有保存</source>
        <translation>Presenter settings not saved</translation>
    </message>
    <message>
        <source>笔的样式、工具和工具条的位置没能写入设置文件，重新启动后不会保留。%1</source>
        <translation>The pen styles, the tool and the toolbar&apos;s place could not be written to the settings file and will not be kept after a restart. %1</translation>
    </message>
    <message>
        <source>没能打开标注</source>
        <translation>Could not open the annotations</translation>
    </message>
    <message>
        <source>读不出标注文件，打开的是原图。</source>
        <translation>The annotation file cannot be read; the picture is open without it.</translation>
    </message>
    <message>
        <source>剪贴板里的文字超过 %1 MB，太大了贴不出来。请复制短一些的文字。</source>
        <translation>The text on the clipboard is over %1 MB, too large to pin. Copy a shorter text.</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::CaptureOcrShell</name>
    <message>
        <source>二维码</source>
        <translation>QR code</translation>
    </message>
    <message>
        <source>选区里没有找到二维码。</source>
        <translation>No QR code was found in the selection.</translation>
    </message>
    <message>
        <source>图片里没有找到文字。</source>
        <translation>No text was found in the picture.</translation>
    </message>
    <message>
        <source>识别失败：%1</source>
        <translation>Recognition failed: %1</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Read text</translation>
    </message>
    <message>
        <source>图片里没有找到表格或文字。</source>
        <translation>No table or text was found in the picture.</translation>
    </message>
    <message>
        <source>未检测到表格，已复制纯文字</source>
        <translation>No table found; plain text copied</translation>
    </message>
    <message>
        <source>已复制为表格（%1 行 × %2 列）</source>
        <translation>Copied as a table (%1 rows × %2 columns)</translation>
    </message>
    <message>
        <source>已复制为表格</source>
        <translation>Copied as a table</translation>
    </message>
    <message>
        <source>已复制识别的文字</source>
        <translation>Recognised text copied</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::CaptureSettings</name>
    <message>
        <source>开始截图</source>
        <translation>Start screenshot</translation>
    </message>
    <message>
        <source>用 PrtScn 键截图</source>
        <translation>Capture with the PrtScn key</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source>隐藏 / 显示全部贴图</source>
        <translation>Hide / show all pins</translation>
    </message>
    <message>
        <source>找回穿透贴图</source>
        <translation>Reach click-through pins</translation>
    </message>
    <message>
        <source>演示 / 白板</source>
        <translation>Present / whiteboard</translation>
    </message>
    <message>
        <source>识别屏幕文字</source>
        <translation>Read text on screen</translation>
    </message>
    <message>
        <source>识别屏幕表格</source>
        <translation>Read table on screen</translation>
    </message>
    <message>
        <source>截图翻译</source>
        <translation>Screenshot translation</translation>
    </message>
    <message>
        <source>截图并直接贴图</source>
        <translation>Capture and pin at once</translation>
    </message>
    <message>
        <source>切换贴图分组</source>
        <translation>Switch pin group</translation>
    </message>
    <message>
        <source>截图并直接复制</source>
        <translation>Capture and copy at once</translation>
    </message>
    <message>
        <source>和“%1”的快捷键相同，请换一个。</source>
        <translation>Same shortcut as “%1”; choose another one.</translation>
    </message>
    <message>
        <source>和“%1”的快捷键相同，按下时会先被它用掉</source>
        <translation>Same shortcut as “%1”, which takes the key first</translation>
    </message>
    <message>
        <source>其他程序或 Quillet 已把它设为全局快捷键，按下时这里收不到</source>
        <translation>Another program or Quillet uses it as a global shortcut, so it does not arrive here</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::LineHost</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制为文件</source>
        <translation>Copy as file</translation>
    </message>
    <message>
        <source>贴到屏幕</source>
        <translation>Pin to the screen</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Read text</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>保存为 PDF…</source>
        <translation>Save as PDF…</translation>
    </message>
    <message>
        <source>取消固定</source>
        <translation>Unkeep</translation>
    </message>
    <message>
        <source>固定在绳上</source>
        <translation>Keep on the line</translation>
    </message>
    <message>
        <source>取下</source>
        <translation>Take down</translation>
    </message>
    <message>
        <source>全部取下（固定的留下）</source>
        <translation>Take all down (kept ones stay)</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::LineWindow</name>
    <message>
        <source>Quillet 截图晾衣绳</source>
        <translation>Quillet screenshot clothesline</translation>
    </message>
    <message>
        <source>截图时点工具条上的衣架按钮，图就挂在这里</source>
        <translation>While capturing, click the hanger button on the toolbar and the picture hangs here</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Copied</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::LineZoom</name>
    <message>
        <source>Quillet 截图晾衣绳</source>
        <translation>Quillet screenshot clothesline</translation>
    </message>
</context>
</TS>
