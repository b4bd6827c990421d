// The pictures of whole screens whose copied text must come in reading
// order: a desktop of windows, a menu open over a document, a settings page,
// a small dialog and a terminal with spaced Chinese.
#include "drawing.h"

#include <QPainterPath>

namespace qx::bench::ocr {

namespace {

// Text colours shared by the screens below; both are local to this file's unnamed namespace.
const QColor ink(32, 32, 32);
const QColor grey(110, 110, 110);

// A window: its frame, a title bar of `bar` rows with the title centred, and
// its body; the body's rectangle.
QRect window(
    Drawing& d, const QRect& rect, const QString& title, QColor body, QColor bar, QColor titleInk, int barRows = 32)
{
    // The order matters: the shadow goes first so that the body covers all but its offset edge,
    // and the frame comes after both fills so that neither paints over it.
    d.fill(rect.adjusted(3, 4, 3, 4), QColor(0, 0, 0, 60)); // shadow
    d.fill(rect, body);
    d.fill(QRect(rect.left(), rect.top(), rect.width(), barRows), bar);
    d.frame(rect, QColor(90, 90, 90));
    // The title's bold font is still set on return, so a caller has to choose its own font before
    // it draws or measures body text.
    d.font(sans, 14, titleInk, true);
    d.text(QRect(rect.left(), rect.top(), rect.width(), barRows), title, Qt::AlignCenter);
    // Leaves out the title bar and the one-pixel frame at the left, right and bottom. A window at
    // (150, 56) of 880 × 720 with a 32-row bar gives a body at (151, 88) of 878 × 687.
    return QRect(rect.left() + 1, rect.top() + barRows, rect.width() - 2, rect.height() - barRows - 1);
}

// A square icon with a simple mark and no letters.
void icon(Drawing& d, const QRect& rect, QColor colour)
{
    d.rounded(rect, rect.width() / 5, colour);
    QPainter& p = d.painter();
    // The painter is shared with the rest of the picture, so its pen, brush and render hints are
    // put back afterwards; otherwise the missing pen would carry over into later drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    // The mark is inset by a quarter on each side: a 48 px icon gets a 24 px circle.
    p.drawEllipse(rect.adjusted(rect.width() / 4, rect.height() / 4, -rect.width() / 4, -rect.height() / 4));
    p.restore();
}

} // namespace

Screenshot desktopWindows()
{
    Drawing d(QSize(1920, 1080), QColor(38, 70, 108));
    {
        // Both end points have x = 0, so the colour changes only from top to bottom. The gradient
        // covers the whole picture and has to be painted before anything else.
        QLinearGradient sky(0, 0, 0, 1080);
        sky.setColorAt(0, QColor(30, 58, 96));
        sky.setColorAt(1, QColor(70, 112, 150));
        d.painter().fillRect(QRect(0, 0, 1920, 1080), sky);
    }

    // The top bar.
    d.block(0);
    d.fill(QRect(0, 0, 1920, 28), QColor(22, 22, 26));
    d.font(sans, 13, QColor(235, 235, 235));
    d.text(QRect(14, 0, 0, 28), "应用程序");
    d.text(QRect(100, 0, 0, 28), "Places");
    d.text(QRect(900, 0, 0, 28), "3月2日 星期一 10:42");
    d.text(QRect(1800, 0, 0, 28), "EN");
    d.text(QRect(1848, 0, 0, 28), "78%");

    // Icons down the left side.
    d.block(1);
    const QStringList icons{"回收站", "Home", "项目资料", "终端", "notes.txt"};
    // Runs parallel to `icons`: an added label needs a colour here too, or the loop reads past the
    // end of the array.
    const QColor colours[] = {{120, 130, 140}, {70, 140, 220}, {230, 170, 60}, {50, 50, 50}, {240, 240, 240}};
    d.font(sans, 13, Qt::white);
    for (int i = 0; i < icons.size(); ++i) {
        const int top = 56 + 104 * i;
        icon(d, QRect(44, top, 48, 48), colours[i]);
        // The label's rectangle spans x = 8 to 128 and the icon x = 44 to 92, so both are centred
        // on x = 68.
        d.text(QRect(8, top + 52, 120, 22), icons[i], Qt::AlignHCenter | Qt::AlignVCenter);
    }

    // A document window.
    d.block(2);
    const QRect page = window(
        d, QRect(150, 56, 880, 720), "季度报告.docx - 文档编辑器", QColor(236, 236, 236), QColor(214, 214, 214), ink);
    // The sheet is inset at the left, right and top but reaches the bottom of the body, like a
    // page that scrolls on.
    const QRect sheet(page.left() + 40, page.top() + 16, page.width() - 80, page.height() - 16);
    d.fill(sheet, Qt::white);
    d.font(sans, 20, ink, true);
    d.text(QRect(sheet.left() + 48, sheet.top() + 30, 0, 32), "第一季度工作总结");
    d.font(sans, 15, ink);
    // Leaves 48 px at the right as well, matching the 48 px by which the text is indented at the
    // left.
    const int textWidth = sheet.width() - 96;
    const QStringList paragraphs{
        "本季度团队完成了文字识别模块的重写，识别速度提高了一倍，内存占用下降了三分之一。"
        "新的阅读顺序让复制的文字与屏幕上的排列一致，用户反馈明显改善。",
        "In the second quarter we plan to ship the translation overlay, finish the settings redesign "
        "and cut the start-up time of the capture window below 200 ms on every supported machine.",
        "下一步的重点是表格识别：带框线的表格、没有框线的对齐文字，以及截图中常见的设置页面。",
        "Open issues: the memory kept after a read, the first read after start-up and the order of text "
        "copied from menus. Each has an owner and a date in the tracker.",
        "附录中列出了本季度的主要数据：日活跃用户增长百分之十八，崩溃率从千分之三降到千分之一，平均识别时间为零点四秒"
        "。",
    };
    int y = sheet.top() + 84;
    for (const QString& text : paragraphs) {
        // Wrapping measures with the font currently set, so the 15 px font has to be chosen before
        // this loop; lines measured in another size would not fit the sheet.
        const QStringList paragraph = wrapText(d.metrics(), textWidth, text);
        d.lines(sheet.left() + 48, y, 26, paragraph);
        // Moves past the lines just drawn plus a gap of 18: a paragraph of three lines takes 3 *
        // 26 + 18 = 96 px.
        y += 26 * int(paragraph.size()) + 18;
    }

    // A sticky note.
    d.block(3);
    const QRect note(1070, 70, 300, 250);
    d.fill(note.adjusted(3, 4, 3, 4), QColor(0, 0, 0, 60));
    d.fill(note, QColor(255, 238, 140));
    d.font(sans, 17, QColor(60, 50, 20), true);
    d.text(QRect(note.left() + 18, note.top() + 14, 0, 30), "待办事项");
    d.font(sans, 15, QColor(60, 50, 20));
    d.lines(note.left() + 18, note.top() + 56, 34,
        {"1. 周五前提交季度报告", "2. 给王经理回电话", "3. Book flights to Berlin", "4. 买牛奶和鸡蛋", "5. Pay rent"});

    // A system monitor under it.
    d.block(4);
    const QRect monitor = window(
        d, QRect(1070, 352, 360, 300), "System Monitor", QColor(44, 44, 48), QColor(30, 30, 34), QColor(230, 230, 230));
    d.font(latin, 13, QColor(220, 220, 220));
    const QList<std::pair<QString, QString>> figures{{"CPU", "23%"}, {"内存", "6.1 / 16.0 GB"},
        {"交换", "0.0 / 2.0 GB"}, {"磁盘 /", "48% used"}, {"网络 ↓", "1.2 MB/s"}, {"网络 ↑", "86 KB/s"}};
    for (int i = 0; i < figures.size(); ++i) {
        // Six rows on a 28 px pitch start at y = 398, so the last one ends at 562, above the
        // highest point of the curve drawn below.
        const int top = monitor.top() + 14 + 28 * i;
        d.font(sans, 13, QColor(220, 220, 220));
        d.text(QRect(monitor.left() + 18, top, 0, 24), figures[i].first);
        d.text(QRect(monitor.left() + 140, top, 0, 24), figures[i].second);
    }
    {
        QPainter& p = d.painter();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 200, 120), 2));
        QPainterPath path;
        const int base = monitor.bottom() - 12;
        path.moveTo(monitor.left() + 18, base - 20);
        for (int x = 0; x <= 320; x += 16)
            path.lineTo(monitor.left() + 18 + x, base - 10 - (x * 37 % 50));
        p.drawPath(path);
        p.restore();
    }

    // A chat window on the right.
    d.block(5);
    const QRect chat
        = window(d, QRect(1470, 56, 420, 720), "团队聊天 - Team Chat", Qt::white, QColor(60, 110, 190), Qt::white);
    struct Message {
        QString who, when, text;
        bool own;
    };
    const QList<Message> messages{
        {"王芳", "09:12", "早上好，今天的例会改到下午三点。", false},
        {"Alex Chen", "09:15", "OK, I'll move the invite.", true},
        {"李明", "09:20", "报告的第二部分我已经上传到共享文件夹了，大家有空看一下。", false},
        {"王芳", "09:31", "收到，谢谢！", false},
        {"Alex Chen", "09:40", "Can someone review pull request 482 before lunch?", true},
    };
    // Reuses the document's running y for the chat, so it has to be set anew here.
    y = chat.top() + 16;
    for (const Message& m : messages) {
        d.font(sans, 12, grey);
        const QString header = m.who + "  " + m.when;
        // Measured in the 12 px font the header is drawn in. Own messages are aligned to the right
        // by subtracting this width; the others start at the left margin.
        const int headerWidth = d.advance(header);
        d.text(QRect(m.own ? chat.right() - 20 - headerWidth : chat.left() + 20, y, 0, 20), header);
        d.font(sans, 14, ink);
        const QStringList wrappedText = wrapText(d.metrics(), 280, m.text);
        // The bubble is as wide as its longest wrapped line, not the wrapping width of 280, so a
        // short message gets a narrow bubble. The font must already be the 14 px one that draws
        // the lines.
        int widest = 0;
        for (const QString& line : wrappedText)
            widest = std::max(widest, d.advance(line));
        // The text has 12 px of room at each side and 6 px above and below, hence widest + 24 and
        // 12 + 22 per line. Own bubbles also subtract that full width, so they end at the same
        // right margin as their header.
        const QRect bubble(m.own ? chat.right() - 20 - widest - 24 : chat.left() + 20, y + 24, widest + 24,
            12 + 22 * int(wrappedText.size()));
        d.rounded(bubble, 8, m.own ? QColor(200, 225, 255) : QColor(238, 238, 238));
        d.lines(bubble.left() + 12, bubble.top() + 6, 22, wrappedText);
        // bottom() is the last row inside the bubble. A one-line message at y = 104 has its bubble
        // from 128 to 161, so the next header starts at 179.
        y = bubble.bottom() + 18;
    }
    d.font(sans, 14, QColor(150, 150, 150));
    const QRect input(chat.left() + 14, chat.bottom() - 50, chat.width() - 28, 36);
    d.rounded(input, 6, Qt::white, QColor(190, 190, 190));
    d.text(input.adjusted(12, 0, 0, 0), "输入消息…");

    // A dock of icons at the bottom.
    d.rounded(QRect(660, 1000, 600, 68), 16, QColor(255, 255, 255, 70));
    const QColor dock[] = {{230, 90, 60}, {60, 160, 90}, {70, 120, 220}, {240, 190, 50}, {150, 90, 200}, {40, 40, 40},
        {220, 220, 220}, {60, 180, 200}};
    // The count has to match the length of `dock`. Icons of 48 px on a 72 px pitch run from x =
    // 680 to 1232, inside the dock's 660 to 1260.
    for (int i = 0; i < 8; ++i)
        icon(d, QRect(680 + 72 * i, 1010, 48, 48), dock[i]);
    return d.finish("desktop-windows", true);
}

