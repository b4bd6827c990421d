/*
 * Draws short texts as small pictures, each cut close around its letters. The texts are taken in
 * order; each is drawn in three variants of typeface, size and colours, and some of its Chinese
 * characters are drawn again alone as terminal cells. One generator with a fixed seed makes the
 * choices, so a draw added or removed anywhere shifts those after it. Pictures without ink are
 * dropped on the way out.
 */
#include "capture/ocr/tools/calibration_pictures.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <random>

namespace qx::capture::ocr::calibration {

namespace {

// The order matters: a text added, removed or moved changes the random choices of the texts that
// follow it.
const QStringList& texts()
{
    static const QStringList all{
        QStringLiteral("文件 编辑 视图 插入 格式 工具 帮助"),
        QStringLiteral("正在下载更新，请稍候……"),
        QStringLiteral("会议记录：下周三下午两点在三楼会议室讨论第二季度计划。"),
        QStringLiteral("确定"),
        QStringLiteral("取消"),
        QStringLiteral("另存为…"),
        QStringLiteral("第 3 页，共 12 页"),
        QStringLiteral("网络连接已断开，正在重新连接（第 2 次）"),
        QStringLiteral("用户名或密码错误，请重新输入。"),
        QStringLiteral("图片已复制到剪贴板"),
        QStringLiteral("设置 › 显示 › 缩放与布局"),
        QStringLiteral("昨天 18:42　张伟：好的，我明天上午发给你。"),
        QStringLiteral("The build finished with 3 warnings and no errors."),
        QStringLiteral("Save changes to \"report_final (2).docx\" before closing?"),
        QStringLiteral("Open Recent"),
        QStringLiteral("OK"),
        QStringLiteral("Q3 revenue grew 12.5% year over year to $4.81M"),
        QStringLiteral("Last modified: 2025-11-04 09:17"),
        QStringLiteral("https://example.org/docs/getting-started?lang=en#install"),
        QStringLiteral("/usr/share/applications/org.example.Editor.desktop"),
        QStringLiteral("ERROR 2024-06-01T12:00:03Z worker[17]: timeout after 30s"),
        QStringLiteral("for (int i = 0; i < count; ++i) { total += values[i]; }"),
        QStringLiteral("$ git log --oneline -n 5"),
        QStringLiteral("drwxr-xr-x  4 anna staff  4096 Oct  2 11:05 src"),
        QStringLiteral("Name          Size      Type"),
        QStringLiteral("invoice_0815.pdf    1.2 MB    PDF"),
        QStringLiteral("alice.wu@example.com"),
        QStringLiteral("+86 138 0013 8000"),
        QStringLiteral("¥ 1,299.00"),
        QStringLiteral("A"),
        QStringLiteral("7"),
        QStringLiteral("×"),
        QStringLiteral("中"),
        QStringLiteral("下载 Download 2.4 GB / 5.0 GB"),
        QStringLiteral("版本 Version 3.14.159 (build 2653)"),
        QStringLiteral("请在 2026 年 3 月 1 日前提交 ABC-123 表格。"),
        QStringLiteral("Привет, как дела?"),
        QStringLiteral("Total: 42 items, 3 selected"),
        QStringLiteral("[ 87%] Linking CXX executable app"),
        QStringLiteral("名称　　　　大小　　　修改日期"),
    };
    return all;
}

// The typefaces present of those programs draw with, the default's first.
QStringList families()
{
    // The default family goes in unconditionally, so the list is never empty and lines() can take
    // a remainder by its size.
    QStringList found{QFont().family()};
    const QStringList present = QFontDatabase::families();
    for (const char* name : {"Noto Sans CJK SC", "Noto Serif CJK SC", "Noto Sans Mono CJK SC", "DejaVu Sans",
             "DejaVu Sans Mono", "DejaVu Serif"}) {
        // The second test keeps a default that is also named here from being listed twice, which
        // would make it twice as likely to be picked.
        if (present.contains(QLatin1String(name)) && !found.contains(QLatin1String(name)))
            found.append(QLatin1String(name));
    }
    return found;
}

struct Colours {
    QColor ink;
    QColor paper;
};

const std::vector<Colours>& colourPairs()
{
    static const std::vector<Colours> pairs{
        {QColor(0x11, 0x11, 0x11), QColor(0xff, 0xff, 0xff)},
        {QColor(0x33, 0x33, 0x33), QColor(0xf3, 0xf3, 0xf3)},
        {QColor(0x80, 0x80, 0x80), QColor(0xff, 0xff, 0xff)},
        {QColor(0x00, 0x66, 0xcc), QColor(0xff, 0xff, 0xff)},
        {QColor(0xd4, 0xd4, 0xd4), QColor(0x1e, 0x1e, 0x1e)},
        {QColor(0xff, 0xff, 0xff), QColor(0x00, 0x63, 0xb1)},
        {QColor(0x6a, 0x99, 0x55), QColor(0x25, 0x25, 0x26)},
        {QColor(0xc0, 0x39, 0x2b), QColor(0xfd, 0xf2, 0xe9)},
    };
    return pairs;
}

QFont fontOf(const QString& family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Draws `text` with its top left at `at`; the rectangle its letters cover.
QRect drawText(QPainter& painter, const QString& text, QPoint at, const QFont& font, const QColor& ink)
{
    painter.setFont(font);
    painter.setPen(ink);
    const QFontMetrics metrics(font);
    // QPainter places text by its baseline, so the ascent is added: a top of 10 with an ascent of
    // 18 puts the baseline at 28.
    painter.drawText(at.x(), at.y() + metrics.ascent(), text);
    // The tight rectangle is relative to the baseline's start, so it takes the same shift as the
    // text.
    return metrics.tightBoundingRect(text).translated(at.x(), at.y() + metrics.ascent());
}

// `text` drawn on `colours`, cut around its letters with a tenth of their
// height above and below, as reads cut their lines; null without ink.
QImage cutLine(const QString& text, const QFont& font, const Colours& colours)
{
    const QFontMetrics metrics(font);
    // The extra 40 by 20 pixels are the margins of 20 at the sides and 10 above and below that the
    // text's position uses.
    QImage picture(metrics.horizontalAdvance(text) + 40, metrics.height() + 20, QImage::Format_RGB32);
    picture.fill(colours.paper);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect ink = drawText(painter, text, QPoint(20, 10), font, colours.ink);
    painter.end();
    // Text that leaves no marks, such as spaces, has an empty rectangle and nothing to cut.
    if (ink.isEmpty())
        return {};
    // Letters 24 high get 2 pixels of room; letters 4 high would round to 0 and get 1.
    const int room = std::max(1, int(std::lround(ink.height() * 0.1)));
    // QImage::copy fills what lies outside the picture with zeros, so the cut is held inside it to
    // keep foreign black edges out.
    return picture.copy(ink.adjusted(-2, -room, 2, room).intersected(picture.rect()));
}

} // namespace

std::vector<QImage> lines()
{
    std::mt19937 random(20240602);
    // The typeface is picked by a remainder of this list's size, so the pictures also depend on
    // which families are installed.
    const QStringList typefaces = families();
    std::vector<QImage> out;
    const std::vector<Colours>& pairs = colourPairs();
    const auto keep = [&](const QImage& line) {
        if (!line.isNull())
            out.push_back(line);
    };
    for (const QString& text : texts()) {
        for (int variant = 0; variant < 3; ++variant) {
            // Sizes run from 11 to 32 pixels, and the third variant is the bold one.
            const QFont font = fontOf(typefaces[int(random() % typefaces.size())], 11 + int(random() % 22), variant == 2);
            keep(cutLine(text, font, pairs[random() % pairs.size()]));
        }
        // A terminal's letter-spaced cells: each Chinese character alone,
        // light on dark, as the read takes them one by one.
        const Colours terminal{QColor(0xd4, 0xd4, 0xd4), QColor(0x1e, 0x1e, 0x1e)};
        // The text is walked by UTF-16 units, and the range covers the basic block of Chinese
        // characters. The random test comes last, so the generator moves on only for characters in
        // that range; about one in four of them is drawn, 13 to 18 pixels high.
        for (const QChar c : text) {
            if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff && random() % 4 == 0)
                keep(cutLine(QString(c), fontOf(typefaces[int(random() % typefaces.size())], 13 + int(random() % 6), false), terminal));
        }
    }
    return out;
}

} // namespace qx::capture::ocr::calibration
