/*
 * Builds the rows a launcher shows for a query, as JSON. launcherItems() offers its rows, and
 * through addPinGroups() those of the pin groups, to one Builder whose filter decides which stay:
 * by text in a plain query, by the single id that regexTriggerId() found in a regex one.
 * makeItem() gives a row its shape. The order of the add() calls is the order of the answer, and a
 * feature that is off leaves its rows out.
 */
#include "capture/shell/launcher_items.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>

namespace qx::captureplugin {

namespace {

// Lends tr() to the free functions here, with CaptureApp as the context their translations are
// looked up under.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(qx::captureplugin::CaptureApp)
};

// The id has to equal one that launcherItems() adds, or a regex query that matches the row would
// show nothing. The phrases are UTF-8, separated by "|".
struct Trigger {
    const char* id;
    const char* phrases;
};

// Phrases are compared whole, so "长截图" reaches "long" although it contains the "截图" of "start".
// Were a phrase listed twice, the earlier row would win.
const Trigger regexTriggers[] = {
    {"start", "截图|截屏|屏幕截图|jietu|jieping|screenshot"},
    {"record", "录屏|屏幕录制|录制屏幕|luping|screen recording|screen record|record screen"},
    {"long", "长截图|滚动截图|截长图|changjietu|gundongjietu|long screenshot|scrolling screenshot"},
    {"last", "贴图|tietu|pin image|pin picture"},
    {"ocr", "识别文字|识别屏幕文字|read text on screen|文字识别|提取文字|图片转文字|识字|ocr|shibiewenzi|wenzishibie"},
    {"ocrTable", "识别表格|识别屏幕表格|read screen table|read table on screen|表格识别|提取表格"},
    {"translate", "截图翻译|屏幕翻译|jietufanyi|screen translate"},
    {"delay", "延时截图|延迟截图|定时截图|yanshijietu"},
    {"captureWindow", "窗口截图|截窗口"},
    {"captureScreen", "全屏截图|截全屏"},
    {"present", "白板|激光笔|屏幕画笔|baiban|whiteboard"},
};

QString hotkeyOr(const QString& key, const QString& without)
{
    return key.isEmpty() ? without : Text::tr("快捷键 %1").arg(key);
}

// An action other than copy, save or pin, an empty one included, gets the text for selecting first
// and then annotating.
QString actionSubtitle(const QString& action)
{
    if (action == u"copy")
        return Text::tr("截下来直接复制");
    if (action == u"save")
        return Text::tr("截下来直接保存");
    if (action == u"pin")
        return Text::tr("截下来直接贴到屏幕");
    return Text::tr("选好它，接着标注或调整");
}

// The code is the bare hexadecimal of a glyph: "E722" becomes "glyph:U+E722".
QString icon(const char* code)
{
    return QStringLiteral("glyph:U+") + QLatin1String(code);
}

QJsonObject makeItem(const QString& id, const QString& title, const QString& subtitle, const char* code)
{
    QString action = Text::tr("开始");
    // The colon in the prefix matters: "pinGroup:*" is titled as a switch, while
    // "pinGroupCreate:Work" does not start with "pinGroup:" and keeps the default title.
    if (id == u"settings")
        action = Text::tr("打开");
    else if (id.startsWith(QLatin1String("pinGroup:")))
        action = Text::tr("切换");
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), title},
        {QStringLiteral("subtitle"), subtitle}, {QStringLiteral("icon"), icon(code)},
        {QStringLiteral("actions"),
            QJsonArray{
                QJsonObject{{QStringLiteral("id"), QStringLiteral("default")}, {QStringLiteral("title"), action}}}}};
}

// Collects the rows that pass the query's filter, in the order they are added.
class Builder {
public:
    Builder(const QString& text, bool regex, QString matched)
        : text_(text)
        , regex_(regex)
        , matched_(std::move(matched))
    {
    }

    void add(const QString& id, const QString& title, const QString& subtitle, const char* code, const QString& words,
        bool favorite = true)
    {
        // A regex query keeps only the row with the matched id; when no phrase matched, that id is
        // empty and no row passes. A plain query is searched as one piece in the title and the
        // words, ignoring case: "gif mp4" finds the recording row, "mp4 gif" does not. An empty
        // text keeps every row.
        if (regex_ ? id != matched_
                   : !text_.isEmpty() && !title.contains(text_, Qt::CaseInsensitive)
                    && !words.contains(text_, Qt::CaseInsensitive))
            return;
        QJsonObject item = makeItem(id, title, subtitle, code);
        // Only regex matches carry a score; rows of a plain query go out without one.
        if (regex_)
            item.insert(QStringLiteral("score"), 100);
        item.insert(QStringLiteral("favorite"), favorite);
        items.append(item);
    }