Screenshot menuOverDocument()
{
    Drawing d(QSize(1280, 800), Qt::white);
    d.block(0);
    d.fill(QRect(0, 0, 1280, 32), QColor(222, 222, 222));
    d.font(sans, 14, ink);
    d.text(QRect(0, 0, 1280, 32), "会议纪要.md - 文本编辑器", Qt::AlignCenter);
    d.fill(QRect(0, 32, 1280, 28), QColor(242, 242, 242));
    d.fill(QRect(0, 59, 1280, 1), QColor(205, 205, 205));
    int x = 8;
    for (const char* item : {"文件(F)", "编辑(E)", "视图(V)", "搜索(S)", "工具(T)", "帮助(H)"}) {
        const int w = d.advance(item) + 20;
        // x is 8 only for the first item, so just the File entry is shown as open. Its highlight
        // starts at the same x as the menu drawn below it.
        if (x == 8)
            d.fill(QRect(x, 33, w, 26), QColor(200, 216, 240));
        d.text(QRect(x + 10, 32, 0, 28), item);
        x += w;
    }

    // The document, drawn first; what the menu covers is not drawn at all so
    // that the text kept is the text that shows.
    const QRect menu(8, 60, 280, 372);
    // The document is block 2 although it is drawn before the menu, which is block 1: the menu has
    // to be painted on top yet read first.
    d.block(2);
    const int left = 48;
    d.font(sans, 22, ink, true);
    const int headingTop = 84;
    const QString heading = "项目例会纪要（2026 年 3 月 2 日）";
    struct Piece {
        QString text;
        int x;
    };
    // The line split at its words (Latin) and characters (wide); the pieces
    // right of the menu.
    const auto visible = [&](const QString& line, int top, int height) {
        const bool beside = top < menu.bottom() + 4;
        if (!beside) {
            d.text(QRect(left, top, 0, height), line);
            return;
        }
        qsizetype k = 0;
        while (k < line.size()) {
            // One round takes one unit: a single wide character, or a run of narrower ones up to
            // and including the next space. 0x2e80 is where the East Asian blocks of Unicode
            // begin, so Latin words are never cut in the middle.
            qsizetype end = k + 1;
            if (line[k].unicode() < 0x2e80) {
                while (end < line.size() && line[end - 1] != u' ' && line[end].unicode() < 0x2e80)
                    ++end;
            }
            // Stops at the first unit that starts more than 10 px right of the menu's edge, past x
            // = 297. With wide characters of 16 px, the one at 48 + 15 * 16 = 288 is dropped and
            // the one at 304 is the first kept. A unit that starts under the menu is dropped
            // whole, even if its end would show.
            if (left + d.advance(line.left(k)) > menu.right() + 10)
                break;
            k = end;
        }
        // If the whole line lies under the menu, k has reached its end and nothing is left to
        // draw.
        const QString shown = line.mid(k).trimmed();
        if (!shown.isEmpty())
            d.text(QRect(left + d.advance(line.left(k)), top, 0, height), shown);
    };
    visible(heading, headingTop, 34);
    d.font(sans, 16, ink);
    const QStringList paragraphs{
        "参会人员：王芳、李明、Alex Chen、赵磊、孙悦。会议由王芳主持，记录人为孙悦。",
        "一、上周进展：文字识别的新版本已经在内部试用，复制的文字按阅读顺序排列，表格可以直接粘贴到电子表格里。"
        "试用中发现终端里的中文间隔较大时顺序会乱，需要继续处理。",
        "2. The release candidate is due on March 16. Alex will prepare the notes and the download page; "
        "the translation team needs the final strings by March 9.",
        "三、下一步计划：李明负责设置页面的重新设计，赵磊负责启动速度，目标是在所有支持的电脑上两百毫秒内打开截图窗口"
        "。",
        "四、风险：识别模型的下载包较大，网络慢的用户第一次使用要等几分钟。孙悦建议先下载小模型，空闲时再换成大模型。",
        "5. Open questions: whether the dock icons should be read at all, and how a menu that covers the "
        "document should be copied. Everyone agreed that the menu comes first.",
        "六、其他事项：下次例会改到周三下午三点，地点不变。请大家在周二之前把各自的进展发到群里。",
    };
    int y = 134;
    for (const QString& paragraph : paragraphs) {
        // Lines are wrapped to the full 760 px as if no menu were open, and only then cut. The
        // line breaks therefore do not depend on the menu.
        for (const QString& line : wrapText(d.metrics(), 760, paragraph)) {
            visible(line, y, 26);
            y += 30;
        }
        y += 16;
    }

    // The status bar.
    d.block(3);
    d.fill(QRect(0, 772, 1280, 28), QColor(236, 236, 236));
    d.fill(QRect(0, 772, 1280, 1), QColor(205, 205, 205));
    d.font(sans, 13, grey);
    d.text(QRect(12, 772, 0, 28), "第 12 行，第 4 列");
    d.text(QRect(1000, 772, 0, 28), "UTF-8");
    d.text(QRect(1100, 772, 0, 28), "Markdown");

    // The File menu over the document.
    d.block(1);
    // The shadow and the opaque background go first, then the frame and the items on top of them.
    d.fill(menu.adjusted(2, 3, 4, 5), QColor(0, 0, 0, 40));
    d.fill(menu, QColor(250, 250, 250));
    d.frame(menu, QColor(175, 175, 175));
    d.font(sans, 14, ink);
    struct Item {
        QString name, keys;
    };
    // An empty entry stands for a separator. Eleven names of 30 px and three separators of 9 px
    // make 357 px, which with the 6 px at the top fits the menu's height of 372; further items
    // need a taller rectangle.
    const QList<Item> items{{"新建", "Ctrl+N"}, {"新建窗口", "Ctrl+Shift+N"}, {"打开…", "Ctrl+O"},
        {"最近打开的文件", ""}, {}, {"保存", "Ctrl+S"}, {"另存为…", "Ctrl+Shift+S"}, {"导出为 PDF", ""}, {},
        {"页面设置…", ""}, {"打印…", "Ctrl+P"}, {}, {"关闭", "Ctrl+W"}, {"退出", "Ctrl+Q"}};
    y = menu.top() + 6;
    for (const Item& item : items) {
        if (item.name.isEmpty()) {
            d.fill(QRect(menu.left() + 8, y + 4, menu.width() - 16, 1), QColor(210, 210, 210));
            y += 9;
            continue;
        }
        d.text(QRect(menu.left() + 30, y, 0, 28), item.name);
        if (!item.keys.isEmpty()) {
            // The smaller font has to be set before advance() measures the keys, so that they all
            // end 16 px from the menu's right edge. The 14 px font is then restored for the next
            // name.
            d.font(sans, 13, grey);
            d.text(QRect(menu.right() - 16 - d.advance(item.keys), y, 0, 28), item.keys);
            d.font(sans, 14, ink);
        }
        y += 30;
    }
    return d.finish("menu", true);
}

