/*
 * Paints made-up desktop and web screens from a seed and records, region by region, the text a
 * reader should get from them. generatedScreen() starts a Dice from the seed and hands it to the
 * function for that kind of screen, which draws theme, language, sizes and texts and paints
 * through one Screen. Screen::text() both paints words and records them, so text that is covered
 * or left out is missing from both. Region numbers give the reading order, while painting goes
 * from the lowest surface to the topmost. Measuring uses the font set last, so font() comes before
 * advance() and metrics(). A screen follows from its sequence of draws: adding, removing or moving
 * a draw, or changing a pool, changes what the same seed shows.
 */
#include "generated_screens.h"

#include "drawing.h"

#include <QMap>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qx::bench::ocr {

namespace {

// ---- Texts.

const QStringList chineseSentences{
    "本周的版本已经发布到测试环境，请大家抽时间试用并反馈问题。",
    "识别结果会按照屏幕上的阅读顺序复制到剪贴板。",
    "如果网络连接不稳定，系统会在后台自动重试三次。",
    "会议改到下午两点，地点在三楼的小会议室。",
    "新的设置页面把常用选项放在了最上面。",
    "请在月底之前提交报销单据和发票的照片。",
    "这个功能默认关闭，可以在高级选项里打开。",
    "图片保存后会同时生成一个缩略图，方便在列表中预览。",
    "下载速度取决于服务器的负载和你所在的地区。",
    "我们计划在下个季度支持更多的语言和字体。",
    "文件夹里的旧版本会保留三十天，然后自动删除。",
    "打印之前可以先预览页面，调整边距和方向。",
    "数据每隔五分钟同步一次，离线时的修改会在联网后上传。",
    "长时间不操作时，屏幕会自动锁定以保护隐私。",
    "这份报告总结了过去一年的主要工作和经验。",
    "用户可以把常用的窗口固定在任务栏上。",
    "电池电量低于百分之二十时会提醒你连接电源。",
    "表格中的数字可以按列排序，也可以导出为文本。",
    "新员工入职第一周需要完成安全培训。",
    "天气预报说明天有小雨，出门记得带伞。",
    "系统更新需要重新启动电脑才能完成安装。",
    "项目的第一阶段已经完成，第二阶段将在四月开始。",
    "客户希望在界面上增加一个快速搜索的入口。",
    "所有的修改都会记录在历史里，可以随时恢复。",
    "图书馆周末开放时间为上午九点到下午五点。",
    "请不要在公共电脑上保存你的密码。",
    "这个城市的地铁线路已经覆盖了大部分地区。",
    "周报需要包括本周完成的工作和下周的计划。",
    "屏幕截图可以直接标注，然后分享给同事。",
    "检查拼写之后，文章就可以提交给编辑了。",
};

const QStringList englishSentences{
    "The new release is now available on the test server for everyone.",
    "Copied text follows the order in which a person reads the screen.",
    "If the connection drops, the upload is retried three times in the background.",
    "The meeting has moved to two o'clock in the small room on the third floor.",
    "Frequently used options are now at the top of the settings page.",
    "Please send your expense reports and receipts before the end of the month.",
    "This feature is off by default and can be turned on under advanced options.",
    "Every saved picture also gets a small preview for the file list.",
    "Download speed depends on the load of the server and on your region.",
    "Next quarter we plan to support more languages and fonts.",
    "Old versions in the folder are kept for thirty days and then removed.",
    "Preview the page before printing to adjust its margins and orientation.",
    "Data is synchronised every five minutes, and offline changes are sent later.",
    "The screen locks itself after a while without input to protect your privacy.",
    "This report sums up the main work and lessons of the past year.",
    "You can pin the windows you use most to the taskbar.",
    "When the battery falls below twenty percent you are asked to plug in.",
    "Numbers in the table can be sorted by column or exported as text.",
    "New staff complete the safety training in their first week.",
    "The forecast says light rain tomorrow, so take an umbrella.",
    "The system update needs a restart of the computer to finish.",
    "The first phase of the project is done and the second starts in April.",
    "The customer would like a quick search field in the main window.",
    "Every change is kept in the history and can be restored at any time.",
    "The library is open from nine in the morning to five on weekends.",
    "Please do not save your password on a public computer.",
    "The underground now reaches most parts of the city.",
    "A weekly report lists the work done this week and the plan for the next.",
    "Screenshots can be marked up and shared with colleagues right away.",
    "After a spelling check the article can go to the editor.",
};

// Each entry mixes scripts or carries digits, Latin names or key names inside Chinese. Only
// sentence() in the Mixed language draws from here, so Chinese and English screens are untouched
// by changes to this pool.
const QStringList mixedSentences{
    "请在 Settings 里打开 Wi-Fi 开关。",
    "版本 4.2.1 修复了 PDF 导出的问题。",
    "把文件上传到共享文件夹 Team Docs 里。",
    "运行 make test 之后查看 build 目录中的日志。",
    "下午 3:30 和 Alex 讨论 API 的设计。",
    "在浏览器里输入 localhost:8080 打开页面。",
    "内存占用从 512 MB 降到了 320 MB。",
    "使用 Ctrl+Shift+S 可以另存为新的文件。",
    "共有 128 个测试，全部通过。",
    "高峰时 CPU 使用率达到 85%。",
    "订单编号 A-4711 已经发货，预计周五到达。",
    "请把 README.md 翻译成 English 版本。",
};

// A name in Chinese and in English.
struct Term {
    // UTF-8 literals, turned into a QString by term() when a text is needed. Both sides must be
    // filled, because the language is chosen at the time of drawing and either may be asked for.
    const char* chinese;
    const char* english;
};

const QList<Term> headings{{"第一季度工作总结", "Quarterly summary"}, {"项目进度报告", "Project status"},
    {"会议纪要", "Meeting notes"}, {"用户反馈汇总", "User feedback"}, {"新功能说明", "What is new"},
    {"安装指南", "Installation guide"}, {"年度计划", "Plans for the year"}, {"常见问题", "Common questions"}};
const QList<Term> windowTitles{{"季度报告.docx", "Report.docx"}, {"会议纪要.md", "Meeting notes.md"},
    {"团队聊天", "Team Chat"}, {"系统监视器", "System Monitor"}, {"下载", "Downloads"}, {"项目资料", "Project files"},
    {"终端", "Terminal"}, {"便笺", "Notes"}, {"日历", "Calendar"}, {"收件箱", "Inbox"}, {"照片", "Photos"}};
const QList<Term> pages{{"系统", "System"}, {"蓝牙和设备", "Bluetooth"}, {"网络和互联网", "Network"},
    {"个性化", "Personalisation"}, {"应用", "Apps"}, {"帐户", "Accounts"}, {"时间和语言", "Time and language"},
    {"游戏", "Gaming"}, {"辅助功能", "Accessibility"}, {"隐私和安全性", "Privacy"}, {"更新", "Updates"},
    {"存储", "Storage"}, {"电源", "Power"}, {"通知", "Notifications"}, {"声音", "Sound"}, {"显示", "Display"}};
// The label comes first and its value second, each in both languages. A row thus shows a value
// that belongs to its label, instead of two texts drawn apart.
const QList<std::pair<Term, Term>> settings{{{"亮度", "Brightness"}, {"75%", "75%"}},
    {{"夜间模式", "Night light"}, {"关闭", "Off"}}, {{"缩放", "Scale"}, {"125%", "125%"}},
    {{"分辨率", "Resolution"}, {"1920 × 1080", "1920 x 1080"}}, {{"刷新率", "Refresh rate"}, {"60 Hz", "60 Hz"}},
    {{"自动更新", "Automatic updates"}, {"开启", "On"}}, {{"音量", "Volume"}, {"40%", "40%"}},
    {{"语言", "Language"}, {"简体中文", "English"}}, {{"时区", "Time zone"}, {"北京时间", "UTC+08:00"}},
    {{"电源模式", "Power mode"}, {"平衡", "Balanced"}}, {{"屏幕超时", "Screen timeout"}, {"10 分钟", "10 minutes"}},
    {{"存储空间", "Storage"}, {"已用 212 GB", "212 GB used"}},
    {{"默认打印机", "Default printer"}, {"办公室", "Office"}}, {{"键盘布局", "Keyboard layout"}, {"美式", "US"}}};
// An empty second part means the item has no shortcut; menuScreen() then paints the name alone.
const QList<std::pair<Term, QString>> menuItems{{{"新建", "New"}, "Ctrl+N"}, {{"打开…", "Open…"}, "Ctrl+O"},
    {{"最近打开的文件", "Open Recent"}, ""}, {{"保存", "Save"}, "Ctrl+S"}, {{"另存为…", "Save As…"}, "Ctrl+Shift+S"},
    {{"导出为 PDF", "Export as PDF"}, ""}, {{"页面设置…", "Page Setup…"}, ""}, {{"打印…", "Print…"}, "Ctrl+P"},
    {{"关闭", "Close"}, "Ctrl+W"}, {{"退出", "Quit"}, "Ctrl+Q"}, {{"撤销", "Undo"}, "Ctrl+Z"},
    {{"重做", "Redo"}, "Ctrl+Y"}, {{"剪切", "Cut"}, "Ctrl+X"}, {{"复制", "Copy"}, "Ctrl+C"},
    {{"粘贴", "Paste"}, "Ctrl+V"}, {{"全选", "Select All"}, "Ctrl+A"}, {{"查找", "Find"}, "Ctrl+F"},
    {{"替换", "Replace"}, "Ctrl+H"}};
// Read by index rather than drawn, so the items appear in this order. menuScreen() shows up to
// seven of them, so the list must not become shorter than that.
const QList<Term> menuBar{{"文件(F)", "File"}, {"编辑(E)", "Edit"}, {"视图(V)", "View"}, {"插入(I)", "Insert"},
    {"格式(O)", "Format"}, {"工具(T)", "Tools"}, {"帮助(H)", "Help"}};
const QStringList fileNames{"budget_2026.xlsx", "会议纪要.md", "screenshot_0412.png", "invoice-4711.pdf", "照片",
    "release-notes.md", "backup.tar.gz", "测试数据.csv", "plan-v3.pptx", "notes.txt", "季度报告.docx", "下载"};
const QStringList fileSizes{"48 KB", "112 KB", "1.8 MB", "236 KB", "9 KB", "640 MB", "4.2 MB", "2 KB", "17 KB"};
const QStringList fileDates{"2026-03-02", "2026-02-27", "2026-02-20", "2026-01-31", "2025-12-24", "2026-03-01"};
const QList<Term> cardTitles{{"今日访问量", "Visits today"}, {"活跃用户", "Active users"}, {"订单总数", "Orders"},
    {"平均响应时间", "Average response"}, {"错误率", "Error rate"}, {"存储用量", "Storage used"},
    {"新增注册", "Sign-ups"}, {"服务状态", "Service status"}, {"待处理工单", "Open tickets"}};
const QStringList cardValues{"12,480", "3,172", "986", "182 ms", "0.42%", "68%", "215", "99.9%", "47"};
const QList<Term> todos{{"周五前提交报告", "Send the report"}, {"给王经理回电话", "Call the bank"},
    {"买牛奶和鸡蛋", "Buy milk and eggs"}, {"预订会议室", "Book a meeting room"}, {"更新项目计划", "Update the plan"},
    {"检查发票", "Check the invoices"}, {"备份照片", "Back up the photos"}};
const QStringList people{"王芳", "李明", "Alex Chen", "赵磊", "孙悦", "Maria Rossi"};
// Kept in sequence: terminal() starts at any line and goes on from there, beginning again at the
// top after the last, so neighbours here are neighbours on the screen.
const QStringList shellLines{"user@host:~$ ls -la", "total 48", "drwxr-xr-x 5 user user 4096 Mar 2 10:21 .",
    "-rw-r--r-- 1 user user 1834 Mar 2 09:58 main.cpp", "-rw-r--r-- 1 user user 612 Feb 27 14:11 CMakeLists.txt",
    "user@host:~$ make test", "[ 42%] Building CXX object src/main.cpp.o", "[ 85%] Linking CXX executable app_test",
    "100% tests passed, 0 tests failed out of 128", "user@host:~$ git status --short", "M src/reading.cpp",
    "?? notes.txt", "user@host:~$ df -h /home", "/dev/sda2 468G 212G 233G 48% /home"};
const QList<Term> siteLinks{
    {"首页", "Home"}, {"新闻", "News"}, {"科技", "Technology"}, {"文化", "Culture"}, {"关于我们", "About"}};

// languageOf() casts a number from 0 to 2 to this type, so the order decides which language a seed
// gets, and a further entry needs a wider range there.
enum class Language { Chinese, English, Mixed };

// ---- Chance.

class Dice {
public:
    // The multiplication wraps in 32 bits and sets neighbouring seeds far apart: seed 0 starts the
    // generator at 97, seed 1 at 2654435858. The same seed always starts at the same state.
    explicit Dice(int seed)
        : random_(quint32(seed) * 2654435761u + 97u)
    {
    }
    // A whole number from `low` to `high`, both included.
    int between(int low, int high) { return low + int(random_.bounded(quint32(high - low + 1))); }
    // The upper end itself is not reached, as generateDouble() gives values from 0 up to but not
    // including 1.
    double real(double low, double high) { return low + (high - low) * random_.generateDouble(); }
    // Spread evenly over the logarithm: as many ratios near 1.1 as near 4.
    double ratio(double low, double high) { return std::exp(real(std::log(low), std::log(high))); }
    // Takes one draw whatever `p` is, so changing a probability keeps the number of draws here,
    // though the branch chosen may take others. 0 never holds and 1 always does.
    bool chance(double p) { return random_.generateDouble() < p; }
    // The list must not be empty. The index depends on the list's size, so adding an entry to a
    // pool changes which entries existing seeds pick, and error figures from before and after are
    // then about different screens.
    template <typename T> const T& pick(const QList<T>& list) { return list[between(0, int(list.size()) - 1)]; }

private:
    QRandomGenerator random_;
};

QString sentence(Dice& dice, Language language)
{
    // Chinese and English take one draw each. Mixed falls through to a draw of the pool and then
    // one of the sentence, so all three pools are equally likely whatever their sizes.
    switch (language) {
    case Language::Chinese:
        return dice.pick(chineseSentences);
    case Language::English:
        return dice.pick(englishSentences);
    case Language::Mixed:
        break;
    }
    const int k = dice.between(0, 2);
    return dice.pick(k == 0 ? chineseSentences : k == 1 ? englishSentences : mixedSentences);
}

QString paragraph(Dice& dice, Language language, int sentences)
{
    QStringList parts;
    for (int i = 0; i < sentences; ++i)
        parts.append(sentence(dice, language));
    // Chinese sentences follow each other without a space, since each ends in a full-width mark.
    // Mixed text gets spaces as English does, also between two Chinese sentences.
    return parts.join(language == Language::Chinese ? "" : " ");
}

QString term(Dice& dice, Language language, const Term& t)
{
    // The short circuit means that only Mixed spends a draw here. In a Mixed screen each term
    // chooses its language by itself, so one menu or list can show both.
    const bool chinese = language == Language::Chinese || (language == Language::Mixed && dice.chance(0.5));
    return QString(chinese ? t.chinese : t.english);
}

QString term(Dice& dice, Language language, const QList<Term>& pool)
{
    return term(dice, language, dice.pick(pool));
}

// ---- Colours.

double linear(int channel)
{
    // Undoes the sRGB curve for a channel from 0 to 255 and gives light intensity from 0 to 1.
    // Luminance can be summed and scaled only in that form.
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int encoded(double value)
{
    // The inverse of linear(): values outside 0 to 1 are cut off first, so a result slightly past
    // black or white from rounding still gives a valid channel.
    const double v = std::clamp(value, 0.0, 1.0);
    const double c = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return std::clamp(int(std::lround(c * 255)), 0, 255);
}

double luminance(QColor c)
{
    // The three weights add up to 1, so black gives 0 and white gives 1, the range that
    // contrasting() works in.
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// The colour `ratio` times as contrasting as `base` (relative luminance):
// darker when asked and there is room, else lighter.
QColor contrasting(QColor base, double ratio, bool darker)
{
    const double l = luminance(base);
    // The contrast ratio is (lighter + 0.05) / (darker + 0.05), solved here for the unknown side.
    // A `ratio` of 1 gives back the luminance of the base.
    const auto target = [&](bool down) { return down ? (l + 0.05) / ratio - 0.05 : (l + 0.05) * ratio - 0.05; };
    // Turns round when the wanted side has no room. Grey 30 has a luminance of about 0.013, so 1.5
    // times darker would be 0.063 / 1.5 - 0.05, below zero; the colour becomes lighter instead, at
    // about 0.045. Callers must therefore not count on `darker` being kept.
    if (darker ? target(true) <= 0 : target(false) >= 1)
        darker = !darker;
    // The other side is not tested again, so a large ratio on a middle tone may fit neither way.
    // It then ends at black or white with less contrast than asked.
    const double t = std::clamp(target(darker), 0.0, 1.0);
    // Luminance is linear in the channels: towards black every channel scales,
    // towards white every channel's distance to white does.
    const double k = darker ? t / std::max(l, 1e-6) : (1 - t) / std::max(1 - l, 1e-6);
    const auto channel = [&](int c) { return encoded(darker ? linear(c) * k : 1 - (1 - linear(c)) * k); };
    return QColor(channel(base.red()), channel(base.green()), channel(base.blue()));
}

QColor grey(int value, int tint = 0)
{
    // A positive tint lowers red and raises blue, which makes the grey cooler; a negative one
    // makes it warmer. Green stays at `value`.
    return QColor(std::clamp(value - tint, 0, 255), value, std::clamp(value + tint, 0, 255));
}

struct Theme {
    bool dark = false;
    QColor surface, ink, quiet, accent;
};

// One palette for a whole screen, so that all its surfaces and texts go together. `quiet` is for
// side texts such as dates and notes and lies between ink and surface in brightness.
Theme theme(Dice& dice, bool dark)
{
    Theme t;
    t.dark = dark;
    const int tint = dice.between(-3, 4);
    // A positive tint is taken off a light value first, to leave room for the blue channel: 255
    // drawn with tint 4 becomes 251 and so (247, 251, 255). Without this, blue would be cut at 255
    // and part of the tint lost.
    t.surface = dark ? grey(dice.between(22, 50), tint) : grey(dice.between(238, 255) - std::max(tint, 0), tint);
    t.ink = dark ? grey(dice.between(212, 242)) : grey(dice.between(16, 62));
    t.quiet = dark ? grey(dice.between(150, 178)) : grey(dice.between(92, 126));
    const QList<QColor> accents{{0, 103, 192}, {46, 125, 50}, {198, 40, 40}, {94, 53, 177}, {0, 137, 123}};
    t.accent = dice.pick(accents);
    // The accents are chosen for light surfaces; on a dark one they are brightened to stand out.
    if (dark)
        t.accent = t.accent.lighter(160);
    return t;
}

// A colour for text on `fill`.
QColor inkOn(QColor fill, const Theme& t)
{
    // Goes by the fill and not by the theme, because bars may be dark in a light theme and the
    // reverse. The blue accent (0, 103, 192) has a luminance of about 0.14, so even in a light
    // theme its text becomes grey 236.
    return luminance(fill) < 0.25 ? (t.dark ? t.ink : grey(236)) : (t.dark ? grey(30) : t.ink);
}

// ---- Surfaces: windows, menus, cards.

enum class Shadow { None, Hard, Soft };

// How a surface is set off from what lies under it. The defaults give a plain rectangle without
// outline or shadow, and callers that want just round corners set only `radius`.
struct Look {
    int outline = 0; // px
    double contrast = 1; // of the outline against the fill
    int radius = 0;
    Shadow shadow = Shadow::None;
    int shadowAlpha = 0, blur = 0, drop = 0;
};

// Draws every value even if the kind of shadow makes no use of it, so the number of draws is the
// same for each look. `blur` is at least 3 here, which the soft shadow needs as it divides by it.
Look look(Dice& dice, int mostRadius = 12)
{
    Look l;
    l.outline = dice.between(0, 2);
    l.contrast = dice.ratio(1.1, 4.0);
    l.radius = dice.between(0, mostRadius);
    l.shadow = Shadow(dice.between(0, 2));
    l.shadowAlpha = dice.between(25, 90);
    l.blur = dice.between(3, 14);
    l.drop = dice.between(0, 6);
    return l;
}

// ---- The picture and its texts.

class Screen {
public:
    Screen(QSize logical, int scale, QColor background)
        : drawing_(logical * scale, background)
        , size_(logical)
    {
        // From here on all positions and font sizes are in logical pixels. At scale 2 a screen of
        // 1280 by 800 becomes a picture of 2560 by 1600 with the same layout and finer letters.
        drawing_.painter().scale(scale, scale);
    }

    QSize size() const { return size_; }
    QPainter& painter() { return drawing_.painter(); }
    void font(const QString& family, int pixels, QColor colour, bool bold = false)
    {
        drawing_.font(family, pixels, colour, bold);
    }
    // The width in the font set last. Callers must set the font of the text first, or their tests
    // for room and right edges are worked out for another size.
    int advance(const QString& text) const { return drawing_.advance(text); }
    QFontMetrics metrics() const { return drawing_.metrics(); }

    // Texts from here on belong to region `order`; lower orders are read first.
    void region(int order)
    {
        // Stays in force until the next call, so each part of a screen sets its region before its
        // first text. Calling it again with the same number adds to that region.
        region_ = order;
        drawing_.block(order);
    }
    // What will be drawn over the texts from here on.
    void coveredBy(const QList<QRectF>& covers) { covers_ = covers; }

    // A text from `left`, centred in `height` rows from `top`: of its words
    // (Latin) and characters (wide) only those nothing covers are drawn and
    // kept, a run of them a piece.
    void text(int left, int top, int height, const QString& text);
    // Places the whole text to end at `right` before looking at covers, so a partly covered text
    // keeps the place it would have uncovered.
    void textRight(int right, int top, int height, const QString& t) { text(right - advance(t), top, height, t); }
    void textCentred(const QRect& rect, const QString& t)
    {
        // A text wider than `rect` gets a negative margin and sticks out on both sides alike, so
        // callers with little room test the width first.
        text(rect.left() + (rect.width() - advance(t)) / 2, rect.top(), rect.height(), t);
    }
    // Paragraph lines from `top`, `pitch` apart, while they end above `bottom`; the top after them.
    int lines(int left, int top, int pitch, int bottom, const QStringList& lines)
    {
        for (const QString& line : lines) {
            // The first line without room ends the loop, and the rest of the paragraph is neither
            // painted nor kept. A line that ends exactly on `bottom` still counts as fitting.
            if (top + pitch > bottom)
                break;
            text(left, top, pitch, line);
            top += pitch;
        }
        return top;
    }

    // A surface: its shadow and fill; its outline comes with outline().
    void surface(const QRectF& rect, QColor fill, const Look& look);
    void outline(const QRectF& rect, QColor fill, const Look& look, bool darker);
    // The part of a rounded surface in `rows` filled with `colour`.
    void band(const QRectF& surface, const QRectF& rows, int radius, QColor colour);

    GeneratedScreen finish(ScreenKind kind, int seed);

private:
    Drawing drawing_;
    QSize size_;
    int region_ = 0;
    // Rectangles in logical pixels that will be painted later over the present texts. They stay
    // until replaced, so a caller clears them before painting what lies on top.
    QList<QRectF> covers_;
    // Ordered by region number, which lets finish() read the regions in reading order although
    // they were painted in another. Within a region the pieces stay in the order of the text()
    // calls.
    QMap<int, QStringList> kept_;
};

void Screen::text(int left, int top, int height, const QString& text)
{
    // Words with the space after them, or single wide characters.
    QList<std::pair<qsizetype, qsizetype>> tokens;
    // Characters below 0x2e80 run on up to and including a space, and others stand alone, since
    // Chinese has no spaces to part words at. "打开 Wi-Fi" gives 打, 开, a lone space and "Wi-Fi". The
    // tokens follow one another without gaps and cover the whole text.
    for (qsizetype k = 0; k < text.size();) {
        qsizetype end = k + 1;
        if (text[k].unicode() < 0x2e80) {
            while (end < text.size() && text[end - 1] != u' ' && text[end].unicode() < 0x2e80)
                ++end;
        }
        tokens.append({k, end});
        k = end;
    }
    // Measures the token where it stands in the full text, without its trailing space and with 2
    // px more on each side. A word that a cover merely touches thus counts as hidden, as half-cut
    // letters could not be held against a reader.
    const auto hidden = [&](qsizetype start, qsizetype end) {
        const QRectF ink(
            left + advance(text.left(start)) - 2, top, advance(text.mid(start, end - start).trimmed()) + 4, height);
        return std::any_of(covers_.begin(), covers_.end(), [&](const QRectF& c) { return c.intersects(ink); });
    };
    for (qsizetype i = 0; i < tokens.size();) {
        if (hidden(tokens[i].first, tokens[i].second)) {
            ++i;
            continue;
        }
        // Visible tokens next to each other make one piece. If a window hides "meeting" in "The
        // meeting has moved", the pieces are "The" and "has moved", each kept as an entry of its
        // own.
        qsizetype j = i + 1;
        while (j < tokens.size() && !hidden(tokens[j].first, tokens[j].second))
            ++j;
        const qsizetype start = tokens[i].first;
        const QString piece = text.mid(start, tokens[j - 1].second - start).trimmed();
        // Painting and keeping stand together so that the picture and its truth agree. A run of
        // nothing but spaces leaves an empty piece, which is dropped.
        if (!piece.isEmpty()) {
            drawing_.text(QRect(left + advance(text.left(start)), top, 0, height), piece);
            kept_[region_].append(piece);
        }
        i = j;
    }
}

void Screen::surface(const QRectF& rect, QColor fill, const Look& look)
{
    QPainter& p = painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A hard shadow is one shifted copy of the shape. It must be painted before the fill, which
    // then covers all of it but the edge that sticks out.
    if (look.shadow == Shadow::Hard) {
        p.setBrush(QColor(0, 0, 0, look.shadowAlpha));
        p.drawRoundedRect(rect.translated(1 + look.drop / 2, 1 + look.drop), look.radius, look.radius);
    } else if (look.shadow == Shadow::Soft) {
        // A soft shadow is a stack of faint shapes, each 1 px larger than the next, so the middle
        // gets all layers and the rim just one. An alpha of 60 with a blur of 10 gives ten layers
        // of alpha 6; the floor of 2 keeps a wide, weak shadow visible. `blur` must not be 0 here.
        p.setBrush(QColor(0, 0, 0, std::max(2, look.shadowAlpha / look.blur)));
        for (int i = look.blur; i >= 1; --i)
            p.drawRoundedRect(rect.adjusted(-i, -i + look.drop, i, i + look.drop), look.radius + i, look.radius + i);
    }
    p.setBrush(fill);
    p.drawRoundedRect(rect, look.radius, look.radius);
    p.restore();
}

// Kept apart from surface() so that it can be painted after the contents, which would otherwise
// cover it where they reach the edge. `fill` serves only to work out the line's colour.
void Screen::outline(const QRectF& rect, QColor fill, const Look& look, bool darker)
{
    if (look.outline == 0)
        return;
    QPainter& p = painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(contrasting(fill, look.contrast, darker), look.outline));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the width and the line stays
    // within `rect`. The radius shrinks by the same amount, to keep the outer corner in line with
    // the fill.
    const double inset = look.outline / 2.0;
    const double radius = std::max(0.0, look.radius - inset);
    p.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    p.restore();
}

void Screen::band(const QRectF& surface, const QRectF& rows, int radius, QColor colour)
{
    QPainter& p = painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Paints the full rounded shape but lets only `rows` through. A title bar so gets the window's
    // round corners at the top and a straight lower edge; restore() takes the clip away again.
    p.setClipRect(rows);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(surface, radius, radius);
    p.restore();
}

GeneratedScreen Screen::finish(ScreenKind kind, int seed)
{
    GeneratedScreen out;
    out.kind = kind;
    out.seed = seed;
    // The kind and the seed make up the name, so files written for different seeds do not
    // overwrite each other.
    out.shot = drawing_.finish(kindName(kind) + "-" + QString::number(seed), true);
    // Goes through the map by rising region number, which turns the numbers given while painting
    // into the reading order of `regions`. The numbers themselves may have gaps.
    for (const QStringList& texts : std::as_const(kept_)) {
        if (!texts.isEmpty())
            out.regions.append(texts);
    }
    return out;
}

// ---- What surfaces hold.

const QString serif = QStringLiteral("Noto Serif CJK SC");
const QString latinSerif = QStringLiteral("DejaVu Serif");

QString family(Dice& dice, Language language)
{
    // Only English may get `latin`; text that can hold Chinese stays in `sans` and takes no draw
    // here.
    return language == Language::English && dice.chance(0.5) ? latin : sans;
}

// A heading and paragraphs, as a document shows them.
void document(Screen& s, const QRect& body, const Theme& t, Language language, Dice& dice)
{
    const int margin = dice.between(14, 36);
    const int left = body.left() + margin;
    const int width = body.width() - 2 * margin;
    const QString face = family(dice, language);
    int y = body.top() + dice.between(8, 24);
    if (dice.chance(0.8)) {
        const int size = dice.between(16, 22);
        s.font(face, size, t.ink, true);
        // wrapText() uses the metrics of the bold heading font, so the font must be set in the
        // line before. The same holds for the body text below, which changes the font again.
        y = s.lines(left, y, size * 2, body.bottom(), wrapText(s.metrics(), width, term(dice, language, headings)));
    }
    const int size = dice.between(13, 16);
    const int pitch = int(size * dice.real(1.35, 1.8));
    const int gap = dice.between(0, size);
    s.font(face, size, t.ink);
    // The test is the one lines() makes, so each pass has room for at least one line and `y` grows
    // even with a gap of 0. The last paragraph is cut where the body ends.
    while (y + pitch <= body.bottom() - 4) {
        y = s.lines(left, y, pitch, body.bottom() - 4,
                wrapText(s.metrics(), width, paragraph(dice, language, dice.between(1, 3))))
            + gap;
    }
}

// A file list: a header row, then a name, a size and a date a row.
void fileList(Screen& s, const QRect& body, const Theme& t, Language language, Dice& dice)
{
    const int margin = dice.between(10, 24);
    const int pitch = dice.between(24, 32);
    const int size = dice.between(12, 14);
    const QString face = family(dice, language);
    // The name column takes half the width or a little more, since names are the longest cells.
    // The shares are drawn once per list so that all rows line up.
    const int columns[] = {body.left() + margin, body.left() + int(body.width() * dice.real(0.5, 0.6)),
        body.left() + int(body.width() * dice.real(0.72, 0.78))};
    const bool striped = dice.chance(0.4);
    const QColor stripe = contrasting(t.surface, dice.ratio(1.03, 1.2), !t.dark);
    const auto row = [&](int y, const QStringList& cells, bool head) {
        s.font(face, size, head ? t.quiet : t.ink, head);
        for (int c = 0; c < 3; ++c) {
            // A cell must end 8 px before the next column, or inside the margin for the last one.
            // A cell that is too wide is left out whole, which keeps columns from running into
            // each other.
            const int right = c < 2 ? columns[c + 1] - 8 : body.right() - margin;
            if (columns[c] + s.advance(cells[c]) <= right)
                s.text(columns[c], y, pitch, cells[c]);
        }
    };
    int y = body.top() + dice.between(6, 16);
    row(y,
        language == Language::Chinese ? QStringList{"名称", "大小", "修改日期"}
                                      : QStringList{"Name", "Size", "Modified"},
        true);
    y += pitch;
    // Ends at the body's edge or after 14 rows, so a tall window keeps some empty space. Cells are
    // kept name, size, date, then the next row: the list reads across and not down.
    for (int r = 0; y + pitch <= body.bottom() - 4 && r < 14; ++r, y += pitch) {
        if (striped && r % 2 == 1)
            s.painter().fillRect(QRect(body.left(), y, body.width(), pitch), stripe);
        row(y, {dice.pick(fileNames), dice.pick(fileSizes), dice.pick(fileDates)}, false);
    }
}

// Labels and their values, a pair a row.
void form(Screen& s, const QRect& body, const Theme& t, Language language, Dice& dice)
{
    const int margin = dice.between(12, 28);
    const int pitch = dice.between(26, 40);
    const int size = dice.between(12, 15);
    const QString face = family(dice, language);
    s.font(face, size, t.ink);
    QList<std::pair<QString, QString>> rows;
    int widest = 0;
    for (int i = dice.between(3, 8); i > 0; --i) {
        // The language is chosen once for label and value together. Drawing it for each would let
        // a Mixed form show a Chinese label with an English value.
        const auto& [label, value] = dice.pick(settings);
        const bool chinese = language == Language::Chinese || (language == Language::Mixed && dice.chance(0.5));
        rows.append(
            {QString(chinese ? label.chinese : label.english), QString(chinese ? value.chinese : value.english)});
        // The widest label sets one left edge for all values, so every label has to be measured,
        // in the font set above, before the first row is painted.
        widest = std::max(widest, s.advance(rows.back().first));
    }
    const int valueLeft = body.left() + margin + widest + dice.between(16, 48);
    int y = body.top() + dice.between(8, 20);
    for (const auto& [label, value] : rows) {
        if (y + pitch > body.bottom() - 4)
            break;
        s.font(face, size, t.quiet);
        s.text(body.left() + margin, y, pitch, label);
        s.font(face, size, t.ink);
        // A value without room is left out while its label stays, so a narrow window shows labels
        // alone.
        if (valueLeft + s.advance(value) <= body.right() - margin)
            s.text(valueLeft, y, pitch, value);
        y += pitch;
    }
}

// Messages: a name and a time over a bubble, one's own on the right.
void chat(Screen& s, const QRect& body, const Theme& t, Language language, Dice& dice)
{
    const int margin = dice.between(12, 24);
    const int size = dice.between(13, 15);
    const int pitch = size + dice.between(6, 10);
    const QColor bubble = contrasting(t.surface, dice.ratio(1.08, 1.5), !t.dark);
    const QColor own = t.dark ? t.accent.darker(250) : t.accent.lighter(190);
    // A bubble takes at most 70% of the body, so the side it hangs on shows who speaks. The text
    // wraps 24 px narrower, for 12 px of padding left and right.
    const int widest = int(body.width() * 0.7);
    int y = body.top() + dice.between(8, 16);
    for (int m = 0; m < 8; ++m) {
        const bool mine = dice.chance(0.4);
        const QString header
            = dice.pick(people) + "  " + QString("%1:%2").arg(dice.between(8, 18)).arg(dice.between(10, 59));
        s.font(sans, size, t.ink);
        const QStringList lines = wrapText(s.metrics(), widest - 24, paragraph(dice, language, 1));
        int width = 0;
        for (const QString& line : lines)
            width = std::max(width, s.advance(line));
        const int height = 12 + pitch * int(lines.size());
        // Tested before anything of the message is painted: 22 px for name and time, then the
        // bubble. A message is shown whole or not at all, and the first without room ends the
        // chat.
        if (y + 22 + height > body.bottom() - 6)
            break;
        s.font(sans, size - 2, t.quiet);
        if (mine)
            s.textRight(body.right() - margin, y, 20, header);
        else
            s.text(body.left() + margin, y, 20, header);
        // One's own bubble is placed from the right, so its width must be known from the wrapped
        // lines. Two lines at a pitch of 20 give a height of 52: the text starts 6 px down and
        // ends at 46, within the box, so lines() drops none.
        const QRect box(mine ? body.right() - margin - width - 24 : body.left() + margin, y + 22, width + 24, height);
        Look round;
        round.radius = dice.between(4, 12);
        s.surface(box, mine ? own : bubble, round);
        // In a light theme one's own bubble is a pale accent and gets near-black text. Otherwise
        // the theme's ink fits, because the bubbles keep close to the theme's brightness.
        s.font(sans, size, t.dark || !mine ? t.ink : grey(20));
        s.lines(box.left() + 12, box.top() + 6, pitch, box.bottom(), lines);
        y = box.bottom() + dice.between(10, 20);
    }
}

// A shell's lines in a fixed-width font.
void terminal(Screen& s, const QRect& body, const Theme&, Language, Dice& dice)
{
    const int size = dice.between(12, 14);
    const int pitch = size + dice.between(4, 8);
    // The ink is light whatever the theme, as drawWindow() gives a terminal a dark fill in both.
    // That is why the theme is not used here.
    s.font(mono, size, grey(dice.between(200, 235)));
    const int first = dice.between(0, int(shellLines.size()) - 1);
    int y = body.top() + 8;
    for (int i = 0; y + pitch <= body.bottom() - 4; ++i, y += pitch) {
        // The remainder carries on at the first line after the last, so any height can be filled.
        // A line too wide for the window is skipped but still uses up its row.
        const QString line = shellLines[(first + i) % shellLines.size()];
        if (body.left() + 10 + s.advance(line) <= body.right() - 6)
            s.text(body.left() + 10, y, pitch, line);
    }
}

// A short list of things to do under a title.
void note(Screen& s, const QRect& body, const Theme& t, Language language, Dice& dice)
{
    const int margin = dice.between(14, 24);
    const int size = dice.between(14, 17);
    s.font(sans, size + 2, t.ink, true);
    int y = body.top() + dice.between(10, 18);
    s.text(body.left() + margin, y, size * 2, language == Language::English ? "To do" : "待办事项");
    y += size * 2 + 6;
    s.font(sans, size, t.ink);
    const int pitch = int(size * dice.real(1.6, 2.2));
    // Number and text are painted as one text, so they are kept together as one piece when nothing
    // covers them. The numbers count the rows, and the same task may come up twice.
    for (int i = 1; i <= 7 && y + pitch <= body.bottom() - 4; ++i, y += pitch)
        s.text(body.left() + margin, y, pitch, QString("%1. %2").arg(i).arg(term(dice, language, todos)));
}

using Content = void (*)(Screen&, const QRect&, const Theme&, Language, Dice&);

// `region` is the place in reading order and `z` the place in the stack. They are separate because
// a window read first may well lie on top of one read later.
struct Window {
    QRectF rect;
    int region = 0;
    int z = 0;
};

// A window: shadow, frame, a title bar and what it holds.
void drawWindow(Screen& s, const Window& w, const Theme& t, const Look& l, Language language, Dice& dice)
{
    // Ten equal chances shared out: document 3, file list 2, form 1, chat 2, terminal 1 and note
    // 1. A new kind of content must take its share from these.
    const int kind = dice.between(0, 9);
    const Content content = kind < 3 ? document
        : kind < 5                   ? fileList
        : kind < 6                   ? form
        : kind < 8                   ? chat
        : kind < 9                   ? terminal
                                     : note;
    // A copy, so that a terminal's or a note's own colours reach its contents and outline but not
    // the choice of the title's ink, which goes by the screen's theme.
    Theme inside = t;
    if (content == terminal)
        inside.surface = grey(dice.between(18, 36));
    else if (content == note)
        inside.surface = QColor(255, 238, dice.between(120, 170));
    // A note's paper is pale yellow in both themes, so its ink must be dark in both. The ink of a
    // dark theme would be light on light.
    if (content == note && !t.dark)
        inside.ink = grey(50);
    else if (content == note)
        inside.ink = grey(40);
    s.surface(w.rect, inside.surface, l);
    const int bar = dice.between(28, 40);
    const QRectF barRows(w.rect.left(), w.rect.top(), w.rect.width(), bar);
    QColor barFill = inside.surface;
    // In four windows of ten the bar keeps the fill of the contents, so nothing but the layout
    // tells the title from the text below it.
    if (dice.chance(0.6))
        barFill = contrasting(inside.surface, dice.ratio(1.05, 1.6), dice.chance(0.5));
    s.band(w.rect, barRows, l.radius, barFill);
    const QColor titleInk = inkOn(barFill, t);
    s.font(sans, dice.between(12, 15), titleInk, dice.chance(0.5));
    QString title = term(dice, language, windowTitles);
    // The title needs 120 px to spare beside it, or the window has none. The language and the
    // title are drawn before the test, so the draws do not depend on the window's width up to
    // here.
    if (s.advance(title) < w.rect.width() - 120) {
        if (dice.chance(0.5))
            s.textCentred(barRows.toRect(), title);
        else
            s.text(int(w.rect.left()) + dice.between(12, 20), int(w.rect.top()), bar, title);
    }
    // Three buttons in the corner, marks without letters.
    QPainter& p = s.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(titleInk, 1.2));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // The circles stand 18, 42 and 66 px from the right edge, halfway down the bar. They are
        // painted directly and not kept, as they hold no text.
        const QPointF c(w.rect.right() - 18 - 24 * i, w.rect.top() + bar / 2.0);
        p.drawEllipse(c, 5, 5);
    }
    p.restore();
    const QRect body = QRectF(w.rect.left() + l.outline, w.rect.top() + bar, w.rect.width() - 2 * l.outline,
        w.rect.height() - bar - l.outline)
                           .toRect();
    content(s, body, inside, language, dice);
    // Last, so that the line lies over the title bar and the contents. Windows higher in the stack
    // are painted afterwards and cover it where they overlap.
    s.outline(w.rect, inside.surface, l, !t.dark);
}

