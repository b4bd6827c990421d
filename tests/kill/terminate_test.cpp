/*
 * Exercises ending processes, listing descendants and reading a process's state, all against real
 * shells and sleeps started through the platform layer. A process is named by its id together with
 * its start time, since the system hands ids out again. The tests therefore take both from the
 * Process handle they hold, and use that same handle afterwards to see whether the process really
 * ended. The 30 second sleeps outlast the checks, so an exit seen here comes from a signal and not
 * from the sleep running out.
 */
#include "kill/process_list.h"
#include "kill/terminate.h"

#include "qx/platform/process.h"
#include "qx/platform/spawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace qx::kill;
namespace platform = qx::platform;

namespace {

// A shell (the fixture, not the code under test) whose children sleep.
platform::Process startFamily(int children)
{
    // For children = 2 the script reads "/bin/sleep 30 & /bin/sleep 30 & /bin/sleep 30; wait": two
    // sleeps in the background and one in front, three children in all.
    std::string script;
    for (int i = 0; i < children; ++i)
        script += "/bin/sleep 30 & ";
    // The trailing wait keeps the last sleep from being the shell's final command, which some
    // shells run by replacing themselves; the family would then be one child short.
    script += "/bin/sleep 30; wait";
    platform::Process family = platform::spawn({"/bin/sh", {"-c", script}});
    EXPECT_TRUE(family.isOpen());
    // Wait until every child is there.
    for (int tries = 0; tries < 200 && childrenOf(family.id(), family.startTime()).size() < size_t(children + 1);
         ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // After 200 tries of 10 ms, about 2 s, the family is returned even if incomplete, so a caller
    // that relies on the number of children checks it.
    return family;
}

} // namespace

TEST(Terminate, EndsAProcessOnlyWhenItsStartTimeMatchesOrIsNotGiven)
{
    platform::Process child = platform::spawn({"/bin/sleep", {"30"}});
    ASSERT_TRUE(child.isOpen());
    // The id is right but the start time is not, as when an id has passed to another process: the
    // result is gone and the child must live on.
    EXPECT_EQ(terminate(child.id(), child.startTime() + 100000, false).outcome, EndOutcome::gone);
    EXPECT_FALSE(child.hasExited());
    // No expected time checks nothing: the process that holds the id is ended.
    platform::Process unchecked = platform::spawn({"/bin/sleep", {"30"}});
    ASSERT_TRUE(unchecked.isOpen());
    EXPECT_EQ(terminate(unchecked.id(), 0, false).outcome, EndOutcome::ended);
    EXPECT_TRUE(unchecked.hasExited());

    EndResult result = terminate(child.id(), child.startTime(), false);
    EXPECT_EQ(result.outcome, EndOutcome::ended);
    EXPECT_EQ(result.failedChildren, 0);
    EXPECT_TRUE(child.hasExited());
    // A process that has already ended counts as gone, not as ended a second time, both before and
    // after its exit code is taken.
    EXPECT_EQ(terminate(child.id(), child.startTime(), false).outcome, EndOutcome::gone);
    child.exitCode();
    EXPECT_EQ(terminate(child.id(), child.startTime(), false).outcome, EndOutcome::gone);
}

TEST(Terminate, TreeEndsTheDescendantsAndLeavesOthersAlone)
{
    platform::Process family = startFamily(2);
    platform::Process bystander = platform::spawn({"/bin/sleep", {"30"}});
    auto children = childrenOf(family.id(), family.startTime());
    ASSERT_EQ(children.size(), 3u);
    for (const auto& c : children)
        EXPECT_GE(c.creationTime, family.startTime());

    // The handles are opened while the children still run; once they have ended, their ids could
    // no longer be opened or could belong to others.
    std::vector<platform::Process> watched;
    for (const auto& c : children)
        watched.push_back(platform::Process::openChecked(c.id, c.creationTime));

    EndResult result = terminate(family.id(), family.startTime(), true);
    EXPECT_EQ(result.outcome, EndOutcome::ended);
    EXPECT_EQ(result.failedChildren, 0);
    // The signals are sent; the children end a moment later.
    for (const auto& w : watched)
        EXPECT_TRUE(w.wait(2000)) << w.id();
    EXPECT_FALSE(bystander.hasExited());
    bystander.terminate();
}

TEST(Terminate, ChildrenSkipThisProcessAndStaleParents)
{
    platform::Process child = platform::spawn({"/bin/sleep", {"30"}});
    auto ours = childrenOf(platform::currentProcessId(), platform::processStartTime(platform::currentProcessId()));
    EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [&](const Child& c) { return c.id == child.id(); }));
    // A root said to start after its children (a reused parent id) has none.
    EXPECT_TRUE(childrenOf(platform::currentProcessId(), child.startTime() + 10'000'000).empty());
    // Our parent's descendants never include us: we are never ended with a tree.
    auto parents = childrenOf(static_cast<std::uint32_t>(::getppid()), 0);
    // This process is itself a child of that parent, so it would be in the list if it were not
    // left out on purpose.
    EXPECT_TRUE(std::none_of(
        parents.begin(), parents.end(), [](const Child& c) { return c.id == platform::currentProcessId(); }));
    child.terminate();
}

TEST(ProcessState, ReportsPathTimeAndBlockers)
{
    platform::Process child = platform::spawn({"/bin/sleep", {"30"}});
    const SessionProcesses session = SessionProcesses::find();
    ProcessState state = processState(child.id(), session);
    // The path is the resolved one: the child was started as /bin/sleep, so this holds where /bin
    // is a link to /usr/bin.
    EXPECT_EQ(state.path, L"/usr/bin/sleep");
    EXPECT_EQ(state.creationTime, child.startTime());
    EXPECT_EQ(state.blocker, Blocker::none);
    // Process 1 is refused either way, but the reason depends on who asks: needsAdmin for an
    // ordinary user, critical for a privileged one.
    EXPECT_EQ(
        processState(1, session).blocker, platform::callerIsPrivileged() ? Blocker::critical : Blocker::needsAdmin);
    child.terminate();
    child.wait(5000);
    child.exitCode();
    ProcessState gone = processState(child.id(), session);
    EXPECT_EQ(gone.creationTime, 0u);
    EXPECT_EQ(gone.blocker, Blocker::none);
}