Screenshot settingsPage()
{
    Drawing d(QSize(1100, 720), QColor(243, 243, 243));
    d.block(0);
    d.fill(QRect(0, 0, 1100, 36), QColor(232, 232, 232));
    d.fill(QRect(0, 36, 1100, 1), QColor(210, 210, 210));
    d.font(sans, 13, ink);
    d.text(QRect(16, 0, 0, 36), "设置");

    // The side navigation.
    d.block(1);
    d.fill(QRect(0, 37, 250, 683), QColor(235, 235, 238));
    icon(d, QRect(20, 56, 40, 40), QColor(120, 150, 200));
    d.font(sans, 15, ink, true);
    d.text(QRect(72, 54, 0, 22), "张伟");
    d.font(latin, 12, grey);
    d.text(QRect(72, 76, 0, 20), "zhangwei@example.com");
    d.rounded(QRect(16, 112, 218, 32), 4, Qt::white, QColor(200, 200, 200));
    d.font(sans, 13, QColor(140, 140, 140));
    d.text(QRect(28, 112, 0, 32), "查找设置");
    const QStringList pages{"系统", "蓝牙和其他设备", "网络和 Internet", "个性化", "应用", "帐户", "时间和语言", "游戏",
        "辅助功能", "隐私和安全性", "更新和恢复"};
    d.font(sans, 14, ink);
    for (int i = 0; i < pages.size(); ++i) {
        const QRect row(12, 160 + 40 * i, 226, 36);
        // The first entry is marked as the current one, in keeping with the page title, which
        // begins with the same word.
        if (i == 0)
            d.rounded(row, 4, QColor(222, 222, 228));
        d.text(row.adjusted(40, 0, 0, 0), pages[i]);
    }

    // The page: a title, groups of cards with a label, a note under it and a value on the right.
    d.block(2);
    const int left = 280;
    const int width = 790;
    d.font(sans, 26, ink, true);
    d.text(QRect(left, 52, 0, 40), "系统 > 显示");
    // An empty note makes a lower card with the label centred in it, and an empty value leaves the
    // right side bare.
    struct Card {
        QString label, note, value;
    };
    const QList<std::pair<QString, QList<Card>>> groups{
        {"亮度和颜色", {{"亮度", "", "75%"}, {"夜间模式", "使用较暖的颜色，帮助你入睡", "关闭"}}},
        {"缩放与布局",
            {{"缩放", "更改文本、应用等项目的大小", "125% (推荐)"},
                {"显示器分辨率", "调整分辨率以适合所连接的显示器", "1920 × 1080 (推荐)"}, {"显示方向", "", "横向"}}},
        {"相关设置", {{"高级显示", "显示信息、刷新率", ""}, {"显卡", "", ""}}},
    };
    // Running top edge of the next element. The three groups move it from 108 to 652, within the
    // picture's 720 rows; nothing here stops further cards from running off the bottom.
    int y = 108;
    for (const auto& [name, cards] : groups) {
        d.font(sans, 14, ink, true);
        d.text(QRect(left, y, 0, 28), name);
        y += 32;
        for (const Card& card : cards) {
            // With a note the card holds the label in rows 8 to 32 and the note in rows 32 to 52,
            // leaving 8 px free below.
            const int height = card.note.isEmpty() ? 48 : 60;
            const QRect box(left, y, width, height);
            d.rounded(box, 4, QColor(251, 251, 251), QColor(226, 226, 226));
            if (card.note.isEmpty()) {
                d.font(sans, 14, ink);
                d.text(QRect(left + 20, y, 0, height), card.label);
            } else {
                d.font(sans, 14, ink);
                d.text(QRect(left + 20, y + 8, 0, 24), card.label);
                d.font(sans, 12, grey);
                d.text(QRect(left + 20, y + 32, 0, 20), card.note);
            }
            if (!card.value.isEmpty()) {
                // The branch above may have left the small grey font set, so it is chosen again
                // before the value is measured and drawn. The value then ends 24 px inside the
                // card's right edge.
                d.font(sans, 14, ink);
                d.text(QRect(box.right() - 24 - d.advance(card.value), y, 0, height), card.value);
            }
            y += height + 4;
        }
        y += 12;
    }
    return d.finish("settings-page", true);
}

