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
        door.streamOpened();
    }
    ~Stream() override
    {
        file.reset();
        door.streamClosed();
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
    bool setPosition(juce::int64 newPosition) override
    {
        position = std::max<juce::int64>(0, newPosition);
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
};

ResourceFiles::ResourceFiles(std::chrono::microseconds waitLimit) : waitLeftMicroseconds(waitLimit.count()) {}

ResourceFiles::~ResourceFiles()
{
    jassert(openStreams == 0);
}

ResourceFiles::Opened ResourceFiles::open(const juce::File& file)
{
    auto pause = firstPause;
    for (;;)
    {
        auto opened = platform::RegularFile::open(file);
        if (opened.isOpen())
        {
            return { std::make_unique<Stream>(std::move(opened), *this) };
        }
        if (opened.opening() != platform::FileOpening::outOfDescriptors)
            return {};
        if (!waitForDescriptors(pause))
            return { nullptr, true };
        pause = std::min(pause * 2, longestPause);
    }
}

bool ResourceFiles::waitForDescriptors(microseconds pause)
{
    {
        std::unique_lock held(lock);
        if (openStreams > 0)
        {
            closedOne.wait_for(held, ownStreamPause);
            return true;
        }
    }
    const microseconds left{ waitLeftMicroseconds.load() };
    if (left <= microseconds::zero())
        return false;
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::min(pause, left));
    const auto slept = std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
    waitLeftMicroseconds.fetch_sub(std::max(slept, microseconds{ 1 }).count());
    return true;
}

void ResourceFiles::streamOpened()
{
    const std::scoped_lock held(lock);
    ++openStreams;
}

void ResourceFiles::streamClosed()
{
    {
        const std::scoped_lock held(lock);
        --openStreams;
    }
    closedOne.notify_all();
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
    return std::max(microseconds{ waitLeftMicroseconds.load() }, microseconds::zero());
}

} // namespace vorlan
