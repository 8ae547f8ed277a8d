#pragma once

#include <juce_core/juce_core.h>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorlan::test
{

// A named pipe at the file's place, with no writer.
inline bool makeNamedPipe(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteRecursively();
    return ::mkfifo(file.getFullPathName().toRawUTF8(), 0600) == 0;
}

// Runs `work` on this thread and gives it `limit` to return. Should it not (blocked opening one of `pipes`, waiting
// for a writer that never comes), a watchdog has a writer come and go on each pipe until it has returned, so that a
// test that fails still ends; the answer is then false. The work stays on the calling thread, which may be the
// message thread that a window needs.
inline bool returnsPromptly(const std::function<void()>& work, const std::vector<juce::File>& pipes,
                            std::chrono::seconds limit = std::chrono::seconds(20))
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false, prompt = true;
    std::thread watchdog(
        [&]
        {
            std::unique_lock held(lock);
            if (finished.wait_for(held, limit, [&] { return done; }))
                return;
            prompt = false;
            while (!finished.wait_for(held, std::chrono::milliseconds(50), [&] { return done; }))
                for (const auto& pipe : pipes)
                    if (const int fd = ::open(pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK); fd >= 0)
                        ::close(fd);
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
    return prompt;
}

} // namespace vorlan::test
#endif