// ---- Kinds of screen.

int scaleOf(Dice& dice)
{
    return dice.chance(1.0 / 3) ? 2 : 1;
}

Language languageOf(Dice& dice)
{
    return Language(dice.between(0, 2));
}

// A wallpaper: a flat colour or a gradient down the screen.
QColor wallpaper(Screen& s, Dice& dice, bool dark)
{
    // Gives back one colour that stands for the whole wallpaper, by which windowsScreen() chooses
    // the ink of the icon names. For a gradient it is the mean of both ends.
    const int hue = dice.between(0, 359);
    const QColor top
        = QColor::fromHsv(hue, dice.between(20, 160), dark ? dice.between(30, 90) : dice.between(120, 230));
    // The lower hue lies up to 60 degrees further round the wheel, and the remainder brings it
    // back below 360. It is drawn before flat or gradient is decided, so both take the same draws.
    const QColor bottom = QColor::fromHsv((hue + dice.between(0, 60)) % 360, dice.between(20, 160),
        dark ? dice.between(40, 110) : dice.between(110, 220));
    if (dice.chance(0.5)) {
        s.painter().fillRect(QRect(QPoint(0, 0), s.size()), top);
        return top;
    }
    QLinearGradient sky(0, 0, 0, s.size().height());
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    s.painter().fillRect(QRect(QPoint(0, 0), s.size()), sky);
    return QColor((top.red() + bottom.red()) / 2, (top.green() + bottom.green()) / 2, (top.blue() + bottom.blue()) / 2);
}

