#pragma once

#include <cstdint>
#include <vector>

// Ending a process, or a process and its descendants, so that a process id
// given to another process meanwhile is never hit.
namespace qx::kill {

enum class EndOutcome { ended = 0, gone = 1, denied = 2, critical = 3, failed = 4 };

struct EndResult {
    EndOutcome outcome = EndOutcome::ended;
    std::uint32_t error = 0; // with failed, and with a denied from the end itself
    std::int32_t failedChildren = 0; // with ended
};

struct Child {
    std::uint32_t id = 0;
    std::uint64_t creationTime = 0;
};

// Ends `id` when it is still the process that started at `expectedCreationTime`
// (0: whichever process holds the id) and, with `wholeTree`, its descendants.
// Returns once the process has ended, or as failed with waitTimeout when it
// still runs after 2000 ms.
EndResult terminate(std::uint32_t id, std::uint64_t expectedCreationTime, bool wholeTree);

// All descendants of `root`, nearest first, from one snapshot; a process that
// started before its supposed parent (a reused parent id) is no child.
std::vector<Child> childrenOf(std::uint32_t root, std::uint64_t rootCreationTime);

} // namespace qx::kill
