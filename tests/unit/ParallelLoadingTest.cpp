#include "processor/Processor.h"
#include "support/DescriptorPressure.h"
#include "support/InstrumentFolder.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"
#include "support/WavChunks.h"
#include "support/ZoneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <thread>

// Loading decodes and analyses the accepted files side by side; which files are taken, and every zone, must come
// out exactly as when they are loaded one after the other. The thread-sanitizer build runs this too.
namespace vorlan
{
namespace
{

using fixtures::constant;
using fixtures::joined;
using fixtures::sine;

using namespace std::chrono_literals;

using test::sampleFile;

// A phrase of `seconds` with a pause and a sudden louder part, so the analysis finds silent, pitched and onset
// frames.
std::vector<float> phrase(double rate, double seconds, double frequency, double amplitude)
{
    const int length = static_cast<int>(rate * seconds);
    const int pause = length / 5;
    const int quiet = length / 5;
    auto out = sine(quiet, frequency, rate, amplitude * 0.05);
    out = joined(out, sine(length - 2 * quiet - pause, frequency, rate, amplitude, quiet));
    out = joined(out, constant(pause, 0.0f));
    return joined(out, sine(quiet, frequency * 1.5, rate, amplitude));
}

// A 16-bit RF64 file whose header claims `claimed` frames while it holds only the first `held` of `channels`.
// JUCE's reader takes such a header as it stands and delivers zeros past the end of the file.
void writeShortRf64(const juce::File& file, const std::vector<std::vector<float>>& channels, int held, int claimed,
                    int rate)
{
    const auto count = static_cast<int>(channels.size());
    juce::MemoryOutputStream data;
    for (int k = 0; k < held; ++k)
        for (const auto& channel : channels)
            data.writeShort(static_cast<short>(std::lround(channel[static_cast<std::size_t>(k)] * 32767.0f)));
    auto dataChunk = test::chunk("data", data.getMemoryBlock());
    dataChunk.claimed = 0; // the ds64 size counts
    const auto frameBytes = static_cast<std::int64_t>(2 * count);
    const auto bytes = test::rf64Of({ test::formatChunk({ .channels = count, .rate = rate }), dataChunk },
                                    claimed * frameBytes, claimed);
    file.getParentDirectory().createDirectory();
    file.replaceWithData(bytes.getData(), bytes.getSize());
}

// Twelve declared samples: mono and stereo, 8- to 32-bit, 8 kHz to 192 kHz, with a refused file in the middle
// (three channels), one too long, one missing, one without frames, one cut short inside its data (which JUCE's
// reader refuses from its header), and one whose header claims more data than the file holds (taken, and read
// with zeros where data is missing).
class MixedLibrary
{
public:
    MixedLibrary()
    {
        resources.write("instrument.json", R"({"samples": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})");
        write(0, { phrase(48000, 1.0, 220, 0.5), phrase(48000, 1.0, 220, 0.3) }, 48000, 24);
        write(1, { phrase(44100, 0.8, 130, 0.6) }, 44100, 16);
        write(2, { phrase(48000, 0.3, 300, 0.5), phrase(48000, 0.3, 300, 0.5), phrase(48000, 0.3, 300, 0.5) }, 48000,
              16);
        auto withNonFinite = phrase(96000, 0.5, 440, 0.4);
        withNonFinite[100] = std::numeric_limits<float>::quiet_NaN();
        withNonFinite[2000] = std::numeric_limits<float>::infinity();
        write(3, { withNonFinite }, 96000, 32);
        const int claimed = static_cast<int>(22050 * 1.2);
        writeShortRf64(sampleFile(resources, 4), { phrase(22050, 1.2, 98, 0.7), phrase(22050, 1.2, 147, 0.7) },
                       claimed * 3 / 4, claimed, 22050);
        write(5, { constant(30 * 8000 + 1, 0.25f) }, 8000, 8); // one frame over 30 seconds
        write(6, { phrase(8000, 1.5, 180, 0.5), phrase(8000, 1.5, 90, 0.5) }, 8000, 8);
        // 7 is missing.
        write(8, { phrase(192000, 0.4, 660, 0.5) }, 192000, 24);
        write(9, { std::vector<float>{} }, 48000, 16);
        write(10, { phrase(11025, 1.0, 110, 0.5), phrase(11025, 1.0, 55, 0.5) }, 11025, 16);

        // 11 loses the last quarter of its data.
        write(11, { phrase(48000, 0.5, 200, 0.5) }, 48000, 16);
        juce::MemoryBlock whole;
        sampleFile(resources, 11).loadFileAsData(whole);
        sampleFile(resources, 11).replaceWithData(whole.getData(), whole.getSize() - whole.getSize() / 4);
    }

