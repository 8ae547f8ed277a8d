#include "processor/AcceptedSample.h"
#include "processor/ResourceFiles.h"
#include "processor/SampleLimits.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"
#include "support/Watchdog.h"
#include "support/WavChunks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// JUCE's WAV reader is given a view of a sample file holding its format and data chunks alone. The view must hold
// what JUCE's reader picks from the whole file, so that every file it decodes decodes bit for bit the same.
namespace vorlan
{
namespace
{

using test::chunk;
using test::formatChunk;
using test::FormatFields;
using test::riffOf;
using test::WavChunk;

// Bytes that no depth reads as silence.
juce::MemoryBlock pattern(std::size_t count, int seed = 0)
{
    juce::MemoryBlock out(count);
    for (std::size_t k = 0; k < count; ++k)
        out[k] = static_cast<char>(0x21 + (k * 37 + static_cast<std::size_t>(seed) * 11) % 190);
    return out;
}

WavChunk data(std::size_t bytes, int seed = 0)
{
    return chunk("data", pattern(bytes, seed));
}

// 32-bit floats within -1..1.
WavChunk floatData(int values)
{
    juce::MemoryOutputStream out;
    for (int k = 0; k < values; ++k)
        out.writeFloat(static_cast<float>(k % 200) / 100.0f - 1.0f);
    return chunk("data", out.getMemoryBlock());
}

// What the loader makes of a reader: taken when its format is usable and it holds frames within the time limit,
// then decoded into a zone as the loader decodes it.
struct Decoding
{
    bool taken = false;
    unsigned int channels = 0, bits = 0;
    double rate = 0.0;
    bool floating = false;
    juce::int64 frames = 0;
    SampleZone zone;
};

Decoding decodingOf(juce::AudioFormatReader* reader, const juce::File& file)
{
    Decoding d;
    if (reader == nullptr || !AcceptedSample::hasUsableFormat(*reader) || reader->lengthInSamples <= 0 ||
        static_cast<double>(reader->lengthInSamples) > maxSampleSeconds * reader->sampleRate)
        return d;
    d.taken = true;
    d.channels = reader->numChannels;
    d.bits = reader->bitsPerSample;
    d.rate = reader->sampleRate;
    d.floating = reader->usesFloatingPointData;
    d.frames = reader->lengthInSamples;
    AcceptedSample::fromHeader(file, *reader).decodeInto(d.zone, *reader);
    return d;
}

// JUCE's WAV reader on the whole file, as the loader gave it the file before.
Decoding juceDecodingOf(const juce::MemoryBlock& bytes)
{
    const std::unique_ptr<juce::AudioFormatReader> reader(
        juce::WavAudioFormat().createReaderFor(new juce::MemoryInputStream(bytes, true), true));
    return decodingOf(reader.get(), {});
}

// The bytes written as a sample file and opened as the loader opens it, through the door. Its reader is released
// before the door.
struct OpenedSample
{
    explicit OpenedSample(const juce::MemoryBlock& bytes)
    {
        EXPECT_TRUE(test::writeBytes(file, bytes));
        opened = AcceptedSample::open(files, file);
    }

