#include "processor/ResourceFiles.h"

#include "platform/RegularFile.h"
#include "processor/JsonNesting.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace vorlan
{

namespace
{
using std::chrono::microseconds;

// Large enough that decoding reads a sample in few calls, small enough for one per loading thread.
constexpr juce::int64 bufferBytes = 65536;
constexpr microseconds firstPause{ 1000 };
constexpr microseconds longestPause{ 16000 };
// How long to wait at most for one of this object's own streams to close before trying again.
constexpr microseconds ownStreamPause{ 5000 };
} // namespace

// The bytes of one opened regular file, as it was when opened, through a buffer: JUCE's readers take a few bytes at
// a time and seek about within what they have just read. It lets its owner know once it has closed the file.
class ResourceFiles::Stream final : public juce::InputStream
{
public:
    Stream(platform::RegularFile opened, ResourceFiles& owner)
        : file(std::move(opened)), door(owner), size(file->size()),
          buffer(static_cast<std::size_t>(std::clamp<juce::int64>(size, 1, bufferBytes)))
    {
        door.streamOpened(opener);
    }
    ~Stream() override
    {
        file.reset();
        door.streamClosed(opener);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    juce::int64 getTotalLength() override
    {
        return size;
    }
    bool isExhausted() override
    {
        return position >= size;
    }
    juce::int64 getPosition() override
    {
        return position;
    }
    // A negative position is refused and leaves the position as it was, as a file's stream does: a reader that
    // walks on from wherever it is sent would otherwise start again from the file's start.
    bool setPosition(juce::int64 newPosition) override
    {
        if (newPosition < 0)
            return false;
        position = newPosition;
        return true;
    }
    int read(void* destination, int maxBytes) override
    {
        // Most reads are a few bytes that the buffer holds already.
        if (position >= bufferStart && maxBytes >= 0 && position + maxBytes <= bufferEnd)
        {
            std::memcpy(destination, buffer.data() + (position - bufferStart), static_cast<std::size_t>(maxBytes));
            position += maxBytes;
            return maxBytes;
        }
        return readThroughBuffer(static_cast<char*>(destination), maxBytes);
    }
    // A WAV header is walked four bytes at a time.
    int readInt() override
    {
        if (position >= bufferStart && position + 4 <= bufferEnd)
        {
            const auto value = juce::ByteOrder::littleEndianInt(buffer.data() + (position - bufferStart));
            position += 4;
            return static_cast<int>(value);
        }
        return juce::InputStream::readInt();
    }

private:
    int readThroughBuffer(char* out, int maxBytes)
    {
        int done = 0;
        while (done < maxBytes && position < size)
        {
            const int wanted = maxBytes - done;
            if (position >= bufferStart && position < bufferEnd)
            {
                const auto count = static_cast<int>(std::min<juce::int64>(wanted, bufferEnd - position));
                std::memcpy(out + done, buffer.data() + (position - bufferStart), static_cast<std::size_t>(count));
                position += count;
                done += count;
            }
            else if (static_cast<std::size_t>(wanted) >= buffer.size())
            {
                // Large reads go straight to their destination.
                const auto got = readFile(out + done, wanted);
                if (got <= 0)
                    break;
                position += got;
                done += static_cast<int>(got);
            }
            else
            {
                const auto got = readFile(buffer.data(), static_cast<juce::int64>(buffer.size()));
                if (got <= 0)
                    break;
                bufferStart = position;
                bufferEnd = position + got;
            }
        }
        return done;
    }

    // Up to `wanted` bytes from the position on, within the size. A file cut shorter since it was opened ends where a
    // read finds no more bytes, so that readers that go on until the stream is exhausted stop there.
    juce::int64 readFile(char* destination, juce::int64 wanted)
    {
        const auto asked = std::min(wanted, size - position);
        const auto got = file->readAt(position, destination, static_cast<std::size_t>(asked));
        if (got < asked)
            size = position + std::max<juce::int64>(got, 0);
        return got;
    }

    std::optional<platform::RegularFile> file;
    ResourceFiles& door;
    juce::int64 size;
    std::vector<char> buffer;
    juce::int64 bufferStart = 0, bufferEnd = 0; // what the buffer holds
    juce::int64 position = 0;
    const std::thread::id opener = std::this_thread::get_id();
};

// Marks the calling thread as waiting for descriptors from its first failed open until it returns, so that others
// do not wait at no cost for the streams it holds.
class ResourceFiles::Waiting
{
public:
    explicit Waiting(ResourceFiles& owner) : door(owner)
    {
        door.setWaiting(true);
    }
    ~Waiting()
    {
        door.setWaiting(false);
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

private:
    ResourceFiles& door;
};

ResourceFiles::ResourceFiles(std::chrono::microseconds limit) : waitLimit(limit) {}

ResourceFiles::~ResourceFiles()
{
    jassert(holders.empty());
}

ResourceFiles::Opened ResourceFiles::open(const juce::File& file)
{
    auto opened = platform::RegularFile::open(file);
    if (opened.opening() != platform::FileOpening::outOfDescriptors)
        return { opened.isOpen() ? std::make_unique<Stream>(std::move(opened), *this) : nullptr };

    const Waiting waiting(*this);
    for (auto pause = firstPause;; pause = std::min(pause * 2, longestPause))
    {
        if (!waitForDescriptors(pause))
            return { nullptr, true };
        opened = platform::RegularFile::open(file);
        if (opened.opening() != platform::FileOpening::outOfDescriptors)
            return { opened.isOpen() ? std::make_unique<Stream>(std::move(opened), *this) : nullptr };
    }
}

bool ResourceFiles::waitForDescriptors(microseconds pause)
{
    std::unique_lock held(lock);
    const auto start = Clock::now();
    if (gaveUp)
        return false;
    if (othersReadStreams(start))
    {
        // Their streams hold descriptors and are closed once read.
        changed.wait_for(held, ownStreamPause);
        return true;
    }
    const auto spent = spentAt(start);
    if (spent >= waitLimit)
    {
        gaveUp = true;
        return false;
    }
    // Threads that wait at the same moment spend the limit once: it runs from the first one's start to the last
    // one's end.
    if (chargedWaiters++ == 0)
        chargedSince = start;
    changed.wait_for(held, std::min(pause, waitLimit - spent));
    if (--chargedWaiters == 0)
        chargedBefore += std::chrono::duration_cast<microseconds>(Clock::now() - chargedSince);
    return true;
}

void ResourceFiles::setWaiting(bool waiting)
{
    {
        const std::scoped_lock held(lock);
        holderOf(std::this_thread::get_id()).waiting = waiting;
        forgetIdle();
    }
    // A thread that waits at no cost for this one's streams must know that they stay open.
    changed.notify_all();
}

void ResourceFiles::streamOpened(std::thread::id opener)
{
    const std::scoped_lock held(lock);
    auto& holder = holderOf(opener);
    ++holder.streams;
    holder.lastOpened = Clock::now();
}

void ResourceFiles::streamClosed(std::thread::id opener)
{
    {
        const std::scoped_lock held(lock);
        --holderOf(opener).streams;
        forgetIdle();
    }
    changed.notify_all();
}

ResourceFiles::Holder& ResourceFiles::holderOf(std::thread::id thread)
{
    const auto found =
        std::find_if(holders.begin(), holders.end(), [&](const Holder& h) { return h.thread == thread; });
    if (found != holders.end())
        return *found;
    auto& added = holders.emplace_back();
    added.thread = thread;
    return added;
}

void ResourceFiles::forgetIdle()
{
    std::erase_if(holders, [](const Holder& h) { return h.streams == 0 && !h.waiting; });
}

bool ResourceFiles::othersReadStreams(Clock::time_point now) const
{
    return std::any_of(holders.begin(), holders.end(),
                       [&](const Holder& h)
                       { return h.streams > 0 && !h.waiting && now - h.lastOpened < readingTime; });
}

microseconds ResourceFiles::spentAt(Clock::time_point now) const
{
    const auto running =
        chargedWaiters > 0 ? std::chrono::duration_cast<microseconds>(now - chargedSince) : microseconds::zero();
    return chargedBefore + running;
}

std::optional<juce::MemoryBlock> ResourceFiles::readWhole(const juce::File& file)
{
    const auto opened = open(file);
    if (opened.stream == nullptr)
        return std::nullopt;
    // The size when it was opened; the stream never reads beyond it, however the file grows meanwhile.
    const auto size = opened.stream->getTotalLength();
    if (size > maxWholeFileBytes)
        return std::nullopt;
    juce::MemoryBlock bytes(static_cast<std::size_t>(size));
    if (size > 0)
    {
        // A file cut shorter meanwhile is read as far as it goes, as JUCE reads it.
        const auto got = opened.stream->read(bytes.getData(), static_cast<int>(size));
        bytes.setSize(static_cast<std::size_t>(std::max(got, 0)));
    }
    return bytes;
}

juce::var ResourceFiles::readJson(const juce::File& file)
{
    const auto bytes = readWhole(file);
    if (!bytes.has_value())
        return {};
    // As JUCE reads a file's text: byte-order marks, UTF-16, and Windows-1252 for bytes that are not UTF-8.
    const auto text = juce::String::createStringFromData(bytes->getData(), static_cast<int>(bytes->getSize()));
    if (!JsonNesting::isWithin(text))
        return {};
    return juce::JSON::parse(text);
}

std::chrono::microseconds ResourceFiles::waitLeft() const
{
    const std::scoped_lock held(lock);
    return std::max(waitLimit - spentAt(Clock::now()), microseconds::zero());
}

} // namespace vorlan
