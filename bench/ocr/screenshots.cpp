/*
 * Draws benchmark pictures from fixed strings and coordinates, gathers the full set into one list,
 * and measures how far a read text is from its reference. Each page or window function fills its
 * own Drawing and turns it into a Screenshot with finish(), while the ruled tables are assembled
 * from table data. screenshots() draws the set on its first call and keeps it, and
 * findScreenshot() searches that same list. The two error functions are independent of the
 * drawing: both drop white space and divide by the reference length, but only one is sensitive to
 * order.
 */
#include "screenshots.h"

#include "drawing.h"
#include "screen_tables.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace qx::bench::ocr {

namespace {

const QStringList sentences{
    "The quick brown fox jumps over the lazy dog 2026",
    "屏幕上的文字可以在本机识别，不需要联网。",
    "Invoice number 4711 total amount 1234.56 EUR",
    "截图以后可以复制文字、翻译或者搜索。",
    "Settings saved to the data folder at 21:45",
    "识别结果按照阅读顺序排列，表格保持原样。",
};

// The sentences run on and wrapped to `width`.
QStringList wrapped(const QFontMetrics& metrics, int width, int count)
{
    // The source text grows with the number of lines asked for, four sentences for each line and
    // four to spare, so that it does not run out before `count` lines are wrapped. If it did,
    // mid() would return fewer lines without complaint.
    QString text;
    for (int i = 0; i < 4 * (count + 1); ++i)
        text += sentences[i % sentences.size()] + " ";
    return wrapText(metrics, width, text).mid(0, count);
}

} // namespace

Screenshot textPage(const QString& name, QSize size, int columns)
{
    const int pixels = size.height() / 45; // 24 px at 1080 rows, 48 px at 2160
    Drawing d(size, Qt::white);
    d.font(sans, pixels, QColor(30, 30, 30));
    const int step = pixels * 2;
    // The number of baselines that fit: at 1080 rows pixels is 24 and step 48, so (1080 - 48) / 48
    // gives 21, the same 21 rows the loop below draws from y = 48. The loop must not draw more
    // rows than this, because `article` is cut to rows * columns lines.
    const int rows = (size.height() - step) / step;
    const int gutter = 3 * pixels;
    // One text height of margin at each side and three between columns. For two columns on 1920 px
    // this is (1920 - 48 - 72) / 2 = 900, which puts the columns at x = 24 and x = 996.
    const int width = (size.width() - 2 * pixels - (columns - 1) * gutter) / columns;
    QFont font(sans);
    font.setPixelSize(pixels);
    const QStringList article = wrapped(QFontMetrics(font), width, rows * columns);
    // `i` is not reset between columns, so the second column continues the article where the first
    // one stopped.
    for (int c = 0, i = 0; c < columns; ++c) {
        for (int y = step; y + step < size.height(); y += step, ++i) {
            const QString line = columns == 1
                ? sentences[i % sentences.size()] + " " + sentences[(i + 1) % sentences.size()]
                : article[i];
            d.text(QRect(pixels + c * (width + gutter), y, width, step), line);
        }
    }
    return d.finish(name, true);
}