// A full-width bar with texts from the left, and one at the right.
void bar(Screen& s, const QRect& rect, QColor fill, const Theme& t, const QStringList& left, const QString& right,
    Dice& dice)
{
    s.painter().fillRect(rect, fill);
    // The ink is worked out from the bar's own fill, which the callers choose apart from the
    // theme.
    s.font(sans, dice.between(12, 14), inkOn(fill, t));
    int x = rect.left() + dice.between(10, 20);
    const int spacing = dice.between(18, 40);
    for (const QString& text : left) {
        s.text(x, rect.top(), rect.height(), text);
        // Each text starts where the one before ended plus the spacing, so the font must not
        // change within this loop.
        x += s.advance(text) + spacing;
    }
    if (!right.isEmpty())
        s.textRight(rect.right() - dice.between(10, 20), rect.top(), rect.height(), right);
}

// Window rectangles in the work area, each with its place in reading order
// and in the stack (higher over lower).
QList<Window> arrange(const QRect& area, Dice& dice)
{
    QList<Window> out;
    // Ten equal chances: 4 for windows side by side, 2 each for two columns, a cascade and a grid.
    // The `region` of each window states the order that a person would read that arrangement in.
    const int arrangement = dice.between(0, 9);
    if (arrangement < 4) {
        // Side by side, left to right, each standing over the middle of the area.
        const int n = std::clamp(area.width() / 300, 2, dice.between(2, 4));
        QList<int> gaps;
        int room = area.width();
        for (int i = 1; i < n; ++i) {
            // One gap in four is negative, which makes two neighbours overlap by 20 to 80 px.
            // Taking it off `room` makes the windows wider by as much: for two equal windows in
            // 1200 px with a gap of -50, `room` is 1250, each is 625 wide and the second starts at
            // 575.
            gaps.append(dice.chance(0.25) ? -dice.between(20, 80) : dice.between(4, 40));
            room -= gaps.back();
        }
        QList<double> weights;
        double total = 0;
        for (int i = 0; i < n; ++i) {
            weights.append(dice.real(0.7, 1.3));
            total += weights.back();
        }
        double x = area.left();
        for (int i = 0; i < n; ++i) {
            const double width = room * weights[i] / total;
            const double height = area.height() * dice.real(0.6, 1.0);
            // The top lies at most 35% down and no window is lower than 60% of the area, so all of
            // them cross the middle and read plainly from left to right. The second limit keeps
            // the bottom inside: 560 high in 800 allows a top of at most 240.
            const double top = area.top() + dice.real(0, std::min(0.35 * area.height(), area.height() - height));
            // The stack is drawn apart from the order, so where neighbours overlap either may lie
            // on top.
            out.append(Window{QRectF(x, top, width, height).toRect(), i, dice.between(0, 9)});
            x += width + (i + 1 < n ? gaps[i] : 0);
        }
    } else if (arrangement < 6) {
        // Two columns, one of them or both two windows high, their gaps apart.
        const int gap = dice.between(6, 36);
        const double split = area.width() * dice.real(0.4, 0.6);
        const bool bothStacked = dice.chance(0.5);
        const bool leftStacked = bothStacked || dice.chance(0.5);
        const double first = dice.real(0.3, 0.7);
        double second = dice.real(0.3, 0.7);
        // Keeps the two cuts at least 0.15 of the height apart, moving towards the side with more
        // room: 0.45 and 0.5 become 0.45 and 0.65. With both cuts level the windows would look
        // like a grid, which is read by rows and not by columns.
        if (std::abs(second - first) < 0.15)
            second = first < 0.5 ? first + 0.2 : first - 0.2;
        int region = 0;
        for (int column = 0; column < 2; ++column) {
            const double left = column == 0 ? area.left() : area.left() + split + gap;
            const double width = column == 0 ? split : area.width() - split - gap;
            // The right column is stacked if both are or if the left is not, so at least one
            // column is cut in two. `region` counts down the left column first and then down the
            // right.
            const bool stacked = column == 0 ? leftStacked : bothStacked || !leftStacked;
            if (!stacked) {
                out.append(Window{QRectF(left, area.top(), width, area.height()).toRect(), region++, 0});
                continue;
            }
            const double height = area.height() * (column == 0 ? first : second);
            const int between = dice.between(6, 30);
            out.append(Window{QRectF(left, area.top(), width, height).toRect(), region++, 0});
            out.append(
                Window{QRectF(left, area.top() + height + between, width, area.height() - height - between).toRect(),
                    region++, 0});
        }
    } else if (arrangement < 8) {
        // A cascade: each window over the one before, further right and down.
        const int n = dice.between(2, 3);
        double x = area.left() + dice.real(0, 0.1 * area.width());
        double y = area.top() + dice.real(0, 0.08 * area.height());
        for (int i = 0; i < n; ++i) {
            // The window is cut at the area's edge. This cannot make it vanish, because the step
            // below keeps at least 35% of the area to the right of `x`, and likewise under `y`.
            const double width = std::min(area.width() * dice.real(0.45, 0.7), area.right() - x);
            const double height = std::min(area.height() * dice.real(0.5, 0.8), area.bottom() - y);
            // The order and the stack rise together: the window at the back is read first,
            // although most of it may be hidden.
            out.append(Window{QRectF(x, y, width, height).toRect(), i, i});
            x = std::min(x + dice.real(40, 0.35 * area.width()), area.right() - 0.35 * area.width());
            y = std::min(y + dice.real(30, 0.25 * area.height()), area.bottom() - 0.35 * area.height());
        }
    } else {
        // Four in a grid, read row by row.
        const int gap = dice.between(6, 30);
        const double split = area.width() * dice.real(0.4, 0.6);
        const double middle = area.height() * dice.real(0.4, 0.6);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                const double left = column == 0 ? area.left() : area.left() + split + gap;
                const double top = row == 0 ? area.top() : area.top() + middle + gap;
                const double width = column == 0 ? split : area.width() - split - gap;
                const double height = row == 0 ? middle : area.height() - middle - gap;
                // The region is counted by rows: 0 and 1 above, 2 and 3 below. Nothing overlaps,
                // so all may share the same place in the stack.
                out.append(Window{QRectF(left, top, width, height).toRect(), 2 * row + column, 0});
            }
        }
    }
    return out;
}

