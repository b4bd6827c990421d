/*
 * Checks the arithmetic on page ranges, the learning of hot pages and the idle trim that decides
 * when memory is given back. The trim tests go through Trimmer, whose fields stand behind the
 * clocks, memory figures and give-back call that IdleTrim uses. A test sets those fields, lets a
 * trim run to its end and reads the reports collected by the sink. State carries over from one run
 * to the next within a test, so the order of steps matters.
 */
#include "capture/settings/hot_pages.h"
#include "capture/settings/idle_trim.h"
#include "capture/settings/page_set.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>

#include <cstdlib>

using namespace qx;

namespace {

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;
constexpr std::uint64_t GiB = 1024 * MiB;

PageSet set(std::initializer_list<PageRange> ranges)
{
    return PageSet(std::vector<PageRange>(ranges));
}

// An IdleTrim whose readings the test sets.
struct Trimmer {
    // The callbacks reach the fields through this. Members are built in the order of their
    // declaration, so trim has to stay last: the fields its callbacks read exist before it and
    // outlive it.
    Trimmer()
        : app(argc, argv)
        , trim([this] { return reason; }, [] { return false; },
              [this](IdleTrim::Keep keep) { return keep == IdleTrim::Keep::NextUse ? keepSet : PageSet(); })
    {
        // The byte counts in the tests are chosen around this slack: 4 MiB in use is left alone,
        // one byte more is trimmed.
        trim.slack = 4 * MiB;
        trim.probes.tick = [this] { return tick; };
        trim.probes.unbiased = [this] { return unbiased; };
        trim.probes.process = [this] { return platform::ProcessMemory{processBytes, true}; };
        trim.probes.memory = [this] { return memory; };
        // Plays the system's part: it records the pages to spare and lowers the usage by
        // comesBack. With 60 MiB in use and comesBack at 20 MiB, 40 MiB stay. std::min keeps the
        // unsigned count from wrapping below zero.
        trim.probes.giveBack = [this](const PageSet& keep) {
            ++givenBack;
            keptAtGiveBack = keep;
            processBytes -= std::min(processBytes, comesBack);
            return std::uint64_t(0);
        };
        trim.sink = [this](const QJsonObject& details) { reports.push_back(details); };
    }
    void run()
    {
        // The job has to end before the events are processed, so that what it queued for this
        // thread has run when the caller looks at the reports.
        trim.trim();
        trim.waitForJob();
        QCoreApplication::processEvents();
    }
    QJsonObject last() const { return reports.empty() ? QJsonObject() : reports.back(); }

    // QCoreApplication keeps references to argc and argv, so they are members declared before app.
    // The name takes 13 characters and the terminating zero.
    int argc = 1;
    char name[14] = "settings_test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app;
    const char* reason = nullptr;
    // Both clocks are in milliseconds and start equal. A test plays a sleep of the machine by
    // moving tick alone.
    std::uint64_t tick = 1000000;
    std::uint64_t unbiased = 1000000;
    std::uint64_t processBytes = 1 * MiB;
    std::uint64_t comesBack = 0; // what a trim gives back
    int givenBack = 0;
    PageSet keptAtGiveBack;
    IdleTrim::Memory memory{50, 8 * GiB};
    PageSet keepSet;
    std::vector<QJsonObject> reports;
    IdleTrim trim;
};

} // namespace

