<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="zh_CN">
<context>
    <name>AnnotateLayer</name>
    <message>
        <source>再按一次关掉 · [ ] 改粗细 · H 隐藏工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按 H 显示工具条</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AnnotateObjects</name>
    <message>
        <source>输入文字，Esc 跳过</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AnnotateSmartHint</name>
    <message>
        <source>发现 %1 处 · 点此打码</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AnnotateStylePanel</name>
    <message>
        <source>直线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拖动绘制直线，Shift 吸附角度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>折线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单击加点，点击起点闭合；双击/回车结束，退格撤回节点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单击加点，双击/回车结束，箭头在最后一点；退格撤回节点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>曲线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拖出曲线，再拖动两个圆形控制点调整弧度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>空心</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>空心箭头</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>尺寸线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>两端带短横的尺寸标注线，标出一段距离</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>涂画</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>矩形</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新荧光笔标注的绘制方式；叠在文字上仍可读</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>马赛克</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模糊</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>纯色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>抹平</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用四周的底色盖住，像擦掉了一样</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拖出一个框来打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>涂抹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>沿着鼠标走过的地方打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>矩形聚光灯，可多次框选实现不连续高亮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>圆形</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>圆形/椭圆聚光灯，按住 Shift 画正圆</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>任意</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按住圈出任意形状，松开自动闭合；遮罩调到 100% 就只留圈出的部分</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>遮罩不透明度 100%（全遮盖，只显示框选区域，支持多选区不连续截图）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>遮罩不透明度 %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>描边颜色自动：深色字配白边，浅色字配深边</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>吸管：点图上的一点，取它的颜色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>笔宽 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>粗细 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>虚线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>点线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1（滚轮切换）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>圆角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>直角（滚轮可微调圆角）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>圆角 %1（滚轮可微调）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>荧光笔不透明度 %1%（滚轮可微调）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不填充</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>浅色填充</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实心填充</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>字号 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>粗体</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>底框</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>描边</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无边</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文字不描边</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>细</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>粗</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>描边 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>描边颜色：开启后，色块改为选描边的颜色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>格子 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序号写成 1 2 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序号写成 A B C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序号写成 a b c</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序号写成 Ⅰ Ⅱ Ⅲ（罗马数字）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序号写成 ① ② ③（圈里的数字）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>起始值减 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前组起始值（滚轮或点两侧增减）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>起始值加 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另起一组：之后的序号从 1 重新数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别中…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>智能打码 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>智能打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>找出图里的手机号、证件号、银行卡、邮箱、密钥和本机用户名，一次全部打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上移一层</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下移一层</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复默认样式</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AnnotateToolbar</name>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>撤销</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重做</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别表格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>公式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>翻译</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>二维码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>长截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>延时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>圆角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>撤销 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重做 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字：打开识别结果窗口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字：安装增强文字识别后继续，安装后可离线使用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别表格：直接复制成表格，可以粘进 Excel / WPS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别表格：安装增强文字识别后继续，安装后可离线使用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>公式识别：把图里的公式转成 LaTeX，可改、可复制为 Word 公式等</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>翻译：把图里的文字翻译好，贴在原来的位置；用“翻译”插件里设好的服务</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>二维码：识别选区里的二维码，可复制文字或打开链接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>长截图：滚动着截下选区里更长的内容</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>区域录屏：录制选区里的操作，保存为 MP4 或 GIF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>延时：关掉这次截图，倒计时后重新截（秒数在设置里选）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>圆角 %1 像素：再点一下换下一档，右键改回直角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>圆角：点一下，复制、保存、贴图的图片四角变圆（6、12、20 像素三档），这次截图有效</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图：留在屏幕上，可拖动、缩放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>挂到晾衣绳：挂在屏幕顶部，之后单击复制或拖进别的程序；不改剪贴板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按住拖动工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>移动工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按住拖动；聚焦后可用方向键移动，Shift 加速</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择：点选画好的标注，再移动、修改或删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部按键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R E A L P M T N B G 或 1–9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 E 3 L P M T N B G 或 1–9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选工具：矩形、椭圆、箭头、直线、画笔、荧光笔、文字、序号、打码、聚光灯</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>工具键再按一次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关掉工具</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Y、Ctrl+Shift+Z</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete、Backspace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除选中的对象</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>粗细、字号、格子小一档 / 大一档</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>智能打码：自动找出手机号、证件号、卡号、邮箱、密钥，一次全部打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下移一层 / 上移一层，加 Shift 到底 / 到顶</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用序号时拖动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序号放在按下的地方，拉出一个箭头指到松手处</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画的时候按住 Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正方形、正圆；线和箭头吸附 15°；画笔、荧光笔画直线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画线、箭头时按住 Ctrl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>端点吸到附近线条的端点或拐点上，把线接起来</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>双击</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文字：改文字；序号：改号，序号旁的字：改字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Enter、Esc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写完文字（Enter 换行；序号旁的字 Enter 就写完）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+C、Enter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存到原文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存到设置的保存位置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另存为：选择保存位置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>挂到晾衣绳：挂在屏幕顶部，不改剪贴板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>微调鼠标光标，每次 1 个物理像素；按住左键拖选区、拖手柄或画标注时也有效</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>微调鼠标光标，每次 10 个物理像素</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>滚轮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方向键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>挪动选中的对象；否则移动选区 1 个物理像素，Shift 调整选区大小；未框选时微调光标</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>隐藏 / 显示工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示 / 隐藏屏幕角落的快捷键提示（只管这次截图）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C、Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制颜色并结束截图；单按 Shift 换颜色格式（HEX 带或不带 #、RGB、HSL）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别选区里的文字并复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别选区里的公式，转成 LaTeX、Word 公式等</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复最近选区：向前 / 向后循环，最多 10 个；使用当前画面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>翻看之前截图时的画面（整屏、选区和标注），. 往回翻</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别选区里的二维码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>延时截图：关掉这次，倒计时后再截</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>长截图：选区里的内容一边滚动一边截</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>区域录屏：把选区里的操作录成 MP4 或 GIF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>挪动选中的对象，按住 Shift 一次 10 像素；没有选中时滚动图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift+点击、拖空白处</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>多选；Ctrl+A 全选，Ctrl+D 复制一份</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>吸管：点图上的一点，取它的颜色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拖图片的边</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>裁剪（没有工具时；有工具时从图外拖）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上下滚动，Shift 左右；Alt+滚轮改粗细</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+滚轮、Ctrl+加号 / 减号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>缩放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>适合窗口 / 100%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>空格 + 拖动，或中键拖动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>平移</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Esc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写完文字；有改动时放弃全部（Ctrl+Z 恢复）；没有改动时关闭</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Annotation</name>
    <message>
        <source>矩形</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>椭圆</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>箭头</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>直线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画笔</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>荧光笔</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>聚光灯</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>智能打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文字打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标注文件已损坏。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这不是 Quillet 的标注文件。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这张图是新版 Quillet 存的，升级后才能编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>移动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>改序号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>调层</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>放弃修改</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>改形状</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>改样式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>改文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>裁剪</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另起一组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>改序号格式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>改起始值</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Capture</name>
    <message>
        <source>找不到“屏幕截图”文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图已保存，但 HDR 图片没能保存到 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法保存到 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有保存之前的画面，可在设置 › 截图里打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已是当前画面，按 , 看之前的</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>回到当前画面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有更早的画面了</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>还没有之前的画面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>之前的画面 %1/%2 · %3 · , 更早  . 更近</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureCodeMarks</name>
    <message>
        <source>二维码里的链接：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>二维码：%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureKeyHints</name>
    <message>
        <source>隐藏提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>滚轮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>松开鼠标</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>直接复制并结束，不出工具条（“选好就复制”开着）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>扩大 / 缩小框选范围</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>只检测窗口：开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>只检测窗口：关</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>微调光标 1 像素，加 Shift 10 像素</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入尺寸、锁定比例、选预设</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按预设尺寸或比例框选</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复最近选区</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>翻看之前的截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字并复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另存为</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴到屏幕上</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>移动选区，加 Shift 改大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>长截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>长截图 / 录屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最近选区 %1/%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按住画正方形、正圆</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按住让线吸附 15°</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按住画直线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>字号小一档 / 大一档</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>格子小一档 / 大一档</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>遮罩浅一档 / 深一档</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>细一档 / 粗一档</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>撤销 / 重做</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除选中的对象</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关掉“%1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>隐藏工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不再显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一直显示</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureKeyList</name>
    <message>
        <source>%1 或 1–9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成：贴图换成改好的图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选前扩大 / 缩小框选范围；有工具或选中对象时改粗细</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选前开关“只检测窗口”：只框整个窗口，不框里面的按钮等界面元素；下次截图沿用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拖动时按住 Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选时拖出正方形；拖选区的边或角时保持原来的比例</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选前按预设尺寸或比例框选；框选后输入尺寸、锁定比例、选预设</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写完文字、放下工具、放弃标注；都没有就关闭截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>和 Esc 一样退一步，只是选好的区域先退回重新框选</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写完文字；否则关闭编辑，贴图保持原样</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图的编辑键：再按一次也是完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图的编辑键：在这里和截图时一样选工具，完成按 Enter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>移动贴图 1 个物理像素，按住 Shift 一次 10 个</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>缩放；Ctrl+滚轮改透明度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加号 / 减号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>放大 / 缩小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拖四角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按比例缩放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收成小块 / 展开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拖顶边的小条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>沿屏幕顶边左右挪开；点一下展开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右键、菜单键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图菜单：另存为、置顶、鼠标穿透、关闭其他等</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图翻译的贴图：看原文 / 看译文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全选已识别的文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消选中文字或退出选择文字（关闭贴图的键改了也是）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按住 Alt 拖动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文字上也可直接移动贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按住 Ctrl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标穿透的贴图暂时可以拖动和点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示 / 隐藏屏幕角落的快捷键提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>?、F1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureOptions</name>
    <message>
        <source>快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制并关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制并贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字并复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字并搜索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字并网页搜索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字并翻译</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>后退（重新框选）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请按下按键…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择文件夹…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按它开始截图，截图时再按一次取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图并直接贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就贴到原位置，没有截图工具条。Esc 或右键取消；普通截图选好区域后按它也能直接贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图并直接复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就复制并关闭，没有截图工具条。Esc 或右键取消；普通截图选好区域后按它也能直接复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用 PrtScn 键截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>让 PrtScn 不再打开 Windows 的截图工具，改用这里的截图。Quillet 退出时还给截图工具，下次启动再接管；关掉这项也恢复原来的设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>游戏和全屏程序里按截图快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>玩游戏或其他程序全屏时按到截图快捷键、PrtScn：“再按一次”先在屏幕上方提示，提示还在时再按一次才截图（独占全屏的游戏里没有提示）；“不响应”不截图，按键照常交给游戏。从菜单开始的截图不受影响</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>直接截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>再按一次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不响应</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图和贴图时显示快捷键提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图或点了贴图后停下来时，在屏幕左下角列出此刻能用的按键，一按鼠标就消失，挡路时自动让开。关闭后按 ? 仍可临时显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别屏幕文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就识别文字并复制，没有截图工具条，也不留截图。Esc 或右键取消。不设时可从托盘菜单或搜索“识别屏幕文字”使用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别表格快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按下后直接拖选表格区域，松开鼠标就识别表格并复制（保留合并单元格，可直接粘贴进 Excel / WPS）。不设时可点截图工具条的“识别表格”，或从托盘菜单、贴图菜单、搜索“识别屏幕表格”使用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制后显示提示卡片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别屏幕文字、识别屏幕表格，或截图、贴图按 Shift+C 快速复制后，在选区旁显示提示卡片（可编辑或钉住）。关闭后静默复制；点截图工具条或贴图菜单的“识别文字”仍会打开完整识别窗口（含复制为表格、原图对照）；未识别到内容时仍会提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示卡片自动消失</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>仅作用于上述提示卡片：点外部或切换窗口时立即消失，移开鼠标后短暂消失；点卡片上的钉住按钮可一直保持显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不限时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别出的文字自动合并换行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一段话被屏幕宽度拆成的几行接回一段再显示和复制，句末、列表项和空行处仍然断开。“识别结果”窗口右上角的“合并换行”亮着，点一下看原来的换行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图翻译</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就在原位置显示译文，没有截图工具条。Esc 或右键取消。用“翻译”插件里设好的服务。不设时可从托盘菜单或搜索“截图翻译”使用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图和编辑图片时按，可以设成单个字母（如 L）。设成某个工具的字母后，那个工具改按数字键选。清除后仍可点工具条上的按钮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图窗口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>点一下贴图再按。清除后仍可从贴图的右键菜单操作</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图时的其他按键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这些按键是固定的。截图时按 ? 可在屏幕角落列出此刻能用的</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑图片时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开图片编辑时。贴图按“编辑”就在贴图上编辑：Enter 完成，Esc 关闭编辑、贴图保持原样。撤销、打码等和截图时一样</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图窗口里的其他按键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这些按键是固定的。点了贴图后停下来，屏幕角落会列出它的按键，按 ? 也可以</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选时显示放大镜</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在指针旁放大显示像素和颜色值。关闭后，按 C 复制颜色、按 Shift 换颜色格式也一并停用。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选时只检测窗口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标移到窗口上只框出整个窗口，不框里面的按钮、输入框等界面元素。截图时按 Tab 也能切换，下次截图沿用。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别窗口里的元素</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标指到哪，就框出那里的按钮、图片、卡片或一段文字，浏览器、VS Code、微信里也行；滚轮向上框得更大。关闭后只框窗口和系统控件。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选区显示三分线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在选区里横竖各画两条细线，把它分成九格，方便构图和对齐。只在截图界面上，不会出现在图片里；拿起标注工具时收起。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选好区域后直接拿起上次的工具</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选完就能接着画，不用先点工具条，用的是上次拿过的标注工具。这时在选区里拖动是画，移动选区请拖它的边框；点工具条最前面的“选择”可以放下工具。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制与保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选好就复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>松开鼠标或点选窗口后立即复制并结束，不出工具条，不能标注和调整。关闭时可继续编辑，再按 Enter 复制，或按保存键保存。只想给某个键这样用，在“快捷键”分类设“截图并直接复制”。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截当前窗口后</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“截当前窗口”截的是最前面的那个窗口，不用框选。在托盘菜单“截图 › 其他截图方式”里，或在搜索框输入 cap 选它；收藏后可以在 Quillet 设置里给它设快捷键。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>留下标注</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截当前屏幕后</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“截当前屏幕”截的是鼠标所在的整块屏幕，入口和快捷键的设法同上。选“留下标注”时停在截图界面，可以接着调整和标注。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制截图时同时贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制时同步贴到屏幕，也适用于“选好就复制”。只想偶尔使用，可在“鼠标”分类设置“复制并贴图”。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图带上鼠标指针</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在图片中保留截图那一刻的鼠标指针，复制、保存、贴图均生效。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图保存文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>系统的“屏幕截图”文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>使用系统默认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择截图保存文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏保存文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>使用默认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择录屏保存文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDR 屏幕上同时保存 HDR 图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在开着 HDR 的屏幕上保存截图时，PNG 旁边再存一份同名的 .jxr，亮的地方保持原来的亮度，可用 Windows 自带的“照片”查看。复制和贴图不变。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图晾衣绳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>把截图挂在屏幕顶部</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图挂在屏幕顶部的一根绳上，平时收在屏幕外。单击复制，拖到聊天窗口、文档或文件夹里就是图片文件，双击继续编辑，右键还有贴到屏幕、识别文字、固定等。也可以从托盘菜单“截图 › 贴图 › 截图晾衣绳”放下它</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制、保存或贴图的截图也自动挂上</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关着时绳上只挂你送上去的图：截图或编辑时按 F4（可在“按键”里改）或点工具条上的衣架按钮，贴图上按 F4 或右键“挂到晾衣绳”，资源管理器里右键图片也有这一项。打开后每张复制、保存或贴图的截图都会自己上绳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动挂上时放下来看一眼</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图自动挂上时晾衣绳滑下来约 2 秒，新图挂在最右边；鼠标移上去就留住。你自己送上去的图总会放下来给你看</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标停在屏幕顶边中间时放下</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标在屏幕顶边中间三分之一处停一下，晾衣绳就滑下来，移开后自动收起。只是路过、按着鼠标键或有程序全屏时不会放下</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同时要按住的键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选 Ctrl 或 Shift 后，要按住它、鼠标又停在顶边中间才放下，平时鼠标碰到顶边不会放下。放下后可以松开键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不用按</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标停在图上时放大查看</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标在绳上的某张图上停一下，就在它下方按原始大小显示这张图（屏幕放不下时缩小到放得下），移开就收起；单击、拖动和右键照常</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>样式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>玻璃丝：一根透明的细线和小白夹，图片不加边框，尽量不打扰桌面；麻绳木夹：麻绳、小木夹，图片带一圈相纸白边</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>玻璃丝</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>麻绳木夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>双击绳上的图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑：打开编辑窗口，原来的标注还能改；贴到屏幕：钉在屏幕上，可缩放、移动；识别文字：读出图里的字。单击始终是复制，三项在右键菜单里都有</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴到屏幕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最多挂几张</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>挂满后最早的一张让位给新的，右键“固定在绳上”的不会被挤掉</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6 张</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12 张</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20 张</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>延时与回看</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>延时截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>从托盘菜单“截图 › 其他截图方式”选几秒后截图，或截图时按 D，适合截菜单和悬停提示。再次按截图快捷键或点击倒计时可取消。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图时翻看之前的画面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图时按 , 翻到上一次截图时的画面，按 . 往回翻：整个屏幕、选区和标注都恢复，可以重新框选或接着改。会在本机保存最近几次截图时的整屏画面；选“关闭”不再保存，并删除已保存的（不影响用关键词找截过的图）。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <comment>capture history</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选后的鼠标操作</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选好区域后使用以下动作。标注时右键撤回当前笔画，其他鼠标动作暂停；Esc 可取消选区、重新框选。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别出的文字可直接复制、送到 Quillet 搜索，或用网页搜索列表中的第一个网站查询。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>双击左键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>侧键（后退）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>侧键（前进）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图操作</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>双击贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复位：回到原来的大小；关闭：贴图不要了；收起：缩成小方块，点一下再展开。贴图里的按键在“按键”分类设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收起</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不做</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图后自动识别文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图出现后在后台识别图里的文字，鼠标移到文字上可直接拖选，按复制键复制选中文字；拖空白处或按住 Alt 仍可移动贴图。关闭后仍可按选取文字键或从右键菜单开启</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图带边框和阴影</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭后贴图只有图片本身，贴在原处和屏幕连成一片。单张贴图可在它的右键菜单“边框和阴影”里单独开关；收起的小块和顶边标签始终带边框</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重启后恢复贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet 更新、重新启动或电脑重启后，屏幕上的贴图回到原来的位置、大小和分组，标注还能再编辑；关掉的贴图不会回来。贴图的图片保存在本机的插件数据里，关闭后立即删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连按贴图键贴出历史记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>剪贴板没变化时，继续按贴图快捷键按顺序把之前截过或关掉的图贴回来，并保留标注；选“关闭”则只贴当前剪贴板或最近一张</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <comment>pin history</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 张</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>历史贴图恢复顺序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最近关闭优先：优先找回刚关掉的贴图和最新截图；按截图时间：严格按截图先后依次贴出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最近关闭优先</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按截图时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图的快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>优先贴剪贴板里的图片或文字；连续按下会按顺序贴出之前的历史截图与贴图（并保留标注）。截图时按它直接贴出选区，可以和“截图时 › 贴到屏幕”设成同一个键。不设时仍可从托盘菜单操作</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>隐藏 / 显示全部贴图的快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按一下藏起所有贴图，再按一下放回来；新贴一张图时也会放回来。不设就只能从托盘菜单或贴图的右键菜单操作</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>切换贴图分组的快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按一下依次切换贴图分组，只显示当前分组的贴图；不设时仍可从贴图右键菜单、托盘菜单或 cap 搜索切换</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>找回穿透贴图的快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设成“鼠标穿透”的贴图点不到时，按它让所有贴图都能点；平时按住 Ctrl 把鼠标放上去也行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>演示 / 白板的快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在屏幕上直接画、用激光笔指，W/K 切白板黑板，Esc 让鼠标去操作下面的程序；画的时候再按一次结束。录屏或共享时请选显示器采集或共享整个屏幕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分组管理</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>为不同工作场景建立贴图分组，切换分组时只显示当前组的贴图；删除分组后，里面的贴图会安全回到“默认”分组。也可从贴图右键菜单、托盘菜单或 cap 搜索里操作</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示全部</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新分组名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新建</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>智能打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在打码工具里点“智能打码”（或按 Shift+B），自动找出图里的手机号、身份证号、银行卡号、邮箱、密钥和密码、本机用户名，一次全部盖住，Ctrl+Z 一次撤销。识别在本机完成，图和文字都不会发出去；自动找的可能有漏，发出去前再看一眼</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选后自动识别</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选好区域停一会儿，就在后台找要打码的内容，找到了在工具条边上提示“发现 N 处”。关掉后，点“智能打码”时才识别</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>也打码 IP 和 MAC 地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>把所有文字都打码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>点“智能打码”就盖住图里每一行字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>我自己的词</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>图里出现这些词就打码，用逗号隔开，比如项目代号、客户名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>工具条上的按钮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下面就是截图时的工具条，上面一行靠近选区。按住按钮拖动可以换位置，也能拖到另一行；点一下隐藏或显示，隐藏后快捷键仍可使用。识别文字没有快捷键，隐藏后可在“鼠标”分类设置动作。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>现在截图时不会出现工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“选好就复制”开着：松开鼠标或点选窗口就直接复制并结束。要用工具条标注，先把它关掉。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭“选好就复制”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按钮的顺序和显示</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureOverlay</name>
    <message>
        <source>截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>位置 %1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单击取色 · Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C 复制 · Shift 换格式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最近选区 %1/%2 · R / Shift+R</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureSaveButton</name>
    <message>
        <source>保存到原文件 %1（%2）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存到原文件 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另存为…（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更多保存选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存到旧路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存到截图文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存为 PDF…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureSettingsWindow</name>
    <message>
        <source>截图设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图设置分类</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureSizeBox</name>
    <message>
        <source>输入尺寸或选预设（F）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>宽度（像素）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高度（像素）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消锁定比例</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>锁定比例</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>预设尺寸</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除这个预设</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>比例</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>存为预设</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>预设已满</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已在预设里</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureToolbarButtons</name>
    <message>
        <source>撤销</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重做</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别表格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>公式识别</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>翻译</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>二维码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>长截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>延时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>圆角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部按键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureToolbarEditor</name>
    <message>
        <source>工具条上的按钮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方向键选按钮，空格显示或隐藏，Ctrl 加方向键移动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1（已隐藏）</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditWindow</name>
    <message>
        <source>编辑图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>缩放</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FormulaPanel</name>
    <message>
        <source>论文、公式编辑器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>笔记软件，$$ 包围</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Word 公式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>粘贴到 Word 即为公式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typst 文档</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>公式识别</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这个 Quillet 版本还不能下载公式识别模型，请先更新 Quillet。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在下载公式识别模型… %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>公式识别需要先下载识别模型（%1），之后在本机识别，图片不会上传。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>约 120 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载模型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制格式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>原始图像</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在识别…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在下面输入 LaTeX，这里显示公式。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>公式有误，暂时无法显示，请检查括号是否成对。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>可能不准确，请对照原图检查</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LaTeX 源码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制为图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存为 PNG…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存为 SVG…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GifExport</name>
    <message>
        <source>文件已存在，请选择其他保存名称。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法创建 GIF 文件，请检查保存位置和剩余空间。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法生成 GIF（错误 %1）。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法保存 GIF，请检查文件是否已存在或磁盘是否已满。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HotkeyRecorder</name>
    <message>
        <source>请按下组合键…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>点击设置快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这个键不能用，换一个试试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请同时按住 Ctrl、Alt 或 Win</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这个快捷键与其他操作冲突</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在录制快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录制快捷键</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InputBox</name>
    <message>
        <source>清空</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LongCapturePanel</name>
    <message>
        <source>等待滚动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拼接中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已截取的内容</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>需要接回</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>到上限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>慢速</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>快速</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>宽 %1 像素</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高 %1 像素</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>长截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>横向</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>竖向</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>横向长截图，点一下改成竖向</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>竖向长截图，点一下改成横向</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动滚动速度：%1，点一下切换</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动滚动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>有一段是推测着接上的，请检查预览</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>预览</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>诊断</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制诊断信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成并编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>长图预览</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>等第一帧…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OcrBubble</name>
    <message>
        <source>正在识别…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制识别的文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制为表格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未检测到表格，已复制纯文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没识别到文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消钉住</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>钉住</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OcrPanel</name>
    <message>
        <source>识别结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制全部</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制为表格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开链接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>翻译</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用它搜索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网页搜索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收起原图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>原图对照</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>缩小到整张可见</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按原始大小显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（Ctrl+滚轮缩放）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>还原原始换行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>合并段落内的换行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别语言：认韩文、俄文、阿拉伯文等其他语言…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制选中的文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在识别…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>安装增强文字识别…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>译文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制译文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收起译文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在翻译…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>安装翻译插件…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开翻译插件…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置翻译服务…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PinGroupPrompt</name>
    <message>
        <source>新建贴图分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入分组名称，用于按工作场景分组显示贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>例如：工作、参考、设计</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PresenterOverlay</name>
    <message>
        <source>演示</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PresenterToolbar</name>
    <message>
        <source>演示工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按住拖动工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>激光笔：按住拖动，留下渐隐的红色轨迹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>颜色和粗细</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>撤销</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重做</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清屏（可撤销）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>白板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>黑板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>回到画笔</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>穿透：操作下面的程序，笔迹留着</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>展开工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收起工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结束演示（笔迹不保留）</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Recording</name>
    <message>
        <source>录制屏幕已断开或关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>系统声音不可用，请检查播放设备，或关闭“系统声音”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>麦克风不可用，请检查设备与 Windows 麦克风权限，或关闭“麦克风”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet 区域录屏 — clear text 0123456789 · H.264 / MP4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏请求无效（%1）。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法完成保存，录制文件保留在：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏失败：%1（0x%2）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏失败：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏路径已存在，或录制区域 / 帧率不可用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法写入录屏文件夹：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法启动录屏工作进程：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏工作进程未响应或意外退出（%1）。请重试；已恢复操作。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未完成的录制文件保留在：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法创建 GIF 临时文件夹，请检查保存位置和剩余空间。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordingOptions</name>
    <message>
        <source>10 帧/秒，最长边 960 像素，适合简单操作。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15 帧/秒，最长边 1280 像素，兼顾清晰度和体积。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20 帧/秒，最长边 1920 像素，文件可能较大。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20 帧/秒，保持原始尺寸，文件最大。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件最小，细节略有损失，适合简单操作。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>兼顾清晰度和文件大小。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>细节更锐利，文件更大。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最清晰，文件也最大。选区不超过 1920 × 1080 时按 2 倍尺寸保存，彩色小字和屏幕上一样清楚。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画质</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>小体积</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高清</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>超清</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帧率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15 帧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每秒 15 帧，文件最小，适合文字和简单操作。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 帧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每秒 30 帧，流畅，适合大多数情况。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60 帧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每秒 60 帧，最顺滑，适合游戏、动画和滚动；文件更大，也更吃电脑性能。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 帧/秒，随画质</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标指针</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>点击高亮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标拖尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标按键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3 秒倒计时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示按键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>仅快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“仅快捷键”显示组合键和功能键，不显示输入的文字。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部按键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部按键会录下输入的文字和密码，输入密码前请暂停。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按键显示位置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左上角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>顶部中间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右上角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左下角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>底部中间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右下角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按键显示在%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存到</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更改保存文件夹</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordingPanel</name>
    <message>
        <source>录屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选区</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录制原来选择的区域</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录制选区所在的整个屏幕，包含任务栏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MP4 视频</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GIF 动图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已暂停 · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GIF 不含音频</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>系统声音：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>麦克风：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>播放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>继续</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>再录一段</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重新设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在屏幕上画（画笔、箭头、文字等都会录进视频）；Esc 或右键把鼠标还给屏幕，再点一次结束</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>放弃本次录制（不保存）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>立即开始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存中…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止并保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按 Enter 开始；再次按截图快捷键停止。控制条不会录入视频。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在显示全部按键；输入密码前请暂停。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScopeTabs</name>
    <message>
        <source>全部</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内容</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingRow</name>
    <message>
        <source>打开后可以设置：%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsSectionLead</name>
    <message>
        <source>在“%1”中查看</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ToggleSwitch</name>
    <message>
        <source>开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自定义</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::AnnotationModel</name>
    <message>
        <source>撤回节点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>只能在图片里画</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>只能在选区里画</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单击添加节点 · 双击/回车结束，箭头在最后一点 · 退格撤回 · Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单击添加节点 · 点击起点闭合 · 双击/回车结束 · 退格撤回 · Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 个对象</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>点一下文字就能打码，再点一下取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没找到要打码的内容</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已打码 %1 处 · Ctrl+Z 撤销</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> · 自动找的可能有漏，发出去前再看一眼</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在识别文字…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::Capture</name>
    <message>
        <source>保存为 PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG 图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF 文档</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG 图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BMP 图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIFF 图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字：拖选区域，或单击窗口 · Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别表格：拖选表格区域，或单击窗口 · Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图翻译：拖选区域，或单击窗口 · Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图并贴图：拖选区域，或单击窗口 · Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图并复制：拖选区域，或单击窗口 · Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏：拖选要录的区域，或单击窗口 · Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>长截图：拖选要滚动的区域，或单击窗口 · Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureEditor</name>
    <message>
        <source>完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已放弃修改 · Ctrl+Z 恢复</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureFormula</name>
    <message>
        <source>没有图片可以识别。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>图中没有找到公式。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>公式有误，无法生成图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存公式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SVG 矢量图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG 图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法保存到 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>公式识别模型无法加载，请在 Quillet 设置 › 剪贴板 › 公式识别模型中移除后重新下载。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别没有完成，请再试一次。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureKeys</name>
    <message>
        <source>贴到屏幕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>长截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制全部文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别公式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收到屏幕顶边</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收起/展开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选取文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>向右转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>向左转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左右翻转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上下翻转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图时这个键已经有用处</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图时不支持这个键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图时数字、符号和带 Shift 的字母另有用处，请用单个字母、带上 Ctrl 或 Alt，或用功能键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图窗口不支持这个键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图窗口里这个键已经有用处</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已被“%1”使用</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureOcr</name>
    <message>
        <source>没有图片可以识别。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>增强文字识别尚未安装。安装后可以离线使用，并继续识别这张图片。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别失败：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>图片里没有找到文字。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>增强文字识别尚未安装。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>翻译失败。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>翻译失败：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>还没有设置翻译服务，设置好后再点“翻译”。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1。设置好后再点“翻译”。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>需要插件库里的“翻译”插件，装好后再点“翻译”。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>翻译插件关着，打开后再点“翻译”。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureSession</name>
    <message>
        <source>截图晾衣绳已关闭，在截图设置里打开后才能挂</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选区跨了多个屏幕，不能录屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选区跨了多个屏幕，不能长截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选区太小，不能录屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选区太小，不能长截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已有标注：拖边框调整选区，Esc 放弃标注</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已放弃这次的标注 · Ctrl+Z 恢复</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已取消选区 · 再点一次右键退出截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已关闭快捷键提示 · 按 ? 临时显示，截图设置里可重新打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>只检测窗口 · Tab 切换</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检测界面元素 · Tab 切换</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HEX 不带 #</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>颜色格式：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已锁定比例 %1 : %2 · 拖动框选</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>先完成或放弃标注，再恢复选区</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最近选区所在的显示器已断开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>还没有最近选区，完成一次截图后即可恢复</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::CountdownWindow</name>
    <message>
        <source>秒后截图