GeneratedScreen windowsScreen(int seed, Dice& dice)
{
    const int scale = scaleOf(dice);
    const QList<QSize> sizes = scale == 1 ? QList<QSize>{{1920, 1080}, {1600, 900}, {1366, 768}, {1280, 800}}
                                          : QList<QSize>{{1280, 800}, {1440, 900}, {1280, 720}};
    const QSize size = dice.pick(sizes);
    const bool dark = dice.chance(0.5);
    const Theme t = theme(dice, dark);
    const Language language = languageOf(dice);
    Screen s(size, scale, Qt::black);
    const QColor paper = wallpaper(s, dice, dark);

    QRect area(QPoint(0, 0), size);
    if (dice.chance(0.5)) {
        s.region(0);
        const QRect rect(0, 0, size.width(), dice.between(24, 32));
        const QColor fill = dice.chance(0.6) ? grey(dice.between(16, 40)) : grey(dice.between(225, 245));
        bar(s, rect, fill, t, {language == Language::English ? "Activities" : "应用程序"},
            language == Language::Chinese ? "3月2日 10:42" : "Mon 2 Mar 10:42", dice);
        // Each bar takes its rows off the area, so windows are arranged between the bars and these
        // need no covers for their texts.
        area.setTop(rect.bottom() + 1);
    }
    if (dice.chance(0.4)) {
        // Far above any window's number, so the taskbar is read last although it is painted before
        // the windows.
        s.region(1000);
        const QRect rect(0, size.height() - dice.between(36, 48), size.width(), 0);
        const QRect taskbar(rect.left(), rect.top(), rect.width(), size.height() - rect.top());
        QStringList items;
        for (int i = dice.between(2, 4); i > 0; --i)
            items.append(term(dice, language, windowTitles));
        bar(s, taskbar, dark ? grey(dice.between(20, 45)) : grey(dice.between(220, 240)), t, items, "10:42", dice);
        area.setBottom(taskbar.top() - 1);
    }
    if (dice.chance(0.4)) {
        // Icons down the left, each with its name under it.
        s.region(1);
        const QColor labelInk = luminance(paper) < 0.3 ? Qt::white : grey(20);
        s.font(sans, 12, labelInk);
        int y = area.top() + dice.between(16, 30);
        // Icons stop while there is still room for a picture with its name, 68 px together, so no
        // name is cut by the taskbar or the edge.
        for (int i = dice.between(3, 6); i > 0 && y + 80 < area.bottom(); --i) {
            Look round;
            round.radius = dice.between(4, 12);
            s.surface(QRectF(36, y, 44, 44), QColor::fromHsv(dice.between(0, 359), 120, 200), round);
            s.textCentred(QRect(4, y + 48, 108, 20), term(dice, language, windowTitles));
            y += dice.between(84, 104);
        }
        // The names reach as far as 112 px, and windows start beyond 130. The icons therefore need
        // no test against the windows.
        area.setLeft(130);
    }
    area.adjust(dice.between(12, 40), dice.between(12, 40), -dice.between(12, 40), -dice.between(12, 40));

    QList<Window> windows = arrange(area, dice);
    // From the bottom of the stack to the top, which is the order of painting. A stable sort keeps
    // windows with the same `z` in the order arrange() made them, so a seed gives the same stack
    // each time.
    std::stable_sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) { return a.z < b.z; });
    const Look l = look(dice);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // Everything later in the stack may hide part of this window, so the rectangles must be
        // known before its texts are painted. Only the windows themselves count as cover, not
        // their shadows.
        QList<QRectF> above;
        for (qsizetype j = i + 1; j < windows.size(); ++j)
            above.append(windows[j].rect);
        s.coveredBy(above);
        // Sorting has changed the positions in the list, so the number comes from the window
        // itself. Starting at 10 puts the windows after the top bar (0) and the icons (1).
        s.region(10 + windows[i].region);
        drawWindow(s, windows[i], t, l, language, dice);
    }
    return s.finish(ScreenKind::Windows, seed);
}