TEST(PageSet, NormalisesAndCombines)
{
    // The second number of a range is its length. The first range ends at 0x2000, where the second
    // begins, so they merge into 0x1000 to 0x3000, and the range of length zero vanishes.
    const PageSet touching = set({{0x1000, 0x1000}, {0x2000, 0x1000}, {0x5000, 0}});
    EXPECT_EQ(touching.ranges(), (std::vector<PageRange>{{0x1000, 0x2000}}));
    EXPECT_EQ(touching.bytes(), 8192u);

    // As start and end, a covers 0x0 to 0x4000 and 0x8000 to 0xA000, b covers 0x1000 to 0x2000 and
    // 0x3000 to 0x9000. Taking b from a therefore cuts one hole into a's first range, shortens its
    // end and leaves the last 0x1000 of the second.
    const PageSet a = set({{0x0, 0x4000}, {0x8000, 0x2000}});
    const PageSet b = set({{0x1000, 0x1000}, {0x3000, 0x6000}});
    EXPECT_EQ(
        PageSet::subtract(a, b).ranges(), (std::vector<PageRange>{{0x0, 0x1000}, {0x2000, 0x1000}, {0x9000, 0x1000}}));
    EXPECT_EQ(PageSet::intersect(a, b).ranges(),
        (std::vector<PageRange>{{0x1000, 0x1000}, {0x3000, 0x1000}, {0x8000, 0x1000}}));
    EXPECT_EQ(PageSet::unite(a, b).ranges(), (std::vector<PageRange>{{0x0, 0xA000}}));

    // Ranges are taken whole: the 16 KiB one does not fit into 12 KiB, while 4 and 8 KiB fill it
    // exactly. A limit of 3 KiB is below the smallest range, so nothing is left.
    const PageSet sizes = set({{0x0, 16 * KiB}, {0x10000, 4 * KiB}, {0x20000, 8 * KiB}});
    EXPECT_EQ(
        PageSet::limit(sizes, 12 * KiB).ranges(), (std::vector<PageRange>{{0x10000, 4 * KiB}, {0x20000, 8 * KiB}}));
    EXPECT_TRUE(PageSet::limit(sizes, 3 * KiB).empty());

    // The alignment makes the page borders known. From buffer + 1, 4096 bytes touch two pages but
    // fill neither, and 8192 bytes fill just the middle one.
    alignas(4096) static char buffer[3 * 4096];
    EXPECT_TRUE(PageSet::pagesWithin({{buffer + 1, 4096}}).empty());
    EXPECT_EQ(PageSet::pagesWithin({{buffer + 1, 2 * 4096}}).bytes(), 4096u);
    // Only mapped pages count as committed.
    EXPECT_EQ(PageSet::committed(PageSet::pagesWithin({{buffer, sizeof buffer}})).bytes(), sizeof buffer);
    EXPECT_TRUE(PageSet::committed(set({{0x1000, 0x1000}})).empty());
}

TEST(HotPages, SeedsWithinTheBudgetAndPromotesPagesSeenTwice)
{
    // The ranges lie 2 MiB apart and are 1 MiB long, so they never merge. 120 MiB are offered and
    // 96 MiB are kept.
    std::vector<PageRange> many;
    for (std::uint64_t i = 0; i < 120; ++i)
        many.push_back({0x100000000ull + i * 2 * MiB, MiB});
    HotPages big;
    big.add(PageSet(many));
    EXPECT_EQ(big.bytes(), 96 * MiB);
    big.add(set({{0x900000000ull, MiB}}));
    big.add(set({{0x900000000ull, MiB}}));
    EXPECT_EQ(big.bytes(), 96 * MiB); // cut by the budget: it stopped growing

    HotPages learner;
    // The first add seeds the set at once. Pages that turn up later count only from their second
    // sighting, which is why fresh has to be added twice to go from 50 to 51 MiB.
    learner.add(set({{0x10000000, 50 * MiB}}));
    EXPECT_EQ(learner.bytes(), 50 * MiB);
    const PageSet fresh = set({{0x80000000, MiB}});
    learner.add(fresh);
    EXPECT_EQ(learner.bytes(), 50 * MiB);
    learner.add(fresh);
    EXPECT_EQ(learner.bytes(), 51 * MiB);
    // The null entry is passed over, and the 147 MiB of the two sets are cut to the limit.
    EXPECT_EQ(hotPagesUnion({&learner, nullptr, &big}, 24 * MiB).bytes(), 24 * MiB);

    // Pages that are not mapped any more leave at the next refresh.
    learner.refresh();
    EXPECT_EQ(learner.bytes(), 0u);
}

