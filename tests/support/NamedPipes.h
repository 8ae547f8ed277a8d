#pragma once

#include <juce_core/juce_core.h>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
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

// Runs `work` on a thread of its own and gives it `limit` to return. Should it not (blocked opening one of `pipes`,
// waiting for a writer that never comes), a writer comes and goes on each pipe until it has returned, so that a test
// that fails still ends; the answer is then false.
inline bool returnsPromptly(const std::function<void()>& work, const std::vector<juce::File>& pipes,
                            std::chrono::seconds limit = std::chrono::seconds(20))
{
    std::packaged_task<void()> task(work);
    auto done = task.get_future();
    std::thread runner(std::move(task));
    bool prompt = done.wait_for(limit) == std::future_status::ready;
    while (!prompt && done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        for (const auto& pipe : pipes)
            if (const int fd = ::open(pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK); fd >= 0)
                ::close(fd);
    runner.join();
    done.get(); // rethrows what the work threw
    return prompt;
}

} // namespace vorlan::test
#endif
