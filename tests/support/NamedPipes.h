#pragma once

#include <juce_core/juce_core.h>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/Watchdog.h"

#include <chrono>
#include <functional>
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
    bool prompt = true;
    runWatched(work, limit,
               [&](WatchedWork& watched)
               {
                   prompt = false;
                   while (!watched.returnsWithin(std::chrono::milliseconds(50)))
                       for (const auto& pipe : pipes)
                           if (const int fd = ::open(pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK); fd >= 0)
                               ::close(fd);
               });
    return prompt;
}

} // namespace vorlan::test
#endif