Screenshot desktop()
{
    Drawing d(QSize(1920, 1080), QColor(243, 243, 243));
    const QColor ink(32, 32, 32);
    const QColor grey(96, 96, 96);

    // Title and menu bars.
    d.fill(QRect(0, 0, 1920, 34), QColor(230, 230, 230));
    d.font(sans, 14, ink);
    d.text(QRect(0, 0, 1920, 34), "项目计划.docx - 文档编辑器", Qt::AlignCenter);
    int x = 12;
    for (const char* item : {"文件(F)", "编辑(E)", "视图(V)", "插入(I)", "格式(O)", "工具(T)", "帮助(H)"}) {
        d.text(QRect(x, 36, 0, 28), item);
        // The step is measured in the font set above, so changing that font moves the items
        // without making them overlap.
        x += d.advance(item) + 26;
    }

    // A folder tree.
    d.fill(QRect(0, 66, 280, 986), QColor(250, 250, 250));
    d.font(sans, 13, grey, true);
    d.text(QRect(16, 76, 0, 24), "资源管理器");
    d.font(sans, 14, ink);
    const QStringList tree{"project", "src", "main.cpp", "reading_order.cpp", "column_layout.h", "tests", "README.md",
        "CMakeLists.txt", "测试报告.xlsx", "会议纪要 2026-03-02.md", "照片", "下载", "文档", "桌面"};
    for (int i = 0; i < tree.size(); ++i)
        d.text(QRect(i == 0 ? 20 : 40, 108 + 30 * i, 0, 26), tree[i]);

    // A file table.
    const int left = 300;
    d.font(latin, 13, grey, true);
    const int columns[] = {left, left + 420, left + 560, left + 760};
    const QStringList heads{"Name", "Size", "Modified", "Type"};
    for (int c = 0; c < 4; ++c)
        d.text(QRect(columns[c], 80, 0, 24), heads[c]);
    d.font(latin, 13, ink);
    const QList<QStringList> files{
        {"budget_2026.xlsx", "48 KB", "2026-03-02 10:21", "Spreadsheet"},
        {"minutes-march.docx", "112 KB", "2026-03-01 16:05", "Document"},
        {"screenshot_0412.png", "1.8 MB", "2026-02-27 09:14", "PNG image"},
        {"invoice-4711.pdf", "236 KB", "2026-02-20 11:48", "PDF document"},
        {"release-notes.md", "9 KB", "2026-02-18 18:30", "Markdown"},
        {"backup.tar.gz", "640 MB", "2026-02-11 23:02", "Archive"},
        {"plan-v3.pptx", "4.2 MB", "2026-02-09 14:37", "Presentation"},
        {"notes.txt", "2 KB", "2026-02-02 08:55", "Text"},
    };
    for (int r = 0; r < files.size(); ++r) {
        // Every second row gets a stripe, filled before the row's cells so that it lies under
        // their text.
        if (r % 2 == 1)
            d.fill(QRect(left - 8, 108 + 28 * r, 1000, 28), QColor(235, 238, 243));
        for (int c = 0; c < 4; ++c)
            d.text(QRect(columns[c], 108 + 28 * r, 0, 28), files[r][c]);
    }

    // A terminal.
    const QRect terminal(left - 8, 360, 1000, 500);
    d.fill(terminal, QColor(30, 30, 30));
    d.font(mono, 14, QColor(220, 220, 220));
    const QStringList shell{
        "user@host:~/project$ ls -la",
        "drwxr-xr-x  5 user user  4096 Mar  2 10:21 .",
        "drwxr-xr-x 31 user user  4096 Mar  1 18:02 ..",
        "-rw-r--r--  1 user user  1834 Mar  2 09:58 main.cpp",
        "-rw-r--r--  1 user user   612 Feb 27 14:11 CMakeLists.txt",
        "drwxr-xr-x  2 user user  4096 Mar  2 10:21 build",
        "user@host:~/project$ make test",
        "[ 42%] Building CXX object src/reading_order.cpp.o",
        "[ 85%] Linking CXX executable ocr_test",
        "100% tests passed, 0 tests failed out of 128",
        "Total Test time (real) = 12.47 sec",
        "user@host:~/project$ git status --short",
        "M src/column_layout.h",
        "?? notes.txt",
    };
    for (int i = 0; i < shell.size(); ++i)
        d.text(QRect(terminal.left() + 14, terminal.top() + 12 + 24 * i, 0, 22), shell[i]);

    // A dialog over the right side.
    const QRect dialog(1380, 300, 470, 230);
    d.fill(dialog, Qt::white);
    d.frame(dialog, QColor(170, 170, 170));
    d.font(sans, 15, ink, true);
    d.text(QRect(dialog.left() + 24, dialog.top() + 18, 0, 28), "保存更改");
    d.font(sans, 14, ink);
    d.text(QRect(dialog.left() + 24, dialog.top() + 64, 0, 24), "是否将更改保存到“项目计划.docx”？");
    d.text(QRect(dialog.left() + 24, dialog.top() + 94, 0, 24), "如果不保存，你的更改将丢失。");
    int bx = dialog.left() + 130;
    // Buttons are 96 px wide on a 108 px pitch, which leaves 12 px between them; the third ends at
    // 1822, inside the dialog's right edge at 1850.
    for (const char* button : {"保存(S)", "不保存(N)", "取消"}) {
        const QRect r(bx, dialog.top() + 170, 96, 32);
        d.frame(r, QColor(140, 140, 140));
        d.text(r, button, Qt::AlignCenter);
        bx += 108;
    }

    // A status bar.
    d.fill(QRect(0, 1052, 1920, 28), QColor(0, 100, 180));
    d.font(sans, 13, Qt::white);
    x = 12;
    for (const char* item : {"第 3 页，共 12 页", "字数：4,218", "中文(中国)", "UTF-8", "100%", "10:42"}) {
        d.text(QRect(x, 1052, 0, 28), item);
        x += d.advance(item) + 40;
    }
    return d.finish("desktop", false);
}

