<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="zh_CN">
<context>
    <name>AnnotateLayer</name>
    <message>
        <source>再按一次关掉 · [ ] 改粗细 · H 隐藏工具条</source>
        <translation>Нажмите ещё раз, чтобы выключить · [ ] — толщина · H — скрыть панель</translation>
    </message>
    <message>
        <source>按 H 显示工具条</source>
        <translation>H — показать панель инструментов</translation>
    </message>
</context>
<context>
    <name>AnnotateObjects</name>
    <message>
        <source>输入文字，Esc 跳过</source>
        <translation>Введите текст, Esc — пропустить</translation>
    </message>
</context>
<context>
    <name>AnnotateSmartHint</name>
    <message>
        <source>发现 %1 处 · 点此打码</source>
        <translation>Найдено мест: %1 · щёлкните, чтобы скрыть</translation>
    </message>
</context>
<context>
    <name>AnnotateStylePanel</name>
    <message>
        <source>直线</source>
        <translation>Прямая</translation>
    </message>
    <message>
        <source>拖动绘制直线，Shift 吸附角度</source>
        <translation>Тяните, чтобы нарисовать линию, Shift — привязка угла</translation>
    </message>
    <message>
        <source>折线</source>
        <translation>Ломаная</translation>
    </message>
    <message>
        <source>单击加点，点击起点闭合；双击/回车结束，退格撤回节点</source>
        <translation>Щелчок — добавить точку, щелчок по первой точке — замкнуть; двойной щелчок/Enter — закончить, Backspace — убрать точку</translation>
    </message>
    <message>
        <source>单击加点，双击/回车结束，箭头在最后一点；退格撤回节点</source>
        <translation>Щелчок — добавить точку, двойной щелчок/Enter — закончить, стрелка в последней точке; Backspace — убрать точку</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Кривая</translation>
    </message>
    <message>
        <source>拖出曲线，再拖动两个圆形控制点调整弧度</source>
        <translation>Нарисуйте кривую, затем изгибайте её двумя круглыми опорными точками</translation>
    </message>
    <message>
        <source>空心</source>
        <translation>Контурная</translation>
    </message>
    <message>
        <source>空心箭头</source>
        <translation>Контурная стрелка</translation>
    </message>
    <message>
        <source>尺寸线</source>
        <translation>Размерная линия</translation>
    </message>
    <message>
        <source>两端带短横的尺寸标注线，标出一段距离</source>
        <translation>Размерная линия с засечками на концах, отмечает расстояние</translation>
    </message>
    <message>
        <source>涂画</source>
        <translation>От руки</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Прямоугольник</translation>
    </message>
    <message>
        <source>新荧光笔标注的绘制方式；叠在文字上仍可读</source>
        <translation>Как рисуются новые пометки маркером; текст под ними остаётся читаемым</translation>
    </message>
    <message>
        <source>马赛克</source>
        <translation>Мозаика</translation>
    </message>
    <message>
        <source>模糊</source>
        <translation>Размытие</translation>
    </message>
    <message>
        <source>纯色</source>
        <translation>Заливка</translation>
    </message>
    <message>
        <source>抹平</source>
        <translation>Затирание</translation>
    </message>
    <message>
        <source>用四周的底色盖住，像擦掉了一样</source>
        <translation>Закрашивает цветом окружающего фона, как будто стёрто</translation>
    </message>
    <message>
        <source>框</source>
        <translation>Рамка</translation>
    </message>
    <message>
        <source>拖出一个框来打码</source>
        <translation>Выделите рамкой, что скрыть</translation>
    </message>
    <message>
        <source>涂抹</source>
        <translation>Мазок</translation>
    </message>
    <message>
        <source>沿着鼠标走过的地方打码</source>
        <translation>Скрывает всё, где прошла мышь</translation>
    </message>
    <message>
        <source>矩形聚光灯，可多次框选实现不连续高亮</source>
        <translation>Прямоугольный прожектор; выделите несколько областей, чтобы подсветить их по отдельности</translation>
    </message>
    <message>
        <source>圆形</source>
        <translation>Круг</translation>
    </message>
    <message>
        <source>圆形/椭圆聚光灯，按住 Shift 画正圆</source>
        <translation>Круглый или эллиптический прожектор, с Shift — ровный круг</translation>
    </message>
    <message>
        <source>任意</source>
        <translation>От руки</translation>
    </message>
    <message>
        <source>按住圈出任意形状，松开自动闭合；遮罩调到 100% 就只留圈出的部分</source>
        <translation>Обведите любую форму, при отпускании она замкнётся; при затемнении 100% останется только обведённое</translation>
    </message>
    <message>
        <source>遮罩不透明度 100%（全遮盖，只显示框选区域，支持多选区不连续截图）</source>
        <translation>Затемнение 100% (видны только выделенные области, можно снять несколько несмежных областей)</translation>
    </message>
    <message>
        <source>遮罩不透明度 %1%</source>
        <translation>Затемнение %1%</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Авто</translation>
    </message>
    <message>
        <source>描边颜色自动：深色字配白边，浅色字配深边</source>
        <translation>Цвет обводки подбирается сам: у тёмного текста светлая, у светлого — тёмная</translation>
    </message>
    <message>
        <source>吸管：点图上的一点，取它的颜色</source>
        <translation>Пипетка: щёлкните точку на изображении, чтобы взять её цвет</translation>
    </message>
    <message>
        <source>笔宽 %1</source>
        <translation>Толщина пера %1</translation>
    </message>
    <message>
        <source>粗细 %1</source>
        <translation>Толщина %1</translation>
    </message>
    <message>
        <source>实线</source>
        <translation>Сплошная</translation>
    </message>
    <message>
        <source>虚线</source>
        <translation>Штриховая</translation>
    </message>
    <message>
        <source>点线</source>
        <translation>Пунктирная</translation>
    </message>
    <message>
        <source>%1（滚轮切换）</source>
        <translation>%1 (колесо — сменить)</translation>
    </message>
    <message>
        <source>圆角</source>
        <translation>Скругление</translation>
    </message>
    <message>
        <source>直角（滚轮可微调圆角）</source>
        <translation>Прямые углы (колесом можно скруглить)</translation>
    </message>
    <message>
        <source>圆角 %1（滚轮可微调）</source>
        <translation>Скругление %1 (колесо — точнее)</translation>
    </message>
    <message>
        <source>荧光笔不透明度 %1%（滚轮可微调）</source>
        <translation>Непрозрачность маркера %1% (колесо — точнее)</translation>
    </message>
    <message>
        <source>不填充</source>
        <translation>Без заливки</translation>
    </message>
    <message>
        <source>浅色填充</source>
        <translation>Светлая заливка</translation>
    </message>
    <message>
        <source>实心填充</source>
        <translation>Сплошная заливка</translation>
    </message>
    <message>
        <source>字号 %1</source>
        <translation>Размер шрифта %1</translation>
    </message>
    <message>
        <source>粗体</source>
        <translation>Полужирный</translation>
    </message>
    <message>
        <source>底框</source>
        <translation>Подложка</translation>
    </message>
    <message>
        <source>描边</source>
        <translation>Обводка</translation>
    </message>
    <message>
        <source>无边</source>
        <translation>Без обводки</translation>
    </message>
    <message>
        <source>文字不描边</source>
        <translation>Текст без обводки</translation>
    </message>
    <message>
        <source>细</source>
        <translation>Тонкая</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Средняя</translation>
    </message>
    <message>
        <source>粗</source>
        <translation>Толстая</translation>
    </message>
    <message>
        <source>描边 %1</source>
        <translation>Обводка: %1</translation>
    </message>
    <message>
        <source>描边颜色：开启后，色块改为选描边的颜色</source>
        <translation>Цвет обводки: когда включено, образцы цвета задают цвет обводки</translation>
    </message>
    <message>
        <source>格子 %1</source>
        <translation>Ячейка %1</translation>
    </message>
    <message>
        <source>序号写成 1 2 3</source>
        <translation>Номера вида 1 2 3</translation>
    </message>
    <message>
        <source>序号写成 A B C</source>
        <translation>Номера вида A B C</translation>
    </message>
    <message>
        <source>序号写成 a b c</source>
        <translation>Номера вида a b c</translation>
    </message>
    <message>
        <source>序号写成 Ⅰ Ⅱ Ⅲ（罗马数字）</source>
        <translation>Номера вида Ⅰ Ⅱ Ⅲ (римские цифры)</translation>
    </message>
    <message>
        <source>序号写成 ① ② ③（圈里的数字）</source>
        <translation>Номера вида ① ② ③ (цифры в кружках)</translation>
    </message>
    <message>
        <source>起始值减 1</source>
        <translation>Начальный номер −1</translation>
    </message>
    <message>
        <source>当前组起始值（滚轮或点两侧增减）</source>
        <translation>Начальный номер группы (колесо или кнопки по бокам)</translation>
    </message>
    <message>
        <source>起始值加 1</source>
        <translation>Начальный номер +1</translation>
    </message>
    <message>
        <source>新组</source>
        <translation>Новая группа</translation>
    </message>
    <message>
        <source>另起一组：之后的序号从 1 重新数</source>
        <translation>Новая группа: следующие номера снова начнутся с 1</translation>
    </message>
    <message>
        <source>识别中…</source>
        <translation>Распознавание…</translation>
    </message>
    <message>
        <source>智能打码 %1</source>
        <translation>Умное скрытие %1</translation>
    </message>
    <message>
        <source>智能打码</source>
        <translation>Умное скрытие</translation>
    </message>
    <message>
        <source>找出图里的手机号、证件号、银行卡、邮箱、密钥和本机用户名，一次全部打码</source>
        <translation>Находит на изображении телефоны, номера документов, банковских карт, адреса почты, ключи и имя пользователя компьютера и скрывает всё сразу</translation>
    </message>
    <message>
        <source>上移一层</source>
        <translation>Переместить вперёд</translation>
    </message>
    <message>
        <source>下移一层</source>
        <translation>Переместить назад</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>恢复默认样式</source>
        <translation>Вернуть стиль по умолчанию</translation>
    </message>