GeneratedScreen sidebarScreen(int seed, Dice& dice)
{
    const int scale = scaleOf(dice);
    const QSize size = scale == 1 ? QSize(dice.between(880, 1500), dice.between(600, 960))
                                  : QSize(dice.between(800, 1200), dice.between(560, 800));
    const Theme t = theme(dice, dice.chance(0.5));
    const Language language = languageOf(dice);
    Screen s(size, scale, t.surface);
    const QColor side = contrasting(t.surface, dice.ratio(1.1, 1.5), dice.chance(0.5));
    const QString face = family(dice, language);

    int top = 0;
    if (dice.chance(0.7)) {
        s.region(0);
        top = dice.between(30, 40);
        const int which = dice.between(0, 2);
        // The title strip may look like the navigation, like the page or like neither, so its
        // colour tells nothing reliable about which part it belongs to.
        const QColor fill = which == 0 ? side
            : which == 1               ? t.surface
                                       : contrasting(t.surface, dice.ratio(1.1, 1.6), true);
        s.painter().fillRect(QRect(0, 0, size.width(), top), fill);
        s.font(face, dice.between(12, 14), inkOn(fill, t));
        const QString title = language == Language::English ? "Settings" : "设置";
        if (dice.chance(0.5))
            s.textCentred(QRect(0, 0, size.width(), top), title);
        else
            s.text(dice.between(12, 20), 0, top, title);
    }

    // The side navigation: its fill alone parts it from the page.
    s.region(1);
    const int width = dice.between(170, 300);
    s.painter().fillRect(QRect(0, top, width, size.height() - top), side);
    int y = top + dice.between(12, 28);
    if (dice.chance(0.4)) {
        Look round;
        round.radius = 20;
        s.surface(QRectF(16, y, 40, 40), QColor::fromHsv(dice.between(0, 359), 90, 200), round);
        s.font(face, 14, t.ink, true);
        s.text(66, y - 2, 22, dice.pick(people));
        s.font(latin, 11, t.quiet);
        s.text(66, y + 20, 18, "user@example.com");
        y += 56;
    }
    if (dice.chance(0.5)) {
        const QRectF box(12, y, width - 24, 30);
        Look field = look(dice, 8);
        field.shadow = Shadow::None;
        // The field must be seen as a box, so it gets an outline of at least 1 px and no shadow.
        field.outline = std::max(field.outline, 1);
        s.surface(box, t.surface, field);
        s.outline(box, t.surface, field, !t.dark);
        s.font(face, 13, t.quiet);
        s.text(24, y, 30, language == Language::English ? "Find a setting" : "查找设置");
        y += 44;
    }
    const int pitch = dice.between(30, 44);
    const int navSize = dice.between(13, 15);
    const bool marks = dice.chance(0.5);
    // With just five entries and a 5 drawn here, no entry is marked as selected.
    const int selected = dice.between(0, 5);
    const int count = dice.between(5, 12);
    for (int i = 0; i < count && y + pitch <= size.height() - 8; ++i, y += pitch) {
        if (i == selected) {
            Look pill;
            pill.radius = dice.between(0, 8);
            s.surface(QRectF(8, y + 2, width - 16, pitch - 4), contrasting(side, dice.ratio(1.1, 1.4), !t.dark), pill);
        }
        if (marks)
            s.painter().fillRect(QRect(22, y + pitch / 2 - 6, 12, 12), t.accent);
        s.font(face, navSize, t.ink);
        const QString name = term(dice, language, pages);
        // Text starts at 46 after a mark or at 22 without one and must end 8 px before the page. A
        // longer name is left out, while its mark and highlight remain.
        if ((marks ? 46 : 22) + s.advance(name) <= width - 8)
            s.text(marks ? 46 : 22, y, pitch, name);
    }

    // The page: a title, then groups of rows and paragraphs.
    s.region(2);
    const int left = width + dice.between(20, 48);
    const int right = size.width() - dice.between(20, 48);
    y = top + dice.between(16, 32);
    const int titleSize = dice.between(20, 28);
    s.font(face, titleSize, t.ink, true);
    s.text(left, y, titleSize * 2, term(dice, language, pages));
    y += titleSize * 2 + dice.between(4, 16);
    // Settled once for the page, so all groups look alike: either cards of their own or bare rows
    // that touch.
    const bool cards = dice.chance(0.5);
    const Look cardLook = look(dice, 8);
    const QColor cardFill = contrasting(t.surface, dice.ratio(1.02, 1.2), t.dark);
    const int rowSize = dice.between(13, 15);
    // The 60 px leave room for a group's heading, or for at least one line of a paragraph. Each
    // pass moves `y` down by one of them, so the loop comes to an end even if no row fits under a
    // heading.
    while (y < size.height() - 60) {
        if (dice.chance(0.3)) {
            s.font(face, rowSize, t.quiet);
            y = s.lines(left, y, rowSize + 8, size.height() - 8,
                    wrapText(s.metrics(), right - left, paragraph(dice, language, dice.between(1, 2))))
                + 12;
            continue;
        }
        s.font(face, rowSize, t.ink, true);
        s.text(left, y, 28, term(dice, language, headings));
        y += 32;
        for (int i = dice.between(2, 4); i > 0; --i) {
            const auto& [label, value] = dice.pick(settings);
            const bool note = dice.chance(0.3);
            const int height = dice.between(36, 52) + (note ? 18 : 0);
            // Leaves only the group; the loop outside then moves on and ends by its own test. A
            // row is painted whole or not at all.
            if (y + height > size.height() - 8)
                break;
            const QRectF row(left, y, right - left, height);
            if (cards) {
                s.surface(row, cardFill, cardLook);
                s.outline(row, cardFill, cardLook, !t.dark);
            }
            // With a note the label and value take a line of 26 px at the top and the note comes
            // 30 px down, for which the row is 18 px higher. Without one they are centred in the
            // full height.
            const int line = note ? 26 : height;
            s.font(face, rowSize, t.ink);
            s.text(left + 16, y + (note ? 6 : 0), line, term(dice, language, label));
            // Label and value are two separate terms here, so in a Mixed screen their languages
            // may differ. Both are kept before the note, which is the order they are read in.
            s.textRight(right - 16, y + (note ? 6 : 0), line, term(dice, language, value));
            if (note) {
                s.font(face, rowSize - 2, t.quiet);
                const QString text = sentence(dice, language);
                // The note is left out if it comes within 120 px of the right edge; it is one line
                // and does not wrap. The row keeps its greater height all the same.
                if (left + 16 + s.advance(text) < right - 120)
                    s.text(left + 16, y + 30, 18, text);
            }
            y += height + (cards ? dice.between(2, 8) : 0);
        }
        y += dice.between(12, 24);
    }
    return s.finish(ScreenKind::Sidebar, seed);
}

