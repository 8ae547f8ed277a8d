#pragma once

#include <cstddef>
#include <functional>

namespace vorlan
{

// Runs independent jobs side by side on a few threads and returns only when every one has finished, so nothing
// is left running afterwards.
class ParallelJobs
{
public:
    // Calls job(0) .. job(count - 1), each exactly once, on up to `threads` threads: the calling thread and
    // threads - 1 started here, each taking the next job not yet taken. With one thread, or one job, everything
    // runs on the calling thread in index order. When jobs throw, the jobs not yet started are skipped and the
    // first exception is rethrown here after every thread has been joined.
    static void run(std::size_t count, int threads, const std::function<void(std::size_t)>& job);

    // The threads worth starting for `count` jobs: the machine's cores, at most one per job, at least one.
    static int threadsFor(std::size_t count, int cores);

    // The machine's cores as the standard library reports them; 0 when it cannot tell.
    static int machineCores();
};

} // namespace vorlan
