// QuilletKill: the end-process plug-in. Lists the running processes that
// match a query and ends a process or its tree on an action.

#include "kill/file_descriptions.h"
#include "kill/process_filter.h"
#include "kill/process_list.h"
#include "kill/terminate.h"
#include "plugin-sdk/quillet.h"
#include "qx/platform/process.h"
#include "qx/platform/startup.h"

#include <cstdlib>
#include <unordered_map>

namespace {

using namespace qx::kill;
using quillet::Item;
using quillet::Json;

// The cache is emptied once it holds more than this, so it can reach 4001 entries before it starts
// again.
constexpr size_t descriptionCacheLimit = 4000;

// Turns a query into rows and an action on a row into an ended process. The public rows() hands
// its text to the private one, which action() also calls to redraw the list when the chosen
// process turns out to be gone. Each row carries the pid and start time in its data, and action()
// reads them back from there, so the two sides have to agree on those keys.
class Kill : public quillet::Plugin {
public:
    ~Kill() override = default;

    std::vector<Item> rows(const quillet::Query& query) override { return rows(query.text); }
    std::vector<Json> action(const quillet::ActionRequest& request) override;
    std::string id() override { return "quillet.kill"; }

private:
    std::vector<Item> rows(const std::string& text);
    std::wstring rowText(const WindowTitles& titles, std::uint32_t id);
    std::wstring description(const std::wstring& path);
    std::string noteText(Blocker blocker) const;

