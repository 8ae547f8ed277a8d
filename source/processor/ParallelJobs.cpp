#include "processor/ParallelJobs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vorlan
{

int ParallelJobs::threadsFor(std::size_t count, int cores)
{
    return static_cast<int>(std::clamp<std::size_t>(count, 1, static_cast<std::size_t>(std::max(cores, 1))));
}

int ParallelJobs::machineCores()
{
    return static_cast<int>(std::thread::hardware_concurrency());
}

void ParallelJobs::run(std::size_t count, int threads, const std::function<void(std::size_t)>& job)
{
    if (threads <= 1 || count <= 1)
    {
        for (std::size_t i = 0; i < count; ++i)
            job(i);
        return;
    }

    std::atomic<std::size_t> next{ 0 };
    std::mutex failureLock;
    std::exception_ptr failure;

    const auto work = [&]
    {
        for (auto i = next.fetch_add(1); i < count; i = next.fetch_add(1))
        {
            try
            {
                job(i);
            }
            catch (...)
            {
                // Whatever is left is not started: the caller gets the exception, not a half-loaded result.
                next.store(count);
                const std::scoped_lock lock(failureLock);
                if (failure == nullptr)
                    failure = std::current_exception();
            }
        }
    };

    {
        // Joined on leaving this block, also when starting a thread fails part way.
        std::vector<std::jthread> helpers;
        const auto wanted = std::min(static_cast<std::size_t>(threads), count) - 1;
        helpers.reserve(wanted);
        for (std::size_t t = 0; t < wanted; ++t)
        {
            try
            {
                helpers.emplace_back(work);
            }
            catch (const std::system_error&)
            {
                // No more threads to be had: the ones running, and this one, take every job all the same.
                break;
            }
        }
        work();
    }

    if (failure != nullptr)
        std::rethrow_exception(failure);
}

} // namespace vorlan
