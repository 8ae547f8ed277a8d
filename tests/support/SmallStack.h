#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>

namespace vorlan::test
{

// Half the stack a Windows host's UI thread usually has: a parser that recurses once a level must hold its limit
// here, where one that only an 8 MB stack survives crashes.
inline constexpr std::size_t smallStackBytes = 512 * 1024;

// Runs `work` on a thread of its own with a stack of `bytes`, and returns once it has finished. An exception that
// `work` throws is thrown again here. Until then the calling thread calls `whileWaiting` over and over, when given:
// a thread that owns a message loop keeps serving it, for work that waits on that loop.
inline void runOnSmallStack(const std::function<void()>& work, std::size_t bytes = smallStackBytes,
                            const std::function<void()>& whileWaiting = {})
{
    struct Job
    {
        const std::function<void()>* work;
        std::exception_ptr failure;
        std::atomic<bool> finished{ false };
    } job{ &work, nullptr };

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void*
        {
            auto& running = *static_cast<Job*>(argument);
            try
            {
                (*running.work)();
            }
            catch (...)
            {
                running.failure = std::current_exception();
            }
            running.finished = true;
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (started != 0)
        throw std::runtime_error("could not start a thread with a small stack");
    if (whileWaiting)
        while (!job.finished)
            whileWaiting();
    pthread_join(thread, nullptr);
    if (job.failure != nullptr)
        std::rethrow_exception(job.failure);
}

} // namespace vorlan::test