GeneratedScreen menuScreen(int seed, Dice& dice)
{
    const int scale = scaleOf(dice);
    const QSize size = scale == 1 ? QSize(dice.between(1000, 1600), dice.between(640, 1000))
                                  : QSize(dice.between(900, 1280), dice.between(600, 800));
    const Theme t = theme(dice, dice.chance(0.5));
    const Language language = languageOf(dice);
    Screen s(size, scale, t.surface);
    const QString face = family(dice, language);

    int top = 0;
    if (dice.chance(0.8)) {
        s.region(0);
        top = dice.between(28, 36);
        const QColor fill = contrasting(t.surface, dice.ratio(1.05, 1.5), !t.dark);
        s.painter().fillRect(QRect(0, 0, size.width(), top), fill);
        s.font(face, 13, inkOn(fill, t));
        s.textCentred(QRect(0, 0, size.width(), top), term(dice, language, windowTitles));
    }
    // The menu bar, one of its first items open.
    s.region(1);
    const int barHeight = dice.between(24, 32);
    const QColor barFill = dice.chance(0.5) ? t.surface : contrasting(t.surface, dice.ratio(1.03, 1.3), !t.dark);
    s.painter().fillRect(QRect(0, top, size.width(), barHeight), barFill);
    s.font(face, dice.between(13, 14), t.ink);
    // One of the first three items. At least five are shown, so the open one is always among them
    // and `openLeft` gets set.
    const int open = dice.between(0, 2);
    int openLeft = 0;
    int x = dice.between(4, 12);
    const int spacing = dice.between(10, 24);
    const int count = dice.between(5, 7);
    for (int i = 0; i < count; ++i) {
        const QString item = term(dice, language, menuBar[i]);
        const int w = s.advance(item) + spacing;
        if (i == open) {
            // The open menu hangs from the left edge of this item, so its place follows from the
            // widths of the items before it.
            openLeft = x;
            s.painter().fillRect(
                QRect(x, top + 2, w, barHeight - 4), contrasting(barFill, dice.ratio(1.1, 1.6), !t.dark));
        }
        s.text(x + spacing / 2, top, barHeight, item);
        x += w;
    }
    const int documentTop = top + barHeight;

    // The menu's place, known before the document under it is drawn.
    s.font(face, 14, t.ink);
    const int itemPitch = dice.between(24, 32);
    QList<std::pair<QString, QString>> items;
    QList<bool> separators;
    for (int i = dice.between(6, 14); i > 0; --i) {
        const auto& [name, keys] = dice.pick(menuItems);
        items.append({term(dice, language, name), dice.chance(0.6) ? keys : QString()});
        // `i` counts down to 1, so this test keeps a line from standing under the last item, where
        // it would part nothing.
        separators.append(i > 1 && dice.chance(0.15));
    }
    // The height must match the steps of the loop that paints the items: 6 px above and below and
    // 9 px for each separator. Eight items at 28 with two separators give 224 + 12 + 18 = 254.
    const QRectF menu(openLeft - dice.between(0, 6), documentTop + dice.between(0, 2), dice.between(200, 320),
        items.size() * itemPitch + 12 + 9 * std::count(separators.begin(), separators.end(), true));

    int bottom = size.height();
    if (dice.chance(0.6)) {
        s.region(4);
        const int height = dice.between(22, 28);
        // Taken off before the document is laid out, so its text ends above the status bar. The
        // bar is painted early but is region 4, read after the document.
        bottom -= height;
        const QColor fill = contrasting(t.surface, dice.ratio(1.05, 1.4), !t.dark);
        s.painter().fillRect(QRect(0, bottom, size.width(), height), fill);
        s.font(face, 12, inkOn(fill, t));
        s.text(12, bottom, height, language == Language::Chinese ? "第 12 行，第 4 列" : "Line 12, column 4");
        s.textRight(size.width() - 12, bottom, height, "UTF-8");
    }

    // The document, what the menu covers left out.
    s.region(3);
    // The menu is painted after the document and would hide words already recorded. Naming it as a
    // cover first leaves those words out of the picture and of the truth.
    s.coveredBy({menu});
    QRect page(0, documentTop, size.width(), bottom - documentTop);
    if (dice.chance(0.4)) {
        s.painter().fillRect(page, contrasting(t.surface, dice.ratio(1.1, 1.4), !t.dark));
        page = page.adjusted(dice.between(40, 160), dice.between(12, 30), -dice.between(40, 160), 0);
        s.painter().fillRect(page, t.surface);
    }
    document(s, page.adjusted(dice.between(16, 60), dice.between(8, 30), -dice.between(16, 60), 0), t, language, dice);
    // Must be cleared before the menu's own texts, which lie inside that very rectangle and would
    // all count as hidden.
    s.coveredBy({});

    s.region(2);
    const QColor menuFill = dice.chance(0.5) ? t.surface : contrasting(t.surface, dice.ratio(1.02, 1.2), t.dark);
    const Look l = look(dice, 8);
    s.surface(menu, menuFill, l);
    double y = menu.top() + 6;
    const int pad = dice.between(20, 36);
    for (qsizetype i = 0; i < items.size(); ++i) {
        s.font(face, 14, t.ink);
        s.text(int(menu.left()) + pad, int(y), itemPitch, items[i].first);
        // The shortcut needs 24 px between itself and the name, or it is left out. It is measured
        // in the larger font of the name, so the test is slightly on the strict side.
        if (!items[i].second.isEmpty()
            && menu.left() + pad + s.advance(items[i].first) + 24 + s.advance(items[i].second) < menu.right() - 16) {
            s.font(face, 13, t.quiet);
            s.textRight(int(menu.right()) - 16, int(y), itemPitch, items[i].second);
        }
        y += itemPitch;
        if (separators[i]) {
            s.painter().fillRect(QRectF(menu.left() + 8, y + 4, menu.width() - 16, 1),
                contrasting(menuFill, dice.ratio(1.1, 1.6), !t.dark));
            y += 9;
        }
    }
    s.outline(menu, menuFill, l, !t.dark);
    return s.finish(ScreenKind::Menu, seed);
}

