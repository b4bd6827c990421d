/*
 * Drives PinGroups through its public calls: adding, renaming, removing, loading from JSON,
 * choosing the current group and suggesting a name. The tests lean on two special keys, the empty
 * string for the default group and "*" for all groups. Custom ids are mostly "g" and a number, so
 * many checks read the next id handed out to see what earlier calls used up.
 */
#include "capture/settings/pin_group.h"

#include <gtest/gtest.h>

using qx::capture::PinGroups;

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

} // namespace

TEST(PinGroups, AddCleansNamesAndRefusesBadOnes)
{
    PinGroups groups;
    // Outer blanks go and the inner run of space, tab, space becomes one space, which is the
    // spelling the duplicate check below meets.
    const PinGroups::Added added = groups.add(QStringLiteral("  工作 \t 日常  "));
    ASSERT_TRUE(added.ok);
    EXPECT_EQ(text(added.id), "g1");
    EXPECT_EQ(text(added.name), "工作 日常");

    const struct {
        QString name;
        std::string error;
    } refused[] = {
        {QStringLiteral("   "), "请输入分组名称"},
        {QStringLiteral("default"), "不能使用内置分组名称"},
        {QStringLiteral("DEFAULT"), "不能使用内置分组名称"},
        {QStringLiteral("默认"), "不能使用内置分组名称"},
        {QStringLiteral("全部分组"), "不能使用内置分组名称"},
        {QStringLiteral("工作 日常"), "已有同名分组"},
        {QString(33, QLatin1Char('a')), "分组名称最多 32 个字"},
    };
    for (const auto& c : refused) {
        QString error;
        EXPECT_FALSE(groups.add(c.name, &error).ok) << text(c.name);
        EXPECT_EQ(text(error), c.error) << text(c.name);
    }
    // 32 letters is the longest name taken. This group gets g2, since the refused names used up no
    // id, and "Ref" gets g3.
    EXPECT_TRUE(groups.add(QString(32, QLatin1Char('a'))).ok);
    groups.add(QStringLiteral("Ref"));
    QString error;
    EXPECT_FALSE(groups.add(QStringLiteral("REF"), &error).ok);
    EXPECT_EQ(text(error), "已有同名分组");
    // The duplicate check ignores case but leaves out the group being renamed, so g3 may change
    // from "Ref" to "REF".
    EXPECT_TRUE(groups.rename(QStringLiteral("g3"), QStringLiteral("REF"), &error));
    EXPECT_EQ(text(groups.name(QStringLiteral("g3"))), "REF");
    EXPECT_FALSE(groups.rename(QString(), QStringLiteral("x"), &error));
    EXPECT_EQ(text(error), "默认分组不能重命名");
    EXPECT_FALSE(groups.rename(QStringLiteral("g9"), QStringLiteral("x"), &error));
    EXPECT_EQ(text(error), "未找到该分组");
}

TEST(PinGroups, IdsAreNeverReusedAndTheLimitHolds)
{
    PinGroups groups;
    for (const char* name : {"a", "b", "c"})
        groups.add(QString::fromLatin1(name));
    EXPECT_TRUE(groups.remove(QStringLiteral("g2")));
    EXPECT_FALSE(groups.remove(QString()));
    EXPECT_FALSE(groups.remove(QStringLiteral("g2")));
    // g4 and not the freed g2: a pin that still names g2 must not land in a new group.
    EXPECT_EQ(text(groups.add(QStringLiteral("d")).id), "g4");

    groups.load(QStringLiteral(R"([{"id":"g7","name":"A"}])"));
    // Loading moves the counter past the highest number read, here 7.
    EXPECT_EQ(text(groups.add(QStringLiteral("B")).id), "g8");

    // The number range ends: the next id wraps to the first number not in use.
    groups.load(QStringLiteral(R"([{"id":"g1","name":"A"},{"id":"g2147483647","name":"B"}])"));
    EXPECT_EQ(text(groups.add(QStringLiteral("C")).id), "g2");
    EXPECT_EQ(text(groups.add(QStringLiteral("D")).id), "g3");

    // The limit counts groups, not ids: four exist here, so n0 to n15 fill it up. A refused add
    // ends the test instead of looping on.
    for (int i = 0; groups.groups().size() < 20; ++i)
        ASSERT_TRUE(groups.add(QStringLiteral("n%1").arg(i)).ok);
    QString error;
    EXPECT_FALSE(groups.add(QStringLiteral("one more"), &error).ok);
    EXPECT_EQ(text(error), "最多可创建 20 个自定义分组");
}

