#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vorlan::test
{

// What a watchdog sees of the work it watches.
class WatchedWork
{
public:
    // Waits up to `limit` for the work to return; false while it still runs.
    bool returnsWithin(std::chrono::milliseconds limit)
    {
        std::unique_lock held(lock);
        return finished.wait_for(held, limit, [&] { return done; });
    }

    void markDone()
    {
        {
            const std::scoped_lock held(lock);
            done = true;
        }
        finished.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
};

// Runs `work` on this thread, which may be the message thread a window needs. Should it still run after `limit`, a
// watchdog thread calls `overdue` with the watched work, which it may wait on or end the program from; the call
// returns once both the work and `overdue` have.
inline void runWatched(const std::function<void()>& work, std::chrono::milliseconds limit,
                       const std::function<void(WatchedWork&)>& overdue)
{
    WatchedWork watched;
    std::thread watchdog(
        [&]
        {
            if (!watched.returnsWithin(limit))
                overdue(watched);
        });
    const auto finish = [&]
    {
        watched.markDone();
        watchdog.join();
    };
    try
    {
        work();
    }
    catch (...)
    {
        finish();
        throw;
    }
    finish();
}

// Runs `work` on this thread. Should it still run after `limit`, it hangs: a thread that never returns cannot be
// stopped, so the watchdog names it and ends the test program with a failure rather than leave the run waiting.
inline void failOnHang(const std::function<void()>& work, const std::string& what,
                       std::chrono::seconds limit = std::chrono::seconds(60))
{
    runWatched(work, limit,
               [&](WatchedWork&)
               {
                   std::fprintf(stderr,
                                "\n%s: still running after %lld s, a hang; the watchdog ends the test program\n",
                                what.c_str(), static_cast<long long>(limit.count()));
                   std::fflush(stderr);
                   std::_Exit(EXIT_FAILURE);
               });
}

} // namespace vorlan::test