    QJsonArray items;

private:
    // A reference, so the string must outlive the builder; launcherItems() keeps its trimmed text
    // in a local for this.
    const QString& text_;
    bool regex_;
    QString matched_;
};

// The name a "new group" query asks for; empty when it names none.
QString requestedGroupName(const QString& text)
{
    // Each prefix ends in a space and the query arrives trimmed, so "group" alone names nothing,
    // while "Group  Work" gives "Work". The prefix is measured as a QString, because its UTF-8
    // bytes outnumber its characters.
    for (const char* prefix : {"新建分组 ", "分组 ", "group "})
        if (text.startsWith(QString::fromUtf8(prefix), Qt::CaseInsensitive))
            return text.mid(QString::fromUtf8(prefix).size()).trimmed();
    return {};
}

// Adds one row per group, one for showing all of them and, when the query asks for it, one that
// creates a group. Without groups of the user's own, nothing is added unless the text mentions
// groups.
void addPinGroups(Builder& builder, const QString& text, const LauncherState& state)
{
    const capture::PinGroups& groups = state.groups;
    const bool own = !groups.groups().empty();
    if (!own && !text.contains(QStringLiteral("分组")) && !text.contains(QLatin1String("group"), Qt::CaseInsensitive))
        return;
    int all = 0;
    for (int count : state.pinsInGroup)
        all += count;
    const bool showAll = groups.showAll();
    for (const capture::PinGroups::Group& group : groups.entries()) {
        // A group without an entry in the map counts as 0 pins.
        const int count = state.pinsInGroup.value(group.id);
        // While all groups are shown none is marked as current, so the current one too is offered
        // as a switch.
        const QString subtitle = !showAll && group.id == groups.current()
            ? Text::tr("当前分组 · %1 张贴图").arg(count)
            : Text::tr("切换到该分组 · %1 张贴图").arg(count);
        builder.add(QStringLiteral("pinGroup:") + group.id, Text::tr("贴图分组：%1").arg(group.name), subtitle, "E8B7",
            QStringLiteral("分组 贴图分组 group pin ") + group.name, false);
    }
    // Showing all is offered only when the user has groups of their own.
    if (own)
        builder.add(QStringLiteral("pinGroup:*"), Text::tr("贴图分组：显示全部"),
            showAll ? Text::tr("当前已显示全部分组 · 共 %1 张").arg(all)
                    : Text::tr("同时显示所有分组的贴图 · 共 %1 张").arg(all),
            "E8A9", QStringLiteral("分组 贴图分组 全部 显示全部 group all pin"));
    const QString name = requestedGroupName(text);
    // The name is tried on a copy: add() applies the rules for names without changing the state,
    // and a refused name gets no row. The row is appended directly because the filter in add()
    // would drop it, as its title does not contain a query like "group Work"; it therefore has no
    // score or favorite entry.
    capture::PinGroups trial = groups;
    if (!name.isEmpty() && trial.add(name).ok)
        builder.items.append(makeItem(QStringLiteral("pinGroupCreate:") + name,
            Text::tr("新建并切换到贴图分组「%1」").arg(name), Text::tr("创建新分组并设为当前贴图分组"), "E710"));
}

} // namespace

