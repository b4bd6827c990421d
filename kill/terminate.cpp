/*
 * Ends a process and, on request, its descendants. terminate() opens the root once and uses that
 * one object for the start-time check, the end and the wait. Critical processes and kernel threads
 * are refused before anything is ended. childrenOf() lists the descendants while the root still
 * runs, then endChild() checks each one again against the same SessionProcesses look.
 */
#include "kill/terminate.h"

#include "kill/process_list.h"

#include "qx/platform/errors.h"
#include "qx/platform/process.h"

#include <deque>
#include <unordered_set>

namespace qx::kill {

namespace platform = qx::platform;

namespace {

constexpr int rootWaitMs = 2000;

// True also when the child is already gone or its id now belongs to another process; false adds to
// failedChildren.
bool endChild(const Child& child, const SessionProcesses& session)
{
    platform::ErrorCode code = 0;
    platform::Process process = platform::Process::open(child.id, &code);
    if (!process.isOpen())
        return code == platform::error::invalidParameter;
    if (process.hasExited() || (child.creationTime != 0 && process.startTime() != child.creationTime))
        return true;
    if (isCritical(child.id, session))
        return false;
    // A child may exit by itself between the check and the call, so a failed end still counts once
    // it has exited.
    return process.terminate() == platform::error::success || process.hasExited();
}

} // namespace

EndResult terminate(std::uint32_t id, std::uint64_t expected, bool wholeTree)
{
    platform::ErrorCode code = 0;
    platform::Process process = platform::Process::open(id, &code);
    if (!process.isOpen()) {
        if (code == platform::error::invalidParameter)
            return {EndOutcome::gone};
        if (code == platform::error::accessDenied)
            return {EndOutcome::denied};
        return {EndOutcome::failed, code};
    }
    const std::uint64_t started = process.startTime();
    // An expected time of 0 (a row whose start was not readable) turns the
    // check off: the process that holds the id now is ended.
    if (process.hasExited() || (expected != 0 && started != 0 && expected != started))
        return {EndOutcome::gone};
    const SessionProcesses session = SessionProcesses::find();
    if (isCritical(id, session))
        return {EndOutcome::critical};
    // No signal ends a kernel thread.
    if (platform::isKernelThread(id))
        return {EndOutcome::denied, platform::error::accessDenied};

    // Must come before the end: Linux gives orphans a new parent, which would break the links
    // childrenOf() follows.
    std::vector<Child> children;
    if (wholeTree)
        children = childrenOf(id, started);

    if (platform::ErrorCode failure = process.terminate()) {
        if (process.hasExited())
            return {EndOutcome::gone};
        return {failure == platform::error::accessDenied ? EndOutcome::denied : EndOutcome::failed, failure};
    }
    std::int32_t notDone = 0;
    for (const Child& child : children) {
        if (!endChild(child, session))
            ++notDone;
    }
    // Only the root is waited for; the children may still be exiting on return.
    if (!process.wait(rootWaitMs))
        return {EndOutcome::failed, platform::error::waitTimeout};
    return {EndOutcome::ended, 0, notDone};
}

std::vector<Child> childrenOf(std::uint32_t root, std::uint64_t rootTime)
{
    struct Pair {
        std::uint32_t id, parent;
        std::uint64_t started;
    };
    std::vector<Pair> snapshot;
    for (const auto& info : platform::listProcesses())
        snapshot.push_back({info.id, info.parentId, info.startTime});

    const std::uint32_t self = platform::currentProcessId();
    std::vector<Child> queue{{root, rootTime}};
    std::unordered_set<std::uint32_t> seen{root};
    for (size_t at = 0; at < queue.size(); ++at) {
        // A copy, because push_back below may move the queue's storage.
        const Child parent = queue[at];
        for (const Pair& pair : snapshot) {
            // Leaving out our own id also leaves out what is reachable only through us; `seen`
            // stops cycles and duplicates.
            if (pair.parent != parent.id || pair.id == 0 || pair.id == self || seen.count(pair.id))
                continue;
            // With a parent started at 500, a process from 300 is skipped and one from 500 stays.
            // A time of 0 on either side accepts the link.
            if (parent.creationTime != 0 && pair.started != 0 && pair.started < parent.creationTime)
                continue;
            seen.insert(pair.id);
            queue.push_back({pair.id, pair.started});
        }
    }
    // The root was only the seed of the search.
    queue.erase(queue.begin());
    return queue;
}

} // namespace qx::kill
