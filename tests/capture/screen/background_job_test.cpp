/*
 * Checks a background runner that takes one job at a time: a job offered while another runs is
 * refused and not queued, and a job that throws leaves the runner ready for the next. Promises
 * tell the test thread how far a job has come, and endsWithin polls the running flag, which has to
 * clear before another job is offered.
 */
#include "capture/screen/background_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace qx::capture;
using namespace std::chrono_literals;

namespace {

bool endsWithin(const BackgroundJob& job, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (job.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms); // polls the flag the thread clears
    return !job.running();
}

} // namespace

TEST(BackgroundJob, AJobOfferedWhileOneRunsIsDroppedAndTheNextAfterItRuns)
{
    BackgroundJob job;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> firstRan;
    ASSERT_TRUE(job.start([released, &firstRan] {
        firstRan.set_value();
        released.wait();
    }));
    // Once firstRan is set, the first job is inside its body and stays there until release is set,
    // so the second offer is certain to meet a running job.
    firstRan.get_future().wait();
    bool secondRan = false;
    EXPECT_FALSE(job.start([&] { secondRan = true; }));
    release.set_value();
    ASSERT_TRUE(endsWithin(job, 5s));
    EXPECT_FALSE(secondRan);

    std::promise<void> thirdRan;
    EXPECT_TRUE(job.start([&] { thirdRan.set_value(); }));
    EXPECT_EQ(thirdRan.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(endsWithin(job, 5s));
}

TEST(BackgroundJob, TheJobRunsAtTheLowestPriorityAndAnExceptionEndsOnlyIt)
{
    // Linux keeps the nice value per thread, so the thread id is asked about here and not the
    // process id. A higher value means a lower priority.
    const int callersPriority = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    BackgroundJob job;
    std::promise<int> nice;
    ASSERT_TRUE(job.start([&] {
        errno = 0;
        nice.set_value(getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))));
        throw std::runtime_error("the job failed");
    }));
    EXPECT_GE(nice.get_future().get(), 10);
    ASSERT_TRUE(endsWithin(job, 5s));
    // The caller's own thread keeps its priority.
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))), callersPriority);
    std::promise<void> ran;
    EXPECT_TRUE(job.start([&] { ran.set_value(); }));
    EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
}