</context>
<context>
    <name>AnnotateToolbar</name>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Распознать текст</translation>
    </message>
    <message>
        <source>识别表格</source>
        <translation>Распознать таблицу</translation>
    </message>
    <message>
        <source>公式</source>
        <translation>Формула</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Перевести</translation>
    </message>
    <message>
        <source>二维码</source>
        <translation>QR-код</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Длинный снимок</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Запись экрана</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Задержка</translation>
    </message>
    <message>
        <source>圆角</source>
        <translation>Скругление</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Закрепить на экране</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Повесить на верёвку</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>撤销 %1</source>
        <translation>Отменить: %1</translation>
    </message>
    <message>
        <source>重做 %1</source>
        <translation>Повторить: %1</translation>
    </message>
    <message>
        <source>识别文字：打开识别结果窗口</source>
        <translation>Распознать текст: открыть окно с результатом</translation>
    </message>
    <message>
        <source>识别文字：安装增强文字识别后继续，安装后可离线使用</source>
        <translation>Распознать текст: установите улучшенное распознавание, оно работает без сети</translation>
    </message>
    <message>
        <source>识别表格：直接复制成表格，可以粘进 Excel / WPS</source>
        <translation>Распознать таблицу: сразу копируется как таблица для вставки в Excel / WPS</translation>
    </message>
    <message>
        <source>识别表格：安装增强文字识别后继续，安装后可离线使用</source>
        <translation>Распознать таблицу: установите улучшенное распознавание текста, оно работает без сети</translation>
    </message>
    <message>
        <source>公式识别：把图里的公式转成 LaTeX，可改、可复制为 Word 公式等</source>
        <translation>Распознать формулу: переводит формулу с изображения в LaTeX, её можно править и копировать как формулу Word и не только</translation>
    </message>
    <message>
        <source>翻译：把图里的文字翻译好，贴在原来的位置；用“翻译”插件里设好的服务</source>
        <translation>Перевести: переводит текст на изображении и показывает перевод на том же месте; работает через службу, заданную в модуле «Перевод»</translation>
    </message>
    <message>
        <source>二维码：识别选区里的二维码，可复制文字或打开链接</source>
        <translation>QR-код: распознаёт QR-коды в области, текст можно скопировать, ссылку — открыть</translation>
    </message>
    <message>
        <source>长截图：滚动着截下选区里更长的内容</source>
        <translation>Длинный снимок: снимает содержимое области целиком, прокручивая его</translation>
    </message>
    <message>
        <source>区域录屏：录制选区里的操作，保存为 MP4 或 GIF</source>
        <translation>Запись области: записывает происходящее в области в MP4 или GIF</translation>
    </message>
    <message>
        <source>延时：关掉这次截图，倒计时后重新截（秒数在设置里选）</source>
        <translation>Задержка: закрывает этот снимок и делает новый после отсчёта (секунды задаются в настройках)</translation>
    </message>
    <message>
        <source>圆角 %1 像素：再点一下换下一档，右键改回直角</source>
        <translation>Скругление %1 пикс.: щёлкните, чтобы выбрать следующее, правый щелчок — прямые углы</translation>
    </message>
    <message>
        <source>圆角：点一下，复制、保存、贴图的图片四角变圆（6、12、20 像素三档），这次截图有效</source>
        <translation>Скругление: при копировании, сохранении и закреплении углы изображения скругляются (6, 12 или 20 пикс.), только для этого снимка</translation>
    </message>
    <message>
        <source>贴图：留在屏幕上，可拖动、缩放</source>
        <translation>Закрепить: снимок остаётся на экране, его можно двигать и масштабировать</translation>
    </message>
    <message>
        <source>挂到晾衣绳：挂在屏幕顶部，之后单击复制或拖进别的程序；不改剪贴板</source>
        <translation>Повесить на верёвку: снимок висит у верхнего края экрана, щелчок копирует его, его можно перетащить в другую программу; буфер обмена не меняется</translation>
    </message>
    <message>
        <source>按住拖动工具条</source>
        <translation>Тяните, чтобы переместить панель</translation>
    </message>
    <message>
        <source>移动工具条</source>
        <translation>Переместить панель инструментов</translation>
    </message>
    <message>
        <source>按住拖动；聚焦后可用方向键移动，Shift 加速</source>
        <translation>Тяните мышью; в фокусе двигается стрелками, с Shift быстрее</translation>
    </message>
    <message>
        <source>选择：点选画好的标注，再移动、修改或删除</source>
        <translation>Выбор: щёлкните нарисованную пометку, чтобы переместить, изменить или удалить её</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Выбор</translation>
    </message>
    <message>
        <source>全部按键</source>
        <translation>Все клавиши</translation>
    </message>
    <message>
        <source>按键</source>
        <translation>Клавиши</translation>
    </message>
    <message>
        <source>R E A L P M T N B G 或 1–9</source>
        <translation>R E A L P M T N B G или 1–9</translation>
    </message>
    <message>
        <source>1 E 3 L P M T N B G 或 1–9</source>
        <translation>1 E 3 L P M T N B G или 1–9</translation>
    </message>
    <message>
        <source>选工具：矩形、椭圆、箭头、直线、画笔、荧光笔、文字、序号、打码、聚光灯</source>
        <translation>Инструменты: прямоугольник, эллипс, стрелка, линия, перо, маркер, текст, номер, скрытие, прожектор</translation>
    </message>
    <message>
        <source>工具键再按一次</source>
        <translation>Ещё раз клавиша инструмента</translation>
    </message>
    <message>
        <source>关掉工具</source>
        <translation>Отложить инструмент</translation>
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
        <translation>Удалить выбранные объекты</translation>
    </message>
    <message>
        <source>粗细、字号、格子小一档 / 大一档</source>
        <translation>Толщина, шрифт, ячейка: меньше / больше</translation>
    </message>
    <message>
        <source>智能打码：自动找出手机号、证件号、卡号、邮箱、密钥，一次全部打码</source>
        <translation>Умное скрытие: находит телефоны, номера документов и карт, адреса почты, ключи и скрывает всё сразу</translation>
    </message>
    <message>
        <source>下移一层 / 上移一层，加 Shift 到底 / 到顶</source>
        <translation>Назад / вперёд на один слой, с Shift — в самый низ / наверх</translation>
    </message>
    <message>
        <source>用序号时拖动</source>
        <translation>Тянуть с инструментом «Номер»</translation>
    </message>
    <message>
        <source>序号放在按下的地方，拉出一个箭头指到松手处</source>
        <translation>Номер ставится в точке нажатия, а стрелка ведёт туда, где кнопку отпустили</translation>
    </message>
    <message>
        <source>画的时候按住 Shift</source>
        <translation>Shift во время рисования</translation>
    </message>
    <message>
        <source>正方形、正圆；线和箭头吸附 15°；画笔、荧光笔画直线</source>
        <translation>Квадрат, круг; линии и стрелки с шагом 15°; перо и маркер рисуют прямые</translation>
    </message>
    <message>
        <source>画线、箭头时按住 Ctrl</source>
        <translation>Ctrl при рисовании линий и стрелок</translation>
    </message>
    <message>
        <source>端点吸到附近线条的端点或拐点上，把线接起来</source>
        <translation>Конец притягивается к концу или излому соседней линии, линии соединяются</translation>
    </message>
    <message>
        <source>双击</source>
        <translation>Двойной щелчок</translation>
    </message>
    <message>
        <source>文字：改文字；序号：改号，序号旁的字：改字</source>
        <translation>Текст: изменить текст; номер: изменить номер, подпись у номера: изменить подпись</translation>
    </message>
    <message>
        <source>Ctrl+Enter、Esc</source>
        <translation>Ctrl+Enter, Esc</translation>
    </message>
    <message>
        <source>写完文字（Enter 换行；序号旁的字 Enter 就写完）</source>
        <translation>Закончить ввод текста (Enter — новая строка; в подписи у номера Enter завершает ввод)</translation>
    </message>
    <message>
        <source>Ctrl+C、Enter</source>
        <translation>Ctrl+C, Enter</translation>
    </message>
    <message>
        <source>保存到原文件</source>
        <translation>Сохранить в исходный файл</translation>
    </message>
    <message>
        <source>保存到设置的保存位置</source>
        <translation>Сохранить в папку из настроек</translation>
    </message>
    <message>
        <source>另存为：选择保存位置</source>
        <translation>Сохранить как: выбрать место</translation>
    </message>
    <message>
        <source>挂到晾衣绳：挂在屏幕顶部，不改剪贴板</source>
        <translation>Повесить на верёвку у верхнего края экрана, буфер обмена не меняется</translation>
    </message>
    <message>
        <source>微调鼠标光标，每次 1 个物理像素；按住左键拖选区、拖手柄或画标注时也有效</source>
        <translation>Сдвинуть указатель на 1 физический пиксель; работает и при выделении, перетаскивании маркеров и рисовании</translation>
    </message>
    <message>
        <source>微调鼠标光标，每次 10 个物理像素</source>
        <translation>Сдвинуть указатель на 10 физических пикселей</translation>
    </message>
    <message>
        <source>滚轮</source>
        <translation>Колесо мыши</translation>
    </message>
    <message>
        <source>方向键</source>
        <translation>Стрелки</translation>
    </message>
    <message>
        <source>挪动选中的对象；否则移动选区 1 个物理像素，Shift 调整选区大小；未框选时微调光标</source>
        <translation>Двигать выбранный объект; иначе сдвинуть область на 1 физический пиксель, с Shift — менять её размер; до выделения — сдвигать указатель</translation>
    </message>
    <message>
        <source>隐藏 / 显示工具条</source>
        <translation>Скрыть / показать панель инструментов</translation>
    </message>
    <message>
        <source>显示 / 隐藏屏幕角落的快捷键提示（只管这次截图）</source>
        <translation>Показать / скрыть подсказку по клавишам в углу экрана (только для этого снимка)</translation>
    </message>
    <message>
        <source>C、Shift</source>
        <translation>C, Shift</translation>
    </message>
    <message>
        <source>复制颜色并结束截图；单按 Shift 换颜色格式（HEX 带或不带 #、RGB、HSL）</source>
        <translation>Скопировать цвет и закончить снимок; Shift меняет формат цвета (HEX с # или без, RGB, HSL)</translation>
    </message>
    <message>
        <source>识别选区里的文字并复制</source>
        <translation>Распознать текст в области и скопировать</translation>
    </message>
    <message>
        <source>识别选区里的公式，转成 LaTeX、Word 公式等</source>
        <translation>Распознать формулу в области и перевести её в LaTeX, формулу Word и другие форматы</translation>
    </message>
    <message>
        <source>恢复最近选区：向前 / 向后循环，最多 10 个；使用当前画面</source>
        <translation>Восстановить последнюю область: вперёд / назад по кругу, до 10 областей; на текущем кадре</translation>
    </message>
    <message>
        <source>翻看之前截图时的画面（整屏、选区和标注），. 往回翻</source>
        <translation>Листать кадры прежних снимков (весь экран, область и пометки), «.» — обратно</translation>
    </message>
    <message>
        <source>识别选区里的二维码</source>
        <translation>Распознать QR-код в области</translation>
    </message>
    <message>
        <source>延时截图：关掉这次，倒计时后再截</source>
        <translation>Снимок с задержкой: закрыть этот и снять снова после отсчёта</translation>
    </message>
    <message>
        <source>长截图：选区里的内容一边滚动一边截</source>
        <translation>Длинный снимок: снимать содержимое области, прокручивая его</translation>
    </message>
    <message>
        <source>区域录屏：把选区里的操作录成 MP4 或 GIF</source>
        <translation>Запись области: записать происходящее в области в MP4 или GIF</translation>
    </message>
    <message>
        <source>挪动选中的对象，按住 Shift 一次 10 像素；没有选中时滚动图片</source>
        <translation>Двигать выбранный объект, с Shift — по 10 пикселей; без выбора — прокручивать изображение</translation>
    </message>
    <message>
        <source>Shift+点击、拖空白处</source>
        <translation>Shift+щелчок, перетаскивание по пустому месту</translation>
    </message>
    <message>
        <source>多选；Ctrl+A 全选，Ctrl+D 复制一份</source>
        <translation>Выбрать несколько; Ctrl+A — выбрать всё, Ctrl+D — дублировать</translation>
    </message>
    <message>
        <source>吸管：点图上的一点，取它的颜色</source>
        <translation>Пипетка: щёлкните точку на изображении, чтобы взять её цвет</translation>
    </message>
    <message>
        <source>拖图片的边</source>
        <translation>Тянуть край изображения</translation>
    </message>
    <message>
        <source>裁剪（没有工具时；有工具时从图外拖）</source>
        <translation>Обрезать (без инструмента; с инструментом — тянуть снаружи изображения)</translation>
    </message>
    <message>
        <source>上下滚动，Shift 左右；Alt+滚轮改粗细</source>
        <translation>Прокрутка вверх и вниз, с Shift — влево и вправо; Alt+колесо — толщина</translation>
    </message>
    <message>
        <source>Ctrl+滚轮、Ctrl+加号 / 减号</source>
        <translation>Ctrl+колесо, Ctrl+плюс / минус</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Масштаб</translation>
    </message>
    <message>
        <source>适合窗口 / 100%</source>
        <translation>По размеру окна / 100%</translation>
    </message>
    <message>
        <source>空格 + 拖动，或中键拖动</source>
        <translation>Пробел + перетаскивание или перетаскивание средней кнопкой</translation>
    </message>
    <message>
        <source>平移</source>
        <translation>Сдвиг</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>写完文字；有改动时放弃全部（Ctrl+Z 恢复）；没有改动时关闭</source>
        <translation>Закончить ввод текста; если есть изменения — отбросить все (Ctrl+Z — вернуть); если нет — закрыть</translation>
    </message>
</context>
<context>
    <name>Annotation</name>
    <message>
        <source>矩形</source>
        <translation>Прямоугольник</translation>
    </message>
    <message>
        <source>椭圆</source>
        <translation>Эллипс</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Стрелка</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Линия</translation>
    </message>
    <message>
        <source>画笔</source>
        <translation>Перо</translation>
    </message>
    <message>
        <source>荧光笔</source>
        <translation>Маркер</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>Номер</translation>
    </message>
    <message>
        <source>打码</source>
        <translation>Скрытие</translation>
    </message>
    <message>
        <source>聚光灯</source>
        <translation>Прожектор</translation>
    </message>
    <message>
        <source>智能打码</source>
        <translation>Умное скрытие</translation>
    </message>
    <message>
        <source>取消打码</source>
        <translation>Отменить скрытие</translation>
    </message>
    <message>
        <source>文字打码</source>
        <translation>Скрытие текста</translation>
    </message>
    <message>
        <source>标注文件已损坏。</source>
        <translation>Файл пометок повреждён.</translation>
    </message>
    <message>
        <source>这不是 Quillet 的标注文件。</source>
        <translation>Это не файл пометок Quillet.</translation>
    </message>
    <message>
        <source>这张图是新版 Quillet 存的，升级后才能编辑</source>
        <translation>Изображение сохранено более новой версией Quillet, обновите программу, чтобы его редактировать</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Добавление</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Перемещение</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Удаление</translation>
    </message>
    <message>
        <source>改序号</source>
        <translation>Изменение номера</translation>
    </message>
    <message>
        <source>调层</source>
        <translation>Изменение порядка слоёв</translation>
    </message>
    <message>
        <source>放弃修改</source>
        <translation>Отмена изменений</translation>
    </message>
    <message>
        <source>改形状</source>
        <translation>Изменение формы</translation>
    </message>
    <message>
        <source>改样式</source>
        <translation>Изменение стиля</translation>
    </message>
    <message>
        <source>改文字</source>
        <translation>Изменение текста</translation>
    </message>
    <message>
        <source>裁剪</source>
        <translation>Обрезка</translation>
    </message>
    <message>
        <source>另起一组</source>
        <translation>Новая группа номеров</translation>
    </message>
    <message>
        <source>改序号格式</source>
        <translation>Изменение вида номеров</translation>
    </message>
    <message>
        <source>改起始值</source>
        <translation>Изменение начального номера</translation>
    </message>
</context>
<context>
    <name>Capture</name>
    <message>
        <source>找不到“屏幕截图”文件夹</source>
        <translation>Не найдена папка «Снимки экрана»</translation>
    </message>
    <message>
        <source>截图已保存，但 HDR 图片没能保存到 %1</source>
        <translation>Снимок сохранён, но HDR-изображение не удалось сохранить в %1</translation>
    </message>
    <message>
        <source>无法保存到 %1</source>
        <translation>Не удалось сохранить в %1</translation>
    </message>
    <message>
        <source>没有保存之前的画面，可在设置 › 截图里打开</source>
        <translation>Прежние кадры не сохраняются, это включается в «Настройки › Снимок»</translation>
    </message>
    <message>
        <source>已是当前画面，按 , 看之前的</source>
        <translation>Это текущий кадр, нажмите «,», чтобы увидеть прежние</translation>
    </message>
    <message>
        <source>回到当前画面</source>
        <translation>Вернуться к текущему кадру</translation>
    </message>
    <message>
        <source>没有更早的画面了</source>
        <translation>Более ранних кадров нет</translation>
    </message>
    <message>
        <source>还没有之前的画面</source>
        <translation>Прежних кадров пока нет</translation>
    </message>
    <message>
        <source>之前的画面 %1/%2 · %3 · , 更早  . 更近</source>
        <translation>Прежний кадр %1/%2 · %3 · «,» — раньше  «.» — позже</translation>
    </message>
    <message>
        <source>%1。截图时按 , 翻看不到之前的画面。</source>
        <translation>%1. Во время снимка клавиша , не покажет прежние кадры.</translation>
    </message>
    <message>
        <source>之前的画面没能保存，无法翻看</source>
        <translation>Прежние кадры не удалось сохранить, листать нечего</translation>
    </message>
</context>
<context>
    <name>CaptureCodeMarks</name>
    <message>
        <source>二维码里的链接：%1</source>
        <translation>Ссылка из QR-кода: %1</translation>
    </message>
    <message>
        <source>二维码：%1</source>
        <translation>QR-код: %1</translation>
    </message>
</context>
<context>
    <name>CaptureKeyHints</name>
    <message>
        <source>隐藏提示</source>
        <translation>Скрыть подсказку</translation>
    </message>
    <message>
        <source>滚轮</source>
        <translation>Колесо мыши</translation>
    </message>
    <message>
        <source>松开鼠标</source>
        <translation>Отпустить кнопку мыши</translation>
    </message>
    <message>
        <source>直接复制并结束，不出工具条（“选好就复制”开着）</source>
        <translation>Сразу скопировать и закончить без панели инструментов (включено «Копировать сразу после выделения»)</translation>
    </message>
    <message>
        <source>扩大 / 缩小框选范围</source>
        <translation>Расширить / сузить выделение</translation>
    </message>
    <message>
        <source>只检测窗口：开</source>
        <translation>Только окна: вкл.</translation>
    </message>
    <message>
        <source>只检测窗口：关</source>
        <translation>Только окна: выкл.</translation>
    </message>
    <message>
        <source>微调光标 1 像素，加 Shift 10 像素</source>
        <translation>Сдвинуть указатель на 1 пиксель, с Shift — на 10</translation>
    </message>
    <message>
        <source>输入尺寸、锁定比例、选预设</source>
        <translation>Ввести размер, закрепить пропорции, выбрать заготовку</translation>
    </message>
    <message>
        <source>按预设尺寸或比例框选</source>
        <translation>Выделить по заготовке размера или пропорций</translation>
    </message>
    <message>
        <source>恢复最近选区</source>
        <translation>Восстановить последнюю область</translation>
    </message>
    <message>
        <source>翻看之前的截图</source>
        <translation>Листать прежние снимки</translation>
    </message>
    <message>
        <source>识别文字并复制</source>
        <translation>Распознать и скопировать текст</translation>
    </message>
    <message>
        <source>退出截图</source>
        <translation>Выйти из режима снимка</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Сохранить как</translation>
    </message>
    <message>
        <source>贴到屏幕上</source>
        <translation>Закрепить на экране</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Повесить на верёвку</translation>
    </message>
    <message>
        <source>移动选区，加 Shift 改大小</source>
        <translation>Двигать область, с Shift — менять размер</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Запись экрана</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Длинный снимок</translation>
    </message>
    <message>
        <source>长截图 / 录屏</source>
        <translation>Длинный снимок / запись экрана</translation>
    </message>
    <message>
        <source>最近选区 %1/%2</source>
        <translation>Последняя область %1/%2</translation>
    </message>
    <message>
        <source>按住画正方形、正圆</source>
        <translation>Удерживать: квадрат, круг</translation>
    </message>
    <message>
        <source>按住让线吸附 15°</source>
        <translation>Удерживать: привязка линий к 15°</translation>
    </message>
    <message>
        <source>按住画直线</source>
        <translation>Удерживать: прямая линия</translation>
    </message>
    <message>
        <source>字号小一档 / 大一档</source>
        <translation>Шрифт меньше / больше</translation>
    </message>
    <message>
        <source>格子小一档 / 大一档</source>
        <translation>Ячейка меньше / больше</translation>
    </message>
    <message>
        <source>遮罩浅一档 / 深一档</source>
        <translation>Затемнение слабее / сильнее</translation>
    </message>
    <message>
        <source>细一档 / 粗一档</source>
        <translation>Тоньше / толще</translation>
    </message>
    <message>
        <source>撤销 / 重做</source>
        <translation>Отменить / повторить</translation>
    </message>
    <message>
        <source>删除选中的对象</source>
        <translation>Удалить выбранные объекты</translation>
    </message>
    <message>
        <source>关掉“%1”</source>
        <translation>Выключить «%1»</translation>
    </message>
    <message>
        <source>隐藏工具条</source>
        <translation>Скрыть панель инструментов</translation>
    </message>
    <message>
        <source>不再显示</source>
        <translation>Больше не показывать</translation>
    </message>
    <message>
        <source>一直显示</source>
        <translation>Показывать всегда</translation>
    </message>
</context>
<context>
    <name>CaptureKeyList</name>
    <message>
        <source>%1 或 1–9</source>
        <translation>%1 или 1–9</translation>
    </message>
    <message>
        <source>完成：贴图换成改好的图</source>
        <translation>Готово: закреплённый снимок заменяется изменённым</translation>
    </message>
    <message>
        <source>框选前扩大 / 缩小框选范围；有工具或选中对象时改粗细</source>
        <translation>До выделения — расширить / сузить выделение; с инструментом или выбранным объектом — толщина</translation>
    </message>
    <message>
        <source>框选前开关“只检测窗口”：只框整个窗口，不框里面的按钮等界面元素；下次截图沿用</source>
        <translation>До выделения — включить или выключить «Только окна»: выделяются окна целиком, без кнопок и других элементов; запоминается для следующих снимков</translation>
    </message>
    <message>
        <source>拖动时按住 Shift</source>
        <translation>Shift при перетаскивании</translation>
    </message>
    <message>
        <source>框选时拖出正方形；拖选区的边或角时保持原来的比例</source>
        <translation>При выделении — квадрат; при перетаскивании края или угла области — прежние пропорции</translation>
    </message>
    <message>
        <source>框选前按预设尺寸或比例框选；框选后输入尺寸、锁定比例、选预设</source>
        <translation>До выделения — выделить по заготовке размера или пропорций; после — ввести размер, закрепить пропорции, выбрать заготовку</translation>
    </message>
    <message>
        <source>写完文字、放下工具、放弃标注；都没有就关闭截图</source>
        <translation>Закончить ввод текста, отложить инструмент, отбросить пометки; если ничего этого нет — закрыть снимок</translation>
    </message>
    <message>
        <source>右键</source>
        <translation>Правая кнопка</translation>
    </message>
    <message>
        <source>和 Esc 一样退一步，只是选好的区域先退回重新框选</source>
        <translation>Шаг назад, как Esc, но выделенная область сначала возвращается к новому выделению</translation>
    </message>
    <message>
        <source>写完文字；否则关闭编辑，贴图保持原样</source>
        <translation>Закончить ввод текста; иначе закрыть редактор, снимок остаётся прежним</translation>
    </message>
    <message>
        <source>贴图的编辑键：再按一次也是完成</source>
        <translation>Клавиша правки закреплённого снимка: повторное нажатие тоже завершает</translation>
    </message>
    <message>
        <source>贴图的编辑键：在这里和截图时一样选工具，完成按 Enter</source>
        <translation>Клавиша правки закреплённого снимка: здесь инструменты выбираются как во время снимка, Enter — готово</translation>
    </message>
    <message>
        <source>移动贴图 1 个物理像素，按住 Shift 一次 10 个</source>
        <translation>Сдвинуть снимок на 1 физический пиксель, с Shift — на 10</translation>
    </message>
    <message>
        <source>缩放；Ctrl+滚轮改透明度</source>
        <translation>Масштаб; Ctrl+колесо — непрозрачность</translation>
    </message>
    <message>
        <source>加号 / 减号</source>
        <translation>Плюс / минус</translation>
    </message>
    <message>
        <source>放大 / 缩小</source>
        <translation>Увеличить / уменьшить</translation>
    </message>
    <message>
        <source>拖四角</source>
        <translation>Тянуть за углы</translation>
    </message>
    <message>
        <source>按比例缩放</source>
        <translation>Масштабировать с сохранением пропорций</translation>
    </message>
    <message>
        <source>中键</source>
        <translation>Средняя кнопка</translation>
    </message>
    <message>
        <source>收成小块 / 展开</source>
        <translation>Свернуть в плитку / развернуть</translation>
    </message>
    <message>
        <source>拖顶边的小条</source>
        <translation>Тянуть полоску у верхнего края</translation>
    </message>
    <message>
        <source>沿屏幕顶边左右挪开；点一下展开</source>
        <translation>Сдвинуть вдоль верхнего края экрана; щелчок — развернуть</translation>
    </message>
    <message>
        <source>右键、菜单键</source>
        <translation>Правый щелчок, клавиша меню</translation>
    </message>
    <message>
        <source>贴图菜单：另存为、置顶、鼠标穿透、关闭其他等</source>
        <translation>Меню снимка: «Сохранить как», «Поверх всех окон», пропуск щелчков, «Закрыть остальные» и другое</translation>
    </message>
    <message>
        <source>截图翻译的贴图：看原文 / 看译文</source>
        <translation>Снимок с переводом: показать оригинал / перевод</translation>
    </message>
    <message>
        <source>全选已识别的文字</source>
        <translation>Выделить весь распознанный текст</translation>
    </message>
    <message>
        <source>取消选中文字或退出选择文字（关闭贴图的键改了也是）</source>
        <translation>Снять выделение текста или выйти из выбора текста (даже если клавиша закрытия снимка изменена)</translation>
    </message>
    <message>
        <source>按住 Alt 拖动</source>
        <translation>Тянуть с Alt</translation>
    </message>
    <message>
        <source>文字上也可直接移动贴图</source>
        <translation>Двигать снимок, даже взявшись за текст</translation>
    </message>
    <message>
        <source>按住 Ctrl</source>
        <translation>Удерживать Ctrl</translation>
    </message>
    <message>
        <source>鼠标穿透的贴图暂时可以拖动和点</source>
        <translation>Снимок, пропускающий щелчки, временно можно двигать и нажимать</translation>
    </message>
    <message>
        <source>显示 / 隐藏屏幕角落的快捷键提示</source>
        <translation>Показать / скрыть подсказку по клавишам в углу экрана</translation>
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
        <translation>Горячие клавиши</translation>
    </message>
    <message>
        <source>按键</source>
        <translation>Клавиши</translation>
    </message>
    <message>
        <source>截图</source>
        <translation>Снимок</translation>
    </message>
    <message>
        <source>鼠标</source>
        <translation>Мышь</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Закрепление</translation>
    </message>
    <message>
        <source>打码</source>
        <translation>Скрытие</translation>
    </message>
    <message>
        <source>工具条</source>
        <translation>Панель</translation>
    </message>
    <message>
        <source>无</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>复制并关闭</source>
        <translation>Копировать и закрыть</translation>
    </message>
    <message>
        <source>复制并贴图</source>
        <translation>Копировать и закрепить</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Повесить на верёвку</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Распознать текст</translation>
    </message>
    <message>
        <source>识别文字并复制</source>
        <translation>Распознать и скопировать текст</translation>
    </message>
    <message>
        <source>识别文字并搜索</source>
        <translation>Распознать текст и найти</translation>
    </message>
    <message>
        <source>识别文字并网页搜索</source>
        <translation>Распознать текст и найти в интернете</translation>
    </message>
    <message>
        <source>识别文字并翻译</source>
        <translation>Распознать текст и перевести</translation>
    </message>
    <message>
        <source>取消截图</source>
        <translation>Отменить снимок</translation>
    </message>
    <message>
        <source>后退（重新框选）</source>
        <translation>Назад (выделить заново)</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>По умолчанию</translation>
    </message>
    <message>
        <source>请按下按键…</source>
        <translation>Нажмите клавишу…</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>Не задано</translation>
    </message>
    <message>
        <source>选择文件夹…</source>
        <translation>Выбрать папку…</translation>
    </message>
    <message>
        <source>开始截图</source>
        <translation>Сделать снимок</translation>
    </message>
    <message>
        <source>按它开始截图，截图时再按一次取消</source>
        <translation>Начинает снимок, повторное нажатие во время снимка отменяет его</translation>
    </message>
    <message>
        <source>截图并直接贴图</source>
        <translation>Снять и сразу закрепить</translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就贴到原位置，没有截图工具条。Esc 或右键取消；普通截图选好区域后按它也能直接贴图</source>
        <translation>После нажатия выделите область или щёлкните окно: когда кнопка мыши отпущена, снимок закрепляется на том же месте, без панели инструментов. Esc или правый щелчок — отмена. В обычном снимке эта клавиша после выделения тоже сразу закрепляет</translation>
    </message>
    <message>
        <source>截图并直接复制</source>
        <translation>Снять и сразу скопировать</translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就复制并关闭，没有截图工具条。Esc 或右键取消；普通截图选好区域后按它也能直接复制</source>
        <translation>После нажатия выделите область или щёлкните окно: когда кнопка мыши отпущена, снимок копируется и закрывается, без панели инструментов. Esc или правый щелчок — отмена. В обычном снимке эта клавиша после выделения тоже сразу копирует</translation>
    </message>
    <message>
        <source>用 PrtScn 键截图</source>
        <translation>Снимок по клавише PrtScn</translation>
    </message>
    <message>
        <source>让 PrtScn 不再打开桌面自带的截图工具，改用这里的截图。Quillet 退出时还给截图工具，下次启动再接管；关掉这项也恢复原来的设置</source>
        <translation>PrtScn будет делать снимок здесь, а не открывать средство создания снимков рабочего стола. При выходе Quillet клавиша возвращается ему и снова перехватывается при следующем запуске; если выключить этот параметр, прежняя настройка тоже вернётся</translation>
    </message>
    <message>
        <source>游戏和全屏程序里按截图快捷键</source>
        <translation>Горячая клавиша снимка в играх и полноэкранных программах</translation>
    </message>
    <message>
        <source>玩游戏或其他程序全屏时按到截图快捷键、PrtScn：“再按一次”先在屏幕上方提示，提示还在时再按一次才截图（独占全屏的游戏里没有提示）；“不响应”不截图，按键照常交给游戏。从菜单开始的截图不受影响</source>
        <translation>Если во время игры или работы полноэкранной программы нажата горячая клавиша снимка или PrtScn: «Нажать ещё раз» сначала показывает подсказку вверху экрана, и снимок делается, только если нажать ещё раз, пока она видна (в играх в монопольном полноэкранном режиме подсказки нет); «Не реагировать» — снимка нет, нажатие достаётся игре. На снимки из меню это не влияет</translation>
    </message>
    <message>
        <source>直接截图</source>
        <translation>Сразу снимать</translation>
    </message>
    <message>
        <source>再按一次</source>
        <translation>Нажать ещё раз</translation>
    </message>
    <message>
        <source>不响应</source>
        <translation>Не реагировать</translation>
    </message>
    <message>
        <source>截图和贴图时显示快捷键提示</source>
        <translation>Подсказки по клавишам во время снимка и у закреплённых снимков</translation>
    </message>
    <message>
        <source>截图或点了贴图后停下来时，在屏幕左下角列出此刻能用的按键，一按鼠标就消失，挡路时自动让开。关闭后按 ? 仍可临时显示</source>
        <translation>Когда вы останавливаетесь во время снимка или после щелчка по закреплённому снимку, в левом нижнем углу экрана показываются доступные сейчас клавиши. Подсказка исчезает при нажатии мыши и уступает место, если мешает. Если выключить, её всё равно можно показать на время клавишей ?</translation>
    </message>
    <message>
        <source>识别屏幕文字</source>
        <translation>Распознать текст на экране</translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就识别文字并复制，没有截图工具条，也不留截图。Esc 或右键取消。不设时可从托盘菜单或搜索“识别屏幕文字”使用</source>
        <translation>После нажатия выделите область или щёлкните окно: когда кнопка мыши отпущена, текст распознаётся и копируется, без панели инструментов и без сохранения снимка. Esc или правый щелчок — отмена. Без горячей клавиши — через меню в трее или поиск «Распознать текст на экране»</translation>
    </message>
    <message>
        <source>识别表格快捷键</source>
        <translation>Горячая клавиша распознавания таблиц</translation>
    </message>
    <message>
        <source>按下后直接拖选表格区域，松开鼠标就识别表格并复制（保留合并单元格，可直接粘贴进 Excel / WPS）。不设时可点截图工具条的“识别表格”，或从托盘菜单、贴图菜单、搜索“识别屏幕表格”使用</source>
        <translation>После нажатия выделите таблицу: когда кнопка мыши отпущена, таблица распознаётся и копируется (с объединёнными ячейками, можно сразу вставить в Excel / WPS). Без горячей клавиши — кнопка «Распознать таблицу» на панели снимка, меню в трее, меню закреплённого снимка или поиск «Распознать таблицу на экране»</translation>
    </message>
    <message>
        <source>复制后显示提示卡片</source>
        <translation>Показывать карточку после копирования</translation>
    </message>
    <message>
        <source>识别屏幕文字、识别屏幕表格，或截图、贴图按 Shift+C 快速复制后，在选区旁显示提示卡片（可编辑或钉住）。关闭后静默复制；点截图工具条或贴图菜单的“识别文字”仍会打开完整识别窗口（含复制为表格、原图对照）；未识别到内容时仍会提示</source>
        <translation>После распознавания текста или таблицы на экране, а также быстрого копирования по Shift+C в снимке или закреплённом снимке рядом с областью появляется карточка (её можно править или прикрепить). Если выключить, копирование идёт молча; «Распознать текст» на панели снимка или в меню закреплённого снимка по-прежнему открывает полное окно распознавания (с копированием как таблицы и сравнением с оригиналом); если ничего не распознано, сообщение всё равно появится</translation>
    </message>
    <message>
        <source>提示卡片自动消失</source>
        <translation>Карточка исчезает сама</translation>
    </message>
    <message>
        <source>仅作用于上述提示卡片：点外部或切换窗口时立即消失，移开鼠标后短暂消失；点卡片上的钉住按钮可一直保持显示</source>
        <translation>Только для этой карточки: она сразу исчезает при щелчке вне её или переключении окна и вскоре после того, как мышь уведена; кнопка прикрепления на карточке оставляет её на экране</translation>
    </message>
    <message>
        <source>2 秒</source>
        <translation>2 с</translation>
    </message>
    <message>
        <source>4 秒</source>
        <translation>4 с</translation>
    </message>
    <message>
        <source>不限时</source>
        <translation>Без ограничения</translation>
    </message>
    <message>
        <source>识别出的文字自动合并换行</source>
        <translation>Объединять переносы строк в распознанном тексте</translation>
    </message>
    <message>
        <source>一段话被屏幕宽度拆成的几行接回一段再显示和复制，句末、列表项和空行处仍然断开。“识别结果”窗口右上角的“合并换行”亮着，点一下看原来的换行</source>
        <translation>Строки, на которые абзац разбит шириной экрана, склеиваются обратно перед показом и копированием; после конца предложения, у пунктов списка и пустых строк разрывы остаются. В окне «Результат распознавания» справа вверху горит «Объединить переносы», щёлкните, чтобы увидеть исходные переносы</translation>
    </message>
    <message>
        <source>截图翻译</source>
        <translation>Перевод снимка</translation>
    </message>
    <message>
        <source>按下后直接拖选区域或单击窗口，松开鼠标就在原位置显示译文，没有截图工具条。Esc 或右键取消。用“翻译”插件里设好的服务。不设时可从托盘菜单或搜索“截图翻译”使用</source>
        <translation>После нажатия выделите область или щёлкните окно: когда кнопка мыши отпущена, перевод появляется на том же месте, без панели инструментов. Esc или правый щелчок — отмена. Работает через службу, заданную в модуле «Перевод». Без горячей клавиши — через меню в трее или поиск «Перевод снимка»</translation>
    </message>
    <message>
        <source>截图时</source>
        <translation>Во время снимка</translation>
    </message>
    <message>
        <source>截图和编辑图片时按，可以设成单个字母（如 L）。设成某个工具的字母后，那个工具改按数字键选。清除后仍可点工具条上的按钮</source>
        <translation>Работают во время снимка и в редакторе изображений; можно назначить одну букву (например, L). Если взять букву инструмента, он будет выбираться цифрой. После очистки остаются кнопки на панели инструментов</translation>
    </message>
    <message>
        <source>贴图窗口</source>
        <translation>Закреплённый снимок</translation>
    </message>
    <message>
        <source>点一下贴图再按。清除后仍可从贴图的右键菜单操作</source>
        <translation>Щёлкните закреплённый снимок и нажмите клавишу. После очистки действие остаётся в контекстном меню снимка</translation>
    </message>
    <message>
        <source>截图时的其他按键</source>
        <translation>Другие клавиши во время снимка</translation>
    </message>
    <message>
        <source>这些按键是固定的。截图时按 ? 可在屏幕角落列出此刻能用的</source>
        <translation>Эти клавиши не меняются. Нажмите ? во время снимка, чтобы увидеть в углу экрана доступные сейчас</translation>
    </message>
    <message>
        <source>编辑图片时</source>
        <translation>В редакторе изображений</translation>
    </message>
    <message>
        <source>打开图片编辑时。贴图按“编辑”就在贴图上编辑：Enter 完成，Esc 关闭编辑、贴图保持原样。撤销、打码等和截图时一样</source>
        <translation>Когда открыт редактор изображений. «Изменить» у закреплённого снимка правит его прямо на месте: Enter — готово, Esc — закрыть редактор без изменений. Отмена, скрытие и прочее — как во время снимка</translation>
    </message>
    <message>
        <source>贴图窗口里的其他按键</source>
        <translation>Другие клавиши закреплённого снимка</translation>
    </message>
    <message>
        <source>这些按键是固定的。点了贴图后停下来，屏幕角落会列出它的按键，按 ? 也可以</source>
        <translation>Эти клавиши не меняются. Если щёлкнуть закреплённый снимок и подождать, его клавиши появятся в углу экрана; клавиша ? тоже их показывает</translation>
    </message>
    <message>
        <source>框选</source>
        <translation>Выделение</translation>
    </message>
    <message>
        <source>框选时显示放大镜</source>
        <translation>Лупа при выделении</translation>
    </message>
    <message>
        <source>在指针旁放大显示像素和颜色值。关闭后，按 C 复制颜色、按 Shift 换颜色格式也一并停用。</source>
        <translation>Показывает рядом с указателем увеличенные пиксели и значение цвета. Если выключить, перестанут работать и C (копировать цвет), и Shift (сменить формат цвета).</translation>
    </message>
    <message>
        <source>框选时只检测窗口</source>
        <translation>Выделять только окна</translation>
    </message>
    <message>
        <source>鼠标移到窗口上只框出整个窗口，不框里面的按钮、输入框等界面元素。截图时按 Tab 也能切换，下次截图沿用。</source>
        <translation>Под указателем выделяется окно целиком, без кнопок, полей ввода и других элементов внутри. Во время снимка переключается клавишей Tab и запоминается для следующих снимков.</translation>
    </message>
    <message>
        <source>识别窗口里的元素</source>
        <translation>Находить элементы внутри окон</translation>
    </message>
    <message>
        <source>鼠标指到哪，就框出那里的按钮、图片、卡片或一段文字，浏览器、VS Code、微信里也行；滚轮向上框得更大。关闭后只框窗口和系统控件。</source>
        <translation>Выделяет кнопку, картинку, карточку или абзац под указателем, в том числе в браузере, VS Code и WeChat; колесо вверх расширяет выделение. Если выключить, выделяются только окна и системные элементы управления.</translation>
    </message>
    <message>
        <source>选区显示三分线</source>
        <translation>Линии третей в области</translation>
    </message>
    <message>
        <source>在选区里横竖各画两条细线，把它分成九格，方便构图和对齐。只在截图界面上，不会出现在图片里；拿起标注工具时收起。</source>
        <translation>Две тонкие линии по горизонтали и две по вертикали делят область на девять частей для композиции и выравнивания. Видны только во время снимка и в изображение не попадают; прячутся, когда взят инструмент пометок.</translation>
    </message>
    <message>
        <source>选好区域后直接拿起上次的工具</source>
        <translation>После выделения сразу брать прежний инструмент</translation>
    </message>
    <message>
        <source>框选完就能接着画，不用先点工具条，用的是上次拿过的标注工具。这时在选区里拖动是画，移动选区请拖它的边框；点工具条最前面的“选择”可以放下工具。</source>
        <translation>Сразу после выделения можно рисовать последним инструментом пометок, не трогая панель. Перетаскивание в области тогда рисует, а чтобы сдвинуть область, тяните её рамку; «Выбор» в начале панели откладывает инструмент.</translation>
    </message>
    <message>
        <source>复制与保存</source>
        <translation>Копирование и сохранение</translation>
    </message>
    <message>
        <source>选好就复制</source>
        <translation>Копировать сразу после выделения</translation>
    </message>
    <message>
        <source>松开鼠标或点选窗口后立即复制并结束，不出工具条，不能标注和调整。关闭时可继续编辑，再按 Enter 复制，或按保存键保存。只想给某个键这样用，在“快捷键”分类设“截图并直接复制”。</source>
        <translation>Как только кнопка мыши отпущена или выбрано окно, снимок копируется и закрывается, без панели инструментов, пометок и правки. Если выключить, можно продолжить правку и скопировать по Enter или сохранить клавишей сохранения. Чтобы так работала только одна клавиша, задайте «Снять и сразу скопировать» на вкладке «Сочетания».</translation>
    </message>
    <message>
        <source>截当前窗口后</source>
        <translation>После снимка текущего окна</translation>
    </message>
    <message>
        <source>“截当前窗口”截的是最前面的那个窗口，不用框选。在托盘菜单“截图 › 其他截图方式”里，或在搜索框输入 cap 选它；收藏后可以在 Quillet 设置里给它设快捷键。</source>
        <translation>«Снять текущее окно» снимает переднее окно без выделения. Находится в меню в трее «Снимок › Другие способы снимка» или в поиске по слову cap; если добавить в избранное, в настройках Quillet можно назначить горячую клавишу.</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>留下标注</source>
        <translation>Остаться для пометок</translation>
    </message>
    <message>
        <source>截当前屏幕后</source>
        <translation>После снимка текущего экрана</translation>
    </message>
    <message>
        <source>“截当前屏幕”截的是鼠标所在的整块屏幕，入口和快捷键的设法同上。选“留下标注”时停在截图界面，可以接着调整和标注。</source>
        <translation>«Снять текущий экран» снимает весь экран, на котором указатель; вызов и горячая клавиша — как выше. С «Остаться для пометок» снимок остаётся открытым для правки и пометок.</translation>
    </message>
    <message>
        <source>复制截图时同时贴图</source>
        <translation>Закреплять снимок при копировании</translation>
    </message>
    <message>
        <source>复制时同步贴到屏幕，也适用于“选好就复制”。只想偶尔使用，可在“鼠标”分类设置“复制并贴图”。</source>
        <translation>При копировании снимок ещё и закрепляется на экране, в том числе с «Копировать сразу после выделения». Чтобы только иногда, задайте «Копировать и закрепить» на вкладке «Мышь».</translation>
    </message>
    <message>
        <source>截图带上鼠标指针</source>
        <translation>Снимок с указателем мыши</translation>
    </message>
    <message>
        <source>在图片中保留截图那一刻的鼠标指针，复制、保存、贴图均生效。</source>
        <translation>Указатель мыши в момент снимка остаётся на изображении при копировании, сохранении и закреплении.</translation>
    </message>
    <message>
        <source>截图保存文件夹</source>
        <translation>Папка для снимков</translation>
    </message>
    <message>
        <source>系统的“屏幕截图”文件夹</source>
        <translation>Системная папка «Снимки экрана»</translation>
    </message>
    <message>
        <source>使用系统默认</source>
        <translation>Системная по умолчанию</translation>
    </message>
    <message>
        <source>选择截图保存文件夹</source>
        <translation>Выберите папку для снимков</translation>
    </message>
    <message>
        <source>录屏保存文件夹</source>
        <translation>Папка для записей экрана</translation>
    </message>
    <message>
        <source>使用默认</source>
        <translation>По умолчанию</translation>
    </message>
    <message>
        <source>选择录屏保存文件夹</source>
        <translation>Выберите папку для записей экрана</translation>
    </message>
    <message>
        <source>HDR 屏幕上同时保存 HDR 图片</source>
        <translation>Сохранять HDR-изображение на HDR-экранах</translation>
    </message>
    <message>
        <source>在开着 HDR 的屏幕上保存截图时，PNG 旁边再存一份同名的 .jxr，亮的地方保持原来的亮度，可用支持 JPEG XR 的看图程序查看。复制和贴图不变。</source>
        <translation>При сохранении снимка с экрана с включённым HDR рядом с PNG сохраняется одноимённый файл .jxr, в котором яркие места сохраняют исходную яркость; его можно открыть программой просмотра с поддержкой JPEG XR. Копирование и закрепление не меняются.</translation>
    </message>
    <message>
        <source>截图晾衣绳</source>
        <translation>Верёвка для снимков</translation>
    </message>
    <message>
        <source>把截图挂在屏幕顶部</source>
        <translation>Вешать снимки у верхнего края экрана</translation>
    </message>
    <message>
        <source>截图挂在屏幕顶部的一根绳上，平时收在屏幕外。单击复制，拖到聊天窗口、文档或文件夹里就是图片文件，双击继续编辑，右键还有贴到屏幕、识别文字、固定等。也可以从托盘菜单“截图 › 贴图 › 截图晾衣绳”放下它</source>
        <translation>Снимки висят на верёвке у верхнего края экрана и обычно спрятаны за ним. Щелчок копирует снимок, перетаскивание в чат, документ или папку даёт файл изображения, двойной щелчок — правка, в контекстном меню есть закрепление на экране, распознавание текста, закрепление на верёвке и другое. Опустить верёвку можно и из меню в трее «Снимок › Закреплённые снимки › Верёвка для снимков»</translation>
    </message>
    <message>
        <source>复制、保存或贴图的截图也自动挂上</source>
        <translation>Вешать и скопированные, сохранённые и закреплённые снимки</translation>
    </message>
    <message>
        <source>自动挂上时放下来看一眼</source>
        <translation>Показывать верёвку при автоматическом добавлении</translation>
    </message>
    <message>
        <source>截图自动挂上时晾衣绳滑下来约 2 秒，新图挂在最右边；鼠标移上去就留住。你自己送上去的图总会放下来给你看</source>
        <translation>Когда снимок добавлен автоматически, верёвка опускается примерно на 2 секунды, новый снимок висит справа; наведите мышь, чтобы она осталась. Снимки, отправленные вами, показываются всегда</translation>
    </message>
    <message>
        <source>鼠标停在屏幕顶边中间时放下</source>
        <translation>Опускать, когда мышь задерживается у середины верхнего края</translation>
    </message>
    <message>
        <source>鼠标在屏幕顶边中间三分之一处停一下，晾衣绳就滑下来，移开后自动收起。只是路过、按着鼠标键或有程序全屏时不会放下</source>
        <translation>Задержите указатель на средней трети верхнего края экрана, и верёвка опустится, а когда уведёте — поднимется. Не опускается, если указатель просто проходит мимо, нажата кнопка мыши или программа развёрнута на весь экран</translation>
    </message>
    <message>
        <source>同时要按住的键</source>
        <translation>Клавиша, которую нужно удерживать</translation>
    </message>
    <message>
        <source>选 Ctrl 或 Shift 后，要按住它、鼠标又停在顶边中间才放下，平时鼠标碰到顶边不会放下。放下后可以松开键</source>
        <translation>Если выбрать Ctrl или Shift, верёвка опустится, только когда клавиша удерживается, а указатель стоит у середины верхнего края; случайное касание края её не опустит. После этого клавишу можно отпустить</translation>
    </message>
    <message>
        <source>不用按</source>
        <translation>Не нужно</translation>
    </message>
    <message>
        <source>鼠标停在图上时放大查看</source>
        <translation>Увеличивать снимок при наведении</translation>
    </message>
    <message>
        <source>鼠标在绳上的某张图上停一下，就在它下方按原始大小显示这张图（屏幕放不下时缩小到放得下），移开就收起；单击、拖动和右键照常</source>
        <translation>Задержите указатель на снимке на верёвке, и под ним появится снимок в исходном размере (уменьшенный, если не помещается на экране), а когда уведёте — исчезнет; щелчок, перетаскивание и правый щелчок работают как обычно</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Стиль</translation>
    </message>
    <message>
        <source>玻璃丝：一根透明的细线和小白夹，图片不加边框，尽量不打扰桌面；麻绳木夹：麻绳、小木夹，图片带一圈相纸白边</source>
        <translation>Леска: тонкая прозрачная нить и белые зажимы, снимки без рамки и почти не заметны на рабочем столе; бечёвка и прищепки: джутовая верёвка, деревянные прищепки и белая фотографическая рамка вокруг снимков</translation>
    </message>
    <message>
        <source>玻璃丝</source>
        <translation>Леска</translation>
    </message>
    <message>
        <source>麻绳木夹</source>
        <translation>Бечёвка и прищепки</translation>
    </message>
    <message>
        <source>双击绳上的图</source>
        <translation>Двойной щелчок по снимку на верёвке</translation>
    </message>
    <message>
        <source>编辑：打开编辑窗口，原来的标注还能改；贴到屏幕：钉在屏幕上，可缩放、移动；识别文字：读出图里的字。单击始终是复制，三项在右键菜单里都有</source>
        <translation>«Изменить» открывает редактор, прежние пометки можно править; «Закрепить на экране» оставляет снимок поверх экрана, его можно масштабировать и двигать; «Распознать текст» читает текст со снимка. Щелчок всегда копирует, все три действия есть в контекстном меню</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>贴到屏幕</source>
        <translation>Закрепить на экране</translation>
    </message>
    <message>
        <source>最多挂几张</source>
        <translation>Сколько снимков на верёвке</translation>
    </message>
    <message>
        <source>挂满后最早的一张让位给新的，右键“固定在绳上”的不会被挤掉</source>
        <translation>Когда мест нет, самый старый снимок уступает место новому; снимки, закреплённые на верёвке через контекстное меню, не вытесняются</translation>
    </message>
    <message>
        <source>6 张</source>
        <translation>6 снимков</translation>
    </message>
    <message>
        <source>12 张</source>
        <translation>12 снимков</translation>
    </message>
    <message>
        <source>20 张</source>
        <translation>20 снимков</translation>
    </message>
    <message>
        <source>延时与回看</source>
        <translation>Задержка и прежние кадры</translation>
    </message>
    <message>
        <source>延时截图</source>
        <translation>Снимок с задержкой</translation>
    </message>
    <message>
        <source>从托盘菜单“截图 › 其他截图方式”选几秒后截图，或截图时按 D，适合截菜单和悬停提示。再次按截图快捷键或点击倒计时可取消。</source>
        <translation>Выберите задержку в меню в трее «Снимок › Другие способы снимка» или нажмите D во время снимка: удобно для меню и всплывающих подсказок. Отменить можно повторным нажатием горячей клавиши снимка или щелчком по отсчёту.</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 с</translation>
    </message>
    <message>
        <source>截图时翻看之前的画面</source>
        <translation>Листать прежние кадры во время снимка</translation>
    </message>
    <message>
        <source>截图时按 , 翻到上一次截图时的画面，按 . 往回翻：整个屏幕、选区和标注都恢复，可以重新框选或接着改。会在本机保存最近几次截图时的整屏画面；选“关闭”不再保存，并删除已保存的（不影响用关键词找截过的图）。</source>
        <translation>Во время снимка «,» открывает кадр предыдущего снимка, «.» листает обратно: возвращаются весь экран, область и пометки, можно выделить заново или продолжить правку. Для этого на компьютере хранятся кадры всего экрана нескольких последних снимков; «Выкл.» прекращает хранение и удаляет сохранённое (поиск снимков по словам это не затрагивает).</translation>
    </message>
    <message>
        <source>关闭</source>
        <comment>capture history</comment>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>%1 次</source>
        <translation>%1 шт.</translation>
    </message>
    <message>
        <source>框选后的鼠标操作</source>
        <translation>Действия мыши после выделения</translation>
    </message>
    <message>
        <source>选好区域后使用以下动作。标注时右键撤回当前笔画，其他鼠标动作暂停；Esc 可取消选区、重新框选。</source>
        <translation>Эти действия работают после выделения области. Во время пометок правый щелчок убирает текущий штрих, остальные действия мыши не работают; Esc снимает выделение, чтобы выделить заново.</translation>
    </message>
    <message>
        <source>识别出的文字可直接复制、送到 Quillet 搜索，或用网页搜索列表中的第一个网站查询。</source>
        <translation>Распознанный текст можно скопировать, передать в поиск Quillet или найти на первом сайте из списка веб-поиска.</translation>
    </message>
    <message>
        <source>双击左键</source>
        <translation>Двойной щелчок левой кнопкой</translation>
    </message>
    <message>
        <source>右键</source>
        <translation>Правая кнопка</translation>
    </message>
    <message>
        <source>中键</source>
        <translation>Средняя кнопка</translation>
    </message>
    <message>
        <source>侧键（后退）</source>
        <translation>Боковая кнопка («Назад»)</translation>
    </message>
    <message>
        <source>侧键（前进）</source>
        <translation>Боковая кнопка («Вперёд»)</translation>
    </message>
    <message>
        <source>贴图操作</source>
        <translation>Действия с закреплёнными снимками</translation>
    </message>
    <message>
        <source>双击贴图</source>
        <translation>Двойной щелчок по закреплённому снимку</translation>
    </message>
    <message>
        <source>复位：回到原来的大小；关闭：贴图不要了；收起：缩成小方块，点一下再展开。贴图里的按键在“按键”分类设置</source>
        <translation>«Сбросить» возвращает исходный размер; «Закрыть» убирает снимок; «Свернуть» сворачивает его в плитку, щелчок разворачивает. Клавиши снимка задаются на вкладке «Клавиши»</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Сбросить</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>收起</source>
        <translation>Свернуть</translation>
    </message>
    <message>
        <source>不做</source>
        <translation>Ничего</translation>
    </message>
    <message>
        <source>贴图后自动识别文字</source>
        <translation>Распознавать текст в закреплённом снимке</translation>
    </message>
    <message>
        <source>贴图出现后在后台识别图里的文字，鼠标移到文字上可直接拖选，按复制键复制选中文字；拖空白处或按住 Alt 仍可移动贴图。关闭后仍可按选取文字键或从右键菜单开启</source>
        <translation>Когда снимок закреплён, текст на нём распознаётся в фоне: его можно выделить мышью и скопировать клавишей копирования; снимок по-прежнему двигается за пустое место или с Alt. Если выключить, распознавание включается клавишей выделения текста или из контекстного меню</translation>
    </message>
    <message>
        <source>贴图带边框和阴影</source>
        <translation>Рамка и тень у закреплённых снимков</translation>
    </message>
    <message>
        <source>关闭后贴图只有图片本身，贴在原处和屏幕连成一片。单张贴图可在它的右键菜单“边框和阴影”里单独开关；收起的小块和顶边标签始终带边框</source>
        <translation>Если выключить, остаётся только само изображение, и на своём месте оно сливается с экраном. Для отдельного снимка это переключается в его контекстном меню «Рамка и тень»; свёрнутые плитки и ярлыки у верхнего края всегда с рамкой</translation>
    </message>
    <message>
        <source>重启后恢复贴图</source>
        <translation>Восстанавливать закреплённые снимки после перезапуска</translation>
    </message>
    <message>
        <source>Quillet 更新、重新启动或电脑重启后，屏幕上的贴图回到原来的位置、大小和分组，标注还能再编辑；关掉的贴图不会回来。贴图的图片保存在本机的插件数据里，关闭后立即删除</source>
        <translation>После обновления или перезапуска Quillet или компьютера закреплённые снимки возвращаются на прежние места, с прежним размером и группой, пометки можно править; закрытые снимки не возвращаются. Изображения хранятся на этом компьютере в данных модуля; если выключить, они сразу удаляются</translation>
    </message>
    <message>
        <source>连按贴图键贴出历史记录</source>
        <translation>Повторное нажатие закрепляет снимки из истории</translation>
    </message>
    <message>
        <source>剪贴板没变化时，继续按贴图快捷键按顺序把之前截过或关掉的图贴回来，并保留标注；选“关闭”则只贴当前剪贴板或最近一张</source>
        <translation>Если буфер обмена не менялся, каждое следующее нажатие горячей клавиши закрепления по порядку возвращает прежние или закрытые снимки вместе с пометками; «Выкл.» — только содержимое буфера обмена или последний снимок</translation>
    </message>
    <message>
        <source>关闭</source>
        <comment>pin history</comment>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>%1 张</source>
        <translation>%1 шт.</translation>
    </message>
    <message>
        <source>历史贴图恢复顺序</source>
        <translation>Порядок возврата из истории</translation>
    </message>
    <message>
        <source>最近关闭优先：优先找回刚关掉的贴图和最新截图；按截图时间：严格按截图先后依次贴出</source>
        <translation>«Сначала недавно закрытые» возвращает только что закрытые и самые новые снимки; «По времени снимка» — строго в порядке съёмки</translation>
    </message>
    <message>
        <source>最近关闭优先</source>
        <translation>Сначала недавно закрытые</translation>
    </message>
    <message>
        <source>按截图时间</source>
        <translation>По времени снимка</translation>
    </message>
    <message>
        <source>贴图分组</source>
        <translation>Группы снимков</translation>
    </message>
    <message>
        <source>贴图的快捷键</source>
        <translation>Горячая клавиша закрепления</translation>
    </message>
    <message>
        <source>优先贴剪贴板里的图片或文字；连续按下会按顺序贴出之前的历史截图与贴图（并保留标注）。截图时按它直接贴出选区，可以和“截图时 › 贴到屏幕”设成同一个键。不设时仍可从托盘菜单操作</source>
        <translation>Закрепляет изображение или текст из буфера обмена, а повторные нажатия по порядку — прежние снимки из истории (вместе с пометками). Во время снимка сразу закрепляет область, можно назначить ту же клавишу, что и «Во время снимка › Закрепить на экране». Без горячей клавиши — через меню в трее</translation>
    </message>
    <message>
        <source>隐藏 / 显示全部贴图的快捷键</source>
        <translation>Горячая клавиша «Скрыть / показать все закреплённые снимки»</translation>
    </message>
    <message>
        <source>按一下藏起所有贴图，再按一下放回来；新贴一张图时也会放回来。不设就只能从托盘菜单或贴图的右键菜单操作</source>
        <translation>Одно нажатие прячет все закреплённые снимки, следующее возвращает; они возвращаются и при закреплении нового снимка. Без горячей клавиши — только через меню в трее или контекстное меню снимка</translation>
    </message>
    <message>
        <source>切换贴图分组的快捷键</source>
        <translation>Горячая клавиша смены группы снимков</translation>
    </message>
    <message>
        <source>按一下依次切换贴图分组，只显示当前分组的贴图；不设时仍可从贴图右键菜单、托盘菜单或 cap 搜索切换</source>
        <translation>Каждое нажатие выбирает следующую группу, показываются только снимки текущей группы; без горячей клавиши — через контекстное меню снимка, меню в трее или поиск cap</translation>
    </message>
    <message>
        <source>找回穿透贴图的快捷键</source>
        <translation>Горячая клавиша возврата снимков, пропускающих щелчки</translation>
    </message>
    <message>
        <source>设成“鼠标穿透”的贴图点不到时，按它让所有贴图都能点；平时按住 Ctrl 把鼠标放上去也行</source>
        <translation>Если снимки с «Пропускать щелчки мыши» не удаётся нажать, эта клавиша снова делает все снимки доступными для щелчков; можно и навести на снимок мышь, удерживая Ctrl</translation>
    </message>
    <message>
        <source>演示 / 白板的快捷键</source>
        <translation>Горячая клавиша презентации / доски</translation>
    </message>
    <message>
        <source>在屏幕上直接画、用激光笔指，W/K 切白板黑板，Esc 让鼠标去操作下面的程序；画的时候再按一次结束。录屏或共享时请选显示器采集或共享整个屏幕</source>
        <translation>Рисуйте прямо на экране и показывайте лазерной указкой, W/K — белая и чёрная доска, Esc отдаёт мышь программе под рисунком; повторное нажатие во время рисования завершает. При записи или демонстрации экрана выбирайте захват монитора или показ всего экрана</translation>
    </message>
    <message>
        <source>分组管理</source>
        <translation>Управление группами</translation>
    </message>
    <message>
        <source>为不同工作场景建立贴图分组，切换分组时只显示当前组的贴图；删除分组后，里面的贴图会安全回到“默认”分组。也可从贴图右键菜单、托盘菜单或 cap 搜索里操作</source>
        <translation>Создавайте группы снимков для разных задач: при смене группы показываются только её снимки; при удалении группы её снимки переходят в группу «По умолчанию». То же доступно в контекстном меню снимка, меню в трее и поиске cap</translation>
    </message>
    <message>
        <source>显示全部</source>
        <translation>Показать все</translation>
    </message>
    <message>
        <source>新分组名称</source>
        <translation>Новая группа</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>Создать</translation>
    </message>
    <message>
        <source>智能打码</source>
        <translation>Умное скрытие</translation>
    </message>
    <message>
        <source>在打码工具里点“智能打码”（或按 Shift+B），自动找出图里的手机号、身份证号、银行卡号、邮箱、密钥和密码、本机用户名，一次全部盖住，Ctrl+Z 一次撤销。识别在本机完成，图和文字都不会发出去；自动找的可能有漏，发出去前再看一眼</source>
        <translation>«Умное скрытие» в инструменте скрытия (или Shift+B) находит на изображении телефоны, номера паспортов и банковских карт, адреса почты, ключи и пароли, имя пользователя компьютера и скрывает всё сразу, Ctrl+Z отменяет одним действием. Распознавание идёт на этом компьютере, изображение и текст никуда не отправляются; поиск мог что-то пропустить, проверьте перед отправкой</translation>
    </message>
    <message>
        <source>框选后自动识别</source>
        <translation>Искать сразу после выделения</translation>
    </message>
    <message>
        <source>选好区域停一会儿，就在后台找要打码的内容，找到了在工具条边上提示“发现 N 处”。关掉后，点“智能打码”时才识别</source>
        <translation>Если после выделения немного подождать, в фоне ищется то, что нужно скрыть, и у панели появляется «Найдено мест: N». Если выключить, поиск идёт только по «Умное скрытие»</translation>
    </message>
    <message>
        <source>也打码 IP 和 MAC 地址</source>
        <translation>Скрывать и IP- и MAC-адреса</translation>
    </message>
    <message>
        <source>把所有文字都打码</source>
        <translation>Скрывать весь текст</translation>
    </message>
    <message>
        <source>点“智能打码”就盖住图里每一行字</source>
        <translation>«Умное скрытие» закрывает каждую строку текста на изображении</translation>
    </message>
    <message>
        <source>我自己的词</source>
        <translation>Мои слова</translation>
    </message>
    <message>
        <source>图里出现这些词就打码，用逗号隔开，比如项目代号、客户名</source>
        <translation>Эти слова скрываются, если встречаются на изображении; перечислите через запятую, например кодовые названия проектов и имена клиентов</translation>
    </message>
    <message>
        <source>工具条上的按钮</source>
        <translation>Кнопки панели инструментов</translation>
    </message>
    <message>
        <source>下面就是截图时的工具条，上面一行靠近选区。按住按钮拖动可以换位置，也能拖到另一行；点一下隐藏或显示，隐藏后快捷键仍可使用。识别文字没有快捷键，隐藏后可在“鼠标”分类设置动作。</source>
        <translation>Ниже — панель инструментов снимка, верхний ряд ближе к области. Перетаскивайте кнопки, чтобы поменять порядок, в том числе в другой ряд; щелчок скрывает или показывает кнопку, клавиши скрытых кнопок работают. У распознавания текста нет клавиши: если скрыть его кнопку, назначьте действие на вкладке «Мышь».</translation>
    </message>
    <message>
        <source>现在截图时不会出现工具条</source>
        <translation>Сейчас во время снимка панель инструментов не появляется</translation>
    </message>
    <message>
        <source>“选好就复制”开着：松开鼠标或点选窗口就直接复制并结束。要用工具条标注，先把它关掉。</source>
        <translation>Включено «Копировать сразу после выделения»: снимок копируется и закрывается, как только отпущена кнопка мыши или выбрано окно. Чтобы делать пометки на панели, выключите этот параметр.</translation>
    </message>
    <message>
        <source>关闭“选好就复制”</source>
        <translation>Выключить «Копировать сразу после выделения»</translation>
    </message>
    <message>
        <source>按钮的顺序和显示</source>
        <translation>Порядок и видимость кнопок</translation>
    </message>
    <message>
        <source>快捷键</source>
        <comment>tab</comment>
        <translation>Сочетания</translation>
    </message>
    <message>
        <source>贴图</source>
        <comment>tab</comment>
        <translation>Закреплённые снимки</translation>
    </message>
    <message>
        <source>关着时绳上只挂你送上去的图：截图或编辑时按 F4（可在“按键”里改）或点工具条上的衣架按钮，贴图上按 F4 或右键“挂到晾衣绳”。打开后每张复制、保存或贴图的截图都会自己上绳</source>
        <translation>Если выключено, на верёвке висят только снимки, отправленные вами: F4 во время снимка или правки (меняется на вкладке «Клавиши») или кнопка с вешалкой на панели, F4 или «Повесить на верёвку» в меню закреплённого снимка. Если включено, туда сам попадает каждый скопированный, сохранённый или закреплённый снимок</translation>
    </message>
</context>
<context>
    <name>CaptureOverlay</name>
    <message>
        <source>截图</source>
        <translation>Снимок</translation>
    </message>
    <message>
        <source>位置 %1, %2</source>
        <translation>Позиция %1, %2</translation>
    </message>
    <message>
        <source>单击取色 · Esc 取消</source>
        <translation>Щелчок — взять цвет · Esc — отмена</translation>
    </message>
    <message>
        <source>C 复制 · Shift 换格式</source>
        <translation>C копия · Shift тип</translation>
    </message>
    <message>
        <source>最近选区 %1/%2 · R / Shift+R</source>
        <translation>Последняя область %1/%2 · R / Shift+R</translation>
    </message>
</context>
<context>
    <name>CaptureSaveButton</name>
    <message>
        <source>保存到原文件 %1（%2）</source>
        <translation>Сохранить в исходный файл %1 (%2)</translation>
    </message>
    <message>
        <source>保存到原文件 %1</source>
        <translation>Сохранить в исходный файл %1</translation>
    </message>
    <message>
        <source>保存（%1）</source>
        <translation>Сохранить (%1)</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>另存为…（%1）</source>
        <translation>Сохранить как… (%1)</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Сохранить как…</translation>
    </message>
    <message>
        <source>更多保存选项</source>
        <translation>Другие способы сохранения</translation>
    </message>
    <message>
        <source>保存到旧路径</source>
        <translation>Сохранить по прежнему пути</translation>
    </message>
    <message>
        <source>保存到截图文件夹</source>
        <translation>Сохранить в папку снимков</translation>
    </message>
    <message>
        <source>保存为 PDF…</source>
        <translation>Сохранить как PDF…</translation>
    </message>
</context>
<context>
    <name>CaptureSettingsPage</name>
    <message>
        <source>截图</source>
        <translation>Снимок</translation>
    </message>
    <message>
        <source>截图设置分类</source>
        <translation>Разделы настроек снимков</translation>
    </message>
</context>
<context>
    <name>CaptureSettingsWindow</name>
    <message>
        <source>截图设置</source>
        <translation>Настройки снимков</translation>
    </message>
</context>
<context>
    <name>CaptureSizeBox</name>
    <message>
        <source>输入尺寸或选预设（F）</source>
        <translation>Ввести размер или выбрать заготовку (F)</translation>
    </message>
    <message>
        <source>宽度（像素）</source>
        <translation>Ширина (пикселей)</translation>
    </message>
    <message>
        <source>高度（像素）</source>
        <translation>Высота (пикселей)</translation>
    </message>
    <message>
        <source>取消锁定比例</source>
        <translation>Не сохранять пропорции</translation>
    </message>
    <message>
        <source>锁定比例</source>
        <translation>Сохранять пропорции</translation>
    </message>
    <message>
        <source>预设尺寸</source>
        <translation>Заготовки размеров</translation>
    </message>
    <message>
        <source>删除这个预设</source>
        <translation>Удалить эту заготовку</translation>
    </message>
    <message>
        <source>比例</source>
        <translation>Пропорции</translation>
    </message>
    <message>
        <source>存为预设</source>
        <translation>Сохранить как заготовку</translation>
    </message>
    <message>
        <source>预设已满</source>
        <translation>Заготовок больше не добавить</translation>
    </message>
    <message>
        <source>已在预设里</source>
        <translation>Уже среди заготовок</translation>
    </message>
</context>
<context>
    <name>CaptureToolbarButtons</name>
    <message>
        <source>撤销</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Распознать текст</translation>
    </message>
    <message>
        <source>识别表格</source>
        <translation>Распознать таблицу</translation>
    </message>
    <message>
        <source>公式识别</source>
        <translation>Распознать формулу</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Перевести</translation>
    </message>
    <message>
        <source>二维码</source>
        <translation>QR-код</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Длинный снимок</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Запись экрана</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Задержка</translation>
    </message>
    <message>
        <source>圆角</source>
        <translation>Скругление</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Закрепить на экране</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Повесить на верёвку</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>全部按键</source>
        <translation>Все клавиши</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
</context>
<context>
    <name>CaptureToolbarEditor</name>
    <message>
        <source>工具条上的按钮</source>
        <translation>Кнопки панели инструментов</translation>
    </message>
    <message>
        <source>方向键选按钮，空格显示或隐藏，Ctrl 加方向键移动</source>
        <translation>Стрелки — выбор кнопки, пробел — показать или скрыть, Ctrl+стрелки — переместить</translation>
    </message>
    <message>
        <source>%1（已隐藏）</source>
        <translation>%1 (скрыта)</translation>
    </message>
</context>
<context>
    <name>EditWindow</name>
    <message>
        <source>编辑图片</source>
        <translation>Редактор изображений</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Масштаб</translation>
    </message>
</context>
<context>
    <name>FormulaPanel</name>
    <message>
        <source>论文、公式编辑器</source>
        <translation>Научные статьи, редакторы</translation>
    </message>
    <message>
        <source>笔记软件，$$ 包围</source>
        <translation>Приложения для заметок, в $$</translation>
    </message>
    <message>
        <source>Word 公式</source>
        <translation>Уравнение Word</translation>
    </message>
    <message>
        <source>粘贴到 Word 即为公式</source>
        <translation>Редактируется в Word</translation>
    </message>
    <message>
        <source>Typst 文档</source>
        <translation>Документы Typst</translation>
    </message>
    <message>
        <source>公式识别</source>
        <translation>Распознавание формул</translation>
    </message>
    <message>
        <source>这个 Quillet 版本还不能下载公式识别模型，请先更新 Quillet。</source>
        <translation>Эта версия Quillet не может скачать модель распознавания формул, сначала обновите Quillet.</translation>
    </message>
    <message>
        <source>正在下载公式识别模型… %1%</source>
        <translation>Скачивание модели распознавания формул… %1%</translation>
    </message>
    <message>
        <source>公式识别需要先下载识别模型（%1），之后在本机识别，图片不会上传。</source>
        <translation>Распознавание формул требует предварительного скачивания модели (%1). Затем чтение на этом ПК, картинка не загружается.</translation>
    </message>
    <message>
        <source>约 120 MB</source>
        <translation>около 120 МБ</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>下载模型</source>
        <translation>Скачать модель</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>复制格式</source>
        <translation>Копировать как</translation>
    </message>
    <message>
        <source>原始图像</source>
        <translation>Картинка</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Результат</translation>
    </message>
    <message>
        <source>正在识别…</source>
        <translation>Читаем…</translation>
    </message>
    <message>
        <source>在下面输入 LaTeX，这里显示公式。</source>
        <translation>Введите LaTeX ниже, чтобы увидеть формулу здесь.</translation>
    </message>
    <message>
        <source>公式有误，暂时无法显示，请检查括号是否成对。</source>
        <translation>В формуле допущена ошибка, временно не отображается. Проверьте, правильно ли скобки парятся.</translation>
    </message>
    <message>
        <source>可能不准确，请对照原图检查</source>
        <translation>Может быть неточно, проверьте на оригинале</translation>
    </message>
    <message>
        <source>LaTeX 源码</source>
        <translation>LaTeX-исходный код</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>复制 %1</source>
        <translation>Копировать %1</translation>
    </message>
    <message>
        <source>复制为图片</source>
        <translation>Копировать как картинку</translation>
    </message>
    <message>
        <source>保存为 PNG…</source>
        <translation>Сохранить как PNG…</translation>
    </message>
    <message>
        <source>保存为 SVG…</source>
        <translation>Сохранить как SVG…</translation>
    </message>
</context>
<context>
    <name>GifExport</name>
    <message>
        <source>文件已存在，请选择其他保存名称。</source>
        <translation>Файл уже существует, выберите другое имя.</translation>
    </message>
    <message>
        <source>无法创建 GIF 文件，请检查保存位置和剩余空间。</source>
        <translation>Не удалось создать файл GIF. Проверьте папку сохранения и свободное место.</translation>
    </message>
    <message>
        <source>无法生成 GIF（错误 %1）。</source>
        <translation>Не удалось создать GIF (ошибка %1).</translation>
    </message>
    <message>
        <source>无法保存 GIF，请检查文件是否已存在或磁盘是否已满。</source>
        <translation>Не удалось сохранить GIF. Проверьте, не существует ли уже файл и не заполнен ли диск.</translation>
    </message>
</context>
<context>
    <name>HotkeyRecorder</name>
    <message>
        <source>请按下组合键…</source>
        <translation>Нажмите сочетание клавиш…</translation>
    </message>
    <message>
        <source>点击设置快捷键</source>
        <translation>Задать сочетание</translation>
    </message>
    <message>
        <source>这个键不能用，换一个试试</source>
        <translation>Клавиша не подходит</translation>
    </message>
    <message>
        <source>请同时按住 Ctrl、Alt 或 Win</source>
        <translation>Нужен Ctrl, Alt или Win</translation>
    </message>
    <message>
        <source>这个快捷键与其他操作冲突</source>
        <translation>Эта горячая клавиша занята другим действием</translation>
    </message>
    <message>
        <source>正在录制快捷键</source>
        <translation>Запись горячей клавиши</translation>
    </message>
    <message>
        <source>录制快捷键</source>
        <translation>Записать горячую клавишу</translation>
    </message>
</context>
<context>
    <name>InputBox</name>
    <message>
        <source>清空</source>
        <translation>Очистить</translation>
    </message>
</context>
<context>
    <name>LongCapturePanel</name>
    <message>
        <source>等待滚动</source>
        <translation>Ожидание прокрутки</translation>
    </message>
    <message>
        <source>拼接中</source>
        <translation>Склейка</translation>
    </message>
    <message>
        <source>已截取的内容</source>
        <translation>Снятое содержимое</translation>
    </message>
    <message>
        <source>需要接回</source>
        <translation>Нужно вернуться</translation>
    </message>
    <message>
        <source>到上限</source>
        <translation>Достигнут предел</translation>
    </message>
    <message>
        <source>慢速</source>
        <translation>Медленно</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Обычно</translation>
    </message>
    <message>
        <source>快速</source>
        <translation>Быстро</translation>
    </message>
    <message>
        <source>宽 %1 像素</source>
        <translation>Ширина %1 пикс.</translation>
    </message>
    <message>
        <source>高 %1 像素</source>
        <translation>Высота %1 пикс.</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Длинный снимок</translation>
    </message>
    <message>
        <source>横向</source>
        <translation>Горизонтально</translation>
    </message>
    <message>
        <source>竖向</source>
        <translation>Вертикально</translation>
    </message>
    <message>
        <source>横向长截图，点一下改成竖向</source>
        <translation>Горизонтальный длинный снимок, щёлкните, чтобы сделать вертикальным</translation>
    </message>
    <message>
        <source>竖向长截图，点一下改成横向</source>
        <translation>Вертикальный длинный снимок, щёлкните, чтобы сделать горизонтальным</translation>
    </message>
    <message>
        <source>自动滚动速度：%1，点一下切换</source>
        <translation>Скорость автопрокрутки — %1. Щёлкните, чтобы сменить</translation>
    </message>
    <message>
        <source>自动滚动</source>
        <translation>Автопрокрутка</translation>
    </message>
    <message>
        <source>有一段是推测着接上的，请检查预览</source>
        <translation>Один фрагмент склеен предположительно, проверьте предпросмотр</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Предпросмотр</translation>
    </message>
    <message>
        <source>诊断</source>
        <translation>Диагностика</translation>
    </message>
    <message>
        <source>复制诊断信息</source>
        <translation>Копировать диагностические данные</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Закрепить</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>完成并编辑</source>
        <translation>Завершить и изменить</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>长图预览</source>
        <translation>Предпросмотр длинного снимка</translation>
    </message>
    <message>
        <source>等第一帧…</source>
        <translation>Ожидание первого кадра…</translation>
    </message>
</context>
<context>
    <name>OcrBubble</name>
    <message>
        <source>正在识别…</source>
        <translation>Распознавание…</translation>
    </message>
    <message>
        <source>已复制识别的文字</source>
        <translation>Текст скопирован</translation>
    </message>
    <message>
        <source>已复制为表格</source>
        <translation>Скопировано как таблица</translation>
    </message>
    <message>
        <source>未检测到表格，已复制纯文字</source>
        <translation>Таблица не найдена, скопирован простой текст</translation>
    </message>
    <message>
        <source>没识别到文字</source>
        <translation>Текст не распознан</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Распознать текст</translation>
    </message>
    <message>
        <source>取消钉住</source>
        <translation>Открепить</translation>
    </message>
    <message>
        <source>钉住</source>
        <translation>Прикрепить</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>OcrPanel</name>
    <message>
        <source>识别结果</source>
        <translation>Результат распознавания</translation>
    </message>
    <message>
        <source>复制全部</source>
        <translation>Копировать всё</translation>
    </message>
    <message>
        <source>复制为表格</source>
        <translation>Копировать как таблицу</translation>
    </message>
    <message>
        <source>打开链接</source>
        <translation>Открыть ссылку</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Перевести</translation>
    </message>
    <message>
        <source>用它搜索</source>
        <translation>Найти</translation>
    </message>
    <message>
        <source>网页搜索</source>
        <translation>Найти в интернете</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Скопировано</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>收起原图</source>
        <translation>Скрыть оригинал</translation>
    </message>
    <message>
        <source>原图对照</source>
        <translation>Сравнить с оригиналом</translation>
    </message>
    <message>
        <source>缩小到整张可见</source>
        <translation>Уменьшить, чтобы видеть целиком</translation>
    </message>
    <message>
        <source>按原始大小显示</source>
        <translation>Показать в исходном размере</translation>
    </message>
    <message>
        <source>（Ctrl+滚轮缩放）</source>
        <translation>(Ctrl+колесо — масштаб)</translation>
    </message>
    <message>
        <source>还原原始换行</source>
        <translation>Вернуть исходные переносы</translation>
    </message>
    <message>
        <source>合并段落内的换行</source>
        <translation>Объединить переносы внутри абзацев</translation>
    </message>
    <message>
        <source>识别语言：认韩文、俄文、阿拉伯文等其他语言…</source>
        <translation>Языки распознавания: корейский, русский, арабский и другие…</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>复制选中的文字</source>
        <translation>Копировать выделенный текст</translation>
    </message>
    <message>
        <source>正在识别…</source>
        <translation>Распознавание…</translation>
    </message>
    <message>
        <source>安装增强文字识别…</source>
        <translation>Установить улучшенное распознавание текста…</translation>
    </message>
    <message>
        <source>译文</source>
        <translation>Перевод</translation>
    </message>
    <message>
        <source>复制译文</source>
        <translation>Копировать перевод</translation>
    </message>
    <message>
        <source>收起译文</source>
        <translation>Скрыть перевод</translation>
    </message>
    <message>
        <source>正在翻译…</source>
        <translation>Перевод…</translation>
    </message>
    <message>
        <source>安装翻译插件…</source>
        <translation>Установить модуль перевода…</translation>
    </message>
    <message>
        <source>打开翻译插件…</source>
        <translation>Включить модуль перевода…</translation>
    </message>
    <message>
        <source>设置翻译服务…</source>
        <translation>Настроить службу перевода…</translation>
    </message>
</context>
<context>
    <name>PinGroupPrompt</name>
    <message>
        <source>新建贴图分组</source>
        <translation>Создать группу снимков</translation>
    </message>
    <message>
        <source>输入分组名称，用于按工作场景分组显示贴图</source>
        <translation>Введите название группы, чтобы показывать закреплённые снимки по рабочим задачам</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>例如：工作、参考、设计</source>
        <translation>Например: работа, справка, дизайн</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>PresenterOverlay</name>
    <message>
        <source>演示</source>
        <translation>Презентация</translation>
    </message>
</context>
<context>
    <name>PresenterToolbar</name>
    <message>
        <source>演示工具条</source>
        <translation>Панель презентации</translation>
    </message>
    <message>
        <source>按住拖动工具条</source>
        <translation>Тяните, чтобы переместить панель</translation>
    </message>
    <message>
        <source>激光笔：按住拖动，留下渐隐的红色轨迹</source>
        <translation>Лазерная указка: тяните, чтобы оставить тающий красный след</translation>
    </message>
    <message>
        <source>颜色和粗细</source>
        <translation>Цвет и толщина</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>清屏（可撤销）</source>
        <translation>Очистить экран (можно отменить)</translation>
    </message>
    <message>
        <source>白板</source>
        <translation>Белая доска</translation>
    </message>
    <message>
        <source>黑板</source>
        <translation>Чёрная доска</translation>
    </message>
    <message>
        <source>回到画笔</source>
        <translation>Вернуться к перу</translation>
    </message>
    <message>
        <source>穿透：操作下面的程序，笔迹留着</source>
        <translation>Сквозной режим: работать с программой под рисунком, нарисованное остаётся</translation>
    </message>
    <message>
        <source>展开工具条</source>
        <translation>Развернуть панель</translation>
    </message>
    <message>
        <source>收起工具条</source>
        <translation>Свернуть панель</translation>
    </message>
    <message>
        <source>结束演示（笔迹不保留）</source>
        <translation>Завершить презентацию (рисунки не сохранятся)</translation>
    </message>
</context>
<context>
    <name>Recording</name>
    <message>
        <source>录制屏幕已断开或关闭</source>
        <translation>Записываемый экран отключён или выключен</translation>
    </message>
    <message>
        <source>系统声音不可用，请检查播放设备，或关闭“系统声音”</source>
        <translation>Системный звук недоступен. Проверьте устройство воспроизведения или выключите «Системный звук»</translation>
    </message>
    <message>
        <source>麦克风不可用，请检查设备与系统的麦克风设置，或关闭“麦克风”</source>
        <translation>Микрофон недоступен. Проверьте устройство и системные настройки микрофона или выключите «Микрофон»</translation>
    </message>
    <message>
        <source>Quillet 区域录屏 — clear text 0123456789 · H.264 / MP4</source>
        <translation>Quillet: запись области — clear text 0123456789 · H.264 / MP4</translation>
    </message>
    <message>
        <source>录屏组件缺失或已损坏，无法录屏。请重新安装 Quillet。</source>
        <translation>Компонент записи экрана отсутствует или повреждён, запись невозможна. Переустановите Quillet.</translation>
    </message>
    <message>
        <source>录屏请求无效（%1）。</source>
        <translation>Недопустимый запрос записи (%1).</translation>
    </message>
    <message>
        <source>无法完成保存，录制文件保留在：%1</source>
        <translation>Не удалось завершить сохранение, файл записи оставлен здесь: %1</translation>
    </message>
    <message>
        <source>录屏失败：%1（0x%2）</source>
        <translation>Запись не удалась: %1 (0x%2)</translation>
    </message>
    <message>
        <source>录屏失败：%1</source>
        <translation>Запись не удалась: %1</translation>
    </message>
    <message>
        <source>录屏路径已存在，或录制区域 / 帧率不可用</source>
        <translation>Файл записи уже существует, либо область или частота кадров недоступны</translation>
    </message>
    <message>
        <source>无法写入录屏文件夹：%1</source>
        <translation>Не удалось записать в папку записей: %1</translation>
    </message>
    <message>
        <source>无法启动录屏工作进程：%1</source>
        <translation>Не удалось запустить процесс записи: %1</translation>
    </message>
    <message>
        <source>录屏工作进程未响应或意外退出（%1）。请重试；已恢复操作。</source>
        <translation>Процесс записи перестал отвечать или неожиданно завершился (%1). Управление снова доступно, повторите попытку.</translation>
    </message>
    <message>
        <source>未完成的录制文件保留在：%1</source>
        <translation>Незавершённая запись оставлена здесь: %1</translation>
    </message>
    <message>
        <source>无法创建 GIF 临时文件夹，请检查保存位置和剩余空间。</source>
        <translation>Не удалось создать временную папку для GIF. Проверьте папку сохранения и свободное место.</translation>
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
        <translation>10 кадр/с, до 960 пикселей по длинной стороне. Для простых действий.</translation>
    </message>
    <message>
        <source>15 帧/秒，最长边 1280 像素，兼顾清晰度和体积。</source>
        <translation>15 кадр/с, до 1280 пикселей по длинной стороне. Баланс чёткости и размера.</translation>
    </message>
    <message>
        <source>20 帧/秒，最长边 1920 像素，文件可能较大。</source>
        <translation>20 кадр/с, до 1920 пикселей по длинной стороне. Файлы могут быть большими.</translation>
    </message>
    <message>
        <source>20 帧/秒，保持原始尺寸，文件最大。</source>
        <translation>20 кадр/с в исходном размере. Самые большие файлы.</translation>
    </message>
    <message>
        <source>文件最小，细节略有损失，适合简单操作。</source>
        <translation>Самый маленький файл, детали немного теряются. Для простых действий.</translation>
    </message>
    <message>
        <source>兼顾清晰度和文件大小。</source>
        <translation>Баланс чёткости и размера файла.</translation>
    </message>
    <message>
        <source>细节更锐利，文件更大。</source>
        <translation>Детали чётче, файлы больше.</translation>
    </message>
    <message>
        <source>最清晰，文件也最大。选区不超过 1920 × 1080 时按 2 倍尺寸保存，彩色小字和屏幕上一样清楚。</source>
        <translation>Самое чёткое, и файлы самые большие. Область до 1920 × 1080 сохраняется в двойном размере, мелкий цветной текст остаётся таким же чётким, как на экране.</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Вкл.</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>画质</source>
        <translation>Качество</translation>
    </message>
    <message>
        <source>小体积</source>
        <translation>Малый размер</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Стандартное</translation>
    </message>
    <message>
        <source>高清</source>
        <translation>Высокое</translation>
    </message>
    <message>
        <source>超清</source>
        <translation>Сверхвысокое</translation>
    </message>
    <message>
        <source>帧率</source>
        <translation>Частота кадров</translation>
    </message>
    <message>
        <source>15 帧</source>
        <translation>15 кадр/с</translation>
    </message>
    <message>
        <source>每秒 15 帧，文件最小，适合文字和简单操作。</source>
        <translation>15 кадров в секунду: самые маленькие файлы, для текста и простых действий.</translation>
    </message>
    <message>
        <source>30 帧</source>
        <translation>30 кадр/с</translation>
    </message>
    <message>
        <source>每秒 30 帧，流畅，适合大多数情况。</source>
        <translation>30 кадров в секунду: плавно, подходит для большинства записей.</translation>
    </message>
    <message>
        <source>60 帧</source>
        <translation>60 кадр/с</translation>
    </message>
    <message>
        <source>每秒 60 帧，最顺滑，适合游戏、动画和滚动；文件更大，也更吃电脑性能。</source>
        <translation>60 кадров в секунду: плавнее всего, для игр, анимации и прокрутки. Файлы больше, и компьютер нагружается сильнее.</translation>
    </message>
    <message>
        <source>%1 帧/秒，随画质</source>
        <translation>%1 кадр/с, по качеству</translation>
    </message>
    <message>
        <source>鼠标</source>
        <translation>Мышь</translation>
    </message>
    <message>
        <source>鼠标指针</source>
        <translation>Указатель мыши</translation>
    </message>
    <message>
        <source>点击高亮</source>
        <translation>Подсветка щелчков</translation>
    </message>
    <message>
        <source>鼠标拖尾</source>
        <translation>След указателя</translation>
    </message>
    <message>
        <source>鼠标按键</source>
        <translation>Кнопки мыши</translation>
    </message>
    <message>
        <source>3 秒倒计时</source>
        <translation>Отсчёт 3 с</translation>
    </message>
    <message>
        <source>按键</source>
        <translation>Клавиши</translation>
    </message>
    <message>
        <source>显示按键</source>
        <translation>Показ клавиш</translation>
    </message>
    <message>
        <source>不显示</source>
        <translation>Не показывать</translation>
    </message>
    <message>
        <source>仅快捷键</source>
        <translation>Только сочетания</translation>
    </message>
    <message>
        <source>“仅快捷键”显示组合键和功能键，不显示输入的文字。</source>
        <translation>«Только сочетания» показывает сочетания и функциональные клавиши, но не вводимый текст.</translation>
    </message>
    <message>
        <source>全部按键</source>
        <translation>Все клавиши</translation>
    </message>
    <message>
        <source>全部按键会录下输入的文字和密码，输入密码前请暂停。</source>
        <translation>«Все клавиши» записывают вводимый текст и пароли, ставьте запись на паузу перед вводом пароля.</translation>
    </message>
    <message>
        <source>按键显示位置</source>
        <translation>Где показывать клавиши</translation>
    </message>
    <message>
        <source>左上角</source>
        <translation>Слева вверху</translation>
    </message>
    <message>
        <source>顶部中间</source>
        <translation>Сверху по центру</translation>
    </message>
    <message>
        <source>右上角</source>
        <translation>Справа вверху</translation>
    </message>
    <message>
        <source>左下角</source>
        <translation>Слева внизу</translation>
    </message>
    <message>
        <source>底部中间</source>
        <translation>Снизу по центру</translation>
    </message>
    <message>
        <source>右下角</source>
        <translation>Справа внизу</translation>
    </message>
    <message>
        <source>按键显示在%1</source>
        <translation>Клавиши показываются: %1</translation>
    </message>
    <message>
        <source>保存到</source>
        <translation>Сохранять в</translation>
    </message>
    <message>
        <source>更改保存文件夹</source>
        <translation>Изменить папку сохранения</translation>
    </message>
</context>
<context>
    <name>RecordingPanel</name>
    <message>
        <source>录屏</source>
        <translation>Запись экрана</translation>
    </message>
    <message>
        <source>选区</source>
        <translation>Область</translation>
    </message>
    <message>
        <source>录制原来选择的区域</source>
        <translation>Записывать выбранную ранее область</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Весь экран</translation>
    </message>
    <message>
        <source>录制选区所在的整个屏幕，包含任务栏</source>
        <translation>Записывать весь экран, на котором область, вместе с панелью задач</translation>
    </message>
    <message>
        <source>MP4 视频</source>
        <translation>Видео MP4</translation>
    </message>
    <message>
        <source>GIF 动图</source>
        <translation>Анимация GIF</translation>
    </message>
    <message>
        <source>已暂停 · %1</source>
        <translation>Пауза · %1</translation>
    </message>
    <message>
        <source>GIF 不含音频</source>
        <translation>В GIF нет звука</translation>
    </message>
    <message>
        <source>系统声音：%1</source>
        <translation>Системный звук: %1</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Вкл.</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>麦克风：%1</source>
        <translation>Микрофон: %1</translation>
    </message>
    <message>
        <source>录屏选项</source>
        <translation>Параметры записи</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Воспроизвести</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Открыть папку</translation>
    </message>
    <message>
        <source>复制文件</source>
        <translation>Копировать файл</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Продолжить</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>再录一段</source>
        <translation>Записать ещё</translation>
    </message>
    <message>
        <source>重新设置</source>
        <translation>Изменить параметры</translation>
    </message>
    <message>
        <source>在屏幕上画（画笔、箭头、文字等都会录进视频）；Esc 或右键把鼠标还给屏幕，再点一次结束</source>
        <translation>Рисовать на экране (перо, стрелки, текст и прочее попадут в запись); Esc или правый щелчок возвращает мышь экрану, повторный щелчок завершает</translation>
    </message>
    <message>
        <source>放弃本次录制（不保存）</source>
        <translation>Отказаться от этой записи (без сохранения)</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Начать запись</translation>
    </message>
    <message>
        <source>立即开始</source>
        <translation>Начать сейчас</translation>
    </message>
    <message>
        <source>保存中…</source>
        <translation>Сохранение…</translation>
    </message>
    <message>
        <source>停止并保存</source>
        <translation>Остановить и сохранить</translation>
    </message>
    <message>
        <source>按 Enter 开始；再次按截图快捷键停止。控制条不会录入视频。</source>
        <translation>Enter — начать; повторное нажатие горячей клавиши снимка — остановить. Панель управления в запись не попадает.</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>正在显示全部按键；输入密码前请暂停。</source>
        <translation>Показываются все клавиши; ставьте запись на паузу перед вводом пароля.</translation>
    </message>
</context>
<context>
    <name>ScopeTabs</name>
    <message>
        <source>全部</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>Файлы</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Содержимое</translation>
    </message>
</context>
<context>
    <name>SettingRow</name>
    <message>
        <source>打开后可以设置：%1</source>
        <translation>После включения можно настроить: %1</translation>
    </message>
</context>
<context>
    <name>SettingsSectionLead</name>
    <message>
        <source>在“%1”中查看</source>
        <translation>Смотреть в «%1»</translation>
    </message>
</context>
<context>
    <name>ToggleSwitch</name>
    <message>
        <source>开</source>
        <translation>Вкл.</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Свой вариант</translation>
    </message>
</context>
<context>
    <name>qx::WindowFrame</name>
    <message>
        <source>关闭(&amp;C)	Alt+F4</source>
        <translation>&amp;Закрыть	Alt+F4</translation>
    </message>
    <message>
        <source>还原(&amp;R)</source>
        <translation>&amp;Восстановить</translation>
    </message>
    <message>
        <source>移动(&amp;M)</source>
        <translation>&amp;Переместить</translation>
    </message>
    <message>
        <source>大小(&amp;S)</source>
        <translation>&amp;Размер</translation>
    </message>
    <message>
        <source>最小化(&amp;N)</source>
        <translation>&amp;Свернуть</translation>
    </message>
    <message>
        <source>最大化(&amp;X)</source>
        <translation>Р&amp;азвернуть</translation>
    </message>
</context>
<context>
    <name>qx::capture::AnnotationModel</name>
    <message>
        <source>撤回节点</source>
        <translation>Убрать точку</translation>
    </message>
    <message>
        <source>只能在图片里画</source>
        <translation>Рисовать можно только на изображении</translation>
    </message>
    <message>
        <source>只能在选区里画</source>
        <translation>Рисовать можно только в выделенной области</translation>
    </message>
    <message>
        <source>单击添加节点 · 双击/回车结束，箭头在最后一点 · 退格撤回 · Esc 取消</source>
        <translation>Щелчок — добавить точку · двойной щелчок/Enter — закончить, стрелка в последней точке · Backspace — убрать точку · Esc — отмена</translation>
    </message>
    <message>
        <source>单击添加节点 · 点击起点闭合 · 双击/回车结束 · 退格撤回 · Esc 取消</source>
        <translation>Щелчок — добавить точку · щелчок по первой точке — замкнуть · двойной щелчок/Enter — закончить · Backspace — убрать точку · Esc — отмена</translation>
    </message>
    <message>
        <source>%1 个对象</source>
        <translation>Объектов: %1</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>点一下文字就能打码，再点一下取消</source>
        <translation>Щёлкните по тексту, чтобы скрыть его, щёлкните ещё раз, чтобы отменить</translation>
    </message>
    <message>
        <source>没找到要打码的内容</source>
        <translation>Не найдено ничего, что нужно скрыть</translation>
    </message>
    <message>
        <source>已打码 %1 处 · Ctrl+Z 撤销</source>
        <translation>Скрыто мест: %1 · Ctrl+Z — отменить</translation>
    </message>
    <message>
        <source> · 自动找的可能有漏，发出去前再看一眼</source>
        <translation> · поиск мог что-то пропустить, проверьте перед отправкой</translation>
    </message>
    <message>
        <source>正在识别文字…</source>
        <translation>Распознаётся текст…</translation>
    </message>
</context>
<context>
    <name>qx::capture::Capture</name>
    <message>
        <source>保存为 PDF</source>
        <translation>Сохранить как PDF</translation>
    </message>
    <message>
        <source>保存截图</source>
        <translation>Сохранить снимок</translation>
    </message>
    <message>
        <source>识别文字：拖选区域，或单击窗口 · Esc 取消</source>
        <translation>Распознать текст: выделите область или щёлкните окно · Esc — отмена</translation>
    </message>
    <message>
        <source>识别表格：拖选表格区域，或单击窗口 · Esc 取消</source>
        <translation>Распознать таблицу: выделите таблицу или щёлкните окно · Esc — отмена</translation>
    </message>
    <message>
        <source>截图翻译：拖选区域，或单击窗口 · Esc 取消</source>
        <translation>Перевод снимка: выделите область или щёлкните окно · Esc — отмена</translation>
    </message>
    <message>
        <source>截图并贴图：拖选区域，或单击窗口 · Esc 取消</source>
        <translation>Снять и закрепить: выделите область или щёлкните окно · Esc — отмена</translation>
    </message>
    <message>
        <source>截图并复制：拖选区域，或单击窗口 · Esc 取消</source>
        <translation>Снять и скопировать: выделите область или щёлкните окно · Esc — отмена</translation>
    </message>
    <message>
        <source>录屏：拖选要录的区域，或单击窗口 · Esc 取消</source>
        <translation>Запись экрана: выделите область записи или щёлкните окно · Esc — отмена</translation>
    </message>
    <message>
        <source>长截图：拖选要滚动的区域，或单击窗口 · Esc 取消</source>
        <translation>Длинный снимок: выделите прокручиваемую область или щёлкните окно · Esc — отмена</translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureEditor</name>
    <message>
        <source>完成</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>已放弃修改 · Ctrl+Z 恢复</source>
        <translation>Изменения отменены · Ctrl+Z — вернуть</translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureFormula</name>
    <message>
        <source>没有图片可以识别。</source>
        <translation>К картинке для чтения нет</translation>
    </message>
    <message>
        <source>图中没有找到公式。</source>
        <translation>Формула на картинке не найдена</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Скопировано</translation>
    </message>
    <message>
        <source>公式有误，无法生成图片</source>
        <translation>В формуле есть ошибка; картинку сделать невозможно</translation>
    </message>
    <message>
        <source>已复制图片</source>
        <translation>Картинка скопирована</translation>
    </message>
    <message>
        <source>保存公式</source>
        <translation>Сохранить формулу</translation>
    </message>
    <message>
        <source>SVG 矢量图</source>
        <translation>SVG-векторная картинка</translation>
    </message>
    <message>
        <source>PNG 图片</source>
        <translation>PNG-картинка</translation>
    </message>
    <message>
        <source>无法保存到 %1</source>
        <translation>Не удалось сохранить в %1</translation>
    </message>
    <message>
        <source>已保存</source>
        <translation>Сохранено</translation>
    </message>
    <message>
        <source>公式识别模型无法加载，请在 Quillet 设置 › 剪贴板 › 公式识别模型中移除后重新下载。</source>
        <translation>Модель распознавания формул не загружена. Удалите её в Quillet Настройки › Буфер обмена › Модель распознавания формул и загрузите снова.</translation>
    </message>
    <message>
        <source>识别没有完成，请再试一次。</source>
        <translation>Распознавание не завершено. Попробуйте снова.</translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureKeys</name>
    <message>
        <source>贴到屏幕</source>
        <translation>Закрепить на экране</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Длинный снимок</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Запись экрана</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Повесить на верёвку</translation>
    </message>
    <message>
        <source>关闭贴图</source>
        <translation>Закрыть закреплённый снимок</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Распознать текст</translation>
    </message>
    <message>
        <source>复制全部文字</source>
        <translation>Копировать весь текст</translation>
    </message>
    <message>
        <source>识别公式</source>
        <translation>Распознать формулу</translation>
    </message>
    <message>
        <source>收到屏幕顶边</source>
        <translation>Убрать к верхнему краю экрана</translation>
    </message>
    <message>
        <source>收起/展开</source>
        <translation>Свернуть/развернуть</translation>
    </message>
    <message>
        <source>选取文字</source>
        <translation>Выделить текст</translation>
    </message>
    <message>
        <source>向右转</source>
        <translation>Повернуть вправо</translation>
    </message>
    <message>
        <source>向左转</source>
        <translation>Повернуть влево</translation>
    </message>
    <message>
        <source>左右翻转</source>
        <translation>Отразить по горизонтали</translation>
    </message>
    <message>
        <source>上下翻转</source>
        <translation>Отразить по вертикали</translation>
    </message>
    <message>
        <source>截图时这个键已经有用处</source>
        <translation>Эта клавиша уже занята во время снимка</translation>
    </message>
    <message>
        <source>截图时不支持这个键</source>
        <translation>Эта клавиша не поддерживается во время снимка</translation>
    </message>
    <message>
        <source>截图时数字、符号和带 Shift 的字母另有用处，请用单个字母、带上 Ctrl 或 Alt，或用功能键</source>
        <translation>Во время снимка цифры, символы и буквы с Shift уже заняты. Используйте одну букву, сочетание с Ctrl или Alt либо функциональную клавишу</translation>
    </message>
    <message>
        <source>贴图窗口不支持这个键</source>
        <translation>Эта клавиша не поддерживается в закреплённом снимке</translation>
    </message>
    <message>
        <source>贴图窗口里这个键已经有用处</source>
        <translation>Эта клавиша уже занята в закреплённом снимке</translation>
    </message>
    <message>
        <source>已被“%1”使用</source>
        <translation>Уже используется для «%1»</translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureOcr</name>
    <message>
        <source>没有图片可以识别。</source>
        <translation>Нет изображения для распознавания.</translation>
    </message>
    <message>
        <source>增强文字识别尚未安装。安装后可以离线使用，并继续识别这张图片。</source>
        <translation>Улучшенное распознавание текста не установлено. После установки оно работает без сети и продолжит распознавать это изображение.</translation>
    </message>
    <message>
        <source>识别失败：%1</source>
        <translation>Распознать не удалось: %1</translation>
    </message>
    <message>
        <source>图片里没有找到文字。</source>
        <translation>На изображении не найдено текста.</translation>
    </message>
    <message>
        <source>增强文字识别尚未安装。</source>
        <translation>Улучшенное распознавание текста не установлено.</translation>
    </message>
    <message>
        <source>翻译失败。</source>
        <translation>Перевести не удалось.</translation>
    </message>
    <message>
        <source>翻译失败：%1</source>
        <translation>Перевести не удалось: %1</translation>
    </message>
    <message>
        <source>还没有设置翻译服务，设置好后再点“翻译”。</source>
        <translation>Служба перевода ещё не настроена. Настройте её и нажмите «Перевести» ещё раз.</translation>
    </message>
    <message>
        <source>%1。设置好后再点“翻译”。</source>
        <translation>%1. После настройки нажмите «Перевести» ещё раз.</translation>
    </message>
    <message>
        <source>需要插件库里的“翻译”插件，装好后再点“翻译”。</source>
        <translation>Нужен модуль «Перевод» из каталога модулей. Установите его и нажмите «Перевести» ещё раз.</translation>
    </message>
    <message>
        <source>翻译插件关着，打开后再点“翻译”。</source>
        <translation>Модуль перевода выключен. Включите его и нажмите «Перевести» ещё раз.</translation>
    </message>
</context>
<context>
    <name>qx::capture::CaptureSession</name>
    <message>
        <source>截图晾衣绳已关闭，在截图设置里打开后才能挂</source>
        <translation>Верёвка для снимков выключена, включите её в настройках снимков</translation>
    </message>
    <message>
        <source>选区跨了多个屏幕，不能录屏</source>
        <translation>Область заходит на несколько экранов, записать её нельзя</translation>
    </message>
    <message>
        <source>选区跨了多个屏幕，不能长截图</source>
        <translation>Область заходит на несколько экранов, длинный снимок невозможен</translation>
    </message>
    <message>
        <source>选区太小，不能录屏</source>
        <translation>Область слишком мала для записи</translation>
    </message>
    <message>
        <source>选区太小，不能长截图</source>
        <translation>Область слишком мала для длинного снимка</translation>
    </message>
    <message>
        <source>已有标注：拖边框调整选区，Esc 放弃标注</source>
        <translation>Есть пометки: тяните рамку, чтобы изменить область, Esc — отказаться от пометок</translation>
    </message>
    <message>
        <source>已放弃这次的标注 · Ctrl+Z 恢复</source>
        <translation>Пометки этого снимка отброшены · Ctrl+Z — вернуть</translation>
    </message>
    <message>
        <source>已取消选区 · 再点一次右键退出截图</source>
        <translation>Выделение снято · ещё один правый щелчок — выйти из режима снимка</translation>
    </message>
    <message>
        <source>已关闭快捷键提示 · 按 ? 临时显示，截图设置里可重新打开</source>
        <translation>Подсказки по клавишам выключены · ? — показать на время, снова включаются в настройках снимков</translation>
    </message>
    <message>
        <source>只检测窗口 · Tab 切换</source>
        <translation>Только окна · Tab — переключить</translation>
    </message>
    <message>
        <source>检测界面元素 · Tab 切换</source>
        <translation>Элементы интерфейса · Tab — переключить</translation>
    </message>
    <message>
        <source>HEX 不带 #</source>
        <translation>HEX без #</translation>
    </message>
    <message>
        <source>颜色格式：%1</source>
        <translation>Формат цвета: %1</translation>
    </message>
    <message>
        <source>已锁定比例 %1 : %2 · 拖动框选</source>
        <translation>Пропорции закреплены %1 : %2 · выделите область мышью</translation>
    </message>
    <message>
        <source>先完成或放弃标注，再恢复选区</source>
        <translation>Сначала завершите пометки или откажитесь от них, затем восстанавливайте область</translation>
    </message>
    <message>
        <source>最近选区所在的显示器已断开</source>
        <translation>Монитор последней области отключён</translation>
    </message>
    <message>
        <source>还没有最近选区，完成一次截图后即可恢复</source>
        <translation>Последних областей пока нет, они появятся после первого снимка</translation>
    </message>
</context>
<context>
    <name>qx::capture::CountdownWindow</name>
    <message>
        <source>秒后截图
点这里取消</source>
        <translation>с до снимка
Щёлкните для отмены</translation>
    </message>
    <message>
        <source>Quillet 延时截图</source>
        <translation>Снимок с задержкой Quillet</translation>
    </message>
</context>
<context>
    <name>qx::capture::LongCapture</name>
    <message>
        <source>正在自动滚动，移动鼠标可暂停。Enter 完成，Esc 取消</source>
        <translation>Идёт автопрокрутка, пошевелите мышью, чтобы приостановить. Enter — готово, Esc — отмена</translation>
    </message>
    <message>
        <source>在区域内向左或向右滚动（Shift+滚轮），滚完按 Enter 或点“完成”</source>
        <translation>Прокручивайте область влево или вправо (Shift+колесо), затем нажмите Enter или «Готово»</translation>
    </message>
    <message>
        <source>在区域内向上或向下滚动，滚完按 Enter 或点“完成”</source>
        <translation>Прокручивайте область вверх или вниз, затем нажмите Enter или «Готово»</translation>
    </message>
    <message>
        <source>已暂停：把鼠标移回要滚动的区域继续，或点“完成”</source>
        <translation>Пауза: верните указатель в прокручиваемую область, чтобы продолжить, или нажмите «Готово»</translation>
    </message>
    <message>
        <source>这个程序以管理员身份运行，请手动滚动，滚完点“完成”</source>
        <translation>Эта программа запущена от имени администратора: прокрутите вручную и нажмите «Готово»</translation>
    </message>
    <message>
        <source>这个程序以管理员身份运行，请手动滚动，滚完点“完成”。要自动滚动：以管理员身份运行 Quillet，再到“设置 › 插件”确认截图插件</source>
        <translation>Эта программа запущена от имени администратора: прокрутите вручную и нажмите «Готово». Для автопрокрутки запустите Quillet от имени администратора и подтвердите модуль снимков в «Настройки › Модули»</translation>
    </message>
    <message>
        <source>自动滚动不起作用，请自己滚动</source>
        <translation>Автопрокрутка не работает, прокрутите вручную</translation>
    </message>
    <message>
        <source>没接上：慢慢往回滚一点，接上后再继续</source>
        <translation>Не удалось склеить: медленно прокрутите немного назад, затем продолжайте</translation>
    </message>
    <message>
        <source>5 秒没有新画面</source>
        <translation>Нового изображения нет уже 5 секунд</translation>
    </message>
    <message>
        <source>已到图像或存储上限。点“完成”保留已截取的部分，或按 Esc 取消</source>
        <translation>Достигнут предел размера изображения или памяти. Нажмите «Готово», чтобы сохранить снятое, или Esc для отмены</translation>
    </message>
    <message>
        <source>诊断信息已复制</source>
        <translation>Диагностические данные скопированы</translation>
    </message>
    <message>
        <source>无法生成长截图。请检查可用内存和系统临时文件夹的剩余空间</source>
        <translation>Не удалось создать длинный снимок. Проверьте свободную память и место в системной временной папке</translation>
    </message>
</context>
<context>
    <name>qx::capture::PictureSaveAs</name>
    <message>
        <source>PNG 图片</source>
        <translation>Изображение PNG</translation>
    </message>
    <message>
        <source>PDF 文档</source>
        <translation>Документ PDF</translation>
    </message>
    <message>
        <source>JPEG 图片</source>
        <translation>Изображение JPEG</translation>
    </message>
    <message>
        <source>BMP 图片</source>
        <translation>Изображение BMP</translation>
    </message>
    <message>
        <source>TIFF 图片</source>
        <translation>Изображение TIFF</translation>
    </message>
</context>
<context>
    <name>qx::capture::PictureWrite</name>
    <message>
        <source>无法保存到 %1（目录不存在）</source>
        <translation>Не удалось сохранить в %1 (папка не существует)</translation>
    </message>
    <message>
        <source>无法保存到 %1（文件只读或没有写入权限）</source>
        <translation>Не удалось сохранить в %1 (файл только для чтения или нет прав на запись)</translation>
    </message>
    <message>
        <source>无法保存到 %1（文件正被其他程序占用）</source>
        <translation>Не удалось сохранить в %1 (файл занят другой программой)</translation>
    </message>
    <message>
        <source>无法保存到 %1（磁盘空间不足）</source>
        <translation>Не удалось сохранить в %1 (недостаточно места на диске)</translation>
    </message>
    <message>
        <source>无法保存到 %1</source>
        <translation>Не удалось сохранить в %1</translation>
    </message>
</context>
<context>
    <name>qx::capture::PinGroups</name>
    <message>
        <source>默认</source>
        <translation>По умолчанию</translation>
    </message>
    <message>
        <source>全部分组</source>
        <translation>Все группы</translation>
    </message>
    <message>
        <source>请输入分组名称</source>
        <translation>Введите название группы</translation>
    </message>
    <message>
        <source>分组名称最多 %1 个字</source>
        <translation>Название группы — не длиннее %1 символов</translation>
    </message>
    <message>
        <source>不能使用内置分组名称</source>
        <translation>Это название встроенной группы, выберите другое</translation>
    </message>
    <message>
        <source>已有同名分组</source>
        <translation>Группа с таким названием уже есть</translation>
    </message>
    <message>
        <source>最多可创建 %1 个自定义分组</source>
        <translation>Можно создать не больше %1 своих групп</translation>
    </message>
    <message>
        <source>默认分组不能重命名</source>
        <translation>Группу по умолчанию нельзя переименовать</translation>
    </message>
    <message>
        <source>未找到该分组</source>
        <translation>Группа не найдена</translation>
    </message>
    <message>
        <source>分组 %1</source>
        <translation>Группа %1</translation>
    </message>
    <message>
        <source>新分组</source>
        <translation>Новая группа</translation>
    </message>
</context>
<context>
    <name>qx::capture::PinKeyCard</name>
    <message>
        <source>截图设置里可关闭</source>
        <translation>Отключается в настройках снимков</translation>
    </message>
    <message>
        <source>Quillet 贴图按键</source>
        <translation>Клавиши закреплённых снимков Quillet</translation>
    </message>
    <message>
        <source>Ctrl+滚轮</source>
        <translation>Ctrl+колесо</translation>
    </message>
    <message>
        <source>缩放 / 透明度</source>
        <translation>Масштаб / непрозрачность</translation>
    </message>
</context>
<context>
    <name>qx::capture::PinManager</name>
    <message>
        <source>识别文字</source>
        <translation>Распознать текст</translation>
    </message>
    <message>
        <source>识别文字（安装增强识别…）</source>
        <translation>Распознать текст (установить улучшенное распознавание…)</translation>
    </message>
    <message>
        <source>复制选中文字</source>
        <translation>Копировать выделенный текст</translation>
    </message>
    <message>
        <source>复制文字</source>
        <translation>Копировать текст</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>复制全部文字</source>
        <translation>Копировать весь текст</translation>
    </message>
    <message>
        <source>复制图片</source>
        <translation>Копировать изображение</translation>
    </message>
    <message>
        <source>复制为文件</source>
        <translation>Копировать как файл</translation>
    </message>
    <message>
        <source>挂到晾衣绳</source>
        <translation>Повесить на верёвку</translation>
    </message>
    <message>
        <source>保存到“屏幕截图”</source>
        <translation>Сохранить в «Снимки экрана»</translation>
    </message>
    <message>
        <source>保存到原文件（%1）</source>
        <translation>Сохранить в исходный файл (%1)</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Сохранить как…</translation>
    </message>
    <message>
        <source>保存为 PDF…</source>
        <translation>Сохранить как PDF…</translation>
    </message>
    <message>
        <source>展开</source>
        <translation>Развернуть</translation>
    </message>
    <message>
        <source>置顶</source>
        <translation>Поверх всех окон</translation>
    </message>
    <message>
        <source>显示原文</source>
        <translation>Показать оригинал</translation>
    </message>
    <message>
        <source>显示译文</source>
        <translation>Показать перевод</translation>
    </message>
    <message>
        <source>复制译文</source>
        <translation>Копировать перевод</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>原文和译文</source>
        <translation>Оригинал и перевод</translation>
    </message>
    <message>
        <source>复制为表格</source>
        <translation>Копировать как таблицу</translation>
    </message>
    <message>
        <source>识别公式</source>
        <translation>Распознать формулу</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Перевести</translation>
    </message>
    <message>
        <source>选择文字</source>
        <translation>Выделить текст</translation>
    </message>
    <message>
        <source>旋转与翻转</source>
        <translation>Поворот и отражение</translation>
    </message>
    <message>
        <source>向右转 90°</source>
        <translation>Повернуть вправо на 90°</translation>
    </message>
    <message>
        <source>向左转 90°</source>
        <translation>Повернуть влево на 90°</translation>
    </message>
    <message>
        <source>左右翻转</source>
        <translation>Отразить по горизонтали</translation>
    </message>
    <message>
        <source>上下翻转</source>
        <translation>Отразить по вертикали</translation>
    </message>
    <message>
        <source>收起</source>
        <translation>Свернуть</translation>
    </message>
    <message>
        <source>收成小块</source>
        <translation>Свернуть в плитку</translation>
    </message>
    <message>
        <source>收到屏幕顶边</source>
        <translation>Убрать к верхнему краю экрана</translation>
    </message>
    <message>
        <source>鼠标穿透（按住 Ctrl 可操作）</source>
        <translation>Пропускать щелчки мыши (с Ctrl — управлять)</translation>
    </message>
    <message>
        <source>边框和阴影</source>
        <translation>Рамка и тень</translation>
    </message>
    <message>
        <source>新建分组并移入…</source>
        <translation>Создать группу и перенести…</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>切换当前分组</source>
        <translation>Сменить текущую группу</translation>
    </message>
    <message>
        <source>显示全部分组（%1）</source>
        <translation>Показать все группы (%1)</translation>
    </message>
    <message>
        <source>分组</source>
        <translation>Группы</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>关闭其他</source>
        <translation>Закрыть остальные</translation>
    </message>
    <message>
        <source>显示全部贴图</source>
        <translation>Показать все закреплённые снимки</translation>
    </message>
    <message>
        <source>隐藏全部贴图</source>
        <translation>Скрыть все закреплённые снимки</translation>
    </message>
    <message>
        <source>全部置顶</source>
        <translation>Все поверх всех окон</translation>
    </message>
    <message>
        <source>关闭当前分组（%1）</source>
        <translation>Закрыть текущую группу (%1)</translation>
    </message>
    <message>
        <source>关闭全部贴图</source>
        <translation>Закрыть все закреплённые снимки</translation>
    </message>
    <message>
        <source>全部贴图</source>
        <translation>Все закреплённые снимки</translation>
    </message>
    <message>
        <source>保存为 PDF</source>
        <translation>Сохранить как PDF</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Сохранить как</translation>
    </message>
    <message>
        <source>已移至「%1」</source>
        <translation>Перенесено в «%1»</translation>
    </message>
    <message>
        <source>已移至分组「%1」</source>
        <translation>Перенесено в группу «%1»</translation>
    </message>
    <message>
        <source>已新建分组「%1」并移入贴图</source>
        <translation>Создана группа «%1», снимок перенесён в неё</translation>
    </message>
</context>
<context>
    <name>qx::capture::PinPill</name>
    <message>
        <source>Quillet 贴图提示</source>
        <translation>Подсказка закреплённого снимка Quillet</translation>
    </message>
</context>
<context>
    <name>qx::capture::PinWindow</name>
    <message>
        <source>Quillet 贴图</source>
        <translation>Закреплённый снимок Quillet</translation>
    </message>
    <message>
        <source>已识别文字，可拖选</source>
        <translation>Текст распознан, его можно выделить мышью</translation>
    </message>
    <message>
        <source>识别文字中…</source>
        <translation>Распознаётся текст…</translation>
    </message>
    <message>
        <source>拖选文字 · Esc 退出</source>
        <translation>Выделяйте текст мышью · Esc — выход</translation>
    </message>
    <message>
        <source>右键复制选中文字</source>
        <translation>Правый щелчок — копировать выделенный текст</translation>
    </message>
    <message>
        <source>%1 复制文字</source>
        <translation>%1 — копировать текст</translation>
    </message>
    <message>
        <source>已复制文字 · Esc 退出</source>
        <translation>Текст скопирован · Esc — выход</translation>
    </message>
    <message>
        <source>已复制选中文字</source>
        <translation>Выделенный текст скопирован</translation>
    </message>
    <message>
        <source>已复制全部文字</source>
        <translation>Весь текст скопирован</translation>
    </message>
    <message>
        <source>图片里没有找到文字</source>
        <translation>На изображении не найдено текста</translation>
    </message>
    <message>
        <source>透明度 %1%</source>
        <translation>Непрозрачность %1%</translation>
    </message>
    <message>
        <source>编辑后不再是透明底</source>
        <translation>После изменения фон перестанет быть прозрачным</translation>
    </message>
</context>
<context>
    <name>qx::capture::Presenter</name>
    <message>
        <source>录屏或共享屏幕时，请选「显示器采集」或「共享整个屏幕」：只选一个窗口录不到笔迹</source>
        <translation>При записи или демонстрации экрана выберите «Захват монитора» или «Показ всего экрана»: при выборе одного окна рисунки не попадут в запись</translation>
    </message>
    <message>
        <source>现在可以操作下面的程序，笔迹还在；点工具条上的“回到画笔”接着画</source>
        <translation>Теперь можно работать с программой под рисунком, нарисованное сохранится; чтобы рисовать дальше, нажмите «Вернуться к перу» на панели</translation>
    </message>
    <message>
        <source>现在可以操作下面的程序，笔迹还在；按 %1 或点工具条上的“回到画笔”接着画</source>
        <translation>Теперь можно работать с программой под рисунком, нарисованное сохранится; чтобы рисовать дальше, нажмите %1 или «Вернуться к перу» на панели</translation>
    </message>
</context>
<context>
    <name>qx::capture::Recorder</name>
    <message>
        <source>录制屏幕不可用，请重新选择录屏区域。</source>
        <translation>Записываемый экран недоступен, выберите область записи заново.</translation>
    </message>
    <message>
        <source>屏幕布局已改变，请重新选择录屏区域。</source>
        <translation>Расположение экранов изменилось, выберите область записи заново.</translation>
    </message>
    <message>
        <source>%1 × %2 · %3 帧/秒</source>
        <translation>%1 × %2 · %3 кадр/с</translation>
    </message>
    <message>
        <source>准备录屏</source>
        <translation>Подготовка к записи</translation>
    </message>
    <message>
        <source>%1 秒后开始</source>
        <translation>Начало через %1 с</translation>
    </message>
    <message>
        <source>正在切换到兼容编码…</source>
        <translation>Переход на совместимое кодирование…</translation>
    </message>
    <message>
        <source>正在准备录制…</source>
        <translation>Подготовка записи…</translation>
    </message>
    <message>
        <source>正在录制</source>
        <translation>Идёт запись</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>正在完成保存…</source>
        <translation>Завершается сохранение…</translation>
    </message>
    <message>
        <source>正在生成 GIF…</source>
        <translation>Создаётся GIF…</translation>
    </message>
    <message>
        <source>正在生成 GIF… %1%</source>
        <translation>Создаётся GIF… %1%</translation>
    </message>
    <message>
        <source>录屏已保存</source>
        <translation>Запись сохранена</translation>
    </message>
    <message>
        <source>录屏未完成</source>
        <translation>Запись не завершена</translation>
    </message>
    <message>
        <source>编码中</source>
        <translation>Кодирование</translation>
    </message>
    <message>
        <source>请选择完整的录屏保存文件夹路径。</source>
        <translation>Укажите полный путь к папке для записей.</translation>
    </message>
    <message>
        <source>无法写入 %1，请选择其他保存文件夹。</source>
        <translation>Не удалось записать в %1, выберите другую папку.</translation>
    </message>
    <message>
        <source>无法启用点击高亮，请关闭该选项后重试。</source>
        <translation>Не удалось включить подсветку щелчков. Отключите этот параметр и повторите попытку.</translation>
    </message>
    <message>
        <source>空格</source>
        <translation>Пробел</translation>
    </message>
    <message>
        <source>左键</source>
        <translation>Левая кнопка</translation>
    </message>
    <message>
        <source>右键</source>
        <translation>Правая кнопка</translation>
    </message>
    <message>
        <source>中键</source>
        <translation>Средняя кнопка</translation>
    </message>
    <message>
        <source>后退键</source>
        <translation>Кнопка «Назад»</translation>
    </message>
    <message>
        <source>前进键</source>
        <translation>Кнопка «Вперёд»</translation>
    </message>
    <message>
        <source>无法显示按键，请选“不显示按键”后重试。</source>
        <translation>Не удалось включить показ клавиш. Выберите «Не показывать» и повторите попытку.</translation>
    </message>
    <message>
        <source>无法显示鼠标按键，请关闭该选项后重试。</source>
        <translation>Не удалось включить показ кнопок мыши. Отключите этот параметр и повторите попытку.</translation>
    </message>
    <message>
        <source>%1
已保留原始视频：%2</source>
        <translation>%1
Исходное видео сохранено: %2</translation>
    </message>
    <message>
        <source>这台电脑录不了 2 倍尺寸，这一段按原尺寸保存。</source>
        <translation>Этот компьютер не может записывать в двойном размере, фрагмент сохранён в исходном размере.</translation>
    </message>
    <message>
        <source>这台电脑没跟上 %1 帧/秒，实际约 %2 帧/秒。下次可以把画质换成“高清”，或选低一档的帧率。</source>
        <translation>Компьютер не успевал записывать %1 кадр/с, получилось около %2 кадр/с. В следующий раз выберите качество «Высокое» или частоту кадров на ступень ниже.</translation>
    </message>
    <message>
        <source>这台电脑没跟上 %1 帧/秒，实际约 %2 帧/秒。下次可以选低一档的帧率。</source>
        <translation>Компьютер не успевал записывать %1 кадр/с, получилось около %2 кадр/с. В следующий раз выберите частоту кадров на ступень ниже.</translation>
    </message>
    <message>
        <source>选择录屏保存文件夹</source>
        <translation>Выберите папку для записей экрана</translation>
    </message>
    <message>
        <source>录屏已找回</source>
        <translation>Запись экрана восстановлена</translation>
    </message>
    <message>
        <source>上次录屏没有正常结束，已保存为 %1。</source>
        <translation>Прошлая запись экрана не завершилась как обычно. Она сохранена как %1.</translation>
    </message>
    <message>
        <source>上次有 %1 段录屏没有正常结束，已保存在 %2。</source>
        <translation>Прошлые записи экрана (%1) не завершились как обычно. Они сохранены в папке %2.</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::CaptureApp</name>
    <message>
        <source>截图</source>
        <translation>Снимок</translation>
    </message>
    <message>
        <source>没能编辑这张图片</source>
        <translation>Не удалось изменить это изображение</translation>
    </message>
    <message>
        <source>读不出这张图片。</source>
        <translation>Не удалось прочитать это изображение.</translation>
    </message>
    <message>
        <source>没能打开编辑窗口。</source>
        <translation>Не удалось открыть окно редактора.</translation>
    </message>
    <message>
        <source>它已不在历史里，或读不出来。</source>
        <translation>Его уже нет в истории, или его не удаётся прочитать.</translation>
    </message>
    <message>
        <source>没能保存到原文件</source>
        <translation>Не удалось сохранить в исходный файл</translation>
    </message>
    <message>
        <source>截图没能保存</source>
        <translation>Снимок не сохранён</translation>
    </message>
    <message>
        <source>已保存到原文件</source>
        <translation>Сохранено в исходный файл</translation>
    </message>
    <message>
        <source>已保存为 PDF</source>
        <translation>Сохранено как PDF</translation>
    </message>
    <message>
        <source>截图已保存</source>
        <translation>Снимок сохранён</translation>
    </message>
    <message>
        <source>点击打开所在文件夹</source>
        <translation>Щёлкните, чтобы открыть папку</translation>
    </message>
    <message>
        <source>无法识别“%1”，请重新设置。</source>
        <translation>«%1» не подходит как горячая клавиша, задайте другую.</translation>
    </message>
    <message>
        <source>快捷键不可用</source>
        <translation>Горячая клавиша недоступна</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Распознать текст</translation>
    </message>
    <message>
        <source>识别表格</source>
        <translation>Распознать таблицу</translation>
    </message>
    <message>
        <source>截图翻译</source>
        <translation>Перевод снимка</translation>
    </message>
    <message>
        <source>截图并贴图</source>
        <translation>Снять и закрепить</translation>
    </message>
    <message>
        <source>截图并复制</source>
        <translation>Снять и скопировать</translation>
    </message>
    <message>
        <source>没能改 PrtScn 的设置，它还会打开截图工具。</source>
        <translation>Не удалось изменить настройку PrtScn, клавиша по-прежнему будет открывать прежнее средство создания снимков.</translation>
    </message>
    <message>
        <source>没能把 PrtScn 的设置改回去。</source>
        <translation>Не удалось вернуть прежнюю настройку PrtScn.</translation>
    </message>
    <message>
        <source>没能挂到晾衣绳</source>
        <translation>Не удалось повесить на верёвку</translation>
    </message>
    <message>
        <source>截图晾衣绳已关闭，请在“截图设置 › 截图 › 截图晾衣绳”里打开。</source>
        <translation>Верёвка для снимков выключена, включите её в «Настройки снимков › Снимок › Верёвка для снимков».</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Закрепить на экране</translation>
    </message>
    <message>
        <source>贴图分组</source>
        <translation>Группы снимков</translation>
    </message>
    <message>
        <source>剪贴板里没有可用图片或文字，也没有最近截图。请先复制，或截一张。</source>
        <translation>В буфере обмена нет изображения или текста, и последних снимков нет. Сначала скопируйте что-нибудь или сделайте снимок.</translation>
    </message>
    <message>
        <source>剪贴板里的图片读不出来，请重新复制。</source>
        <translation>Не удаётся прочитать изображение из буфера обмена, скопируйте его заново.</translation>
    </message>
    <message>
        <source>没能复制为文件</source>
        <translation>Не удалось скопировать как файл</translation>
    </message>
    <message>
        <source>图片没能写到磁盘，或剪贴板正被别的程序占用</source>
        <translation>Изображение не записалось на диск, или буфер обмена занят другой программой</translation>
    </message>
    <message>
        <source>剪贴板正被别的程序占用，请再试一次。</source>
        <translation>Буфер обмена занят другой программой, попробуйте ещё раз.</translation>
    </message>
    <message>
        <source>历史截图已全部贴在屏幕上。</source>
        <translation>Все снимки из истории уже закреплены на экране.</translation>
    </message>
    <message>
        <source>没能贴到屏幕</source>
        <translation>Не удалось закрепить на экране</translation>
    </message>
    <message>
        <source>这段文字只有空白，没有可贴的内容。</source>
        <translation>В тексте одни пробелы, закреплять нечего.</translation>
    </message>
    <message>
        <source>还没有其他贴图分组，可在贴图右键菜单或截图设置里新建。</source>
        <translation>Других групп снимков пока нет. Создайте их в контекстном меню закреплённого снимка или в настройках снимков.</translation>
    </message>
    <message>
        <source>已切换到「%1」（暂无贴图）</source>
        <translation>Выбрана группа «%1» (снимков пока нет)</translation>
    </message>
    <message>
        <source>已切换到「%1」（%2 张贴图）</source>
        <translation>Выбрана группа «%1» (снимков: %2)</translation>
    </message>
    <message>
        <source>新建分组并移入贴图</source>
        <translation>Создать группу и перенести снимок</translation>
    </message>
    <message>
        <source>新建贴图分组</source>
        <translation>Создать группу снимков</translation>
    </message>
    <message>
        <source>为新分组命名，当前贴图将移入该分组</source>
        <translation>Назовите новую группу, этот снимок будет перенесён в неё</translation>
    </message>
    <message>
        <source>输入分组名称，用于按工作场景分组显示贴图</source>
        <translation>Введите название группы, чтобы показывать закреплённые снимки по рабочим задачам</translation>
    </message>
    <message>
        <source>创建</source>
        <translation>Создать</translation>
    </message>
    <message>
        <source>重命名贴图分组</source>
        <translation>Переименовать группу снимков</translation>
    </message>
    <message>
        <source>输入新的分组名称</source>
        <translation>Введите новое название группы</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>已新建并切换到分组「%1」</source>
        <translation>Создана и выбрана группа «%1»</translation>
    </message>
    <message>
        <source>已显示全部分组（共 %1 张）</source>
        <translation>Показаны все группы (всего снимков: %1)</translation>
    </message>
    <message>
        <source>已切换到分组「%1」（%2 张）</source>
        <translation>Выбрана группа «%1» (снимков: %2)</translation>
    </message>
    <message>
        <source>已删除分组「%1」，组内贴图已移回默认分组</source>
        <translation>Группа «%1» удалена, её снимки перенесены в группу по умолчанию</translation>
    </message>
    <message>
        <source>“%1” 已被其他程序或系统占用，请换一个。</source>
        <translation>«%1» уже занята другой программой или системой, выберите другую.</translation>
    </message>
    <message>
        <source>快捷键 %1</source>
        <translation>Горячая клавиша %1</translation>
    </message>
    <message>
        <source>截下来直接复制</source>
        <translation>Снять и сразу скопировать</translation>
    </message>
    <message>
        <source>截下来直接保存</source>
        <translation>Снять и сразу сохранить</translation>
    </message>
    <message>
        <source>截下来直接贴到屏幕</source>
        <translation>Снять и сразу закрепить на экране</translation>
    </message>
    <message>
        <source>选好它，接着标注或调整</source>
        <translation>Выбрать и продолжить: пометки или правка</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Начать</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>切换</source>
        <translation>Переключить</translation>
    </message>
    <message>
        <source>当前分组 · %1 张贴图</source>
        <translation>Текущая группа · снимков: %1</translation>
    </message>
    <message>
        <source>切换到该分组 · %1 张贴图</source>
        <translation>Перейти в эту группу · снимков: %1</translation>
    </message>
    <message>
        <source>贴图分组：%1</source>
        <translation>Группа снимков: %1</translation>
    </message>
    <message>
        <source>贴图分组：显示全部</source>
        <translation>Группы снимков: показать все</translation>
    </message>
    <message>
        <source>当前已显示全部分组 · 共 %1 张</source>
        <translation>Сейчас показаны все группы · всего снимков: %1</translation>
    </message>
    <message>
        <source>同时显示所有分组的贴图 · 共 %1 张</source>
        <translation>Показать снимки всех групп сразу · всего: %1</translation>
    </message>
    <message>
        <source>新建并切换到贴图分组「%1」</source>
        <translation>Создать группу снимков «%1» и перейти в неё</translation>
    </message>
    <message>
        <source>创建新分组并设为当前贴图分组</source>
        <translation>Создать новую группу и сделать её текущей</translation>
    </message>
    <message>
        <source>开始截图</source>
        <translation>Сделать снимок</translation>
    </message>
    <message>
        <source>框选窗口或区域</source>
        <translation>Выделить окно или область</translation>
    </message>
    <message>
        <source>框选后松开鼠标直接贴到原位置</source>
        <translation>Выделите область и отпустите кнопку: снимок закрепится на том же месте</translation>
    </message>
    <message>
        <source>框选后松开鼠标直接复制，不出工具条</source>
        <translation>Выделите область и отпустите кнопку: снимок скопируется без панели инструментов</translation>
    </message>
    <message>
        <source>截当前窗口</source>
        <translation>Снять текущее окно</translation>
    </message>
    <message>
        <source>截当前屏幕</source>
        <translation>Снять текущий экран</translation>
    </message>
    <message>
        <source>长截图</source>
        <translation>Длинный снимок</translation>
    </message>
    <message>
        <source>框选要滚动的区域，一边滚一边拼成长图</source>
        <translation>Выделите прокручиваемую область: при прокрутке она склеится в длинное изображение</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Запись экрана</translation>
    </message>
    <message>
        <source>框选区域录成 MP4 或 GIF</source>
        <translation>Записать выделенную область в MP4 или GIF</translation>
    </message>
    <message>
        <source>识别屏幕文字</source>
        <translation>Распознать текст на экране</translation>
    </message>
    <message>
        <source>框选一块屏幕，识别出的文字直接复制</source>
        <translation>Выделите часть экрана, распознанный текст сразу скопируется</translation>
    </message>
    <message>
        <source>识别屏幕表格</source>
        <translation>Распознать таблицу на экране</translation>
    </message>
    <message>
        <source>框选表格区域，直接复制为表格（支持合并单元格）</source>
        <translation>Выделите таблицу, она сразу скопируется как таблица (с объединёнными ячейками)</translation>
    </message>
    <message>
        <source>框选一块屏幕，在原位置显示译文</source>
        <translation>Выделите часть экрана, перевод появится на том же месте</translation>
    </message>
    <message>
        <source>%1 秒后截图</source>
        <translation>Снимок через %1 с</translation>
    </message>
    <message>
        <source>先打开要截的菜单或提示</source>
        <translation>Успейте открыть нужное меню или подсказку</translation>
    </message>
    <message>
        <source>优先剪贴板图片，否则贴回最近截图并保留标注</source>
        <translation>Изображение из буфера обмена, иначе последний снимок вместе с пометками</translation>
    </message>
    <message>
        <source>结束演示</source>
        <translation>Завершить презентацию</translation>
    </message>
    <message>
        <source>演示 / 白板</source>
        <translation>Презентация / доска</translation>
    </message>
    <message>
        <source>在屏幕上画、激光笔、白板黑板</source>
        <translation>Рисование на экране, лазерная указка, белая и чёрная доска</translation>
    </message>
    <message>
        <source>截图设置</source>
        <translation>Настройки снимков</translation>
    </message>
    <message>
        <source>快捷键、鼠标、贴图、打码和工具条</source>
        <translation>Горячие клавиши, мышь, закреплённые снимки, скрытие и панель инструментов</translation>
    </message>
    <message>
        <source>3 秒后截图</source>
        <translation>Снимок через 3 с</translation>
    </message>
    <message>
        <source>5 秒后截图</source>
        <translation>Снимок через 5 с</translation>
    </message>
    <message>
        <source>10 秒后截图</source>
        <translation>Снимок через 10 с</translation>
    </message>
    <message>
        <source>其他截图方式</source>
        <translation>Другие способы снимка</translation>
    </message>
    <message>
        <source>识别和翻译</source>
        <translation>Распознавание и перевод</translation>
    </message>
    <message>
        <source>贴到屏幕</source>
        <translation>Закрепить на экране</translation>
    </message>
    <message>
        <source>截图晾衣绳</source>
        <translation>Верёвка для снимков</translation>
    </message>
    <message>
        <source>显示全部贴图</source>
        <translation>Показать все закреплённые снимки</translation>
    </message>
    <message>
        <source>隐藏全部贴图</source>
        <translation>Скрыть все закреплённые снимки</translation>
    </message>
    <message>
        <source>全部置顶</source>
        <translation>Все поверх всех окон</translation>
    </message>
    <message>
        <source>取消所有贴图的穿透（单个：按住 Ctrl 点它）</source>
        <translation>Отключить пропуск щелчков у всех снимков (у одного: щелчок с Ctrl)</translation>
    </message>
    <message>
        <source>关闭全部贴图</source>
        <translation>Закрыть все закреплённые снимки</translation>
    </message>
    <message>
        <source>新建分组…</source>
        <translation>Создать группу…</translation>
    </message>
    <message>
        <source>贴图</source>
        <comment>tray submenu</comment>
        <translation>Закреплённые снимки</translation>
    </message>
    <message>
        <source>显示全部分组（%1）</source>
        <translation>Показать все группы (%1)</translation>
    </message>
    <message>
        <source>重命名当前分组…</source>
        <translation>Переименовать текущую группу…</translation>
    </message>
    <message>
        <source>删除当前分组</source>
        <translation>Удалить текущую группу</translation>
    </message>
    <message>
        <source>贴图分组（%1）</source>
        <translation>Группы снимков (%1)</translation>
    </message>
    <message>
        <source>找回刚放弃的标注</source>
        <translation>Вернуть только что отброшенные пометки</translation>
    </message>
    <message>
        <source>截图设置…</source>
        <translation>Настройки снимков…</translation>
    </message>
    <message>
        <source>读不出这张图。</source>
        <translation>Не удалось прочитать это изображение.</translation>
    </message>
    <message>
        <source>再按一次</source>
        <translation>Нажать ещё раз</translation>
    </message>
    <message>
        <source>再按一次 &lt;b&gt;%1&lt;/b&gt; %2</source>
        <translation>Нажмите &lt;b&gt;%1&lt;/b&gt; ещё раз: %2</translation>
    </message>
    <message>
        <source>正在翻译…</source>
        <translation>Перевод…</translation>
    </message>
    <message>
        <source>没有找到文字</source>
        <translation>Текст не найден</translation>
    </message>
    <message>
        <source>Tab 看原文</source>
        <translation>Tab — оригинал</translation>
    </message>
    <message>
        <source>Tab 看原文 · %1 原文和译文</source>
        <translation>Tab — оригинал · %1 — оригинал и перевод</translation>
    </message>
    <message>
        <source>已保存到 %1</source>
        <translation>Сохранено в %1</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Не удалось сохранить</translation>
    </message>
    <message>
        <source>设置没有保存</source>
        <translation>Настройки не сохранены</translation>
    </message>
    <message>
        <source>这项更改没能写入设置文件，重新启动后不会保留。%1</source>
        <translation>Изменение не удалось записать в файл настроек, после перезапуска оно не сохранится. %1</translation>
    </message>
    <message>
        <source>%1。截图已直接复制到剪贴板，但不会进入 Quillet 的剪贴板历史。</source>
        <translation>%1. Снимок скопирован прямо в буфер обмена, но в журнал буфера обмена Quillet он не попадёт.</translation>
    </message>
    <message>
        <source>%1。这张截图不会进入 Quillet 的剪贴板历史。</source>
        <translation>%1. Этот снимок не попадёт в журнал буфера обмена Quillet.</translation>
    </message>
    <message>
        <source>截图没能交给 Quillet</source>
        <translation>Не удалось передать снимок в Quillet</translation>
    </message>
    <message>
        <source>贴图没能保留</source>
        <translation>Не удалось сохранить закреплённые снимки</translation>
    </message>
    <message>
        <source>%1。重启后这些贴图不会回来。</source>
        <translation>%1. После перезапуска эти закреплённые снимки не вернутся.</translation>
    </message>
    <message>
        <source>保留的贴图没能恢复</source>
        <translation>Не удалось восстановить сохранённые закреплённые снимки</translation>
    </message>
    <message>
        <source>记录保留贴图的文件读不出来。贴图的图片没有删除，已原样移到 %1。</source>
        <translation>Не удаётся прочитать файл со списком сохранённых закреплённых снимков. Их изображения не удалены: они перемещены без изменений в %1.</translation>
    </message>
    <message>
        <source>演示设置没有保存</source>
        <translation>Настройки демонстрации не сохранены</translation>
    </message>
    <message>
        <source>笔的样式、工具和工具条的位置没能写入设置文件，重新启动后不会保留。%1</source>
        <translation>Стили пера, инструмент и место панели не удалось записать в файл настроек, после перезапуска они не сохранятся. %1</translation>
    </message>
    <message>
        <source>没能打开标注</source>
        <translation>Не удалось открыть пометки</translation>
    </message>
    <message>
        <source>读不出标注文件，打开的是原图。</source>
        <translation>Файл пометок не читается; картинка открыта без него.</translation>
    </message>
    <message>
        <source>剪贴板里的文字超过 %1 MB，太大了贴不出来。请复制短一些的文字。</source>
        <translation>Текст в буфере обмена больше %1 МБ — он слишком большой, чтобы закрепить его на экране. Скопируйте текст покороче.</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::CaptureOcrShell</name>
    <message>
        <source>二维码</source>
        <translation>QR-код</translation>
    </message>
    <message>
        <source>选区里没有找到二维码。</source>
        <translation>В области не найдено QR-кодов.</translation>
    </message>
    <message>
        <source>图片里没有找到文字。</source>
        <translation>На изображении не найдено текста.</translation>
    </message>
    <message>
        <source>识别失败：%1</source>
        <translation>Распознать не удалось: %1</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Распознать текст</translation>
    </message>
    <message>
        <source>图片里没有找到表格或文字。</source>
        <translation>На изображении не найдено таблиц или текста.</translation>
    </message>
    <message>
        <source>未检测到表格，已复制纯文字</source>
        <translation>Таблица не найдена, скопирован простой текст</translation>
    </message>
    <message>
        <source>已复制为表格（%1 行 × %2 列）</source>
        <translation>Скопировано как таблица (строк: %1 × столбцов: %2)</translation>
    </message>
    <message>
        <source>已复制为表格</source>
        <translation>Скопировано как таблица</translation>
    </message>
    <message>
        <source>已复制识别的文字</source>
        <translation>Распознанный текст скопирован</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::CaptureSettings</name>
    <message>
        <source>开始截图</source>
        <translation>Сделать снимок</translation>
    </message>
    <message>
        <source>用 PrtScn 键截图</source>
        <translation>Снимок по клавише PrtScn</translation>
    </message>
    <message>
        <source>贴图</source>
        <translation>Закрепить на экране</translation>
    </message>
    <message>
        <source>隐藏 / 显示全部贴图</source>
        <translation>Скрыть / показать все закреплённые снимки</translation>
    </message>
    <message>
        <source>找回穿透贴图</source>
        <translation>Вернуть снимки, пропускающие щелчки</translation>
    </message>
    <message>
        <source>演示 / 白板</source>
        <translation>Презентация / доска</translation>
    </message>
    <message>
        <source>识别屏幕文字</source>
        <translation>Распознать текст на экране</translation>
    </message>
    <message>
        <source>识别屏幕表格</source>
        <translation>Распознать таблицу на экране</translation>
    </message>
    <message>
        <source>截图翻译</source>
        <translation>Перевод снимка</translation>
    </message>
    <message>
        <source>截图并直接贴图</source>
        <translation>Снять и сразу закрепить</translation>
    </message>
    <message>
        <source>切换贴图分组</source>
        <translation>Сменить группу снимков</translation>
    </message>
    <message>
        <source>截图并直接复制</source>
        <translation>Снять и сразу скопировать</translation>
    </message>
    <message>
        <source>和“%1”的快捷键相同，请换一个。</source>
        <translation>Совпадает с горячей клавишей «%1», выберите другую.</translation>
    </message>
    <message>
        <source>和“%1”的快捷键相同，按下时会先被它用掉</source>
        <translation>Совпадает с горячей клавишей «%1», при нажатии сработает она</translation>
    </message>
    <message>
        <source>其他程序或 Quillet 已把它设为全局快捷键，按下时这里收不到</source>
        <translation>Другая программа или Quillet уже использует её как глобальную горячую клавишу, сюда нажатие не дойдёт</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::LineHost</name>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>复制为文件</source>
        <translation>Копировать как файл</translation>
    </message>
    <message>
        <source>贴到屏幕</source>
        <translation>Закрепить на экране</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Распознать текст</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Сохранить как…</translation>
    </message>
    <message>
        <source>保存为 PDF…</source>
        <translation>Сохранить как PDF…</translation>
    </message>
    <message>
        <source>取消固定</source>
        <translation>Открепить</translation>
    </message>
    <message>
        <source>固定在绳上</source>
        <translation>Закрепить на верёвке</translation>
    </message>
    <message>
        <source>取下</source>
        <translation>Снять</translation>
    </message>
    <message>
        <source>全部取下（固定的留下）</source>
        <translation>Снять все (закреплённые останутся)</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::LineWindow</name>
    <message>
        <source>Quillet 截图晾衣绳</source>
        <translation>Верёвка для снимков Quillet</translation>
    </message>
    <message>
        <source>截图时点工具条上的衣架按钮，图就挂在这里</source>
        <translation>Во время снимка нажмите кнопку с вешалкой на панели инструментов, и снимок повиснет здесь</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Скопировано</translation>
    </message>
</context>
<context>
    <name>qx::captureplugin::LineZoom</name>
    <message>
        <source>Quillet 截图晾衣绳</source>
        <translation>Верёвка для снимков Quillet</translation>
    </message>
</context>
</TS>