Screenshot saveDialog()
{
    Drawing d(QSize(500, 300), QColor(240, 240, 240));
    d.fill(QRect(0, 0, 500, 34), QColor(225, 225, 225));
    d.font(sans, 14, ink, true);
    d.text(QRect(14, 0, 0, 34), "保存更改");
    d.font(sans, 14, ink);
    icon(d, QRect(24, 62, 40, 40), QColor(240, 180, 40));
    d.text(QRect(84, 56, 0, 26), "是否将更改保存到“季度报告.docx”？");
    d.font(sans, 13, grey);
    d.text(QRect(84, 86, 0, 24), "如果不保存，你的更改将会丢失。");
    d.text(QRect(84, 110, 0, 24), "Last saved 12 minutes ago.");
    d.font(sans, 13, ink);
    d.rounded(QRect(84, 150, 16, 16), 3, Qt::white, QColor(120, 120, 120));
    d.text(QRect(108, 146, 0, 24), "不再询问");
    int x = 150;
    for (const char* button : {"保存(S)", "不保存(N)", "取消"}) {
        const QRect r(x, 240, 104, 34);
        // x is 150 only for the first button, which is filled blue with white text as the default
        // choice. Moving the row means changing the starting x and both comparisons together.
        d.rounded(r, 4, x == 150 ? QColor(0, 103, 192) : Qt::white, QColor(160, 160, 160));
        d.font(sans, 13, x == 150 ? Qt::white : ink);
        d.text(r, button, Qt::AlignCenter);
        x += 114;
    }
    return d.finish("dialog", true);
}

