/*
 * Keeps the user's pin groups in order, with the current selection, and converts them to and from
 * JSON. The default group is not stored: it is the empty id, and ids that are not known fall back
 * to it. Showing all groups is a separate flag, written as "*" in the key. Selections are checked
 * against the loaded groups, so load has to come before setCurrent or select.
 */
#include "capture/settings/pin_group.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace qx::capture {

namespace {

// Gives the free functions here the same translation context as the class methods.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(qx::capture::PinGroups)
};

QString defaultName()
{
    return Text::tr("默认");
}

void setError(QString* out, const QString& text)
{
    if (out)
        *out = text;
}

// The number n of an id "g<n>" with n > 0, else 0.
int idNumber(const QString& id)
{
    if (id.size() < 2 || !id.startsWith(QLatin1Char('g')))
        return 0;
    bool ok = false;
    const int n = QStringView(id).mid(1).toInt(&ok, 10);
    return ok && n > 0 ? n : 0;
}

} // namespace

int PinGroups::indexOf(const QString& id) const
{
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].id == id)
            return int(i);
    }
    return -1;
}

void PinGroups::load(const QString& json)
{
    groups_.clear();
    // Loading the ids g2 and g7 moves this to 8, so the next new group becomes g8.
    nextNumber_ = 1;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    // Text that is not valid JSON, or not an array, gives an empty array and so no groups.
    const QJsonArray array = document.array();
    for (const QJsonValue& element : array) {
        if (int(groups_.size()) >= maxGroups)
            break;
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const QString id = object.value(QLatin1String("id")).toVariant().toString().trimmed();
        // Checked against the groups loaded so far, so of two entries with the same name the first
        // one stays. The empty id leaves out no group.
        const QString name = validateName(object.value(QLatin1String("name")).toVariant().toString(), QString());
        // The empty id and "*" are reserved for the default group and for all groups.
        if (id.isEmpty() || id == QLatin1String("*") || name.isEmpty() || indexOf(id) >= 0)
            continue;
        groups_.push_back({id, name});
        // At the top of the range the next add wraps and takes the first free number.
        if (const int n = idNumber(id); n >= nextNumber_)
            nextNumber_ = n < std::numeric_limits<int>::max() ? n + 1 : 1;
    }
    // The selection outlives a reload only if its group is still there.
    if (!current_.isEmpty() && indexOf(current_) < 0)
        current_.clear();
}

QString PinGroups::toJson() const
{
    if (groups_.empty())
        return {};
    QJsonArray array;
    for (const Group& group : groups_)
        array.append(QJsonObject{{QLatin1String("id"), group.id}, {QLatin1String("name"), group.name}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The default group comes first, with an empty id, so the list is never empty.
QList<PinGroups::Group> PinGroups::entries() const
{
    QList<Group> list;
    list.reserve(qsizetype(groups_.size()) + 1);
    list.append({QString(), defaultName()});
    for (const Group& group : groups_)
        list.append(group);
    return list;
}

bool PinGroups::exists(const QString& id) const
{
    return id.isEmpty() || indexOf(id) >= 0;
}

QString PinGroups::normalise(const QString& id) const
{
    return exists(id) ? id : QString();
}

// Because of normalise, a pin whose group was removed appears under the default group.
bool PinGroups::isShown(const QString& id) const
{
    return showAll_ || normalise(id) == current_;
}

QString PinGroups::name(const QString& id) const
{
    if (const int i = id.isEmpty() ? -1 : indexOf(id); i >= 0)
        return groups_[i].name;
    return defaultName();
}

QString PinGroups::allName()
{
    return Text::tr("全部分组");
}

QString PinGroups::currentKey() const
{
    return showAll_ ? QStringLiteral("*") : current_;
}

void PinGroups::setCurrent(const QString& key)
{
    const QString trimmed = key.trimmed();
    // current_ is left alone, so showing all groups does not forget the selected one.
    if (trimmed == QLatin1String("*")) {
        showAll_ = true;
        return;
    }
    current_ = exists(trimmed) ? trimmed : QString();
    showAll_ = false;
}

// Unlike setCurrent, this does not treat "*" as all groups.
void PinGroups::select(const QString& id)
{
    current_ = normalise(id);
    showAll_ = false;
}

// Steps from the default group through the custom ones and back, for example "", g1, g2, "". It
// only names the next group and selects nothing; without custom groups there is no next one.
std::optional<QString> PinGroups::next() const
{
    if (groups_.empty())
        return std::nullopt;
    if (showAll_ || current_.isEmpty())
        return groups_.front().id;
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].id == current_)
            return i + 1 < groups_.size() ? groups_[i + 1].id : QString();
    }
    return QString();
}

