#include "processor/ResourceFiles.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace vorlan
{

namespace
{
using std::chrono::microseconds;

// Large enough that decoding reads a sample in few calls, small enough for one per loading thread.
constexpr int bufferBytes = 65536;
constexpr microseconds firstPause{ 1000 };
constexpr microseconds longestPause{ 16000 };
// How long to wait at most for one of this object's own streams to close before trying again.
constexpr microseconds ownStreamPause{ 5000 };
} // namespace

// The bytes of one opened regular file, unbuffered; it lets its owner know once it has closed the file.
class ResourceFiles::Stream final : public juce::InputStream
{
public:
    Stream(platform::RegularFile opened, ResourceFiles& owner) : file(std::move(opened)), door(owner)
    {
        size = file->size();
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
        // The file as it was opened: bytes appended since are not read.
        const auto wanted = std::min<juce::int64>(maxBytes, size - position);
        if (wanted <= 0)
            return 0;
        const auto got = file->readAt(position, destination, static_cast<std::size_t>(wanted));
        if (got <= 0)
            return 0;
        position += got;
        return static_cast<int>(got);
    }

private:
    std::optional<platform::RegularFile> file;
    ResourceFiles& door;
    juce::int64 size = 0;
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
            auto unbuffered = std::make_unique<Stream>(std::move(opened), *this);
            std::unique_ptr<juce::InputStream> buffered(
                new juce::BufferedInputStream(unbuffered.get(), bufferBytes, true));
            unbuffered.release();
            return { std::move(buffered) };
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

juce::var ResourceFiles::readJson(const juce::File& file)
{
    const auto opened = open(file);
    if (opened.stream == nullptr)
        return {};
    return juce::JSON::parse(opened.stream->readEntireStreamAsString());
}

std::chrono::microseconds ResourceFiles::waitLeft() const
{
    return std::max(microseconds{ waitLeftMicroseconds.load() }, microseconds::zero());
}

} // namespace vorlan