GeneratedScreen cardsScreen(int seed, Dice& dice)
{
    const int scale = scaleOf(dice);
    const int width = scale == 1 ? dice.between(1000, 1700) : dice.between(900, 1280);
    const Theme t = theme(dice, dice.chance(0.5));
    const Language language = languageOf(dice);
    const QString face = family(dice, language);
    // Leaves at least 240 px of the picture's width for each column: at 900 px no more than three
    // fit, even if four are drawn.
    const int columns = std::min(dice.between(2, 4), width / 240);
    const int rows = dice.between(1, 3);
    const int gap = dice.between(8, 28);
    const int margin = dice.between(16, 48);
    const int cardHeight = dice.between(120, 200);
    const bool header = dice.chance(0.7);
    const bool heading = dice.chance(0.7);
    const bool footer = dice.chance(0.4);
    const int headerHeight = header ? dice.between(40, 56) : 0;
    const int headingHeight = heading ? dice.between(64, 90) : 0;
    // The picture is made to measure, so everything that moves `y` below must be counted here. A
    // header of 50, a heading of 80, a margin of 30, two rows of 150 with gaps of 20 and the
    // footer give 50 + 80 + 30 + 340 + 40 + 30 = 570.
    const int height = headerHeight + headingHeight + margin + rows * (cardHeight + gap) + (footer ? 40 : 0) + margin;
    const QColor page = t.dark ? t.surface : contrasting(t.surface, dice.ratio(1.0, 1.12), true);
    Screen s(QSize(width, height), scale, page);

    if (header) {
        s.region(0);
        const QColor fill = dice.chance(0.5) ? t.accent : contrasting(page, dice.ratio(1.05, 1.4), !t.dark);
        s.painter().fillRect(QRect(0, 0, width, headerHeight), fill);
        s.font(face, dice.between(15, 18), inkOn(fill, t), true);
        s.text(margin, 0, headerHeight, language == Language::English ? "Dashboard" : "控制台");
        s.font(face, 13, inkOn(fill, t));
        QStringList links;
        for (int i = dice.between(2, 4); i > 0; --i)
            links.append(term(dice, language, siteLinks));
        // The links stand at the right but are read from the left, so their widths are first taken
        // off the right edge and then they are painted forwards.
        int x = width - margin;
        for (qsizetype i = links.size() - 1; i >= 0; --i)
            x -= s.advance(links[i]) + 24;
        for (const QString& link : links) {
            s.text(x, 0, headerHeight, link);
            x += s.advance(link) + 24;
        }
    }
    int y = headerHeight;
    if (heading) {
        s.region(1);
        s.font(face, dice.between(20, 26), t.ink, true);
        s.text(margin, y + 8, 36, term(dice, language, headings));
        s.font(face, 13, t.quiet);
        const QString note = sentence(dice, language);
        if (margin + s.advance(note) < width - margin)
            s.text(margin, y + 44, 20, note);
        y += headingHeight;
    }
    y += margin / 2;

    const Look l = look(dice);
    QColor cardFill = dice.chance(0.5) ? page : contrasting(page, dice.ratio(1.05, 1.4), t.dark);
    Look cardLook = l;
    // A card with the page's own fill, no outline and no shadow would have no visible edge. A soft
    // shadow is put in, whose strength and blur look() has already drawn.
    if (cardFill == page && cardLook.outline == 0 && cardLook.shadow == Shadow::None)
        cardLook.shadow = Shadow::Soft;
    const int cardWidth = (width - 2 * margin - (columns - 1) * gap) / columns;
    const int pad = dice.between(12, 20);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Counted row by row after the header and heading: with three columns the first card
            // of the second row is 2 + 3 + 0 = 5. Each card is a region of its own, so its texts
            // stay together instead of joining the card beside it.
            s.region(2 + r * columns + c);
            const QRectF card(margin + c * (cardWidth + gap), y, cardWidth, cardHeight);
            s.surface(card, cardFill, cardLook);
            const int left = int(card.left()) + pad;
            const int inner = cardWidth - 2 * pad;
            int top = int(card.top()) + pad;
            s.font(face, dice.between(13, 15), t.quiet, true);
            const QString title = term(dice, language, cardTitles);
            // A title that is too wide is left out, but its 24 px are still used, so the values of
            // a row start level.
            if (s.advance(title) <= inner)
                s.text(left, top, 22, title);
            top += 24;
            const int valueSize = dice.between(20, 30);
            s.font(latin, valueSize, t.ink, true);
            s.text(left, top, valueSize + 10, dice.pick(cardValues));
            top += valueSize + 14;
            const int noteSize = dice.between(12, 13);
            s.font(face, noteSize, t.quiet);
            // Half the padding may be used at the bottom; lines of the note beyond that are
            // dropped.
            s.lines(left, top, noteSize + 7, int(card.bottom()) - pad / 2,
                wrapText(s.metrics(), inner, sentence(dice, language)));
            s.outline(card, cardFill, cardLook, !t.dark);
        }
        y += cardHeight + gap;
    }
    if (footer) {
        s.region(1000);
        s.font(face, 12, t.quiet);
        s.text(margin, y + 4, 28,
            language == Language::Chinese ? "数据每五分钟更新一次" : "Figures update every five minutes");
    }
    return s.finish(ScreenKind::Cards, seed);
}