TEST(IdleTrim, ShortOfMemoryHasHysteresisAndLocksOncePerState)
{
    Trimmer t;
    // Real, written memory, because these pages are to be pinned. It is far below one megabyte, so
    // keep_mb reads 0 further down.
    std::vector<char> needed(64 * KiB, 1);
    t.keepSet = PageSet::pagesWithin({{needed.data(), needed.size()}});

    // The first figure is the memory load in percent. The state is entered at 70 with 3900 MiB,
    // not yet at 69, holds at 66 with 4500 MiB and ends at 64. The gap keeps a load that wavers
    // around 70 from locking and unlocking again and again.
    t.memory = {69, 1 * GiB};
    t.run();
    EXPECT_TRUE(t.reports.empty()); // not short, nothing over the slack

    t.memory = {70, 3900 * MiB};
    t.run();
    ASSERT_EQ(t.reports.size(), 1u);
    EXPECT_TRUE(t.last().value(QStringLiteral("short_of_memory")).toBool());
    // The default of true makes a missing key fail as well: the report has to say outright that
    // nothing was given back.
    EXPECT_FALSE(t.last().value(QStringLiteral("gave_back")).toBool(true));
    EXPECT_TRUE(t.last().contains(QStringLiteral("pinned_mb")));
    EXPECT_EQ(t.last().value(QStringLiteral("keep_mb")).toInt(), 0);

    t.memory = {66, 4500 * MiB};
    t.run();
    EXPECT_EQ(t.reports.size(), 1u); // still short, already locked: nothing to do

    t.trim.onApplicationState(Qt::ApplicationActive);
    t.run();
    EXPECT_EQ(t.reports.size(), 2u); // used meanwhile: locked again

    t.memory = {64, 4500 * MiB};
    t.run();
    ASSERT_EQ(t.reports.size(), 3u); // the state ended: the pins go
    EXPECT_FALSE(t.last().contains(QStringLiteral("short_of_memory")));
    EXPECT_FALSE(t.last().contains(QStringLiteral("pinned_mb")));
    t.run();
    EXPECT_EQ(t.reports.size(), 3u);
}

TEST(IdleTrim, TrimsOnlyPastTheSlack)
{
    Trimmer t;
    t.processBytes = 4 * MiB;
    t.run();
    EXPECT_TRUE(t.reports.empty());
    EXPECT_FALSE(t.trim.takeTrimmed());

    // One byte past the slack is enough for a trim. The figures in whole megabytes still read 4.
    t.processBytes = 4 * MiB + 1;
    t.run();
    ASSERT_EQ(t.reports.size(), 1u);
    EXPECT_EQ(t.last().value(QStringLiteral("private_mb")).toInt(), 4);
    EXPECT_EQ(t.last().value(QStringLiteral("stayed_mb")).toInt(), 4);
    EXPECT_FALSE(t.last().contains(QStringLiteral("gave_back")));
    EXPECT_EQ(t.last().value(QStringLiteral("memory_load")).toInt(), 50);
    // Taking the flag also clears it, so the second call returns false.
    EXPECT_TRUE(t.trim.takeTrimmed());
    EXPECT_FALSE(t.trim.takeTrimmed());
}

TEST(IdleTrim, ATrimThatGaveNothingBackWaitsTenMinutesUnlessMoreIsInUse)
{
    Trimmer t;
    t.processBytes = 40 * MiB; // without swap nothing more comes back
    t.run();
    ASSERT_EQ(t.reports.size(), 1u);
    EXPECT_EQ(t.givenBack, 1);
    EXPECT_EQ(t.last().value(QStringLiteral("stayed_mb")).toInt(), 40);
    struct Step {
        std::uint64_t later; // ms since the fruitless trim's report
        std::uint64_t bytes;
        bool trims;
    };
    // Each step counts from the last trim that ran. The second fails both conditions by a hair: 1
    // ms short of ten minutes, and 44 MiB is exactly the 40 MiB that stayed plus the slack. The
    // third passes on time alone, the fourth on its one extra byte after only 30 seconds.
    const Step steps[] = {
        {30000, 40 * MiB, false}, {599999, 44 * MiB, false}, // within the slack of what stayed
        {600000, 40 * MiB, true}, {30000, 44 * MiB + 1, true}, // grew past the slack
    };
    std::uint64_t since = t.tick;
    for (const Step& s : steps) {
        t.tick = since + s.later;
        t.processBytes = s.bytes;
        const int before = t.givenBack;
        t.run();
        EXPECT_EQ(t.givenBack - before, s.trims ? 1 : 0) << s.later << " ms, " << s.bytes << " bytes";
        if (s.trims)
            since = t.tick;
    }

    // A trim asked for, after caches were let go, runs within the back-off.
    t.tick += 30000;
    const int beforeAsked = t.givenBack;
    // Neither enough time nor growth speaks for a trim here, so a plain trim() would be held off.
    t.trim.trimNow();
    t.trim.waitForJob();
    QCoreApplication::processEvents();
    EXPECT_EQ(t.givenBack, beforeAsked + 1);

    // A trim that gave memory back does not hold the next one off.
    t.comesBack = 20 * MiB;
    t.processBytes = 60 * MiB;
    t.tick += 600000;
    t.run();
    t.processBytes = 60 * MiB;
    t.tick += 30000;
    const int before = t.givenBack;
    t.run();
    EXPECT_EQ(t.givenBack, before + 1);
}

