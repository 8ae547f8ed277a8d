#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vorlan
{

// The one way the instrument reads the files of its Resources folder: instrument.json, the samples, the window's
// texts and images. Only a regular file is read; a pipe, socket, device or folder in its place counts as missing and
// never blocks. When the process has no descriptor left, an open waits a little and tries again; any other failure
// is a missing file at once. What is read goes through a buffer, so walking a file's many small chunks costs about
// what reading its bytes costs.
//
// Safe to use from several threads at once. The wait limit is spent by the time during which at least one thread
// waited for descriptors, counted once however many waited at the same moment, over the life of this object (one
// instance's loading, one window's opening): a short outage costs the same on one loading thread as on eight. Once an
// open has given up for want of descriptors, every later one that finds none gives up at once.
//
// A thread that finds no descriptor while another thread, not waiting here itself, holds a stream of this object that
// it opened within the last `readingTime` waits for that stream to close at no cost to the limit: streams are held
// while they are read, so workers that share one free descriptor take turns without spending it. A stream counts as
// held by the thread that opened it. A thread's own streams, those of threads that wait here too and those held for
// longer are never waited for at no cost, so with descriptors gone for good an open returns within the limit plus
// `readingTime`, whatever its caller or any other thread holds.
class ResourceFiles
{
public:
    static constexpr std::chrono::milliseconds defaultWaitLimit{ 2000 };
    // How long a stream is taken to be read after it was opened.
    static constexpr std::chrono::milliseconds readingTime{ 2000 };
    // The largest file read whole, a text or an image: far above what the instrument ships.
    static constexpr juce::int64 maxWholeFileBytes = 16 * 1024 * 1024;

    explicit ResourceFiles(std::chrono::microseconds waitLimit = defaultWaitLimit);
    ~ResourceFiles();
    ResourceFiles(const ResourceFiles&) = delete;
    ResourceFiles& operator=(const ResourceFiles&) = delete;

    struct Opened
    {
        std::unique_ptr<juce::InputStream> stream; // null when the file cannot be read
        bool outOfDescriptors = false;             // null because descriptors stayed short for longer than allowed
    };
    // The stream must be released before this object.
    Opened open(const juce::File& file);

    // The whole file, as its size was when it was opened; nothing when it cannot be read or is larger than
    // maxWholeFileBytes, which is decided from its size before anything is read.
    std::optional<juce::MemoryBlock> readWhole(const juce::File& file);

    // The file's text as JSON, as JUCE reads a JSON file; a void var when it cannot be read whole, nests deeper than
    // JsonNesting allows or is not JSON.
    juce::var readJson(const juce::File& file);

    // What is left of the wait limit.
    std::chrono::microseconds waitLeft() const;

private:
    class Stream;
    class Waiting;
    using Clock = std::chrono::steady_clock;

    // A thread that holds streams of this object or waits in it for descriptors.
    struct Holder
    {
        std::thread::id thread;
        int streams = 0;
        bool waiting = false;
        Clock::time_point lastOpened; // of its streams, the one it opened last
    };

    // After an open found no descriptor free, with the calling thread marked as waiting: false when the wait limit
    // is spent.
    bool waitForDescriptors(std::chrono::microseconds pause);
    void streamOpened(std::thread::id opener);
    void streamClosed(std::thread::id opener);
    void setWaiting(bool waiting);

    // These need the lock held.
    Holder& holderOf(std::thread::id thread);
    void forgetIdle();
    bool othersReadStreams(Clock::time_point now) const;
    std::chrono::microseconds spentAt(Clock::time_point now) const;

    const std::chrono::microseconds waitLimit;
    mutable std::mutex lock;
    std::condition_variable changed; // a stream closed, or a thread started waiting
    std::vector<Holder> holders;
    bool gaveUp = false;                          // an open has given up for want of descriptors
    int chargedWaiters = 0;                       // threads in a wait that spends the limit
    Clock::time_point chargedSince;               // when the current such wait began, while chargedWaiters > 0
    std::chrono::microseconds chargedBefore{ 0 }; // the time of those waits that have ended
};

} // namespace vorlan
