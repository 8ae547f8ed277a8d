#include "processor/Processor.h"
#include "support/InstrumentFolder.h"
#include "support/ProcessIo.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"
#include "support/Watchdog.h"
#include "support/WavChunks.h"
#include "support/ZoneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A sample file's chunks other than its format and data never reach JUCE's WAV reader, and an RF64 file loads as its
// sound. Each file is loaded by a Processor, on one loading thread and on several, under a watchdog.
namespace vorlan
{
namespace
{

using test::chunk;
using test::WavChunk;

struct Loaded
{
    std::vector<float> left, right;
    double sampleRate = 0.0;
    std::int64_t bytesRead = -1; // by the whole process while the instance was created, where Linux tells it
};

Loaded load(const juce::MemoryBlock& bytes, int threads)
{
    test::TemporaryFolder resources;
    resources.write("instrument.json", test::instrumentOf(1));
    EXPECT_TRUE(test::writeBytes(test::sampleFile(resources, 0), bytes));
    Loaded out;
    const auto before = test::processIoSoFar("rchar:");
    test::failOnHang(
        [&]
        {
            const Processor processor(resources.folder, threads);
            const SampleZone& zone = processor.engine.zones[0];
            out.left = zone.left;
            out.right = zone.right;
            out.sampleRate = zone.sampleRate;
        },
        "creating an instance with " + std::to_string(threads) + " loading threads");
    if (const auto after = test::processIoSoFar("rchar:"); before && after)
        out.bytesRead = *after - *before;
    return out;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

void expectSameZone(const Loaded& expected, const Loaded& actual)
{
    ASSERT_FALSE(expected.left.empty());
    EXPECT_TRUE(sameBits(actual.left, expected.left));
    EXPECT_TRUE(sameBits(actual.right, expected.right));
    EXPECT_EQ(actual.sampleRate, expected.sampleRate);
}

// Each open of the file reads it about once: its header is checked, and with several loading threads it is opened
// again to be decoded. The slack covers instrument.json and /proc/self/io itself.
void expectFileReadAboutOncePerOpen(const Loaded& loaded, std::size_t fileBytes, int threads)
{
    if (loaded.bytesRead < 0)
        return;
    const auto opens = threads > 1 ? 2 : 1;
    EXPECT_LE(loaded.bytesRead, opens * static_cast<std::int64_t>(fileBytes) + 16384)
        << fileBytes << " bytes in the file";
}

// Two seconds of a 16-bit stereo phrase at 44.1 kHz, as JUCE's writer writes it: its format and data chunks.
struct Sound
{
    Sound()
    {
        const auto left = fixtures::sine(frames, 220.0, 44100, 0.5);
        auto right = fixtures::sine(frames, 330.0, 44100, 0.4);
        std::fill(right.begin(), right.begin() + frames / 4, 0.0f);
        test::TemporaryFolder folder;
        const auto file = folder.file("plain.wav");
        EXPECT_TRUE(test::writeWav(file, { left, right }, 44100, 16));
        juce::MemoryBlock written;
        EXPECT_TRUE(file.loadFileAsData(written));
        // JUCE's writer puts a JUNK chunk before the format chunk.
        juce::MemoryInputStream in(written, false);
        in.setPosition(12);
        while (!in.isExhausted())
        {
            char id[5] = {};
            in.read(id, 4);
            const auto size = static_cast<std::size_t>(static_cast<std::uint32_t>(in.readInt()));
            juce::MemoryBlock body;
            in.readIntoMemoryBlock(body, static_cast<ssize_t>(size));
            in.skipNextBytes(static_cast<juce::int64>(size & 1));
            if (std::string(id) == "fmt ")
                format = chunk("fmt ", body);
            else if (std::string(id) == "data")
                samples = body;
        }
        EXPECT_EQ(samples.getSize(), static_cast<std::size_t>(frames) * 4);
    }

    // The sound with `before` between its format and data chunks and `after` after them.
    juce::MemoryBlock riff(const std::vector<WavChunk>& before = {}, const std::vector<WavChunk>& after = {}) const
    {
        std::vector<WavChunk> chunks{ format };
        chunks.insert(chunks.end(), before.begin(), before.end());
        chunks.push_back(chunk("data", samples));
        chunks.insert(chunks.end(), after.begin(), after.end());
        return test::riffOf(chunks);
    }

    static constexpr int frames = 88200;
    WavChunk format;
    juce::MemoryBlock samples;
};

const Sound& sound()
{
    static const Sound shared;
    return shared;
}

// The RF64 file JUCE's reader loops on with a resource stream that takes a negative position for 0: its ds64 data
// size wraps the walk's position negative after the data chunk, and its RF64 size field is small, so that a walk sent
// back to the start finds its chunks again.
juce::MemoryBlock rf64WrappingTheWalk()
{
    juce::MemoryOutputStream out;
    out.write("RF64", 4);
    out.writeInt(4);
    out.write("WAVE", 4);
    out.write("ds64", 4);
    out.writeInt(28);
    out.writeInt64(1 << 20);
    out.writeInt64(0x7ffffffffffffff0LL);
    out.writeInt64(0x1ffffffffffffffcLL);
    out.writeInt(0);
    out << test::chunksOf({ test::formatChunk({ .channels = 2, .rate = 44100 }),
                            WavChunk{ "data", juce::MemoryBlock(sound().samples.getData(), 64), 0u, true } });
    return out.getMemoryBlock();
}

TEST(SampleChunks, Rf64FilesLoadAsTheirSoundInAPlainRiffFile)
{
    const auto& s = sound();
    const auto dataBytes = static_cast<std::int64_t>(s.samples.getSize());
    struct Case
    {
        const char* label;
        juce::MemoryBlock file;
        bool taken;
    };
    const Case cases[] = {
        { "the data chunk's size 0xFFFFFFFF, its real size in ds64",
          test::rf64Of({ s.format, WavChunk{ "data", s.samples, 0xffffffffu, true } }, dataBytes, Sound::frames),
          true },
        { "the data chunk's size 0, its real size in ds64",
          test::rf64Of({ s.format, WavChunk{ "data", s.samples, 0u, true } }, dataBytes, Sound::frames), true },
        { "a ds64 data size wrapping the walk's position negative", rf64WrappingTheWalk(), false },
    };
    for (const int threads : { 1, 4 })
    {
        const auto plain = load(s.riff(), threads);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.label << ", " << threads << " loading threads");
            const auto loaded = load(c.file, threads);
            if (c.taken)
                expectSameZone(plain, loaded);
            else
                EXPECT_TRUE(loaded.left.empty());
        }
    }
}

// Loads the sound with each chunk between its format and data chunks and compares the zone with the sound's alone.
void expectZoneAsWithoutTheChunk(const char* label, const WavChunk& extra)
{
    for (const int threads : { 1, 4 })
    {
        SCOPED_TRACE(testing::Message() << label << ", " << threads << " loading threads");
        const auto bytes = sound().riff({ extra });
        const auto loaded = load(bytes, threads);
        expectSameZone(load(sound().riff(), threads), loaded);
        expectFileReadAboutOncePerOpen(loaded, bytes.getSize(), threads);
    }
}

std::string repeated(const std::string& part, int times)
{
    std::string out;
    out.reserve(part.size() * static_cast<std::size_t>(times));
    for (int k = 0; k < times; ++k)
        out += part;
    return out;
}

// XML that JUCE's parser recurses on without bound: an entity that refers to itself, elements nested 40 000 deep.
TEST(SampleChunks, XmlThatJucesParserCannotSurviveIsNeverParsed)
{
    const std::string selfReferring =
        R"(<?xml version="1.0"?><!DOCTYPE BWFXML [<!ENTITY loop "&loop;">]><BWFXML><NOTE>&loop;</NOTE></BWFXML>)";
    const std::string deep = repeated("<a>", 40000) + repeated("</a>", 40000);
    struct Case
    {
        const char* label;
        WavChunk chunk;
    };
    const Case cases[] = {
        { "iXML with a self-referring entity", chunk("iXML", selfReferring) },
        { "iXML nested 40 000 deep", chunk("iXML", deep) },
        { "axml with a self-referring entity", chunk("axml", selfReferring) },
        { "axml nested 40 000 deep", chunk("axml", deep) },
    };
    for (const auto& c : cases)
        expectZoneAsWithoutTheChunk(c.label, c.chunk);
}

// A LIST/adtl chunk of cue texts: `count` labl or note sub-chunks, each claiming `claimed` bytes and each where JUCE's
// reader steps to after the one before (a claimed size and its padding byte, which wrap to 0 for 0xFFFFFFFF).
WavChunk cueTexts(const char* id, std::uint32_t claimed, int count)
{
    const auto step = static_cast<std::uint32_t>(claimed + (claimed & 1));
    juce::MemoryOutputStream out;
    out.write("adtl", 4);
    for (int k = 0; k < count; ++k)
    {
        out.write(id, 4);
        out.writeInt(static_cast<int>(claimed));
        out.writeRepeatedByte('t', step);
    }
    return chunk("LIST", out.getMemoryBlock());
}

// A cue text that claims fewer than the 4 bytes of its cue identifier makes JUCE's reader read the rest of the file as
// its text and step on by only its header: the reading grows with the square of the chunk. Never read at all now.
TEST(SampleChunks, CueTextsClaimingLessThanTheirIdentifierAreNeverRead)
{
    struct Case
    {
        const char* label;
        WavChunk chunk;
    };
    const Case cases[] = {
        { "labl sub-chunks claiming 0 bytes", cueTexts("labl", 0, 4096) },
        { "note sub-chunks claiming 0 bytes", cueTexts("note", 0, 4096) },
        { "labl sub-chunks claiming 3 bytes", cueTexts("labl", 3, 4096) },
        { "note sub-chunks claiming 0xFFFFFFFF bytes", cueTexts("note", 0xffffffffu, 4096) },
    };
    for (const auto& c : cases)
        expectZoneAsWithoutTheChunk(c.label, c.chunk);
}

// Metadata chunks of every kind a WAV file carries, well formed, with odd sizes where the kind allows.
WavChunk listInfo()
{
    juce::MemoryOutputStream out;
    out.write("INFO", 4);
    out << test::chunksOf({ chunk("INAM", "Low hum"), chunk("ICMT", std::string("odd", 4)),
                            chunk("ISFT", std::string("made here, by hand", 19)) });
    return chunk("LIST", out.getMemoryBlock());
}

WavChunk listAdtl()
{
    juce::MemoryOutputStream out;
    out.write("adtl", 4);
    juce::MemoryOutputStream labl, note, ltxt;
    labl.writeInt(1);
    labl.write("attack", 7);
    note.writeInt(2);
    note.write("held", 5);
    ltxt.writeInt(1);
    ltxt.writeInt(4410);
    ltxt.write("rgn ", 4);
    for (int k = 0; k < 4; ++k)
        ltxt.writeShort(0);
    ltxt.write("tail", 5);
    out << test::chunksOf({ chunk("labl", labl.getMemoryBlock()), chunk("note", note.getMemoryBlock()),
                            chunk("ltxt", ltxt.getMemoryBlock()) });
    return chunk("LIST", out.getMemoryBlock());
}

WavChunk bext()
{
    juce::MemoryBlock body(602, true);
    std::memcpy(body.getData(), "A low hum", 9);
    body.append("A=PCM,F=44100,W=16,M=stereo\r\n", 29);
    return chunk("bext", body);
}

WavChunk cue()
{
    juce::MemoryOutputStream out;
    out.writeInt(2);
    for (int point = 1; point <= 2; ++point)
    {
        out.writeInt(point);
        out.writeInt(point * 4410);
        out.write("data", 4);
        out.writeInt(0);
        out.writeInt(0);
        out.writeInt(point * 4410);
    }
    return chunk("cue ", out.getMemoryBlock());
}

WavChunk smpl()
{
    juce::MemoryOutputStream out;
    for (const int value : { 0, 0, 22676, 60, 0, 0, 0, 1, 0 })
        out.writeInt(value);
    for (const int value : { 0, 0, 1000, 40000, 0, 0 })
        out.writeInt(value);
    return chunk("smpl", out.getMemoryBlock());
}

WavChunk inst()
{
    const char body[] = { 60, 0, 0, 0, 127, 1, 127 };
    return chunk("inst", juce::MemoryBlock(body, sizeof(body)));
}

WavChunk acid()
{
    juce::MemoryOutputStream out;
    out.writeInt(0x03);
    out.writeShort(60);
    out.writeShort(0);
    out.writeFloat(0.0f);
    out.writeInt(4);
    out.writeShort(4);
    out.writeShort(4);
    out.writeFloat(120.0f);
    return chunk("acid", out.getMemoryBlock());
}

// Every kind of metadata chunk, before or after the data chunk, leaves the zone as the sound alone loads it: the walk
// steps over each as JUCE's reader did, odd sizes and their padding bytes included.
TEST(SampleChunks, MetadataChunksLeaveTheZoneAsTheSoundAloneLoadsIt)
{
    const std::string ixml =
        R"(<?xml version="1.0"?><BWFXML><IXML_VERSION>1.5</IXML_VERSION><NOTE>hum</NOTE></BWFXML>)";
    const std::string axml = R"(<?xml version="1.0"?><core><title>A low hum</title></core>)";
    struct Case
    {
        const char* label;
        std::vector<WavChunk> before, after;
    };
    const Case cases[] = {
        { "LIST INFO before", { listInfo() }, {} },
        { "LIST INFO after", {}, { listInfo() } },
        { "LIST adtl before", { listAdtl() }, {} },
        { "LIST adtl after", {}, { listAdtl() } },
        { "iXML before", { chunk("iXML", ixml) }, {} },
        { "iXML after", {}, { chunk("iXML", ixml) } },
        { "axml before", { chunk("axml", axml) }, {} },
        { "axml after", {}, { chunk("axml", axml) } },
        { "bext before", { bext() }, {} },
        { "cue before", { cue() }, {} },
        { "cue after", {}, { cue() } },
        { "smpl before", { smpl() }, {} },
        { "smpl after", {}, { smpl() } },
        { "inst before", { inst() }, {} },
        { "inst after", {}, { inst() } },
        { "acid after", {}, { acid() } },
        { "JUNK before", { chunk("JUNK", std::string(27, '\0')) }, {} },
        { "an unknown chunk before", { chunk("zq9x", "odd") }, {} },
        { "an unknown chunk after", {}, { chunk("zq9x", "odd") } },
        { "all of them before",
          { listInfo(), listAdtl(), chunk("iXML", ixml), chunk("axml", axml), bext(), cue(), smpl(), inst(), acid(),
            chunk("JUNK", std::string(27, '\0')), chunk("zq9x", "odd") },
          {} },
    };
    for (const int threads : { 1, 4 })
    {
        const auto alone = load(sound().riff(), threads);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.label << ", " << threads << " loading threads");
            expectSameZone(alone, load(sound().riff(c.before, c.after), threads));
        }
    }
}

} // namespace
} // namespace vorlan