    test::TemporaryFolder resources;

private:
    void write(int index, const std::vector<std::vector<float>>& channels, double rate, int bits)
    {
        EXPECT_TRUE(test::writeWav(sampleFile(resources, index), channels, rate, bits)) << index;
    }
};

template <typename T> bool sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sameFrames(const std::vector<FrameAnalysis>& a, const std::vector<FrameAnalysis>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t j = 0; j < a.size(); ++j)
        if (std::memcmp(&a[j].period, &b[j].period, sizeof(double)) != 0 || a[j].sounding != b[j].sounding)
            return false;
    return true;
}

void expectSameZones(const Processor& expected, const Processor& actual)
{
    for (std::size_t i = 0; i < maxSamples; ++i)
    {
        SCOPED_TRACE(testing::Message() << "zone " << i);
        const SampleZone& a = expected.engine.zones[i];
        const SampleZone& b = actual.engine.zones[i];
        EXPECT_TRUE(sameBits(a.left, b.left));
        EXPECT_TRUE(sameBits(a.right, b.right));
        EXPECT_EQ(std::memcmp(&a.sampleRate, &b.sampleRate, sizeof(double)), 0);
        EXPECT_EQ(a.hop, b.hop);
        EXPECT_TRUE(sameFrames(a.frames, b.frames));
        EXPECT_EQ(a.onsets, b.onsets);
    }
}

TEST(ParallelLoading, ZonesMatchLoadingOneFileAfterTheOther)
{
    const MixedLibrary library;
    const Processor oneByOne(library.resources.folder, 1);

    // What the folder holds, as loading one by one takes it.
    const auto& zones = oneByOne.engine.zones;
    for (const std::size_t refused : std::initializer_list<std::size_t>{ 2, 5, 7, 9, 11 })
        EXPECT_TRUE(zones[refused].empty()) << refused;
    for (const std::size_t taken : std::initializer_list<std::size_t>{ 0, 1, 3, 4, 6, 8, 10 })
    {
        EXPECT_FALSE(zones[taken].empty()) << taken;
        EXPECT_GT(zones[taken].onsets.size(), 1u) << taken;
    }
    EXPECT_EQ(zones[1].left, zones[1].right);
    EXPECT_NE(zones[0].left, zones[0].right);
    EXPECT_EQ(zones[3].left[100], 0.0f);
    EXPECT_EQ(zones[4].sampleRate, 22050.0);
    EXPECT_EQ(zones[4].length(), static_cast<int>(22050 * 1.2));
    // The part the file does not hold reads as zeros.
    const auto held = zones[4].left.size() * 3 / 4;
    EXPECT_TRUE(std::all_of(zones[4].left.begin() + static_cast<std::ptrdiff_t>(held), zones[4].left.end(),
                            [](float v) { return v == 0.0f; }));
    EXPECT_NE(zones[4].left[held / 2], 0.0f);
    EXPECT_NE(zones[4].left, zones[4].right);

    // Fewer threads than accepted files, and more.
    for (const int threads : { 3, 16 })
    {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const Processor sideBySide(library.resources.folder, threads);
        expectSameZones(oneByOne, sideBySide);
    }
}

#if defined(__linux__)
// Thirty-two phrases, short unless asked otherwise, mono and stereo at two rates, written as a full instrument that
// loads quickly; what loading them one after the other gives is the reference.
std::unique_ptr<Processor> fullInstrumentLoadedOneByOne(const test::TemporaryFolder& resources, double seconds = 0.15)
{
    juce::String samples;
    for (int i = 0; i < maxSamples; ++i)
    {
        samples << (i == 0 ? "{}" : ", {}");
        const double rate = i % 3 == 0 ? 44100 : 48000;
        std::vector<std::vector<float>> channels{ phrase(rate, seconds, 110.0 + 20.0 * i, 0.5) };
        if (i % 2 == 1)
            channels.push_back(phrase(rate, seconds, 165.0 + 20.0 * i, 0.4));
        EXPECT_TRUE(test::writeWav(sampleFile(resources, i), channels, rate, 16)) << i;
    }
    resources.write("instrument.json", "{\"samples\": [" + samples + "]}");
    auto oneByOne = std::make_unique<Processor>(resources.folder, 1);
    for (std::size_t i = 0; i < maxSamples; ++i)
        EXPECT_FALSE(oneByOne->engine.zones[i].empty()) << i;
    return oneByOne;
}

// With only a few descriptors free, loading on many threads still ends with every file that loading one after the
// other takes: a worker that cannot open its file waits for another's to close, and a file that a worker gave up on
// is opened by the pass after the workers, one at a time. Either keeps every file, so this holds even without the
// door's waits.
TEST(ParallelLoading, FewFreeDescriptorsLoseNoSampleByTheEndOfLoading)
{
    if (test::underSanitizer)
        GTEST_SKIP() << "needs descriptors the sanitizer runtime would compete for";
    const test::TemporaryFolder resources;
    const auto oneByOne = fullInstrumentLoadedOneByOne(resources);

    for (const int free : { 1, 3 })
    {
        SCOPED_TRACE(testing::Message() << free << " descriptors free");
        std::unique_ptr<Processor> sideBySide;
        {
            const test::DescriptorPressure pressure(free);
            ASSERT_GT(pressure.heldCount(), 0u);
            sideBySide = std::make_unique<Processor>(resources.folder, 8);
        }
        expectSameZones(*oneByOne, *sideBySide);
    }
}

// Every open fails for want of descriptors for a while, from the moment the instance has read instrument.json (so
// from the header check's first sample on) or, on several threads, from the header check's last sample (so from the
// workers' reopening on); one thread also meets it halfway through. An outage shorter than the door's limit loses
// nothing, however many threads wait through it together.
TEST(ParallelLoading, AnOutageShorterThanTheWaitLimitLosesNothingOnOneThreadOrMany)
{
    if (test::underSanitizer)
        GTEST_SKIP() << "needs descriptors the sanitizer runtime would compete for";
    const test::TemporaryFolder resources;
    // Phrases long enough that loading is still under way for a while after the opening that starts the outage is
    // reported, and an instrument.json padded with 8 MB of spaces, whose reading gives the outage time to begin
    // before the header check does.
    const auto reference = fullInstrumentLoadedOneByOne(resources, 4.0);
    const auto instrument = resources.file("instrument.json").loadFileAsString().trimEnd();
    resources.write("instrument.json",
                    instrument.dropLastCharacters(1) + juce::String::repeatedString(" ", 8 << 20) + "}");

    // The opens counted are those of instrument.json and of the samples, in that order.
    struct Case
    {
        int threads;
        int atOpen; // the opening that starts the outage, counted from 1
        const char* when;
    };
    const Case cases[] = {
        { 1, 1, "from the header check on" },
        { 1, 1 + maxSamples / 2 + 1, "halfway through the header check" },
        { 8, 1, "from the header check on" },
        { 8, 1 + maxSamples, "from the workers' reopening on" },
    };
    // The outage begins once the watching thread has seen its opening; on a busy machine it may be late enough to
    // miss the loading's last opens, and the loading is then repeated.
    constexpr int attempts = 8;
    for (const auto& c : cases)
    {
        for (const auto length : { 300ms, 1500ms })
        {
            SCOPED_TRACE(testing::Message() << c.threads << " loading threads, " << length.count() << " ms " << c.when);
            bool fellWithinTheLoading = false;
            for (int attempt = 0; attempt < attempts && !fellWithinTheLoading; ++attempt)
            {
                test::DescriptorOutageAtOpen outage({ resources.folder, resources.file("samples") }, c.atOpen, length);
                ASSERT_TRUE(outage.watching());
                const Processor loaded(resources.folder, c.threads);
                const auto seen = outage.finish();
                ASSERT_TRUE(seen.struck) << "loading opened fewer files than the outage waits for";
                fellWithinTheLoading = seen.opensAfter > 0;

                std::size_t empty = 0;
                for (const auto& zone : loaded.engine.zones)
                    empty += zone.empty() ? 1 : 0;
                EXPECT_EQ(empty, 0u);
                expectSameZones(*reference, loaded);
            }
            EXPECT_TRUE(fellWithinTheLoading)
                << "the loading was over before the outage ended, " << attempts << " times";
        }
    }
}

// Another thread of the host takes every free descriptor for a few milliseconds at random moments while instances
// load, as a disk streamer or a second instance loading would: instrument.json and every sample still load, on one
// thread and on many.
TEST(ParallelLoading, DescriptorsTakenAtRandomMomentsLoseNothing)
{
    if (test::underSanitizer)
        GTEST_SKIP() << "needs descriptors the sanitizer runtime would compete for";
    const test::TemporaryFolder resources;
    const auto reference = fullInstrumentLoadedOneByOne(resources);

    auto thief = std::make_unique<test::DescriptorThief>(27u);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> start(0, 3000);
    constexpr int repetitions = 24;
    for (int r = 0; r < repetitions; ++r)
    {
        const int threads = r % 2 == 0 ? 1 : 8;
        SCOPED_TRACE(testing::Message() << "instance " << r << ", " << threads << " loading threads");
        // A moment of the thief's own rhythm.
        std::this_thread::sleep_for(std::chrono::microseconds(start(random)));
        const Processor loaded(resources.folder, threads);

        std::size_t empty = 0;
        for (const auto& zone : loaded.engine.zones)
            empty += zone.empty() ? 1 : 0;
        if (loaded.engine.sampleCount != maxSamples || empty != 0)
        {
            const int rounds = thief->rounds(), mostTaken = thief->mostTaken();
            thief.reset(); // the listing needs a descriptor of its own
            FAIL() << loaded.engine.sampleCount << " samples declared, " << empty << " of them empty; the test's "
                   << "thief took up to " << mostTaken << " descriptors (/dev/null) at a time in " << rounds
                   << " rounds so far; open now:\n"
                   << test::openDescriptors();
        }
        expectSameZones(*reference, loaded);
    }
    EXPECT_GT(thief->rounds(), repetitions) << "the thief hardly ever struck";
}
#endif

} // namespace
} // namespace vorlan
