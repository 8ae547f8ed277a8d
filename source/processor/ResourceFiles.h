#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace vorlan
{

// The one way the instrument reads the files of its Resources folder: instrument.json, the samples, the window's
// texts and images. Only a regular file is read; a pipe, socket, device or folder in its place counts as missing and
// never blocks. When the process has no descriptor left, an open waits a little and tries again, for at most
// `waitLimit` in all over the life of this object (one instance's loading, one window's opening); any other failure
// is a missing file at once. What is read goes through a buffer, so walking a file's many small chunks costs about
// what reading its bytes costs.
//
// Safe to use from several threads at once. A thread holds at most one stream of this object while it opens
// another: a wait for descriptors that one of its own streams holds costs nothing from the limit, since that stream
// is closed once read.
class ResourceFiles
{
public:
    static constexpr std::chrono::milliseconds defaultWaitLimit{ 2000 };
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

    // After an open found no descriptor free: false when the wait limit is spent.
    bool waitForDescriptors(std::chrono::microseconds pause);
    void streamOpened();
    void streamClosed();

    std::mutex lock;
    std::condition_variable closedOne;
    int openStreams = 0;
    std::atomic<std::int64_t> waitLeftMicroseconds;
};

} // namespace vorlan