点这里取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet 延时截图</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::LongCapture</name>
    <message>
        <source>正在自动滚动，移动鼠标可暂停。Enter 完成，Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在区域内向左或向右滚动（Shift+滚轮），滚完按 Enter 或点“完成”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在区域内向上或向下滚动，滚完按 Enter 或点“完成”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已暂停：把鼠标移回要滚动的区域继续，或点“完成”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这个程序以管理员身份运行，请手动滚动，滚完点“完成”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这个程序以管理员身份运行，请手动滚动，滚完点“完成”。要自动滚动：以管理员身份运行 Quillet，再到“设置 › 插件”确认截图插件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动滚动不起作用，请自己滚动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没接上：慢慢往回滚一点，接上后再继续</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 秒没有新画面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已到图像或存储上限。点“完成”保留已截取的部分，或按 Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>诊断信息已复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法生成长截图。请检查可用内存和系统临时文件夹的剩余空间</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::PictureWrite</name>
    <message>
        <source>无法保存到 %1（目录不存在）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法保存到 %1（文件只读或没有写入权限）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法保存到 %1（文件正被其他程序占用）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法保存到 %1（磁盘空间不足）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法保存到 %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::PinGroups</name>
    <message>
        <source>默认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入分组名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分组名称最多 %1 个字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不能使用内置分组名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已有同名分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最多可创建 %1 个自定义分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认分组不能重命名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未找到该分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分组 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新分组</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::PinKeyCard</name>
    <message>
        <source>截图设置里可关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet 贴图按键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+滚轮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>缩放 / 透明度</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::PinManager</name>
    <message>
        <source>识别文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字（安装增强识别…）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制选中文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制全部文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制为文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存到“屏幕截图”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存到原文件（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存为 PDF…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>展开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>置顶</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示原文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示译文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制译文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>原文和译文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制为表格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别公式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>翻译</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>旋转与翻转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>向右转 90°</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>向左转 90°</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左右翻转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上下翻转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收起</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收成小块</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收到屏幕顶边</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>鼠标穿透（按住 Ctrl 可操作）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>边框和阴影</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新建分组并移入…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>切换当前分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示全部分组（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭其他</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示全部贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>隐藏全部贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部置顶</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭当前分组（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭全部贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG 图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF 文档</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG 图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BMP 图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIFF 图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存为 PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另存为</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已移至「%1」</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已移至分组「%1」</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已新建分组「%1」并移入贴图</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::PinPill</name>
    <message>
        <source>Quillet 贴图提示</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::PinWindow</name>
    <message>
        <source>Quillet 贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已识别文字，可拖选</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字中…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拖选文字 · Esc 退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右键复制选中文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 复制文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制文字 · Esc 退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制选中文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制全部文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>图片里没有找到文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>透明度 %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑后不再是透明底</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::Presenter</name>
    <message>
        <source>录屏或共享屏幕时，请选「显示器采集」或「共享整个屏幕」：只选一个窗口录不到笔迹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>现在可以操作下面的程序，笔迹还在；点工具条上的“回到画笔”接着画</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>现在可以操作下面的程序，笔迹还在；按 %1 或点工具条上的“回到画笔”接着画</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::capture::Recorder</name>
    <message>
        <source>录制屏幕不可用，请重新选择录屏区域。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>屏幕布局已改变，请重新选择录屏区域。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 × %2 · %3 帧/秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>准备录屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 秒后开始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在切换到兼容编码…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在准备录制…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在录制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在完成保存…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在生成 GIF…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在生成 GIF… %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏已保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏未完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编码中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择完整的录屏保存文件夹路径。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法写入 %1，请选择其他保存文件夹。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法启用点击高亮，请关闭该选项后重试。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>空格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>后退键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>前进键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法显示按键，请选“不显示按键”后重试。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法显示鼠标按键，请关闭该选项后重试。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1
