/*
 * Tests ParallelJobs::run, which calls a job function once for each index from 0 to jobs-1 on up
 * to the given number of threads, and threadsFor, which picks a thread count from jobs and cores.
 * The cases check that each index runs exactly once, that one thread or one job stays on the
 * caller's thread in index order, that the caller works alongside the other threads, and that an
 * exception from a job is rethrown only after every thread has stopped, with the jobs not yet
 * taken skipped.
 */
#include "processor/ParallelJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vorlan
{
namespace
{

// One job count and thread count for the table-driven cases.
struct RunCase
{
    std::size_t jobs;
    int threads;
};

TEST(ParallelJobs, EveryJobRunsExactlyOnce)
{
    // Covers zero jobs, more threads than jobs, more jobs than threads, and a single thread.
    for (const auto c :
         { RunCase{ 0, 4 }, RunCase{ 1, 4 }, RunCase{ 7, 1 }, RunCase{ 7, 3 }, RunCase{ 3, 16 }, RunCase{ 200, 8 } })
    {
        SCOPED_TRACE(testing::Message() << c.jobs << " jobs on " << c.threads << " threads");
        // One atomic counter per job, since different threads increment entries at the same time.
        std::vector<std::atomic<int>> runs(c.jobs);
        ParallelJobs::run(c.jobs, c.threads, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < c.jobs; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "job " << i;
    }
}

TEST(ParallelJobs, OneThreadOrOneJobRunsOnTheCallersThreadInOrder)
{
    for (const auto c : { RunCase{ 5, 1 }, RunCase{ 1, 8 } })
    {
        std::vector<std::size_t> order;
        std::set<std::thread::id> threads;
        ParallelJobs::run(c.jobs, c.threads,
                          [&](std::size_t i)
                          {
                              order.push_back(i);
                              threads.insert(std::this_thread::get_id());
                          });
        std::vector<std::size_t> expected(c.jobs);
        for (std::size_t i = 0; i < c.jobs; ++i)
            expected[i] = i;
        EXPECT_EQ(order, expected);
        EXPECT_EQ(threads, std::set{ std::this_thread::get_id() });
    }
}

// The first jobs each wait until as many have started as there are threads: run one after the other they would
// wait in vain (and give up after a while).
TEST(ParallelJobs, JobsRunSideBySideOnTheThreadsAsked)
{
    constexpr int threads = 4;
    std::atomic<int> started{ 0 };
    std::atomic<bool> allMet{ true };
    std::mutex idsLock;
    std::set<std::thread::id> ids;
    ParallelJobs::run(40, threads,
                      [&](std::size_t i)
                      {
                          {
                              const std::scoped_lock lock(idsLock);
                              ids.insert(std::this_thread::get_id());
                          }
                          ++started;
                          // Only the first four jobs wait; the rest just record their thread, so
                          // the run ends quickly.
                          if (i >= threads)
                              return;
                          // The 20-second deadline keeps a run that is not concurrent from
                          // hanging; it then fails through allMet instead.
                          const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                          while (started.load() < threads && std::chrono::steady_clock::now() < giveUp)
                              std::this_thread::yield();
                          if (started.load() < threads)
                              allMet = false;
                      });
    EXPECT_TRUE(allMet);
    // Exactly four distinct threads, one of them the caller's, show that run uses the caller as
    // one of its workers.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(threads));
    EXPECT_EQ(ids.count(std::this_thread::get_id()), 1u);
}

// A failing job's exception reaches the caller, and only once every thread is done: no job is still running when
// run returns, none runs twice, and the jobs not yet taken are skipped.
TEST(ParallelJobs, AFailingJobIsRethrownAfterEveryThreadHasFinished)
{
    // Many short jobs that sleep leave plenty still untaken when job 10 throws, so the skipping
    // shows in the total.
    constexpr std::size_t jobs = 5000;
    std::vector<std::atomic<int>> runs(jobs);
    std::atomic<int> running{ 0 };
    const auto start = [&]
    {
        ParallelJobs::run(jobs, 4,
                          [&](std::size_t i)
                          {
                              ++running;
                              ++runs[i];
                              std::this_thread::sleep_for(std::chrono::microseconds(200));
                              --running;
                              if (i == 10)
                                  throw std::runtime_error("job 10");
                          });
    };
    try
    {
        start();
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "job 10");
    }
    // Nothing counted as running after the catch shows every thread had finished before the
    // exception was rethrown.
    EXPECT_EQ(running.load(), 0);
    int ran = 0;
    for (const auto& r : runs)
    {
        EXPECT_LE(r.load(), 1);
        ran += r.load();
    }
    EXPECT_EQ(runs[10].load(), 1);
    // Fewer runs than jobs shows that the jobs not yet taken were skipped after the failure.
    EXPECT_LT(ran, static_cast<int>(jobs));
}

TEST(ParallelJobs, ThreadsForTheJobsAtHand)
{
    struct Case
    {
        std::size_t jobs;
        int cores;
        int threads;
    };
    // The count is the smaller of jobs and cores, but at least one: 5 jobs on 8 cores gives 5, 32
    // jobs on 2 cores gives 2, and 0 jobs or 0 cores gives 1.
    for (const auto c : { Case{ 0, 8, 1 }, Case{ 1, 8, 1 }, Case{ 5, 8, 5 }, Case{ 32, 8, 8 }, Case{ 32, 2, 2 },
                          Case{ 32, 1, 1 }, Case{ 32, 0, 1 } })
        EXPECT_EQ(ParallelJobs::threadsFor(c.jobs, c.cores), c.threads) << c.jobs << " jobs, " << c.cores << " cores";
}

} // namespace
} // namespace vorlan
