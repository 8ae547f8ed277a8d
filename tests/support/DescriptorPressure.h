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

} // namespace vorlan::test
#endif