GeneratedScreen columnsScreen(int seed, Dice& dice)
{
    const int scale = scaleOf(dice);
    const Theme t = theme(dice, dice.chance(0.4));
    const Language language = languageOf(dice);
    const int columns = dice.between(2, 3);
    int characters = dice.between(20, 60);
    const int size = scale == 1 ? dice.between(14, 18) : dice.between(13, 17);
    const QString face
        = language == Language::English ? (dice.chance(0.5) ? latinSerif : latin) : (dice.chance(0.5) ? serif : sans);
    // Measures with a font of its own, because the size of the picture follows from the text and
    // no Screen exists yet. Family and size must be the ones passed to s.font() for the body
    // later, or the lines would not fit their columns.
    QFont font(face);
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    // A character's mean width in this language's running text.
    double mean = 0;
    for (int i = 0; i < 8; ++i) {
        const QString sample = sentence(dice, language);
        // Eight sentences level out the difference between wide Chinese and narrow Latin
        // characters, so that `characters` means about the same line length in each language.
        mean += double(metrics.horizontalAdvance(sample)) / sample.size();
    }
    mean /= 8;
    const int gutter = int(size * dice.real(1.2, 3.0));
    const int margin = dice.between(24, 64);
    const int mostWidth = (scale == 1 ? 1900 : 1400) - 2 * margin;
    // Narrows the columns until the page fits, but not below 20 characters. With three columns, a
    // mean of 16, a gutter of 30 and 1800 px allowed, 60 characters shrink to 36: 3 * 36 * 16 + 60
    // = 1788.
    while (characters > 20 && columns * characters * mean + (columns - 1) * gutter > mostWidth)
        --characters;
    const int columnWidth = int(characters * mean);
    const int pitch = int(size * dice.real(1.4, 1.8));
    const int linesPerColumn = dice.between(8, 26);
    const int textWidth = columns * columnWidth + (columns - 1) * gutter;
    const int width = textWidth + 2 * margin;
    const bool header = dice.chance(0.5);
    const bool footer = dice.chance(0.4);
    const int headerHeight = header ? dice.between(36, 52) : 0;
    const int titleSize = int(size * dice.real(1.5, 2.0));

    // The article's lines, column after column; a subheading takes a line and a half.
    struct Placed {
        QString text;
        bool heading;
    };
    QList<Placed> flow;
    int used = 0; // in half lines
    // Fills all columns but the last, and that one at least half: three columns of 20 lines give 2
    // * (40 + 10 to 20), so 100 to 120. Half lines let a subheading of one and a half count as the
    // whole number 3.
    const int room = 2 * ((columns - 1) * linesPerColumn + dice.between(linesPerColumn / 2, linesPerColumn));
    const bool blankBetween = dice.chance(0.5);
    QFont bold = font;
    bold.setBold(true);
    while (used < room) {
        // The article does not begin with a subheading, as the title and the byline already stand
        // above it.
        if (!flow.isEmpty() && dice.chance(0.15)) {
            flow.append({term(dice, language, headings), true});
            used += 3;
        }
        for (const QString& line : wrapText(metrics, columnWidth, paragraph(dice, language, dice.between(1, 4)))) {
            flow.append({line, false});
            used += 2;
        }
        if (blankBetween) {
            flow.append({QString(), false});
            used += 2;
        }
    }
    const int titleTop = headerHeight + dice.between(16, 40);
    QFont titleFont(face);
    titleFont.setPixelSize(titleSize);
    titleFont.setBold(true);
    // Wrapped in the bold font it will be painted in, and cut after two lines. The cut comes
    // before the height is worked out, so the dropped words take no space.
    const QStringList title = wrapText(QFontMetrics(titleFont), textWidth, paragraph(dice, language, 1)).mid(0, 2);
    // The 36 to 56 px under the title hold the byline, which starts 30 px above the body and is 20
    // px high.
    const int bodyTop = titleTop + int(title.size()) * (titleSize * 3 / 2) + dice.between(36, 56);
    const int bodyBottom = bodyTop + linesPerColumn * pitch;
    const int height = bodyBottom + (footer ? 50 : 0) + margin;

    Screen s(QSize(width, height), scale, t.surface);
    if (header) {
        s.region(0);
        const QColor fill = contrasting(t.surface, dice.ratio(1.1, 3.0), !t.dark);
        s.painter().fillRect(QRect(0, 0, width, headerHeight), fill);
        s.font(sans, 15, inkOn(fill, t), true);
        s.text(margin, 0, headerHeight, language == Language::English ? "The Daily Notes" : "每日新闻");
        s.font(sans, 13, inkOn(fill, t));
        int x = width - margin;
        QStringList links;
        for (int i = dice.between(2, 4); i > 0; --i)
            links.prepend(term(dice, language, siteLinks));
        for (const QString& link : links)
            x -= s.advance(link) + 20;
        for (const QString& link : links) {
            s.text(x, 0, headerHeight, link);
            x += s.advance(link) + 20;
        }
    }
    s.region(1);
    s.font(face, titleSize, t.ink, true);
    s.lines(margin, titleTop, titleSize * 3 / 2, bodyTop, title);
    s.font(face, 12, t.quiet);
    s.text(margin, bodyTop - 30, 20,
        language == Language::English ? "By Maria Rossi, 2 March 2026" : "记者 王芳 2026 年 3 月 2 日");

    int column = 0;
    int y = bodyTop;
    for (const Placed& line : flow) {
        const int step = line.heading ? pitch * 3 / 2 : pitch;
        // A line that would pass the bottom starts the next column. After the last column the rest
        // of the flow is dropped, so `flow` may hold more than the page shows.
        if (y + step > bodyBottom) {
            if (++column == columns)
                break;
            y = bodyTop;
            // A blank line that falls on the start of a column is skipped, so the text there
            // begins level with the other columns.
            if (line.text.isEmpty())
                continue;
        }
        // Each column is a region of its own, which makes the truth read down one column before
        // the next. Set for every line, because the column may just have changed.
        s.region(2 + column);
        const int left = margin + column * (columnWidth + gutter);
        if (!line.text.isEmpty()) {
            s.font(face, size, t.ink, line.heading);
            s.text(left, y, step, line.text);
        }
        y += step;
    }
    if (dice.chance(0.3)) {
        const QColor rule = contrasting(t.surface, dice.ratio(1.1, 2.0), !t.dark);
        // One thin line in the middle of each gutter, from the second column on. Without these
        // lines the gutter alone parts the columns.
        for (int c = 1; c < columns; ++c)
            s.painter().fillRect(
                QRect(margin + c * (columnWidth + gutter) - gutter / 2, bodyTop, 1, bodyBottom - bodyTop), rule);
    }
    if (footer) {
        s.region(100);
        s.font(face, 12, t.quiet);
        s.text(margin, bodyBottom + 16, 24,
            language == Language::English ? "Copyright 2026 The Daily Notes" : "版权所有 2026 每日新闻");
    }
    return s.finish(ScreenKind::Columns, seed);
}

} // namespace

QString kindName(ScreenKind kind)
{
    // These names go into picture names, benchmark entries and the report, so changing one breaks
    // comparisons with older results. A value outside the enumeration gives an empty string.
    switch (kind) {
    case ScreenKind::Windows:
        return "windows";
    case ScreenKind::Sidebar:
        return "sidebar";
    case ScreenKind::Menu:
        return "menu";
    case ScreenKind::Cards:
        return "cards";
    case ScreenKind::Columns:
        return "columns";
    }
    return {};
}

GeneratedScreen generatedScreen(int seed)
{
    // A new Dice for each call, with no state shared between screens, so a seed gives the same
    // draws whichever seeds came before it. The fonts need a QGuiApplication to exist by now.
    Dice dice(seed);
    // The kinds take turns by seed, so a run of consecutive seeds holds them in nearly equal
    // numbers. `seed` must not be negative: its remainder could then be negative too, match no
    // kind and give an empty screen.
    switch (ScreenKind(seed % screenKinds)) {
    case ScreenKind::Windows:
        return windowsScreen(seed, dice);
    case ScreenKind::Sidebar:
        return sidebarScreen(seed, dice);
    case ScreenKind::Menu:
        return menuScreen(seed, dice);
    case ScreenKind::Cards:
        return cardsScreen(seed, dice);
    case ScreenKind::Columns:
        return columnsScreen(seed, dice);
    }
    return {};
}

} // namespace qx::bench::ocr