Screenshot settingsWindow()
{
    Drawing d(QSize(900, 560), QColor(248, 248, 248));
    const QColor ink(32, 32, 32);
    d.fill(QRect(0, 0, 900, 36), QColor(232, 232, 232));
    d.font(sans, 14, ink);
    d.text(QRect(0, 0, 900, 36), "截图设置", Qt::AlignCenter);
    d.fill(QRect(0, 36, 180, 524), QColor(238, 238, 238));
    const QStringList pages{"常规", "外观", "快捷键", "保存", "识别", "关于"};
    for (int i = 0; i < pages.size(); ++i)
        d.text(QRect(28, 56 + 38 * i, 0, 28), pages[i]);

    d.font(sans, 13, ink);
    const int left = 210;
    const QList<QPair<QString, QString>> fields{
        {"保存位置：", "/home/user/Pictures/Screenshots"},
        {"文件名：", "Quillet_20260302_104215.png"},
        {"图片格式：", "PNG"},
        {"JPEG 质量：", "90"},
        {"延迟 (秒)：", "3"},
    };
    for (int i = 0; i < fields.size(); ++i) {
        const int y = 60 + 44 * i;
        d.text(QRect(left, y, 110, 30), fields[i].first);
        // The value box starts 120 px right of the label, whose own rectangle is 110 px wide, so
        // the two keep apart.
        const QRect box(left + 120, y, 420, 30);
        d.fill(box, Qt::white);
        d.frame(box, QColor(180, 180, 180));
        d.text(box.adjusted(8, 0, 0, 0), fields[i].second);
    }
    const QStringList checks{"开机时启动", "截图后复制到剪贴板", "Show the magnifier while selecting",
        "Keep the last 20 captures in history", "识别后自动翻译为英文"};
    for (int i = 0; i < checks.size(); ++i) {
        const int y = 300 + 34 * i;
        d.frame(QRect(left, y + 8, 14, 14), QColor(120, 120, 120));
        d.text(QRect(left + 26, y, 0, 30), checks[i]);
    }
    int bx = 560;
    for (const char* button : {"确定", "取消", "应用"}) {
        const QRect r(bx, 500, 96, 32);
        d.frame(r, QColor(140, 140, 140));
        d.text(r, button, Qt::AlignCenter);
        bx += 108;
    }
    return d.finish("settings", false);
}

QList<Screenshot> ruledTables()
{
    using namespace qx::capture::ocr::test;
    QList<Screenshot> out;
    for (const ScreenTable& t : screenTables()) {
        // Mono is tested before CJK, so a family whose name holds both is called mono. The short
        // form goes into the picture's name, which also needs the pixel size and cell height to
        // tell tables of one family apart.
        const QString family = QString(t.family).contains("Mono") ? "mono"
            : QString(t.family).contains("CJK")                   ? "cjk"
                                                                  : "sans";
        // The expected text is one cell a line, row after row, while screenTableText() supplies
        // the tabbed form. Both are the same for each table; only the drawing differs.
        QStringList cells;
        for (const QStringList& row : screenTableCells())
            cells.append(row);
        out.append({QStringLiteral("table-%1-%2-%3").arg(family).arg(t.pixelSize).arg(t.cellHeight), drawScreenTable(t),
            cells.join('\n'), screenTableText(), true});
    }
    return out;
}

const QList<Screenshot>& screenshots()
{
    // A function-local static is initialised once, on the first call, even when threads race for
    // it. Drawing is put off until then because Qt's fonts need the application object, which does
    // not exist yet during static initialisation.
    static const QList<Screenshot> all = [] {
        QList<Screenshot> list{textPage("page-1080", QSize(1920, 1080), 1), textPage("page-2160", QSize(3840, 2160), 1),
            textPage("columns-1080", QSize(1920, 1080), 2), desktop(), settingsWindow(), desktopWindows(),
            menuOverDocument(), settingsPage(), saveDialog(), terminalWindow()};
        list.append(ruledTables());
        return list;
    }();
    return all;
}

// The match is exact and case-sensitive, and the first of two equal names wins. The pointer refers
// into the static list: it stays valid while the program runs and must not be deleted. An unknown
// name gives nullptr.
const Screenshot* findScreenshot(const QString& name)
{
    for (const Screenshot& s : screenshots()) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

namespace {

// Works on UTF-16 units, so a character outside the basic plane counts as two in both error
// measures. isSpace() also covers the wide ideographic space.
QString withoutSpace(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

} // namespace

// Keeps a single row of the distance table: after round i, row[j] is the distance between the
// first i characters of `a` and the first j of `b`. For "ab" read as "ac" the row goes from 0 1 2
// to 1 0 1 and then 2 1 1, so the result is 1 / 2 = 0.5. A read much longer than its reference can
// score above 1, and an empty reference gives 0 whatever was read.
double orderedError(const QString& reference, const QString& read)
{
    const QString a = withoutSpace(reference);
    const QString b = withoutSpace(read);
    std::vector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten, since the next column needs it as
            // its diagonal neighbour.
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return a.isEmpty() ? 0.0 : double(row[b.size()]) / a.size();
}

// Counts each character up for the reference and down for the read, so what stays positive is
// missing and what goes negative was added. Taking the larger sum counts a swapped character once:
// "abc" read as "abd" has one missing and one added and scores 1 / 3, while "cba" scores 0. The
// result never exceeds orderedError() for the same pair, because one edit can mend at most one
// missing and one added character.
double orderFreeError(const QString& reference, const QString& read)
{
    QHash<QChar, int> counts;
    const QString a = withoutSpace(reference);
    for (QChar c : a)
        ++counts[c];
    for (QChar c : withoutSpace(read))
        --counts[c];
    int missing = 0, added = 0;
    for (int n : counts) {
        if (n > 0)
            missing += n;
        else
            added -= n;
    }
    return a.isEmpty() ? 0.0 : double(std::max(missing, added)) / a.size();
}

} // namespace qx::bench::ocr