// Returns the name with outer spaces removed and inner ones collapsed, or an empty string when it
// is refused. Callers must store the returned form.
QString PinGroups::validateName(const QString& name, const QString& leaveOut, QString* error) const
{
    const QString s = name.simplified();
    if (s.isEmpty()) {
        setError(error, Text::tr("请输入分组名称"));
        return {};
    }
    if (s.size() > maxNameLength) {
        setError(error, Text::tr("分组名称最多 %1 个字").arg(maxNameLength));
        return {};
    }
    // The fixed names are refused next to the translated ones, whatever language is in use.
    for (const QString& builtIn : {defaultName(), QStringLiteral("默认"), QStringLiteral("Default"), allName()}) {
        if (s.compare(builtIn, Qt::CaseInsensitive) == 0) {
            setError(error, Text::tr("不能使用内置分组名称"));
            return {};
        }
    }
    for (const Group& group : groups_) {
        // leaveOut lets a group keep its own name in a rename, or change only its upper and lower
        // case.
        if (group.id != leaveOut && group.name.compare(s, Qt::CaseInsensitive) == 0) {
            setError(error, Text::tr("已有同名分组"));
            return {};
        }
    }
    return s;
}

PinGroups::Added PinGroups::add(const QString& name, QString* error)
{
    if (int(groups_.size()) >= maxGroups) {
        setError(error, Text::tr("最多可创建 %1 个自定义分组").arg(maxGroups));
        return {};
    }
    const QString clean = validateName(name, QString(), error);
    if (clean.isEmpty())
        return {};
    QString id;
    // After the counter wraps it can meet ids in use, so taken ones are skipped. There are always
    // fewer groups than numbers, so a free one is found.
    do {
        id = QStringLiteral("g%1").arg(nextNumber_);
        nextNumber_ = nextNumber_ < std::numeric_limits<int>::max() ? nextNumber_ + 1 : 1;
    } while (indexOf(id) >= 0);
    groups_.push_back({id, clean});
    return {id, clean, true};
}

bool PinGroups::remove(const QString& id)
{
    if (id.isEmpty())
        return false;
    const int i = indexOf(id);
    if (i < 0)
        return false;
    // nextNumber_ is not lowered, so the next group does not take over the id of the removed one.
    groups_.erase(groups_.begin() + i);
    if (current_ == id)
        current_.clear();
    return true;
}

bool PinGroups::rename(const QString& id, const QString& name, QString* error)
{
    if (id.isEmpty()) {
        setError(error, Text::tr("默认分组不能重命名"));
        return false;
    }
    const int i = indexOf(id);
    if (i < 0) {
        setError(error, Text::tr("未找到该分组"));
        return false;
    }
    const QString clean = validateName(name, id, error);
    if (clean.isEmpty())
        return false;
    // Only the name changes; the id stays, so a selection of this group remains valid.
    groups_[i].name = clean;
    return true;
}

QString PinGroups::suggestedName() const
{
    // With "分组 1" taken, ignoring case, the proposal is "分组 2". After thirty taken names the
    // fallback without a number is used.
    for (int n = 1; n <= 30; ++n) {
        const QString candidate = Text::tr("分组 %1").arg(n);
        bool taken = false;
        for (const Group& group : groups_)
            taken = taken || group.name.compare(candidate, Qt::CaseInsensitive) == 0;
        if (!taken)
            return candidate;
    }
    return Text::tr("新分组");
}

} // namespace qx::capture