Screenshot terminalWindow()
{
    Drawing d(QSize(1920, 420), QColor(24, 24, 24));
    d.fill(QRect(0, 0, 1920, 30), QColor(52, 52, 52));
    d.font(sans, 13, QColor(220, 220, 220));
    d.text(QRect(0, 0, 1920, 30), "user@host: ~/报告", Qt::AlignCenter);
    // A terminal's grid that spaces wide characters: every character in its
    // own cell, a wide one centred in three, about its own width of room
    // between two of them.
    QFont cellFont(mono);
    cellFont.setPixelSize(15);
    // In a fixed-width font every Latin character advances by the same amount, so the width of one
    // M serves as the grid's cell.
    const int cell = QFontMetrics(cellFont).horizontalAdvance(u'M');
    const int pitch = 19;
    const QStringList shell{
        "user@host:~/报告$ ls",
        "季度报告.docx  会议纪要.md  测试数据.csv  照片",
        "user@host:~/报告$ cat 会议纪要.md | head -3",
        "项目例会纪要 2026 年 3 月 2 日",
        "参会人员：王芳、李明、赵磊、孙悦、Alex Chen，会议由王芳主持，记录人为孙悦，会议地点在三楼会议室",
        "一、上周进展：新版本已经在内部试用，复制的文字按阅读顺序排列，表格可以直接粘贴到电子表格里",
        "user@host:~/报告$ git status --short",
        " M 会议纪要.md",
        "?? 测试数据.csv",
        "user@host:~/报告$ echo 完成",
        "完成",
    };
    // Wide characters use their own font, one pixel smaller than the 15 px of the Latin cells.
    QFont wide(sans);
    wide.setPixelSize(14);
    for (int row = 0; row < shell.size(); ++row) {
        const int top = 40 + pitch * row;
        // Counts grid cells, not characters. In the first row the twelve characters up to the
        // slash fill cells 0 to 11, the two wide ones take 12 to 14 and 15 to 17, and the dollar
        // sign lands in cell 18.
        int column = 0;
        for (QChar c : shell[row]) {
            const bool isWide = c.unicode() >= 0x2e80;
            const QRect slot(12 + cell * column, top, cell * (isWide ? 3 : 1), pitch);
            // Each character is placed by the painter directly, since text drawn as a whole line
            // would take the font's own spacing and lose the grid. Font and pen are set per
            // character because the two kinds alternate within a row.
            d.painter().setFont(isWide ? wide : cellFont);
            d.painter().setPen(QColor(220, 220, 220));
            d.painter().drawText(slot, Qt::AlignCenter, QString(c));
            column += isWide ? 3 : 1;
        }
        // The characters were drawn one at a time, so the row is handed over here as one string,
        // without the gaps that show in the picture.
        d.keep(shell[row]);
    }
    return d.finish("terminal", true);
}

} // namespace qx::bench::ocr