QString regexTriggerId(const QString& text)
{
    // " OCR " is trimmed and matches "ocr"; "ocr now" matches nothing, since a phrase must equal
    // the whole text.
    const QString wanted = text.trimmed();
    for (const Trigger& trigger : regexTriggers)
        for (const QString& phrase : QString::fromUtf8(trigger.phrases).split(QLatin1Char('|')))
            if (phrase.compare(wanted, Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(trigger.id);
    return {};
}

QJsonArray launcherItems(const QString& rawText, const QString& trigger, const LauncherState& state)
{
    const QString text = rawText.trimmed();
    // Any other trigger, an empty one included, is handled as a plain query.
    const bool regex = trigger == u"regex";
    Builder builder(text, regex, regex ? regexTriggerId(text) : QString());
    const CaptureOptions& o = state.options;
    const CaptureFeatures& has = state.features;

    // The configured hotkey comes first, then PrtScn if that key is enabled; with neither, the row
    // describes the action instead.
    const QString captureKey = !o.hotkey.isEmpty() ? o.hotkey : o.printScreen ? QStringLiteral("PrtScn") : QString();
    builder.add(QStringLiteral("start"), Text::tr("开始截图"), hotkeyOr(captureKey, Text::tr("框选窗口或区域")), "E722",
        QStringLiteral("截图 截屏 截取 screenshot capture shot snip"));
    if (has.pins)
        builder.add(QStringLiteral("capturePin"), Text::tr("截图并贴图"),
            hotkeyOr(o.pinCaptureHotkey, Text::tr("框选后松开鼠标直接贴到原位置")), "E718",
            QStringLiteral("截图贴图 截并贴 截图并贴图 截图并直接贴图 capture pin snip"));
    builder.add(QStringLiteral("captureCopy"), Text::tr("截图并复制"),
        hotkeyOr(o.copyCaptureHotkey, Text::tr("框选后松开鼠标直接复制，不出工具条")), "E8C8",
        QStringLiteral("截图复制 截并复制 截图并复制 截图并直接复制 capture copy snip clipboard"));
    builder.add(QStringLiteral("captureWindow"), Text::tr("截当前窗口"), actionSubtitle(o.windowAction), "E722",
        QStringLiteral("窗口截图 截窗口 当前窗口 活动窗口 window active capture"));
    builder.add(QStringLiteral("captureScreen"), Text::tr("截当前屏幕"), actionSubtitle(o.screenAction), "E722",
        QStringLiteral("全屏截图 截全屏 整个屏幕 当前屏幕 显示器 fullscreen screen monitor capture"));
    if (has.longCapture)
        builder.add(QStringLiteral("long"), Text::tr("长截图"), Text::tr("框选要滚动的区域，一边滚一边拼成长图"),
            "EC8F", QStringLiteral("长截图 滚动截图 长图 网页 聊天记录 scroll scrolling long screenshot"));
    if (has.recording)
        builder.add(QStringLiteral("record"), Text::tr("录屏"), Text::tr("框选区域录成 MP4 或 GIF"), "E714",
            QStringLiteral("录屏 录制 录像 屏幕录制 视频 动图 gif mp4 record recording video"));
    if (has.recognition) {
        builder.add(QStringLiteral("ocr"), Text::tr("识别屏幕文字"),
            hotkeyOr(o.ocrHotkey, Text::tr("框选一块屏幕，识别出的文字直接复制")), "E8D2",
            QStringLiteral("取字 识别 文字 提取文字 复制文字 ocr text recognize extract"));
        builder.add(QStringLiteral("ocrTable"), Text::tr("识别屏幕表格"),
            hotkeyOr(o.ocrTableHotkey, Text::tr("框选表格区域，直接复制为表格（支持合并单元格）")), "E8A5",
            QStringLiteral("表格 识别表格 提取表格 复制表格 复制为表格 excel wps table ocr"));
        builder.add(QStringLiteral("translate"), Text::tr("截图翻译"),
            hotkeyOr(o.translateHotkey, Text::tr("框选一块屏幕，在原位置显示译文")), "E8C1",
            QStringLiteral("翻译 截图翻译 屏幕翻译 译文 translate screen ocr"));
    }
    builder.add(QStringLiteral("delay"), Text::tr("%1 秒后截图").arg(o.delaySeconds),
        Text::tr("先打开要截的菜单或提示"), "E916", QStringLiteral("延时 延迟 定时 delay timer later"));
    if (has.pins)
        builder.add(QStringLiteral("last"), Text::tr("贴图"), Text::tr("优先剪贴板图片，否则贴回最近截图并保留标注"),
            "E718", QStringLiteral("贴 钉 贴图 pin paste sticker"));
    // The title follows whether the presenter is open, but the id stays "present" in both cases.
    if (has.presenter)
        builder.add(QStringLiteral("present"),
            state.state.presenterOpen ? Text::tr("结束演示") : Text::tr("演示 / 白板"),
            hotkeyOr(o.presentHotkey, Text::tr("在屏幕上画、激光笔、白板黑板")), "E70F",
            QStringLiteral("演示 白板 黑板 激光笔 画笔 present presenter whiteboard blackboard draw pen laser"));
    // The text is passed along as well, because it decides whether group rows are offered at all
    // and may name a new group.
    if (has.pins)
        addPinGroups(builder, text, state);
    // No trigger phrase leads to this id, so the row appears in plain queries only.
    builder.add(QStringLiteral("settings"), Text::tr("截图设置"), Text::tr("快捷键、鼠标、贴图、打码和工具条"), "E713",
        QStringLiteral("设置 选项 配置 快捷键 settings options preferences config hotkey"));
    return builder.items;
}

const QStringList& selfTestComponents()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList names{QStringLiteral("CaptureOverlay"), QStringLiteral("EditWindow"),
        QStringLiteral("OcrPanel"), QStringLiteral("FormulaPanel"), QStringLiteral("OcrBubble"),
        QStringLiteral("CaptureSettingsWindow"), QStringLiteral("LongCapturePanel"), QStringLiteral("RecordingPanel"),
        QStringLiteral("PresenterOverlay"), QStringLiteral("PresenterToolbar"), QStringLiteral("PinGroupPrompt")};
    return names;
}

} // namespace qx::captureplugin