TEST(PinGroups, LoadSkipsWhatItCannotUseAndRoundTrips)
{
    PinGroups groups;
    // Only the first and last entries survive. The others have a reserved id, a repeated id or a
    // built-in name, or are no object.
    groups.load(
        QStringLiteral(R"([{"id":" g1 ","name":"工作"},{"id":"*","name":"x"},{"id":"","name":"y"},)"
                       R"({"id":"g1","name":"again"},{"id":"g2","name":"default"},7,{"id":"k","name":"参考"}])"));
    ASSERT_EQ(groups.groups().size(), 2u);
    EXPECT_EQ(text(groups.toJson()), R"([{"id":"g1","name":"工作"},{"id":"k","name":"参考"}])");
    // The skipped g2 entry does not hold its id, and "k" has no number to count from.
    EXPECT_EQ(text(groups.add(QStringLiteral("z")).id), "g2");

    for (const char* bad : {"", "{}", "not json", "[]"}) {
        // Unusable text also clears what was loaded before, and an empty list is written as empty
        // text, not as "[]".
        groups.load(QString::fromLatin1(bad));
        EXPECT_TRUE(groups.groups().empty()) << bad;
        EXPECT_EQ(text(groups.toJson()), "") << bad;
    }

    QString many = QStringLiteral("[");
    for (int i = 1; i <= 25; ++i)
        many += QStringLiteral("%1{\"id\":\"g%2\",\"name\":\"n%2\"}").arg(i > 1 ? "," : "").arg(i);
    groups.load(many + QStringLiteral("]"));
    EXPECT_EQ(groups.groups().size(), 20u);
}

TEST(PinGroups, CurrentGroupSelectionAndCycling)
{
    PinGroups groups;
    groups.load(QStringLiteral(R"([{"id":"g1","name":"A"},{"id":"g2","name":"B"}])"));
    groups.setCurrent(QStringLiteral("  g1 "));
    EXPECT_EQ(text(groups.currentKey()), "g1");
    // An id that is not in the list falls back to the default group.
    groups.setCurrent(QStringLiteral("g9"));
    EXPECT_EQ(text(groups.currentKey()), "");
    groups.setCurrent(QStringLiteral("*"));
    EXPECT_EQ(text(groups.currentKey()), "*");
    EXPECT_TRUE(groups.isShown(QStringLiteral("g2")));
    EXPECT_EQ(text(*groups.next()), "g1");

    // Cycling from the default group visits g1, g2 and the default again; "*" is not a stop on the
    // way.
    groups.select(QString());
    std::vector<std::string> cycle;
    for (int i = 0; i < 3; ++i) {
        groups.select(*groups.next());
        cycle.push_back(text(groups.currentKey()));
    }
    EXPECT_EQ(cycle, (std::vector<std::string>{"g1", "g2", ""}));
    EXPECT_FALSE(groups.isShown(QStringLiteral("g1")));
    EXPECT_TRUE(groups.isShown(QStringLiteral("unknown"))); // an unknown id is the default group

    groups.setCurrent(QStringLiteral("g2"));
    // The reload drops g2 while it is current, so the current group becomes the default.
    groups.load(QStringLiteral(R"([{"id":"g1","name":"A"}])"));
    EXPECT_EQ(text(groups.current()), "");
    EXPECT_FALSE(PinGroups().next());

    // The default group comes first, followed by the one loaded group.
    const QList<PinGroups::Group> entries = groups.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(text(entries[0].name), "默认");
    EXPECT_EQ(text(groups.name(QStringLiteral("nope"))), "默认");
    EXPECT_EQ(text(PinGroups::allName()), "全部分组");
}

TEST(PinGroups, SuggestedNamesSkipTakenOnes)
{
    PinGroups groups;
    EXPECT_EQ(text(groups.suggestedName()), "分组 1");
    groups.add(QStringLiteral("分组 1"));
    groups.add(QStringLiteral("分组 3"));
    // 1 and 3 are taken, so the lowest free number is 2, not the count plus one.
    EXPECT_EQ(text(groups.suggestedName()), "分组 2");
}
