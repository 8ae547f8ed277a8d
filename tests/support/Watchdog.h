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

// Runs `work` on this thread. Should it still run after `limit`, it hangs: a thread that never returns cannot be
// stopped, so the watchdog names it and ends the test program with a failure rather than leave the run waiting.
inline void failOnHang(const std::function<void()>& work, const std::string& what,
                       std::chrono::seconds limit = std::chrono::seconds(60))
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog(
        [&]
        {
            std::unique_lock held(lock);
            if (finished.wait_for(held, limit, [&] { return done; }))
                return;
            std::fprintf(stderr, "\n%s: still running after %lld s, a hang; the watchdog ends the test program\n",
                         what.c_str(), static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        });
    const auto finish = [&]
    {
        {
            const std::scoped_lock held(lock);
            done = true;
        }
        finished.notify_all();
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

} // namespace vorlan::test
