#include "processor/ResourceFiles.h"
#include "processor/JsonNesting.h"
#include "support/DescriptorPressure.h"
#include "support/NamedPipes.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <latch>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/socket.h>
#include <sys/un.h>
#endif

// The one door through which every file of the Resources folder is read.
namespace vorlan
{
namespace
{

using namespace std::chrono_literals;

std::vector<char> patterned(std::size_t count)
{
    std::vector<char> bytes(count);
    for (std::size_t k = 0; k < count; ++k)
        bytes[k] = static_cast<char>((k * 7 + (k >> 8) * 13 + 1) & 0xff);
    return bytes;
}

// 200 000 bytes in a file, opened through a door.
struct PatternedFile
{
    PatternedFile()
    {
        EXPECT_TRUE(file.replaceWithData(content.data(), content.size()));
        opened = files.open(file);
    }

    test::TemporaryFolder folder;
    const std::vector<char> content = patterned(200000);
    const juce::File file = folder.file("bytes.bin");
    ResourceFiles files;
    ResourceFiles::Opened opened;
};

// Reads through the buffer, across its edges, around and beyond the end, in every size JUCE's readers ask for.
TEST(ResourceFiles, ReadsWhatTheFileHoldsWhereverItIsAsked)
{
    PatternedFile held;
    ASSERT_NE(held.opened.stream, nullptr);
    auto& stream = *held.opened.stream;
    const auto& content = held.content;
    EXPECT_EQ(stream.getTotalLength(), 200000);

    struct Read
    {
        juce::int64 position;
        int bytes;
    };
    const Read reads[] = { { 0, 4 },       { 4, 10 },       { 65530, 12 },  { 65536, 1 },  { 10, 100000 },
                           { 100, 65536 }, { 131070, 4 },   { 199990, 64 }, { 200000, 8 }, { 250000, 8 },
                           { 3, 0 },       { 64000, 3000 }, { 0, 200000 } };
    for (const auto& r : reads)
    {
        SCOPED_TRACE(testing::Message() << r.bytes << " bytes at " << r.position);
        ASSERT_TRUE(stream.setPosition(r.position));
        std::vector<char> got(static_cast<std::size_t>(r.bytes) + 1, '\x5a');
        const int expected =
            static_cast<int>(std::clamp<juce::int64>(200000 - r.position, 0, static_cast<juce::int64>(r.bytes)));
        ASSERT_EQ(stream.read(got.data(), r.bytes), expected);
        EXPECT_EQ(std::memcmp(got.data(), content.data() + std::min<juce::int64>(r.position, 200000),
                              static_cast<std::size_t>(expected)),
                  0);
        EXPECT_EQ(got[static_cast<std::size_t>(expected)], '\x5a') << "written beyond what it read";
        EXPECT_EQ(stream.getPosition(), r.position + expected);
        EXPECT_EQ(stream.isExhausted(), r.position + expected >= 200000);
    }

    // Four bytes at a time, straddling the buffer's edge too, as a WAV header is walked.
    for (const juce::int64 at :
         { juce::int64{ 0 }, juce::int64{ 65534 }, juce::int64{ 65536 }, juce::int64{ 199996 }, juce::int64{ 199998 } })
    {
        ASSERT_TRUE(stream.setPosition(at));
        const int expected =
            at + 4 <= 200000 ? static_cast<int>(juce::ByteOrder::littleEndianInt(content.data() + at)) : 0;
        EXPECT_EQ(stream.readInt(), expected) << at;
    }
    EXPECT_FALSE(stream.setPosition(-5));
    EXPECT_EQ(stream.getPosition(), 200000);
}

// A negative position is refused and leaves the stream where it was, as a file's stream does: JUCE's WAV reader seeks
// to where its chunk walk goes next, which a hostile size wraps negative, and would start again from 0 for ever.
TEST(ResourceFiles, ANegativePositionIsRefusedAndMovesNothing)
{
    PatternedFile held;
    ASSERT_NE(held.opened.stream, nullptr);
    auto& stream = *held.opened.stream;
    // At the start, inside the buffer, past it, at the end and beyond.
    for (const juce::int64 at :
         { juce::int64{ 0 }, juce::int64{ 12 }, juce::int64{ 70000 }, juce::int64{ 200000 }, juce::int64{ 250000 } })
    {
        for (const juce::int64 negative :
             { juce::int64{ -1 }, juce::int64{ -70000 }, std::numeric_limits<juce::int64>::min() })
        {
            SCOPED_TRACE(testing::Message() << negative << " from " << at);
            ASSERT_TRUE(stream.setPosition(at));
            EXPECT_FALSE(stream.setPosition(negative));
            EXPECT_EQ(stream.getPosition(), at);
            char got[4] = {};
            const int expected = static_cast<int>(std::clamp<juce::int64>(200000 - at, 0, 4));
            ASSERT_EQ(stream.read(got, 4), expected);
            EXPECT_EQ(std::memcmp(got, held.content.data() + std::min<juce::int64>(at, 200000),
                                  static_cast<std::size_t>(expected)),
                      0);
        }
    }
}

// A file cut shorter in place while it is open ends where a read finds no more bytes: a reader that goes on until the
// stream is exhausted, as JUCE's skipping of bytes does, stops there instead of spinning.
TEST(ResourceFiles, AFileCutShorterWhileOpenEndsAtTheFirstEmptyRead)
{
    PatternedFile held;
    ASSERT_NE(held.opened.stream, nullptr);
    auto& stream = *held.opened.stream;
    char first[8] = {};
    ASSERT_EQ(stream.read(first, 8), 8); // the first part is buffered now

    std::filesystem::resize_file(held.file.getFullPathName().toStdString(), 1000);
    ASSERT_TRUE(stream.setPosition(100000));
    char byte = 0;
    EXPECT_EQ(stream.read(&byte, 1), 0);
    ASSERT_TRUE(stream.isExhausted());
    EXPECT_EQ(stream.getTotalLength(), 100000);
    stream.skipNextBytes(4); // returns
    EXPECT_EQ(stream.readInt(), 0);
}

#if defined(__linux__)
bool makeSocket(const juce::File& file)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = file.getFullPathName().toStdString();
    if (fd < 0 || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd); // the socket file stays
    return bound;
}

// Only a regular file is read; whatever else stands at its place is missing, at once.
TEST(ResourceFiles, OnlyRegularFilesAreRead)
{
    test::TemporaryFolder folder;
    const auto regular = folder.file("regular.json");
    ASSERT_TRUE(regular.replaceWithText("[1]"));
    const auto pipe = folder.file("pipe.json");
    ASSERT_TRUE(test::makeNamedPipe(pipe));
    const auto toRegular = folder.file("link-to-regular.json");
    const auto toPipe = folder.file("link-to-pipe.json");
    ASSERT_TRUE(regular.createSymbolicLink(toRegular, true));
    ASSERT_TRUE(pipe.createSymbolicLink(toPipe, true));
    const auto socket = folder.file("socket.json");
    ASSERT_TRUE(makeSocket(socket));
    ASSERT_TRUE(folder.file("folder.json").createDirectory());

    struct Case
    {
        const char* label;
        juce::File file;
        bool read;
    };
    const Case cases[] = {
        { "a regular file", regular, true },
        { "a link to a regular file", toRegular, true },
        { "a missing file", folder.file("missing.json"), false },
        { "a folder", folder.file("folder.json"), false },
        { "a named pipe without a writer", pipe, false },
        { "a link to a named pipe", toPipe, false },
        { "a socket", socket, false },
        { "a device", juce::File("/dev/zero"), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ResourceFiles files;
        ResourceFiles::Opened opened;
        EXPECT_TRUE(test::returnsPromptly([&] { opened = files.open(c.file); }, { pipe }));
        EXPECT_EQ(opened.stream != nullptr, c.read);
        EXPECT_FALSE(opened.outOfDescriptors);
        juce::var json;
        EXPECT_TRUE(test::returnsPromptly([&] { json = files.readJson(c.file); }, { pipe }));
        EXPECT_EQ(json.isArray(), c.read);
        EXPECT_EQ(files.waitLeft(), ResourceFiles::defaultWaitLimit);
    }
}
#endif

// JSON is read as JUCE reads a JSON file itself: byte-order marks, UTF-16, text that is not JSON.
TEST(ResourceFiles, ReadsJsonAsJuceReadsAJsonFile)
{
    struct Case
    {
        const char* label;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        { "UTF-8", { '{', '"', 'a', '"', ':', '[', '1', ',', '"', 0xc3, 0xa9, '"', ']', '}' } },
        { "UTF-8 with a byte-order mark", { 0xef, 0xbb, 0xbf, '[', '2', ']' } },
        { "UTF-16 little-endian", { 0xff, 0xfe, '[', 0, '3', 0, ']', 0 } },
        { "UTF-16 big-endian", { 0xfe, 0xff, 0, '[', 0, '4', 0, ']' } },
        { "not JSON", { '{', '"', 'a', '"' } },
        { "empty", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        test::TemporaryFolder folder;
        const auto file = folder.file("text.json");
        ASSERT_TRUE(file.replaceWithData(c.bytes.data(), c.bytes.size()));
        ResourceFiles files;
        const auto ours = files.readJson(file);
        const auto juces = juce::JSON::parse(file);
        EXPECT_EQ(juce::JSON::toString(ours, true), juce::JSON::toString(juces, true));
        EXPECT_EQ(ours.isVoid(), juces.isVoid());
    }
}

juce::String repeated(const char* text, int times)
{
    return juce::String::repeatedString(text, times);
}

// Only a text whose arrays and objects nest no deeper than the door allows reaches JUCE's parser, which calls itself
// once a level; what it reads then is what JUCE reads. Brackets in strings, quoted as JUCE's parser quotes them, do
// not count, nor does anything after the first value, which the parser never reads.
TEST(ResourceFiles, JsonIsParsedOnlyWithinItsNesting)
{
    constexpr int limit = JsonNesting::maxDepth;
    const auto arrays = [](int levels) { return repeated("[", levels) + repeated("]", levels); };
    const auto objects = [](int levels) { return repeated(R"({"a":)", levels) + "1" + repeated("}", levels); };
    struct Case
    {
        const char* label;
        juce::String text;
        bool parsed; // as JUCE parses the file; else a void var
    };
    const Case cases[] = {
        { "arrays as deep as allowed", arrays(limit), true },
        { "arrays one level deeper", arrays(limit + 1), false },
        { "objects as deep as allowed", objects(limit), true },
        { "objects one level deeper", objects(limit + 1), false },
        { "arrays in objects as deep as allowed", repeated(R"({"a":[)", limit / 2) + "0" + repeated("]}", limit / 2),
          true },
        { "arrays in objects one level deeper",
          "[" + repeated(R"({"a":[)", limit / 2) + "0" + repeated("]}", limit / 2) + "]", false },
        { "the deepest of several values counts", "[" + arrays(3) + "," + arrays(limit) + "]", false },
        { "siblings do not add up", "[" + arrays(limit - 1) + "," + arrays(limit - 1) + "]", true },
        { "brackets inside a string", "[\"" + repeated("[{", 1000) + "\"]", true },
        { "brackets inside a string in single quotes", "['" + repeated("[{", 1000) + "']", true },
        { "an escaped quote does not end a string", "[\"\\\" " + repeated("[", 1000) + "\"]", true },
        { "an escaped single quote does not end one", "['\\' " + repeated("{", 1000) + "']", true },
        { "an escaped backslash before the quote ends it", "[\"\\\\\", " + arrays(limit) + "]", false },
        { "a single quote inside double quotes opens nothing", "[\"it's\", " + arrays(limit) + "]", false },
        { "a double quote inside single quotes opens nothing", "['say \"', " + arrays(limit) + "]", false },
        { "text after the first value", "[1] " + repeated("[", 1000), true },
        // The parser reads the character after a minus sign as a digit, whatever it is.
        { "a closing bracket after a minus sign closes nothing", "[- ], " + arrays(limit) + "]", false },
        { "a quote after a minus sign opens no string", "[-\", " + arrays(limit) + "]", false },
        { "a minus sign before a string", "[-1, \"" + repeated("[", 1000) + "\"]", true },
    };
    for (const auto& c : cases)
    {
        for (const bool utf16 : { false, true })
        {
            SCOPED_TRACE(testing::Message() << c.label << (utf16 ? ", in UTF-16" : ""));
            test::TemporaryFolder folder;
            const auto file = folder.file("text.json");
            ASSERT_TRUE(file.replaceWithText(c.text, utf16, utf16, "\n"));
            ResourceFiles files;
            const auto ours = files.readJson(file);
            if (c.parsed)
                EXPECT_EQ(juce::JSON::toString(ours, true), juce::JSON::toString(juce::JSON::parse(file), true));
            else
                EXPECT_TRUE(ours.isVoid());
        }
    }
}

// A file is read whole only up to a size, judged from its size before anything is read: a large file costs neither
// its memory nor the time to read it. Beyond its zeros, each starts as a JSON text.
TEST(ResourceFiles, FilesLargerThanTheLimitAreNotRead)
{
    constexpr auto limit = ResourceFiles::maxWholeFileBytes;
    struct Case
    {
        const char* label;
        juce::int64 size;
        bool read;
    };
    const Case cases[] = {
        { "as large as the limit", limit, true },
        { "one byte larger", limit + 1, false },
        { "5 GiB, sparse", juce::int64{ 5 } << 30, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        test::TemporaryFolder folder;
        const auto file = folder.file("large.json");
        ASSERT_TRUE(file.replaceWithText("[1]"));
        std::filesystem::resize_file(file.getFullPathName().toStdString(), static_cast<std::uintmax_t>(c.size));
        ResourceFiles files;
        const auto bytes = files.readWhole(file);
        ASSERT_EQ(bytes.has_value(), c.read);
        if (c.read)
        {
            EXPECT_EQ(static_cast<juce::int64>(bytes->getSize()), c.size);
            EXPECT_EQ(std::memcmp(bytes->getData(), "[1]", 3), 0);
        }
        EXPECT_EQ(files.readJson(file).isArray(), c.read);
    }
}

#if defined(__linux__)
// With no descriptor free an open waits, for no longer than the door's limit in all; a descriptor freed meanwhile is
// taken; and a wait that one of the door's own streams causes costs nothing, since that stream is closed once read.
TEST(ResourceFiles, WaitsForDescriptorsWithinItsLimit)
{
    if (test::underSanitizer)
        GTEST_SKIP() << "needs descriptors the sanitizer runtime would compete for";
    test::TemporaryFolder folder;
    const auto file = folder.file("one.json");
    ASSERT_TRUE(file.replaceWithText("[1]"));

    {
        SCOPED_TRACE("none freed");
        ResourceFiles files(30ms);
        const test::DescriptorPressure pressure(0);
        const auto opened = files.open(file);
        EXPECT_EQ(opened.stream, nullptr);
        EXPECT_TRUE(opened.outOfDescriptors);
        EXPECT_EQ(files.waitLeft(), 0ms);
        // The limit is spent: the next open does not wait, and says why it failed.
        EXPECT_TRUE(files.open(file).outOfDescriptors);
        EXPECT_TRUE(files.readJson(file).isVoid());
    }
    {
        SCOPED_TRACE("freed by another thread");
        ResourceFiles files;
        auto pressure = std::make_unique<test::DescriptorPressure>(0);
        std::thread freeing(
            [&]
            {
                std::this_thread::sleep_for(20ms);
                pressure.reset();
            });
        const auto json = files.readJson(file);
        freeing.join();
        EXPECT_TRUE(json.isArray());
        EXPECT_LT(files.waitLeft(), ResourceFiles::defaultWaitLimit);
        EXPECT_GT(files.waitLeft(), 0ms);
    }
    {
        SCOPED_TRACE("held by the door's own stream");
        ResourceFiles files(0ms);
        const test::DescriptorPressure pressure(1);
        auto first = files.open(file);
        ASSERT_NE(first.stream, nullptr);
        ResourceFiles::Opened second;
        std::thread opening([&] { second = files.open(file); });
        std::this_thread::sleep_for(20ms);
        first.stream.reset();
        opening.join();
        EXPECT_NE(second.stream, nullptr);
        EXPECT_FALSE(second.outOfDescriptors);
    }
}

// With descriptors gone for good, an open returns within the limit whatever its caller holds: a thread never waits at
// no cost for a stream it holds itself, nor for one held by a thread that waits too. Each thread opens a stream, and
// once every free descriptor is taken, opens another while it holds the first; a watchdog frees the descriptors
// should they not return, so that a failing test still ends.
TEST(ResourceFiles, AnOpenReturnsWithinTheLimitWhateverItsCallerHolds)
{
    if (test::underSanitizer)
        GTEST_SKIP() << "needs descriptors the sanitizer runtime would compete for";
    test::TemporaryFolder folder;
    const auto file = folder.file("one.json");
    ASSERT_TRUE(file.replaceWithText("[1]"));

    for (const int threads : { 1, 2, 8 })
    {
        SCOPED_TRACE(testing::Message() << threads << " threads, each holding a stream");
        ResourceFiles files(100ms);
        std::vector<ResourceFiles::Opened> held(static_cast<std::size_t>(threads)),
            second(static_cast<std::size_t>(threads));
        std::unique_ptr<test::DescriptorPressure> pressure;
        std::latch opened(threads), taken(1);
        std::mutex lock;
        std::condition_variable finished;
        int done = 0;
        std::vector<std::thread> openers;
        for (std::size_t k = 0; k < held.size(); ++k)
            openers.emplace_back(
                [&, k]
                {
                    held[k] = files.open(file);
                    opened.count_down();
                    taken.wait();
                    second[k] = files.open(file);
                    const std::scoped_lock counting(lock);
                    ++done;
                    finished.notify_all();
                });
        opened.wait();
        pressure = std::make_unique<test::DescriptorPressure>(0);
        taken.count_down();
        bool returned = false;
        {
            std::unique_lock waiting(lock);
            returned = finished.wait_for(waiting, 20s, [&] { return done == threads; });
        }
        pressure.reset();
        for (auto& opener : openers)
            opener.join();

        EXPECT_TRUE(returned) << "an open waited for as long as its thread held a stream";
        for (std::size_t k = 0; k < held.size(); ++k)
        {
            EXPECT_NE(held[k].stream, nullptr);
            if (returned)
            {
                EXPECT_EQ(second[k].stream, nullptr);
                EXPECT_TRUE(second[k].outOfDescriptors);
            }
        }
        EXPECT_EQ(files.waitLeft(), 0ms);
    }
}
#endif

} // namespace
} // namespace vorlan