    test::TemporaryFolder folder;
    const juce::File file = folder.file("000.wav");
    ResourceFiles files;
    AcceptedSample::Opened opened;
};

Decoding loaderDecodingOf(const juce::MemoryBlock& bytes)
{
    const OpenedSample sample(bytes);
    return decodingOf(sample.opened.reader.get(), sample.file);
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

void expectSameDecoding(const Decoding& expected, const Decoding& actual)
{
    EXPECT_EQ(actual.channels, expected.channels);
    EXPECT_EQ(actual.bits, expected.bits);
    EXPECT_EQ(actual.rate, expected.rate);
    EXPECT_EQ(actual.floating, expected.floating);
    EXPECT_EQ(actual.frames, expected.frames);
    EXPECT_TRUE(sameBits(actual.zone.left, expected.zone.left));
    EXPECT_TRUE(sameBits(actual.zone.right, expected.zone.right));
}

// A format chunk's first 14 bytes, without the depth: JUCE's reader takes the depth from the next chunk's id.
WavChunk formatWithoutDepth()
{
    auto c = formatChunk({});
    c.body.setSize(14);
    return c;
}

juce::MemoryBlock cutShort(juce::MemoryBlock bytes, std::size_t by)
{
    bytes.setSize(bytes.getSize() - by);
    return bytes;
}

juce::MemoryBlock rf64WithoutDs64()
{
    juce::MemoryOutputStream out;
    out.write("RF64", 4);
    out.writeInt(-1);
    out.write("WAVE", 4);
    out << test::chunksOf({ formatChunk({}), data(400) });
    return out.getMemoryBlock();
}

TEST(WavSoundView, DecodesWhatJucesReaderDecodesFromTheWholeFile)
{
    struct Case
    {
        const char* label;
        juce::MemoryBlock file;
        bool taken;
        // What JUCE's reader decodes the same, when not the file itself. Given for a refused file: JUCE's reader
        // takes it, and the loader refuses it on purpose.
        std::optional<juce::MemoryBlock> reference = std::nullopt;
    };
    const auto mono16 = formatChunk({});
    const auto odd = [](const std::string& id, std::size_t bytes, bool padded) {
        return WavChunk{ id, pattern(bytes, 3), std::nullopt, padded };
    };
    const auto claiming = [](const std::string& id, std::size_t bytes, std::uint32_t claimed) {
        return WavChunk{ id, pattern(bytes, 4), claimed, true };
    };
    const auto eightBit = formatChunk({ .bits = 8 });
    const auto withData = riffOf({ mono16, data(400) });

    const Case cases[] = {
        { "a format and a data chunk", withData, true },
        { "an odd chunk and its padding byte before the data", riffOf({ mono16, odd("abcd", 5, true), data(400) }),
          true },
        { "an odd chunk without its padding byte", riffOf({ mono16, odd("abcd", 5, false), data(400) }), false },
        { "odd 8-bit data, its padding byte and a chunk after it",
          riffOf({ eightBit, data(301), odd("LIST", 9, true) }), true },
        { "odd 8-bit data ending the file without its padding byte",
          riffOf({ eightBit, WavChunk{ "data", pattern(301), std::nullopt, false } }), true },
        { "a second format chunk before the data",
          riffOf(
              { formatChunk({ .rate = 8000, .bits = 8 }), formatChunk({ .channels = 2, .rate = 44100 }), data(800) }),
          true },
        { "a second data chunk", riffOf({ mono16, data(400), data(600, 1) }), true },
        { "a chunk running past the end before the data", riffOf({ mono16, claiming("abcd", 10, 100000), data(400) }),
          false },
        { "a data chunk cut short", cutShort(riffOf({ mono16, data(400) }), 100), false },
        { "a chunk running past the end after the data", riffOf({ mono16, data(400), claiming("abcd", 4, 100000) }),
          true },
        { "a RIFF size that ends before the data chunk", riffOf({ mono16, odd("JUNK", 20, true), data(400) }, 56),
          false },
        { "a format chunk of 14 bytes, the depth from the byte rate", riffOf({ formatWithoutDepth(), data(400) }),
          true },
        { "a depth field beyond 64, the depth from the byte rate",
          riffOf({ formatChunk({ .channels = 2, .rate = 22050, .bits = 0x7fff, .bytesPerSecond = 22050 * 4 }),
                   data(400) }),
          true },
        { "extensible 24-bit stereo",
          riffOf({ test::extensibleFormatChunk(2, 44100, 24, test::SubFormat::pcm), data(600) }), true },
        { "extensible 32-bit float stereo",
          riffOf({ test::extensibleFormatChunk(2, 44100, 32, test::SubFormat::ieeeFloat), floatData(200) }), true },
        { "extensible of a sub-format JUCE does not decode",
          riffOf({ test::extensibleFormatChunk(2, 44100, 16, test::SubFormat::unknown), data(400) }), false },
        { "extensible in a 16-byte format chunk", riffOf({ formatChunk({ .tag = 0xfffe }), data(400) }), false },
        { "a float format chunk, then a 32-bit integer one",
          riffOf({ formatChunk({ .tag = 3, .bits = 32 }), formatChunk({ .bits = 32 }), floatData(100) }), true },
        { "a chunk of no bytes of an id JUCE does not parse", riffOf({ mono16, chunk("abcd", ""), data(400) }), false },
        { "a cue chunk of no bytes", riffOf({ mono16, chunk("cue ", ""), data(400) }), true },
        { "the data chunk before the format chunk", riffOf({ data(400), mono16 }), false },
        { "a format chunk after the data changing the rate alone",
          riffOf({ mono16, data(400), formatChunk({ .rate = 44100 }) }), true },
        { "an Ogg Vorbis format tag", riffOf({ formatChunk({ .tag = 0x674f }), data(400) }), false },
        { "64-bit float", riffOf({ formatChunk({ .tag = 3, .bits = 64 }), data(800) }), false },
        { "RF64, the data chunk's size 0 and its real size in ds64",
          test::rf64Of({ mono16, WavChunk{ "data", pattern(400), 0u, true } }, 400, 200), true },
        { "RF64 whose ds64 data size is beyond the file",
          test::rf64Of({ mono16, WavChunk{ "data", pattern(400), 0u, true } }, 4000, 2000), true },
        { "RF64 without ds64", rf64WithoutDs64(), false },
        // JUCE's reader refuses the data size that marks the real one in ds64, as the format means it.
        { "RF64, the data chunk's size 0xFFFFFFFF and its real size in ds64",
          test::rf64Of({ mono16, WavChunk{ "data", pattern(400), 0xffffffffu, true } }, 400, 200), true, withData },
        // JUCE's reader would count frames of one size and read frames of another, past the data chunk's end.
        { "a format chunk after the data changing the frame size",
          riffOf({ mono16, data(400), formatChunk({ .channels = 2 }) }), false,
          riffOf({ mono16, data(400), formatChunk({ .channels = 2 }) }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto reference = juceDecodingOf(c.reference.value_or(c.file));
        const auto loaded = loaderDecodingOf(c.file);
        ASSERT_EQ(loaded.taken, c.taken);
        if (c.taken)
        {
            ASSERT_TRUE(reference.taken);
            expectSameDecoding(reference, loaded);
        }
        else
        {
            EXPECT_EQ(reference.taken, c.reference.has_value());
        }
    }
}

// The stream JUCE's reader reads refuses a negative position and stays where it was, as a file's stream does: a
// chunk walk whose next position wraps negative would otherwise start again from the file's start, for ever.
TEST(WavSoundView, TheStreamJucesReaderIsGivenRefusesANegativePosition)
{
    const auto mono16 = formatChunk({});
    const juce::MemoryBlock layouts[] = {
        riffOf({ mono16, data(400) }), test::rf64Of({ mono16, WavChunk{ "data", pattern(400), 0u, true } }, 400, 200)
    };
    for (const auto& bytes : layouts)
    {
        const OpenedSample sample(bytes);
        ASSERT_NE(sample.opened.reader, nullptr);
        auto& stream = *sample.opened.reader->input;

        ASSERT_TRUE(stream.setPosition(50));
        char expected[8] = {};
        ASSERT_EQ(stream.read(expected, 8), 8);
        for (const juce::int64 negative :
             { juce::int64{ -1 }, juce::int64{ -50 }, std::numeric_limits<juce::int64>::min() })
        {
            SCOPED_TRACE(negative);
            ASSERT_TRUE(stream.setPosition(50));
            EXPECT_FALSE(stream.setPosition(negative));
            EXPECT_EQ(stream.getPosition(), 50);
            char got[8] = {};
            EXPECT_EQ(stream.read(got, 8), 8);
            EXPECT_EQ(std::memcmp(got, expected, 8), 0);
        }
    }
}

// A file cut shorter between its walk and its decoding reads as zeros from where it ends, and the stream ends there:
// a reader that skips until the stream is exhausted stops instead of spinning.
TEST(WavSoundView, AFileCutShorterAfterItsWalkEndsWhereItEnds)
{
    // Longer than the door's buffer, which the walk filled from the start.
    const auto bytes = riffOf({ formatChunk({}), data(400000) });
    const auto whole = loaderDecodingOf(bytes);
    ASSERT_TRUE(whole.taken);
    const OpenedSample sample(bytes);
    const auto& file = sample.file;
    const auto& opened = sample.opened;
    ASSERT_NE(opened.reader, nullptr);
    constexpr std::size_t keptFrames = 100000;
    std::filesystem::resize_file(file.getFullPathName().toStdString(), 44 + 2 * keptFrames);

    SampleZone zone;
    test::failOnHang(
        [&]
        {
            AcceptedSample::fromHeader(file, *opened.reader).decodeInto(zone, *opened.reader);
            opened.reader->input->skipNextBytes(1 << 30);
        },
        "decoding a file cut shorter");
    ASSERT_EQ(zone.left.size(), 200000u);
    for (std::size_t k = 0; k < zone.left.size(); ++k)
        ASSERT_EQ(zone.left[k], k < keptFrames ? whole.zone.left[k] : 0.0f) << k;
    EXPECT_TRUE(opened.reader->input->isExhausted());
}

} // namespace
} // namespace vorlan