    FileDescriptions names_;
    // Image path to its description in `descriptionsLocale_`; paths are told apart exactly here.
    std::unordered_map<std::wstring, std::wstring> descriptions_;
    // Together with names_.refresh() this decides when descriptions_ is out of date: the cached
    // texts hold for one locale only.
    std::string descriptionsLocale_;
};

std::vector<Item> Kill::rows(const std::string& text)
{
    const std::string query = quillet::trim(text);
    // A missing setting, one that is not a number, or one below 1 gives 30 rows; anything above
    // 200 is cut to 200. So 0 gives 30 and 500 gives 200.
    int maxRows = 30;
    if (settings.get("maxRows").kind() == qx::plugin::json::Kind::Number) {
        std::int64_t asked = settings.get("maxRows").asInt(30);
        maxRows = asked < 1 ? 30 : asked > 200 ? 200 : static_cast<int>(asked);
    }
    const bool showSystem = settings.get("showSystem").asBool(false);

    // Entries installed, removed or renamed since the last query, or another language.
    if (names_.refresh() || descriptionsLocale_ != locale) {
        // The cache has to be emptied before the filter runs, because matching a text query
        // already calls description() and would find the old texts.
        descriptions_.clear();
        descriptionsLocale_ = locale;
    }
    const WindowTitles titles = windowTitles();
    // Called by the filter only for a text query that the process name does not match. It refers
    // to `titles`, which outlives the call to filterProcesses.
    const RowText matchText = [&](std::uint32_t id) { return rowText(titles, id); };
    const std::uint32_t self = qx::platform::currentProcessId();
    // Looked up once per query and used both to mark the list and to judge each row, so the two
    // agree on what belongs to the session.
    const SessionProcesses session = SessionProcesses::find();
    const auto shown
        = filterProcesses(listProcesses(session), quillet::fromUtf8(query), showSystem, maxRows, self, matchText);

    std::vector<Item> items;
    int position = 0;
    for (const auto& entry : shown) {
        // Read for the rows that are shown, not for the whole process list, so the number of
        // look-ups is bounded by maxRows.
        const ProcessState state = processState(entry.id, session);
        const std::string title = quillet::toUtf8(titleOf(titles, entry.id));
        const std::string about = quillet::toUtf8(description(state.path));
        const std::string path = quillet::toUtf8(state.path);
        const std::string pid = std::to_string(entry.id);

        // Shifting by 20 divides by 1048576 and drops the fraction: 157286400 becomes 150 MB, and
        // anything below 1048576 shows as 0 MB.
        std::string subtitle = "PID " + pid + " · " + std::to_string(entry.workingSet >> 20) + " MB";
        if (std::string note = noteText(state.blocker); !note.empty())
            subtitle += " · " + note;
        // Only the first text that is not empty is added: the window title, else the description,
        // else the path.
        for (const std::string* extra : {&title, &about, &path}) {
            if (!extra->empty()) {
                subtitle += " · " + *extra;
                break;
            }
        }
        Item item("pid-" + pid, quillet::toUtf8(entry.name), std::move(subtitle));
        item.icon = path.empty() ? "glyph:U+E7F8" : "file:" + path;
        item.copy = pid;
        // Keeps the filter's order: the first row scores 90, the second 89. From the 90th row on
        // the score stays at 1, since up to 200 rows may be shown and it must not reach 0 or
        // below.
        item.score = std::max(90 - position, 1);
        // The start time travels as decimal text; action() turns it back with leadingNumber() and
        // passes it to terminate() along with the id.
        item.data = quillet::JsonObject{{"path", path}, {"pid", static_cast<std::int64_t>(entry.id)},
            {"started", std::to_string(state.creationTime)}};
        // Holds the title and description too, so that a row found through one of them still
        // contains the typed text.
        item.match = quillet::toUtf8(entry.name) + " " + pid + " " + title + " " + about;
        items.push_back(std::move(item));
        ++position;
    }
    if (!items.empty())
        return items;

    // Nothing matched, so one row says why. A query of digits only, such as 4321, was taken as a
    // process id by the filter, and the text speaks of a PID; other text is spoken of as a name.
    std::string placeholder;
    if (query.empty())
        placeholder = tr("没有可以列出的进程", "No process to list");
    else if (query.find_first_not_of("0123456789") == std::string::npos)
        placeholder = quillet::format(tr("没有 PID 为 %1 的进程", "No process with PID %1"), query);
    else
        placeholder = quillet::format(tr("没有叫 %1 的进程", "No process named %1"), query);
    Item none("none", placeholder, "");
    none.icon = "glyph:U+E711";
    // This row has no data, so an action on it would find no pid and end nothing.
    none.valid = false;
    return {none};
}

std::wstring Kill::rowText(const WindowTitles& titles, std::uint32_t id)
{
    // The line break keeps title and description apart: with the title "Notes" and the description
    // "Editor", the query "notes editor" does not match across the two.
    std::wstring text = titleOf(titles, id);
    std::wstring path = imagePath(id);
    if (!path.empty())
        text += L"\n" + description(path);
    return text;
}

std::wstring Kill::description(const std::wstring& path)
{
    if (path.empty())
        return {};
    if (auto found = descriptions_.find(path); found != descriptions_.end())
        return found->second;
    if (descriptions_.size() > descriptionCacheLimit)
        descriptions_.clear();
    // An empty answer is stored as well, so a program without a desktop entry is not looked up
    // again on each query.
    return descriptions_[path] = names_.of(path, locale);
}

std::string Kill::noteText(Blocker blocker) const
{
    // A process that nothing blocks gives an empty text, and rows() then leaves out the separator
    // as well.
    switch (blocker) {
    case Blocker::needsAdmin:
        return tr("属于其他用户，只有该用户或管理员能结束",
            "belongs to another user; only they or an administrator can end it");
    case Blocker::protectedProcess:
        return tr("受系统保护，结束不了", "protected by the system; cannot be ended");
    case Blocker::critical:
        return tr("系统必需的进程，不能结束", "the system needs it; cannot be ended");
    case Blocker::none:
        break;
    }
    return {};
}

// The leading decimal digits of a text; none gives 0.
std::uint64_t leadingNumber(const std::string& text)
{
    // "123abc" gives 123 and "abc" gives 0. A number too large for 64 bits wraps around, as
    // unsigned arithmetic does.
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::vector<Json> Kill::action(const quillet::ActionRequest& request)
{
    const Json& data = request.item.get("data");
    // A pid that is absent or not a number becomes 0, which the check below answers by keeping the
    // window as it is.
    const Json& pidValue = data.get("pid");
    const std::uint32_t id
        = pidValue.kind() == qx::plugin::json::Kind::Number ? static_cast<std::uint32_t>(pidValue.asInt(0)) : 0;
    const std::string name = request.item.get("title").asString();
    if (id == 0)
        return {quillet::keepEffect()};
    const std::uint64_t expected = leadingNumber(data.get("started").asString());
    const bool tree = request.action == "killTree";

    const EndResult result = terminate(id, expected, tree);
    // In both languages %1 stands for the row's title and %2 for `second`, which is empty unless
    // the text uses it.
    auto notice = [&](const char* zh, const char* en, const std::string& second = {}) {
        return quillet::notifyEffect(quillet::format(tr(zh, en), name, second));
    };
    // Only a process that was ended hides the window; the other outcomes keep it open so the user
    // can choose again.
    switch (result.outcome) {
    case EndOutcome::ended:
        if (result.failedChildren == 0)
            return {notice("已结束 %1", "Ended %1"), quillet::hideEffect()};
        return {notice("已结束 %1，有 %2 个子进程没能结束", "Ended %1; %2 of its child processes could not be ended",
                    std::to_string(result.failedChildren)),
            quillet::hideEffect()};
    case EndOutcome::gone:
        // The chosen row is out of date, so the list is built again for the same query text.
        return {notice("%1 已经退出了", "%1 has already exited"), quillet::replaceEffect(rows(request.text)),
            quillet::keepEffect()};
    case EndOutcome::denied:
        // A desktop program is not run as root: the process's owner ends it,
        // or an administrator from a terminal.
        if (processState(id, SessionProcesses::find()).blocker == Blocker::needsAdmin)
            return {notice("%1 属于其他用户，Quillet 结束不了：请让该用户结束它，或在终端中运行 sudo kill %2",
                        "%1 belongs to another user, so Quillet cannot end it: that user can, or run sudo kill %2 "
                        "in a terminal",
                        std::to_string(id)),
                quillet::keepEffect()};
        return {notice("%1 受系统保护，结束不了", "%1 is protected by the system and cannot be ended"),
            quillet::keepEffect()};
    case EndOutcome::critical:
        return {notice("%1 是系统必需的进程，结束它会让系统或桌面会话停止运行，没有结束",
                    "%1 is one the system cannot run without (ending it stops the system or your desktop session); "
                    "not ended"),
            quillet::keepEffect()};
    case EndOutcome::failed:
        break;
    }
    // Reached for a failed outcome only, as the other cases return. errorText() drops the final
    // period, so the system's text fits at the end of this sentence.
    return {notice("没有结束 %1：%2", "Could not end %1: %2",
                quillet::toUtf8(qx::kill::errorText(result.error,
                    locale == "zh" ? qx::platform::TextLanguage::chinese : qx::platform::TextLanguage::english))),
        quillet::keepEffect()};
}

int killMain()
{
    Kill plugin;
    return plugin.run();
}

} // namespace

int main()
{
    // Runs before the plug-in object exists, so whatever it sets up for the process is in place
    // when run() starts.
    qx::platform::prepareProcess();
    return killMain();
}
