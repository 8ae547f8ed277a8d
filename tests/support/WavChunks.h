#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlan::test
{

// WAV files written chunk by chunk, for layouts no writer makes: chunks in any order, sizes that lie, RF64.

struct WavChunk
{
    std::string id; // four characters
    juce::MemoryBlock body;
    std::optional<std::uint32_t> claimed; // the size its header claims, when not the body's
    bool padded = true;                   // an odd body is followed by its padding byte
};

inline juce::MemoryBlock blockOf(const std::string& text)
{
    return { text.data(), text.size() };
}

inline WavChunk chunk(const std::string& id, const juce::MemoryBlock& body)
{
    return { id, body, std::nullopt, true };
}

inline WavChunk chunk(const std::string& id, const std::string& body)
{
    return chunk(id, blockOf(body));
}

inline void writeChunk(juce::MemoryOutputStream& out, const WavChunk& c)
{
    out.write(c.id.data(), 4);
    out.writeInt(static_cast<int>(c.claimed.value_or(static_cast<std::uint32_t>(c.body.getSize()))));
    out << c.body;
    if (c.padded && (c.body.getSize() & 1) != 0)
        out.writeByte(0);
}

inline juce::MemoryBlock chunksOf(const std::vector<WavChunk>& chunks)
{
    juce::MemoryOutputStream out;
    for (const auto& c : chunks)
        writeChunk(out, c);
    return out.getMemoryBlock();
}

// RIFF, its size (what follows it unless claimed), WAVE and the chunks.
inline juce::MemoryBlock riffOf(const std::vector<WavChunk>& chunks, std::optional<std::uint32_t> claimed = {})
{
    const auto body = chunksOf(chunks);
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    out.writeInt(static_cast<int>(claimed.value_or(static_cast<std::uint32_t>(4 + body.getSize()))));
    out.write("WAVE", 4);
    out << body;
    return out.getMemoryBlock();
}

// RF64 with a size of 0xFFFFFFFF, WAVE, a ds64 chunk holding the RIFF size (what follows the RF64 size field), the
// data size and a frame count, then the chunks.
inline juce::MemoryBlock rf64Of(const std::vector<WavChunk>& chunks, std::int64_t dataBytes, std::int64_t frames)
{
    const auto body = chunksOf(chunks);
    juce::MemoryOutputStream out;
    out.write("RF64", 4);
    out.writeInt(-1);
    out.write("WAVE", 4);
    out.write("ds64", 4);
    out.writeInt(28);
    out.writeInt64(static_cast<juce::int64>(4 + 36 + body.getSize()));
    out.writeInt64(dataBytes);
    out.writeInt64(frames);
    out.writeInt(0); // no table of other chunks' sizes
    out << body;
    return out.getMemoryBlock();
}

struct FormatFields
{
    int tag = 1; // 1 integer PCM, 3 IEEE float, 0xfffe extensible
    int channels = 1;
    int rate = 48000;
    int bits = 16;
    int bytesPerSecond = -1; // rate x block alignment unless given
};

// A 16-byte format chunk with these fields.
inline WavChunk formatChunk(const FormatFields& f)
{
    const int align = f.channels * ((f.bits + 7) / 8);
    juce::MemoryOutputStream out;
    out.writeShort(static_cast<short>(f.tag));
    out.writeShort(static_cast<short>(f.channels));
    out.writeInt(f.rate);
    out.writeInt(f.bytesPerSecond >= 0 ? f.bytesPerSecond : f.rate * align);
    out.writeShort(static_cast<short>(align));
    out.writeShort(static_cast<short>(f.bits));
    return chunk("fmt ", out.getMemoryBlock());
}

// WAVE_FORMAT_EXTENSIBLE's sub-formats: integer PCM and IEEE float, and one no reader here knows.
enum class SubFormat
{
    pcm,
    ieeeFloat,
    unknown
};

// A 40-byte WAVE_FORMAT_EXTENSIBLE format chunk, as JUCE's writer writes it for RF64.
inline WavChunk extensibleFormatChunk(int channels, int rate, int bits, SubFormat sub)
{
    auto c = formatChunk({ .tag = 0xfffe, .channels = channels, .rate = rate, .bits = bits });
    juce::MemoryOutputStream out;
    out << c.body;
    out.writeShort(22);
    out.writeShort(static_cast<short>(bits));
    out.writeInt(channels == 2 ? 3 : 4); // front left and right, or front centre
    out.writeInt(sub == SubFormat::ieeeFloat ? 3 : sub == SubFormat::pcm ? 1 : 0x55);
    const std::uint8_t rest[] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    out.write(rest, sizeof(rest));
    c.body = out.getMemoryBlock();
    return c;
}

} // namespace vorlan::test
