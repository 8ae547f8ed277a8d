#pragma once

#include <juce_core/juce_core.h>

namespace vorlan::test
{
// A sanitizer's runtime opens descriptors of its own (a pipe to probe memory for a type check, a socket to its
// symbolizer) and reports a fault when it finds none: tests that take every free descriptor skip under it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool underSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool underSanitizer = true;
#else
inline constexpr bool underSanitizer = false;
#endif
#else
inline constexpr bool underSanitizer = false;
#endif
} // namespace vorlan::test

#if defined(__linux__)
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <random>
#include <thread>
#include <vector>

namespace vorlan::test
{

// Every descriptor the process has open, as "number -> what it is", one per line.
inline juce::String openDescriptors()
{
    juce::String list;
    for (const auto& entry :
         juce::RangedDirectoryIterator(juce::File("/proc/self/fd"), false, "*", juce::File::findFilesAndDirectories))
    {
        const auto name = entry.getFile().getFileName();
        char target[512] = {};
        const auto length = ::readlink(entry.getFile().getFullPathName().toRawUTF8(), target, sizeof(target) - 1);
        list << name << " -> " << (length > 0 ? juce::String::fromUTF8(target, static_cast<int>(length)) : "?") << "\n";
    }
    return list;
}

// Lowers the process's soft limit of descriptors to `headroom` above the highest one open until destroyed, so that
// taking every free one is quick.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(int headroom)
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, static_cast<rlim_t>(highestOpen() + 1 + headroom));
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit()
    {
        setrlimit(RLIMIT_NOFILE, &saved);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    static int highestOpen()
    {
        int highest = 2;
        for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc/self/fd"), false, "*",
                                                               juce::File::findFilesAndDirectories))
            highest = std::max(highest, entry.getFile().getFileName().getIntValue());
        return highest;
    }

    rlimit saved{};
};

// Every free descriptor taken with /dev/null; the caller closes them.
inline std::vector<int> takeFreeDescriptors()
{
    std::vector<int> taken;
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        taken.push_back(fd);
    return taken;
}

inline void closeAll(std::vector<int>& descriptors)
{
    for (const int fd : descriptors)
        ::close(fd);
    descriptors.clear();
}

// Leaves the process exactly `free` descriptors until destroyed: the soft limit is lowered a little above what is
// open and the rest is filled with /dev/null, as in a host that streams many files.
class DescriptorPressure
{
public:
    explicit DescriptorPressure(int free) : limit(64), held(takeFreeDescriptors())
    {
        for (int k = 0; k < free && !held.empty(); ++k)
        {
            ::close(held.back());
            held.pop_back();
        }
    }
    ~DescriptorPressure()
    {
        closeAll(held);
    }
    DescriptorPressure(const DescriptorPressure&) = delete;
    DescriptorPressure& operator=(const DescriptorPressure&) = delete;

    std::size_t heldCount() const
    {
        return held.size();
    }

private:
    DescriptorLimit limit;
    std::vector<int> held;
};

// Another thread of the host, a disk streamer or a second instance loading, that now and then takes every free
// descriptor for 1 to 3 ms, at random moments, until destroyed.
class DescriptorThief
{
public:
    explicit DescriptorThief(unsigned seed) : limit(24), thread([this, seed] { run(seed); }) {}
    ~DescriptorThief()
    {
        stopping = true;
        thread.join();
    }
    DescriptorThief(const DescriptorThief&) = delete;
    DescriptorThief& operator=(const DescriptorThief&) = delete;

    int rounds() const
    {
        return roundCount.load();
    }
    int mostTaken() const
    {
        return mostTakenCount.load();
    }

private:
    void run(unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pause(0, 2000), hold(1000, 3000);
        while (!stopping)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            auto taken = takeFreeDescriptors();
            mostTakenCount = std::max(mostTakenCount.load(), static_cast<int>(taken.size()));
            ++roundCount;
            std::this_thread::sleep_for(std::chrono::microseconds(hold(random)));
            closeAll(taken);
        }
    }

    DescriptorLimit limit;
    std::atomic<bool> stopping{ false };
    std::atomic<int> roundCount{ 0 };
    std::atomic<int> mostTakenCount{ 0 };
    std::thread thread;
};

// An outage of descriptors timed by what the process does: from the moment the kernel reports (through inotify) the
// `nth` open of a file in one of `folders`, every open fails with "too many open files" for `length`. The process's
// limit of descriptors is lowered to none meanwhile: taking every free one instead would leave a loading thread the
// one it closes to reopen at once. It counts the opens of those folders' files after the outage.
class DescriptorOutageAtOpen
{
public:
    DescriptorOutageAtOpen(const std::vector<juce::File>& folders, int nth, std::chrono::milliseconds length)
        : watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), trigger(nth), outage(length)
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        bool watched = watch >= 0;
        // Closes are watched too, so that two opens of one file in a row are not merged into one event.
        for (const auto& folder : folders)
            watched = watched &&
                      ::inotify_add_watch(watch, folder.getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE_NOWRITE) >= 0;
        if (watched)
            thread = std::thread([this] { run(); });
    }
    ~DescriptorOutageAtOpen()
    {
        finish();
        if (watch >= 0)
            ::close(watch);
    }
    DescriptorOutageAtOpen(const DescriptorOutageAtOpen&) = delete;
    DescriptorOutageAtOpen& operator=(const DescriptorOutageAtOpen&) = delete;

    bool watching() const
    {
        return thread.joinable();
    }
    // Ends the watch once the outage, if it began, is over: whether it began, and how many opens came after it.
    struct Seen
    {
        bool struck = false;
        int opensAfter = 0;
    };
    Seen finish()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
        if (!struck)
            return {};
        opensAfterOutage += readOpens();
        return { true, opensAfterOutage };
    }

private:
    // The opens reported since the last call.
    int readOpens()
    {
        alignas(inotify_event) char events[4096];
        int opens = 0;
        for (;;)
        {
            const auto got = ::read(watch, events, sizeof(events));
            if (got <= 0)
                return opens;
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                opens += (event->mask & IN_OPEN) != 0 && (event->mask & IN_ISDIR) == 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    void run()
    {
        int opens = 0;
        while (!stopping)
        {
            pollfd ready{ watch, POLLIN, 0 };
            ::poll(&ready, 1, 2);
            const int reported = readOpens();
            if (struck)
            {
                opensAfterOutage += reported;
                continue;
            }
            opens += reported;
            if (opens < trigger)
                continue;
            rlimit none = saved;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_NOFILE, &none);
            std::this_thread::sleep_for(outage);
            readOpens(); // made before the outage began: none succeeds during it
            setrlimit(RLIMIT_NOFILE, &saved);
            struck = true;
        }
    }

    rlimit saved{};
    int watch;
    const int trigger;
    const std::chrono::milliseconds outage;
    // Written by the watching thread until it ends.
    bool struck = false;
    int opensAfterOutage = 0;
    std::atomic<bool> stopping{ false };
    std::thread thread;
};

} // namespace vorlan::test
#endif