已保留原始视频：%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这台电脑录不了 2 倍尺寸，这一段按原尺寸保存。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这台电脑没跟上 %1 帧/秒，实际约 %2 帧/秒。下次可以把画质换成“高清”，或选低一档的帧率。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这台电脑没跟上 %1 帧/秒，实际约 %2 帧/秒。下次可以选低一档的帧率。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择录屏保存文件夹</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::CaptureApp</name>
    <message>
        <source>截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没能编辑这张图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读不出这张图片。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没能打开编辑窗口。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>它已不在历史里，或读不出来。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没能保存到原文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图没能保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已保存到原文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已保存为 PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图已保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>点击打开所在文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法识别“%1”，请重新设置。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>快捷键不可用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别表格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图翻译</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图并贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图并复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没能改 PrtScn 的设置，它还会打开截图工具。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没能把 PrtScn 的设置改回去。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没能挂到晾衣绳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图晾衣绳已关闭，请在“截图设置 › 截图 › 截图晾衣绳”里打开。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>剪贴板里没有可用图片或文字，也没有最近截图。请先复制，或截一张。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>剪贴板里的图片读不出来，请重新复制。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没能复制为文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>图片没能写到磁盘，或剪贴板正被别的程序占用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>剪贴板正被别的程序占用，请再试一次。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>历史截图已全部贴在屏幕上。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没能贴到屏幕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这段文字只有空白，没有可贴的内容。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>还没有其他贴图分组，可在贴图右键菜单或截图设置里新建。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已切换到「%1」（暂无贴图）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已切换到「%1」（%2 张贴图）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新建分组并移入贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新建贴图分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>为新分组命名，当前贴图将移入该分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入分组名称，用于按工作场景分组显示贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>创建</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重命名贴图分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入新的分组名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已新建并切换到分组「%1」</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已显示全部分组（共 %1 张）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已切换到分组「%1」（%2 张）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已删除分组「%1」，组内贴图已移回默认分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” 已被其他程序或系统占用，请换一个。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>快捷键 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截下来直接复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截下来直接保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截下来直接贴到屏幕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选好它，接着标注或调整</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>切换</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前分组 · %1 张贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>切换到该分组 · %1 张贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图分组：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图分组：显示全部</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前已显示全部分组 · 共 %1 张</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同时显示所有分组的贴图 · 共 %1 张</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新建并切换到贴图分组「%1」</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>创建新分组并设为当前贴图分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选窗口或区域</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选后松开鼠标直接贴到原位置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选后松开鼠标直接复制，不出工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截当前窗口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截当前屏幕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>长截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选要滚动的区域，一边滚一边拼成长图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选区域录成 MP4 或 GIF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别屏幕文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选一块屏幕，识别出的文字直接复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别屏幕表格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选表格区域，直接复制为表格（支持合并单元格）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>框选一块屏幕，在原位置显示译文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 秒后截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>先打开要截的菜单或提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>优先剪贴板图片，否则贴回最近截图并保留标注</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结束演示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>演示 / 白板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在屏幕上画、激光笔、白板黑板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>快捷键、鼠标、贴图、打码和工具条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3 秒后截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 秒后截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 秒后截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>其他截图方式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别和翻译</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴到屏幕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图晾衣绳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示全部贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>隐藏全部贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部置顶</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消所有贴图的穿透（单个：按住 Ctrl 点它）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭全部贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新建分组…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图</source>
        <comment>tray submenu</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示全部分组（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重命名当前分组…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除当前分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图分组（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>找回刚放弃的标注</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图设置…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::CaptureOcrShell</name>
    <message>
        <source>二维码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选区里没有找到二维码。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>图片里没有找到文字。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别失败：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>图片里没有找到表格或文字。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未检测到表格，已复制纯文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制为表格（%1 行 × %2 列）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制为表格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制识别的文字</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::CaptureSettings</name>
    <message>
        <source>开始截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用 PrtScn 键截图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>隐藏 / 显示全部贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>找回穿透贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>演示 / 白板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别屏幕文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别屏幕表格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图翻译</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图并直接贴图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>切换贴图分组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图并直接复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>和“%1”的快捷键相同，请换一个。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>和“%1”的快捷键相同，按下时会先被它用掉</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>其他程序或 Quillet 已把它设为全局快捷键，按下时这里收不到</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::LineHost</name>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制为文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>贴到屏幕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存为 PDF…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消固定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固定在绳上</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取下</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部取下（固定的留下）</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::LineWindow</name>
    <message>
        <source>Quillet 截图晾衣绳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>截图时点工具条上的衣架按钮，图就挂在这里</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已复制</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::LineZoom</name>
    <message>
        <source>Quillet 截图晾衣绳</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