TEST(IdleTrim, ReportsAreLimited)
{
    Trimmer t;
    // Five reports of this kind pass and the sixth is dropped but counted. The next one let
    // through after ten minutes carries that count as skipped.
    for (int i = 0; i < 6; ++i)
        t.trim.report({{QStringLiteral("waiting"), i}}, false);
    EXPECT_EQ(t.reports.size(), 5u);
    t.tick += 600000;
    t.trim.report({{QStringLiteral("waiting"), 7}}, false);
    ASSERT_EQ(t.reports.size(), 6u);
    EXPECT_EQ(t.last().value(QStringLiteral("skipped")).toInt(), 1);

    // This empties only the test's list. All 30 of the next reports still pass, so the two kinds
    // have separate limits; this one opens again after an hour.
    t.reports.clear();
    for (int i = 0; i < 31; ++i)
        t.trim.report({{QStringLiteral("stayed_mb"), i}}, true);
    EXPECT_EQ(t.reports.size(), 30u);
    t.tick += 3600000;
    t.trim.report({{QStringLiteral("stayed_mb"), 99}}, true);
    EXPECT_EQ(t.reports.size(), 31u);
    EXPECT_EQ(t.last().value(QStringLiteral("skipped")).toInt(), 1);
}

TEST(IdleTrim, AWaitReasonIsReportedOnceAndASleepHolds)
{
    Trimmer t;
    t.processBytes = 64 * MiB;
    t.reason = "capturing or recording";
    t.trim.check();
    t.trim.check();
    ASSERT_EQ(t.reports.size(), 1u);
    EXPECT_EQ(t.last().value(QStringLiteral("waiting")).toString(), "capturing or recording");

    t.reason = nullptr;
    t.tick += 60000; // the wall clock went on, the unbiased one did not: the machine slept
    t.trim.check();
    ASSERT_EQ(t.reports.size(), 2u);
    EXPECT_EQ(t.last().value(QStringLiteral("held")).toString(), "resumed");
    EXPECT_FALSE(t.trim.isRunning());
    // Both clocks move together now, so no new sleep is seen, and they move just past ten minutes,
    // so the hold is over.
    t.unbiased += 600001;
    t.tick += 600001;
    t.trim.check();
    t.trim.waitForJob();
    QCoreApplication::processEvents();
    ASSERT_EQ(t.reports.size(), 3u);
    EXPECT_TRUE(t.last().contains(QStringLiteral("private_mb")));
}

TEST(IdleTrim, MemoryGoesBackOutsideWhatTheNextUseNeedsAlsoWhenLearnedJustBefore)
{
    Trimmer t;
    std::vector<char> needed(64 * KiB, 1);
    const PageSet learned = PageSet::pagesWithin({{needed.data(), needed.size()}});
    t.processBytes = 40 * MiB;
    t.memory = {75, 1 * GiB}; // short of memory: what the next use needs stays
    int learnings = 0;
    // The keep set is empty until this hook fills it. That giveBack receives the learned pages
    // shows that the hook runs before the set is asked for.
    t.trim.learnBeforeTrim = [&] {
        ++learnings;
        t.keepSet = learned;
        return true;
    };
    t.run();
    EXPECT_EQ(learnings, 1);
    EXPECT_EQ(t.keptAtGiveBack.ranges(), learned.ranges());
    EXPECT_EQ(t.last().value(QStringLiteral("stayed_mb")).toInt(), 40);

    // Not short: everything may go, nothing is kept.
    t.memory = {50, 8 * GiB};
    // keepSet still holds the learned pages, so an empty set at giveBack shows that they are not
    // asked for while memory is plentiful.
    t.trim.learnBeforeTrim = [] { return false; };
    // The clock has not moved since a trim that gave nothing back, so usage has to grow past the
    // 40 MiB that stayed and the slack for this run to trim.
    t.processBytes = 80 * MiB;
    t.run();
    EXPECT_TRUE(t.keptAtGiveBack.empty());
}
